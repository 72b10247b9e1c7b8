// The rules of the car session and the frame update around the flight:
// disarming in the air, the wing key, Kids Drive coming on, lost control,
// an exit in flight, the session's game sound, the input log line, and the
// steps a missing native switches off.
#include <gtest/gtest.h>

#include "dynamics/flight_state.h"
#include "dynamics/wing.h"
#include "sim/native_table.h"
#include "vehicle/car_session.h"
#include "vehicle_world.h"

namespace {

using namespace vehicle_world;
using sim::TimelineEvent;

// Double tap of the Skyvette button: the car flies from 0.7 s on.
std::vector<TimelineEvent> takeOff() {
    // Both taps must land before a test's own events take effect. Tests that need flight add
    // theirs from 1.5 s on, after the mode check at 0.7 to 1.0 s has seen the car flying.
    std::vector<TimelineEvent> events;
    tapKey(events, 0.5f, kKeyButton);
    tapKey(events, 0.7f, kKeyButton);
    return events;
}

TEST_F(VehicleWorld, DisarmingInTheAirLandsTheCarInsteadOfDroppingIt) {
    // Crash proofing is turned on so the last expectation means something: the proof has to be
    // seen set during flight before its absence at the end shows that it was taken back.
    useSettings("[Flight]\nCrashProof=1\n");
    std::vector<TimelineEvent> events = takeOff();
    tapKey(events, 2.0f, kKeyArm);
    // Both states are gone by the end of the run, so the per-frame hook latches them: once seen
    // true, each flag stays true.
    bool disarmedInFlight = false;
    bool proofInTheAir = false;
    each = [&](float t) {
        if (t > 2.2f) disarmedInFlight = disarmedInFlight || context().session.disarmedInFlight;
        if (t > 1.0f && t < 2.0f) proofInTheAir = proofInTheAir || car->proofs[3];
    };
    run("disarm in flight", 8.0f, events,
        {modeCheck("flying", kModeFlight, 0.7f, 1.0f), modeCheck("landing", kModeLanding, 2.1f, 2.2f),
         modeCheck("landed", kModeGround, 2.2f, 8.0f), logCheck("off", "Systems OFF", 2.1f, 2.2f)});
    // No frame after the disarm may be in freefall. The 0.1 s after the key event at 2.0 s leaves
    // the tap time to register.
    for (const FrameRecord& f : frames) {
        if (f.t > 2.1f) {
            EXPECT_NE(f.mode, kModeFreefall) << f.t;
        }
    }
    EXPECT_TRUE(disarmedInFlight);
    EXPECT_FALSE(context().session.disarmedInFlight);  // cleared back on the ground
    EXPECT_TRUE(proofInTheAir);
    EXPECT_FALSE(car->proofs[3]);  // the collision proof goes with the flight
}

TEST_F(VehicleWorld, WingKeyCyclesWhileArmedAndStaysAutoWhileDisarmed) {
    std::vector<TimelineEvent> events;
    // Taps at 0.5, 0.8, 1.1 and 1.4 s, one full turn through the four modes. The fifth tap, at 2.5
    // s, comes after the disarm.
    for (int i = 0; i < 4; ++i) tapKey(events, 0.5f + 0.3f * static_cast<float>(i), kKeyWing);
    tapKey(events, 2.0f, kKeyArm);
    tapKey(events, 2.5f, kKeyWing);
    std::vector<int32_t> modes;
    each = [&](float) {
        // Only changes are recorded, so the list holds the starting mode plus one entry per step:
        // five in all. A mode change from the disarmed tap would add a sixth and fail the
        // comparison.
        if (modes.empty() || modes.back() != context().session.wing.mode) modes.push_back(context().session.wing.mode);
    };
    run("wing key", 3.0f, events);
    EXPECT_EQ(modes, (std::vector<int32_t>{kWingAuto, kWingDown, kWingBrake, kWingStow, kWingAuto}));
    for (const char* text : {"Wing: DOWNFORCE", "Wing: AIRBRAKE", "Wing: STOWED", "Wing: AUTO"}) {
        EXPECT_EQ(countPrinted(text), 1u) << text;
        EXPECT_EQ(countLines(text), 1u) << text;
    }
    // The disarmed tap gets this answer instead of a mode text, which is also why "Wing: AUTO"
    // above stays at one.
    EXPECT_EQ(countPrinted("Wing: passive Auto while the systems are off"), 1u);
    EXPECT_EQ(context().session.wing.mode, kWingAuto);
}

TEST_F(VehicleWorld, KidsDriveComingOnWithFlightArmsTheCarOnce) {
    // The car starts disarmed, so the arming at 0.5 s can only come from Kids Drive.
    useSettings("[Rules]\nArmedOnEnter=0\nKidsFlight=1\n");
    // [Rules] Kids forced on and off: what the companion polling gives the session.
    each = [&](float t) { context().settings.rules.kids = t >= 0.5f && t < 2.0f ? 1 : 0; };
    std::vector<TimelineEvent> events;
    tapKey(events, 1.0f, kKeyArm);  // off again: the latch does not undo it
    run("kids on", 2.5f, events,
        {logCheck("armed", "Kids Drive: assisted flight systems on", 0.5f, 0.55f),
         logCheck("off", "Systems OFF", 1.0f, 1.2f)});
    // Kids Drive stays on for another second after the key disarms the car at 1.0 s, so a second
    // automatic arming would show here as a second line.
    EXPECT_EQ(countLines("Kids Drive: assisted flight systems on"), 1u);
    EXPECT_FALSE(context().session.armed);
    EXPECT_FALSE(context().session.kidsFlightLatch);  // Kids Drive ended: the latch clears
}

TEST_F(VehicleWorld, LostControlGatesTheFrameAndAKeyHeldThroughItWaitsForItsRelease) {
    useSettings("[Rules]\nArmedOnEnter=0\n");
    std::vector<TimelineEvent> events = {sim::worldFlag(0.5f, sim::EventKind::PlayerControl, false),
                                         sim::worldFlag(1.0f, sim::EventKind::PlayerControl, true)};
    // Held from 0.7 to 1.3 s, while control returns at 1.0 s: the key is still down for 0.3 s of
    // ungated frames and must not arm there. Only the fresh press at 1.6 s may.
    tapKey(events, 0.7f, kKeyArm, 0.6f);  // pressed while gated, released after
    tapKey(events, 1.6f, kKeyArm);
    run("control lost", 2.0f, events, {logCheck("armed", "Systems ARMED", 1.6f, 1.75f)});
    EXPECT_EQ(countLines("Systems ARMED"), 1u);
    // The gate is checked from 0.52 s, just over one frame after control is lost at 0.5 s.
    for (const FrameRecord& f : frames) {
        if (f.t > 0.52f && f.t < 1.0f) {
            EXPECT_TRUE(f.gated) << f.t;
        }
        if (f.t < 1.6f) {
            EXPECT_FALSE(f.armed) << f.t;
        }
    }
}

TEST_F(VehicleWorld, ExitPressedInFlightLandsTheCarFirst) {
    useSettings("[Rules]\nExitStops=1\n");
    std::vector<TimelineEvent> events = takeOff();
    tapKey(events, 2.0f, kKeyExit, 0.3f);
    run("exit in flight", 3.0f, events,
        {modeCheck("flying", kModeFlight, 0.7f, 1.0f), logCheck("pressed", "Exit pressed", 2.0f, 2.1f),
         logCheck("flight off", "Flight OFF: exit", 2.0f, 2.1f), modeCheck("landing", kModeLanding, 2.0f, 2.1f)});
    // The exit key is held for 0.3 s, about 18 frames, yet the landing is announced once.
    EXPECT_EQ(countPrinted("Flight OFF - landing"), 1u);
}

TEST_F(VehicleWorld, BoostIsHeardThroughTheGameWhileTheOwnSoundIsOff) {
    // Aerial=4096 is the same mask as the 0x1000 pressed at 1.5 s, so that button drives the
    // boost.
    useSettings("[Sound]\nEnabled=0\nBoostLoop=JET_BOOST\n[Pad]\nAerial=4096\n[Input]\nAerialScheme=3\n");
    std::vector<TimelineEvent> events = takeOff();
    events.push_back(sim::padButtons(1.5f, 0, 0x1000));  // hold A: boost
    events.push_back(sim::padButtons(2.5f, 0, 0));
    bool playing = false;
    each = [&](float t) {
        if (t > 1.6f && t < 2.5f) {
            // Name, car and playing state must match in the same entry; another sound on the car,
            // or this one on another car, does not count.
            for (const sim::GameSound& sound : world.sounds) {
                playing = playing || (sound.playing && sound.car == car->handle &&
                                      std::string(sound.name.c_str()) == "JET_BOOST");
            }
        }
    };
    run("boost sound", 3.0f, events, {modeCheck("flying", kModeFlight, 0.7f, 1.0f)});
    EXPECT_TRUE(playing);
    EXPECT_FALSE(context().session.changes.gameSoundHeld);
    for (const sim::GameSound& sound : world.sounds) EXPECT_EQ(sound.id, 0);  // stopped and released
}

TEST_F(VehicleWorld, InputLogLineTwiceASecondWhileDriving) {
    useSettings("[Debug]\nLogInputs=1\n");
    each = [&](float t) {
        // The seat check makes this act once: after the first unseating the player's car is 0.
        if (t >= 2.0f && sim::playerPed(world)->car != 0) sim::unseatPed(world, sim::playerPed(world));
    };
    run("input log", 3.0f, {});
    size_t driving = 0;
    size_t afterLeaving = 0;
    // The prefix pins the frame time, 1/60 s printed as 0.0167. Searching from position 0 and
    // requiring 0 accepts only lines that begin with it.
    for (const LogLine& line : gLog) {
        if (line.text.rfind("IN dt=0.0167 ctl 30=", 0) != 0) continue;
        (line.t < 2.0f ? driving : afterLeaving) += 1;
    }
    // Two lines a second over 2 s give four; a fifth is allowed because the first may fall right
    // at the start.
    EXPECT_GE(driving, 4u);
    EXPECT_LE(driving, 5u);
    EXPECT_EQ(afterLeaving, 0u);
}

// The expectations run after the flight and take the fixture and car as arguments, since the
// lambdas capture nothing.
struct MissingNativeCase {
    const char* native;
    const char* settings;
    std::function<void(VehicleWorld&, const sim::Car&)> expect;
};

TEST_F(VehicleWorld, MissingNativeSwitchesOffOnlyItsStep) {
    const MissingNativeCase cases[] = {
        {"CONTROL_CAR_DOOR", "[Wing]\nStartMode=2\n",
         [](VehicleWorld& w, const sim::Car& c) {
             EXPECT_EQ(c.doors[5].commands, 0u);
             EXPECT_FALSE(w.context().session.changes.wingDoorDriven);
         }},
        {"GET_DOOR_ANGLE_RATIO", "[Wing]\nStartMode=2\n",
         [](VehicleWorld& w, const sim::Car& c) {
             EXPECT_GT(c.doors[5].commands, 0u);  // the wing still works
             EXPECT_EQ(w.context().session.wing.readBackRatio, 0.0f);
         }},
        {"SET_CAR_PROOFS", "[Flight]\nCrashProof=1\n",
         [](VehicleWorld& w, const sim::Car& c) {
             EXPECT_FALSE(c.proofs[3]);
             EXPECT_FALSE(w.context().session.changes.crashProofSet);
             EXPECT_EQ(w.context().session.flight.mode, kModeFlight);  // still flies
         }},
        {"SET_PLAYER_CAN_DO_DRIVE_BY", "",
         [](VehicleWorld& w, const sim::Car&) {
             EXPECT_TRUE(w.world.player.canDoDriveBy);
             EXPECT_FALSE(w.context().session.changes.driveByDisabled);
         }},
        {"PRINT_STRING_WITH_LITERAL_STRING_NOW", "",
         [](VehicleWorld& w, const sim::Car&) {
             EXPECT_EQ(w.countPrinted("Flight ON - double tap to DROP"), 0u);
             EXPECT_EQ(w.context().session.flight.mode, kModeFlight);
         }},
    };
    for (const MissingNativeCase& c : cases) {
        SCOPED_TRACE(c.native);
        // The framework sets the fixture up once per test, so each case renews it here. The native
        // is removed after SetUp and before the run, so the session never flies with it present.
        TearDown();
        SetUp();
        useSettings(c.settings);
        ASSERT_TRUE(sim::setNativeAvailability(world, c.native, sim::NativeAvailability::Missing));
        // Every case must still take off, whichever native is gone.
        run(c.native, 2.0f, takeOff(), {modeCheck("flying", kModeFlight, 0.7f, 1.0f)});
        c.expect(*this, *car);
    }
}

TEST_F(VehicleWorld, WithoutTheCarSampleNoForceIsAppliedButTheInputStillWorks) {
    useSettings("[Rules]\nArmedOnEnter=0\n");
    ASSERT_TRUE(sim::setNativeAvailability(world, "GET_OFFSET_FROM_CAR_IN_WORLD_COORDS", sim::NativeAvailability::Missing));
    std::vector<TimelineEvent> events;
    tapKey(events, 0.3f, kKeyArm);
    // Arming at 0.3 s comes before the double tap at 0.5 and 0.7 s, so a disarmed car cannot be
    // the reason that no flight starts.
    for (const TimelineEvent& e : takeOff()) events.push_back(e);
    run("no car sample", 2.0f, events, {logCheck("armed", "Systems ARMED", 0.3f, 0.45f)});
    EXPECT_TRUE(context().session.armed);
    EXPECT_FALSE(context().vehicle.forcesActive);
    EXPECT_EQ(countLines("Flight ON"), 0u);
    // This total covers the whole run, so even a single push would fail it.
    EXPECT_EQ(car->forceCallsTotal, 0u);
    EXPECT_EQ(context().session.flight.mode, kModeGround);
}

TEST_F(VehicleWorld, SystemsToggledFromTheCommandApiSayApiAndShowNothing) {
    start();
    // A few frames let the session enter the car, which arms it by default; the first toggle below
    // therefore switches off.
    run("settle", 0.2f, {});
    // The order matters: each call flips the state left by the one before, ending armed for the
    // refusal check.
    const std::vector<std::string> cases[] = {
        {"Systems OFF (API)"},
        {"Systems ARMED (API)"},
    };
    for (const auto& expected : cases) {
        EXPECT_STREQ(toggleSystems(vehicleContext(), true, true), expected[0].c_str());
        EXPECT_STREQ(context().lastEvent.c_str(), expected[0].c_str());
        EXPECT_EQ(countLines(expected[0]), 1u);
    }
    EXPECT_TRUE(context().session.armed);
    // The API's own refusal: the rules' message, its line, nothing changes.
    EXPECT_STREQ(toggleSystems(vehicleContext(), false, true), "Arming refused: rules");
    EXPECT_TRUE(context().session.armed);
    // More frames run before the counts, so a screen message left pending by the toggles would
    // have time to appear.
    run("after", 0.2f, {});
    EXPECT_EQ(countPrinted("Skyvette systems ON"), 0u);
    EXPECT_EQ(countPrinted("Skyvette systems OFF"), 0u);
}

}  // namespace
