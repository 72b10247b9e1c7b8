// The in-process host: the plug-in's real start-up and tick in the simulated
// world, with its files in a game folder, its clock on the world's time, its
// input from the world's devices and its script thread in an in-process hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/version.h"
#include "host/platform_services.h"
#include "input/input_snapshot.h"
#include "sim/host/profile_int.h"
#include "sim/scenario/timeline.h"
#include "support/json_check.h"
#include "support/sim_plugin.h"

namespace {

using sim_plugin::countLogLines;
using sim_plugin::logFileTexts;
using sim_plugin::logLines;

constexpr float kFrameS = 1.0f / 60.0f;
// These texts are compared with the plug-in's log, so a change of wording there has to be repeated
// here.
const char kRegisteredFromAttach[] = "Skyvette thread registered from DllMain (ScriptHook already loaded)";
const char kRegisteredFromInitializeAsi[] = "Skyvette thread registered from InitializeASI";
const char kDestroyed[] = "ScriptHook destroyed the Skyvette thread (game reload or shutdown); ticks stop";

// A text shorter than the prefix is no error: compare then sees only the characters there are and
// reports a difference.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Each test gets its own world with the player in a car and its own game folder, both members, so
// they outlive the plug-in that uses them until TearDown stops it. The plug-in itself is one per
// process, reached through processContext(), which is why it has to be stopped before the next
// test can start it.
class PluginHost : public ::testing::Test {
protected:
    void SetUp() override { sim_plugin::worldWithPlayerInCar(world); }
    void TearDown() override {
        // Stopped before the count is checked, so a misuse made while shutting down fails the test
        // too.
        sim::stopPlugin();
        // The message is built only when the check fails, and then entry 0 holds the first misuse.
        EXPECT_EQ(world.diag.misuseCount, 0u) << world.diag.misuse[0].c_str();
    }
    void start(const std::string& settings = sim_plugin::kRunSettings, sim::PluginHostOptions options = {}) {
        // The settings have to be in the folder before the start, because the plug-in loads them
        // while starting up.
        folder.write("Skyvette.ini", settings);
        ASSERT_TRUE(sim::startPlugin(world, folder.c_str(), options));
    }
    void frames(int count, float dtS = kFrameS) {
        for (int i = 0; i < count; ++i) sim::runGameFrame(dtS);
    }
    const PlatformServices& services() const { return processContext().platform; }

    sim::World world;
    sim_plugin::GameFolder folder{"host"};
};

TEST_F(PluginHost, TheLogFileHoldsWhatThePluginLoggedStampedWithWorldTime) {
    start();
    frames(90);
    const std::string file = folder.read("Skyvette.log");
    const std::vector<std::string> texts = logFileTexts(file);
    // The log is kept twice, in memory and in the file, and both must hold the same lines in the
    // same order once the stamps are taken off.
    EXPECT_EQ(texts, logLines());
    // A fatal check, because the lines below index entries 0 to 3.
    ASSERT_GE(texts.size(), 4u);
    // Hook first, then the plug-in, then InitializeASI: the attach handler binds.
    EXPECT_EQ(texts[0], kRegisteredFromAttach);
    EXPECT_EQ(texts[1], "----");
    EXPECT_TRUE(startsWith(texts[2], kSkyvetteVersion)) << texts[2];
    EXPECT_TRUE(startsWith(texts[3], "Config loaded from Skyvette.ini: 2 keys, ")) << texts[3];
    EXPECT_EQ(countLogLines("Natives: 76/76 resolved (0 by hash)"), 1u);
    // Lines end in CR LF; the start-up's lines are stamped 0, the ready line
    // with the first frame's world time.
    EXPECT_EQ(file.substr(0, 4), "[0] ");
    EXPECT_NE(file.find("\r\n[0] ----\r\n"), std::string::npos);
    // One frame of 1/60 s is 16.67 ms, which is stamped as 17.
    EXPECT_NE(file.find("[17] Skyvette ready: "), std::string::npos) << file;
}

TEST_F(PluginHost, TheStatusFileIsReplacedInTheGameFolder) {
    start();
    // 130 frames are about 2.2 s, long enough for a second write, so the file has been replaced at
    // least once and not merely created.
    frames(130);
    ASSERT_TRUE(folder.exists("Skyvette.status.json"));
    // A temporary file still present would mean that the last replacement was not completed.
    EXPECT_FALSE(folder.exists("Skyvette.status.json.tmp"));
    EXPECT_GE(sim::pluginOutput().statusWrites, 2u);
    const std::string status = folder.read("Skyvette.status.json");
    EXPECT_EQ(status, sim::pluginOutput().status);
    const json_check::Parsed parsed = json_check::parse(status);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.value("inCar"), "true");
    EXPECT_TRUE(sim::pluginStatusContains("\"inCar\":true"));
}

struct LoadOrderCase {
    const char* name;
    sim::LoadOrder order;
    bool callInitializeAsi;
    const char* firstLine;     // the log's first line
    bool registered;           // a script thread is registered after the frames
};

class PluginHostLoadOrder : public PluginHost, public ::testing::WithParamInterface<LoadOrderCase> {};

TEST_P(PluginHostLoadOrder, TakesTheRoadOfTheLoadOrder) {
    const LoadOrderCase& c = GetParam();
    sim::PluginHostOptions options;
    options.order = c.order;
    options.callInitializeAsi = c.callInitializeAsi;
    start(sim_plugin::kRunSettings, options);
    frames(10);
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    // The first line tells which road was taken: with the hook loaded first the attach handler
    // registers the thread before anything else is logged, while with the plug-in first the
    // start-up's separator comes first.
    EXPECT_EQ(lines[0], c.firstLine);
    EXPECT_EQ(sim::pluginThreadRegistered(), c.registered);
    // Exactly once, so a start-up reached both through the loader's call and through the first
    // tick would show up as a second line.
    EXPECT_EQ(countLogLines("Natives: 76/76 resolved (0 by hash)"), c.registered ? 1u : 0u);
}

// The fourth combination, plug-in first without the loader's call, has a test of its own below: it
// logs nothing, so it has no first line to compare.
const LoadOrderCase kLoadOrders[] = {
    {"HookFirst", sim::LoadOrder::HookFirst, true, kRegisteredFromAttach, true},
    {"PluginFirst", sim::LoadOrder::PluginFirst, true, "----", true},
    // Bound at attach, started up by the first tick.
    {"HookFirstWithoutLoaderCall", sim::LoadOrder::HookFirst, false, kRegisteredFromAttach, true},
};
INSTANTIATE_TEST_SUITE_P(Roads, PluginHostLoadOrder, ::testing::ValuesIn(kLoadOrders),
                         [](const ::testing::TestParamInfo<LoadOrderCase>& info) { return info.param.name; });

TEST_F(PluginHost, PluginFirstRegistersFromInitializeAsiAfterTheStartUp) {
    sim::PluginHostOptions options;
    options.order = sim::LoadOrder::PluginFirst;
    start(sim_plugin::kRunSettings, options);
    frames(1);
    const std::vector<std::string> lines = logLines();
    // Gives the index of the first line with the prefix, or -1 when there is none. A missing ready
    // line therefore fails the last check, since no index is below -1, and the count just after
    // this rules out a missing registration line.
    auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (startsWith(lines[i], prefix)) return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(countLogLines(kRegisteredFromInitializeAsi), 1u);
    EXPECT_GT(at(kRegisteredFromInitializeAsi), at("Config loaded from Skyvette.ini"));
    EXPECT_LT(at(kRegisteredFromInitializeAsi), at("Skyvette ready: "));
}

TEST_F(PluginHost, PluginFirstWithoutTheLoaderCallNeverRuns) {
    sim::PluginHostOptions options;
    options.order = sim::LoadOrder::PluginFirst;
    // This closes both roads to a script thread: at attach there is no hook to register with, and
    // InitializeASI is not called later. Starting still succeeds, but no tick follows and not a
    // single line is logged.
    options.callInitializeAsi = false;
    start(sim_plugin::kRunSettings, options);
    frames(10);
    EXPECT_FALSE(sim::pluginThreadRegistered());
    EXPECT_EQ(sim::pluginOutput().logLines, 0u);
}

TEST_F(PluginHost, DestroyingTheThreadStopsTheTicks) {
    start();
    frames(5);
    // Copied as a number, because the statistics belong to the running plug-in and would go on
    // counting.
    const uint32_t ticks = processContext().tick.stats.ticks;
    sim::destroyPluginThread();
    EXPECT_FALSE(sim::pluginThreadRegistered());
    frames(5);
    EXPECT_EQ(processContext().tick.stats.ticks, ticks);
    // Being the last line after five more frames, it also shows that nothing was logged once the
    // thread was gone.
    EXPECT_EQ(logLines().back(), kDestroyed);
}

TEST_F(PluginHost, EditingTheSerialInTheFileReloadsTheSettings) {
    start();
    frames(40);
    // The new serial is what triggers the reload, so an edit that leaves it unchanged would not be
    // picked up. Hexadecimal with text after it is fine and reads as 2, as the profile cases at
    // the end show.
    folder.write("Skyvette.ini", "[Rules]\r\nRequireHostMenuState=0\r\n[Live]\r\nSerial = 0x2 ; edited\r\n");
    // 40 frames are about 667 ms, so at least one reading falls due. The count of 1 shows that the
    // later ticks do not load the same serial again.
    frames(40);  // the serial is read at most every 500 ms of the plug-in's clock
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Config reloaded from Skyvette.ini: 2 keys"), 1u);
}

TEST_F(PluginHost, AMissingSettingsFileRunsOnDefaults) {
    // Calls startPlugin directly, because the start helper would write the settings file whose
    // absence is being tested. No frame is needed, since the settings are loaded during the
    // start-up.
    ASSERT_TRUE(sim::startPlugin(world, folder.c_str()));
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Config loaded (Skyvette.ini absent; defaults): "), 1u);
}

TEST_F(PluginHost, TheGameImageTellsTheBuild) {
    // Has to be set before the start, as the banner is written during the start-up. Both numbers
    // come back as eight hexadecimal digits without the 0x, so 0x01BE6400 keeps its leading zero.
    world.image = sim::GameImage{0x63D3E735u, 0x01BE6400u};
    start();
    const std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[2].find("game EXE timestamp=63D3E735 image=01BE6400 (CE 1.2.0.59), pad=xinput1_3.dll!XInputGetState"),
              std::string::npos)
        << lines[2];
}

struct PadModuleCase {
    const char* name;
    sim::PadModule module;
    const char* description;  // the banner's pad source
    const char* platform;     // the ready line's platform word
};

class PluginHostPadModule : public PluginHost, public ::testing::WithParamInterface<PadModuleCase> {};

TEST_P(PluginHostPadModule, TheBannerNamesThePadSource) {
    // Chosen before the start, because the banner that names the pad source is already written
    // then.
    world.options.padModule = GetParam().module;
    start();
    frames(1);
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith(kSkyvetteVersion), 1u);
    const std::string pad = std::string(", pad=") + GetParam().description;
    bool found = false;
    // Both conditions are tested on the same line, so a pad text in some other line does not
    // count.
    for (const std::string& line : logLines()) found = found || (startsWith(line, kSkyvetteVersion) && line.find(pad) != std::string::npos);
    EXPECT_TRUE(found) << pad;
    // The platform word stands in the ready line, which is why a frame has to run before this.
    EXPECT_TRUE(sim::pluginLogContains((std::string(", platform ") + GetParam().platform + ", ").c_str()));
}

// Source and platform are separate answers: without a pad module the source is "none", but the
// platform stays the same as with XInput.
const PadModuleCase kPadModules[] = {
    {"XInput", sim::PadModule::XInput, "xinput1_3.dll!XInputGetState", "Helm"},
    {"Switch", sim::PadModule::Switch, "xinput1_3.dll!SwitchGetRawState", "Switch"},
    {"None", sim::PadModule::None, "none", "Helm"},
};
INSTANTIATE_TEST_SUITE_P(Modules, PluginHostPadModule, ::testing::ValuesIn(kPadModules),
                         [](const ::testing::TestParamInfo<PadModuleCase>& info) { return info.param.name; });

TEST_F(PluginHost, SamplesReadTheWorldsPadAndKeysUnderTheFocusRule) {
    // Connected from the start: a pad missing at a sample is looked for again only 2 s later.
    sim::applyEvent(world, sim::TimelineEvent{0.0f, sim::EventKind::PadConnect, 0, 1, 0, 0, 0, 0});
    start();
    frames(2);
    sim::applyEvent(world, sim::padButtons(0.0f, 0, kPadA));
    sim::applyEvent(world, sim::padTriggers(0.0f, 0, 0.0f, 1.0f));
    sim::applyEvent(world, sim::keyDown(0.0f, 'E'));
    InputSnapshot sample;
    // No frame runs between the events and this call, so the sample reads the world's devices at
    // that moment and not a state kept from the last tick.
    ASSERT_EQ(services().sampleInputNow(&sample, &processContext().settings), 1);
    EXPECT_EQ(sample.timeMs, sim::pluginNowMs());
    EXPECT_EQ(sample.padValid, 1);
    EXPECT_EQ(sample.buttons, kPadA);
    // The event gives the trigger as a fraction and the sample as a byte: 1.0 becomes 255.
    EXPECT_EQ(sample.rightTrigger, 255);
    // Keys are a bit mask with one bit for each slot, not key codes. The settings decide which key
    // fills a slot, and here E fills the button slot.
    EXPECT_EQ(sample.keys, 1u << kKeySlotButton);
    // Another window has the focus: keys are not read, the pad still is.
    sim::applyEvent(world, sim::TimelineEvent{0.0f, sim::EventKind::Focus, static_cast<int32_t>(sim::Foreground::OtherWindow), 0, 0, 0, 0, 0});
    ASSERT_EQ(services().sampleInputNow(&sample, &processContext().settings), 1);
    // E has not been released; the focus alone empties the mask.
    EXPECT_EQ(sample.keys, 0u);
    EXPECT_EQ(sample.buttons, kPadA);
}

TEST_F(PluginHost, ThePollerTakesItsPassesOnTheWorldsClock) {
    start("[Rules]\nRequireHostMenuState=0\n[Input]\nPollMs=4\n");
    EXPECT_EQ(countLogLines("Input poller thread started (samples keys and XInput; never calls natives)"), 1u);
    // Take the passes due without letting the tick drain them.
    sim::destroyPluginThread();
    InputSnapshot samples[64];
    // Throws away what is already queued, so that the count below covers only the passes taken
    // from here on.
    services().drainInputSamples(samples, 64);
    sim::stepWorld(world, 0.020f);
    sim::runPluginTick();
    const int32_t count = services().drainInputSamples(samples, 64);
    // The pass at 0 counts as well as the one at 20: 20 / 4 + 1 = 6. All six are taken in a single
    // tick at 20 ms, yet each is stamped with the time it was due.
    ASSERT_EQ(count, 6);  // 0, 4, 8, 12, 16 and 20 ms
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(samples[i].timeMs, static_cast<uint32_t>(4 * i));
}

TEST_F(PluginHost, ARestartInTheSameProcessLogsTheSameLines) {
    start();
    frames(30);
    const std::vector<std::string> first = logLines();
    sim::stopPlugin();
    // Sets the world up anew, so that its time and with it the stamps and timings of the second
    // run begin as in the first.
    sim_plugin::worldWithPlayerInCar(world);
    // A second folder keeps the first run's log file out of the comparison.
    sim_plugin::GameFolder again("again");
    again.write("Skyvette.ini", sim_plugin::kRunSettings);
    ASSERT_TRUE(sim::startPlugin(world, again.c_str()));
    frames(30);
    // State left over from the first run, such as a flag for a line logged once, would show up
    // here as a missing or changed line.
    EXPECT_EQ(logLines(), first);
    EXPECT_EQ(logFileTexts(again.read("Skyvette.log")), first);
}

TEST(PluginHostFolder, RefusesAPathTooLongForTheModule) {
    sim::World world;
    sim_plugin::worldWithPlayerInCar(world);
    // 305 characters, more than the 260 of the Windows MAX_PATH.
    const std::string tooLong = "/tmp/" + std::string(300, 'x');
    EXPECT_FALSE(sim::startPlugin(world, tooLong.c_str()));
    EXPECT_FALSE(sim::pluginThreadRegistered());
    // Stopping after a refused start has to be accepted, though nothing is running.
    sim::stopPlugin();
}

// ---- [Live] Serial the way the system's profile reader reads it ----

struct ProfileCase {
    const char* name;
    const char* text;
    int32_t expected;
};

class ProfileInt : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileInt, ReadsTheSerial) {
    // The fallback is 0 here, so a result of 0 does not tell a missing entry from a value without
    // digits; the fallback test below uses other numbers for that.
    EXPECT_EQ(sim::readProfileInt(GetParam().text, "Live", "Serial", 0), GetParam().expected);
}

// Names match without regard to case or surrounding blanks. Digits are read up to the first
// character that does not fit, so "5 ; edited" gives 5, and 0x1F is 1 * 16 + 15 = 31. The first
// entry found wins, but a [Live] section without the key does not end the search: a later section
// of the same name still supplies the 9.
const ProfileCase kProfileCases[] = {
    {"Plain", "[Live]\nSerial=7\n", 7},
    {"CaseAndBlanks", "  [ live ]  \r\n\t serial\t=  12  \r\n", 12},
    {"Hexadecimal", "[Live]\nSerial=0x1F\n", 31},
    {"Negative", "[Live]\nSerial=-3\n", -3},
    {"TrailingTextIgnored", "[Live]\nSerial=5 ; edited\n", 5},
    {"NoDigits", "[Live]\nSerial=abc\n", 0},
    {"EmptyValueFallsBack", "[Live]\nSerial=\n", 0},
    {"OtherSection", "[Rules]\nSerial=4\n", 0},
    {"CommentedOut", "[Live]\n;Serial=4\n", 0},
    {"FirstWins", "[Live]\nSerial=1\nSerial=2\n", 1},
    {"SecondSectionOfTheName", "[Live]\nOther=1\n[Rules]\nA=1\n[Live]\nSerial=9\n", 9},
    {"NoNewlineAtEnd", "[Live]\nSerial=8", 8},
    {"Empty", "", 0},
};
INSTANTIATE_TEST_SUITE_P(Texts, ProfileInt, ::testing::ValuesIn(kProfileCases),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

TEST(ProfileIntFallback, NoEntryGivesTheFallback) {
    EXPECT_EQ(sim::readProfileInt("[Live]\n", "Live", "Serial", -5), -5);
    // A null text is treated like one without the entry and gives the fallback.
    EXPECT_EQ(sim::readProfileInt(nullptr, "Live", "Serial", 3), 3);
}

}  // namespace
