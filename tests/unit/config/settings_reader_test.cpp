/*
 * Tests the reader on its own, below the catalogue: parseSettingsText turns raw bytes into
 * entries, lookupSetting finds them, and the typed reads convert a stored text or fall back to the
 * default passed in. Parsing comes first, because lookups and typed reads work on the entries it
 * left in the reader. The counters in reader->stats are filled by both stages: parsing counts
 * entries, duplicates, cut lines and lines with a NUL, while the typed reads count missing and
 * invalid values.
 */
#include "config/settings_reader.h"

#include "config/settings.h"

#include <gtest/gtest.h>

#include <cctype>

#include <memory>
#include <string>

namespace {

class SettingsReaderTest : public ::testing::Test {
protected:
    // The length is passed along with the bytes, so a NUL inside the text does not shorten what
    // the reader is given.
    void parse(const std::string& text) { parseSettingsText(*reader, text.data(), static_cast<uint32_t>(text.size())); }
    const char* lookup(const char* section, const char* key) { return lookupSetting(*reader, section, key); }

    std::unique_ptr<SettingsReader> reader = std::make_unique<SettingsReader>();
};

struct GrammarCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    const char* value;  // null: no entry
};

// The base is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test.
class SettingsGrammar : public SettingsReaderTest, public ::testing::WithParamInterface<GrammarCase> {};

TEST_P(SettingsGrammar, StoresWhatTheLineSays) {
    const GrammarCase& c = GetParam();
    parse(c.text);
    const char* value = lookup(c.section, c.key);
    if (!c.value) {
        EXPECT_EQ(value, nullptr) << c.name;
    } else {
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_STREQ(value, c.value) << c.name;
    }
}

// A semicolon or hash starts a comment at the beginning of a line or after a blank. So "k = ;note"
// is empty, while "k=;note" has the value ";note". Keys before the first header belong to the
// section with the empty name, and a header without its bracket runs to the end of the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsGrammar,
    ::testing::Values(
        GrammarCase{"plain", "[Hop]\nUpDv=7", "Hop", "UpDv", "7"},
        GrammarCase{"blanks trimmed", "  [ Hop ]  \n\t UpDv \t=\t 7 \t\n", "Hop", "UpDv", "7"},
        GrammarCase{"text after the bracket ignored", "[Hop] ; tuning\nUpDv=7", "Hop", "UpDv", "7"},
        GrammarCase{"header without bracket", "[Hop\nUpDv=7", "Hop", "UpDv", "7"},
        GrammarCase{"before any header", "UpDv=7\n[Hop]", "", "UpDv", "7"},
        GrammarCase{"not in a later section", "UpDv=7\n[Hop]", "Hop", "UpDv", nullptr},
        GrammarCase{"comment after blank", "[A]\nk = yes ;note", "A", "k", "yes"},
        GrammarCase{"hash comment after tab", "[A]\nk = some value\t# note", "A", "k", "some value"},
        GrammarCase{"glued semicolon is value", "[A]\nk = yes;note", "A", "k", "yes;note"},
        GrammarCase{"glued hash is value", "[A]\nk = a#b", "A", "k", "a#b"},
        GrammarCase{"comment right after equals sign and blank", "[A]\nk = ;note", "A", "k", ""},
        GrammarCase{"comment glued to equals sign", "[A]\nk=;note", "A", "k", ";note"},
        GrammarCase{"empty value", "[A]\nk =   ", "A", "k", ""},
        GrammarCase{"second equals sign is value", "[A]\nk = x = y", "A", "k", "x = y"},
        GrammarCase{"inner blanks kept", "[A]\nk = a  b", "A", "k", "a  b"},
        GrammarCase{"line without equals sign skipped", "[A]\nk\nk2=1", "A", "k", nullptr},
        GrammarCase{"semicolon line skipped", "[A]\n;k=1", "A", ";k", nullptr},
        GrammarCase{"hash line skipped", "[A]\n  #k=1", "A", "#k", nullptr},
        GrammarCase{"CR LF line ends", "[A]\r\nk = v\r\nj = w\r\n", "A", "k", "v"},
        GrammarCase{"byte-order mark skipped", "\xEF\xBB\xBF[A]\nk=v", "A", "k", "v"},
        GrammarCase{"mark inside the file is text", "[A]\n\xEF\xBB\xBFk=v", "A", "k", nullptr},
        GrammarCase{"names ignore letter case", "[hOP]\nupdv=7", "Hop", "UpDv", "7"},
        GrammarCase{"empty section name", "[]\nk=1", "", "k", "1"},
        GrammarCase{"last line without LF", "[A]\nk=1\nj=22", "A", "j", "22"}),
    [](const ::testing::TestParamInfo<GrammarCase>& info) {
        std::string name;
        // GoogleTest wants letters, digits and underscores in test names, and each name once, so
        // two cases must not differ in punctuation alone. The cast is needed because isalnum is
        // undefined for negative char values.
        for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(SettingsReaderTest, FirstOccurrenceWinsAndLaterOnesCountAsDuplicates) {
    parse("[Hop]\nUpDv = 1\n[Flight]\nUpDv = 3\n[hop]\nUPDV = 2\nupdv = 4\n");
    EXPECT_STREQ(lookup("Hop", "UpDv"), "1");
    EXPECT_STREQ(lookup("Flight", "UpDv"), "3");
    // The entries are Hop.UpDv and Flight.UpDv. UPDV and updv under [hop] are the two duplicates,
    // as section and key are compared without regard to letter case.
    EXPECT_EQ(reader->stats.entries, 2);
    EXPECT_EQ(reader->stats.duplicates, 2);
}

TEST_F(SettingsReaderTest, KeepsAtMost512EntriesAndStillCountsDuplicates) {
    std::string text = "[A]\n";
    for (int i = 0; i < 600; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    // The table is full by now with k0 to k511. A repeated key is still recognised and counted,
    // whereas k512 to k599 are dropped and do not count as duplicates.
    text += "k0=again\n";
    parse(text);
    EXPECT_EQ(reader->stats.entries, 512);
    EXPECT_EQ(reader->stats.duplicates, 1);
    EXPECT_STREQ(lookup("A", "k511"), "511");
    EXPECT_EQ(lookup("A", "k512"), nullptr);
}

// The reader uses 49,151 bytes. A line that the cut shortens would read as
// another value ("Arm=123" as "Arm=12"), so it is not taken, and counted.
struct CutCase {
    const char* name;
    size_t lastLineEnd;    // where "last=12345" ends, relative to the 49,151st byte (0 = its "5" is that byte)
    const char* expected;  // what "last" reads; null when the line is not taken
    // Expected stats.fileCut. It is true in each case, since "beyond=1" always lies past the
    // limit; cutLines tells whether a line was lost as well.
    bool cut;
    int cutLines;
};

class SettingsCut : public SettingsReaderTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(SettingsCut, ALineTheCutShortensIsNotTaken) {
    const CutCase& c = GetParam();
    const std::string head = "[A]\nfirst=1\n", valueStart = "\nlast=";
    // "last=12345" ends `lastLineEnd` bytes after the 49,151st byte.
    const size_t end = kSettingsUsedBytes + c.lastLineEnd;
    // The 5 is the length of "12345". For lastLineEnd = 0 this gives 49151 - 12 - 6 - 5 = 49128
    // semicolons, which puts the final "5" on the last byte used.
    const size_t padding = end - head.size() - valueStart.size() - 5;
    const std::string text = head + std::string(padding, ';') + valueStart + "12345\nbeyond=1\n";
    ASSERT_EQ(text.find("12345") + 5, end);
    parse(text);
    if (c.expected) {
        EXPECT_STREQ(lookup("A", "last"), c.expected);
    } else {
        EXPECT_EQ(lookup("A", "last"), nullptr);
    }
    EXPECT_STREQ(lookup("A", "first"), "1");
    EXPECT_EQ(lookup("A", "beyond"), nullptr);
    EXPECT_EQ(reader->stats.fileCut, c.cut);
    EXPECT_EQ(reader->stats.cutLines, c.cutLines);
}

// With 0 the value is whole although its line end is not among the bytes used, so the reader must
// tell this from a value that goes on. The -1 wraps around in the unsigned sum and gives an end of
// 49150, which makes the line end the last byte used.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsCut,
    ::testing::Values(CutCase{"LastByteIsTheLineEnd", 0, "12345", true, 0},  // its LF is just past the cut
                      CutCase{"OneDigitCut", 1, nullptr, true, 1},
                      CutCase{"TwoDigitsCut", 2, nullptr, true, 1},
                      CutCase{"CutRightAfterALineEnd", static_cast<size_t>(-1), "12345", true, 0}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsReaderTest, AFileOfExactly49151BytesIsWhole) {
    std::string text = "[A]\n";
    // The 6 is the length of "\nk=123". The last line has no line end, but nothing follows it
    // either, so it is complete and must be taken.
    text += std::string(kSettingsUsedBytes - text.size() - 6, ';') + "\nk=123";
    ASSERT_EQ(text.size(), kSettingsUsedBytes);
    parse(text);
    EXPECT_STREQ(lookup("A", "k"), "123");
    EXPECT_FALSE(reader->stats.fileCut);
    EXPECT_EQ(reader->stats.cutLines, 0);
}

TEST_F(SettingsReaderTest, ReparsingStartsFromScratch) {
    parse("[A]\nk=1\nk=2\n");
    parse("[B]\nj=1\n");
    EXPECT_EQ(lookup("A", "k"), nullptr);
    EXPECT_EQ(reader->stats.entries, 1);
    EXPECT_EQ(reader->stats.duplicates, 0);
}

// A NUL byte never ends the parse; the line holding it is not taken (a
// value cut at it would read as another one) and is counted with its number.
TEST_F(SettingsReaderTest, OddBytesNeverEndTheParse) {
    std::string text = "[A]\nk=1", more = "j=2\n";
    // Appended on its own, because a string literal converted to std::string would end at the NUL.
    text.append(1, '\0');
    text += "junk\n[B";
    text.append(1, '\0');
    text += "\n]\nx=\xFF\xFE\n" + more;
    parse(text);
    EXPECT_EQ(lookup("A", "k"), nullptr);
    // As [B is dropped, the section stays A for the lines after it. The lone "]" has no equals
    // sign and is skipped.
    EXPECT_STREQ(lookup("A", "x"), "\xFF\xFE") << "the header with the NUL is not taken either";
    EXPECT_STREQ(lookup("A", "j"), "2");
    EXPECT_EQ(reader->stats.nulLines, 2);
    EXPECT_EQ(reader->stats.firstNulLine, 2);
}

TEST_F(SettingsReaderTest, TypedReadsCountMissingAndInvalidButNotEmpty) {
    parse("[Keys]\nArm = 0x4B\nHover =\nExit = F\nTrick = 300\n");
    int32_t value = 0;
    readIntSetting(*reader, "Keys", "Arm", &value, 75, 0, 255);
    EXPECT_EQ(value, 75);
    readIntSetting(*reader, "Keys", "Trick", &value, 82, 0, 255);
    EXPECT_EQ(value, 255);  // clamped silently
    readIntSetting(*reader, "Keys", "Hover", &value, 32, 0, 255);
    EXPECT_EQ(value, 32);
    readIntSetting(*reader, "Keys", "Brake", &value, 83, 0, 255);
    EXPECT_EQ(value, 83);
    readIntSetting(*reader, "Keys", "Exit", &value, 70, 0, 255);
    EXPECT_EQ(value, 70);
    // Brake is the one missing key. Hover is present but empty, so it takes its default without
    // being counted, and F without 0x is not a number, which makes Exit the one invalid value.
    EXPECT_EQ(reader->stats.defaulted, 1);
    EXPECT_EQ(reader->stats.invalid, 1);
    EXPECT_STREQ(reader->stats.lastInvalid, "Keys.Exit");
}

TEST_F(SettingsReaderTest, TextReadsCutAtCapacityAndEmptyMeansEmpty) {
    parse("[Audio]\nKey = ABCDEFGHIJKLMNOPQRSTUVWXYZ\nDonor =\n");
    char text[16];
    readTextSetting(*reader, "Audio", "Key", text, sizeof text, "SKYVETTE");
    // The 16 bytes hold 15 characters and the closing NUL, so the text ends at O.
    EXPECT_STREQ(text, "ABCDEFGHIJKLMNO");
    readTextSetting(*reader, "Audio", "Donor", text, sizeof text, "TURISMO");
    // For texts an empty value is a real value and replaces the default; the default is used only
    // when the key is missing.
    EXPECT_STREQ(text, "");
    readTextSetting(*reader, "Audio", "Missing", text, sizeof text, "TURISMO");
    EXPECT_STREQ(text, "TURISMO");
    EXPECT_EQ(reader->stats.defaulted, 1);
}

TEST_F(SettingsReaderTest, VectorWithTwoComponentsKeepsAllThreeDefaults) {
    parse("[Physics]\nComOffset = 0.1, 0.2\nInertiaK2 = 100, 0.5, -3\n");
    Vec3 value;
    readVectorSetting(*reader, "Physics", "ComOffset", &value, Vec3{0.0f, 0.0f, -0.3f}, -1.5f, 1.5f);
    EXPECT_FLOAT_EQ(value.x, 0.0f);
    EXPECT_FLOAT_EQ(value.z, -0.3f);
    EXPECT_EQ(reader->stats.invalid, 1);
    readVectorSetting(*reader, "Physics", "InertiaK2", &value, Vec3{1.66f, 0.45f, 1.87f}, 0.05f, 50.0f);
    EXPECT_FLOAT_EQ(value.x, 50.0f);  // each component clamped on its own
    EXPECT_FLOAT_EQ(value.y, 0.5f);
    EXPECT_FLOAT_EQ(value.z, 0.05f);
}

TEST_F(SettingsReaderTest, KeywordsMatchTheirWordsInAnyCase) {
    parse("[Spin]\nMode = slide\n[Downforce]\nMode = LOUD\n");
    // Starts at -1, which is no valid index, so the first check passes only if the read stored
    // something.
    int32_t index = -1;
    readKeywordSetting(*reader, "Spin", "Mode", &index, kSpinModeWords, 3, kSpinTurn);
    EXPECT_EQ(index, kSpinSlide);
    readKeywordSetting(*reader, "Downforce", "Mode", &index, kDownforceModeWords, 2, kDownforceCrazy);
    EXPECT_EQ(index, kDownforceCrazy);
    EXPECT_STREQ(reader->stats.lastInvalid, "Downforce.Mode");
}

TEST_F(SettingsReaderTest, LastInvalidNameIsCutAt63Characters) {
    // There is no parse in this test to clear the counters, so the reader is reset by hand.
    resetSettingsReader(*reader);
    const std::string section(50, 'S'), key(50, 'K');
    markSettingInvalid(*reader, section.c_str(), key.c_str());
    // 50 characters of section, the dot and 12 of the key make 63.
    EXPECT_EQ(std::string(reader->stats.lastInvalid), section + "." + key.substr(0, 12));
    EXPECT_EQ(reader->stats.invalid, 1);
}

}  // namespace
