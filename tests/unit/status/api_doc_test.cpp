// docs/API.md against the code it describes: the example's listing is the
// file the Wine tests build, and the document's commands, state string
// keys, overlay record, limits and quoted texts are the code's own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "companions/companion_modules.h"
#include "host/version.h"
#include "hud/overlay_frame.h"
#include "status/api_commands.h"
#include "status/command_queue.h"
#include "status/state_word.h"
#include "vehicle/car_session.h"

namespace {

// Reads a whole file below the source tree. An unset variable and a file that can't be opened both
// give an empty text, so callers check for that before comparing anything.
std::string sourceFile(const std::string& relative) {
    const char* root = std::getenv("SKYVETTE_SOURCE_DIR");
    if (!root) return "";
    // Binary mode keeps line ends as they are on disk, which the byte-for-byte comparison of the
    // listing needs.
    std::ifstream in(std::string(root) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads the document anew for each test and offers two ways to look into it: table() for cells
// compared one by one, and says() for sentences that may be wrapped anywhere.
class ApiDoc : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so a run without the variable
        // reports skipped tests, not failures.
        if (!std::getenv("SKYVETTE_SOURCE_DIR")) GTEST_SKIP() << "SKYVETTE_SOURCE_DIR names the source tree (ctest sets it)";
        doc = sourceFile("docs/API.md");
        ASSERT_FALSE(doc.empty());
    }
    // The rows of the table whose header line starts with `header`: each
    // row's cells, trimmed.
    std::vector<std::vector<std::string>> table(const std::string& header) const {
        std::vector<std::vector<std::string>> rows;
        // The leading line break ties the match to the start of a line, so the same words inside a
        // sentence are not taken for the table. With no match the result is empty, and callers
        // that compare the row count then fail.
        const size_t at = doc.find("\n" + header);
        if (at == std::string::npos) return rows;
        std::istringstream in(doc.substr(at + 1));
        std::string line;
        std::getline(in, line);  // the header
        std::getline(in, line);  // the rule
        // The table ends at the first line that doesn't start with a bar.
        while (std::getline(in, line) && line.rfind("|", 0) == 0) {
            std::vector<std::string> cells;
            // Dropping the first bar avoids an empty leading cell: "| 1 | x |" gives "1" and "x".
            // A bar inside a cell would split it in two.
            std::stringstream row(line.substr(1));
            for (std::string cell; std::getline(row, cell, '|');) {
                const size_t first = cell.find_first_not_of(' ');
                const size_t last = cell.find_last_not_of(' ');
                // A cell of blanks has no first character to keep, and substr would throw on npos,
                // so it becomes an empty text.
                cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            }
            rows.push_back(cells);
        }
        return rows;
    }
    // The document wraps its lines: texts are compared with every run of
    // blanks and line breaks made one blank.
    static std::string collapsed(const std::string& text) {
        std::string out;
        for (char c : text) {
            const bool blank = c == ' ' || c == '\n';
            // Skips a blank at the start or after another blank: "a \n  b" becomes "a b". A run at
            // the very end still leaves one blank. Tabs are not treated as blanks.
            if (blank && (out.empty() || out.back() == ' ')) continue;
            out += blank ? ' ' : c;
        }
        return out;
    }
    // Both sides are collapsed, so a sentence broken across lines is still found. Case and
    // punctuation must match exactly.
    bool says(const std::string& text) const { return collapsed(doc).find(collapsed(text)) != std::string::npos; }
    std::string doc;
};

TEST_F(ApiDoc, TheExampleListingIsTheFileTheWineTestsBuild) {
    const std::string file = sourceFile("docs/examples/skyvette_watch.cpp");
    ASSERT_FALSE(file.empty());
    const std::string marker = "<!-- listing: docs/examples/skyvette_watch.cpp -->\n```cpp\n";
    const size_t start = doc.find(marker);
    ASSERT_NE(start, std::string::npos);
    const size_t body = start + marker.size();
    // The listing ends at the first line starting with a fence, so the example itself must not
    // contain such a line.
    const size_t end = doc.find("\n```", body);
    ASSERT_NE(end, std::string::npos);
    // The +1 keeps the line break before the closing fence, which stands for the final line break
    // of the file.
    EXPECT_EQ(doc.substr(body, end + 1 - body), file) << "copy docs/examples/skyvette_watch.cpp into docs/API.md";
}

TEST_F(ApiDoc, TheCommandTableIsTheTwentySixCommandsInTheirOrder) {
    const auto rows = table("| # | Command | Effect |");
    // Stops the test on a wrong count, because the loop below indexes rows by command number.
    ASSERT_EQ(rows.size(), static_cast<size_t>(kApiCommandCount));
    for (int32_t k = 1; k <= kApiCommandCount; ++k) {
        const auto& row = rows[static_cast<size_t>(k - 1)];
        ASSERT_GE(row.size(), 2u);
        EXPECT_EQ(row[0], std::to_string(k));
        // The table writes each command between backticks, so they are part of the expected cell.
        EXPECT_EQ(row[1], std::string("`") + apiCommandName(k) + "`");
        EXPECT_EQ(findApiCommand(apiCommandName(k)), static_cast<ApiCommand>(k));
    }
    // The spellings the document calls refused.
    for (const char* refused : {"ARM:ON", "arm:on ", "arm: on"}) EXPECT_EQ(findApiCommand(refused), kApiNone) << refused;
    // Here and in the tests below, a constant is checked next to the sentence that states it.
    // Changing the limit therefore fails until both the document and this test follow.
    EXPECT_EQ(kApiCommandMaxChars, 32u);
    EXPECT_TRUE(says("a text of more than 32 characters"));
    EXPECT_EQ(kCommandQueueSlots, 8u);
    EXPECT_TRUE(says("Eight commands wait at most"));
}

// Splits at semicolons and keeps what stands before the equals sign: "inCar=0;armed=0" gives
// "inCar" and "armed". The order is kept, since callers compare it too.
std::vector<std::string> keysOf(const std::string& state) {
    std::vector<std::string> keys;
    std::stringstream in(state);
    for (std::string pair; std::getline(in, pair, ';');) keys.push_back(pair.substr(0, pair.find('=')));
    return keys;
}

TEST_F(ApiDoc, TheStateStringKeysAndItsExampleAreTheRenderedOnes) {
    char buffer[kStateStringBytes];
    // Default inputs are enough here because the test compares keys, not their values.
    renderStateString(composeStateWord(StateWordInputs{}), kSkyvetteVersion, buffer);
    const std::vector<std::string> keys = keysOf(buffer);
    std::vector<std::string> documented;
    for (const auto& row : table("| Key | Values | In a car | Without a car |")) {
        ASSERT_GE(row[0].size(), 2u);
        // Strips the backticks around the key. The size check above keeps size() - 2 from wrapping
        // round on a shorter cell.
        documented.push_back(row[0].substr(1, row[0].size() - 2));
    }
    EXPECT_EQ(documented, keys);
    const size_t example = doc.find("\nver=");
    ASSERT_NE(example, std::string::npos);
    // Takes the example line alone, without the line breaks on either side, and compares its keys
    // but not its values.
    EXPECT_EQ(keysOf(doc.substr(example + 1, doc.find('\n', example + 1) - example - 1)), keys);
    // The empty state before the settings are loaded.
    EXPECT_NE(std::string(buffer).find(";wing=AUTO;"), std::string::npos);
    // Overwrites the buffer, so the checks on the default state have to come before this. The
    // comparison starts at ";inCar=" to leave the version text out of it.
    renderStateString(0, kSkyvetteVersion, buffer);
    EXPECT_EQ(std::string(buffer).substr(std::string(buffer).find(";inCar=")),
              ";inCar=0;armed=0;wing=AUTO;wingDeg=0;blast=0;hud=0;downforce=NORMAL;flight=GROUND;gas=0;kids=0;water=OFF");
}

TEST_F(ApiDoc, TheStateStringStaysWithinWhatTheDocumentPromises) {
    // The longest words of every key, and a version text six characters
    // longer than this build's ("-dirty").
    const std::string version = std::string(kSkyvetteVersion) + "-dirty";
    uint32_t longest = 0;
    // Tries all six flight modes instead of naming the one with the longest word, so a changed
    // word is still measured.
    for (int32_t flight = 0; flight < 6; ++flight) {
        StateWordInputs in{};
        in.inCar = true;
        in.armed = true;
        in.wingMode = 1;  // DOWNFORCE
        in.wingDeg = 127.0f;
        in.blast = in.hud = in.kids = true;
        in.flightMode = flight;
        in.gasPercent = 100.0f;
        in.water = 2;  // BUTTON
        char buffer[kStateStringBytes];
        const uint32_t length = renderStateString(composeStateWord(in), version.c_str(), buffer);
        longest = length > longest ? length : longest;
    }
    EXPECT_LT(longest, 160u);
    EXPECT_TRUE(says("always shorter than 160 characters"));
    // "SV_GetState(buf, 10) returns 9 and leaves the first nine characters and a zero."
    char small[10];
    // The size counts the terminator: ten bytes hold nine characters and the zero at index 9.
    EXPECT_EQ(copyStateString(composeStateWord(StateWordInputs{}), kSkyvetteVersion, small, 10), 9);
    EXPECT_EQ(small[9], 0);
    EXPECT_TRUE(says("`SV_GetState(buf, 10)` returns 9"));
}

TEST_F(ApiDoc, TheOverlayRecordIsTheOneHandedOver) {
    const auto rows = table("| Offset | Size | Item field |");
    struct Field {
        size_t offset, size;
    };
    // Listed in the order of the document's rows, because row i is compared with entry i. Offsets
    // and sizes come from the compiler, so a moved or resized field shows up as a wrong cell.
    const Field fields[] = {
        {offsetof(OverlayItem, kind), sizeof(OverlayItem::kind)},
        {offsetof(OverlayItem, centred), sizeof(OverlayItem::centred)},
        {offsetof(OverlayItem, reserved), sizeof(OverlayItem::reserved)},
        {offsetof(OverlayItem, colour), sizeof(OverlayItem::colour)},
        {offsetof(OverlayItem, x), sizeof(OverlayItem::x)},
        {offsetof(OverlayItem, y), sizeof(OverlayItem::y)},
        {offsetof(OverlayItem, w), sizeof(OverlayItem::w)},
        {offsetof(OverlayItem, h), sizeof(OverlayItem::h)},
        {offsetof(OverlayItem, text), sizeof(OverlayItem::text)},
    };
    ASSERT_EQ(rows.size(), sizeof fields / sizeof fields[0]);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], std::to_string(fields[i].offset)) << i;
        EXPECT_EQ(rows[i][1], std::to_string(fields[i].size)) << i;
    }
    // These numbers make up the record's size: 8 bytes before the items plus 128 items of 56 bytes
    // is 7176.
    EXPECT_EQ(sizeof(OverlayItem), 56u);
    EXPECT_EQ(kOverlayMaxItems, 128u);
    EXPECT_EQ(offsetof(OverlayFrame, items), 8u);
    EXPECT_TRUE(says("**The record** (7176 bytes, little-endian)"));
    EXPECT_EQ(kOverlayFrameBytes, 7176u);
    EXPECT_TRUE(says("then 128 items of 56 bytes each"));
    EXPECT_EQ(static_cast<int>(kOverlayRect), 1);
    EXPECT_EQ(static_cast<int>(kOverlayText), 2);
    EXPECT_EQ(kOverlayLookupPeriodMs, 5000u);
    EXPECT_TRUE(says("at most once every 5 seconds"));
}

TEST_F(ApiDoc, QuotesTheCodesOwnNamesAndTexts) {
    const char* const quoted[] = {
        companion_names::kHelmInput, companion_names::kHarborCore, companion_names::kPadRelay,
        companion_names::kHushRide, companion_names::kHeritage, companion_names::kSlimPanel,
        companion_names::kMenuExport, companion_names::kPromptExport, companion_names::kOverlayExport,
        menu_reason::kHeritageOpen, menu_reason::kUnexpectedHost, menu_reason::kHostExportMissing,
        menu_reason::kHostOpen, menu_reason::kHostClosed, menu_reason::kHeritageUnsupported,
        menu_reason::kHostUnknown, menu_reason::kHostInvalid, menu_reason::kExpectedHostAbsent,
        menu_reason::kMultipleHosts, session_text::kSystemsOnApi, session_text::kSystemsOffApi,
        session_text::kRefusedKidsMessage, session_text::kRefusedRulesMessage,
    };
    // The quote marks or backticks are part of the search, so a name or message must be quoted
    // whole; finding it inside a longer quotation is not enough.
    for (const char* text : quoted) EXPECT_TRUE(says(std::string("\"") + text + "\"") || says(std::string("`") + text + "`")) << text;
    EXPECT_TRUE(says(std::string("then logs \"") + kOverlayFoundLine + "\""));
}

}  // namespace
