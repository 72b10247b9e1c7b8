/*
 * Checks how the controls hint is chosen, drawn, timed and taken down, with the natives resolved
 * to the recording double. `decideHint` picks the game's own help label or the literal lines and
 * stores the choice in `HudState`; `hintUpkeep` then counts it down and draws it, and `clearHint`
 * removes it. Two paths lead to a decision: a request served by `serveHintRequest`, and the
 * pending flag of a car session handled by `sessionHintStep`. While a session exists, a request is
 * handed to that flag instead of being decided at once. Most tests look at the HUD state, the
 * recorded calls and the log lines together.
 */
#include "hud/hints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fake_hud_game.h"
#include "hud/hint_texts.h"

namespace hud_test {
namespace {

// Values of `settings.hud.hintMode`. This one prefers the game's label and falls back to the
// literal lines.
constexpr int32_t kModeGxtThenLiteral = 0;
// No fallback: without the label nothing is shown.
constexpr int32_t kModeGxtOnly = 1;
// The game is not even asked whether it has the label.
constexpr int32_t kModeLiteralOnly = 2;

// Compared character for character with what is drawn, so a change to these lines in the hint
// texts has to be made here too.
const char* const kV11KeyboardLines[] = {
    "Skyvette (in this car only): K turns the systems on/off, U wing mode",
    "E: jump (hold = keeps rising, let go = drop), E E = hover; in the air E = jets again",
    "Hold R = boost, R R = 180 (R R R = 360). Hold Q in the air = tricks; still: Space + A/D turns",
};

// With the default [Pad] Aerial (none), whatever the scheme.
const char* const kDefaultKeyboardLines[] = {
    "Skyvette (in this car only): K turns the systems on/off, U wing mode",
    "E: hop, E E = fly; flying: W up, S down, E jumps up, E E = drop. Hold Space: hover/drift",
    "In the air: R or Q Q = flip / roll (steer or lean to aim). Spin, boost: Skyvette.ini",
};

// Adds the inputs that the tick would hand to the hint code. The helpers read the fixture's fields
// when they are called, so a test changes a field first and builds the frame after.
class HintsTest : public HudFixture {
protected:
    // Availability is worked out from `natives` on each call, so a `makeMissing` earlier in the
    // test is seen. The values are positional: platform, hint group, HUD group.
    HintConditions conditions(bool platformIsSwitch = false) const {
        return {platformIsSwitch, isGroupAvailable(natives, FeatureGroup::Hint),
                isGroupAvailable(natives, FeatureGroup::Hud)};
    }
    HintResult decide(bool askedFor = false) { return decideHint(hud, natives, settings, conditions(), askedFor); }

    // Leaves a literal hint on screen and an empty call record, so a test counts just its own
    // calls. A failed ASSERT here ends this helper, not the test that called it.
    void showLiteralHint() {
        settings.hud.hintMode = kModeLiteralOnly;
        ASSERT_EQ(decide(), HintResult::Literal);
        game.calls.clear();
    }
    // The same for the game's help text, which needs the label to exist in the double and a mode
    // that may use it.
    void showGxtHint() {
        game.labels.insert("SV_V9_KB");
        ASSERT_EQ(decide(), HintResult::Gxt);
        game.calls.clear();
    }

    // A null `sessionHintPending` means there is no car session, and the request is then decided
    // on the spot.
    HintRequestFrame requestFrame(bool gated = false, bool* sessionHintPending = nullptr) const {
        return {conditions(), gated, kidsDrive, sessionHintPending};
    }
    // The defaults describe a driver in a sampled car, the state in which a pending hint may be
    // decided.
    SessionHintFrame sessionFrame(bool hudSuppressed = false) const {
        return {conditions(), hudSuppressed, driving, carSampled, kidsDrive};
    }

    // Runs the hint upkeep until the hint is gone; the number of frames that
    // drew the literal lines.
    int framesDrawnUntilCleared(float dt) {
        int drawn = 0;
        // The cap of 2000 frames ends the loop if the hint is never cleared; the caller's frame
        // count then fails instead of the test hanging.
        for (int frame = 0; frame < 2000 && (hud.literalHint != nullptr || hud.hintLabel != nullptr); ++frame) {
            const size_t before = game.count(MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING);
            hintUpkeep(hud, natives, settings, dt, true);
            // A frame counts once however many lines it draws.
            if (game.count(MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING) > before) ++drawn;
        }
        return drawn;
    }

    // Plain inputs for the frames built above; tests change them between steps.
    bool kidsDrive = false;
    bool driving = true;
    bool carSampled = true;
};

// ---- Deciding the hint ----

TEST_F(HintsTest, HintFeatureOffShowsNothingUnlessAskedFor) {
    settings.features.hint = false;

    EXPECT_EQ(decide(false), HintResult::Nothing);
    // With the feature off the decision stops before any native is called, so not even the label
    // is looked up.
    EXPECT_TRUE(game.calls.empty());
    EXPECT_EQ(hud.literalHint, nullptr);

    // Being asked for overrides the feature switch. The double has no label here, so the default
    // mode ends at the literal text.
    EXPECT_EQ(decide(true), HintResult::Literal);
}

TEST_F(HintsTest, GameLabelIsPrintedAsHelpAndTimed) {
    settings.hud.hintSeconds = 12.0f;
    game.labels.insert("SV_V9_KB");

    EXPECT_EQ(decide(), HintResult::Gxt);

    const std::vector<Call> prints = game.callsTo(MainNative::PRINT_HELP);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].texts[0], "SV_V9_KB");
    EXPECT_STREQ(hud.hintLabel, "SV_V9_KB");
    // Only one kind of hint is held at a time: the label and the literal text exclude each other.
    EXPECT_EQ(hud.literalHint, nullptr);
    EXPECT_FLOAT_EQ(hud.hintSecondsLeft, 12.0f);
}

TEST_F(HintsTest, LabelNamesTheVariantAndThePlatformInUse) {
    struct Case {
        int32_t aerialScheme;
        bool holdClimb;
        bool platformIsSwitch;
        bool usingController;
        const char* label;
    };
    // The scheme picks the variant: 1 and 2 give V9 whatever `holdClimb` says, and 3 gives V10, or
    // V11 with `holdClimb`. The platform picks the ending: Switch gives JC even with a controller
    // in use, otherwise it is PAD or KB.
    const Case cases[] = {
        {1, false, false, false, "SV_V9_KB"},  {2, true, false, true, "SV_V9_PAD"},
        {3, false, true, false, "SV_V10_JC"},  {3, false, false, true, "SV_V10_PAD"},
        {3, true, false, false, "SV_V11_KB"},  {3, true, true, true, "SV_V11_JC"},
    };
    for (const Case& c : cases) {
        settings.input.aerialScheme = c.aerialScheme;
        settings.hop.holdClimb = c.holdClimb;
        game.usingController = c.usingController;
        game.calls.clear();

        decideHint(hud, natives, settings, conditions(c.platformIsSwitch), false);

        // No label exists in the double, so each case asks for its label once and then falls back
        // to the literal text filed under the same label.
        const std::vector<Call> asked = game.callsTo(MainNative::DOES_TEXT_LABEL_EXIST);
        ASSERT_EQ(asked.size(), 1u) << c.label;
        EXPECT_EQ(asked[0].texts[0], c.label);
        ASSERT_NE(hud.literalHint, nullptr);
        EXPECT_STREQ(hud.literalHint->label, c.label);
    }
}

TEST_F(HintsTest, MissingPadQueryFallsBackToTheKeyboardText) {
    makeMissing(MainNative::IS_USING_CONTROLLER);
    // The double would answer yes, but the query cannot be made, so the answer must not matter.
    game.usingController = true;

    decide();

    ASSERT_NE(hud.literalHint, nullptr);
    EXPECT_STREQ(hud.literalHint->label, "SV_V9_KB");
}

TEST_F(HintsTest, HintModeDecidesBetweenTheGameLabelAndTheLiteralText) {
    struct Case {
        int32_t mode;
        bool gameHasLabel;
        HintResult result;
    };
    const Case cases[] = {
        {kModeGxtThenLiteral, true, HintResult::Gxt}, {kModeGxtThenLiteral, false, HintResult::Literal},
        {kModeGxtOnly, true, HintResult::Gxt},        {kModeGxtOnly, false, HintResult::Nothing},
        {kModeLiteralOnly, true, HintResult::Literal}, {kModeLiteralOnly, false, HintResult::Literal},
    };
    for (const Case& c : cases) {
        hud = HudState{};
        // Assigns over the same object, so the active-game pointer set in `SetUp` stays valid
        // while labels and recorded calls start empty.
        game = FakeHudGame{};
        settings.hud.hintMode = c.mode;
        if (c.gameHasLabel) game.labels.insert("SV_V9_KB");

        EXPECT_EQ(decide(), c.result) << "mode " << c.mode << " label " << c.gameHasLabel;
        EXPECT_EQ(game.count(MainNative::PRINT_HELP), c.result == HintResult::Gxt ? 1u : 0u);
        EXPECT_EQ(hud.literalHint != nullptr, c.result == HintResult::Literal);
        if (c.mode == kModeLiteralOnly) {
            EXPECT_EQ(game.count(MainNative::DOES_TEXT_LABEL_EXIST), 0u);
        }
        if (c.result == HintResult::Nothing) {
            // A decision for nothing must leave no time running, or upkeep would count down a hint
            // that does not exist.
            EXPECT_EQ(hud.hintSecondsLeft, 0.0f);
        }
    }
}

TEST_F(HintsTest, WithoutTheHintGroupTheLiteralTextIsUsed) {
    game.labels.insert("SV_V9_KB");
    // Losing one native marks its whole group as missing, and the game's label is then not looked
    // up at all.
    makeMissing(MainNative::PRINT_HELP);

    EXPECT_EQ(decide(), HintResult::Literal);
    EXPECT_EQ(game.count(MainNative::DOES_TEXT_LABEL_EXIST), 0u);
}

TEST_F(HintsTest, HelpTextIsOnlyPrintedWhenItCanBeTakenOffAgain) {
    game.labels.insert("SV_V9_KB");
    for (MainNative needed : {MainNative::CLEAR_HELP, MainNative::IS_THIS_HELP_MESSAGE_BEING_DISPLAYED}) {
        // Starts from fresh natives and resolves them again, so the address removed in the
        // previous round is back.
        natives = NativeAccess{};
        SetUp();
        // Unlike `makeMissing`, this leaves the group mask alone. The decision therefore has to
        // look at the addresses themselves before it prints a text it could not remove.
        natives.main.addresses[static_cast<uint32_t>(needed)] = nullptr;  // group still reported whole

        EXPECT_EQ(decide(), HintResult::Literal) << nativeSlot(needed).name;
        EXPECT_EQ(game.count(MainNative::PRINT_HELP), 0u);
    }
}

TEST_F(HintsTest, WithoutTheHudGroupAndWithoutTheLabelNothingIsShown) {
    makeMissing(MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING);

    // The default mode finds no label and turns to the literal text, which cannot be drawn without
    // the HUD group, so no hint is stored either.
    EXPECT_EQ(decide(), HintResult::Nothing);
    EXPECT_EQ(hud.literalHint, nullptr);
}

TEST_F(HintsTest, NewerHintTakesTheOldHelpTextOffScreen) {
    showGxtHint();
    settings.hud.hintMode = kModeLiteralOnly;

    EXPECT_EQ(decide(), HintResult::Literal);

    // The old help text belongs to the game's display and would stay beside the new lines if only
    // the HUD state were overwritten.
    EXPECT_EQ(game.count(MainNative::CLEAR_HELP), 1u);
    EXPECT_EQ(hud.hintLabel, nullptr);
    EXPECT_TRUE(game.helpShown.empty());
}

// ---- Clearing ----

TEST_F(HintsTest, ClearingRemovesOnlyAHelpTextTheGameStillShows) {
    showGxtHint();
    // Stands for a help text that replaced the hint's own in the meantime.
    game.helpShown = "SOMEONE_ELSES_HELP";

    clearHint(hud, natives);

    EXPECT_EQ(game.count(MainNative::CLEAR_HELP), 0u);
    EXPECT_EQ(game.helpShown, "SOMEONE_ELSES_HELP");
    // The hint's state is forgotten in either case; just the call that would wipe the other text
    // is left out.
    EXPECT_EQ(hud.hintLabel, nullptr);
    EXPECT_EQ(hud.hintSecondsLeft, 0.0f);
}

TEST_F(HintsTest, ClearingALiteralHintCallsNoNative) {
    showLiteralHint();

    clearHint(hud, natives);

    // Literal lines are drawn anew each frame, so forgetting them is enough to make them vanish.
    EXPECT_TRUE(game.calls.empty());
    EXPECT_EQ(hud.literalHint, nullptr);
    EXPECT_EQ(hud.hintSecondsLeft, 0.0f);
}

// ---- Upkeep ----

TEST_F(HintsTest, LiteralOnlyHintDrawsTheThreeV11KeyboardLinesForHintSeconds) {
    settings.hud.hintMode = kModeLiteralOnly;
    settings.pad.aerial = 0x1000;  // the V11 lines describe the aerial button
    settings.input.aerialScheme = 3;
    settings.hop.holdClimb = true;
    settings.hud.hintSeconds = 8.0f;
    settings.hud.font = 2;
    ASSERT_EQ(decide(), HintResult::Literal);

    // 0.0625 is 1/16 and exact in binary, so the countdown from 8 reaches zero on a whole frame
    // without rounding drift.
    hintUpkeep(hud, natives, settings, 0.0625f, true);

    const std::vector<Call> draws = game.callsTo(MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING);
    ASSERT_EQ(draws.size(), 3u);
    for (int line = 0; line < 3; ++line) {
        // The native takes two strings; the literal line is the second.
        EXPECT_EQ(draws[line].texts[1], kV11KeyboardLines[line]);
        EXPECT_FLOAT_EQ(draws[line].floats[0], 0.06f);
        // The three lines sit at 0.08, 0.112 and 0.144 from the top.
        EXPECT_FLOAT_EQ(draws[line].floats[1], 0.08f + 0.032f * static_cast<float>(line));
    }
    const std::vector<Call> scales = game.callsTo(MainNative::SET_TEXT_SCALE);
    ASSERT_EQ(scales.size(), 3u);
    EXPECT_FLOAT_EQ(scales[0].floats[0], 0.22f * 1.1f);
    EXPECT_FLOAT_EQ(scales[0].floats[1], 0.32f * 1.1f);
    EXPECT_EQ(game.callsTo(MainNative::SET_TEXT_FONT)[0].ints[0], 2);
    EXPECT_EQ(game.callsTo(MainNative::SET_TEXT_COLOUR)[0].ints, (std::vector<int32_t>{255, 255, 255, 255}));
    EXPECT_EQ(game.count(MainNative::SET_TEXT_CENTRE), 0u);

    // 8 s in frames of 1/16 s: the 128th frame ends the hint, the 127 before it draw.
    EXPECT_EQ(1 + framesDrawnUntilCleared(0.0625f), 127);
    EXPECT_EQ(hud.hintSecondsLeft, 0.0f);
}

// Without an aerial button the variants' lines promise controls the car does
// not have (boost, a spiral, charged jumps): the default controls' lines are
// drawn instead, under the variant's own label.
TEST_F(HintsTest, WithoutAnAerialButtonTheLiteralHintTellsTheDefaultControls) {
    struct Case {
        int32_t scheme;
        bool holdClimb;
        const char* label;
    };
    const Case cases[] = {{1, false, "SV_V9_KB"}, {2, false, "SV_V9_KB"}, {3, false, "SV_V10_KB"}, {3, true, "SV_V11_KB"}};
    for (const Case& c : cases) {
        // Fresh settings bring back the default of no aerial button, the condition this test is
        // about.
        settings = Settings{};
        settings.hud.hintMode = kModeLiteralOnly;
        settings.input.aerialScheme = c.scheme;
        settings.hop.holdClimb = c.holdClimb;
        game.calls.clear();
        ASSERT_EQ(decide(), HintResult::Literal) << c.label;
        // The label still names the chosen variant; only the lines under it are swapped.
        EXPECT_STREQ(hud.literalHint->label, c.label);
        hintUpkeep(hud, natives, settings, 0.0625f, true);
        const std::vector<Call> draws = game.callsTo(MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING);
        ASSERT_EQ(draws.size(), 3u) << c.label;
        for (int line = 0; line < 3; ++line) EXPECT_EQ(draws[line].texts[1], kDefaultKeyboardLines[line]) << c.label;
    }
    // The game's own help text keeps its label.
    settings = Settings{};
    // Once the game has the label, its own text is used and the swap of literal lines plays no
    // part.
    game.labels.insert("SV_V9_KB");
    ASSERT_EQ(decide(), HintResult::Gxt);
    EXPECT_STREQ(hud.hintLabel, "SV_V9_KB");
}

// The default lines fit the hint's width as the variants' own do.
TEST(HintTexts, TheDefaultControlsLinesAreNoLongerThanTheVariantsLines) {
    // The limit is taken from the variants' texts rather than fixed, so it moves with them. It
    // compares character counts, not drawn widths.
    size_t longest = 0;
    for (const auto& variant : kHintTexts)
        for (const HintText& text : variant)
            for (const char* line : text.lines) longest = std::max(longest, std::strlen(line));
    for (const auto& variant : kNoAerialHintTexts)
        for (const HintText& text : variant)
            for (const char* line : text.lines) EXPECT_LE(std::strlen(line), longest) << line;
}

TEST_F(HintsTest, UpkeepWithoutDrawingStillCountsDown) {
    showLiteralHint();

    // The last argument forbids drawing; the time must run on all the same, so the default 8 s
    // become 7.
    hintUpkeep(hud, natives, settings, 1.0f, false);

    EXPECT_TRUE(game.calls.empty());
    EXPECT_FLOAT_EQ(hud.hintSecondsLeft, 7.0f);
    EXPECT_NE(hud.literalHint, nullptr);
}

TEST_F(HintsTest, HelpTextIsTakenOffWhenItsTimeRunsOut) {
    settings.hud.hintSeconds = 1.0f;
    showGxtHint();

    // Leaves 0.4 s of the 1 s, so the help text must still be up; the second 0.6 s takes it below
    // zero.
    hintUpkeep(hud, natives, settings, 0.6f, true);
    EXPECT_EQ(game.count(MainNative::CLEAR_HELP), 0u);
    hintUpkeep(hud, natives, settings, 0.6f, true);

    EXPECT_EQ(game.count(MainNative::CLEAR_HELP), 1u);
    EXPECT_EQ(hud.hintLabel, nullptr);
    EXPECT_EQ(game.count(MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING), 0u);
}

TEST_F(HintsTest, ZeroHintSecondsForgetsTheHintWithoutDrawingIt) {
    settings.hud.hintSeconds = 0.0f;
    showLiteralHint();

    // The decision does store the hint even with no time to show it. The first upkeep then has to
    // drop it before the drawing step, or it would flash for one frame.
    hintUpkeep(hud, natives, settings, 0.05f, true);

    EXPECT_EQ(hud.literalHint, nullptr);
    EXPECT_TRUE(game.calls.empty());
}

// ---- The asked-for hint ("hint:show") ----

TEST_F(HintsTest, AskedForHintShowsEvenWithTheHintFeatureOff) {
    settings.features.hint = false;
    requestHint(hud);

    // Without a session pointer the request is decided within this call, and `recordLog` catches
    // the line it logs.
    serveHintRequest(hud, natives, settings, requestFrame(), &recordLog);

    EXPECT_FALSE(hud.hintRequested);
    EXPECT_NE(hud.literalHint, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"Hint shown (literal fallback, asked for)"}));
}

TEST_F(HintsTest, AskedForHintLogsItsOutcome) {
    struct Case {
        int32_t mode;
        bool gameHasLabel;
        const char* line;
    };
    const Case cases[] = {{kModeGxtThenLiteral, true, "Hint shown (GXT, asked for)"},
                          {kModeGxtThenLiteral, false, "Hint shown (literal fallback, asked for)"},
                          {kModeGxtOnly, false, "Hint off"}};
    // The HUD state is not reset between cases, so each decision also has to replace the hint left
    // by the one before.
    for (const Case& c : cases) {
        log.clear();
        game.labels.clear();
        if (c.gameHasLabel) game.labels.insert("SV_V9_KB");
        settings.hud.hintMode = c.mode;
        requestHint(hud);

        serveHintRequest(hud, natives, settings, requestFrame(), &recordLog);

        EXPECT_EQ(log, (std::vector<std::string>{c.line}));
    }
}

TEST_F(HintsTest, NothingHappensWithoutARequest) {
    serveHintRequest(hud, natives, settings, requestFrame(), &recordLog);

    EXPECT_TRUE(game.calls.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(HintsTest, GatingClearsALiteralHintAndKeepsTheRequest) {
    showLiteralHint();
    requestHint(hud);

    // A gated frame takes the shown hint down but does not use up the request, which the first
    // frame without gating then serves.
    serveHintRequest(hud, natives, settings, requestFrame(true), &recordLog);

    EXPECT_EQ(hud.literalHint, nullptr);
    EXPECT_TRUE(hud.hintRequested);
    EXPECT_TRUE(log.empty());

    serveHintRequest(hud, natives, settings, requestFrame(false), &recordLog);

    EXPECT_FALSE(hud.hintRequested);
    EXPECT_NE(hud.literalHint, nullptr);
}

TEST_F(HintsTest, KidsDriveWithoutKidsFlightRefusesTheAskedForHint) {
    kidsDrive = true;
    settings.rules.kidsFlight = false;
    requestHint(hud);

    serveHintRequest(hud, natives, settings, requestFrame(), &recordLog);

    // Refused, not postponed: the request is used up, so the hint does not pop up later when Kids
    // Drive ends.
    EXPECT_FALSE(hud.hintRequested);
    EXPECT_EQ(hud.literalHint, nullptr);
    EXPECT_TRUE(game.calls.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"Hint off (Kids Drive)"}));

    settings.rules.kidsFlight = true;
    requestHint(hud);
    // With flying allowed for kids the same request goes through, though Kids Drive is still on.
    serveHintRequest(hud, natives, settings, requestFrame(), &recordLog);
    EXPECT_NE(hud.literalHint, nullptr);
}

TEST_F(HintsTest, LogLinesNeedDebugLog) {
    settings.debug.log = false;
    requestHint(hud);

    serveHintRequest(hud, natives, settings, requestFrame(), &recordLog);

    // The setting silences the log line alone; the hint itself is still decided and stored.
    EXPECT_NE(hud.literalHint, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(HintsTest, AskedForWhileDrivingIsDecidedByTheNextSessionFrame) {
    settings.features.hint = false;
    bool sessionHintPending = false;
    requestHint(hud);

    // With a session the request is only passed on: the pending flag makes the session decide
    // again, and `hintAskedFor` remembers that the feature switch is to be ignored.
    serveHintRequest(hud, natives, settings, requestFrame(false, &sessionHintPending), &recordLog);

    EXPECT_TRUE(sessionHintPending);
    EXPECT_TRUE(hud.hintAskedFor);
    EXPECT_FALSE(hud.hintRequested);
    EXPECT_TRUE(game.calls.empty());
    EXPECT_TRUE(log.empty());

    sessionHintStep(hud, natives, settings, sessionFrame(), sessionHintPending, &recordLog);

    EXPECT_FALSE(sessionHintPending);
    EXPECT_FALSE(hud.hintAskedFor);
    EXPECT_NE(hud.literalHint, nullptr);
    // The session step logs its usual line, without "asked for", although a request started it.
    EXPECT_EQ(log, (std::vector<std::string>{"Hint shown (literal fallback)"}));
}

// ---- The once-per-session decision ----

TEST_F(HintsTest, EntryHintIsDecidedOnceAndLogged) {
    game.labels.insert("SV_V9_KB");
    bool sessionHintPending = false;
    beginSessionHint(hud, sessionHintPending);

    sessionHintStep(hud, natives, settings, sessionFrame(), sessionHintPending, &recordLog);
    // The second step finds the pending flag cleared, so it neither prints nor logs again.
    sessionHintStep(hud, natives, settings, sessionFrame(), sessionHintPending, &recordLog);

    EXPECT_EQ(game.count(MainNative::PRINT_HELP), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"Hint shown (GXT)"}));
}

TEST_F(HintsTest, EntryHintWithTheHintFeatureOffShowsNothing) {
    settings.features.hint = false;
    bool sessionHintPending = false;
    beginSessionHint(hud, sessionHintPending);

    sessionHintStep(hud, natives, settings, sessionFrame(), sessionHintPending, &recordLog);

    // A decision for nothing is still a decision; a flag left set would log "Hint off" on each
    // following frame.
    EXPECT_FALSE(sessionHintPending);
    EXPECT_EQ(hud.literalHint, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"Hint off"}));
}

TEST_F(HintsTest, EntryHintWaitsForTheDriverAndTheCarSample) {
    bool sessionHintPending = true;
    // Each condition is withheld in turn, so a step that checked only one of them would decide too
    // early.
    driving = false;
    sessionHintStep(hud, natives, settings, sessionFrame(), sessionHintPending, &recordLog);
    driving = true;
    carSampled = false;
    sessionHintStep(hud, natives, settings, sessionFrame(), sessionHintPending, &recordLog);

    EXPECT_TRUE(sessionHintPending);
    EXPECT_TRUE(game.calls.empty());

    carSampled = true;
    sessionHintStep(hud, natives, settings, sessionFrame(), sessionHintPending, &recordLog);
    EXPECT_FALSE(sessionHintPending);
    EXPECT_NE(hud.literalHint, nullptr);
}

TEST_F(HintsTest, SuppressedFrameClearsTheHintAndTheDecisionWaits) {
    showLiteralHint();
    bool sessionHintPending = true;

    // Suppression acts on the hint already shown and holds the new decision back, so the entry
    // hint can still appear once the overlays return.
    sessionHintStep(hud, natives, settings, sessionFrame(true), sessionHintPending, &recordLog);

    EXPECT_EQ(hud.literalHint, nullptr);
    EXPECT_TRUE(sessionHintPending);
    EXPECT_TRUE(log.empty());
}

TEST_F(HintsTest, KidsDriveEntryHintLines) {
    struct Case {
        bool kidsFlight;
        bool featureHint;
        const char* line;
        bool shown;
    };
    // Under Kids Drive the hint needs both `kidsFlight` and the hint feature. If either is off,
    // the line names Kids Drive, even where the feature switch alone would have sufficed.
    const Case cases[] = {{false, true, "Hint off (Kids Drive)", false},
                          {true, false, "Hint off (Kids Drive)", false},
                          {true, true, "Hint shown (literal fallback)", true}};
    kidsDrive = true;
    for (const Case& c : cases) {
        hud = HudState{};
        log.clear();
        settings.rules.kidsFlight = c.kidsFlight;
        settings.features.hint = c.featureHint;
        bool sessionHintPending = true;

        sessionHintStep(hud, natives, settings, sessionFrame(), sessionHintPending, &recordLog);

        EXPECT_FALSE(sessionHintPending);
        EXPECT_EQ(log, (std::vector<std::string>{c.line}));
        EXPECT_EQ(hud.literalHint != nullptr, c.shown);
    }
}

TEST_F(HintsTest, MenuGatedTickDropsThePendingDecisionAndTheShownHint) {
    showGxtHint();
    bool sessionHintPending = true;
    hud.hintAskedFor = true;

    // Unlike a suppressed session frame, this drops the pending decision as well, together with
    // the mark that it was asked for.
    clearHintAndDropPending(hud, natives, &sessionHintPending);

    EXPECT_FALSE(sessionHintPending);
    EXPECT_FALSE(hud.hintAskedFor);
    EXPECT_EQ(game.count(MainNative::CLEAR_HELP), 1u);
    EXPECT_EQ(hud.hintLabel, nullptr);

    // A null pointer stands for no session and must be accepted, also with no hint left to clear.
    clearHintAndDropPending(hud, natives, nullptr);  // without a session
}

TEST_F(HintsTest, NewSessionForgetsAnAskedForDecisionThatNeverRan) {
    settings.features.hint = false;
    hud.hintAskedFor = true;
    bool sessionHintPending = false;

    // Clears the leftover mark before setting the new pending flag. Otherwise the entry hint of
    // this session would count as asked for and show despite the feature being off.
    beginSessionHint(hud, sessionHintPending);
    sessionHintStep(hud, natives, settings, sessionFrame(), sessionHintPending, &recordLog);

    EXPECT_EQ(hud.literalHint, nullptr);
}

}  // namespace
}  // namespace hud_test
