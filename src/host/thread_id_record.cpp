/*
 * Marking and clearing overwrite the word outright, while storing an id swaps it in only over a
 * word still flagged as registered.
 */
#include "host/thread_id_record.h"

namespace {

constexpr uint64_t kRegisteredHalf = uint64_t{1} << 32;

}  // namespace

uint32_t scriptThreadId(const ThreadIdRecord& record) {
    return static_cast<uint32_t>(record.word.load(std::memory_order_acquire));
}

bool scriptThreadRegistered(const ThreadIdRecord& record) {
    return (record.word.load(std::memory_order_acquire) >> 32) == 1;
}

void markScriptThreadRegistered(ThreadIdRecord& record) { record.word.store(kRegisteredHalf, std::memory_order_release); }

void clearScriptThreadRecord(ThreadIdRecord& record) { record.word.store(0, std::memory_order_release); }

void storeScriptThreadId(ThreadIdRecord& record, uint32_t id) {
    uint64_t seen = record.word.load(std::memory_order_acquire);
    while ((seen >> 32) == 1) {
        // A failed exchange reloads seen, so the loop tests the flag again before retrying; id
        // 0x2A is stored as 0x10000002A.
        if (record.word.compare_exchange_weak(seen, kRegisteredHalf | id, std::memory_order_acq_rel)) return;
    }
}
