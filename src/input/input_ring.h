// The sample queue between the poller thread (the only producer) and the
// script thread (the only consumer): 128 snapshots and two free-running
// counters. The producer writes a slot and then publishes `head` (release);
// the consumer reads `head` (acquire) before the slot and publishes `tail`
// after copying it out. No lock, no allocation.
#pragma once

#include <atomic>
#include <cstdint>

#include "input/input_snapshot.h"

constexpr uint32_t kInputRingCapacity = 128;  // a power of two: slot = counter mod capacity

struct InputRing {
    InputSnapshot slots[kInputRingCapacity];
    // Counters run freely and wrap; the queue holds head - tail samples.
    alignas(64) std::atomic<uint32_t> head{0};  // samples ever pushed; written by the producer only
    alignas(64) std::atomic<uint32_t> tail{0};  // samples ever taken; written by the consumer only
};

// Producer side. Writes the sample and publishes it; when the queue is full
// the sample is dropped (the queue keeps its older samples) and false returned.
bool pushInputSample(InputRing& ring, const InputSnapshot& sample);

// Consumer side. Moves queued samples, oldest first, into `out` until the
// queue is empty or `capacity` were moved; returns the number moved.
int32_t takeInputSamples(InputRing& ring, InputSnapshot* out, int32_t capacity);
