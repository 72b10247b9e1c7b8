// The built-in scenarios played through the plug-in in-process: each passes
// at the frame rates a player's game runs at, leaves its outputs in its
// folder, and a modder's settings file gets only the keys the scenario needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings_ini.h"
#include "config/settings_reader.h"
#include "sim/host/scenario_run.h"
#include "support/json_check.h"
#include "support/sim_plugin.h"

namespace {

// The name becomes the end of a test name, so it may hold only letters, digits and '_'.
struct RateCase {
    const char* name;
    sim::FrameTiming timing;
};

// The step is the inverse of the rate, so 60 gives 0.0167 s a frame. The rate must not be 0, and
// the timing mode stays at its default.
sim::FrameTiming fixedFps(float fps) {
    sim::FrameTiming timing;
    timing.fixedDtS = 1.0f / fps;
    return timing;
}

// The seed is part of the case, so the varying frame times are the same in each run of the test
// and a failure can be repeated.
sim::FrameTiming varyingFps(uint32_t seed) {
    sim::FrameTiming timing;
    timing.mode = sim::FrameTimingMode::Random;
    timing.seed = seed;
    return timing;
}

// Gives the text of check i for a failure message. The returned string copies the local buffer, so
// it outlives the call.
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
    // Has to stay above track, which takes samples.data() when it is made: members are initialised
    // in the order they are declared. The capacity written in track has to match the 8000 here,
    // and the vector must not be resized afterwards.
    std::vector<sim::TrackSample> samples = std::vector<sim::TrackSample>(8000);
    sim::TrackRecorder track{samples.data(), 8000, 0, 0};
    sim::ScenarioRun run;
};

TEST_P(BuiltinScenarioRun, PassesEveryCheckThroughThePlugin) {
    const sim::BuiltinScenario& scenario = sim::builtinScenario(std::get<0>(GetParam()));
    sim::ScenarioRunOptions options;
    options.outputFolder = folder.c_str();
    // Goes with the timing in the next line and marks it as the caller's choice; the demo runs
    // further down leave both unset.
    options.timingGiven = true;
    options.timing = std::get<1>(GetParam()).timing;
    // This is true when the scenario was played, whether or not its checks passed, so the checks
    // are looked at on their own below.
    ASSERT_TRUE(sim::runPluginScenario(world, scenario, options, track, run));
    EXPECT_EQ(run.result.stop, sim::ScenarioStop::Completed);
    // The checks are tested one by one before the overall result, so that a failure names the
    // scenario and the check and not just a false.
    for (uint32_t i = 0; i < scenario.scenario.checkCount; ++i) {
        EXPECT_TRUE(run.result.checks[i].passed) << scenario.name << ": " << describe(scenario, run.result, i);
    }
    EXPECT_TRUE(run.result.passed);
    // The simulated world counts misuse during the run, and the first one noted is printed when
    // there was any.
    EXPECT_EQ(world.diag.misuseCount, 0u) << world.diag.misuse[0].c_str();
    // There has to be one sample for each frame, with none dropped. The 8000 samples last about 55
    // s at 144 frames a second, so a longer scenario needs a larger buffer here.
    EXPECT_EQ(track.count, run.result.frames);
    EXPECT_EQ(track.dropped, 0u);
}

const RateCase kRates[] = {
    {"Fixed60", fixedFps(60.0f)},
    {"Fixed30", fixedFps(30.0f)},
    {"Fixed144", fixedFps(144.0f)},
    {"Varying", varyingFps(5)},
};
// Combine pairs each scenario with each of the four rates. Range leaves its end out, so the
// indexes run from 0 to the count less one, and a new built-in scenario is covered without a
// change here.
INSTANTIATE_TEST_SUITE_P(Rates, BuiltinScenarioRun,
                         ::testing::Combine(::testing::Range(0u, sim::builtinScenarioCount()), ::testing::ValuesIn(kRates)),
                         [](const ::testing::TestParamInfo<std::tuple<uint32_t, RateCase>>& info) {
                             // A copy, as the '-' is replaced in place: "lake-rescue" at the first
                             // rate becomes "lake_rescue_Fixed60".
                             std::string name = sim::builtinScenario(std::get<0>(info.param)).name;
                             for (char& c : name)
                                 if (c == '-') c = '_';  // test names take letters, digits and '_'
                             return name + "_" + std::get<1>(info.param).name;
                         });

// The Skyvette.ini that ships in the package (what `skyvette gen-ini`
// writes), given to every scenario as a modder would give it to `skyvette sim
// --ini`: the keys the scenario needs are forced in their lines, every check
// passes, and those keys are the only settings that differ from the defaults.
class ShippedSettingsRun : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ShippedSettingsRun, PassesEveryCheckWithTheKeysItNeedsForced) {
    const sim::BuiltinScenario& scenario = sim::builtinScenario(GetParam());
    std::vector<char> shipped(kSettingsIniMaxBytes + 2);
    TextBuilder shippedText(shipped.data(), static_cast<uint32_t>(shipped.size()));
    // The shipped text is written in memory by the generator, so the test follows the current
    // defaults and needs no file on disk.
    ASSERT_TRUE(writeDefaultSettingsIni(shippedText));
    // The composed text can be longer than the shipped one, as each forced line gains a comment
    // with its reason. The extra 4096 bytes are room for that.
    std::vector<char> composed(shipped.size() + 4096);
    char notes[2048];
    TextBuilder out(composed.data(), static_cast<uint32_t>(composed.size()));
    TextBuilder noteText(notes, sizeof notes);
    sim::composeRunSettings(shippedText.c_str(), scenario, out, noteText);
    EXPECT_EQ(std::string(notes).find("added"), std::string::npos) << "the shipped file sets every key:\n" << notes;

    sim_plugin::ScenarioInFolder shippedRun("shipped");
    // The options keep a pointer into composed, so that buffer has to live until play() has
    // returned.
    shippedRun.options.settingsText = out.c_str();
    ASSERT_TRUE(shippedRun.play(scenario));
    const sim::ScenarioRun& run = shippedRun.run;
    for (uint32_t i = 0; i < scenario.scenario.checkCount; ++i) {
        EXPECT_TRUE(run.result.checks[i].passed) << scenario.name << ": " << describe(scenario, run.result, i);
    }
    EXPECT_TRUE(run.result.passed);
    EXPECT_EQ(shippedRun.folder.read("Skyvette.log").find(" invalid (last:"), std::string::npos) << "the file loads clean";

    // What differs from the defaults is what the scenario needs and the
    // shipped file does not have: the keys forced.
    std::vector<std::string> forced;
    for (uint32_t i = 0; i < scenario.requiredCount; ++i) {
        const sim::RequiredSetting& r = scenario.required[i];
        // The key ends in '=' so that it matches whole keys only: without it, "[Pad] Aerial" would
        // also be found at the start of a longer key such as "[Pad] AerialX".
        const std::string key = std::string("[") + r.section + "] " + r.key + "=";
        // A key the shipped file already sets as needed gets no note and is left out of the list,
        // so it is not expected among the differences either.
        if (std::string(notes).find("forced " + key) != std::string::npos) forced.push_back(key);
    }
    // The sizes have to agree first. The loop below only shows that each difference is a forced
    // key, and would not notice a forced key that is missing from the summary.
    ASSERT_EQ(run.summary.settingsDiffering, forced.size()) << notes;
    for (uint32_t i = 0; i < run.summary.settingsDiffering; ++i) {
        const std::string line = run.summary.settings[i].c_str();
        bool found = false;
        // rfind from position 0 can only match at the start, so this asks whether the line begins
        // with the key, as "[Rules] ArmedOnEnter=0 (default 1)" begins with "[Rules]
        // ArmedOnEnter=".
        for (const std::string& key : forced) found |= line.rfind(key, 0) == 0;
        EXPECT_TRUE(found) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ShippedSettingsRun, ::testing::Range(0u, sim::builtinScenarioCount()),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             std::string name = sim::builtinScenario(info.param).name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

class DemoRun : public ::testing::Test {
protected:
    // With null settings the run uses the demo's own, and a text given here is used in their
    // place, without composeRunSettings adding what the demo needs. The world, track and result
    // are shared by all runs of one test, so a second call replaces what the first left there.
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
    // The settings reach the folder unchanged, so the file can be compared with the scenario's
    // text as a whole.
    EXPECT_EQ(folder.read("Skyvette.ini"), sim::findBuiltinScenario("demo")->settings);
    const std::vector<std::string> log = sim_plugin::logFileTexts(folder.read("Skyvette.log"));
    ASSERT_FALSE(log.empty());
    // The last line shows that the run ends by destroying the plug-in's thread, and that nothing
    // is logged after that.
    EXPECT_EQ(log.back(), "ScriptHook destroyed the Skyvette thread (game reload or shutdown); ticks stop");
    const json_check::Parsed status = json_check::parse(folder.read("Skyvette.status.json"));
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.value("inCar"), "true");

    const std::string csv = folder.read(sim::kTrackCsvName);
    // The header is compared in full at the start of the file, so adding, renaming or moving a
    // column means changing this line too.
    EXPECT_EQ(csv.rfind("time_s,x_m,y_m,z_m,vx_mps,vy_mps,vz_mps,speed_mps,height_m,mode,in_air\n", 0), 0u);
    // The commas on both sides make each name match a whole field. This works because the mode has
    // a column before it and in_air after it.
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
    // Equal texts show both that the demo repeats itself and that the log was started afresh: a
    // log that was appended to would hold the lines of both runs.
    EXPECT_EQ(sim_plugin::logFileTexts(folder.read("Skyvette.log")), sim_plugin::logFileTexts(first));
    EXPECT_EQ(folder.read("notes.txt"), "mine");
}

TEST_F(DemoRun, AModdersSettingsChangeWhatTheCarDoes) {
    // A weaker hop and a slower climb: the run shows it, and the checks that
    // depend on the default tuning say so.
    ASSERT_TRUE(runDemo());
    float defaultPeak = 0.0f;
    // Only the first 5 s count, which keeps whatever the demo does later out of the comparison of
    // the two hops.
    for (uint32_t i = 0; i < track.count; ++i)
        if (samples[i].timeS < 5.0f) defaultPeak = std::max(defaultPeak, samples[i].heightM);
    // This text replaces the demo's settings, so it has to repeat the two [Rules] keys the demo
    // needs; only UpDv, 4 against the default 7.5, is the change under test. The return value is
    // true even if checks fail on the weaker hop.
    ASSERT_TRUE(runDemo("[Rules]\nRequireHostMenuState=0\nArmedOnEnter=0\n[Hop]\nUpDv=4\n"));
    // Has to be read after the second run, as samples then holds that run's track and the first is
    // gone; defaultPeak was taken before for that reason.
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
    // The observer is handed a bare pointer, so seen has to outlive the run.
    options.afterFrameContext = &seen;
    // The lambda captures nothing and reaches its data through the context. Its world parameter
    // hides the fixture's member of the same name.
    options.afterFrame = [](void* context, const sim::World& world, float timeS) {
        Seen& s = *static_cast<Seen*>(context);
        s.times.push_back(timeS);
        // The mode is asked for during the run, and compared below with the mode the track stored
        // for the same frame.
        s.modes.push_back(sim::pluginFlightMode());
        s.framesWithTexts += world.screen.textCount > 0;
    };
    ASSERT_TRUE(sim::runPluginScenario(world, *sim::findBuiltinScenario("demo"), options, track, run));
    // Both sizes are asserted before the loop, which uses one index for the observer's lists and
    // the samples.
    ASSERT_EQ(seen.times.size(), run.result.frames);
    ASSERT_EQ(track.count, run.result.frames);
    for (uint32_t i = 0; i < track.count; ++i) {
        EXPECT_NEAR(seen.times[i], samples[i].timeS, 1e-4f) << "frame " << i;
        EXPECT_EQ(seen.modes[i], samples[i].mode) << "frame " << i;
    }
    // More than half the frames must have text, so frames without any are allowed.
    EXPECT_GT(seen.framesWithTexts, track.count / 2) << "the HUD the plug-in drew in the frame";
}

TEST_F(DemoRun, AFolderThatCannotBeMadeIsRefused) {
    folder.write("file", "x");
    sim::ScenarioRunOptions options;
    // "file" is an ordinary file, so no folder can be made below it. The path is kept in a named
    // string because the options hold only a pointer to its characters.
    const std::string below = folder.file("file") + "/run";
    options.outputFolder = below.c_str();
    EXPECT_FALSE(sim::runPluginScenario(world, *sim::findBuiltinScenario("demo"), options, track, run));
    // The refusal has to come before the scenario starts, not as a failed run.
    EXPECT_FALSE(run.started);
}

// The lake rescue holds the flight mode at GROUND throughout; what the
// rescue does is in its phases, which the track takes from what the plug-in
// publishes and the picture draws in a lane of their own.
TEST(LakeRescueRun, ItsPhasesAreInTheTrackThePictureAndTheSummary) {
    sim_plugin::ScenarioInFolder lake("lake");
    ASSERT_TRUE(lake.play("lake-rescue"));
    const sim::ScenarioRun& run = lake.run;
    const sim::TrackRecorder& track = lake.track;
    ASSERT_TRUE(run.result.passed);

    // The phases in the order the track went through them.
    std::vector<std::string> phases;
    for (uint32_t i = 0; i < track.count; ++i) {
        const int8_t phase = track.samples[i].rescuePhase;
        // The phase is an index into track.rescuePhases, with a negative value for unknown, so
        // this has to stop the test before the index is used.
        ASSERT_GE(phase, 0) << "the phase is known in every frame of the session, at " << track.samples[i].timeS;
        const std::string name = track.rescuePhases[phase].c_str();
        // Frames in the same phase are folded into one entry: IDLE, IDLE, POP, POP becomes IDLE,
        // POP. The test for empty comes first, as back() may not be called on an empty vector.
        if (phases.empty() || phases.back() != name) phases.push_back(name);
    }
    // Lifted, carried and set down, from IDLE back to IDLE (whatever else
    // the rescue goes through on the way).
    ASSERT_GE(phases.size(), 5u);
    EXPECT_EQ(phases.front(), "IDLE");
    EXPECT_EQ(phases.back(), "IDLE");
    auto next = phases.begin();
    for (const char* phase : {"POP", "CARRY", "SETDOWN"}) {
        // Each search starts where the last one ended, which is what checks the order. Once a
        // phase is missing, next is at the end and the later ones fail as well.
        next = std::find(next, phases.end(), phase);
        EXPECT_NE(next, phases.end()) << phase << " after the phases before it";
    }

    const std::string svg = lake.folder.read(sim::kTrackSvgName);
    EXPECT_NE(svg.find(">rescue<"), std::string::npos) << "the lane's label";
    size_t at = 0;
    // Starts below 0 so that a first bar at x 0 still passes.
    float lastX = -1.0f;
    for (const char* phase : {"POP", "CARRY", "SETDOWN"}) {
        // The search goes on from the bar found before, so each phase has to appear later in the
        // file as well as further to the right.
        const size_t rect = svg.find(std::string("data-phase=\"") + phase + "\"", at);
        ASSERT_NE(rect, std::string::npos) << phase;
        // Goes back from the phase attribute to the start of its own tag, which relies on x being
        // the first attribute of the rect. The 9 below is the length of that opening text, and
        // stof stops at the closing quote.
        const size_t open = svg.rfind("<rect x=\"", rect);
        const float x = std::stof(svg.substr(open + 9));
        EXPECT_GT(x, lastX) << phase << " comes after the phase before it";
        lastX = x;
        at = rect;
        // This search starts from the beginning of the picture again, as the legend may stand
        // before or after the lane.
        EXPECT_NE(svg.find(std::string(">") + phase + "<"), std::string::npos) << phase << " in the legend";
    }
    EXPECT_EQ(svg.find("data-phase=\"IDLE\""), std::string::npos) << "IDLE is no rescue";

    // One ended rescue in the track and one "Rescued" line in the log have to agree; the first
    // comes from the phases and the second from the text.
    EXPECT_EQ(run.summary.rescueCount, 1u);
    EXPECT_TRUE(run.summary.rescues[0].ended);
    EXPECT_EQ(run.summary.rescuedLines, 1u);
    EXPECT_LT(run.summary.rescues[0].fromS, 2.0f);
}

// ---- A modder's settings file ----

struct ComposeCase {
    // Used as the test name as it stands, with nothing replaced, so it may not contain a '-'.
    const char* name;
    const char* given;
    const char* expected;       // the whole composed file
    const char* expectedNotes;  // the note lines
};

class RunSettings : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(RunSettings, ForceOrAddWhatTheScenarioNeedsAndKeepEveryOtherLine) {
    const ComposeCase& c = GetParam();
    char settings[4096];
    char notes[1024];
    TextBuilder out(settings, sizeof settings);
    TextBuilder noteText(notes, sizeof notes);
    sim::composeRunSettings(c.given, *sim::findBuiltinScenario("demo"), out, noteText);
    // Both texts are compared in full, so any change to the wording, order or line endings that
    // composeRunSettings writes has to be made in the cases too.
    EXPECT_STREQ(settings, c.expected);
    EXPECT_STREQ(notes, c.expectedNotes);
    // The plug-in's reader, given the composed file, reads what the scenario needs.
    static SettingsReader reader;
    // The reader is static and shared by the cases, so each parse has to start over from the file
    // it is given.
    parseSettingsText(reader, settings, textLength(settings));
    // Starts as the opposite of the value expected, so a read that leaves it untouched fails the
    // test. The menu key below is done the same way.
    bool armed = true;
    EXPECT_EQ(peekBoolSetting(reader, "Rules", "ArmedOnEnter", &armed), SettingRead::kUsed);
    EXPECT_FALSE(armed);
    bool requireMenu = true;
    EXPECT_EQ(peekBoolSetting(reader, "Rules", "RequireHostMenuState", &requireMenu), SettingRead::kUsed);
    EXPECT_FALSE(requireMenu);
}

// The two reasons are macros so that the compiler can join them with the string literals around
// them in the cases. They have to match the reasons in the demo's required settings letter for
// letter.
#define ARMS_BY_HAND "the scenario arms the systems itself with the LB + R3 chord"
#define NO_COMPANION "the simulated game has no companion module that reports the menu closed"

// Added keys go at the end, each under its own [Rules] header, so the section the file ends in
// does not matter; they follow the order of the scenario's list and end in CRLF. Forced keys are
// noted in the order of the file, with lines counted from 1. A forced line loses its indent and
// its own comment but keeps its line ending.
const ComposeCase kComposeCases[] = {
    {"BothMissing", "[Hop]\r\nUpDv=5\r\n",
     "[Hop]\r\nUpDv=5\r\n"
     "; added by skyvette sim: " NO_COMPANION "\r\n[Rules]\r\nRequireHostMenuState=0\r\n"
     "; added by skyvette sim: " ARMS_BY_HAND "\r\n[Rules]\r\nArmedOnEnter=0\r\n",
     "added [Rules] RequireHostMenuState=0: " NO_COMPANION "\nadded [Rules] ArmedOnEnter=0: " ARMS_BY_HAND "\n"},
    {"SetTheSameWayInOtherWords", "[rules]\nrequirehostmenustate = off\nArmedOnEnter=no ; by hand\n",
     "[rules]\nrequirehostmenustate = off\nArmedOnEnter=no ; by hand\n", ""},
    {"SetOtherwiseIsForcedInItsLine", "[Rules]\nRequireHostMenuState=0\nArmedOnEnter=1\n",
     "[Rules]\nRequireHostMenuState=0\nArmedOnEnter=0 ; forced by skyvette sim (the file has 1): " ARMS_BY_HAND "\n",
     "forced [Rules] ArmedOnEnter=0 over the file's 1 (line 3): " ARMS_BY_HAND "\n"},
    // The first line of a key is the one the plug-in reads; a later one stays
    // as it was, and so do the line endings, comments and other sections.
    {"OnlyTheFirstLineOfAKeyIsForced",
     "; mine\r\n[rules]\r\n armedonenter = yes ; my comment\r\nArmedOnEnter=1\r\nRequireHostMenuState=1\r\n"
     "[Hop]\r\nUpDv=4",
     "; mine\r\n[rules]\r\nArmedOnEnter=0 ; forced by skyvette sim (the file has yes): " ARMS_BY_HAND "\r\n"
     "ArmedOnEnter=1\r\nRequireHostMenuState=0 ; forced by skyvette sim (the file has 1): " NO_COMPANION "\r\n"
     "[Hop]\r\nUpDv=4\r\n",
     "forced [Rules] ArmedOnEnter=0 over the file's yes (line 3): " ARMS_BY_HAND "\n"
     "forced [Rules] RequireHostMenuState=0 over the file's 1 (line 5): " NO_COMPANION "\n"},
    // An empty value reads as the default, which is not what the scenario needs.
    {"AnEmptyValueIsForced", "[Rules]\nRequireHostMenuState=0\nArmedOnEnter=\n",
     "[Rules]\nRequireHostMenuState=0\nArmedOnEnter=0 ; forced by skyvette sim (the file has an empty value): " ARMS_BY_HAND "\n",
     "forced [Rules] ArmedOnEnter=0 over the file's empty value (line 3): " ARMS_BY_HAND "\n"},
    {"NoNewlineAtTheEnd", "[Rules]\nRequireHostMenuState=0",
     "[Rules]\nRequireHostMenuState=0\r\n; added by skyvette sim: " ARMS_BY_HAND "\r\n[Rules]\r\nArmedOnEnter=0\r\n",
     "added [Rules] ArmedOnEnter=0: " ARMS_BY_HAND "\n"},
};
INSTANTIATE_TEST_SUITE_P(Files, RunSettings, ::testing::ValuesIn(kComposeCases),
                         [](const ::testing::TestParamInfo<ComposeCase>& info) { return info.param.name; });

TEST(RunSettingsNumbers, ANumberWrittenInHexadecimalIsTheSameValue) {
    char settings[4096];
    char notes[1024];
    TextBuilder out(settings, sizeof settings);
    TextBuilder noteText(notes, sizeof notes);
    // The hexadecimal 0x4000 is 16384, the value this scenario needs, so that key is neither
    // forced nor added. AerialScheme is set to something else on purpose: its note shows that keys
    // were really compared.
    sim::composeRunSettings("[Pad]\nAerial=0x4000\n[Input]\nAerialScheme=2\n", *sim::findBuiltinScenario("ground-tricks"),
                            out, noteText);
    EXPECT_EQ(std::string(notes).find("[Pad] Aerial"), std::string::npos) << notes;
    EXPECT_NE(std::string(notes).find("forced [Input] AerialScheme=3 over the file's 2 (line 4)"), std::string::npos)
        << notes;
}

TEST(BuiltinScenarios, AreFoundByNameInAnyCase) {
    // Asserted, as the next line reads through the pointer.
    ASSERT_NE(sim::findBuiltinScenario("DEMO"), nullptr);
    EXPECT_STREQ(sim::findBuiltinScenario("DEMO")->name, "demo");
    EXPECT_EQ(sim::findBuiltinScenario("nonesuch"), nullptr);
    EXPECT_EQ(sim::findBuiltinScenario(nullptr), nullptr);
    for (uint32_t i = 0; i < sim::builtinScenarioCount(); ++i) {
        const sim::BuiltinScenario& s = sim::builtinScenario(i);
        // The results are read by check index up to checkCount, so a scenario must not have more
        // checks than this limit.
        EXPECT_LE(s.scenario.checkCount, sim::kMaxScenarioChecks) << s.name;
        // Starts at 1 so that each event has one before it to compare with; a scenario with no
        // events or one passes. Events may share a time but may not go back.
        for (uint32_t e = 1; e < s.scenario.eventCount; ++e)
            EXPECT_GE(s.scenario.events[e].atS, s.scenario.events[e - 1].atS) << s.name << " event " << e;
        // The scenario's own settings set every key it needs.
        char settings[4096];
        char notes[1024];
        TextBuilder out(settings, sizeof settings);
        TextBuilder noteText(notes, sizeof notes);
        // Composing a scenario's own settings has to change nothing: no notes, and the same text
        // out as in. The text also has to fit the 4096 bytes above, or the comparison would fail.
        sim::composeRunSettings(s.settings, s, out, noteText);
        EXPECT_STREQ(notes, "") << s.name;
        EXPECT_STREQ(settings, s.settings) << s.name;
    }
}

}  // namespace
