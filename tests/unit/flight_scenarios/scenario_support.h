// The plug-in driven end to end in the simulated world, in-process, on the
// in-process host (sim/host/plugin_host.h): the world's keyboard and pads
// reach the plug-in's input sampler, the world's natives serve its tick, and
// every log line and HUD message is kept for the checks. Scenarios run on
// the sim's scenario runner (sim/scenario/scenario.h); the track of each run
// can be written as CSV and SVG into $SKYVETTE_TRACK_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/host/plugin_host.h"
#include "sim/host/track_files.h"
#include "sim/scenario/scenario.h"
#include "sim/sim_math.h"
#include "support/sim_plugin.h"

namespace scenario {

// ---- What the plug-in said ----

inline std::vector<std::string> gLog;       // every log line, without the time stamp
inline std::vector<std::string> gMessages;  // every HUD message shown
inline uint32_t gMessagesSeen = 0;

inline void recordLog(const char* text) { gLog.emplace_back(text ? text : ""); }

inline bool logHas(const std::string& fragment) {
    for (const std::string& line : gLog)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}
inline size_t logCount(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : gLog) n += l == line;
    return n;
}
inline bool messageShown(const std::string& text) {
    for (const std::string& m : gMessages)
        if (m == text) return true;
    return false;
}

// New HUD messages since the last look, from the HUD's ring.
inline void collectMessages() {
    const HudState& hud = processContext().hud;
    if (hud.messageCount - gMessagesSeen > kMessageRingSize) gMessagesSeen = hud.messageCount - kMessageRingSize;
    for (; gMessagesSeen < hud.messageCount; ++gMessagesSeen) {
        gMessages.emplace_back(hud.messages[gMessagesSeen % kMessageRingSize].c_str());
    }
}

// ---- Virtual keys of the default bindings ----

constexpr int32_t kKeyArm = 'K';
constexpr int32_t kKeyButton = 'E';
constexpr int32_t kKeyTrick = 'R';
constexpr int32_t kKeyThrottle = 'W';
constexpr int32_t kKeyBrake = 'S';
constexpr int32_t kKeyLeft = 'A';
constexpr int32_t kKeyRight = 'D';
constexpr int32_t kKeyHover = 0x20;
constexpr int32_t kKeyAcro = 'Q';
constexpr int32_t kKeyLeanForward = 0xA0;
constexpr int32_t kKeyLeanBack = 0xA2;

// A tap: down at atS, up holdS later.
inline void tap(std::vector<sim::TimelineEvent>& events, float atS, int32_t key, float holdS = 0.08f) {
    events.push_back(sim::keyDown(atS, key));
    events.push_back(sim::keyUp(atS + holdS, key));
}

// ---- The fixture ----

// Settings of every run: no companion modules, then the test's own lines.
inline std::string runSettings(const std::string& extra) {
    return std::string(sim_plugin::kRunSettings) + "[Debug]\nLogNatives=0\n" + extra;
}

class FlightScenario : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        gMessages.clear();
        gMessagesSeen = 0;
        car = sim_plugin::worldWithPlayerInCar(world);
    }
    void TearDown() override {
        if (started) sim::stopPlugin();
        started = false;
        EXPECT_EQ(world.diag.misuseCount, 0u) << world.diag.misuse[0].c_str();
    }

    // Starts the plug-in with the settings and lets it enter the car.
    void start(const std::string& extraSettings = "") {
        folder = std::make_unique<sim_plugin::GameFolder>("flight");
        folder->write("Skyvette.ini", runSettings(extraSettings));
        sim::PluginHostOptions options;
        options.onLogLine = recordLog;
        ASSERT_TRUE(sim::startPlugin(world, folder->c_str(), options));
        started = true;
        for (int i = 0; i < 30; ++i) frame(1.0f / 60.0f);
        ASSERT_EQ(processContext().session.car, car->handle);
        messagesBefore = gMessages.size();
    }

    // One frame outside a scenario.
    void frame(float dtS) {
        sim::runGameFrame(dtS);
        collectMessages();
    }

    // Runs the scenario; `each` is called after every tick. Fails the test
    // with every check's line when a check fails.
    sim::ScenarioResult run(const char* name, float durationS, const std::vector<sim::TimelineEvent>& events,
                            const std::vector<sim::ScenarioCheck>& checks, float fixedDtS = 1.0f / 60.0f,
                            std::function<void()> each = nullptr) {
        sim::Scenario scenario{name, durationS, sim::FrameTiming{}, events.data(),
                               static_cast<uint32_t>(events.size()), checks.data(),
                               static_cast<uint32_t>(checks.size())};
        scenario.timing.fixedDtS = fixedDtS;
        perFrame = std::move(each);
        host = sim::pluginScenarioHooks();
        sim::ScenarioHooks hooks = host;
        hooks.context = this;
        scenarioTimeS = 0.0f;
        hooks.tick = [](void* self, sim::World& w, float frameS) {
            auto* test = static_cast<FlightScenario*>(self);
            test->host.tick(test->host.context, w, frameS);
            collectMessages();
            test->scenarioTimeS += frameS;
            if (test->perFrame) test->perFrame();
        };
        hooks.flightMode = [](void* self) {
            auto* test = static_cast<FlightScenario*>(self);
            return test->host.flightMode(test->host.context);
        };
        hooks.logContains = [](void*, const char* text) { return logHas(text); };
        hooks.statusContains = [](void*, const char* text) { return sim::pluginStatusContains(text); };
        track.resize(static_cast<size_t>(durationS / fixedDtS) + 16);
        sim::TrackRecorder recorder{track.data(), static_cast<uint32_t>(track.size()), 0, 0};
        sim::ScenarioResult result;
        sim::runScenario(world, scenario, hooks, &recorder, result);
        writeTrack(name, recorder);
        for (uint32_t i = 0; i < scenario.checkCount; ++i) {
            char line[256];
            TextBuilder text(line, sizeof line);
            sim::describeCheck(scenario, result, i, text);
            EXPECT_TRUE(result.checks[i].passed) << name << ": " << line;
        }
        EXPECT_EQ(result.stop, sim::ScenarioStop::Completed) << name;
        return result;
    }

    void writeTrack(const char* name, const sim::TrackRecorder& recorder) {
        const char* dir = std::getenv("SKYVETTE_TRACK_DIR");
        if (!dir || !*dir) return;
        static const char* const kModes[] = {"GROUND", "HOP", "FLIGHT", "LANDING", "FREEFALL", "CATCH"};
        const sim::ModeNames modes{kModes, 6};
        const std::string base = std::string(dir) + "/" + name;
        sim::writeTrackFiles(recorder, modes, name, (base + ".csv").c_str(), (base + ".svg").c_str());
    }

    const FlightState& flight() const { return processContext().session.flight; }
    const GasTank& gas() const { return processContext().session.gas; }
    Vec3 origin() const { return sim::carOrigin(*car); }
    Vec3 forward() const { return sim::carForward(*car); }
    Vec3 up() const { return sim::carUp(*car); }
    // [rad/s] the car's angular velocity in its own frame (x pitch, y roll, z yaw).
    Vec3 carRates() const {
        const Vec3 w = car->angularVelocity;
        return {dot(w, sim::carRight(*car)), dot(w, forward()), dot(w, up())};
    }
    std::vector<std::string> newMessages() const {
        return std::vector<std::string>(gMessages.begin() + static_cast<long>(messagesBefore), gMessages.end());
    }

    sim::World world;
    std::unique_ptr<sim_plugin::GameFolder> folder;
    sim::ScenarioHooks host;  // the in-process host's own hooks, called first
    sim::Car* car = nullptr;
    bool started = false;
    size_t messagesBefore = 0;
    std::vector<sim::TrackSample> track;
    std::function<void()> perFrame;
    float scenarioTimeS = 0.0f;  // [s] since the running scenario began, at the end of this frame

    // True in the one frame that ends nearest to atS.
    bool at(float atS, float frameS = 1.0f / 60.0f) const { return std::fabs(scenarioTimeS - atS) < 0.5f * frameS; }
};

inline sim::ScenarioCheck modeSometime(const char* label, int32_t mode, float fromS, float toS) {
    return {label, sim::CheckSubject::FlightMode, sim::CheckWhen::Sometime, fromS, toS, mode, 0, 0, nullptr};
}
inline sim::ScenarioCheck modeAtEnd(const char* label, int32_t mode) {
    return {label, sim::CheckSubject::FlightMode, sim::CheckWhen::AtEnd, 0, 0, mode, 0, 0, nullptr};
}
inline sim::ScenarioCheck heightAtEnd(const char* label, float low, float high) {
    return {label, sim::CheckSubject::HeightAboveStart, sim::CheckWhen::AtEnd, 0, 0, 0, low, high, nullptr};
}
inline sim::ScenarioCheck heightAlways(const char* label, float fromS, float toS, float low, float high) {
    return {label, sim::CheckSubject::HeightAboveStart, sim::CheckWhen::Always, fromS, toS, 0, low, high, nullptr};
}
inline sim::ScenarioCheck logged(const char* label, const char* text, float fromS = 0.0f, float toS = 1e9f) {
    return {label, sim::CheckSubject::LogText, sim::CheckWhen::Sometime, fromS, toS, 0, 0, 0, text};
}
inline sim::ScenarioCheck messageOnScreen(const char* label, const char* text, float fromS = 0.0f, float toS = 1e9f) {
    return {label, sim::CheckSubject::MessageText, sim::CheckWhen::Sometime, fromS, toS, 0, 0, 0, text};
}

}  // namespace scenario
