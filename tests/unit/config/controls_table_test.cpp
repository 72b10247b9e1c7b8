// The controls table: every binding says what it does from it, its names are
// the defaults' own, and its "off by default" follows the catalogue.
#include "config/controls_table.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings_catalogue.h"
#include "base/text.h"

namespace {

// The bindings of Skyvette.ini: the thirteen keys and the pad's four buttons.
const char* const kKeyBindings[] = {"Arm",     "WingMode",    "Button",   "Trick", "SteerLeft", "SteerRight", "Throttle",
                                    "Brake",   "LeanForward", "LeanBack", "Hover", "Acro",      "Exit"};
// Button and Hover are names in [Keys] as well, so a lookup has to pass the section along with the
// key: E and LB are both called Button.
const char* const kPadBindings[] = {"Button", "Hover", "SystemsClick", "Aerial"};

// Fills in a row's pattern and returns the text. Each {Key} becomes the name of that key's default
// binding, looked up among the pad's or the keyboard's according to pad: "{Button}" gives "E" with
// false and "LB" with true. The returned string is a copy, so it outlives the local buffer.
std::string keysOf(const char* pattern, bool pad) {
    char buffer[256];
    TextBuilder text(buffer, sizeof buffer);
    appendControlKeys(text, pattern, pad);
    return buffer;
}

std::string keyName(int32_t code) {
    char buffer[64];
    TextBuilder text(buffer, sizeof buffer);
    appendControlKeyName(text, code);
    return buffer;
}

std::string padName(int32_t mask) {
    char buffer[96];
    TextBuilder text(buffer, sizeof buffer);
    appendControlPadName(text, mask);
    return buffer;
}

// One matching row is enough. The section is compared too, so a row that uses only [Keys] Hover
// does not count for [Pad] Hover.
bool anyRowUses(const char* section, const char* key) {
    for (int32_t i = 0; i < kControlRowCount; ++i)
        if (controlUsesBinding(kControlRows[i], section, key)) return true;
    return false;
}

TEST(ControlsTable, EveryBindingSaysWhatItDoesFromTheTable) {
    for (const char* key : kKeyBindings) EXPECT_TRUE(anyRowUses("Keys", key)) << "[Keys] " << key;
    for (const char* key : kPadBindings) EXPECT_TRUE(anyRowUses("Pad", key)) << "[Pad] " << key;
    // Other keys keep the catalogue's line.
    char buffer[512];
    // The three calls share this builder, so the length of 0 at the end shows that none of them
    // wrote anything before returning false.
    TextBuilder text(buffer, sizeof buffer);
    EXPECT_FALSE(appendBindingComment(text, *findSettingDef("Keys", "RequireFocus")));
    EXPECT_FALSE(appendBindingComment(text, *findSettingDef("Pad", "ChordTapMs")));
    EXPECT_FALSE(appendBindingComment(text, *findSettingDef("Hop", "ChargeMs")));
    EXPECT_EQ(text.length, 0u);
}

TEST(ControlsTable, EveryPlaceholderAndNeedNamesARealSetting) {
    for (int32_t i = 0; i < kControlRowCount; ++i) {
        const ControlRow& row = kControlRows[i];
        // A placeholder that names no setting comes out as "?Nothing?", so a question mark in the
        // result gives away a misspelt key. A pattern can therefore hold no question mark of its
        // own.
        EXPECT_EQ(keysOf(row.keyboard, false).find('?'), std::string::npos) << row.name;
        EXPECT_EQ(keysOf(row.pad, true).find('?'), std::string::npos) << row.name;
        // An unclosed brace is copied as it stands, so one left in the result means a broken
        // placeholder.
        EXPECT_EQ(keysOf(row.keyboard, false).find('{'), std::string::npos) << row.name;
        for (const ControlCondition& need : row.needs) {
            // A null section marks an unused slot of the row's needs.
            if (need.section == nullptr) continue;
            const SettingDef* def = findSettingDef(need.section, need.key);
            ASSERT_NE(def, nullptr) << row.name << ": [" << need.section << "] " << need.key;
            // On asks for a switch, so its setting must be a Bool. The other needs compare a
            // number: a time above 0, or a binding that is or is not 0.
            if (need.need == ControlNeed::On) {
                EXPECT_EQ(def->type, SettingType::Bool) << row.name;
            } else {
                EXPECT_TRUE(def->type == SettingType::Int || def->type == SettingType::Real) << row.name;
            }
        }
    }
}

// The names the READMEs show are those of the default bindings.
TEST(ControlsTable, TheNamesAreTheDefaultBindingsOwn) {
    struct Case {
        const char* pattern;
        bool pad;
        const char* shown;
    };
    // The text after a bar stands in for an unbound key. [Pad] Aerial is unbound by default, so
    // "{Aerial}" gives "none" but "{Aerial|the aerial button}" gives "the aerial button".
    const Case cases[] = {
        {"{Arm}", false, "K"},          {"{WingMode}", false, "U"},        {"{Button}", false, "E"},
        {"{Trick}", false, "R"},        {"{SteerLeft} / {SteerRight}", false, "A / D"},
        {"{Throttle}", false, "W"},     {"{Brake}", false, "S"},           {"{LeanForward}", false, "Left Shift"},
        {"{LeanBack}", false, "Left Ctrl"}, {"{Hover}", false, "Space"},   {"{Acro}", false, "Q"},
        {"{Exit}", false, "F"},         {"{Button}", true, "LB"},          {"{Hover}", true, "RB"},
        {"{SystemsClick}", true, "R3"}, {"{Aerial}", true, "none"},        {"{Aerial|the aerial button}", true, "the aerial button"},
        {"hold {Button}, click {SystemsClick}", true, "hold LB, click R3"},
        {"{Nothing}", false, "?Nothing?"}, {"{Unclosed", false, "{Unclosed"},
    };
    for (const Case& c : cases) EXPECT_EQ(keysOf(c.pattern, c.pad), c.shown) << c.pattern;
}

TEST(ControlsTable, KeysAndButtonsHaveThePlayersNames) {
    struct Case {
        int32_t code;
        const char* name;
    };
    // Letters and digits have their character as code, and the function keys run on from F1 at
    // 112: 116 is F5 and 135 is F24. A code without a name is shown in hex.
    const Case keys[] = {{0, "none"},  {'K', "K"},          {'5', "5"},           {32, "Space"}, {116, "F5"},
                         {135, "F24"}, {160, "Left Shift"}, {165, "Right Alt"},  {9, "Tab"},    {0x5B, "key 0x5B"},
                         {255, "key 0xFF"}};
    for (const Case& c : keys) EXPECT_EQ(keyName(c.code), c.name) << c.code;
    // A mask is named bit by bit: 0x0500 is 0x0100 (LB) and 0x0400, which has no name and is shown
    // in hex beside LB. appendPadButtonNames differs here, writing the whole mask as 0x0500.
    const Case pads[] = {{0, "none"},          {0x0100, "LB"},        {0x0080, "R3"},
                         {0x0300, "LB + RB"},  {0x1000, "A"},         {0x0004, "D-pad left"},
                         {0x0400, "button 0x0400"}, {0x0500, "LB + button 0x0400"}};
    for (const Case& c : pads) EXPECT_EQ(padName(c.code), c.name) << c.code;
}

// A control is "off by default" exactly when a default misses one of its
// needs, and the comment then says which setting switches it on.
TEST(ControlsTable, OffByDefaultFollowsTheCatalogue) {
    ControlCondition charge{"Hop", "ChargeMs", ControlNeed::Above0};
    ControlCondition armed{"Rules", "ArmedOnEnter", ControlNeed::On};
    // Bound and Unbound on the same key are opposites, so exactly one of this pair can be met
    // whatever the default of Aerial is.
    ControlCondition aerialSet{"Pad", "Aerial", ControlNeed::Bound};
    ControlCondition aerialFree{"Pad", "Aerial", ControlNeed::Unbound};
    ControlCondition spin{"Spin", "Enabled", ControlNeed::On};
    EXPECT_FALSE(controlConditionMetByDefault(charge));
    EXPECT_TRUE(controlConditionMetByDefault(armed));
    EXPECT_FALSE(controlConditionMetByDefault(aerialSet));
    EXPECT_TRUE(controlConditionMetByDefault(aerialFree));
    EXPECT_FALSE(controlConditionMetByDefault(spin));

    char buffer[4096];
    TextBuilder text(buffer, sizeof buffer);
    // The comment is asked for with the [Pad] key, yet its lines name the [Keys] binding too, as
    // the rows hold a pattern for each. A change to either default changes the texts expected
    // below.
    ASSERT_TRUE(appendBindingComment(text, *findSettingDef("Pad", "Button")));
    const std::string comment = buffer;
    EXPECT_NE(comment.find("; Skyvette button: LB (keyboard: E). Tap: hop."), std::string::npos) << comment;
    EXPECT_NE(comment.find("; Charged jump: hold LB (keyboard: hold E). The longer you hold, the higher the hop. "
                           "Off by default: set [Hop] ChargeMs above 0; until then a hold hops like a tap."),
              std::string::npos)
        << comment;
    EXPECT_EQ(comment.find("boost"), std::string::npos) << "a hold of the Skyvette button does not boost";
    // Lines joined by CR LF, the last one left open for the type note.
    EXPECT_NE(comment.find("\r\n; "), std::string::npos);
    EXPECT_NE(comment.back(), '\n');
}

}  // namespace
