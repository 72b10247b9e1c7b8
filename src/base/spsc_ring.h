// A lock-free queue between exactly one producer thread and one consumer
// thread: a fixed array of records and two free-running counters. The
// producer writes a slot and then publishes `head` (release); the consumer
// reads `head` (acquire) before the slot and publishes `tail` after copying
// it out. No lock, no allocation. The input samples, the sound commands and
// the command API's queue all use this one ring.
#pragma once

#include <atomic>
#include <cstdint>

template <typename Record, uint32_t Capacity>
struct SpscRing {
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0,
                  "a power of two, so that slot = counter mod capacity survives the counters' wrap");
    static constexpr uint32_t kCapacity = Capacity;

    Record slots[Capacity];
    // Counters run freely and wrap; the queue holds head - tail records.
    alignas(64) std::atomic<uint32_t> head{0};  // records ever pushed; written by the producer only
    alignas(64) std::atomic<uint32_t> tail{0};  // records ever taken; written by the consumer only
};

// Producer side. Writes the record and publishes it; when the queue is full
// the record is dropped (the queue keeps its older records) and false returned.
template <typename Record, uint32_t Capacity>
bool ringPush(SpscRing<Record, Capacity>& ring, const Record& record) {
    // Only this thread writes head, so a relaxed read of it is exact.
    const uint32_t head = ring.head.load(std::memory_order_relaxed);
    const uint32_t tail = ring.tail.load(std::memory_order_acquire);
    if (head - tail >= Capacity) return false;
    ring.slots[head % Capacity] = record;
    ring.head.store(head + 1, std::memory_order_release);
    return true;
}

// Producer side, for a producer that writes several records and makes them
// visible at once: writes the record at `head + pending` without publishing
// it. The caller publishes with ringPublish(ring, pending).
template <typename Record, uint32_t Capacity>
bool ringStage(SpscRing<Record, Capacity>& ring, uint32_t pending, const Record& record) {
    const uint32_t head = ring.head.load(std::memory_order_relaxed);
    const uint32_t tail = ring.tail.load(std::memory_order_acquire);
    if (head + pending - tail >= Capacity) return false;
    ring.slots[(head + pending) % Capacity] = record;
    return true;
}

// Makes `count` staged records visible to the consumer in one release store.
template <typename Record, uint32_t Capacity>
void ringPublish(SpscRing<Record, Capacity>& ring, uint32_t count) {
    const uint32_t head = ring.head.load(std::memory_order_relaxed);
    ring.head.store(head + count, std::memory_order_release);
}

// Consumer side. Moves queued records, oldest first, into `out` until the
// queue is empty or `capacity` were moved; returns the number moved.
template <typename Record, uint32_t Capacity>
int32_t ringTake(SpscRing<Record, Capacity>& ring, Record* out, int32_t capacity) {
    if (out == nullptr) return 0;
    int32_t taken = 0;
    uint32_t tail = ring.tail.load(std::memory_order_relaxed);
    while (taken < capacity && tail != ring.head.load(std::memory_order_acquire)) {
        out[taken++] = ring.slots[tail % Capacity];
        ++tail;
        // Publishing after each copy hands the slot back as soon as it is read.
        ring.tail.store(tail, std::memory_order_release);
    }
    return taken;
}

// Consumer side: the records waiting now (a snapshot; the producer may add more).
template <typename Record, uint32_t Capacity>
uint32_t ringCount(const SpscRing<Record, Capacity>& ring) {
    return ring.head.load(std::memory_order_acquire) - ring.tail.load(std::memory_order_relaxed);
}
