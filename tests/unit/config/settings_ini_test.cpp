/*
 * Checks the settings text that writeDefaultSettingsIni generates, both by loading it back and by
 * searching it. The GeneratedIni tests feed the text to the loader and compare the outcome with
 * the built-in defaults, while the GeneratedIniText tests hold it against the setting catalogue.
 * dumpOf turns a settings record into log lines, so two records can be compared without listing
 * their fields. Those lines pass through the shared FakeFiles list, which each dump clears first.
 */
#include "config/settings_ini.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/controls_table.h"
#include "config/settings_catalogue.h"
#include "config/settings_dump.h"
#include "settings_test_support.h"
#include "base/text.h"

namespace {

using settings_test::FakeFiles;
using settings_test::LoadFixture;

// The buffer is larger than the limit that the first test checks, so a text just over the limit
// can still show up there instead of being cut down to it.
std::string generatedIni() {
    std::vector<char> buffer(kSettingsIniMaxBytes + 2);
    TextBuilder text(buffer.data(), static_cast<uint32_t>(buffer.size()));
    EXPECT_TRUE(writeDefaultSettingsIni(text));
    return std::string(text.c_str(), text.length);
}

// The comment the controls table writes above a binding, "" for other keys.
std::string bindingComment(const SettingDef& def) {
    char buffer[4096];
    TextBuilder text(buffer, sizeof buffer);
    return appendBindingComment(text, def) ? std::string(buffer) : std::string();
}

std::vector<std::string> dumpOf(const Settings& settings) {
    FakeFiles::lines.clear();
    logSettingsDump(settings, &FakeFiles::log);
    return FakeFiles::lines;
}

class GeneratedIni : public ::testing::Test, protected LoadFixture {};

TEST_F(GeneratedIni, FitsTheReaderAndLoadsWithoutDefaultedOrInvalidValues) {
    const std::string ini = generatedIni();
    EXPECT_LE(ini.size(), kSettingsIniMaxBytes);
    const auto lines = load(ini);
    ASSERT_FALSE(lines.empty());
    const int keys = kSettingCount - 1 + 2 * kNozzleCount;  // every key, T1 ... T10 and T1Rot ... T10Rot
    // Nothing is defaulted although some keys are written without a value: a key that is present
    // but empty counts as found.
    EXPECT_EQ(lines[0], "Config loaded from Skyvette.ini: " + std::to_string(keys) + " keys, 0 defaulted, 0 invalid");
    EXPECT_EQ(stats().duplicates, 0);
}

TEST_F(GeneratedIni, LoadsToExactlyTheDefaultRecord) {
    load(generatedIni());
    EXPECT_EQ(dumpOf(settings), dumpOf(Settings{}));
    // The dump's nozzle lines carry no rotation, so the flag needs a check of its own.
    for (int i = 0; i < kNozzleCount; ++i) EXPECT_FALSE(settings.nozzles[i].hasRotation) << i;
}

TEST_F(GeneratedIni, DerivedKeysStayEmptySoTheyFollowTheirSource) {
    std::string ini = generatedIni();
    const std::string hopCooldown = "[Hop]\r\n";
    const size_t hop = ini.find(hopCooldown);
    ASSERT_NE(hop, std::string::npos);
    const size_t cooldown = ini.find("Cooldown = 0.8\r\n", hop);
    ASSERT_NE(cooldown, std::string::npos);
    // Old and new text are both 14 characters, so the line end after them stays in place.
    // BurstCooldown is empty in the text and must therefore move from 0.8 to 2.5 as well.
    ini.replace(cooldown, 14, "Cooldown = 2.5");
    load(ini);
    EXPECT_FLOAT_EQ(settings.hop.cooldown, 2.5f);
    EXPECT_FLOAT_EQ(settings.flight.burstCooldown, 2.5f);
}

TEST(GeneratedIniText, ListsEverySectionOnceWithEveryKeyAndANoteAbove) {
    const std::string ini = generatedIni();
    size_t searchFrom = 0;
    const char* section = "";
    for (const SettingDef& def : kSettingCatalogue) {
        if (def.type == SettingType::Nozzles) continue;
        if (std::string(section) != def.section) {
            section = def.section;
            const std::string header = std::string("\r\n[") + section + "]\r\n";
            EXPECT_EQ(ini.find(header), ini.rfind(header)) << section;
            const size_t at = ini.find(header, searchFrom);
            ASSERT_NE(at, std::string::npos) << section << " out of order";
            // Moving the start of the search forward makes the order count: a section or key that
            // comes earlier than the catalogue has it is not found.
            searchFrom = at;
        }
        // The line end in front keeps Cooldown from matching inside BurstCooldown, and the equals
        // sign keeps a key from matching a longer one that begins with it.
        const std::string keyLine = std::string("\r\n") + def.key + " =";
        const size_t at = ini.find(keyLine, searchFrom);
        ASSERT_NE(at, std::string::npos) << def.section << "." << def.key;
        const std::string binding = bindingComment(def);
        if (binding.empty()) {
            const size_t noteStart = ini.rfind("\r\n; ", at - 1);
            EXPECT_NE(ini.substr(noteStart, at - noteStart).find(def.description), std::string::npos) << def.key;
        } else {
            // A binding's lines are the controls table's, ending in the type note.
            const size_t commentAt = ini.rfind("\r\n" + binding, at);
            ASSERT_NE(commentAt, std::string::npos) << def.section << "." << def.key;
            // The 2 skips the line end in front of the comment. No other line end may follow
            // before the key's own, so the key stands directly below the comment.
            const size_t end = commentAt + 2 + binding.size();
            EXPECT_EQ(ini.substr(end, at - end).find("\r\n"), std::string::npos) << def.key;
        }
        searchFrom = at;
    }
}

TEST(GeneratedIniText, ShowsRangesAndWords) {
    const std::string ini = generatedIni();
    EXPECT_NE(ini.find("Range 0 ... 40.\r\nClimbSpeed = 8\r\n"), std::string::npos);
    EXPECT_NE(ini.find("One of NORMAL, CRAZY.\r\nMode = CRAZY\r\n"), std::string::npos);
    EXPECT_NE(ini.find("Three numbers, each -1.5 ... 1.5.\r\nComOffset = 0, 0, -0.3\r\n"), std::string::npos);
    EXPECT_NE(ini.find("Empty: the value of [Hop] Cooldown.\r\nBurstCooldown =\r\n"), std::string::npos);
    EXPECT_NE(ini.find("T5 = -0.8, 0.9, -0.481, 0, 0, -1, lift\r\n"), std::string::npos);
}

TEST(GeneratedIniText, ReportsABufferThatIsTooSmall) {
    char buffer[100];
    TextBuilder text(buffer, sizeof buffer);
    EXPECT_FALSE(writeDefaultSettingsIni(text));
}

// 29.4f needs one decimal because "29.4" reads back as the same float; 1/3 has no short form, so
// its text stops at six decimals.
TEST(ShortestReal, UsesTheFewestDecimalsThatReadBack) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{8.0f, "8"},       {0.0045f, "0.0045"}, {29.4f, "29.4"}, {-0.3f, "-0.3"},
                          {0.0001f, "0.0001"}, {-2.1404f, "-2.1404"}, {6000.0f, "6000"}, {1.0f / 3.0f, "0.333333"}};
    for (const Case& c : cases) {
        char buffer[48];
        TextBuilder text(buffer, sizeof buffer);
        appendShortestReal(text, c.value);
        EXPECT_STREQ(buffer, c.text);
    }
}

}  // namespace
