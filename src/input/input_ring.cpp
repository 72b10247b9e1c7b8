#include "input/input_ring.h"

bool pushInputSample(InputRing& ring, const InputSnapshot& sample) {
    // Only this thread writes head, so a relaxed read of it is exact.
    const uint32_t head = ring.head.load(std::memory_order_relaxed);
    const uint32_t tail = ring.tail.load(std::memory_order_acquire);
    if (head - tail > kInputRingCapacity - 1) return false;
    ring.slots[head % kInputRingCapacity] = sample;
    ring.head.store(head + 1, std::memory_order_release);
    return true;
}

int32_t takeInputSamples(InputRing& ring, InputSnapshot* out, int32_t capacity) {
    if (out == nullptr) return 0;
    int32_t taken = 0;
    uint32_t tail = ring.tail.load(std::memory_order_relaxed);
    while (taken < capacity && tail != ring.head.load(std::memory_order_acquire)) {
        out[taken++] = ring.slots[tail % kInputRingCapacity];
        ++tail;
        // Publishing after each copy hands the slot back as soon as it is read.
        ring.tail.store(tail, std::memory_order_release);
    }
    return taken;
}
