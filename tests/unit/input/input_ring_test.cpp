/*
 * These tests check the queue that carries input samples from one producer to one consumer.
 * Samples are made from a running number, pushed, drained in batches and compared with the numbers
 * that went in, which exposes loss, reordering and mixed-up contents. The single-threaded tests
 * pin the rules for order, a full ring, batch limits, bad arguments and counter wrap. The last one
 * runs a real producer thread against a consumer that keeps draining.
 */
#include "input/input_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Several fields are computed from the same n, so a sample put together from two different pushes
// gives itself away: n = 3 must come with keys = 21 and leftX = 3. Above 32767 leftX keeps only
// the low 16 bits, which is why the threaded check repeats the same cast.
InputSnapshot numbered(uint32_t n) {
    InputSnapshot sample = {};
    sample.timeMs = n;
    sample.keys = n * 7u;
    sample.leftX = static_cast<int16_t>(n);
    sample.padValid = 1;
    return sample;
}

TEST(InputRing, SamplesComeOutOldestFirst) {
    auto ring = std::make_unique<InputRing>();
    for (uint32_t n = 0; n < 5; ++n) ASSERT_TRUE(pushInputSample(*ring, numbered(n)));
    InputSnapshot out[8];
    ASSERT_EQ(takeInputSamples(*ring, out, 8), 5);
    for (uint32_t n = 0; n < 5; ++n) EXPECT_EQ(out[n].timeMs, n);
    // A drained ring returns 0 and does not hand out old samples again.
    EXPECT_EQ(takeInputSamples(*ring, out, 8), 0);
}

TEST(InputRing, AFullRingDropsTheNewestSampleAndKeepsTheOlderOnes) {
    auto ring = std::make_unique<InputRing>();
    for (uint32_t n = 0; n < kInputRingCapacity; ++n) ASSERT_TRUE(pushInputSample(*ring, numbered(n)));
    // Exactly kInputRingCapacity samples fit, with no slot kept free to tell full from empty. The
    // next push is refused and reported as such; it does not overwrite the oldest sample.
    EXPECT_FALSE(pushInputSample(*ring, numbered(999)));
    InputSnapshot out[kInputRingCapacity];
    ASSERT_EQ(takeInputSamples(*ring, out, static_cast<int32_t>(kInputRingCapacity)),
              static_cast<int32_t>(kInputRingCapacity));
    EXPECT_EQ(out[0].timeMs, 0u);
    EXPECT_EQ(out[kInputRingCapacity - 1].timeMs, kInputRingCapacity - 1);
    // Taking one makes room for one.
    ASSERT_TRUE(pushInputSample(*ring, numbered(1000)));
}

TEST(InputRing, ACapacityLimitsOneDrainAndLeavesTheRestQueued) {
    auto ring = std::make_unique<InputRing>();
    // Six more than one batch can hold, so the second drain must carry on at 64, neither repeating
    // 63 nor skipping ahead.
    for (uint32_t n = 0; n < 70; ++n) ASSERT_TRUE(pushInputSample(*ring, numbered(n)));
    InputSnapshot out[64];
    ASSERT_EQ(takeInputSamples(*ring, out, 64), 64);
    EXPECT_EQ(out[63].timeMs, 63u);
    ASSERT_EQ(takeInputSamples(*ring, out, 64), 6);
    EXPECT_EQ(out[0].timeMs, 64u);
    EXPECT_EQ(out[5].timeMs, 69u);
}

TEST(InputRing, BadCapacitiesMoveNothing) {
    auto ring = std::make_unique<InputRing>();
    pushInputSample(*ring, numbered(1));
    InputSnapshot out[1];
    EXPECT_EQ(takeInputSamples(*ring, out, 0), 0);
    EXPECT_EQ(takeInputSamples(*ring, out, -5), 0);
    EXPECT_EQ(takeInputSamples(*ring, nullptr, 4), 0);
    // The sample pushed at the start is still there, so none of the three refused calls above used
    // it up.
    EXPECT_EQ(takeInputSamples(*ring, out, 1), 1);
}

TEST(InputRing, CountersKeepWorkingAcrossTheirWrap) {
    auto ring = std::make_unique<InputRing>();
    // Equal counters mean an empty ring, so both must be set to the same value, and before the
    // first push. This one lies 16 below the 32-bit limit, so filling the ring carries the count
    // past 0xFFFFFFFF and on from 0.
    ring->head = 0xFFFFFFF0u;
    ring->tail = 0xFFFFFFF0u;
    for (uint32_t n = 0; n < kInputRingCapacity; ++n) ASSERT_TRUE(pushInputSample(*ring, numbered(n)));
    EXPECT_FALSE(pushInputSample(*ring, numbered(999)));
    InputSnapshot out[kInputRingCapacity];
    ASSERT_EQ(takeInputSamples(*ring, out, static_cast<int32_t>(kInputRingCapacity)),
              static_cast<int32_t>(kInputRingCapacity));
    for (uint32_t n = 0; n < kInputRingCapacity; ++n) ASSERT_EQ(out[n].timeMs, n);
    EXPECT_EQ(ring->head.load(), ring->tail.load());
}

// A real producer thread against the consumer: every sample arrives whole,
// in order, and only samples pushed into a full ring are missing.
TEST(InputRing, AProducerThreadAndTheConsumerNeverSeeATornOrReorderedSample) {
    auto ring = std::make_unique<InputRing>();
    constexpr uint32_t kSamples = 200000;
    std::atomic<uint32_t> dropped{0};
    std::atomic<bool> producerDone{false};
    std::thread producer([&] {
        // Numbering starts at 1 because the consumer begins with last = 0 and accepts only larger
        // numbers; a sample numbered 0 would look out of order.
        for (uint32_t n = 1; n <= kSamples; ++n) {
            if (!pushInputSample(*ring, numbered(n))) ++dropped;
        }
        producerDone = true;
    });
    uint32_t received = 0;
    uint32_t last = 0;
    bool ordered = true;
    bool whole = true;
    InputSnapshot out[64];
    for (;;) {
        // The flag must be read before the drain. If it is already set, no push can follow, so an
        // empty drain proves that nothing is left. Read afterwards, it could turn true just after
        // a last sample arrived behind an empty drain, and that sample would be missed.
        const bool done = producerDone.load();
        const int32_t count = takeInputSamples(*ring, out, 64);
        for (int32_t i = 0; i < count; ++i) {
            // Strictly greater, so a repeated sample fails as well as a late one. Gaps are
            // allowed, because a push into a full ring is dropped.
            ordered = ordered && out[i].timeMs > last;
            whole = whole && out[i].keys == out[i].timeMs * 7u &&
                    out[i].leftX == static_cast<int16_t>(out[i].timeMs) && out[i].padValid == 1;
            last = out[i].timeMs;
        }
        received += static_cast<uint32_t>(count);
        if (count == 0 && done) break;
        if (count == 0) std::this_thread::yield();
    }
    // Joined before the checks, so the dropped count is final when it is read.
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(whole);
    // Every push was either received or refused. A sample lost without a refusal makes the sum too
    // small.
    EXPECT_EQ(received + dropped.load(), kSamples);
    EXPECT_GT(received, 0u);
}

}  // namespace
