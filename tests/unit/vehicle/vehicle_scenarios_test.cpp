// The car session and the per-frame vehicle update in the simulated world:
// entering, arming and disarming with the key and the pad chord, the
// refusals, the systems-off prompt, the exit rule, the menu gate, the
// passenger seat and leaving the car, each as a player would do it.
#include <gtest/gtest.h>

#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "sim/scenario/timeline.h"
#include "vehicle/vehicle_update.h"
#include "vehicle_world.h"

namespace {

using namespace vehicle_world;
using sim::TimelineEvent;

constexpr uint16_t kLB = 0x0100;
constexpr uint16_t kR3 = 0x0080;

TEST_F(VehicleWorld, EnteringTheSupportedCarLogsItsHandleModelAndMass) {
    start();
    const std::string entered = "Entered Skyvette car=" + hex8(car->handle) + " model=" + hex8(car->modelHash) +
                                " mass=1400 kg";
    run("enter", 0.5f, {}, {logCheck("entered", entered.c_str(), 0.0f, 0.1f)});
    EXPECT_EQ(countLines(entered), 1u);
    EXPECT_EQ(context().session.car, car->handle);
    EXPECT_TRUE(context().session.driving);
    EXPECT_TRUE(context().session.armed);  // [Rules] ArmedOnEnter
    EXPECT_FALSE(world.player.canDoDriveBy);  // [Rules] DisableDriveBy while driving
}

TEST_F(VehicleWorld, ArmAndDisarmWithTheKey) {
    useSettings("[Rules]\nArmedOnEnter=0\n");
    std::vector<TimelineEvent> events;
    tapKey(events, 0.5f, kKeyArm);
    tapKey(events, 1.5f, kKeyArm);
    run("K key", 2.2f, events,
        {messageCheck("on message", "Skyvette systems ON", 0.5f, 0.8f), logCheck("on line", "Systems ARMED", 0.5f, 0.8f),
         messageCheck("off message", "Skyvette systems OFF", 1.5f, 1.8f),
         logCheck("off line", "Systems OFF", 1.5f, 1.8f)});
    for (const FrameRecord& f : frames) {
        if (f.t < 0.45f || f.t > 1.75f) {
            EXPECT_FALSE(f.armed) << f.t;
        }
        if (f.t > 0.7f && f.t < 1.45f) {
            EXPECT_TRUE(f.armed) << f.t;
        }
    }
    EXPECT_EQ(countLines("Systems ARMED"), 1u);
    EXPECT_EQ(countLines("Systems OFF"), 1u);
}

TEST_F(VehicleWorld, ArmAndDisarmWithTheLbAndR3Chord) {
    useSettings("[Rules]\nArmedOnEnter=0\n");
    const std::vector<TimelineEvent> events = {
        sim::padButtons(0.5f, 0, kLB), sim::padButtons(0.6f, 0, kLB | kR3), sim::padButtons(0.7f, 0, kLB),
        sim::padButtons(0.8f, 0, 0),
        sim::padButtons(1.5f, 0, kLB), sim::padButtons(1.6f, 0, kLB | kR3), sim::padButtons(1.7f, 0, kLB),
        sim::padButtons(1.8f, 0, 0),
        // Too slow a click ([Pad] ChordTapMs 600) does nothing.
        sim::padButtons(2.5f, 0, kLB), sim::padButtons(2.6f, 0, kLB | kR3), sim::padButtons(3.4f, 0, kLB),
        sim::padButtons(3.5f, 0, 0),
    };
    run("LB + R3", 4.0f, events,
        {logCheck("on line", "Systems ARMED", 0.7f, 0.8f), logCheck("off line", "Systems OFF", 1.7f, 1.8f)});
    EXPECT_EQ(countLines("Systems ARMED"), 1u);
    EXPECT_EQ(countLines("Systems OFF"), 1u);
    EXPECT_FALSE(context().session.armed);
    // The chord's LB is the Skyvette button, but a chord makes no hop.
    EXPECT_EQ(countLines("Hop"), 0u);
}

TEST_F(VehicleWorld, OnAMissionTheRulesRefuseAndNothingElseReachesTheCar) {
    useSettings("[Rules]\nArmedOnEnter=0\nAllowInMissions=0\n");
    std::vector<TimelineEvent> events = {sim::worldFlag(0.1f, sim::EventKind::MissionFlag, true)};
    tapKey(events, 0.5f, kKeyArm);
    tapKey(events, 1.0f, kKeyButton);  // a disarmed car on a mission: no prompt
    tapKey(events, 1.5f, kKeyWing);    // and no wing message
    run("mission", 2.5f, events,
        {messageCheck("refusal", "Skyvette systems are not available now", 0.5f, 0.8f),
         logCheck("refusal line", "Arming refused: rules", 0.5f, 0.8f)});
    EXPECT_FALSE(context().session.armed);
    EXPECT_EQ(countPrinted("Skyvette systems are OFF: press K to turn them on"), 0u);
    EXPECT_EQ(countPrinted("Wing: passive Auto while the systems are off"), 0u);
    EXPECT_EQ(countPrinted("Skyvette systems are not available now"), 1u);
}

TEST_F(VehicleWorld, KidsDriveWithoutFlightKeepsTheSystemsOff) {
    start();
    context().settings.rules.kids = 1;  // the companion polling turns Kids Drive on
    std::vector<TimelineEvent> events;
    tapKey(events, 0.5f, kKeyArm);
    run("kids", 1.2f, events,
        {logCheck("first frame", "Kids Drive: systems off", 0.0f, 0.05f),
         messageCheck("refusal", "Kids Drive: Skyvette systems stay off", 0.5f, 0.8f),
         logCheck("refusal line", "Arming refused: Kids Drive", 0.5f, 0.8f)});
    for (const FrameRecord& f : frames) EXPECT_FALSE(f.armed) << f.t;
    EXPECT_EQ(countLines("Hint off (Kids Drive)"), 1u);
}

TEST_F(VehicleWorld, KidsDriveWithFlightArmsOnce) {
    useSettings("[Rules]\nArmedOnEnter=0\nKidsFlight=1\n");
    start();
    context().settings.rules.kids = 1;
    std::vector<TimelineEvent> events;
    tapKey(events, 0.5f, kKeyArm);  // the child may still switch them off
    run("kids flight", 1.2f, events, {logCheck("off", "Systems OFF", 0.5f, 0.8f)});
    EXPECT_EQ(countLines("Kids Drive: assisted flight systems on"), 0u);  // armed at the start already
    EXPECT_TRUE(context().session.kidsFlightLatch);
    EXPECT_FALSE(context().session.armed);  // the latch does not arm it again
}

struct PromptCase {
    const char* what;
    const char* settings;
    bool pad;
    const char* text;
};

TEST_F(VehicleWorld, SystemsOffPromptShowsOncePerThreeSeconds) {
    const PromptCase cases[] = {
        {"keyboard", "", false, "Skyvette systems are OFF: press K to turn them on"},
        {"pad", "", true, "Skyvette systems are OFF: hold LB, click R3 to turn them on"},
        {"Switch", "[Platform]\nForce=2\n", false, "Skyvette systems are OFF: hold L, click the right stick"},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        useSettings(std::string("[Rules]\nArmedOnEnter=0\n") + c.settings);
        std::vector<TimelineEvent> events;
        if (c.pad) {  // the player has been using the pad
            events.push_back(sim::padTriggers(0.1f, 0, 0.0f, 0.5f));
            events.push_back(sim::padTriggers(0.2f, 0, 0.0f, 0.0f));
        }
        for (const float at : {0.8f, 1.1f, 2.5f, 4.0f}) {
            if (c.pad) {
                events.push_back(sim::padButtons(at, 0, kLB));
                events.push_back(sim::padButtons(at + 0.1f, 0, 0));
            } else {
                tapKey(events, at, kKeyButton);
            }
        }
        run(c.what, 4.5f, events);
        // 0.8 shows it, 1.1 (a double tap) and 2.5 fall in the 3 s, 4.0 shows it again.
        EXPECT_EQ(countPrinted(c.text), 2u);
        const float first = firstPrintedAt(c.text);
        EXPECT_GT(first, 0.8f);
        EXPECT_LT(first, 1.0f);
        EXPECT_FALSE(context().session.armed);
        EXPECT_EQ(countLines("Hop"), 0u);
    }
}

// The prompt asks which device the player uses when it shows: a pad picked
// up in the first half-second of the session gets the pad's text.
TEST_F(VehicleWorld, SystemsOffPromptNamesThePadPickedUpJustBefore) {
    useSettings("[Rules]\nArmedOnEnter=0\n");
    std::vector<TimelineEvent> events;
    events.push_back(sim::padButtons(0.15f, 0, kLB));
    events.push_back(sim::padButtons(0.25f, 0, 0));
    run("prompt-pad-at-once", 0.6f, events);
    EXPECT_EQ(countPrinted("Skyvette systems are OFF: hold LB, click R3 to turn them on"), 1u);
    EXPECT_EQ(countPrinted("Skyvette systems are OFF: press K to turn them on"), 0u);
    EXPECT_LT(firstPrintedAt("Skyvette systems are OFF: hold LB, click R3 to turn them on"), 0.4f);
}

TEST_F(VehicleWorld, ExitThatDoesNotHappenGivesTheControlsBackAfterFourSeconds) {
    useSettings("[Rules]\nExitStops=1\n");
    world.player.exitAllowed = false;  // the game refuses to let the player out
    std::vector<TimelineEvent> events;
    tapKey(events, 1.0f, kKeyExit, 0.5f);
    tapKey(events, 3.0f, kKeyArm);  // lost: no request reaches the car during the exit
    tapKey(events, 6.0f, kKeyArm);  // back in control
    // A controller asking for a small push every frame: nothing reaches the
    // car standing on the ground while the player is getting out.
    each = [&](float t) {
        if ((t > 2.0f && t < 2.5f) || (t > 5.5f && t < 5.8f)) addLinearLocal(context().session.forces, 0.0f, 0.05f, 0.0f);
    };
    run("exit", 6.5f, events,
        {logCheck("pressed", "Exit pressed: Skyvette inputs and forces stopped", 1.0f, 1.1f),
         logCheck("given up", "Exit did not happen: Skyvette controls back", 5.0f, 5.2f)});
    const float givenUp = firstLoggedAt("Exit did not happen: Skyvette controls back");
    EXPECT_GT(givenUp, 5.0f);  // more than 4 s after the press
    EXPECT_EQ(countLines("Systems OFF"), 1u);
    EXPECT_GT(firstLoggedAt("Systems OFF"), 6.0f);
    EXPECT_FALSE(context().session.exitInProgress);
    uint32_t pushesDuringExit = 0;
    uint32_t pushesAfter = 0;
    for (const FrameRecord& f : frames) {
        if (f.t > 2.0f && f.t < 2.5f) pushesDuringExit += f.forceCalls;
        if (f.t > 5.5f && f.t < 5.8f) pushesAfter += f.forceCalls;
    }
    EXPECT_EQ(pushesDuringExit, 0u);
    EXPECT_GT(pushesAfter, 0u);
}

TEST_F(VehicleWorld, ExitThatHappensEndsTheSession) {
    useSettings("[Rules]\nExitStops=1\n");
    std::vector<TimelineEvent> events;
    tapKey(events, 1.0f, kKeyExit, 0.5f);
    run("exit out", 3.0f, events,
        {logCheck("pressed", "Exit pressed: Skyvette inputs and forces stopped", 1.0f, 1.1f),
         logCheck("left", "Left Skyvette car=", 1.0f, 3.0f)});
    EXPECT_EQ(countLines("Exit did not happen: Skyvette controls back"), 0u);
    EXPECT_EQ(context().session.car, 0u);
}

TEST_F(VehicleWorld, PauseMenuClosedWithTheStickHeldDoesNothingUntilTheStickIsCentred) {
    std::vector<TimelineEvent> events;
    tapKey(events, 0.5f, kKeyButton);
    tapKey(events, 0.7f, kKeyButton);  // double tap: flight
    events.push_back(sim::padSticks(2.0f, 0, 1.0f, 0.0f, 0.0f, 0.0f));
    events.push_back(sim::worldFlag(2.5f, sim::EventKind::PauseMenu, true));
    events.push_back(sim::worldFlag(3.5f, sim::EventKind::PauseMenu, false));
    events.push_back(sim::padSticks(5.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f));
    events.push_back(sim::padSticks(6.0f, 0, 1.0f, 0.0f, 0.0f, 0.0f));
    run("pause with stick", 6.5f, events, {modeCheck("flying", kModeFlight, 0.7f, 1.0f)});
    bool steeredBefore = false;
    bool steeredAfter = false;
    for (const FrameRecord& f : frames) {
        if (f.t > 2.1f && f.t < 2.45f) steeredBefore = steeredBefore || f.steer > 0.5f;
        if (f.t > 3.5f && f.t < 5.0f) {
            EXPECT_EQ(f.steer, 0.0f) << f.t;
            EXPECT_TRUE(f.gated) << f.t;
        }
        if (f.t > 6.1f) steeredAfter = steeredAfter || f.steer > 0.5f;
    }
    EXPECT_TRUE(steeredBefore);
    EXPECT_TRUE(steeredAfter);
    EXPECT_EQ(context().session.flight.mode, kModeFlight);
}

TEST_F(VehicleWorld, CompanionMenuGatesTheControlsWithItsTwoLines) {
    each = [](float t) { sim_devices::gCompanionMenuOpen = t >= 1.0f && t < 2.0f; };
    std::vector<TimelineEvent> events;
    tapKey(events, 1.5f, kKeyArm);  // lost while the menu is open
    run("companion menu", 3.0f, events,
        {logCheck("opened", "Menu state open/unknown: Skyvette controls gated", 1.0f, 1.05f),
         logCheck("closed", "Menu closed: neutral release required", 2.0f, 2.05f)});
    EXPECT_EQ(countLines("Systems OFF"), 0u);
    EXPECT_TRUE(context().session.armed);
    for (const FrameRecord& f : frames) {
        if (f.t > 1.02f && f.t < 2.0f) {
            EXPECT_TRUE(f.gated) << f.t;
        }
        if (f.t > 2.2f) {
            EXPECT_FALSE(f.gated) << f.t;  // nothing held: neutral at once
        }
    }
}

TEST_F(VehicleWorld, MovingToAPassengerSeatKeepsTheSessionAndGivesBackDriveByAndProofs) {
    useSettings("[Flight]\nCrashProof=1\n");
    sim::Ped* driver = sim::spawnPed(world, Vec3{3.0f, 0.0f, 0.0f}, 0.0f);
    ASSERT_NE(driver, nullptr);
    bool proofWhileFlying = false;
    bool moved = false;
    each = [&](float t) {
        proofWhileFlying = proofWhileFlying || car->proofs[3];
        if (t >= 2.0f && !moved) {
            moved = true;
            sim::Ped* player = sim::playerPed(world);
            sim::unseatPed(world, player);
            sim::seatPed(world, player, car, 0);
            sim::seatPed(world, driver, car, -1);
        }
    };
    std::vector<TimelineEvent> events;
    tapKey(events, 0.5f, kKeyButton);
    tapKey(events, 0.7f, kKeyButton);
    run("passenger", 3.0f, events, {modeCheck("flying", kModeFlight, 0.7f, 1.0f)});
    EXPECT_TRUE(proofWhileFlying);
    EXPECT_EQ(countLines("Left Skyvette car=" + hex8(car->handle) + ": left the car"), 0u);
    EXPECT_EQ(context().session.car, car->handle);
    EXPECT_FALSE(context().session.driving);
    EXPECT_TRUE(context().session.armed);  // armed survives the seat change
    EXPECT_EQ(countLines("Flight OFF: not allowed"), 1u);  // only the driver flies: the car lands
    EXPECT_NE(context().session.flight.mode, kModeFlight);
    EXPECT_TRUE(world.player.canDoDriveBy);
    for (const bool proof : car->proofs) EXPECT_FALSE(proof);
    EXPECT_FALSE(context().session.changes.crashProofSet);
}

TEST_F(VehicleWorld, LeavingTheCarShutsTheBootDoorAndKeepsItShut) {
    useSettings("[Wing]\nStartMode=2\n");  // AIRBRAKE: the wing stands open
    float openBeforeLeaving = 0.0f;
    float targetAfterLeaving = -1.0f;
    float targetAfterReopening = -1.0f;
    each = [&](float t) {
        sim::Ped* player = sim::playerPed(world);
        if (t >= 1.5f && player->car != 0) {
            openBeforeLeaving = car->doors[5].ratio;
            sim::unseatPed(world, player);
        } else if (t >= 1.5f && targetAfterLeaving < 0.0f) {
            targetAfterLeaving = car->doors[5].target;  // the leaving tick has run
        }
        if (t >= 2.5f && t < 2.51f) car->doors[5].target = 1.0f;  // something opens the boot again
        if (t >= 3.1f && targetAfterReopening < 0.0f) targetAfterReopening = car->doors[5].target;
    };
    run("leave", 4.0f, {});
    EXPECT_GT(openBeforeLeaving, 0.5f);
    EXPECT_EQ(countLines("Left Skyvette car=" + hex8(car->handle) + ": left the car"), 1u);
    EXPECT_EQ(targetAfterLeaving, 0.0f);
    EXPECT_EQ(targetAfterReopening, 0.0f);  // within the half-second retry
    EXPECT_LT(car->doors[5].ratio, 0.05f);
    EXPECT_EQ(context().leftCar.car, car->handle);
}

}  // namespace
