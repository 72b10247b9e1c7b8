// The "mode" scan of PadRelay's status file and its freshness rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "companions/pad_relay_mode.h"

namespace {

struct Row {
    const char* text;
    bool found;
    int32_t mode;
};

TEST(PadRelayMode, ScanCases) {
    const Row rows[] = {
        {"{\"mode\":2}", true, 2},
        {"{\"version\":1,\"mode\" : \t-3,\"x\":1}", true, -3},
        {"{\"mode\":\t 0017}", true, 17},
        {"{\"mode\":12abc", true, 12},
        {"{\"mode\":4294967296}", true, 429496729},  // no digit is added once past 99,999,999
        {"{\"mode\" 2}", false, 0},                  // no colon
        {"{\"mode\":}", false, 0},
        {"{\"mode\":-}", false, 0},
        {"{\"mode\":\"2\"}", false, 0},              // a quoted value is no number
        {"{\"mode\"\n:2}", false, 0},                // only blanks and tabs may come between
        {"{mode:2}", false, 0},
        {"{\"modes\":2}", false, 0},
        {"{\"mode\":x,\"mode\":2}", false, 0},       // only the first key counts
        {"", false, 0},
        {"\"mode\"", false, 0},
    };
    for (const Row& row : rows) {
        int32_t mode = -77;
        EXPECT_EQ(scanPadRelayMode(row.text, static_cast<uint32_t>(std::strlen(row.text)), &mode), row.found)
            << row.text;
        EXPECT_EQ(mode, row.found ? row.mode : -77) << row.text;
    }
}

TEST(PadRelayMode, ReadsOnlyTheBytesItIsGiven) {
    const char text[] = "{\"mode\":25}";
    int32_t mode = 0;
    ASSERT_TRUE(scanPadRelayMode(text, 9, &mode));  // cut after the first digit
    EXPECT_EQ(mode, 2);
    EXPECT_FALSE(scanPadRelayMode(text, 8, &mode));  // cut before it
    EXPECT_FALSE(scanPadRelayMode(nullptr, 4, &mode));
    EXPECT_FALSE(scanPadRelayMode(text, sizeof text, nullptr));
}

TEST(PadRelayMode, TheKeyPastTheFirst1023BytesIsNotRead) {
    std::string text = "{\"pad\":\"" + std::string(1100, 'x') + "\",\"mode\":2}";
    int32_t mode = 0;
    EXPECT_FALSE(scanPadRelayMode(text.data(), kPadRelayReadBytes, &mode));
    EXPECT_TRUE(scanPadRelayMode(text.data(), static_cast<uint32_t>(text.size()), &mode));
}

TEST(PadRelayMode, FreshWithinTenSecondsEitherWay) {
    const int64_t now = 1000000000;
    EXPECT_TRUE(padRelayStatusFresh(now, now));
    EXPECT_TRUE(padRelayStatusFresh(now - 10000, now));
    EXPECT_TRUE(padRelayStatusFresh(now + 10000, now));
    EXPECT_FALSE(padRelayStatusFresh(now - 11000, now));
    EXPECT_FALSE(padRelayStatusFresh(now + 10001, now));
    EXPECT_FALSE(padRelayStatusFresh(now - 15000, now));
}

}  // namespace
