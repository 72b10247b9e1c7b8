// Skyvette.ini as Windows editors save it: UTF-8 with or without its
// byte-order mark, UTF-16 in either byte order with its mark; and the lines
// a stray NUL byte makes unusable, reported with their number.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/settings_encoding.h"
#include "config/settings_ini.h"
#include "settings_test_support.h"

namespace {

using settings_test::FakeFiles;
using settings_test::LoadFixture;
using Lines = std::vector<std::string>;

// The UTF-8 text as UTF-16 with its byte-order mark (no character of these
// tests lies beyond U+FFFF except where a test builds its own pair).
std::string utf16(const std::string& utf8, bool bigEndian) {
    std::u16string units = u"\xFEFF";
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t code = c;
        size_t length = 1;
        if (c >= 0xF0) code = c & 0x07, length = 4;
        else if (c >= 0xE0) code = c & 0x0F, length = 3;
        else if (c >= 0xC0) code = c & 0x1F, length = 2;
        for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (code >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    std::string bytes;
    for (char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

class SettingsEncodingLoad : public ::testing::Test, protected LoadFixture {};

constexpr char kModderFile[] =
    "[Debug]\r\nLogNatives = off\r\n[Model]\r\nName = caf\xC3\xA9 \xE8\xBD\xA6 ; a comment\r\n"
    "[Flight]\r\nClimbSpeed = 3.5\r\n[Keys]\r\nArm = 0x4C\r\n";

TEST_F(SettingsEncodingLoad, EveryEncodingWithItsMarkReadsLikeUtf8) {
    const Lines plain = load(kModderFile);
    struct Case {
        const char* what;
        std::string bytes;
        SettingsEncoding encoding;
    } cases[] = {
        {"UTF-8", kModderFile, SettingsEncoding::kUtf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + std::string(kModderFile), SettingsEncoding::kUtf8Bom},
        {"UTF-16 LE", utf16(kModderFile, false), SettingsEncoding::kUtf16Le},
        {"UTF-16 BE", utf16(kModderFile, true), SettingsEncoding::kUtf16Be},
    };
    for (const Case& c : cases) {
        settings = Settings{};
        EXPECT_EQ(load(c.bytes), plain) << c.what;
        EXPECT_EQ(state->fileEncoding, c.encoding) << c.what;
        EXPECT_STREQ(settings.model.name, "caf\xC3\xA9 \xE8\xBD\xA6") << c.what;
        EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 3.5f) << c.what;
        EXPECT_EQ(settings.keys.arm, 0x4C) << c.what;
        EXPECT_EQ(stats().nulLines, 0) << c.what;
    }
    EXPECT_STREQ(settingsEncodingName(SettingsEncoding::kUtf16Le), "UTF-16 LE");
}

// The default file saved as UTF-16 is twice its 31 KB: it is read whole,
// not cut at half the reader's buffer.
TEST_F(SettingsEncodingLoad, TheDefaultFileAsUtf16IsReadWhole) {
    auto buffer = std::make_unique<char[]>(kSettingsIniMaxBytes + 1);
    TextBuilder text(buffer.get(), kSettingsIniMaxBytes + 1);
    ASSERT_TRUE(writeDefaultSettingsIni(text));
    const std::string ini(text.c_str(), text.length);
    const std::string wide = utf16(ini, false);
    ASSERT_GT(wide.size(), kSettingsBufferBytes);
    load(ini);  // the first load also dumps every setting
    const Lines expected = load(ini);
    EXPECT_EQ(load(wide), expected);
    EXPECT_EQ(stats().defaulted, 0);
    EXPECT_FALSE(stats().fileCut);
}

// Past the reader's 49,151 bytes a UTF-16 file is cut as a UTF-8 one is,
// the shortened line not taken, even where the cut falls inside a
// three-byte character.
TEST_F(SettingsEncodingLoad, AUtf16FileLongerThanTheReaderUsesIsCutAsUtf8Is) {
    const std::string head = "[Debug]\nLogNatives = off\n[Keys]\n";
    std::string text = head + std::string(kSettingsUsedBytes - head.size() - 8, ';') + "\xE8\xBD\xA6" + "Arm=123\n";
    const Lines lines = load(utf16(text, false));
    EXPECT_EQ(settings.keys.arm, 75);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Skyvette.ini is longer than 49151 bytes: the rest is ignored, and the line cut there is not used");
}

TEST(Utf16ToUtf8, PairsSurrogatesAndReplacesLoneOnes) {
    // Mark, U+1F600 as a pair, a lone high surrogate, "A", a lone low one, an odd last byte.
    const uint8_t raw[] = {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 0x3D, 0xD8, 0x41, 0x00, 0x00, 0xDC, 0x42};
    char out[32] = {};
    bool cut = true;
    const uint32_t length = utf16ToUtf8(raw, sizeof raw, false, out, sizeof out, &cut);
    EXPECT_EQ(std::string(out, length), "\xF0\x9F\x98\x80\xEF\xBF\xBD" "A\xEF\xBF\xBD");
    EXPECT_FALSE(cut);
    // Never a character in part: three bytes of room hold neither the pair nor more.
    EXPECT_EQ(utf16ToUtf8(raw, sizeof raw, false, out, 3, &cut), 0u);
    EXPECT_TRUE(cut);
}

// A file replaced between the two reads a UTF-16 file takes is not taken
// half from each: the read counts as failed (and is tried again by a reload).
TEST_F(SettingsEncodingLoad, AUtf16FileReplacedBetweenItsTwoReadsIsNotTaken) {
    struct Swap {
        static int32_t read(char* buffer, int32_t capacity) {
            const int32_t count = FakeFiles::read(buffer, capacity);
            FakeFiles::contents = "[Keys]\nArm=0x4C\n";
            return count;
        }
    };
    platform.readSettingsFile = &Swap::read;
    const Lines lines = load(utf16("[Debug]\nLogNatives = off\n", false));
    EXPECT_EQ(state->readFailure, kSettingsFileReadFailed);
    EXPECT_EQ(settings.keys.arm, 75);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Config loaded (Skyvette.ini could not be read: a read failed; defaults): ", 0), 0u)
        << lines[0];
}

TEST_F(SettingsEncodingLoad, LinesWithANulByteAreNotTakenAndNamed) {
    std::string one = "[Debug]\nLogNatives = off\n[Flight]\nClimbSpeed = 3";
    one += '\0';
    one += "5\n[Keys]\nArm = 0x4C\n";
    Lines lines = load(one);
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 8.0f) << "not cut to 3";
    EXPECT_EQ(settings.keys.arm, 0x4C) << "the lines after it are read";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Skyvette.ini line 4 holds a NUL byte: the line is not used");

    std::string three = "[Debug]\nLogNatives = off\n";
    for (int i = 0; i < 3; ++i) three += std::string("[Hud]\nShow = 0") + '\0' + "\n";
    lines = load(three);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Skyvette.ini line 4 and 2 more lines hold NUL bytes: they are not used");
    EXPECT_EQ(stats().nulLines, 3);
    EXPECT_TRUE(settings.hud.show);
}

// Why a load ran on the defaults, as the summary says it.
TEST_F(SettingsEncodingLoad, TheSummarySaysWhyNoFileWasRead) {
    struct Case {
        int32_t failure;
        const char* summary;
    } cases[] = {
        {kSettingsFileAbsent, "Config loaded (Skyvette.ini absent; defaults): "},
        {kSettingsFileIsFolder, "Config loaded (Skyvette.ini is a folder; defaults): "},
        {kSettingsFileHeld, "Config loaded (Skyvette.ini could not be read: another program holds it open; defaults): "},
        {kSettingsFileDenied, "Config loaded (Skyvette.ini could not be read: access denied; defaults): "},
        {kSettingsFileReadFailed, "Config loaded (Skyvette.ini could not be read: a read failed; defaults): "},
        {-9, "Config loaded (Skyvette.ini absent; defaults): "},  // a failure no platform names
    };
    static int32_t answer = 0;
    platform.readSettingsFile = [](char*, int32_t) { return answer; };
    for (const Case& c : cases) {
        answer = c.failure;
        const Lines lines = load("");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind(c.summary, 0), 0u) << lines[0];
        EXPECT_TRUE(state->fileAbsent);
        EXPECT_EQ(settingsFileGone(state->readFailure), c.failure != kSettingsFileHeld &&
                                                             c.failure != kSettingsFileDenied &&
                                                             c.failure != kSettingsFileReadFailed);
    }
}

}  // namespace
