// Scenarios against a stand-in for the plug-in's tick: the timeline, frame
// timings, checks, the track and its CSV and SVG forms.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/host/track_files.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/track_csv.h"
#include "sim/scenario/track_svg.h"
#include "unit/sim/sim_test_support.h"

namespace {

using simtest::NativeCall;

constexpr int32_t kGround = 0;
constexpr int32_t kHop = 1;
const char* const kModeNameList[] = {"GROUND", "HOP"};
// The mode value is the index into the list, so the order must follow kGround = 0 and kHop = 1.
// The count of 2 makes any higher value, such as the 5 used further down, a mode without a name.
const sim::ModeNames kModeNames{kModeNameList, 2};

// The stand-in: a hop of 6 m/s straight up when E goes down on the ground,
// through APPLY_FORCE_TO_CAR; mode HOP until the car is on its wheels again.
struct StandIn {
    // Key state of the previous tick. Comparing with it turns a held key into a single press.
    bool keyWasDown = false;
    int32_t mode = kGround;
    // Negative means not seen yet. This works as a marker because clockS starts at 0 and grows by
    // frame times.
    float keySeenAtS = -1.0f;  // [s] scenario time of the frame that first saw E
    float clockS = 0.0f;
};

// Acts on the press edge, not on the held key, so holding E through several frames gives one push.
// Without a player car the key and the clock are still followed, but no force is applied and the
// mode stays as it is.
void standInTick(void* context, sim::World& world, float frameS) {
    StandIn& s = *static_cast<StandIn*>(context);
    sim::Car* car = sim::playerCar(world);
    const bool down = sim::isKeyDown(world.devices, 'E');
    // The negative test keeps the first sighting: a later press does not overwrite the time.
    if (down && !s.keyWasDown && s.keySeenAtS < 0.0f) s.keySeenAtS = s.clockS;
    if (car && down && !s.keyWasDown && s.mode == kGround) {
        // Arguments are positional and a vector fills three slots, so this chain fills 1 + 1 + 3 +
        // 3 + 4 = 12 slots. Reordering the calls would shift values into the wrong parameters.
        NativeCall()
            .handle(car->handle)
            .integer(1)
            .vector(0, 0, 6)
            .vector(0, 0, -0.3f)
            .integer(0)
            .integer(1)
            .integer(1)
            .integer(1)
            .call("APPLY_FORCE_TO_CAR");
        s.mode = kHop;
    } else if (car && s.mode == kHop && car->onAllWheels && car->velocity.z <= 0.0f && !car->inAir) {
        // Landing needs wheel contact, no upward speed and no air state together. Wheel contact
        // alone could end the hop right after the push, while the wheels still touch the ground
        // and the car is already moving up.
        s.mode = kGround;
    }
    // Stored after both branches, since they compare against the previous tick's value.
    s.keyWasDown = down;
    // Advanced last, so during a tick clockS is the time at which the frame starts. The timeline
    // test relies on this when it compares keySeenAtS with the event time.
    s.clockS += frameS;
}

int32_t standInMode(void* context) { return static_cast<StandIn*>(context)->mode; }

class ScenarioRun : public simtest::SimWorldTest {
protected:
    // The base set-up has to come first because it creates the world the car is spawned in. The
    // hooks and the track hold plain pointers into this fixture's members, which live as long as
    // the test does.
    void SetUp() override {
        SimWorldTest::SetUp();
        sim::spawnPlayerInCar(world(), "skyvette", {0, -150, 0}, 0.0f);
        hooks_.context = &standIn_;
        hooks_.tick = standInTick;
        hooks_.flightMode = standInMode;
        // Room for 4000 frames, about 66 s at 60 frames a second, far beyond the 4 s hop. The
        // track borrows this buffer, so resizing the vector after the next two lines would leave
        // it with a stale pointer.
        samples_.resize(4000);
        track_.samples = samples_.data();
        track_.capacity = static_cast<uint32_t>(samples_.size());
    }
    // Formats into a local buffer and returns a string copy, so the text outlives the call. It
    // reads result_, so it describes the latest run and needs the scenario that run used.
    std::string describe(const sim::Scenario& scenario, uint32_t index) {
        char buffer[256];
        TextBuilder text(buffer, sizeof buffer);
        sim::describeCheck(scenario, result_, index, text);
        return text.c_str();
    }

    StandIn standIn_;
    sim::ScenarioHooks hooks_;
    std::vector<sim::TrackSample> samples_;
    sim::TrackRecorder track_;
    sim::ScenarioResult result_;
};

// The key stays down for 0.12 s, about seven frames at 60 frames a second, so the tick's edge test
// matters: the car must be pushed once, not seven times.
const sim::TimelineEvent kHopTap[] = {sim::keyDown(1.20f, 'E'), sim::keyUp(1.32f, 'E')};

// A hop of 6 m/s tops out 6² / 19.6 = 1.84 m up, about 0.61 s after the push.
const sim::ScenarioCheck kHopChecks[] = {
    {"hop", sim::CheckSubject::FlightMode, sim::CheckWhen::Sometime, 1.20f, 1.30f, kHop, 0, 0, nullptr},
    {"apex", sim::CheckSubject::HeightAboveStart, sim::CheckWhen::Sometime, 1.6f, 2.0f, 0, 1.7f, 1.95f, nullptr},
    {"airborne", sim::CheckSubject::InAir, sim::CheckWhen::Always, 1.4f, 2.2f, 1, 0, 0, nullptr},
    {"back down", sim::CheckSubject::FlightMode, sim::CheckWhen::AtEnd, 0, 0, kGround, 0, 0, nullptr},
    {"at rest", sim::CheckSubject::Speed, sim::CheckWhen::AtEnd, 0, 0, 0, 0.0f, 0.3f, nullptr},
};

// The returned scenario points at the file-level event and check arrays, so it stays valid after
// the call. The check count comes from the array size and follows when a row is added; the event
// count of 2 is written by hand.
sim::Scenario hopScenario(const sim::FrameTiming& timing) {
    return {"hop", 4.0f, timing, kHopTap, 2, kHopChecks, sizeof kHopChecks / sizeof kHopChecks[0]};
}

TEST_F(ScenarioRun, AKeyTapOnTheTimelineHopsTheCarAndEveryCheckHolds) {
    // Default timing: 4 s in 240 frames is 1/60 s a frame, which the frame and sample counts below
    // depend on.
    const sim::Scenario scenario = hopScenario(sim::FrameTiming{});
    sim::runScenario(world(), scenario, hooks_, &track_, result_);
    // Looks at the checks one by one before the overall verdict, so a failure is reported with its
    // own description.
    for (uint32_t i = 0; i < scenario.checkCount; ++i) EXPECT_TRUE(result_.checks[i].passed) << describe(scenario, i);
    EXPECT_TRUE(result_.passed);
    EXPECT_EQ(result_.stop, sim::ScenarioStop::Completed);
    EXPECT_EQ(result_.frames, 240u);
    EXPECT_GE(standIn_.keySeenAtS, 1.20f - 1e-4f) << "an event waits for the first frame starting at its time";
    EXPECT_LT(standIn_.keySeenAtS, 1.20f + 1.0f / 60.0f);
    EXPECT_EQ(track_.count, 240u);
}

// Runs the same checks under uneven frames. Their windows are in seconds, not frames, so they
// should hold whatever the frame lengths are.
TEST_F(ScenarioRun, VaryingFrameTimesGiveTheSameHop) {
    sim::FrameTiming random;
    random.mode = sim::FrameTimingMode::Random;
    random.seed = 7;
    const sim::Scenario scenario = hopScenario(random);
    sim::runScenario(world(), scenario, hooks_, &track_, result_);
    for (uint32_t i = 0; i < scenario.checkCount; ++i) EXPECT_TRUE(result_.checks[i].passed) << describe(scenario, i);
    // Random frames need not add up to exactly 4 s, so the end time has a lower bound here and no
    // exact value.
    EXPECT_GE(result_.endS, 4.0f - 1e-4f);
    // Guards against the random mode being ignored: fixed frames would give 240 again and the test
    // would prove nothing new.
    EXPECT_NE(result_.frames, 240u);
}

TEST_F(ScenarioRun, ChecksThatDoNotHoldFailAndSayWhy) {
    // Four different ways to fail: a height of 2.3 m that a 1.84 m hop cannot reach, a demand for
    // no wheel contact while the car starts parked, a window opening at 9 s in a 3 s run, and a
    // log text that is not found.
    const sim::ScenarioCheck checks[] = {
        {"too high", sim::CheckSubject::HeightAboveStart, sim::CheckWhen::Sometime, 1.2f, 3.0f, 0, 2.3f, 2.7f, nullptr},
        {"never grounded", sim::CheckSubject::OnAllWheels, sim::CheckWhen::Always, 0.0f, 3.0f, 0, 0, 0, nullptr},
        {"late", sim::CheckSubject::FlightMode, sim::CheckWhen::Sometime, 9.0f, 10.0f, kHop, 0, 0, nullptr},
        {"log", sim::CheckSubject::LogText, sim::CheckWhen::AtEnd, 0, 0, 0, 0, 0, "Hop"},
    };
    // The hook must exist and answer no. With no log hook set, the check would be skipped instead
    // of failed, as the test of unanswered checks shows.
    hooks_.logContains = [](void*, const char*) { return false; };
    const sim::Scenario scenario{"failing", 3.0f, sim::FrameTiming{}, kHopTap, 2, checks, 4};
    sim::runScenario(world(), scenario, hooks_, nullptr, result_);
    EXPECT_FALSE(result_.passed);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_FALSE(result_.checks[i].passed) << describe(scenario, i);
    // The parked car breaks the condition at once, so the failure time is the end of the first
    // frame, 1/60 s, not the start of the window.
    EXPECT_NEAR(result_.checks[1].atS, 1.0f / 60.0f, 1e-5f) << "an Always check fails on its first bad frame";
    EXPECT_EQ(describe(scenario, 2).find("window never reached") != std::string::npos, true) << describe(scenario, 2);
    EXPECT_NE(describe(scenario, 0).find("FAIL too high"), std::string::npos);
}

TEST_F(ScenarioRun, ScreenAndMessageChecksReadWhatThePlayerSees) {
    // Draws the text anew in each tick, since the check wants it on the screen throughout the
    // window. The lambda captures nothing, which lets it serve as a plain function pointer.
    auto showsBanner = [](void*, sim::World&, float) {
        NativeCall().real(0.5f).real(0.9f).text("STRING").text("FLYING").call("DISPLAY_TEXT_WITH_LITERAL_STRING");
    };
    hooks_.tick = showsBanner;
    // C++ has no arrays of length zero, so one unused element stands here and the scenario passes
    // a count of 0.
    sim::TimelineEvent none[1];
    // "FLY" is a part of the drawn "FLYING", so the screen check matches substrings. The second
    // check must fail: text drawn on the screen is not a game message.
    const sim::ScenarioCheck checks[] = {
        {"banner", sim::CheckSubject::ScreenText, sim::CheckWhen::Always, 0.0f, 1.0f, 0, 0, 0, "FLY"},
        {"message", sim::CheckSubject::MessageText, sim::CheckWhen::Sometime, 0.0f, 1.0f, 0, 0, 0, "ON"},
    };
    const sim::Scenario scenario{"screen", 1.0f, sim::FrameTiming{}, none, 0, checks, 2};
    sim::runScenario(world(), scenario, hooks_, nullptr, result_);
    EXPECT_TRUE(result_.checks[0].passed) << describe(scenario, 0);
    EXPECT_FALSE(result_.checks[1].passed) << describe(scenario, 1);
}

TEST_F(ScenarioRun, WorldEventsReachTheWorldAtTheirTime) {
    const sim::TimelineEvent events[] = {
        sim::worldFlag(0.5f, sim::EventKind::PauseMenu, true),
        sim::worldFlag(1.0f, sim::EventKind::PauseMenu, false),
        sim::placeCar(1.5f, {0, 0, 30}, 90.0f),
    };
    // The window opens at 1.52 s, one 60 Hz frame after the car is placed at 1.5 s. From 30 m up
    // it falls about 1.2 m by 2.0 s, so it is still in the air when the run ends.
    const sim::ScenarioCheck checks[] = {
        {"dropped", sim::CheckSubject::InAir, sim::CheckWhen::Always, 1.52f, 2.0f, 1, 0, 0, nullptr},
    };
    const sim::Scenario scenario{"events", 2.0f, sim::FrameTiming{}, events, 3, checks, 1};
    sim::runScenario(world(), scenario, hooks_, &track_, result_);
    EXPECT_TRUE(result_.passed) << describe(scenario, 0);
    // Game time stands still in the pause menu: 2000 ms of run minus 500 ms paused. The tolerance
    // of 20 ms covers one frame of 16.7 ms.
    EXPECT_NEAR(world().frame.gameTimeMs, 1500.0, 20.0) << "half a second in the pause menu";
    EXPECT_NEAR(sim::headingOf(*sim::playerCar(world())), 90.0f, 0.5f);
}

TEST_F(ScenarioRun, AScenarioThatCannotRunSaysSo) {
    // The release at 1 s is listed after the press at 2 s. Events have to be listed in time order.
    const sim::TimelineEvent backwards[] = {sim::keyDown(2.0f, 'E'), sim::keyUp(1.0f, 'E')};
    const sim::Scenario disordered{"bad", 3.0f, sim::FrameTiming{}, backwards, 2, nullptr, 0};
    sim::runScenario(world(), disordered, hooks_, nullptr, result_);
    EXPECT_EQ(result_.stop, sim::ScenarioStop::EventsOutOfOrder);
    EXPECT_FALSE(result_.passed);
    // Zero frames shows the order is examined before the world is stepped, so a rejected scenario
    // leaves no half-played run.
    EXPECT_EQ(result_.frames, 0u);

    sim::deleteCar(world(), sim::playerCar(world()));
    const sim::Scenario noCar = hopScenario(sim::FrameTiming{});
    // Reuses result_ from the rejected run, so the stop reason has to be written afresh and not
    // left over.
    sim::runScenario(world(), noCar, hooks_, nullptr, result_);
    EXPECT_EQ(result_.stop, sim::ScenarioStop::NoCar);
}

TEST_F(ScenarioRun, APlayerOnFootGetsIntoTheNearestCarWhichTheRunFollows) {
    sim::unseatPed(world(), sim::playerPed(world()));
    // Stays null if the player is still seated, so the assertion below covers both a failed
    // unseating and a missing car.
    sim::Car* near = sim::playerCar(world()) ? nullptr : sim::nearestCar(world(), sim::playerPed(world())->position);
    ASSERT_NE(near, nullptr);
    // A second car 30 m to the side, spawned after the nearest one was picked. It gives the run a
    // wrong car to choose.
    sim::spawnCar(world(), "taxi", {30, -150, 0}, 0.0f);
    const sim::TimelineEvent events[] = {sim::enterCar(0.5f), sim::keyDown(1.20f, 'E'), sim::keyUp(1.32f, 'E'),
                                         sim::leaveCar(3.0f)};
    const sim::ScenarioCheck checks[] = {
        sim::expectMode("hop", kHop, sim::within(1.20f, 1.30f)),
        sim::expectHeightAboveStart("apex", 1.7f, 1.95f, sim::within(1.6f, 2.0f)),
    };
    const sim::Scenario scenario{"enter", 3.5f, sim::FrameTiming{}, events, 4, checks, 2};
    sim::runScenario(world(), scenario, hooks_, &track_, result_);
    EXPECT_EQ(result_.carHandle, near->handle);
    for (uint32_t i = 0; i < scenario.checkCount; ++i) EXPECT_TRUE(result_.checks[i].passed) << describe(scenario, i);
    EXPECT_EQ(sim::playerCar(world()), nullptr) << "left at 3 s";
    EXPECT_EQ(track_.count, result_.frames) << "the car is tracked before and after the player sits in it";
}

TEST_F(ScenarioRun, ChecksNothingAnswersAreSkippedNotFailed) {
    hooks_.flightMode = nullptr;
    const sim::ScenarioCheck checks[] = {
        sim::expectMode("mode", kHop, sim::within(1.2f, 1.3f)),
        sim::expectLog("log", "Hop", sim::anytime()),
        sim::expectStatus("status", "inCar", sim::atEnd()),
        sim::expectInAir("airborne", true, sim::throughout(1.4f, 2.2f)),
    };
    const sim::Scenario scenario{"unanswered", 4.0f, sim::FrameTiming{}, kHopTap, 2, checks, 4};
    sim::runScenario(world(), scenario, hooks_, nullptr, result_);
    // Three skipped checks and one passed check make a passed run: a skip does not count against
    // the verdict.
    EXPECT_TRUE(result_.passed);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(result_.checks[i].skipped) << i;
        // Searching backwards from position 0 can match at the very start alone, so this asks
        // whether the text begins with "SKIP ".
        EXPECT_EQ(describe(scenario, i).rfind("SKIP ", 0), 0u) << describe(scenario, i);
    }
    EXPECT_NE(describe(scenario, 0).find("nothing answers FlightMode"), std::string::npos) << describe(scenario, 0);
    EXPECT_TRUE(result_.checks[3].passed);
    EXPECT_FALSE(result_.checks[3].skipped);
}

// A log that says "Tick" at 0.5 s and at 2.5 s.
struct TimedLog {
    float clockS = 0.0f;
    std::vector<std::string> lines;
};

TEST_F(ScenarioRun, LogChecksWithALineCountSeeTheLinesOfTheirOwnWindow) {
    TimedLog log;
    log.lines.push_back("Tick before the scenario");
    sim::ScenarioHooks hooks;
    hooks.context = &log;
    // Writes a line in the tick whose time span crosses 0.5 s or 2.5 s. With one bound strict and
    // the other inclusive, a clock landing exactly on the time still logs once.
    hooks.tick = [](void* context, sim::World&, float frameS) {
        TimedLog& l = *static_cast<TimedLog*>(context);
        const float before = l.clockS;
        l.clockS += frameS;
        for (float at : {0.5f, 2.5f})
            if (before < at && l.clockS >= at) l.lines.push_back("Tick");
    };
    // Counts matching lines, not matches within a line. A growing count is what lets the runner
    // tell new lines from those already there.
    hooks.logCount = [](void* context, const char* text) {
        uint32_t n = 0;
        for (const std::string& line : static_cast<TimedLog*>(context)->lines) n += line.find(text) != std::string::npos;
        return n;
    };
    // "none between" must fail although "Tick" was logged at 0.5 s, before its window. The last
    // two ask for the same early line: it is found at the end, where the whole log counts, but not
    // as something logged during the run.
    const sim::ScenarioCheck checks[] = {
        sim::expectLog("first", "Tick", sim::within(0.4f, 0.6f)),
        sim::expectLog("none between", "Tick", sim::within(1.0f, 2.0f)),
        sim::expectLog("second", "Tick", sim::within(2.4f, 2.6f)),
        sim::expectLog("held at the end", "before the scenario", sim::atEnd()),
        sim::expectLog("not within the run", "before the scenario", sim::anytime()),
    };
    const sim::Scenario scenario{"log", 3.0f, sim::FrameTiming{}, nullptr, 0, checks, 5};
    sim::runScenario(world(), scenario, hooks, nullptr, result_);
    EXPECT_TRUE(result_.checks[0].passed) << describe(scenario, 0);
    EXPECT_FALSE(result_.checks[1].passed) << describe(scenario, 1);
    EXPECT_TRUE(result_.checks[2].passed) << describe(scenario, 2);
    EXPECT_NEAR(result_.checks[2].atS, 2.5f, 1.0f / 60.0f);
    EXPECT_TRUE(result_.checks[3].passed) << describe(scenario, 3);
    EXPECT_FALSE(result_.checks[4].passed) << describe(scenario, 4);
}

TEST(FrameTimings, PatternsRepeatAndRandomTimesStayInBoundsAndRepeatWithTheSeed) {
    const float pattern[] = {0.01f, 0.05f, 0.02f};
    sim::FrameTiming timing;
    timing.mode = sim::FrameTimingMode::Pattern;
    timing.pattern = pattern;
    timing.patternCount = 3;
    sim::FrameClockState clock;
    // Seven calls over a pattern of three wrap twice; the last one, i = 6, gives 0.01 again.
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(sim::nextFrameTime(timing, clock), pattern[i % 3]);

    timing.mode = sim::FrameTimingMode::Random;
    timing.seed = 42;
    // Separate clock states, because drawing a time advances the state. Sharing one would make the
    // streams consume each other's values.
    sim::FrameClockState a, b, other;
    sim::FrameTiming otherSeed = timing;
    otherSeed.seed = 43;
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        const float dt = sim::nextFrameTime(timing, a);
        EXPECT_GE(dt, timing.minDtS);
        EXPECT_LE(dt, timing.maxDtS);
        // Exact float equality is intended: the same seed must replay the same times bit for bit.
        EXPECT_EQ(dt, sim::nextFrameTime(timing, b));
        // Once a difference is found the short circuit stops drawing from the other stream, which
        // no longer matters by then.
        differs = differs || dt != sim::nextFrameTime(otherSeed, other);
    }
    EXPECT_TRUE(differs);
}

// Sink callback that uses the given length, so the chunks need no terminating zero. The context
// must point at a live std::string.
void appendToString(void* context, const char* bytes, uint32_t length) {
    static_cast<std::string*>(context)->append(bytes, length);
}

class TrackOutput : public ScenarioRun {
protected:
    // Records a full hop before the test body starts, so track_ holds its 240 samples and a test
    // may edit them freely.
    void SetUp() override {
        ScenarioRun::SetUp();
        sim::runScenario(world(), hopScenario(sim::FrameTiming{}), hooks_, &track_, result_);
    }
    std::string csv() {
        std::string out;
        sim::writeTrackCsv(track_, kModeNames, sim::TextSink{&out, appendToString});
        return out;
    }
    std::string svg(const char* title) {
        std::string out;
        sim::writeTrackSvg(track_, kModeNames, title, sim::TextSink{&out, appendToString});
        return out;
    }
    // Resumes one character after a hit, so overlapping matches would be counted too. The patterns
    // used here cannot overlap themselves.
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(TrackOutput, TheCsvHasAHeaderAndOneRowPerFrameWithModeNames) {
    const std::string text = csv();
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "time_s,x_m,y_m,z_m,vx_mps,vy_mps,vz_mps,speed_mps,height_m,mode,in_air");
    std::getline(lines, line);
    // The first row carries the end of the first frame: 1/60 s, rounded to 0.0167.
    EXPECT_EQ(line.substr(0, 7), "0.0167,");
    EXPECT_NE(line.find(",GROUND,0"), std::string::npos) << line;
    EXPECT_EQ(count(text, "\n"), track_.count + 1);
    // A 6 m/s hop lasts about 2 x 6 / 9.8 = 1.2 s, some 73 frames, so 30 leaves a wide margin.
    EXPECT_GT(count(text, ",HOP,1"), 30u) << "the hop's frames in the air";
}

TEST_F(TrackOutput, AnUnknownModeIsEmptyAndAnUnnamedOneANumber) {
    // Edits two recorded samples from before the key press, when the car was parked; that is why
    // the expected rows end in 0 for in_air.
    track_.samples[0].mode = -1;
    track_.samples[1].mode = 5;
    const std::string text = csv();
    EXPECT_NE(text.find(",,0\n"), std::string::npos);
    EXPECT_NE(text.find(",5,0\n"), std::string::npos);
}

TEST_F(TrackOutput, TheSvgDrawsHeightAndSpeedAndAModeBandWithItsLegend) {
    const std::string text = svg("hop <test> & more");
    EXPECT_EQ(text.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
    EXPECT_EQ(count(text, "<polyline"), 2u);
    EXPECT_NE(text.find(">height [m]<"), std::string::npos);
    EXPECT_NE(text.find(">speed [m/s]<"), std::string::npos);
    EXPECT_NE(text.find(">GROUND<"), std::string::npos);
    EXPECT_NE(text.find(">HOP<"), std::string::npos);
    EXPECT_NE(text.find("hop &lt;test&gt; &amp; more"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_GE(count(text, "<rect"), 3u + 2u) << "background, GROUND-HOP-GROUND runs, two legend squares";
}

TEST_F(TrackOutput, TheRescueLaneDrawsEachPhaseByTheNameItIsPublishedUnder) {
    const std::string plain = svg("hop");
    EXPECT_EQ(plain.find(">rescue<"), std::string::npos) << "no rescue, no lane";
    EXPECT_NE(plain.find("height=\"540\""), std::string::npos);
    // Phases as a plug-in publishes them, one the picture has no colour of its own for.
    const char* const phases[] = {"IDLE", "POP", "LIFTOFF", "IDLE"};
    const uint32_t frames = track_.count;
    // Winds the count back and raises it by one before each call, so the state is noted as if that
    // frame had just been recorded. The samples themselves stay in the buffer.
    track_.count = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        ++track_.count;
        // Splits the run into four equal parts: with 240 frames, 0 to 59 are IDLE, 60 to 119 POP,
        // 120 to 179 LIFTOFF and the rest IDLE.
        sim::notePublishedState(track_, NAN, phases[i * 4 / frames]);
    }
    const std::string text = svg("hop");
    EXPECT_NE(text.find(">rescue<"), std::string::npos);
    EXPECT_EQ(count(text, "data-phase=\"POP\""), 1u);
    EXPECT_EQ(count(text, "data-phase=\"LIFTOFF\""), 1u);
    // IDLE is the absence of a rescue, so it gets no block in the lane even though half of the
    // frames carry it.
    EXPECT_EQ(count(text, "data-phase=\"IDLE\""), 0u);
    EXPECT_NE(text.find(">LIFTOFF<"), std::string::npos) << "named in the legend";
    EXPECT_EQ(text.find("height=\"540\""), std::string::npos) << "the picture grew by the lane";
}

TEST_F(TrackOutput, AnEmptyTrackStillMakesAPicture) {
    track_.count = 0;
    const std::string text = svg("nothing");
    EXPECT_NE(text.find("no samples"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
}

TEST_F(TrackOutput, TheFilesAreWrittenAndAnUnwritablePathIsReported) {
    const std::string dir = ::testing::TempDir();
    const std::string csvPath = dir + "/sim_track.csv", svgPath = dir + "/sim_track.svg";
    ASSERT_TRUE(sim::writeTrackFiles(track_, kModeNames, "hop", csvPath.c_str(), svgPath.c_str()));
    std::ifstream csvFile(csvPath), svgFile(svgPath);
    std::stringstream csvText, svgText;
    csvText << csvFile.rdbuf();
    svgText << svgFile.rdbuf();
    EXPECT_EQ(csvText.str(), csv());
    EXPECT_EQ(svgText.str(), svg("hop"));
    // The CSV path lies in a folder that does not exist while the SVG path is good, so one failing
    // file is enough for the call to report failure.
    EXPECT_FALSE(sim::writeTrackFiles(track_, kModeNames, "hop", (dir + "/no/such/dir.csv").c_str(), svgPath.c_str()));
    std::remove(csvPath.c_str());
    std::remove(svgPath.c_str());
}

TEST_F(TrackOutput, AFullTrackCountsWhatItDropped) {
    // A recorder of its own with two slots. Five attempts fill both and leave three to be counted
    // as dropped, without writing past the array.
    sim::TrackRecorder small;
    sim::TrackSample two[2];
    small.samples = two;
    small.capacity = 2;
    for (int i = 0; i < 5; ++i) sim::recordTrackSample(small, world(), result_.carHandle, 0.1f * i, kGround);
    EXPECT_EQ(small.count, 2u);
    EXPECT_EQ(small.dropped, 3u);
    EXPECT_NEAR(two[0].heightM, 0.0f, 0.01f) << "a parked car is at height 0";
}

}  // namespace
