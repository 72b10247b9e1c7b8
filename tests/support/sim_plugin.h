// The plug-in in the simulated world for tests, the allocation check and the
// benchmark: the in-process host of sim/host/plugin_host.h, with a game
// folder of its own for each run and a few readers of what the plug-in wrote.
//
//   sim_plugin::GameFolder folder("tick");
//   folder.write("Skyvette.ini", sim_plugin::kRunSettings);
//   sim_plugin::worldWithPlayerInCar(world);
//   sim::startPlugin(world, folder.path().c_str());
//   for (int i = 0; i < 60; ++i) sim::runGameFrame(1.0f / 60.0f);
//   EXPECT_EQ(sim_plugin::countLogLines("Natives: 76/76 resolved (0 by hash)"), 1u);
//   sim::stopPlugin();
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/context.h"
#include "host/host_binding.h"
#include "sim/frame_step.h"
#include "sim/host/plugin_host.h"
#include "sim/host/scenario_run.h"
#include "sim/world.h"

namespace sim_plugin {

// A fresh folder under the system's temporary folder
// ("skyvette-<label>-XXXXXX"), removed with its files by the destructor
// unless SKYVETTE_KEEP_RUNS is set.
class GameFolder {
public:
    explicit GameFolder(const char* label = "run") {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/skyvette-" + label + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (mkdtemp(name.data())) path_ = name.data();
    }
    ~GameFolder() {
        if (!path_.empty() && !std::getenv("SKYVETTE_KEEP_RUNS")) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::string& path() const { return path_; }
    const char* c_str() const { return path_.c_str(); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }

private:
    std::string path_;
};

// The texts of every line the plug-in logged since its start (no stamps).
inline std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::istringstream in(sim::pluginOutput().logText);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline size_t countLogLines(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : logLines()) n += line == text;
    return n;
}

inline size_t countLogLinesStartingWith(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& line : logLines()) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// The texts of a log file's lines: "[<ms>] " and CR LF taken off.
inline std::vector<std::string> logFileTexts(const std::string& fileText) {
    std::vector<std::string> lines;
    std::istringstream in(fileText);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t stamp = !line.empty() && line[0] == '[' ? line.find("] ") : std::string::npos;
        lines.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
    }
    return lines;
}

// The standard ground with the player driving a Skyvette.
inline sim::Car* worldWithPlayerInCar(sim::World& world) {
    sim::resetWorld(world);
    sim::buildTestGround(world);
    return sim::spawnPlayerInCar(world, "skyvette", Vec3{0.0f, 0.0f, 0.0f}, 0.0f);
}

// A built-in scenario played through the plug-in in a folder of its own,
// with its track; set `options` (not the folder) before playing:
//   sim_plugin::ScenarioInFolder lake("lake");
//   ASSERT_TRUE(lake.play("lake-rescue"));
//   lake.run.result, lake.track, lake.folder.read(sim::kTrackSvgName)
struct ScenarioInFolder {
    explicit ScenarioInFolder(const char* label, uint32_t trackSamples = 4000)
        : folder(label), samples(trackSamples), track{samples.data(), trackSamples, 0, 0} {}
    bool play(const sim::BuiltinScenario& scenario) {
        options.outputFolder = folder.c_str();
        return sim::runPluginScenario(world, scenario, options, track, run);
    }
    bool play(const char* name) {
        const sim::BuiltinScenario* scenario = sim::findBuiltinScenario(name);
        return scenario && play(*scenario);
    }
    sim::World world;
    GameFolder folder;
    std::vector<sim::TrackSample> samples;
    sim::TrackRecorder track;
    sim::ScenarioRunOptions options;
    sim::ScenarioRun run;
};

// Settings for runs without companion modules.
inline const char kRunSettings[] = "[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=1\n";

}  // namespace sim_plugin
