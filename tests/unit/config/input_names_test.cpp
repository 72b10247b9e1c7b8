#include "config/input_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "config/settings_catalogue.h"
#include "settings_test_support.h"

namespace {

using settings_test::LoadFixture;
using Lines = std::vector<std::string>;

// A binding written by name loads exactly as the same binding written as a
// number: the same value, the same log lines (reserved inputs included), the
// same counters. An unknown name is an invalid value like any other.
TEST(InputNames, ABindingByNameLoadsAsItsNumber) {
    struct Case {
        const char* section;
        const char* key;
        const char* byName;
        const char* byNumber;  // null: the name is unknown, so invalid like "fast"
    };
    const Case cases[] = {
        {"Keys", "Arm", "K", "75"},
        {"Keys", "Arm", "k", "0x4B"},
        {"Keys", "Hover", "SPACE", "32"},
        {"Keys", "Hover", "  Space  ", "32"},
        {"Keys", "Button", "D5", "0x35"},
        {"Keys", "LeanForward", "LSHIFT", "160"},
        {"Keys", "LeanBack", "rctrl", "163"},
        {"Keys", "Exit", "NUM7", "103"},
        {"Keys", "Acro", "F12", "123"},
        {"Keys", "Acro", "ESCAPE", "27"},
        {"Keys", "Trick", "NONE", "0"},
        {"Keys", "Trick", "F6", "117"},    // reserved: unbound, with the reserved line
        {"Keys", "Hover", "TAB", "9"},     // reserved
        {"Keys", "Arm", "KK", nullptr},    // no such key
        {"Keys", "Arm", "K L", nullptr},
        {"Keys", "Arm", "LB", nullptr},    // a pad button is no key
        {"Pad", "Button", "LB", "256"},
        {"Pad", "Button", "lb + RB", "0x0300"},
        {"Pad", "SystemsClick", "R3", "128"},
        {"Pad", "Hover", "RB", "512"},
        {"Pad", "Aerial", "Y", "0x8000"},  // not checked for reserved buttons
        {"Pad", "Aerial", "NONE", "0"},
        {"Pad", "Button", "A+LB", "0x1100"},  // reserved A taken out, LB kept
        {"Pad", "Hover", "DPADLEFT", "4"},    // a cancel button
        {"Pad", "SystemsClick", "LB", "256"},  // overlaps [Pad] Button
        {"Pad", "Button", "LB+", nullptr},
        {"Pad", "Button", "SPACE", nullptr},  // a key is no pad button
        {"Pad", "Button", "Z", nullptr},
        {"Pad", "ChordTapMs", "LB", nullptr},  // a time, not a binding
    };
    for (const Case& c : cases) {
        const std::string head = std::string("[") + c.section + "]\n" + c.key + " = ";
        LoadFixture byName;
        const Lines nameLines = byName.loadQuiet(head + c.byName + "\n");
        LoadFixture byNumber;
        const Lines numberLines = byNumber.loadQuiet(head + (c.byNumber ? c.byNumber : "fast") + "\n");
        EXPECT_EQ(nameLines, numberLines) << c.section << " " << c.key << " = " << c.byName;
        const SettingDef* def = findSettingDef(c.section, c.key);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(*static_cast<int32_t*>(def->field(byName.settings)),
                  *static_cast<int32_t*>(def->field(byNumber.settings)))
            << c.section << " " << c.key << " = " << c.byName;
        EXPECT_EQ(byName.stats().invalid, c.byNumber ? 0 : 1) << c.byName;
    }
}

TEST(InputNames, NumbersKeepTheirMeaningWhereANameCouldBeMeant) {
    // The digit 5 is code 5 (a mouse button), as it always was: the digit key is D5.
    LoadFixture fixture;
    fixture.loadQuiet("[Keys]\nArm = 5\nButton = D5\n[Pad]\nButton = 1\n");
    EXPECT_EQ(fixture.settings.keys.arm, 5);
    EXPECT_EQ(fixture.settings.keys.button, 0x35);
    EXPECT_EQ(fixture.settings.pad.button, 1);
    EXPECT_EQ(fixture.stats().invalid, 0);
}

TEST(InputNames, EveryWrittenNameReadsBackToItsValue) {
    int named = 0;
    for (int32_t code = 0; code < 256; ++code) {
        const char* name = keyNameOf(code);
        if (!name) continue;
        ++named;
        EXPECT_EQ(keyCodeFromName(name), code) << name;
    }
    EXPECT_GE(named, 120);  // NONE, the mouse buttons and every key of a full keyboard
    for (int32_t mask : {0x0000, 0x0001, 0x0180, 0x0300, 0xF012, 0xF3FF, 0x0400, 0x1C00}) {
        char text[96];
        TextBuilder out(text, sizeof text);
        appendPadButtonNames(out, mask);
        int64_t number = 0;
        const int32_t readBack = padMaskFromNames(text);
        if (readBack < 0) {
            // Bits XInput names no button are written as the mask itself.
            ASSERT_EQ(std::string(text).substr(0, 2), "0x") << text;
            number = std::stoll(text, nullptr, 16);
        } else {
            number = readBack;
        }
        EXPECT_EQ(number, mask) << text;
    }
}

TEST(InputNames, NamesAreWrittenAsAModderWouldTypeThem) {
    struct Case {
        int32_t value;
        bool pad;
        const char* text;
    };
    const Case cases[] = {
        {75, false, "K"},         {32, false, "SPACE"},    {117, false, "F6"},   {9, false, "TAB"},
        {0x35, false, "D5"},      {160, false, "LSHIFT"},  {0, false, "NONE"},   {0x07, false, "0x07"},
        {0x0180, true, "LB+R3"},  {0x1100, true, "LB+A"},  {0x0002, true, "DPADDOWN"},
        {0, true, "NONE"},        {0x0500, true, "0x0500"},
    };
    for (const Case& c : cases) {
        char text[64];
        TextBuilder out(text, sizeof text);
        if (c.pad) {
            appendPadButtonNames(out, c.value);
        } else {
            appendKeyName(out, c.value);
        }
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

}  // namespace
