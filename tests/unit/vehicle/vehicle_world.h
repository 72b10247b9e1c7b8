// The plug-in driving the Skyvette in the simulated world, frame by frame
// through the scenario runner: the world's keys and pads reach the plug-in's
// input sampler, a host companion reports the pause menu, and every log line
// and every message the game printed is kept for the checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/context.h"
#include "sim/scenario/scenario.h"
#include "support/sim_devices.h"
#include "support/sim_plugin.h"

namespace vehicle_world {

struct LogLine {
    float t;  // [s] scenario time of the frame that wrote it
    std::string text;
};
inline std::vector<LogLine> gLog;
inline float gClock = 0.0f;  // [s] scenario time of the frame being ticked
inline void recordLog(const char* text) { gLog.push_back(LogLine{gClock, text ? text : ""}); }

constexpr int32_t kKeyArm = 'K';
constexpr int32_t kKeyButton = 'E';
constexpr int32_t kKeyWing = 'U';
constexpr int32_t kKeyExit = 'F';

inline std::string hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// One frame as the checks of a test see it, after the plug-in's tick.
struct FrameRecord {
    float t;              // [s] scenario time at the frame's end
    bool armed;
    int32_t mode;         // FlightMode
    float steer;          // the frame's steer after every gate
    bool gated;           // the HUD kept the screen clear
    uint32_t forceCalls;  // APPLY_FORCE_TO_CAR calls the car received
    std::vector<std::string> printed;  // messages the game printed this frame
};

class VehicleWorld : public ::testing::Test {
public:  // the cases of a table reach the fixture too
    // Settings for runs without companion modules other than the world's own.
    static constexpr const char* kBaseSettings = "[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=1\n";

    void SetUp() override {
        gLog.clear();
        car = sim_plugin::worldWithPlayerInCar(world);
        ASSERT_NE(car, nullptr);
        world.devices.pads[0].connected = true;
        useSettings("");
    }
    void TearDown() override {
        if (started) sim::stopPlugin();
        started = false;
        frames.clear();
        each = nullptr;
        after = nullptr;
        sim_devices::gCompanionMenuOpen = false;
        EXPECT_EQ(world.diag.misuseCount, 0u) << world.diag.misuse[0].c_str();
    }

    // The settings file: the base lines, then `extra` (sections and keys).
    void useSettings(const std::string& extra) {
        settingsText = std::string(kBaseSettings) + extra;
    }
    // Starts the plug-in; its first ticks start it up and open the session.
    void start() {
        folder.write("Skyvette.ini", settingsText);
        sim::PluginHostOptions options;
        options.onLogLine = recordLog;
        options.moreServices = menuCompanion ? sim_devices::addMenuCompanion : nullptr;
        ASSERT_TRUE(sim::startPlugin(world, folder.c_str(), options));
        started = true;
    }
    MainContext& context() { return processContext(); }
    // The vehicle code's records of the context, as the tick hands them over.
    VehicleContext& vehicleContext() {
        vehicleRecords.emplace(vehicleContextOf(processContext()));
        return *vehicleRecords;
    }
    std::optional<VehicleContext> vehicleRecords;

    // Runs the scenario from the current state of the world; `each` runs
    // before every tick with the scenario time of the frame's start.
    sim::ScenarioResult run(const char* name, float durationS, std::vector<sim::TimelineEvent> events,
                            const std::vector<sim::ScenarioCheck>& checks = {}, float dtS = 1.0f / 60.0f) {
        if (!started) start();
        std::stable_sort(events.begin(), events.end(),
                         [](const sim::TimelineEvent& a, const sim::TimelineEvent& b) { return a.atS < b.atS; });
        sim::Scenario scenario{};
        scenario.name = name;
        scenario.durationS = durationS;
        scenario.timing.fixedDtS = dtS;
        scenario.events = events.empty() ? nullptr : events.data();
        scenario.eventCount = static_cast<uint32_t>(events.size());
        scenario.checks = checks.empty() ? nullptr : checks.data();
        scenario.checkCount = static_cast<uint32_t>(checks.size());
        sim::ScenarioHooks hooks;
        hooks.context = this;
        hooks.tick = [](void* self, sim::World&, float frameS) { static_cast<VehicleWorld*>(self)->tick(frameS); };
        hooks.flightMode = [](void*) { return processContext().session.flight.mode; };
        hooks.logContains = [](void*, const char* text) { return logged(text); };
        clock = 0.0f;
        sim::ScenarioResult result;
        runScenario(world, scenario, hooks, nullptr, result);
        EXPECT_EQ(result.stop, sim::ScenarioStop::Completed) << name;
        for (uint32_t i = 0; i < scenario.checkCount; ++i) {
            char line[256];
            TextBuilder text(line, sizeof line);
            describeCheck(scenario, result, i, text);
            EXPECT_TRUE(result.checks[i].passed) << name << ": " << line;
        }
        return result;
    }

    void tick(float frameS) {
        gClock = clock;
        if (each) each(clock);
        sim::runPluginTick();
        if (after) after(clock);
        clock += frameS;
        FrameRecord record{clock,
                           context().session.armed,
                           context().session.flight.mode,
                           context().vehicle.controls.steer,
                           context().vehicle.gatedThisFrame,
                           car->forceCallCount,
                           {}};
        for (uint32_t i = 0; i < world.screen.messagePrintCount && i < sim::kMaxFrameMessages; ++i) {
            record.printed.emplace_back(world.screen.messagesPrinted[i].text.c_str());
        }
        frames.push_back(record);
    }

    static bool logged(const char* text) {
        for (const LogLine& line : gLog)
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }
    static size_t countLines(const std::string& text) {
        size_t n = 0;
        for (const LogLine& line : gLog) n += line.text == text;
        return n;
    }
    // [s] scenario time of the frame that first logged exactly `text`, or -1.
    static float firstLoggedAt(const std::string& text) {
        for (const LogLine& line : gLog)
            if (line.text == text) return line.t;
        return -1.0f;
    }
    size_t countPrinted(const std::string& text) const {
        size_t n = 0;
        for (const FrameRecord& f : frames)
            for (const std::string& m : f.printed) n += m == text;
        return n;
    }
    // [s] scenario time of the first frame that printed `text`, or -1.
    float firstPrintedAt(const std::string& text) const {
        for (const FrameRecord& f : frames)
            for (const std::string& m : f.printed)
                if (m == text) return f.t;
        return -1.0f;
    }

    sim::World world;
    sim_plugin::GameFolder folder{"vehicle"};
    std::string settingsText;
    bool menuCompanion = true;  // false: no companion answers the menu query (set before start)
    sim::Car* car = nullptr;
    bool started = false;
    float clock = 0.0f;  // [s] scenario time of the frame being ticked (since the last run began)
    std::function<void(float)> each;
    std::function<void(float)> after;  // runs after every tick, with the time of its frame's start
    std::vector<FrameRecord> frames;
};

// A key tapped at `atS` for `heldS`.
inline void tapKey(std::vector<sim::TimelineEvent>& events, float atS, int32_t key, float heldS = 0.1f) {
    events.push_back(sim::keyDown(atS, key));
    events.push_back(sim::keyUp(atS + heldS, key));
}

inline sim::ScenarioCheck logCheck(const char* label, const char* text, float fromS, float toS) {
    return sim::ScenarioCheck{label, sim::CheckSubject::LogText, sim::CheckWhen::Sometime, fromS, toS, 0, 0, 0, text};
}
inline sim::ScenarioCheck messageCheck(const char* label, const char* text, float fromS, float toS) {
    return sim::ScenarioCheck{label, sim::CheckSubject::MessageText, sim::CheckWhen::Sometime, fromS, toS, 0, 0, 0,
                              text};
}
inline sim::ScenarioCheck modeCheck(const char* label, int32_t mode, float fromS, float toS) {
    return sim::ScenarioCheck{label, sim::CheckSubject::FlightMode, sim::CheckWhen::Sometime, fromS, toS, mode, 0, 0,
                              nullptr};
}

}  // namespace vehicle_world
