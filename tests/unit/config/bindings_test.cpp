/*
 * Checks how validateBindings repairs a settings record in place. Reserved keys become 0, reserved
 * pad bits are masked out, and SystemsClick then loses the bits it shares with Button. The return
 * value counts the corrections, and with a log given each one also yields a line. The tests go
 * through validate, which empties the shared line list first, and then compare the count, the
 * lines and the changed fields.
 */
#include "config/bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "config/settings_catalogue.h"

namespace {

std::vector<std::string> gLines;
// The log callback carries no context argument, so the lines have to go to a global.
void collect(const char* text) { gLines.emplace_back(text); }

int32_t validate(Settings& settings) {
    gLines.clear();
    return validateBindings(settings, &collect);
}

TEST(BindingValidation, DefaultsAreLeftAlone) {
    Settings settings;
    EXPECT_EQ(validate(settings), 0);
    EXPECT_TRUE(gLines.empty());
}

TEST(BindingValidation, ReservedKeysBecomeUnbound) {
    struct Case {
        int32_t code;
        bool reserved;
        const char* line;
    };
    // Codes are decimal in the record and hexadecimal in the log: 116 is 0x74 (F5) and 122 is 0x7A
    // (F11). 115 and 123 sit just outside the reserved run, and 0 means unbound already, so it is
    // not reported.
    const Case cases[] = {
        {116, true, "Reserved key 0x74 in [Keys] ignored (F5-F11, Tab are never bound)"},
        {122, true, "Reserved key 0x7A in [Keys] ignored (F5-F11, Tab are never bound)"},
        {9, true, "Reserved key 0x09 in [Keys] ignored (F5-F11, Tab are never bound)"},
        {115, false, nullptr},  // F4
        {123, false, nullptr},  // F12
        {0, false, nullptr},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.keys.hover = c.code;
        EXPECT_EQ(validate(settings), c.reserved ? 1 : 0) << c.code;
        EXPECT_EQ(settings.keys.hover, c.reserved ? 0 : c.code) << c.code;
        if (c.reserved) {
            ASSERT_EQ(gLines.size(), 1u) << c.code;
            EXPECT_EQ(gLines[0], c.line);
        } else {
            EXPECT_TRUE(gLines.empty()) << c.code;
        }
    }
}

TEST(BindingValidation, EveryKeyBindingIsCheckedInCatalogueOrder) {
    // Give the thirteen [Keys] codes 110 ... 122 in catalogue order: the last
    // seven are reserved.
    Settings settings;
    // Pointers to the fields themselves, collected through the catalogue, so the codes can be set
    // and checked by position without naming the keys.
    std::vector<int32_t*> keys;
    for (const SettingDef& def : kSettingCatalogue) {
        if (std::string(def.section) == "Keys" && def.type == SettingType::Int) {
            keys.push_back(static_cast<int32_t*>(def.field(settings)));
        }
    }
    ASSERT_EQ(keys.size(), 13u);
    for (size_t i = 0; i < keys.size(); ++i) *keys[i] = static_cast<int32_t>(110 + i);
    EXPECT_EQ(validate(settings), 7);
    ASSERT_EQ(gLines.size(), 7u);
    // The codes rise with the position, so 0x74 first and 0x7A last show that the keys were
    // checked in catalogue order.
    EXPECT_EQ(gLines.front().substr(0, 17), "Reserved key 0x74");
    EXPECT_EQ(gLines.back().substr(0, 17), "Reserved key 0x7A");
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(*keys[i], i < 6 ? static_cast<int32_t>(110 + i) : 0) << i;
    EXPECT_EQ(settings.keys.exit, 0);
}

TEST(BindingValidation, ReservedPadButtonsAreClearedAndTheRestKept) {
    Settings settings;
    // Only the reserved bits go: 0x1100 without A (0x1000) leaves 0x0100. The log shows the mask
    // as it was before the repair.
    settings.pad.button = 0x1100;  // A and the left shoulder
    settings.pad.hover = 0x0210;   // Start and the right shoulder
    settings.pad.aerial = 0xF012;  // never checked
    EXPECT_EQ(validate(settings), 2);
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0], "Reserved pad button 0x1100 in [Pad] ignored (A, B, X, Y, D-pad Down, Start)");
    EXPECT_EQ(gLines[1], "Reserved pad button 0x0210 in [Pad] ignored (A, B, X, Y, D-pad Down, Start)");
    EXPECT_EQ(settings.pad.button, 0x0100);
    EXPECT_EQ(settings.pad.hover, 0x0200);
    EXPECT_EQ(settings.pad.aerial, 0xF012);
}

// D-pad left and right cancel the frame's gestures: bound, the action would
// never work, so they are refused like the buttons the game owns.
TEST(BindingValidation, TheCancelButtonsAreRefusedAsBindings) {
    Settings settings;
    settings.pad.button = 0x0004;        // D-pad left
    settings.pad.hover = 0x0208;         // D-pad right and the right shoulder
    settings.pad.systemsClick = 0x1084;  // A, D-pad left and the right stick click
    EXPECT_EQ(validate(settings), 3);
    ASSERT_EQ(gLines.size(), 3u);
    // The list in the message is longer here than in the test above: Left and Right are named once
    // the refused mask holds one of them. That also goes for 0x1084, where A is refused along with
    // D-pad left and 0x0080 is left.
    EXPECT_EQ(gLines[0], "Reserved pad button 0x0004 in [Pad] ignored (A, B, X, Y, D-pad Down, Left, Right, Start)");
    EXPECT_EQ(gLines[1], "Reserved pad button 0x0208 in [Pad] ignored (A, B, X, Y, D-pad Down, Left, Right, Start)");
    EXPECT_EQ(gLines[2], "Reserved pad button 0x1084 in [Pad] ignored (A, B, X, Y, D-pad Down, Left, Right, Start)");
    EXPECT_EQ(settings.pad.button, 0);
    EXPECT_EQ(settings.pad.hover, 0x0200);
    EXPECT_EQ(settings.pad.systemsClick, 0x0080);
}

TEST(BindingValidation, SystemsClickLosesWhatItSharesWithButton) {
    Settings settings;
    // Both bindings now hold the same single button, so the overlap is the whole of SystemsClick
    // and nothing remains of it.
    settings.pad.systemsClick = settings.pad.button;
    EXPECT_EQ(validate(settings), 1);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "[Pad] SystemsClick 0x0100 overlaps [Pad] Button: the overlap is ignored");
    EXPECT_EQ(settings.pad.systemsClick, 0);
}

// The order shows in the third line. First A is removed from both, which makes 0x1080 into 0x0080
// and 0x1081 into 0x0081. Only then is the overlap 0x0080 taken out of SystemsClick, leaving
// 0x0001. Judged earlier, the line would name 0x1081. Two reserved masks and one overlap make the
// count 3.
TEST(BindingValidation, OverlapIsJudgedAfterTheReservedButtonsAreGone) {
    Settings settings;
    settings.pad.button = 0x1080;        // A and the right stick click
    settings.pad.systemsClick = 0x1081;  // A, the right stick click and D-pad up
    EXPECT_EQ(validate(settings), 3);
    ASSERT_EQ(gLines.size(), 3u);
    EXPECT_EQ(gLines[2], "[Pad] SystemsClick 0x0081 overlaps [Pad] Button: the overlap is ignored");
    EXPECT_EQ(settings.pad.button, 0x0080);
    EXPECT_EQ(settings.pad.systemsClick, 0x0001);
}

// The log may be null; the repair and the count must not depend on it.
TEST(BindingValidation, WorksWithoutALog) {
    Settings settings;
    settings.keys.arm = 9;
    EXPECT_EQ(validateBindings(settings, nullptr), 1);
    EXPECT_EQ(settings.keys.arm, 0);
}

}  // namespace
