// The eight-slot queue between SV_Command on any thread and the tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "status/command_queue.h"

namespace {

struct FreshQueue {
    FreshQueue() { resetCommandQueue(queue); }
    CommandQueue queue;
};

std::vector<int32_t> drain(CommandQueue& queue) {
    std::vector<int32_t> out;
    int32_t command = 0;
    while (dequeueCommand(queue, command)) out.push_back(command);
    return out;
}

TEST(CommandQueue, EightFitTheNinthIsRefusedUntilOneIsTaken) {
    FreshQueue q;
    for (int32_t i = 1; i <= 8; ++i) EXPECT_TRUE(enqueueCommand(q.queue, i));
    EXPECT_FALSE(enqueueCommand(q.queue, 9));
    int32_t command = 0;
    ASSERT_TRUE(dequeueCommand(q.queue, command));
    EXPECT_EQ(command, 1);
    EXPECT_TRUE(enqueueCommand(q.queue, 9));
    EXPECT_FALSE(enqueueCommand(q.queue, 10));
    EXPECT_EQ(drain(q.queue), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(dequeueCommand(q.queue, command)) << "empty";
}

TEST(CommandQueue, KeepsWorkingWhereTheCountersWrap) {
    FreshQueue q;
    // Both counters four tickets before the wrap, every slot free for its ticket.
    const uint32_t start = 0xFFFFFFFCu;
    for (uint32_t t = start; t != start + 8; ++t) q.queue.slots[t % 8].sequence.store(t);
    q.queue.enqueueCounter.store(start);
    q.queue.dequeueCounter.store(start);
    for (int lap = 0; lap < 3; ++lap) {
        for (int32_t i = 0; i < 8; ++i) ASSERT_TRUE(enqueueCommand(q.queue, lap * 10 + i)) << lap << " " << i;
        EXPECT_FALSE(enqueueCommand(q.queue, 99));
        const std::vector<int32_t> got = drain(q.queue);
        ASSERT_EQ(got.size(), 8u);
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(got[i], lap * 10 + i);
    }
}

// Without a consumer, however the four producers interleave, exactly eight
// commands get in and every other attempt is refused.
TEST(CommandQueueThreads, FourProducersIntoAFullQueueGetExactlyEightIn) {
    for (int round = 0; round < 50; ++round) {
        FreshQueue q;
        std::atomic<int> accepted{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> producers;
        for (int p = 0; p < 4; ++p) {
            producers.emplace_back([&, p] {
                while (!go.load()) {
                }
                for (int i = 0; i < 6; ++i) accepted += enqueueCommand(q.queue, p * 100 + i) ? 1 : 0;
            });
        }
        go.store(true);
        for (std::thread& t : producers) t.join();
        ASSERT_EQ(accepted.load(), 8) << "round " << round;
        const std::vector<int32_t> got = drain(q.queue);
        ASSERT_EQ(got.size(), 8u);
        // Each producer's commands come out in the order it sent them.
        for (int p = 0; p < 4; ++p) {
            int32_t last = -1;
            for (int32_t c : got) {
                if (c / 100 != p) continue;
                EXPECT_GT(c, last);
                last = c;
            }
        }
    }
}

// Four producers retrying until each command is in, one consumer taking at
// most eight per "tick": nothing lost, nothing twice, each producer in order.
TEST(CommandQueueThreads, FourProducersAndAConsumerLoseAndRepeatNothing) {
    FreshQueue q;
    constexpr int kPerProducer = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                while (!enqueueCommand(q.queue, p * 100000 + i)) std::this_thread::yield();
            }
        });
    }
    std::vector<int32_t> got;
    got.reserve(4 * kPerProducer);
    while (got.size() < 4u * kPerProducer) {
        int32_t command = 0;
        for (int k = 0; k < 8 && dequeueCommand(q.queue, command); ++k) got.push_back(command);
        std::this_thread::yield();
    }
    for (std::thread& t : producers) t.join();
    int32_t command = 0;
    EXPECT_FALSE(dequeueCommand(q.queue, command));
    int32_t next[4] = {0, 0, 0, 0};
    for (int32_t c : got) {
        const int p = c / 100000;
        ASSERT_EQ(c % 100000, next[p]) << "producer " << p << " out of order, lost or repeated";
        ++next[p];
    }
    for (int p = 0; p < 4; ++p) EXPECT_EQ(next[p], kPerProducer);
}

}  // namespace
