// The sample queue between the poller thread (the only producer) and the
// script thread (the only consumer): 128 snapshots in the base layer's
// single-producer, single-consumer ring. No lock, no allocation.
#pragma once

#include <cstdint>

#include "base/spsc_ring.h"
#include "input/input_snapshot.h"

constexpr uint32_t kInputRingCapacity = 128;

using InputRing = SpscRing<InputSnapshot, kInputRingCapacity>;

// Producer side. Writes the sample and publishes it; when the queue is full
// the sample is dropped (the queue keeps its older samples) and false returned.
inline bool pushInputSample(InputRing& ring, const InputSnapshot& sample) { return ringPush(ring, sample); }

// Consumer side. Moves queued samples, oldest first, into `out` until the
// queue is empty or `capacity` were moved; returns the number moved.
inline int32_t takeInputSamples(InputRing& ring, InputSnapshot* out, int32_t capacity) {
    return ringTake(ring, out, capacity);
}
