/*
 * Checks that the module clock turns counter readings into milliseconds since its start, and that
 * the conversion stays exact up to the largest 64-bit count. The fake source reads three globals,
 * so a test starts a clock with clockAt and then moves time by changing them.
 */
#include "host/clock.h"

#include <gtest/gtest.h>

namespace {

int64_t gFrequency = 0;
int64_t gCounter = 0;
uint32_t gTickCount = 0;

const ClockSource kFakeClock = {[] { return gFrequency; }, [] { return gCounter; }, [] { return gTickCount; }};

ModuleClock clockAt(int64_t frequency, int64_t attachCounter) {
    gFrequency = frequency;
    gCounter = attachCounter;
    ModuleClock clock{};
    startModuleClock(clock, &kFakeClock);
    return clock;
}

TEST(ModuleClock, CountsMillisecondsFromTheAttachTimeCounter) {
    const ModuleClock clock = clockAt(10'000'000, 5'000'000'000);
    EXPECT_EQ(moduleNowMs(clock), 0u);
    // At 10,000,000 counts a second this is 1,234.5678 ms; the fraction is dropped, not rounded.
    gCounter += 12'345'678;
    EXPECT_EQ(moduleNowMs(clock), 1234u);
}

TEST(ModuleClock, FallsBackToTheTickCountWithoutACounter) {
    const ModuleClock clock = clockAt(0, 777);
    gTickCount = 987'654;
    EXPECT_EQ(moduleNowMs(clock), 987'654u);
}

TEST(ModuleClock, UnstartedClockReadsZero) {
    const ModuleClock clock{};
    EXPECT_EQ(moduleNowMs(clock), 0u);
}

TEST(ModuleClock, KeepsTheLow32BitsAfterFiftyDays) {
    const ModuleClock clock = clockAt(1000, 0);
    // Elapsed time is 2^32 + 5 ms, so the 32-bit result wraps round to 5.
    gCounter = (int64_t{1} << 32) + 5;  // one count per millisecond
    EXPECT_EQ(moduleNowMs(clock), 5u);
}

TEST(CountsToMilliseconds, MatchesExactArithmeticWhereTheProductWouldOverflow) {
    const uint64_t frequencies[] = {1, 1000, 3'579'545, 10'000'000, 3'000'000'000ull};
    const uint64_t counts[] = {0, 1, 999, 123'456'789, 1ull << 40, 1ull << 62, ~0ull};
    for (uint64_t frequency : frequencies) {
        for (uint64_t elapsed : counts) {
            // The reference product needs 128 bits: ~0 times 1000 does not fit in 64.
            const unsigned __int128 exact = static_cast<unsigned __int128>(elapsed) * 1000u / frequency;
            EXPECT_EQ(countsToMilliseconds(elapsed, frequency), static_cast<uint32_t>(exact))
                << elapsed << " counts at " << frequency;
        }
    }
}

}  // namespace
