// The built-in scenarios played through the plug-in in-process: each passes
// at the frame rates a player's game runs at, leaves its outputs in its
// folder, and a modder's settings file gets only the keys the scenario needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/host/scenario_run.h"
#include "support/json_check.h"
#include "support/sim_plugin.h"

namespace {

struct RateCase {
    const char* name;
    sim::FrameTiming timing;
};

sim::FrameTiming fixedFps(float fps) {
    sim::FrameTiming timing;
    timing.fixedDtS = 1.0f / fps;
    return timing;
}

sim::FrameTiming varyingFps(uint32_t seed) {
    sim::FrameTiming timing;
    timing.mode = sim::FrameTimingMode::Random;
    timing.seed = seed;
    return timing;
}

std::string describe(const sim::BuiltinScenario& scenario, const sim::ScenarioResult& result, uint32_t i) {
    char line[256];
    TextBuilder text(line, sizeof line);
    sim::describeCheck(scenario.scenario, result, i, text);
    return line;
}

class BuiltinScenarioRun : public ::testing::TestWithParam<std::tuple<uint32_t, RateCase>> {
protected:
    sim::World world;
    sim_plugin::GameFolder folder{"builtin"};
    std::vector<sim::TrackSample> samples = std::vector<sim::TrackSample>(8000);
    sim::TrackRecorder track{samples.data(), 8000, 0, 0};
    sim::ScenarioRun run;
};

TEST_P(BuiltinScenarioRun, PassesEveryCheckThroughThePlugin) {
    const sim::BuiltinScenario& scenario = sim::builtinScenario(std::get<0>(GetParam()));
    sim::ScenarioRunOptions options;
    options.outputFolder = folder.c_str();
    options.timingGiven = true;
    options.timing = std::get<1>(GetParam()).timing;
    ASSERT_TRUE(sim::runPluginScenario(world, scenario, options, track, run));
    EXPECT_EQ(run.result.stop, sim::ScenarioStop::Completed);
    for (uint32_t i = 0; i < scenario.scenario.checkCount; ++i) {
        EXPECT_TRUE(run.result.checks[i].passed) << scenario.name << ": " << describe(scenario, run.result, i);
    }
    EXPECT_TRUE(run.result.passed);
    EXPECT_EQ(world.diag.misuseCount, 0u) << world.diag.misuse[0].c_str();
    EXPECT_EQ(track.count, run.result.frames);
    EXPECT_EQ(track.dropped, 0u);
}

const RateCase kRates[] = {
    {"Fixed60", fixedFps(60.0f)},
    {"Fixed30", fixedFps(30.0f)},
    {"Fixed144", fixedFps(144.0f)},
    {"Varying", varyingFps(5)},
};
INSTANTIATE_TEST_SUITE_P(Rates, BuiltinScenarioRun,
                         ::testing::Combine(::testing::Range(0u, sim::builtinScenarioCount()), ::testing::ValuesIn(kRates)),
                         [](const ::testing::TestParamInfo<std::tuple<uint32_t, RateCase>>& info) {
                             std::string name = sim::builtinScenario(std::get<0>(info.param)).name;
                             for (char& c : name)
                                 if (c == '-') c = '_';  // test names take letters, digits and '_'
                             return name + "_" + std::get<1>(info.param).name;
                         });

class DemoRun : public ::testing::Test {
protected:
    bool runDemo(const char* settings = nullptr) {
        sim::ScenarioRunOptions options;
        options.outputFolder = folder.c_str();
        options.settingsText = settings;
        return sim::runPluginScenario(world, *sim::findBuiltinScenario("demo"), options, track, run);
    }
    sim::World world;
    sim_plugin::GameFolder folder{"demo"};
    std::vector<sim::TrackSample> samples = std::vector<sim::TrackSample>(2000);
    sim::TrackRecorder track{samples.data(), 2000, 0, 0};
    sim::ScenarioRun run;
};

TEST_F(DemoRun, LeavesThePluginsFilesTheTrackAndItsPictureInTheFolder) {
    ASSERT_TRUE(runDemo());
    EXPECT_TRUE(run.trackWritten);
    EXPECT_EQ(folder.read("Skyvette.ini"), sim::findBuiltinScenario("demo")->settings);
    const std::vector<std::string> log = sim_plugin::logFileTexts(folder.read("Skyvette.log"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "ScriptHook destroyed the Skyvette thread (game reload or shutdown); ticks stop");
    const json_check::Parsed status = json_check::parse(folder.read("Skyvette.status.json"));
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.value("inCar"), "true");

    const std::string csv = folder.read(sim::kTrackCsvName);
    EXPECT_EQ(csv.rfind("time_s,x_m,y_m,z_m,vx_mps,vy_mps,vz_mps,speed_mps,height_m,mode,in_air\n", 0), 0u);
    for (const char* mode : {",GROUND,", ",HOP,", ",FLIGHT,", ",FREEFALL,", ",CATCH,"}) {
        EXPECT_NE(csv.find(mode), std::string::npos) << mode;
    }
    const std::string svg = folder.read(sim::kTrackSvgName);
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("Skyvette in the simulated game: demo"), std::string::npos);
}

TEST_F(DemoRun, ASecondRunInTheFolderStartsAFreshLogAndLeavesOtherFilesAlone) {
    folder.write("notes.txt", "mine");
    ASSERT_TRUE(runDemo());
    const std::string first = folder.read("Skyvette.log");
    ASSERT_TRUE(runDemo());
    EXPECT_EQ(sim_plugin::logFileTexts(folder.read("Skyvette.log")), sim_plugin::logFileTexts(first));
    EXPECT_EQ(folder.read("notes.txt"), "mine");
}

TEST_F(DemoRun, AModdersSettingsChangeWhatTheCarDoes) {
    // A weaker hop and a slower climb: the run shows it, and the checks that
    // depend on the default tuning say so.
    ASSERT_TRUE(runDemo());
    float defaultPeak = 0.0f;
    for (uint32_t i = 0; i < track.count; ++i)
        if (samples[i].timeS < 5.0f) defaultPeak = std::max(defaultPeak, samples[i].heightM);
    ASSERT_TRUE(runDemo("[Rules]\nRequireHostMenuState=0\nArmedOnEnter=0\n[Hop]\nUpDv=4\n"));
    float tunedPeak = 0.0f;
    for (uint32_t i = 0; i < track.count; ++i)
        if (samples[i].timeS < 5.0f) tunedPeak = std::max(tunedPeak, samples[i].heightM);
    EXPECT_GT(defaultPeak, 2.5f);
    EXPECT_LT(tunedPeak, 1.2f);
}

TEST_F(DemoRun, AnObserverSeesEveryFrameAfterThePluginsTick) {
    // What the studio page pictures for its scrubber: each frame once, with
    // the frame's end time, the plug-in still running and the screen it drew.
    struct Seen {
        std::vector<float> times;
        std::vector<int32_t> modes;
        uint32_t framesWithTexts = 0;
    } seen;
    sim::ScenarioRunOptions options;
    options.outputFolder = folder.c_str();
    options.afterFrameContext = &seen;
    options.afterFrame = [](void* context, const sim::World& world, float timeS) {
        Seen& s = *static_cast<Seen*>(context);
        s.times.push_back(timeS);
        s.modes.push_back(sim::pluginFlightMode());
        s.framesWithTexts += world.screen.textCount > 0;
    };
    ASSERT_TRUE(sim::runPluginScenario(world, *sim::findBuiltinScenario("demo"), options, track, run));
    ASSERT_EQ(seen.times.size(), run.result.frames);
    ASSERT_EQ(track.count, run.result.frames);
    for (uint32_t i = 0; i < track.count; ++i) {
        EXPECT_NEAR(seen.times[i], samples[i].timeS, 1e-4f) << "frame " << i;
        EXPECT_EQ(seen.modes[i], samples[i].mode) << "frame " << i;
    }
    EXPECT_GT(seen.framesWithTexts, track.count / 2) << "the HUD the plug-in drew in the frame";
}

TEST_F(DemoRun, AFolderThatCannotBeMadeIsRefused) {
    folder.write("file", "x");
    sim::ScenarioRunOptions options;
    const std::string below = folder.file("file") + "/run";
    options.outputFolder = below.c_str();
    EXPECT_FALSE(sim::runPluginScenario(world, *sim::findBuiltinScenario("demo"), options, track, run));
    EXPECT_FALSE(run.started);
}

// ---- A modder's settings file ----

struct ComposeCase {
    const char* name;
    const char* given;
    const char* expectedTail;   // what the composed file ends with
    const char* expectedNotes;  // the note lines
};

class RunSettings : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(RunSettings, AddOnlyWhatTheScenarioNeedsAndSayWhatTheyKept) {
    const ComposeCase& c = GetParam();
    char settings[4096];
    char notes[1024];
    TextBuilder out(settings, sizeof settings);
    TextBuilder noteText(notes, sizeof notes);
    sim::composeRunSettings(c.given, *sim::findBuiltinScenario("demo"), out, noteText);
    const std::string composed = settings;
    EXPECT_EQ(composed.rfind(c.given, 0), 0u) << "the file comes first, unchanged";
    ASSERT_GE(composed.size(), std::string(c.expectedTail).size());
    EXPECT_EQ(composed.substr(composed.size() - std::string(c.expectedTail).size()), c.expectedTail) << composed;
    EXPECT_STREQ(notes, c.expectedNotes);
}

const ComposeCase kComposeCases[] = {
    {"BothMissing", "[Hop]\r\nUpDv=5\r\n",
     "[Rules]\r\nRequireHostMenuState=0\r\n"
     "; added by skyvette sim: the scenario arms the systems itself with the LB + R3 chord\r\n"
     "[Rules]\r\nArmedOnEnter=0\r\n",
     "added [Rules] RequireHostMenuState=0: the simulated game has no companion module that reports the menu "
     "closed\nadded [Rules] ArmedOnEnter=0: the scenario arms the systems itself with the LB + R3 chord\n"},
    {"SetTheSameWayInOtherWords", "[rules]\nrequirehostmenustate = off\nArmedOnEnter=no ; by hand\n",
     "ArmedOnEnter=no ; by hand\n", ""},
    {"SetOtherwiseIsKeptAndNoted", "[Rules]\nRequireHostMenuState=0\nArmedOnEnter=1\n", "ArmedOnEnter=1\n",
     "kept the file's value, the scenario wants [Rules] ArmedOnEnter=0: the scenario arms the systems itself with "
     "the LB + R3 chord\n"},
    {"NoNewlineAtTheEnd", "[Rules]\nRequireHostMenuState=0",
     "RequireHostMenuState=0\r\n; added by skyvette sim: the scenario arms the systems itself with the LB + R3 "
     "chord\r\n[Rules]\r\nArmedOnEnter=0\r\n",
     "added [Rules] ArmedOnEnter=0: the scenario arms the systems itself with the LB + R3 chord\n"},
};
INSTANTIATE_TEST_SUITE_P(Files, RunSettings, ::testing::ValuesIn(kComposeCases),
                         [](const ::testing::TestParamInfo<ComposeCase>& info) { return info.param.name; });

TEST(BuiltinScenarios, AreFoundByNameInAnyCase) {
    ASSERT_NE(sim::findBuiltinScenario("DEMO"), nullptr);
    EXPECT_STREQ(sim::findBuiltinScenario("DEMO")->name, "demo");
    EXPECT_EQ(sim::findBuiltinScenario("nonesuch"), nullptr);
    EXPECT_EQ(sim::findBuiltinScenario(nullptr), nullptr);
    for (uint32_t i = 0; i < sim::builtinScenarioCount(); ++i) {
        const sim::BuiltinScenario& s = sim::builtinScenario(i);
        EXPECT_LE(s.scenario.checkCount, sim::kMaxScenarioChecks) << s.name;
        for (uint32_t e = 1; e < s.scenario.eventCount; ++e)
            EXPECT_GE(s.scenario.events[e].atS, s.scenario.events[e - 1].atS) << s.name << " event " << e;
        // The scenario's own settings set every key it needs.
        char settings[4096];
        char notes[1024];
        TextBuilder out(settings, sizeof settings);
        TextBuilder noteText(notes, sizeof notes);
        sim::composeRunSettings(s.settings, s, out, noteText);
        EXPECT_STREQ(notes, "") << s.name;
        EXPECT_STREQ(settings, s.settings) << s.name;
    }
}

}  // namespace
