// Replay scenarios in the simulated world: each request goes through the
// settings' live reload, its synthetic input through the plug-in's own input
// path, and the report lines and the replay record are held to what the car did.
#include <gtest/gtest.h>

#include <string>

#include "harness/replay.h"
#include "unit/vehicle/vehicle_world.h"

namespace {

using vehicle_world::gLog;
using vehicle_world::LogLine;
using vehicle_world::VehicleWorld;

std::string lineStarting(const std::string& prefix, int nth = 0) {
    for (const LogLine& line : gLog)
        if (line.text.rfind(prefix, 0) == 0 && nth-- == 0) return line.text;
    return "";
}

class ReplayWorld : public VehicleWorld {
protected:
    std::string extraSettings;
    float frameS = 1.0f / 60.0f;  // [s] the run's frame time
    // The settings with the request of `serial` for the player's car.
    std::string requestText(int serial, int scenario, bool clearance = true) {
        return "[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=" + std::to_string(serial + 1) +
               "\n[Replay]\nEnabled=1\nClearanceConfirmed=" + (clearance ? "1" : "0") +
               "\nRequestSerial=" + std::to_string(serial) + "\nScenario=" + std::to_string(scenario) +
               "\nCar=" + std::to_string(car->handle) + "\nPed=" + std::to_string(world.player.character) +
               "\nModel=skyvette\n" + extraSettings;
    }
    // Requests the scenario at `atS` of a run of `seconds`.
    void requestAt(float atS, int serial, int scenario, float seconds, bool clearance = true,
                   std::function<void(float)> also = nullptr, std::vector<sim::TimelineEvent> events = {}) {
        useSettings(extraSettings);
        bool sent = false;
        each = [=, &sent](float t) mutable {
            if (also) also(t);
            if (!sent && t >= atS) {
                folder.write("Skyvette.ini", requestText(serial, scenario, clearance));
                sent = true;
            }
        };
        run("replay", seconds, events, {}, frameS);
    }
    const ReplayState& replay() { return context().harness.replay; }
    static std::string report(int nth) { return lineStarting("REPLAY synthetic-input ", nth); }
};

struct ScenarioCase {
    const char* name;
    int scenario;
    const char* settings;
    uint32_t required;
};

class ReplayScenarios : public ReplayWorld, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(ReplayScenarios, RunsToItsRequiredTransitions) {
    const ScenarioCase& c = GetParam();
    extraSettings = c.settings;
    requestAt(1.0f, 5, c.scenario, 14.0f);
    const std::string running = report(0);
    EXPECT_NE(running.find(" state=running reason=running-synthetic-input "), std::string::npos) << running;
    const std::string done = report(1);
    const std::string expected = "REPLAY synthetic-input serial=5 scenario=" + std::to_string(c.scenario) +
                                 " state=passed reason=" +
                                 (c.scenario == 7 ? "travel-displacement-heading-steady-measured"
                                                  : "required-transitions-observed");
    EXPECT_EQ(done.rfind(expected, 0), 0u) << done;
    EXPECT_NE(done.find(" required=" + std::to_string(c.required) + " "), std::string::npos) << done;
    EXPECT_NE(done.find(" physical-controller=UNVERIFIED"), std::string::npos);
    EXPECT_EQ(replay().state, kReplayPassed);
    EXPECT_EQ(replay().observed & c.required, c.required);
    if (c.scenario == 7) {
        const std::string travel = lineStarting("REPLAY travel-measured serial=5 stage=");
        EXPECT_NE(travel.find(" physical-controller=UNVERIFIED"), std::string::npos) << travel;
        EXPECT_GT(replay().travel.forwardM, 1.0f);
        EXPECT_GT(replay().travel.upM, 0.3f);
        EXPECT_GT(replay().travel.turnDeg, 5.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ReplayScenarios,
                         ::testing::Values(ScenarioCase{"Hop", 1, "", 1}, ScenarioCase{"HopFlyLand", 2, "", 15},
                                           ScenarioCase{"KickFlip", 6, "[Input]\nGroundRBTricks=1\n", 128},
                                           ScenarioCase{"Travel", 7, "", 30720}),
                         [](const ::testing::TestParamInfo<ScenarioCase>& info) { return info.param.name; });

TEST_F(ReplayWorld, ADropFromStableFlightIsCaught) {
    extraSettings = "[Catch]\nAuto=1\n";
    // The player takes off (a double tap), climbs with the throttle and holds the hover until the car stands in
    // the air some 20 m up.
    requestAt(7.0f, 12, 3, 12.0f, true, nullptr,
              {sim::keyDown(0.3f, 'E'), sim::keyUp(0.38f, 'E'), sim::keyDown(0.5f, 'E'), sim::keyUp(0.58f, 'E'),
               sim::keyDown(0.9f, 'W'), sim::keyUp(3.0f, 'W'), sim::keyDown(3.0f, ' '), sim::keyUp(6.5f, ' ')});
    const std::string running = report(0);
    ASSERT_NE(running.find(" scenario=3 state=running "), std::string::npos) << running;
    const std::string done = report(1);
    EXPECT_NE(done.find(" state=passed reason=required-transitions-observed "), std::string::npos) << done;
    EXPECT_EQ(replay().observed & 784u, 784u);
}

TEST_F(ReplayWorld, AHopAtDrivingSpeed) {
    // The player drives off with the game's throttle and lets go before the request.
    requestAt(2.6f, 13, 4, 6.0f, true, nullptr, {sim::keyDown(0.2f, 'W'), sim::keyUp(2.3f, 'W')});
    const std::string done = report(1);
    EXPECT_NE(done.find(" scenario=4 state=passed reason=required-transitions-observed "), std::string::npos)
        << report(0) << "\n" << done;
    EXPECT_NE(replay().observed & 32u, 0u);
}

TEST_F(ReplayWorld, TheWaterScenarioRunsOnlyInManualRescueMode) {
    // The car floats in the lake.
    sim::placeCar(*car, Vec3{100.0f, 0.0f, 0.2f}, sim::headingQuat(0.0f));
    extraSettings = "[Water]\nRescue=0\n";
    requestAt(1.0f, 14, 5, 2.0f);
    EXPECT_NE(report(0).find(" state=refused reason=manual-mode-with-no-active-rescue-required "), std::string::npos)
        << report(0);
}

class ReplayInWater : public ReplayWorld, public ::testing::WithParamInterface<float> {};

TEST_P(ReplayInWater, TheWaterScenarioPassesInManualModeWhenTheTapLiftsTheCar) {
    frameS = 1.0f / GetParam();
    sim::placeCar(*car, Vec3{100.0f, 0.0f, 0.2f}, sim::headingQuat(0.0f));
    // The default [Water] HoverAfterRescue=0: the lifted car is carried ashore, never in FLIGHT.
    extraSettings = "[Water]\nRescue=2\n";
    requestAt(1.0f, 16, 5, 13.0f);
    EXPECT_NE(report(0).find(" scenario=5 state=running "), std::string::npos) << report(0);
    // The tap lifts the floating car out: the rescue's lift and the car out of the water.
    EXPECT_NE(report(1).find(" state=passed reason=required-transitions-observed "), std::string::npos) << report(1);
    EXPECT_EQ(replay().observed & 1088u, 1088u);
}

INSTANTIATE_TEST_SUITE_P(Fps, ReplayInWater, ::testing::Values(30.0f, 60.0f, 144.0f));

TEST_F(ReplayWorld, ADryScenarioIsRefusedInTheWater) {
    sim::placeCar(*car, Vec3{100.0f, 0.0f, 0.2f}, sim::headingQuat(0.0f));
    extraSettings = "[Water]\nRescue=0\n";  // the automatic rescue would take the car out first
    requestAt(1.0f, 15, 1, 2.0f);
    EXPECT_NE(report(0).find(" state=refused reason=dry-scenario-required "), std::string::npos) << report(0);
}

TEST_F(ReplayWorld, WithoutClearanceEveryRequestIsRefused) {
    requestAt(1.0f, 3, 1, 2.0f, false);
    EXPECT_EQ(report(0), "REPLAY synthetic-input serial=3 scenario=1 state=refused reason=opt-in-or-clearance-missing "
                         "observed=0 required=1 frames=0 soundGates=0 physical-controller=UNVERIFIED");
    EXPECT_EQ(replay().state, kReplayRefused);
    EXPECT_EQ(context().session.flight.mode, kModeGround);
}

TEST_F(ReplayWorld, ScenarioZeroAsksForOneToSeven) {
    requestAt(1.0f, 4, 0, 2.0f);
    EXPECT_NE(report(0).find(" state=refused reason=select-scenario-1-to-7 "), std::string::npos) << report(0);
}

TEST_F(ReplayWorld, APrerequisiteThatFailsRefusesWithItsReason) {
    requestAt(1.0f, 6, 3, 2.0f);  // stable flight asked, the car stands
    EXPECT_NE(report(0).find(" state=refused reason=stable-flight-15-to-60m-required "), std::string::npos) << report(0);
}

TEST_F(ReplayWorld, TouchingThePadStopsTheRunAndTheRealInputTakesOver) {
    requestAt(1.0f, 7, 2, 3.0f, true, [this](float t) {
        // The request is taken at the next reload poll (1.5 s); the pad is touched after it.
        if (t > 1.9f && t < 2.0f) world.devices.pads[0].buttons = 0x4000;  // X
        if (t >= 2.0f) world.devices.pads[0].buttons = 0;
    });
    EXPECT_NE(report(1).find(" state=stopped reason=physical-input "), std::string::npos) << report(1);
    EXPECT_EQ(replay().state, kReplayStopped);
}

TEST_F(ReplayWorld, AnotherCarIsNotTheRequestedIdentity) {
    requestAt(1.0f, 8, 1, 2.0f);
    EXPECT_NE(report(0).find(" state=running "), std::string::npos);
    // The same request again changes nothing; a new serial with a wrong car is refused.
    const std::string settings = requestText(9, 1);
    const std::string wrongCar = settings.substr(0, settings.find("Car=")) + "Car=12345\n" +
                                 settings.substr(settings.find("\nPed=") + 1);
    folder.write("Skyvette.ini", wrongCar);
    each = nullptr;
    run("again", 1.0f, {});
    EXPECT_NE(lineStarting("REPLAY synthetic-input serial=9 ").find(" state=refused reason=exact-identity-mismatch "),
              std::string::npos);
}

TEST_F(ReplayWorld, TheWaterScenarioNeedsTheCarInTheWater) {
    extraSettings = "[Water]\nRescue=2\n";
    requestAt(1.0f, 10, 5, 2.0f);
    EXPECT_NE(report(0).find(" state=refused reason=already-in-water-required "), std::string::npos) << report(0);
}

// The request's settings with one line replaced and the [Live] Serial moved
// on, so that the plug-in reloads it.
std::string changed(std::string settings, const std::string& key, const std::string& value) {
    const size_t at = settings.find("\n" + key + "=") + 1;
    settings.replace(at, settings.find('\n', at) - at, key + "=" + value);
    const size_t live = settings.find("[Live]\nSerial=") + 14;
    settings.replace(live, settings.find('\n', live) - live, "90");
    return settings;
}

TEST_F(ReplayWorld, AReloadThatChangesTheRequestStopsTheRun) {
    struct Case {
        const char* key;
        const char* value;
        const char* reason;
    };
    const Case cases[] = {
        {"Car", "12345", "request-changed"},
        {"Ped", "12345", "request-changed"},
        {"Model", "taxi", "request-changed"},
        {"Enabled", "0", "opt-in-or-clearance-missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TearDown();
        SetUp();
        gLog.clear();
        // Scenario 2 runs for up to 8 s from the reload that takes it (1.5 s); the change comes at 2 s.
        requestAt(1.0f, 20, 2, 2.0f);
        ASSERT_NE(report(0).find(" state=running "), std::string::npos) << report(0);
        folder.write("Skyvette.ini", changed(requestText(20, 2), c.key, c.value));
        each = nullptr;
        run("changed", 2.5f, {});
        EXPECT_NE(report(1).find(std::string(" state=stopped reason=") + c.reason + " "), std::string::npos)
            << report(1);
        EXPECT_EQ(replay().state, kReplayStopped);
    }
}

TEST_F(ReplayWorld, ARequestWhoseSystemsOrGasAreMissingIsRefused) {
    struct Case {
        const char* name;
        int scenario;
        const char* settings;
        std::vector<sim::TimelineEvent> events;
        const char* reason;
    };
    const Case cases[] = {
        {"flight switched off", 2, "[Features]\nFlight=0\n", {}, "systems-or-gas-prerequisite"},
        {"flips switched off", 6, "[Features]\nFlips=0\n[Input]\nGroundRBTricks=1\n", {}, "systems-or-gas-prerequisite"},
        // A hop by hand first leaves less gas than the scenario's hop takes.
        {"too little gas for the hop", 1, "[Gas]\nHop=60\n", {sim::keyDown(0.3f, 'E'), sim::keyUp(0.38f, 'E')},
         "systems-or-gas-prerequisite"},
        // The travel steers with the keys' axes; the game's controls alone cannot be driven.
        {"the game's controls only", 7, "[Controls]\nSource=0\n", {}, "physical-axis-source-required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        gLog.clear();
        extraSettings = c.settings;
        requestAt(3.0f, 21, c.scenario, 4.0f, true, nullptr, c.events);
        EXPECT_NE(report(0).find(std::string(" state=refused reason=") + c.reason + " "), std::string::npos)
            << report(0);
    }
}

TEST_F(ReplayWorld, TheStatusFileCarriesTheReplay) {
    requestAt(1.0f, 11, 7, 4.0f);
    const std::string status = sim::pluginOutput().status;
    EXPECT_NE(status.find("\"replay\":{\"synthetic\":true,\"physicalControllerVerified\":false,\"state\":"), std::string::npos)
        << status;
    EXPECT_NE(status.find("\"replayTravel\":{\"stage\":"), std::string::npos) << status;
}

}  // namespace
