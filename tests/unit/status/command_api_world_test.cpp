// The command API on the plug-in in the simulated world: SV_Command's texts
// queued, run at the next tick with their effect on the car and the
// settings, the overrides across a live reload, SV_GetState against the car
// in every flight mode, and commands from four threads while the game runs.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dynamics/wing.h"
#include "host/command_api.h"
#include "sim/scenario/builtin_scenarios.h"
#include "status/api_commands.h"
#include "status/state_word.h"
#include "support/sim_plugin.h"

namespace {

// Runs the whole plug-in in a simulated world and feeds it command texts, then reads the results
// from its process-wide context, its state string and its log. Most tests go through the fixture,
// which seats the player, writes the settings file, starts the plug-in and runs frames by hand, so
// nothing moves between two checks. The thread test and the demo runs start and stop the plug-in
// themselves. The log vectors are shared by the tests, so whoever counts lines must clear them
// first.
std::vector<std::string> gLog;
// Runs parallel to gLog: entry i is the thread that logged line i, so the two must be filled and
// cleared together.
std::vector<std::thread::id> gLogThreads;

void recordLog(const char* text) {
    gLog.emplace_back(text);
    gLogThreads.push_back(std::this_thread::get_id());
}

// Goes first into the fixture's settings files. Logging is switched on because many checks count
// log lines.
constexpr const char kSettings[] = "[Rules]\nRequireHostMenuState=0\n[Debug]\nLog=1\nLogNatives=0\n";

std::string stateText() {
    char text[kStateStringBytes];
    getStateText(text, sizeof text);
    return text;
}

// The value of `key` in the state string.
std::string stateValue(const std::string& key) {
    // A semicolon is put at both ends so that the first and last fields look like the others, and
    // ";wing=" cannot match "wingDeg=".
    const std::string text = ";" + stateText() + ";";
    const size_t at = text.find(";" + key + "=");
    // A missing key gives "?", which fails a comparison visibly instead of passing for an empty
    // value.
    if (at == std::string::npos) return "?";
    // Skips the semicolon, the key and the equals sign. For "hud" in ";inCar=1;hud=0;" the match
    // is at 8, so the value begins at 8 + 3 + 2 = 13.
    const size_t begin = at + key.size() + 2;
    return text.substr(begin, text.find(';', begin) - begin);
}

// Tests call start themselves rather than having a SetUp, since each needs its own settings. An
// ASSERT that fails inside start or send returns from that helper only; the test body goes on.
class CommandApiInWorld : public ::testing::Test {
protected:
    void start(const std::string& extraSettings = "", bool passenger = false) {
        gLog.clear();
        gLogThreads.clear();
        car = sim_plugin::worldWithPlayerInCar(world);
        if (passenger) {
            // The player already sits at the wheel and has to leave that seat before taking seat
            // 0. This happens before the plug-in starts, so it never sees the player driving.
            sim::Ped* player = sim::playerPed(world);
            sim::unseatPed(world, player);
            ASSERT_TRUE(sim::seatPed(world, player, car, 0));
        }
        // extraSettings may open [Rules] a second time, so these tests depend on the loader
        // reading a repeated section. The file has to exist before startPlugin.
        folder.write("Skyvette.ini", std::string(kSettings) + "[Live]\nSerial=1\n" + extraSettings);
        sim::PluginHostOptions options;
        options.onLogLine = recordLog;
        ASSERT_TRUE(sim::startPlugin(world, folder.c_str(), options));
        // Twenty frames, a third of a second, give the plug-in time to open its session for the
        // car; the next line makes sure that it did.
        frames(20);
        ASSERT_NE(context().session.car, 0u);
    }
    void TearDown() override {
        // Stopping comes before the check so that misuse during the shutdown is counted too, and
        // while the world still exists.
        sim::stopPlugin();
        EXPECT_EQ(world.diag.misuseCount, 0u);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) sim::runGameFrame(1.0f / 60.0f);
    }
    // Queues the command and runs the tick that carries it out.
    void send(const char* text) {
        ASSERT_EQ(queueCommandText(text), 1) << text;
        frames(1);
    }
    MainContext& context() { return processContext(); }
    // Compares whole lines, so "API hud:off" is not found inside a longer line.
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& l : gLog) n += l == line;
        return n;
    }
    std::string lastMessage() {
        // messageCount counts past the ring's size while the slots are reused, so the newest
        // message is at (count - 1) modulo the size. With no message yet the result is empty.
        const HudState& hud = context().hud;
        return hud.messageCount ? hud.messages[(hud.messageCount - 1) % kMessageRingSize].c_str() : "";
    }

    sim::World world;
    sim_plugin::GameFolder folder{"api"};
    sim::Car* car = nullptr;
};

TEST_F(CommandApiInWorld, ArmingCommandsArmAndDisarmTheCarWithoutAMessage) {
    start();
    ASSERT_TRUE(context().session.armed) << "[Rules] ArmedOnEnter is on by default";
    const uint32_t messages = context().hud.messageCount;
    send("arm:off");
    EXPECT_FALSE(context().session.armed);
    EXPECT_STREQ(context().lastEvent.c_str(), "Systems OFF (API)");
    EXPECT_FALSE(context().settings.rules.armedOnEnter);
    EXPECT_EQ(context().settingsLoad.overrides.armedOnEnter, 0);
    EXPECT_EQ(stateValue("armed"), "0");
    send("arm:on");
    EXPECT_TRUE(context().session.armed);
    EXPECT_STREQ(context().lastEvent.c_str(), "Systems ARMED (API)");
    EXPECT_EQ(stateValue("armed"), "1");
    send("arm:toggle");
    EXPECT_FALSE(context().session.armed);
    EXPECT_EQ(context().settingsLoad.overrides.armedOnEnter, 0) << "a toggle in the car is arm:off";
    EXPECT_EQ(context().hud.messageCount, messages) << "the API's arming shows no message";
    // The toggle acted as arm:off but is logged under its own name, so this line is still there
    // only once.
    EXPECT_EQ(count("API arm:off"), 1u);
    EXPECT_EQ(count("API arm:toggle"), 1u);
    EXPECT_EQ(count("Systems ARMED (API)"), 1u);
}

TEST_F(CommandApiInWorld, ArmingFromAPassengerSeatSetsTheRuleButIsRefused) {
    start("[Rules]\nArmedOnEnter=0\n", true);
    ASSERT_FALSE(context().tick.player.driver);
    // The two halves of the command part here: the rule is changed whoever sits where, while
    // arming the present session needs the driver.
    send("arm:on");
    EXPECT_TRUE(context().settings.rules.armedOnEnter);
    EXPECT_FALSE(context().session.armed);
    EXPECT_STREQ(context().lastEvent.c_str(), "API arming refused: not driving");
    EXPECT_EQ(count("API arming refused: not driving"), 1u);
}

TEST_F(CommandApiInWorld, ArmingOnAMissionIsRefusedWithAMessageOnlyWhileTimeRuns) {
    start("[Rules]\nArmedOnEnter=0\nAllowInMissions=0\n");
    world.frame.missionFlag = true;
    // Lets the plug-in's tick see the mission flag before the command comes.
    frames(2);
    send("arm:on");
    EXPECT_FALSE(context().session.armed);
    EXPECT_STREQ(context().lastEvent.c_str(), "API arming refused: rules");
    EXPECT_EQ(lastMessage(), "Skyvette systems are not available now");
    const uint32_t messages = context().hud.messageCount;
    world.frame.pauseMenu = true;
    frames(2);
    send("arm:on");
    EXPECT_EQ(count("API arming refused: rules"), 2u) << "commands run while paused too";
    EXPECT_EQ(context().hud.messageCount, messages) << "no message while paused";
}

TEST_F(CommandApiInWorld, KidsDriveFromTheApiTurnsTheSystemsOff) {
    start();
    ASSERT_TRUE(context().session.armed);
    send("kids:on");
    EXPECT_TRUE(context().tick.kidsDrive);
    EXPECT_FALSE(context().session.armed) << "Kids Drive without [Rules] KidsFlight keeps the systems off";
    EXPECT_EQ(count("Kids Drive (API): systems off"), 1u);
    EXPECT_EQ(stateValue("kids"), "1");
    // 200 frames are more than three seconds of game time, enough for a poll to drop the request
    // if it did not hold.
    frames(200);
    EXPECT_TRUE(context().tick.kidsDrive) << "the request stays in force over the companions' polls";
    send("kids:off");
    EXPECT_FALSE(context().tick.kidsDrive);
    EXPECT_EQ(stateValue("kids"), "0");
}

TEST_F(CommandApiInWorld, KidsRequestsDoNothingUnderAFixedRule) {
    start("[Rules]\nKids=0\n");
    // The text is still a valid command, so it is queued and taken; it is the fixed rule that
    // leaves it without effect.
    send("kids:on");
    frames(3);
    EXPECT_FALSE(context().tick.kidsDrive);
    EXPECT_TRUE(context().session.armed);
}

TEST_F(CommandApiInWorld, WingCommandsSetTheSessionsModeAndTheStartMode) {
    start();
    send("wing:stow");
    EXPECT_EQ(context().session.wing.mode, kWingStow);
    EXPECT_EQ(context().settings.wing.startMode, kWingStow);
    EXPECT_EQ(stateValue("wing"), "STOWED");
    send("wing:brake");
    EXPECT_EQ(stateValue("wing"), "AIRBRAKE");
    send("wing:down");
    EXPECT_EQ(stateValue("wing"), "DOWNFORCE");
    send("wing:auto");
    EXPECT_EQ(stateValue("wing"), "AUTO");
    const char* seen[4];
    // Indexed by the wing mode, so the order must follow the mode numbers 0 to 3.
    const char* names[] = {"AUTO", "DOWNFORCE", "AIRBRAKE", "STOWED"};
    // The wing is at AUTO after the last command, so the steps are 1, 2, 3 and back to 0.
    for (int i = 0; i < 4; ++i) {
        send("wing:next");
        seen[i] = names[context().session.wing.mode];
    }
    EXPECT_STREQ(seen[0], "DOWNFORCE");
    EXPECT_STREQ(seen[3], "AUTO") << "four times comes back to the start";
    EXPECT_EQ(context().settings.wing.startMode, kWingAuto);
}

TEST_F(CommandApiInWorld, SettingCommandsShowInTheStateString) {
    // The blast starts switched off so that its natives are still unresolved, and the first row
    // can show that blast:on resolves them.
    start("[Blast]\nEnabled=0\n");
    ASSERT_FALSE(context().natives.blast.resolution.resolved);
    struct Row {
        const char* command;
        const char* key;
        const char* value;
    };
    // The order counts, because each toggle starts from what the row before it left: blast off
    // becomes 1, hud on becomes 0, normal becomes CRAZY.
    const Row rows[] = {
        {"blast:on", "blast", "1"},        {"blast:off", "blast", "0"},           {"blast:toggle", "blast", "1"},
        {"hud:off", "hud", "0"},           {"hud:on", "hud", "1"},                {"hud:toggle", "hud", "0"},
        {"downforce:crazy", "downforce", "CRAZY"}, {"downforce:normal", "downforce", "NORMAL"},
        {"downforce:toggle", "downforce", "CRAZY"}, {"water:button", "water", "BUTTON"},
        {"water:off", "water", "OFF"},     {"water:auto", "water", "AUTO"},
    };
    for (const Row& row : rows) {
        send(row.command);
        EXPECT_EQ(stateValue(row.key), row.value) << row.command;
        EXPECT_EQ(count(std::string("API ") + row.command), row.command == std::string("blast:on") ? 1u : 1u);
    }
    EXPECT_TRUE(context().natives.blast.resolution.resolved) << "blast:on resolves the blast natives";
    send("stick:on");
    EXPECT_TRUE(context().settings.downforce.surfaceStick);
    send("stick:toggle");
    EXPECT_FALSE(context().settings.downforce.surfaceStick);
    // The stick is already off after the toggle; a second off must leave it off, and the override
    // must say 0.
    send("stick:off");
    EXPECT_FALSE(context().settings.downforce.surfaceStick);
    EXPECT_EQ(context().settingsLoad.overrides.stick, 0);
}

// The counts are planted in the context as non-zero values, so finding them at zero shows that the
// command cleared them.
TEST_F(CommandApiInWorld, BlastOffResetsTheBlastsCounts) {
    start();
    context().blast.lastSecondCars = 3;  // as if the blast had pushed cars a moment ago
    context().blast.windowPeds = 2;
    send("blast:off");
    EXPECT_FALSE(context().settings.blast.enabled);
    EXPECT_EQ(context().blast.lastSecondCars, 0);
    EXPECT_EQ(context().blast.windowPeds, 0);
}

TEST_F(CommandApiInWorld, HintShowAsksTheHudForTheHint) {
    start();
    // Called directly instead of through the queue, so that the request can be seen before a tick
    // takes it.
    runApiCommand(context(), kApiHintShow, true);
    EXPECT_TRUE(context().hud.hintRequested);
    frames(1);
    EXPECT_FALSE(context().hud.hintRequested) << "the tick served it";
}

TEST_F(CommandApiInWorld, WithoutASessionTheStateShowsTheSettings) {
    start("[Wing]\nStartMode=2\n");
    // Leaving the car ends the session within two frames; from then on the commands have only the
    // settings to work on.
    sim::unseatPed(world, sim::playerPed(world));
    frames(2);
    ASSERT_EQ(context().session.car, 0u);
    EXPECT_EQ(stateValue("inCar"), "0");
    EXPECT_EQ(stateValue("wing"), "AIRBRAKE");
    EXPECT_EQ(stateValue("wingDeg"), "0");
    send("arm:toggle");
    EXPECT_FALSE(context().settings.rules.armedOnEnter);
    EXPECT_EQ(stateValue("armed"), "0") << "would not be armed on entering";
    // Steps from the start mode, 2 in the file, to 3.
    send("wing:next");
    EXPECT_EQ(stateValue("wing"), "STOWED");
}

TEST_F(CommandApiInWorld, AnOverrideSurvivesALiveReload) {
    start();
    send("hud:off");
    send("water:off");
    // The new file contradicts both overrides and raises Serial from the 1 that start wrote to 2.
    folder.write("Skyvette.ini", std::string(kSettings) + "[Hud]\nShow=1\n[Water]\nRescue=2\n[Blast]\nEnabled=1\n"
                                                          "[Live]\nSerial=2\n");
    frames(40);
    // Has to hold before the rest means anything: without a reload the HUD and the water would
    // still be off from the commands alone.
    ASSERT_EQ(sim_plugin::countLogLinesStartingWith("Config reloaded from Skyvette.ini"), 1u);
    EXPECT_FALSE(context().settings.hud.show) << "the file says on, the API said off";
    EXPECT_EQ(context().settings.water.rescue, 0);
    EXPECT_TRUE(context().settings.blast.enabled) << "a key without an override takes the file's value";
    EXPECT_EQ(stateValue("hud"), "0");
    EXPECT_EQ(stateValue("blast"), "1") << "the load recomposes the state word";
}

TEST_F(CommandApiInWorld, NineCommandsBeforeATickTheNinthIsRefused) {
    start();
    // Exactly eight, with no frame between them, so they fill the queue: two for the HUD, four for
    // the wing, two for the water.
    const char* commands[] = {"hud:toggle", "hud:toggle", "wing:next", "wing:next", "wing:next",
                              "wing:next",  "water:off",  "water:auto"};
    for (const char* c : commands) EXPECT_EQ(queueCommandText(c), 1) << c;
    EXPECT_EQ(queueCommandText("hud:off"), 0) << "the queue is full";
    EXPECT_EQ(queueCommandText("HUD:OFF"), 0);
    EXPECT_EQ(queueCommandText(nullptr), 0);
    // One tick takes all eight, not one command per frame.
    frames(1);
    EXPECT_EQ(count("API hud:toggle"), 2u);
    EXPECT_EQ(count("API wing:next"), 4u);
    // A refused command is dropped, not kept for later.
    EXPECT_EQ(count("API hud:off"), 0u);
    EXPECT_EQ(queueCommandText("hud:off"), 1) << "the tick emptied the queue";
}

// Four other modules send commands at once while the game runs; every one
// they got in runs once, on the script thread (the thread running frames).
TEST(CommandApiThreads, FourThreadsWhileTheGameRunsLoseNothingAndRunOnTheScriptThread) {
    // This test does not use the fixture, so it clears the logs and stops the plug-in itself.
    gLog.clear();
    gLogThreads.clear();
    sim::World world;
    sim_plugin::GameFolder folder{"api-threads"};
    sim_plugin::worldWithPlayerInCar(world);
    folder.write("Skyvette.ini", kSettings);
    sim::PluginHostOptions options;
    options.onLogLine = recordLog;
    ASSERT_TRUE(sim::startPlugin(world, folder.c_str(), options));
    for (int i = 0; i < 10; ++i) sim::runGameFrame(1.0f / 60.0f);
    const std::thread::id scriptThread = std::this_thread::get_id();
    // Each sender has a command of its own, so the log shows whose commands ran and how often.
    const char* perThread[4] = {"hud:toggle", "wing:next", "stick:toggle", "downforce:toggle"};
    // Even, so the toggles cancel out, and a multiple of four, so wing:next ends where it began.
    constexpr int kEach = 40;
    std::atomic<int> refused{0};
    std::atomic<int> done{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&, t] {
            char state[kStateStringBytes];
            for (int i = 0; i < kEach; ++i) {
                // Tries again until the text is in, so that every sender gets exactly kEach
                // commands through.
                while (queueCommandText(perThread[t]) == 0) {
                    ++refused;
                    std::this_thread::yield();
                }
                // Reads the state from the sender's thread while the game thread is ticking; the
                // length shows that a full text came back.
                EXPECT_GT(getStateText(state, sizeof state), 100);
            }
            ++done;
        });
    }
    while (done.load() < 4) sim::runGameFrame(1.0f / 60.0f);
    // Joining is only possible after the loop above: the senders wait for free slots, and only
    // ticks free them, so an earlier join would never return.
    for (std::thread& t : senders) t.join();
    // The last commands may still be queued when the senders finish; these frames run them before
    // the log is counted.
    sim::runGameFrame(1.0f / 60.0f);
    sim::runGameFrame(1.0f / 60.0f);
    std::map<std::string, int> ran;
    for (size_t i = 0; i < gLog.size(); ++i) {
        // rfind from position 0 tests for the prefix only; the other log lines are passed over.
        if (gLog[i].rfind("API ", 0) != 0) continue;
        ++ran[gLog[i].substr(4)];
        EXPECT_EQ(gLogThreads[i], scriptThread) << "applied outside the script thread";
    }
    for (const char* c : perThread) EXPECT_EQ(ran[c], kEach) << c;
    // No command but the four sent may appear in the log.
    EXPECT_EQ(ran.size(), 4u);
    // 160 commands at eight per tick need at least 20 ticks, while the senders retry without
    // waiting for one.
    EXPECT_GT(refused.load(), 0) << "at eight per tick the queue filled at times";
    // An even number of toggles leaves each setting as the file gave it.
    EXPECT_EQ(processContext().settings.hud.show, Settings{}.hud.show);
    EXPECT_EQ(processContext().session.wing.mode, kWingAuto) << "40 steps of wing:next come back to AUTO";
    sim::stopPlugin();
}

// SV_GetState against the car itself in every frame of the demo, which goes
// through every flight mode but LANDING; a second run sends "arm:off" in
// flight, which lands the car.
struct StateSeen {
    std::set<int32_t> modes;
    int mismatches = 0;
    // Keeps the text of the first mismatch only, as later ones often follow from it.
    std::string first;
    bool disarmInFlight = false;  // send "arm:off" once the car has flown a while
    int flightFrames = 0;
};

void compareStateWithCar(void* context, sim::World&, float) {
    // This hook stands in for the scenario's own tick, so it has to run the plug-in itself, and
    // before comparing, so that state and car are from the same frame.
    sim::runPluginTick();
    StateSeen& s = *static_cast<StateSeen*>(context);
    const MainContext& plugin = processContext();
    const char* names[] = {"GROUND", "HOP", "FLIGHT", "LANDING", "FREEFALL", "CATCH"};
    const bool inCar = plugin.session.car != 0;
    const int32_t mode = inCar ? plugin.session.flight.mode : 0;
    if (inCar) s.modes.insert(mode);
    // Without a session there is no car to compare with, so the state's own value is used and this
    // field always agrees.
    const std::string armed = inCar ? (plugin.session.armed ? "1" : "0") : stateValue("armed");
    // Outside the car the state shows the start mode, so expecting mode 0 relies on the demo's
    // settings leaving the wing on AUTO.
    const std::string expected = std::string(";inCar=") + (inCar ? "1" : "0") + ";armed=" + armed + ";flight=" +
                                 names[mode] + ";wing=" + wingModeName(inCar ? plugin.session.wing.mode : 0);
    const std::string actual = ";inCar=" + stateValue("inCar") + ";armed=" + stateValue("armed") + ";flight=" +
                               stateValue("flight") + ";wing=" + stateValue("wing");
    if (actual != expected || stateWordFlightMode(processStateWord().load()) != mode) {
        if (s.mismatches++ == 0) s.first = actual + " vs " + expected;
    }
    // Counts frames in flight, not necessarily in a row. The count runs on past 60, so the command
    // is sent once, and the next tick carries it out.
    if (s.disarmInFlight && mode == kModeFlight && ++s.flightFrames == 60) queueCommandText("arm:off");
}

bool playDemo(StateSeen& seen) {
    const sim::BuiltinScenario* demo = sim::findBuiltinScenario("demo");
    EXPECT_NE(demo, nullptr);
    if (!demo) return false;
    sim::World world;
    sim_plugin::GameFolder folder{"api-demo"};
    folder.write("Skyvette.ini", demo->settings);
    sim::setUpScenarioWorld(world, *demo);
    EXPECT_TRUE(sim::startPlugin(world, folder.c_str()));
    // Keeps the plug-in's usual hooks and replaces only the tick and its context.
    sim::ScenarioHooks hooks = sim::pluginScenarioHooks();
    hooks.context = &seen;
    hooks.tick = compareStateWithCar;
    sim::ScenarioResult result;
    sim::runScenario(world, demo->scenario, hooks, nullptr, result);
    // The plug-in must be stopped before the world and the folder go out of scope.
    sim::stopPlugin();
    return result.passed;
}

TEST(StateStringInScenario, MatchesTheCarInEveryFlightMode) {
    StateSeen demo;
    EXPECT_TRUE(playDemo(demo));
    EXPECT_EQ(demo.mismatches, 0) << demo.first;
    StateSeen landing;
    landing.disarmInFlight = true;
    // The scenario's verdict is not checked here, since disarming in flight changes the course of
    // the demo; only the state has to match.
    playDemo(landing);
    EXPECT_EQ(landing.mismatches, 0) << landing.first;
    EXPECT_EQ(landing.modes.count(kModeLanding), 1u) << "arm:off in flight lands the car";
    std::set<int32_t> all = demo.modes;
    all.insert(landing.modes.begin(), landing.modes.end());
    // The six numbers are the indices of the mode names in compareStateWithCar, GROUND to CATCH;
    // the two runs together must reach each of them.
    EXPECT_EQ(all, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
}

}  // namespace
