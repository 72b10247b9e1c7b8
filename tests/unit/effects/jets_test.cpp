// The jets choose, start, restart and stop their looping effects from the
// nozzles' demands; trails, puffs, pops and lights follow the running jets.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/jets.h"
#include "unit/effects/effect_recorder.h"

namespace {

using effects_test::EffectRecorder;

// One frame at 60 frames a second. The tests turn times into frame counts with it: 30 frames are
// 0.5 s, 60 frames are 1 s.
constexpr float kDt = 1.0f / 60.0f;

// Drives the effect steps directly, with EffectRecorder in place of the game. State, checks and
// settings carry over from one frame to the next, as the timers and limits under test need.
// GoogleTest builds a new fixture for each test but not for each row of a case table, so loops
// over cases reset the state and the recorder themselves.
class Jets : public ::testing::Test {
protected:
    void SetUp() override {
        settings.thrusters.trailEffect[0] = 0;  // trails only where a case wants them
    }
    // One frame with these demands (nozzle T1 first); the car flies.
    void frame(const std::vector<float>& demands, float dt = kDt) {
        EffectsFrame f;
        f.settings = &settings;
        f.dt = dt;
        f.carValid = true;
        f.allowStarts = true;
        f.jetsAvailable = f.puffsAvailable = f.lightsAvailable = true;
        f.switchPlatform = switchPlatform;
        f.inputs.flying = true;
        f.speedMps = speed;
        // A short list is padded with zeros, so {1.0f} means T1 alone and {0, 0, 0, 0, 1} means T5
        // alone.
        for (int n = 0; n < kNozzleCount; ++n) {
            f.demands[n].demand = n < static_cast<int>(demands.size()) ? demands[n] : 0.0f;
            // The same reason goes to every nozzle, boost and lateral ones included. These tests
            // look at the choice and timing of jets; the reasons are tested with nozzleDemands
            // below.
            f.demands[n].reason = kJetReasonLift;
        }
        // The call table holds the address of the recorder, not a copy, so a case may assign a
        // fresh EffectRecorder to game between frames.
        jetsStep(state, checks, f, game.effectCalls(), game.effectLog());
        lastFrame = f;
    }
    // The pops' frame: the settings verified, the car 1 m above known ground.
    void popFrameNearTheGround() {
        // Pops need a verified effect before popsStep may trigger them. The effect's name is left
        // at its default, which the pop tests expect to be bang_dusty.
        verifyEffectSettings(checks, settings, game.effectLog());
        lastFrame.settings = &settings;
        lastFrame.dt = kDt;
        lastFrame.carValid = true;
        lastFrame.puffsAvailable = true;
        lastFrame.groundValid = true;
        lastFrame.position = {0, 0, 1.0f};
    }
    void frames(int count, const std::vector<float>& demands) {
        for (int i = 0; i < count; ++i) frame(demands);
    }
    // Gives the T numbers, which start at 1, of the running jets in nozzle order. The order in
    // which they started doesn't show, so expected lists must be ascending.
    std::vector<int> running() const {
        std::vector<int> nozzles;
        for (int n = 0; n < kNozzleCount; ++n)
            if (state.jets[n].running) nozzles.push_back(n + 1);
        return nozzles;
    }

    Settings settings;
    EffectsState state;
    EffectChecks checks;
    EffectRecorder game;
    EffectsFrame lastFrame;
    bool switchPlatform = false;
    float speed = 0.0f;
};

// The parentheses matter: they make kNozzleCount elements of 1.0, while braces would make a list
// of two values.
const std::vector<float> kAllOn(kNozzleCount, 1.0f);
const std::vector<float> kAllOff(kNozzleCount, 0.0f);

TEST_F(Jets, WithVaporOffNothingEverStarts) {
    settings.features.vapor = false;
    settings.thrusters.trailEffect[0] = 'x';
    // Ends the name after one letter. SetUp cleared just the first byte, so the rest of the buffer
    // may still hold the earlier name.
    settings.thrusters.trailEffect[1] = 0;
    verifyEffectSettings(checks, settings, game.effectLog());
    // Two seconds, long enough for a start that had been refused to be tried again after its 0.5
    // s.
    frames(120, kAllOn);
    EXPECT_TRUE(game.calls.empty());
}

TEST_F(Jets, TenWantedStartInTheFirstFrameAtThirtyStartsPerSecond) {
    // The rate limits the starts within the last second and doesn't spread them over frames, so
    // ten starts fit into one frame under a limit of thirty.
    frame(kAllOn);
    EXPECT_EQ(running(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(game.count("start shot_directed_steam"), 10u);
    EXPECT_EQ(game.linesStartingWith("JET+ T"), 10u);
}

struct ChoiceCase {
    const char* name;
    int maxJets;
    std::vector<float> demands;
    std::vector<int> expected;
};

TEST_F(Jets, TheHighestDemandsWinAndTiesGoToTheLowerNozzle) {
    // In "the four highest", T6 (0.95), T2 (0.9), T8 (0.85) and T4 (0.8) beat T5 (0.5). In the
    // tie, T3 takes one of three places with 0.9, and T1, T2 and T4 compete at 0.5 for the two
    // left, so T4 loses. In the threshold case places stay free, yet 0.14 is too little to start a
    // jet.
    const ChoiceCase cases[] = {
        {"four allowed of ten equal", 4, kAllOn, {1, 2, 3, 4}},
        {"the four highest", 4, {0.2f, 0.9f, 0.3f, 0.8f, 0.5f, 0.95f, 0.4f, 0.85f, 0.3f, 0.2f}, {2, 4, 6, 8}},
        {"a tie at the edge", 3, {0.5f, 0.5f, 0.9f, 0.5f}, {1, 2, 3}},
        {"below the threshold never", 4, {0.1f, 0.14f, 0.0f, 0.6f}, {4}},
        {"none allowed", 0, kAllOn, {}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new state the jets of the previous case would still run, held by their minimum
        // on time, and would mix with the new choice.
        state = EffectsState{};
        game = EffectRecorder{};
        settings.thrusters.maxJets = c.maxJets;
        frame(c.demands);
        EXPECT_EQ(running(), c.expected);
    }
}

TEST_F(Jets, TheSwitchPlatformHasItsOwnLimits) {
    switchPlatform = true;  // MaxJetsSwitch 4, JetStartsPerSSwitch 12
    frame(kAllOn);
    // Twelve starts a second would allow all ten, so it is the limit on running jets that stops at
    // four.
    EXPECT_EQ(running(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(Jets, StartsBeyondTheRateWaitForTheNextSecond) {
    settings.thrusters.jetStartsPerS = 4;
    frame(kAllOn);
    EXPECT_EQ(running().size(), 4u);
    frames(58, kAllOn);  // 0.98 s: the first four starts are still within the last second
    EXPECT_EQ(running().size(), 4u);
    // The last of these frames comes 61 frames after the first starts, about 1.017 s, so those
    // four have left the window and four more may start.
    frames(3, kAllOn);  // a start exactly a second ago still counts
    EXPECT_EQ(running().size(), 8u);
}

struct OffCase {
    const char* name;
    float offDelayS;
    float minOnS;
    float demandFramesS;  // [s] the demand stays up this long
    float offAfterS;      // [s] from the start, when the jet is seen off
};

TEST_F(Jets, AJetStaysForTheOffDelayAndAtLeastTheMinimumOnTime) {
    // The jet ends when both waits are over. A one-frame blip with a 0.15 s delay is held to 0.3 s
    // by the minimum; with a 0.5 s delay and a 0.1 s minimum the delay decides. After a full
    // second of demand the minimum is long past, which leaves 1.0 + 0.15 s.
    const OffCase cases[] = {
        {"the minimum on time holds a blip", 0.15f, 0.3f, kDt, 0.3f},
        {"the off delay outlasts the minimum", 0.5f, 0.1f, kDt, 0.5f + kDt},
        {"after a long demand only the off delay", 0.15f, 0.3f, 1.0f, 1.0f + 0.15f},
    };
    for (const OffCase& c : cases) {
        SCOPED_TRACE(c.name);
        state = EffectsState{};
        game = EffectRecorder{};
        settings.thrusters.offDelay = c.offDelayS;
        settings.thrusters.jetMinOnS = c.minOnS;
        float t = 0.0f;
        float offAt = -1.0f;
        // The 3 s cap ends the loop if the jet never stops; offAt then stays at -1 and the check
        // below fails.
        while (t < 3.0f && offAt < 0.0f) {
            // The margin absorbs the rounding in the summed t. Without it, a sum just below 1.0
            // after 60 frames would add one more frame of demand.
            frame({t < c.demandFramesS - 1e-4f ? 1.0f : 0.0f});
            t += kDt;
            if (!state.jets[0].running) offAt = t;
        }
        // The time is read after t has moved on, so it is one frame later than the frame that
        // stopped the jet. For the first case that makes about 0.317 s, give or take one and a
        // half frames.
        EXPECT_NEAR(offAt, c.offAfterS + kDt, 1.5f * kDt);
        EXPECT_EQ(game.count("stop"), 1u);
    }
}

TEST_F(Jets, ARestartStartsTheFreshEffectBeforeStoppingTheOldOne) {
    settings.thrusters.jetRestartS = 1.0f;
    frame({1.0f});
    const uint32_t first = state.jets[0].handle;
    game.calls.clear();
    frames(61, {1.0f});
    // With the first start cleared from the record, 61 frames hold exactly one restart at a period
    // of 1 s: one start and one stop. Starting first leaves no gap in the jet, but the pool must
    // hold both loops for a moment.
    ASSERT_EQ(game.calls.size(), 2u);
    // The recorder hands out handles in sequence, so the fresh effect is the old handle plus one.
    EXPECT_EQ(game.calls[0], "start shot_directed_steam " + std::to_string(first + 1));
    EXPECT_EQ(game.calls[1], "stop " + std::to_string(first));
    EXPECT_EQ(state.jets[0].handle, first + 1);
    EXPECT_EQ(game.linesStartingWith("JET~ T1 old="), 1u);
    EXPECT_EQ(state.session.restarts, 1u);
}

TEST_F(Jets, ARefusedStartIsRetriedHalfASecondLater) {
    game.limit = 0;
    frame({1.0f});
    EXPECT_EQ(game.lines.back(),
              "JET+ T1 FAIL h=0 fx=shot_directed_steam (game effect pool full or unknown effect; retry 0.5 s)");
    frames(29, {1.0f});
    // Refused starts are recorded with the same "start" prefix, so this counts attempts and not
    // successes.
    EXPECT_EQ(game.count("start"), 1u) << "no retry within 0.5 s";
    game.limit = 64;
    // Frames 30 and 31 after the refusal bracket the 0.5 s retry. The pool was opened before them,
    // so the single retry succeeds and the failure count stays at one.
    frames(2, {1.0f});
    EXPECT_EQ(game.count("start"), 2u);
    EXPECT_EQ(running(), (std::vector<int>{1}));
    EXPECT_EQ(state.session.failures, 1u);
}

TEST_F(Jets, StoppingAllGivesEveryLoopBackWithItsExitLine) {
    strcpy(settings.thrusters.trailEffect, "ambient_steam_exhaust");
    frames(3, kAllOn);
    EXPECT_EQ(game.live.size(), 12u) << "ten jets and two trails";
    stopAllEffects(state, settings, true, true, game.effectCalls(), game.effectLog());
    EXPECT_TRUE(game.live.empty());
    EXPECT_EQ(game.linesStartingWith("JET- T"), 10u);
    EXPECT_EQ(game.linesStartingWith("TRAIL- "), 2u);
    // rfind with position 0 tests whether the line starts with this text. maxLive counts jets
    // alone: it is 10 although twelve loops were live with the trails.
    EXPECT_EQ(game.lines.back().rfind("JETS session: start=10 ok=10 fail=0 restart=0 maxLive=10 trails=2", 0), 0u);
    // The session line is written last, so the line before it is the last exit line.
    EXPECT_NE(game.lines[game.lines.size() - 2].find(" (exit)"), std::string::npos);
}

TEST_F(Jets, TrailsFollowTheirJetsAndLingerForTheirOffDelay) {
    strcpy(settings.thrusters.trailEffect, "ambient_steam_exhaust");
    const std::vector<float> liftOnly = {0, 0, 0, 0, 1, 1, 1, 1};
    frame(liftOnly);
    EXPECT_FALSE(state.trails[0].running);
    EXPECT_TRUE(state.trails[1].running);
    // The lift jets stop after their off delay; the trail 0.6 s after that.
    float t = 0.0f;
    while (state.trails[1].running && t < 3.0f) {
        frame(kAllOff);
        t += kDt;
    }
    // The two waits follow each other: about 0.3 s until the lift jets end, then 0.6 s for the
    // trail, 0.9 s in all.
    EXPECT_NEAR(t, 0.3f + 0.6f, 3 * kDt);
}

TEST_F(Jets, OnlyOneTrailOnTheSwitchAndTheRunningOneKeepsItsPlace) {
    strcpy(settings.thrusters.trailEffect, "ambient_steam_exhaust");
    switchPlatform = true;
    // T5 alone gives the single trail place to the lift group. When T1 joins in the next frame,
    // the boost trail comes first in the array but must not take that place, or the trails would
    // swap while both groups burn.
    frame({0, 0, 0, 0, 1});
    frame({1, 0, 0, 0, 1});
    EXPECT_FALSE(state.trails[0].running);
    EXPECT_TRUE(state.trails[1].running);
}

TEST_F(Jets, LightsShowAtNightUnlessDaytimeIsAsked) {
    settings.thrusters.lightsDaytime = false;
    struct {
        int hour;
        bool lit;
    } cases[] = {{22, true}, {12, false}, {5, true}, {6, false}, {19, false}, {20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        state = EffectsState{};
        game = EffectRecorder{};
        game.hour = c.hour;
        // T1 and T5 each light their group, so three lit frames give 2 x 3 = 6 lights. The hours
        // in the table pin both edges of the night: 20 and 5 are lit, 19 and 6 are not.
        frames(3, {1.0f, 0, 0, 0, 1.0f});
        EXPECT_EQ(game.hourAsked, 1) << "once a second";
        EXPECT_EQ(game.lights.size(), c.lit ? 6u : 0u) << "a boost and a lift light each frame";
    }
}

TEST_F(Jets, PuffsComeEveryPuffEveryMetresAtTheOneShotRate) {
    strcpy(settings.thrusters.puffEffect, "bang_dusty");
    verifyEffectSettings(checks, settings, game.effectLog());
    speed = 30.0f;  // 6 m every 0.2 s; 4 puffs a second at most
    frames(120, {1.0f});
    const size_t puffs = game.count("trigger bang_dusty");
    // Two seconds at 4 puffs a second make about 8; one either way is allowed for where the first
    // puff falls.
    EXPECT_GE(puffs, 7u);
    EXPECT_LE(puffs, 9u);
}

struct RefusalCase {
    const char* name;
    std::vector<bool> results;
    bool offAtEnd;
    float pauseAtEnd;
    std::string lastLine;
};

TEST_F(Jets, RefusedOneShotsPauseAndTheThirdInARowSwitchesTheKindOff) {
    const OneShotKind kPop{"POP", "pops"};
    const RefusalCase cases[] = {
        {"one refusal pauses", {false}, false, 2.0f,
         "POP FAIL fx=bang_dusty: TRIGGER_PTFX refused it (game effect pool full?); pops paused 2 s (1/3)"},
        {"a success in between starts the count again", {false, false, true, false}, false, 2.0f,
         "POP FAIL fx=bang_dusty: TRIGGER_PTFX refused it (game effect pool full?); pops paused 2 s (1/3)"},
        {"three in a row", {false, false, false}, true, 2.0f,
         "POP FAIL fx=bang_dusty: TRIGGER_PTFX refused it 3 times in a row; pops off until the config is reloaded"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        OneShotTracker tracker;
        game.lines.clear();
        // No time passes between the results, so the pause is still the full 2 s at the end of
        // each case. In the second case the success clears two refusals, and the next one counts
        // as 1/3 again, not as the third.
        for (bool ok : c.results) recordOneShotResult(tracker, ok, "bang_dusty", kPop, true, game.effectLog());
        EXPECT_EQ(tracker.off, c.offAtEnd);
        EXPECT_FLOAT_EQ(tracker.pauseS, c.pauseAtEnd);
        ASSERT_FALSE(game.lines.empty());
        EXPECT_EQ(game.lines.back(), c.lastLine);
    }
}

TEST_F(Jets, ARefusedPuffPausesPuffsForTwoSecondsOnly) {
    strcpy(settings.thrusters.puffEffect, "bang_dusty");
    verifyEffectSettings(checks, settings, game.effectLog());
    speed = 30.0f;
    game.refuseOneShots = 1;
    int frameOfRefusal = -1;
    // The distance flown decides when the first puff comes, so the test looks for that frame
    // instead of assuming it.
    for (int i = 0; i < 60 && frameOfRefusal < 0; ++i) {
        frame({1.0f});
        if (game.count("trigger") > 0) frameOfRefusal = i;
    }
    ASSERT_GE(frameOfRefusal, 0);
    ASSERT_EQ(game.linesStartingWith("PUFF FAIL fx=bang_dusty"), 1u);
    frames(114, {1.0f});  // 1.9 s
    EXPECT_EQ(game.count("trigger"), 1u) << "paused";
    // Together with the 114 frames before, this makes 144 frames or 2.4 s, past the 2 s pause.
    frames(30, {1.0f});
    EXPECT_GE(game.count("trigger"), 2u) << "puffs come again once the pause has run out";
    EXPECT_FALSE(checks.puffs.off);
}

TEST_F(Jets, ARefusedPopPausesPopsForTwoSecondsOnly) {
    popFrameNearTheGround();
    // A hop: its pop timer runs, then runs out.
    auto hop = [&] {
        // A pop comes when the timer falls from a running value to zero, so one hop takes two
        // steps: one with 0.2 s left and one with none.
        popsStep(state, checks, lastFrame, 0.2f, game.effectCalls(), game.effectLog());
        popsStep(state, checks, lastFrame, 0.0f, game.effectCalls(), game.effectLog());
    };
    auto wait = [&](float seconds) {
        // Steps with a timer that stays at zero trigger nothing, but they let the pause and the
        // lifetime of the last pop run down.
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i)
            popsStep(state, checks, lastFrame, 0.0f, game.effectCalls(), game.effectLog());
    };
    game.refuseOneShots = 1;
    hop();
    ASSERT_EQ(game.count("trigger bang_dusty"), 1u);
    ASSERT_EQ(game.linesStartingWith("POP FAIL fx=bang_dusty"), 1u);
    wait(3.0f);  // past the pause and the effect's 2.5 s lifetime
    hop();
    EXPECT_EQ(game.count("trigger bang_dusty"), 2u) << "the next hop pops again";
    EXPECT_EQ(game.linesStartingWith("POP FAIL"), 1u);
}

TEST_F(Jets, OnlyVerifiedOneShotsMayTrigger) {
    const OneShotKind kPuff{"PUFF", "puffs"};
    OneShotTracker tracker;
    // The name is accepted in mixed case, so the check ignores case.
    EXPECT_TRUE(verifyOneShot(tracker, "BANG_Concrete", kPuff, "[Thrusters] PuffEffect", game.effectLog()));
    // An empty name is turned down without a log line, unlike an unknown name, which also switches
    // the kind off.
    EXPECT_FALSE(verifyOneShot(tracker, "", kPuff, "[Thrusters] PuffEffect", game.effectLog()));
    EXPECT_TRUE(game.lines.empty());
    EXPECT_FALSE(verifyOneShot(tracker, "smoke_big", kPuff, "[Thrusters] PuffEffect", game.effectLog()));
    EXPECT_TRUE(tracker.off);
    ASSERT_EQ(game.lines.size(), 1u);
    EXPECT_EQ(game.lines[0],
              "PUFF off: [Thrusters] PuffEffect=smoke_big is not a verified one-shot effect: puffs off (TRIGGER_PTFX "
              "would leak a game effect instance per call)");
    // The rate times the effect's lifetime comes to 32: 12.8 x 2.5 s for bang_dusty and 3.5556 x 9
    // s for ped_breath. A name that isn't listed gets the lowest rate of these four.
    EXPECT_NEAR(oneShotMaxPerS("bang_dusty"), 12.8f, 1e-4f);
    EXPECT_NEAR(oneShotMaxPerS("ped_breath"), 3.5556f, 1e-4f);
    EXPECT_NEAR(oneShotMaxPerS("bang_concrete"), 6.6667f, 1e-4f);
    EXPECT_NEAR(oneShotMaxPerS("anything"), 2.1333f, 1e-4f);
}

TEST_F(Jets, ThePopComesOnceWhenTheHopsTimerRunsOutNearTheGround) {
    popFrameNearTheGround();
    popsStep(state, checks, lastFrame, 0.2f, game.effectCalls(), game.effectLog());
    EXPECT_EQ(game.count("trigger"), 0u);
    popsStep(state, checks, lastFrame, 0.0f, game.effectCalls(), game.effectLog());
    // The timer stays at zero here, so this step must not pop a second time.
    popsStep(state, checks, lastFrame, 0.0f, game.effectCalls(), game.effectLog());
    EXPECT_EQ(game.count("trigger bang_dusty"), 1u);
    // High above the ground: no pop.
    lastFrame.position.z = 4.0f;
    popsStep(state, checks, lastFrame, 0.1f, game.effectCalls(), game.effectLog());
    popsStep(state, checks, lastFrame, 0.0f, game.effectCalls(), game.effectLog());
    EXPECT_EQ(game.count("trigger"), 1u);
}

TEST_F(Jets, JetLinesNeedLogJetsAndAreLimitedToFortyASecond) {
    // A restart every 0.05 s, or three frames, for ten jets keeps the start limit of 60 a second
    // busy and produces more than forty lines a second.
    settings.thrusters.jetRestartS = 0.05f;
    settings.thrusters.jetStartsPerS = 60;
    frames(60, kAllOn);
    // The prefix also matches the line about suppressed lines, so 41 leaves room for one beside
    // the forty.
    EXPECT_LE(game.linesStartingWith("JET"), 41u);
    frame(kAllOn);
    EXPECT_EQ(game.linesStartingWith("JET lines suppressed: "), 1u);

    // Only the recorder is new. The jets go on restarting from the kept state, so there is still
    // something to log when the switch is off.
    game = EffectRecorder{};
    settings.debug.logJets = false;
    frames(10, kAllOn);
    EXPECT_TRUE(game.lines.empty());
}

TEST_F(Jets, TheSummaryLineComesEverySummaryPeriod) {
    settings.debug.jetSummaryS = 1.0f;
    frame(kAllOn);
    // Only the summary's clock advances here. 61 frames pass the 1 s period once, and as this
    // first period holds everything so far, its counts equal the totals.
    for (int i = 0; i < 61; ++i) jetSummaryStep(state, settings, kDt, game.effectLog());
    ASSERT_EQ(game.linesStartingWith("JETS 1s: "), 1u);
    EXPECT_EQ(game.lines.back(),
              "JETS 1s: start=10 ok=10 fail=0 restart=0 stop=0 live=10 trails=0 puffs=0 pops=0 dust=0 | total "
              "start=10 ok=10 fail=0 restart=0 stop=0 live=10 trails=0 puffs=0 pops=0 dust=0");
}

// ---- demands and rotations ----

struct DemandCase {
    const char* name;
    JetInputs in;
    std::vector<float> demands;  // T1 ... T10
    std::vector<int32_t> reasons;
};

JetInputs inputs(float boost, float lift, Vec3 angular = {}, float lateral = 0.0f, int32_t side = 0) {
    JetInputs in;
    in.boostShare = boost;
    in.liftShare = lift;
    in.angularDv = angular;
    in.lateralShare = lateral;
    // The reference time turns a change of speed in one frame into an acceleration: a sideways
    // 0.05 over 1/60 s is 3, and divided by 6 it gives T9 a demand of 0.5.
    in.coupleRefS = kDt;
    in.oneSideJet = side;
    in.oneSideMinDemand = side != 0 ? kOneSideJetMinDemand : 0.0f;
    return in;
}

TEST(NozzleDemands, FollowTheSharesTheCoupleAndTheSidewaysPush) {
    constexpr int B = kJetReasonBoost, L = kJetReasonLift, C = kJetReasonCouple, S = kJetReasonLateral, N = kJetReasonNone;
    JetInputs vent = inputs(0, 0);
    vent.forcedMask = kAllNozzlesMask;
    vent.forcedDemand = kVentDemand;
    vent.forcedReason = kJetReasonVent;
    const DemandCase cases[] = {
        {"boost and lift shares", inputs(0.7f, 0.4f), {0.7f, 0.7f, 0.7f, 0.7f, 0.4f, 0.4f, 0.4f, 0.4f, 0, 0},
         {B, B, B, B, L, L, L, L, S, S}},
        {"shares are clamped", inputs(-1.0f, 1.5f), {0, 0, 0, 0, 1, 1, 1, 1, 0, 0}, {B, B, B, B, L, L, L, L, S, S}},
        // The front lift nozzles push the nose up; their thrust axis also
        // rolls, so 0.747 of a pure pitch change counts: 0.1 * 0.747 / dt / 12.
        {"a nose-up turn lights the front lift nozzles", inputs(0, 0, {0.1f, 0, 0}),
         {0, 0, 0, 0, 0.3737f, 0.3737f, 0, 0, 0, 0},
         {B, B, B, B, C, C, L, L, S, S}},
        {"a push to the right fires the left nozzle", inputs(0, 0, {}, 0.05f),
         {0, 0, 0, 0, 0, 0, 0, 0, 0.05f / kDt / 6.0f, 0}, {B, B, B, B, L, L, L, L, S, S}},
        {"one side only, at least 0.7", inputs(0, 0, {}, 0.0f, +1), {0, 0, 0, 0, 0, 0, 0, 0, 0.7f, 0},
         {B, B, B, B, L, L, L, L, S, N}},
        {"the vent forces all ten", vent, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f},
         {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
    };
    const Settings settings;
    for (const DemandCase& c : cases) {
        SCOPED_TRACE(c.name);
        NozzleDemand out[kNozzleCount];
        nozzleDemands(settings.nozzles, settings.physics.comOffset, c.in, out);
        for (int n = 0; n < kNozzleCount; ++n) {
            EXPECT_NEAR(out[n].demand, c.demands[n], 1e-3f) << "T" << n + 1;
            // An idle nozzle keeps the reason of its group even at zero demand. Only the nozzle
            // shut out by a one-sided push reports none, as T10 does when T9 fires alone.
            EXPECT_EQ(out[n].reason, c.reasons[n]) << "T" << n + 1;
        }
    }
}

TEST(EffectRotation, PointsTheEffectsAxisAlongTheNozzle) {
    struct {
        Vec3 direction;
        int32_t axis;
        Vec3 expected;
    } cases[] = {
        {{0, -1, 0}, 2, {90, 0, 0}},    // boost nozzles, backwards
        {{0, 0, -1}, 2, {180, 0, 0}},   // lift nozzles, down
        {{-1, 0, 0}, 2, {90, 0, -90}},  // left lateral
        {{1, 0, 0}, 2, {90, 0, 90}},
        {{0, 0, 1}, 2, {0, 0, 0}},      // straight up: no heading to take
        {{0, 1, 0}, 0, {0, 0, 0}},
        {{0, 1, 0}, 1, {0, 0, 180}},
        {{1, 0, 0}, 4, {0, 0, 0}},
        {{0, 0, -1}, 4, {0, 90, 0}},
        {{0, 0, -1}, 9, {0, 90, 0}},    // above 5 is 4
        {{0, 0, 0}, 2, {90, 0, 0}},  // no direction: no heading either
    };
    // Rows with zero rotation show which way the effect points by itself: +y for axis 0, +z for
    // axis 2 and +x for axis 4. Axis 1 is -y, so it needs a half turn to face +y.
    for (const auto& c : cases) {
        const Vec3 r = effectRotation(c.direction, c.axis);
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << c.axis;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << c.axis;
        // -180 and 180 degrees are the same heading, so both are compared as 180.
        EXPECT_NEAR(std::fabs(r.z) == 180.0f ? 180.0f : r.z, c.expected.z, 1e-3f) << c.axis;
    }
}

}  // namespace
