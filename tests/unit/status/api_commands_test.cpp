// The command names SV_Command takes, and the settings half of each command.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "config/api_overrides.h"
#include "config/settings.h"
#include "status/api_commands.h"

namespace {

// A name's place in this list is its command number: "arm:on" is 1, "wing:auto" is 4,
// "stick:toggle" is 26. The loop checks both directions, text to number and number to text, so
// moving a name in the code's table without moving it here fails.
TEST(ApiCommandNames, EveryNameIsItsOwnCommandInTableOrder) {
    const char* names[] = {"arm:on",        "arm:off",        "arm:toggle",       "wing:auto",        "wing:down",
                           "wing:brake",    "wing:stow",      "wing:next",        "blast:on",         "blast:off",
                           "blast:toggle",  "hud:on",         "hud:off",          "hud:toggle",       "downforce:normal",
                           "downforce:crazy", "downforce:toggle", "hint:show",     "kids:on",          "kids:off",
                           "water:auto",    "water:button",   "water:off",        "stick:on",         "stick:off",
                           "stick:toggle"};
    // Ties the list to kApiCommandCount. The loop below indexes names up to that count, so a
    // command added without its name here must stop the build instead of reading past the array.
    static_assert(sizeof names / sizeof names[0] == kApiCommandCount, "26 commands");
    for (int32_t k = 1; k <= kApiCommandCount; ++k) {
        EXPECT_EQ(findApiCommand(names[k - 1]), k) << names[k - 1];
        EXPECT_STREQ(apiCommandName(k), names[k - 1]);
    }
    // The two numbers just outside the valid range of 1 to 26. EXPECT_STREQ fails on a null
    // pointer here, so callers can rely on getting a text back.
    EXPECT_STREQ(apiCommandName(0), "");
    EXPECT_STREQ(apiCommandName(27), "");
}

TEST(ApiCommandNames, AnythingButAnExactNameIsRefused) {
    // One character more than the 32 a command text may have. It is a named string because the
    // array below keeps its c_str() pointer until the loop ends.
    const std::string longText(33, 'a');
    // Near misses of real names: wrong case, a blank before or after, a missing or unknown second
    // half, one extra letter, a trailing newline. Matching that trims, folds case or accepts
    // prefixes would let one of them in.
    const char* refused[] = {nullptr,    "",          "ARM:ON",   "Arm:on",     "arm:on ",  " arm:on", "arm:",
                             "arm:onx",  "arm",       "hint",     "kids:maybe", "wing:next\n",
                             longText.c_str()};
    // The conditional gives the null entry a printable label if its check fails.
    for (const char* text : refused) EXPECT_EQ(findApiCommand(text), kApiNone) << (text ? text : "(null)");
    // 32 characters are read; a 32-character text that is no command is just unknown.
    EXPECT_EQ(findApiCommand(std::string(32, 'a').c_str()), kApiNone);
}

// Another module's text may end right before memory it cannot read: a text
// of 33 bytes with no terminator is refused on its length alone, reading no
// byte past them (the address sanitizer build sees a read beyond the block).
TEST(ApiCommandNames, AnOverlongTextIsRefusedWithoutReadingPastItsLimit) {
    const std::unique_ptr<char[]> text(new char[kApiCommandMaxChars + 1]);
    // The text begins with a real command, so a lookup that compared just the first six characters
    // would wrongly return kApiArmOn.
    std::memcpy(text.get(), "arm:onxxxxxxxxxxxxxxxxxxxxxxxxxxx", kApiCommandMaxChars + 1);
    EXPECT_EQ(findApiCommand(text.get()), kApiNone);
    // A command that fills the whole block with its terminator still gets in.
    const std::unique_ptr<char[]> exact(new char[7]);
    // Seven bytes are the six characters of "arm:on" and the terminator. The lookup has to stop at
    // that terminator: reading a fixed 33 bytes would run off this block.
    std::memcpy(exact.get(), "arm:on", 7);
    EXPECT_EQ(findApiCommand(exact.get()), kApiArmOn);
}

// The pair that applyApiCommandSettings changes. Commands run on one Fixture build on each other,
// so a test that needs a fresh start makes its own.
struct Fixture {
    Settings settings;
    ApiOverrides overrides;
};

// For commands with a fixed result, the setting and its override must both hold the new value
// after one call. Toggles and "wing:next" depend on the state before the call and are tested
// separately below.
TEST(ApiCommandSettings, EachCommandSetsItsSettingAndOverrideTogether) {
    struct Row {
        ApiCommand command;
        // A plain function pointer is enough because the lambdas in the rows capture nothing.
        bool (*check)(const Settings&, const ApiOverrides&);
    };
    // Order matters, since all rows run on one Fixture. Opposite commands follow each other, so
    // "arm:on" starts from the disarmed state left by "arm:off" and can't pass on a default value.
    // Likewise "wing:auto" comes after mode 3, and "water:auto" after 0.
    const Row rows[] = {
        {kApiArmOff, [](const Settings& s, const ApiOverrides& o) { return !s.rules.armedOnEnter && o.armedOnEnter == 0; }},
        {kApiArmOn, [](const Settings& s, const ApiOverrides& o) { return s.rules.armedOnEnter && o.armedOnEnter == 1; }},
        {kApiWingDown, [](const Settings& s, const ApiOverrides& o) { return s.wing.startMode == 1 && o.wingMode == 1; }},
        {kApiWingBrake, [](const Settings& s, const ApiOverrides& o) { return s.wing.startMode == 2 && o.wingMode == 2; }},
        {kApiWingStow, [](const Settings& s, const ApiOverrides& o) { return s.wing.startMode == 3 && o.wingMode == 3; }},
        {kApiWingAuto, [](const Settings& s, const ApiOverrides& o) { return s.wing.startMode == 0 && o.wingMode == 0; }},
        {kApiBlastOff, [](const Settings& s, const ApiOverrides& o) { return !s.blast.enabled && o.blast == 0; }},
        {kApiBlastOn, [](const Settings& s, const ApiOverrides& o) { return s.blast.enabled && o.blast == 1; }},
        {kApiHudOff, [](const Settings& s, const ApiOverrides& o) { return !s.hud.show && o.hud == 0; }},
        {kApiHudOn, [](const Settings& s, const ApiOverrides& o) { return s.hud.show && o.hud == 1; }},
        {kApiDownforceNormal, [](const Settings& s, const ApiOverrides& o) { return s.downforce.mode == kDownforceNormal && o.downforce == 0; }},
        {kApiDownforceCrazy, [](const Settings& s, const ApiOverrides& o) { return s.downforce.mode == kDownforceCrazy && o.downforce == 1; }},
        {kApiWaterButton, [](const Settings& s, const ApiOverrides& o) { return s.water.rescue == 2 && o.water == 2; }},
        {kApiWaterOff, [](const Settings& s, const ApiOverrides& o) { return s.water.rescue == 0 && o.water == 0; }},
        {kApiWaterAuto, [](const Settings& s, const ApiOverrides& o) { return s.water.rescue == 1 && o.water == 1; }},
        {kApiStickOn, [](const Settings& s, const ApiOverrides& o) { return s.downforce.surfaceStick && o.stick == 1; }},
        {kApiStickOff, [](const Settings& s, const ApiOverrides& o) { return !s.downforce.surfaceStick && o.stick == 0; }},
    };
    Fixture f;
    for (const Row& row : rows) {
        // The last two arguments say that there is no session, and so no session wing mode to step
        // from; -1 fills that place.
        applyApiCommandSettings(row.command, f.settings, f.overrides, false, -1);
        EXPECT_TRUE(row.check(f.settings, f.overrides)) << apiCommandName(row.command);
    }
}

TEST(ApiCommandSettings, TogglesFlipTheSettingAndSetTheOverride) {
    Fixture f;
    // The starting value is read instead of assumed, so the test holds whatever the default is.
    const bool hud = f.settings.hud.show;
    applyApiCommandSettings(kApiHudToggle, f.settings, f.overrides, false, -1);
    EXPECT_EQ(f.settings.hud.show, !hud);
    // The override records the value after the flip: a HUD that was shown gives 0, a hidden one
    // gives 1.
    EXPECT_EQ(f.overrides.hud, hud ? 0 : 1);
    applyApiCommandSettings(kApiHudToggle, f.settings, f.overrides, false, -1);
    EXPECT_EQ(f.settings.hud.show, hud);

    const bool blast = f.settings.blast.enabled;
    applyApiCommandSettings(kApiBlastToggle, f.settings, f.overrides, false, -1);
    EXPECT_EQ(f.settings.blast.enabled, !blast);

    const bool stick = f.settings.downforce.surfaceStick;
    applyApiCommandSettings(kApiStickToggle, f.settings, f.overrides, false, -1);
    EXPECT_EQ(f.settings.downforce.surfaceStick, !stick);
    EXPECT_EQ(f.overrides.stick, stick ? 0 : 1);

    // Starts from a set mode so that the two calls cover both directions, crazy to normal and
    // back.
    f.settings.downforce.mode = kDownforceCrazy;
    applyApiCommandSettings(kApiDownforceToggle, f.settings, f.overrides, false, -1);
    EXPECT_EQ(f.settings.downforce.mode, kDownforceNormal);
    applyApiCommandSettings(kApiDownforceToggle, f.settings, f.overrides, false, -1);
    EXPECT_EQ(f.settings.downforce.mode, kDownforceCrazy);

    // Without a session "arm:toggle" flips the arming on entry; with one the tick decides.
    const bool armed = f.settings.rules.armedOnEnter;
    applyApiCommandSettings(kApiArmToggle, f.settings, f.overrides, false, -1);
    EXPECT_EQ(f.settings.rules.armedOnEnter, !armed);
    EXPECT_EQ(f.overrides.armedOnEnter, armed ? 0 : 1);
    // The setting is already flipped to !armed here. With a session this second toggle must leave
    // it alone; another flip would bring it back to armed and fail the next check.
    applyApiCommandSettings(kApiArmToggle, f.settings, f.overrides, true, 0);
    EXPECT_EQ(f.settings.rules.armedOnEnter, !armed);
}

TEST(ApiCommandSettings, WingNextFourTimesComesBackToTheStart) {
    Fixture f;
    // Starting at 2 puts the wrap from 3 to 0 inside the four steps: 3, 0, 1, 2.
    f.settings.wing.startMode = 2;
    int32_t chosen[4];
    // Each call returns the mode it chose and also stores it in startMode, which is where the next
    // call without a session starts.
    for (int i = 0; i < 4; ++i) chosen[i] = applyApiCommandSettings(kApiWingNext, f.settings, f.overrides, false, -1);
    EXPECT_EQ(chosen[0], 3);
    EXPECT_EQ(chosen[1], 0);
    EXPECT_EQ(chosen[2], 1);
    EXPECT_EQ(chosen[3], 2);
    EXPECT_EQ(f.settings.wing.startMode, 2);
    // With a session it steps from the session's mode, not the setting.
    EXPECT_EQ(applyApiCommandSettings(kApiWingNext, f.settings, f.overrides, true, 3), 0);
    // The session's mode 3 wraps to 0, while stepping from the setting, still 2, would have given
    // 3. The override of 0 is a real choice of mode, not an unset one.
    EXPECT_EQ(f.overrides.wingMode, 0);
}

// Commands given earlier must survive a reload of the settings: the overrides are laid over the
// newly loaded values, and fields no command touched keep what was loaded.
TEST(ApiCommandSettings, OverridesComeBackAfterALoad) {
    Fixture f;
    applyApiCommandSettings(kApiHudOff, f.settings, f.overrides, false, -1);
    applyApiCommandSettings(kApiWingStow, f.settings, f.overrides, false, -1);
    Settings reloaded;  // what a file saying every default would give
    applyApiOverrides(f.overrides, reloaded);
    EXPECT_FALSE(reloaded.hud.show);
    EXPECT_EQ(reloaded.wing.startMode, 3);
    // No blast command was given, so this compares with a fresh Settings and not with a fixed
    // value, which keeps the check valid if the default changes.
    EXPECT_EQ(reloaded.blast.enabled, Settings{}.blast.enabled) << "an unset override leaves the file's value";
}

}  // namespace
