// The text builder copies in blocks; what it writes must be exactly what a
// builder appending one character at a time writes, at every capacity, so
// that cut texts (a full log line, a full status buffer) stay the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/vec3.h"

namespace {

// The rule of the builder, one character at a time: a character goes in
// while length + 1 is below the capacity.
struct OneByOne {
    uint32_t capacity;
    std::string text;
    void put(char c) {
        if (text.size() + 1 < capacity) text.push_back(c);
    }
    void put(const std::string& s) {
        for (char c : s) put(c);
    }
};

// One append, done on both builders: `whole` is what the append writes when
// nothing is cut.
struct Append {
    std::string whole;
    void (*apply)(TextBuilder&, const Append&);
    const char* text = nullptr;
    uint64_t number = 0;
};

std::string escaped(const std::string& raw) {
    char buffer[4096];
    TextBuilder b(buffer, sizeof buffer);
    b.appendJsonString(raw.c_str());
    return std::string(b.c_str(), b.length);
}

TEST(TextBuilderBlocks, EveryAppendCutsExactlyWhereOneByOneWould) {
    const std::string jsonRaw = std::string("plain \"quoted\" back\\slash\nline\ttab \x01 ") + "\xC3\xA9 \xFF end";
    const std::string jsonWhole = escaped(jsonRaw);
    // Sanity: the escaped text is the one the writer's rules give.
    ASSERT_EQ(jsonWhole, "\"plain \\\"quoted\\\" back\\\\slash\\nline\\u0009tab \\u0001 \xC3\xA9 \\u00FF end\"");

    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // A random sequence of appends of every kind.
        std::vector<int> kinds;
        for (int i = 0; i < 8; ++i) kinds.push_back(static_cast<int>(random() % 7));
        for (uint32_t capacity = 0; capacity < 160; ++capacity) {
            char buffer[200];
            std::memset(buffer, '#', sizeof buffer);
            TextBuilder b(buffer, capacity);
            OneByOne reference{capacity, {}};
            for (int kind : kinds) {
                switch (kind) {
                    case 0: b.append("member"); reference.put("member"); break;
                    case 1: b.appendBytes("xyz\0w", 5); reference.put(std::string("xyz\0w", 5)); break;
                    case 2: b.appendUnsigned(18446744073709551615ull); reference.put("18446744073709551615"); break;
                    case 3: b.appendSigned(-9876); reference.put("-9876"); break;
                    case 4: b.appendJsonString(jsonRaw.c_str()); reference.put(jsonWhole); break;
                    case 5: b.appendBool(false).appendJsonNumber(1e13, 2); reference.put("falsenull"); break;
                    case 6: b.appendReal(-2.5, 3).appendChar(','); reference.put("-2.500,"); break;
                }
            }
            ASSERT_EQ(std::string(b.c_str(), b.length), reference.text) << "capacity " << capacity;
            if (capacity > 0) {
                ASSERT_EQ(buffer[b.length], 0) << "capacity " << capacity;
                // Nothing is written past the capacity.
                ASSERT_EQ(buffer[capacity], '#') << "capacity " << capacity;
            }
        }
    }
}

TEST(TextBuilderBlocks, AppendNeverReadsPastTheRoomLeft) {
    // An unterminated source is fine while the builder has less room than it holds.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    char buffer[3];
    TextBuilder b(buffer, sizeof buffer);
    b.append(unterminated);
    EXPECT_STREQ(b.c_str(), "ab");
}

TEST(TextBuilderBlocks, UnsignedNumbersOfEveryLength) {
    uint64_t value = 0;
    std::string expected = "0";
    for (int digits = 1; digits <= 20; ++digits) {
        char buffer[32];
        TextBuilder b(buffer, sizeof buffer);
        b.appendUnsigned(value);
        EXPECT_EQ(std::string(b.c_str()), expected);
        value = value * 10 + static_cast<uint64_t>(digits % 10);
        expected = std::to_string(value);
    }
}

}  // namespace
