#include <gtest/gtest.h>

#include <string>

#include "status/status_object.h"
#include "base/text.h"
#include "support/json_check.h"

namespace {

std::string jsonString(const char* text) {
    char buffer[256];
    TextBuilder builder(buffer, sizeof buffer);
    builder.appendJsonString(text);
    return buffer;
}

struct Utf8Case {
    const char* name;
    const char* text;
    const char* written;  // between the quotes
};

// A rejected sequence is escaped byte by byte, not replaced as a unit: the surrogate ED A0 80
// gives three escapes. Good bytes around it stay, as "ab" does before E2 82.
const Utf8Case kUtf8Cases[] = {
    {"two-byte character", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"three-byte character", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
    {"four-byte character", "\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97"},
    {"Latin-1 byte", "caf\xE9", "caf\\u00E9"},
    {"sequence cut at the end", "ab\xE2\x82", "ab\\u00E2\\u0082"},
    {"lone continuation byte", "\x80x", "\\u0080x"},
    {"overlong form", "\xC0\xAF", "\\u00C0\\u00AF"},
    {"surrogate", "\xED\xA0\x80", "\\u00ED\\u00A0\\u0080"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", "\\u00F4\\u0090\\u0080\\u0080"},
};

TEST(JsonStringUtf8, WellFormedUtf8PassesAndOtherBytesAreEscaped) {
    for (const Utf8Case& c : kUtf8Cases) {
        EXPECT_EQ(jsonString(c.text), std::string("\"") + c.written + "\"") << c.name;
    }
}

TEST(JsonStringUtf8, StatusWithForeignBytesStillParses) {
    std::vector<std::string> texts;
    for (const Utf8Case& c : kUtf8Cases) {
        StatusSnapshot snapshot;
        snapshot.lastEvent = c.text;
        char buffer[kStatusBufferBytes];
        const uint32_t length = renderStatusObject(snapshot, buffer, kStatusBufferBytes);
        texts.emplace_back(buffer, length);
    }
    const std::vector<json_check::Parsed> parsed = json_check::parseAll(texts);
    for (size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_TRUE(parsed[i].ok) << kUtf8Cases[i].name << ": " << parsed[i].error;
        EXPECT_EQ(parsed[i].topLevel(), json_check::kTopLevelMembers) << kUtf8Cases[i].name;
    }
}

}  // namespace
