/*
 * Drives waterRescueStep one frame at a time against a made-up shore and checks the phase,
 * message, panel text, drowning order and forces that come out. A rig keeps the rescue's state
 * from frame to frame, while a test changes the car, the inputs or the settings between runs.
 * Nothing turns the forces into motion: the car stays where the test puts it, so a test moves it
 * by hand to bring on the next phase. Each frame run also checks the probe budget.
 */
#include "water/water_rescue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/vehicle_frame.h"
#include "input/control_state.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A small shore: water (surface 0, floor -5) over x in [waterX0, waterX1],
// dry land at 0.5 m elsewhere, and a few road nodes.
struct Shore {
    float waterX0 = -1000.0f;
    float waterX1 = 40.0f;
    Vec3 nodes[4];
    int nodeCount = 0;
    int probes = 0;

    // Both ends count as water, so x 40 itself is still wet and dry land starts just past it.
    bool over(float x) const { return x >= waterX0 && x <= waterX1; }
    // The probes are plain function pointers, so the shore comes back through the untyped pointer.
    // A refused call is counted too, because run() compares this count with the one the rescue
    // reports.
    static bool water(void* c, const Vec3& at, float* z) {
        Shore& s = *static_cast<Shore*>(c);
        ++s.probes;
        if (!s.over(at.x)) return false;
        *z = 0.0f;
        return true;
    }
    // Over water this gives the floor, -5, and not the surface, and it succeeds either way. Only
    // the water probe tells a wet spot from a dry one.
    static bool ground(void* c, const Vec3& from, float* z) {
        Shore& s = *static_cast<Shore*>(c);
        ++s.probes;
        *z = s.over(from.x) ? -5.0f : 0.5f;
        return true;
    }
    static bool node(void* c, const Vec3&, int32_t nth, Vec3* out) {
        Shore& s = *static_cast<Shore*>(c);
        ++s.probes;
        // Nodes are numbered from 1: nth 1 reads nodes[0]. Zero or a number past nodeCount fails
        // and leaves the output untouched.
        if (nth < 1 || nth > s.nodeCount) return false;
        *out = s.nodes[nth - 1];
        return true;
    }
};

// What the frame update would hand the rescue: the view's flags, the game's answers.
struct RescueInputs {
    bool inWater = true;
    bool driving = true;
    bool inputAllowed = true;
    bool armed = true;
    bool kidsDrive = false;
    bool missionCar = false;
    bool buttonEvent = false;  // a Skyvette-button tap this frame
    bool doubleTap = false;    // ... the second of a double tap
};

// The probes hold the address of this rig's own shore, so a copied rig would go on asking the
// shore of the one it was copied from.
struct RescueRig {
    Settings settings;
    Shore shore;
    RescueProbes probes{&Shore::water, &Shore::ground, &Shore::node, &shore};
    CarKinematics car;
    FrameControls controls;
    FlightState flight;
    ForceAccumulator forces;
    GasTank gas;
    WaterRescueState state;
    RescueInputs in;
    WaterRescueResult out;
    bool ownsFrame = false;

    RescueRig() {
        car.valid = true;
        car.dt = kDt;
        car.position = {30.0f, 0.0f, -0.2f};  // sitting in the water, 10 m from the shore at x 40
        car.groundValid = true;
        // Set by hand and not tied to the shore's ground probe: a test that puts the car over land
        // must change it as well.
        car.groundZ = -5.0f;
    }
    // The controls start empty each frame, but the flags in `in` stay set until a test clears
    // them. A run of several frames with buttonEvent set is therefore a new tap in every frame.
    void step() {
        controls = FrameControls{};
        // A double tap is one event carrying the flag, not two events, and it needs no buttonEvent
        // beside it.
        if (in.buttonEvent || in.doubleTap) {
            pushControlEvent(controls.buttonEvents, ControlEvent{}, in.doubleTap ? kEventDoubleTap : 0);
        }
        VehicleFrameView view{car, controls, settings, flight, gas};
        view.dt = kDt;
        view.driving = in.driving;
        view.armed = in.armed;
        view.permitted = true;
        view.forcesActive = true;
        view.hudSuppressed = !in.inputAllowed;
        view.kidsDrive = in.kidsDrive;
        const WaterRescueGame game{in.inWater, in.missionCar, &gas, &probes};
        VehicleFrameOutcome outcome;
        beginVehicleFrameOutcome(outcome, forces);
        waterRescueStep(state, view, game, outcome, out);
        // The outcome ends with this call, so the flag is copied out for the test to read.
        ownsFrame = outcome.rescueOwnsFrame;
    }
    // Runs frames until `until` holds or `frames` ran; collects every message.
    template <typename Until>
    int run(int frames, Until until) {
        // The condition is tested after the step, so a condition that is true at once runs exactly
        // one frame. The result counts that frame too: 1 for the first, -1 if the condition never
        // held.
        for (int i = 0; i < frames; ++i) {
            // Cleared per frame, so that the forces a test reads are those of the last frame alone
            // and the probe limit applies to one frame, not to the whole run.
            forces = ForceAccumulator{};
            shore.probes = 0;
            step();
            EXPECT_LE(shore.probes, kRescueProbesPerFrame);
            EXPECT_EQ(out.probesUsed, shore.probes);
            if (!out.message.empty()) messages += std::string(out.message.c_str()) + "|";
            if (until()) return i + 1;
        }
        return -1;
    }
    std::string messages;  // every message so far, each followed by "|"
};

TEST(WaterRescue, AnArmedCarInDeepWaterLiftsAfterAMomentAndFindsTheShore) {
    RescueRig rig;
    const int frames = rig.run(60, [&] { return rig.out.liftStarted; });
    ASSERT_GT(frames, 0);
    // 0.15 s is 9 frames of 1/60 s; the tolerance allows two frames either way.
    EXPECT_NEAR(frames * kDt, 0.15f, 2.0f * kDt);
    EXPECT_EQ(rig.state.phase, kRescuePop);
    EXPECT_STREQ(rig.out.message.c_str(), rescue_text::kLifting);
    EXPECT_TRUE(rig.ownsFrame);
    rig.run(1, [] { return true; });
    EXPECT_GT(rig.forces.linearDv.z, 0.0f);  // climbing out
    EXPECT_STREQ(rig.out.hud.c_str(), "WATER RESCUE  LIFT");
    // The search runs within the frames' probes and finds dry land beyond x 40.
    rig.run(60, [&] { return rig.state.searchIndex == kSearchDone; });
    ASSERT_TRUE(rig.state.target.found);
    EXPECT_GT(rig.state.target.x, 40.0f);
    EXPECT_FALSE(rig.state.target.weak);
    // Lifted clear: the carry begins.
    rig.car.position.z = 1.2f;
    rig.in.inWater = false;
    rig.run(1, [] { return true; });
    EXPECT_EQ(rig.state.phase, kRescueCarry);
    EXPECT_STREQ(rig.out.message.c_str(), rescue_text::kToDryGround);
    // Compares the 20 characters up to the distance, which is left open.
    EXPECT_EQ(std::strncmp(rig.out.hud.c_str(), "WATER RESCUE  CARRY ", 20), 0);
}

// The order is given on change only: 0 forbids drowning in the first frame, -1 then means nothing
// to change, and 1 allows it again.
TEST(WaterRescue, DrowningIsForbiddenOnceAndGivenBackWhenTheRescueStops) {
    RescueRig rig;
    rig.run(1, [] { return true; });
    EXPECT_EQ(rig.out.drowning, 0);
    rig.run(1, [] { return true; });
    EXPECT_EQ(rig.out.drowning, -1);
    rig.in.armed = false;
    rig.run(1, [] { return true; });
    EXPECT_EQ(rig.out.drowning, 1);
    EXPECT_EQ(rig.state.phase == kRescueIdle || rig.state.phase == kRescueFloat, true);
}

TEST(WaterRescue, FloatsWithTheRightMessageWhenItMayNotLift) {
    struct Case {
        const char* what;
        int32_t rescue;
        bool missionCar;
        bool armed;
        const char* message;
    };
    const Case cases[] = {
        {"on the button", 2, false, true, rescue_text::kFloatTap},
        {"a mission car", 1, true, true, rescue_text::kFloatMission},
        {"systems off", 1, false, false, rescue_text::kFloatArm},
    };
    for (const Case& c : cases) {
        RescueRig rig;
        rig.settings.water.rescue = c.rescue;
        rig.in.missionCar = c.missionCar;
        rig.in.armed = c.armed;
        rig.run(30, [&] { return rig.state.phase == kRescueFloat; });
        EXPECT_EQ(rig.state.phase, kRescueFloat) << c.what;
        // The exact match also proves that the message came once and no other came before it.
        EXPECT_EQ(rig.messages, std::string(c.message) + "|") << c.what;
        EXPECT_STREQ(rig.out.hud.c_str(), "WATER  FLOATING") << c.what;
        EXPECT_FALSE(rig.ownsFrame) << c.what;
        if (c.missionCar) {
            EXPECT_EQ(rig.out.drowning, -1) << "a mission car may drown";
        }
        // A tap of the button lifts it, for the armed cases.
        rig.in.buttonEvent = true;
        rig.run(1, [] { return true; });
        // The armed flag doubles as the expected result: the tap lifts the mission car too, but
        // not the car with its systems off.
        EXPECT_EQ(rig.out.liftStarted, c.armed) << c.what;
    }
}

TEST(WaterRescue, SwitchedOffItNeitherLiftsNorSpeaks) {
    RescueRig rig;
    rig.settings.water.rescue = 0;
    // The condition never holds, so all 120 frames run: 2 s, far beyond the 0.15 s an automatic
    // lift takes.
    rig.run(120, [] { return false; });
    EXPECT_EQ(rig.state.phase, kRescueIdle);
    EXPECT_EQ(rig.messages, "");
}

TEST(WaterRescue, WithNoDryGroundInReachTheCarIsCarriedTowardTheOriginThenHandedOverOrFloated) {
    for (bool flight : {true, false}) {
        SCOPED_TRACE(flight ? "flight on" : "flight off");
        RescueRig rig;
        rig.settings.features.flight = flight;
        // Land now begins beyond x 5000 and below x -1000, thousands of metres from the car at x
        // 1000.
        rig.shore.waterX1 = 5000.0f;  // open sea
        rig.car.position = {1000.0f, 0.0f, -0.2f};
        rig.run(60, [&] { return rig.state.phase == kRescuePop; });
        rig.run(60, [&] { return rig.state.searchIndex == kSearchDone; });
        EXPECT_FALSE(rig.state.target.found);
        rig.car.position.z = 1.2f;
        rig.in.inWater = false;
        rig.run(1, [] { return true; });
        // Nothing dry found: carried 200 m toward the world's origin, searched on the way.
        EXPECT_EQ(rig.state.phase, kRescueCarry);
        EXPECT_FALSE(rig.out.handOff);
        EXPECT_TRUE(rig.state.target.fallback);
        // 1000 - 200 = 800; the car lies on the x axis, so the way to the origin changes x alone.
        EXPECT_FLOAT_EQ(rig.state.target.x, 800.0f);
        // Over the fallback at the carry height, still nothing dry.
        rig.car.position = {800.0f, 0.0f, 2.9f};
        rig.run(240, [&] { return rig.state.phase != kRescueCarry; });
        if (flight) {
            EXPECT_EQ(rig.state.phase, kRescueHandOff);
            EXPECT_TRUE(rig.out.handOff);
            EXPECT_STREQ(rig.out.message.c_str(), rescue_text::kNoDryGround);
        } else {
            // Never handed over without flight: down onto the water to float.
            EXPECT_EQ(rig.state.phase, kRescueSetDown);
            EXPECT_FALSE(rig.out.handOff);
            EXPECT_STREQ(rig.out.message.c_str(), rescue_text::kNoDryGroundFloat);
            rig.car.position.z = -0.2f;
            rig.in.inWater = true;
            rig.run(1, [] { return true; });
            EXPECT_EQ(rig.state.phase, kRescueFloat);
            // The automatic lift waits for the button: no lift after lift.
            rig.run(120, [&] { return rig.out.liftStarted; });
            EXPECT_EQ(rig.state.phase, kRescueFloat);
            rig.in.buttonEvent = true;
            rig.run(1, [] { return true; });
            EXPECT_TRUE(rig.out.liftStarted);
        }
    }
}

TEST(WaterRescue, FarFromTheShoreARoadNodeOnDryGroundIsTheTarget) {
    RescueRig rig;
    rig.car.position = {-200.0f, 0.0f, -0.2f};  // 240 m from the shore
    // This node lies right at the car, so being nearest is not enough to be chosen.
    rig.shore.nodes[0] = {-200.0f, 0.0f, -5.0f};  // under water: refused
    rig.shore.nodes[1] = {60.0f, 10.0f, 0.5f};
    rig.shore.nodeCount = 2;
    rig.run(60, [&] { return rig.state.phase == kRescuePop; });
    rig.run(120, [&] { return rig.state.searchIndex == kSearchDone; });
    ASSERT_TRUE(rig.state.target.found);
    EXPECT_TRUE(rig.state.target.weak);
    EXPECT_FLOAT_EQ(rig.state.target.x, 60.0f);
    EXPECT_FLOAT_EQ(rig.state.target.y, 10.0f);
}

TEST(WaterRescue, AFallTowardWaterIsCaughtBeforeTheSplash) {
    RescueRig rig;
    rig.in.inWater = false;
    rig.car.inAir = true;
    rig.car.position = {0.0f, 0.0f, 5.0f};
    rig.car.worldVelocity = {0.0f, 2.0f, -8.0f};
    // At a steady 8 m/s the 5 m to the surface take 0.625 s; the 30 frames allowed are 0.5 s.
    const int frames = rig.run(30, [&] { return rig.state.phase == kRescueCatch; });
    ASSERT_GT(frames, 0);
    EXPECT_STREQ(rig.out.message.c_str(), rescue_text::kCatching);
    rig.run(1, [] { return true; });
    // Braking: the climb asked is gentler than the fall.
    EXPECT_GT(rig.forces.linearDv.z, 0.0f);
}

TEST(WaterRescue, ADoubleTapInTheAirHandsTheCarToThePlayer) {
    RescueRig rig;
    rig.run(60, [&] { return rig.state.phase == kRescuePop; });
    rig.in.inWater = false;
    rig.car.position.z = 0.8f;
    rig.in.doubleTap = true;
    rig.run(1, [] { return true; });
    EXPECT_EQ(rig.state.phase, kRescueHandOff);
    EXPECT_TRUE(rig.out.handOff);
    EXPECT_STREQ(rig.out.message.c_str(), rescue_text::kYouFly);
    // The frame is given up in the same step as the tap, since only one frame ran.
    EXPECT_FALSE(rig.ownsFrame);
}

TEST(WaterRescue, ASetDownOnAllWheelsEndsRescued) {
    RescueRig rig;
    // Starts straight in the set-down with a hand-made target, so the lift, search and carry play
    // no part here.
    rig.state.phase = kRescueSetDown;
    rig.state.target = RescueTarget{50.0f, 0.0f, 0.5f, true, false, 0.0f};
    rig.in.inWater = false;
    rig.car.position = {50.0f, 0.0f, 1.0f};
    rig.car.groundZ = 0.5f;
    rig.car.onAllWheels = true;
    const int frames = rig.run(60, [&] { return rig.out.rescued; });
    // The wheels must stay down for about 0.25 s, or 15 frames, before the rescue ends.
    EXPECT_NEAR(frames * kDt, 0.25f, 2.0f * kDt);
    EXPECT_EQ(rig.state.phase, kRescueIdle);
    EXPECT_STREQ(rig.out.message.c_str(), rescue_text::kRescued);
}

}  // namespace
