/*
 * Checks that a script thread id is kept only while the record is registered, and that clearing
 * leaves its whole atomic word zero even while another thread goes on storing ids.
 */
#include "host/thread_id_record.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadIdRecord, IdsAreKeptOnlyWhileTheThreadIsRegistered) {
    ThreadIdRecord record{};
    storeScriptThreadId(record, 9);
    EXPECT_EQ(scriptThreadId(record), 0u) << "not registered yet";
    markScriptThreadRegistered(record);
    EXPECT_TRUE(scriptThreadRegistered(record));
    EXPECT_EQ(scriptThreadId(record), 0u);
    storeScriptThreadId(record, 9);
    // The id may use all 32 bits; the registration mark has to survive beside it.
    storeScriptThreadId(record, 0xFFFFFFFFu);
    EXPECT_EQ(scriptThreadId(record), 0xFFFFFFFFu);
    EXPECT_TRUE(scriptThreadRegistered(record));
    clearScriptThreadRecord(record);
    storeScriptThreadId(record, 10);
    EXPECT_EQ(record.word.load(), 0u);
}

TEST(ThreadIdRecord, AClearRacingWithTheUpkeepAlwaysWins) {
    for (int round = 0; round < 200; ++round) {
        ThreadIdRecord record{};
        markScriptThreadRegistered(record);
        std::atomic<bool> cleared{false};
        std::thread upkeep([&] {
            // Stores at least 49 ids, even when the clear finishes before this thread starts.
            for (uint32_t id = 1; !cleared.load() || id < 50; ++id) storeScriptThreadId(record, id);
        });
        clearScriptThreadRecord(record);
        cleared.store(true);
        upkeep.join();
        ASSERT_EQ(record.word.load(), 0u) << "round " << round;
    }
}

}  // namespace
