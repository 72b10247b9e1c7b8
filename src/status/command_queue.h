// The queue between SV_Command, called by other modules on any thread, and
// the script thread's tick, which runs at most eight commands per tick.
//
// Eight slots, bounded, lock-free, many producers and one consumer. Each
// slot carries a sequence word that says whose turn it is:
//   sequence == p      slot free for the producer that claims ticket p
//   sequence == p + 1  slot holds ticket p's command, ready for the consumer
//   sequence == p + 8  freed by the consumer for ticket p + 8 (the next lap)
// A producer claims ticket p by a compare-and-exchange of the enqueue
// counter from p to p + 1, and only after the claim writes the command and
// publishes it with a release store of sequence p + 1. A producer that sees
// a sequence below its ticket finds the slot still holding the previous
// lap's command: the queue is full and the command is refused (never
// waited for). The consumer takes ticket p when the slot's sequence is p + 1
// (acquire), advances the dequeue counter, reads the command and hands the
// slot to the next lap with a release store of p + 8.
//
// Counters are 32-bit and wrap; every comparison is on the signed
// difference, so the queue keeps working past 2^32 commands.
//
// The single-producer ring of base/spsc_ring.h cannot serve here: several
// modules may call SV_Command at the same instant.
#pragma once

#include <atomic>
#include <cstdint>

constexpr uint32_t kCommandQueueSlots = 8;

struct CommandQueue {
    struct Slot {
        std::atomic<uint32_t> sequence;
        int32_t command;  // written by the claiming producer, read by the consumer after the sequence
    };
    Slot slots[kCommandQueueSlots];
    std::atomic<uint32_t> enqueueCounter;
    std::atomic<uint32_t> dequeueCounter;
};

// Empties the queue: slot k free for ticket k, both counters 0. Not safe
// while other threads use the queue.
void resetCommandQueue(CommandQueue& queue);

// Any thread: queues `command`; false when the queue is full.
bool enqueueCommand(CommandQueue& queue, int32_t command);

// The consumer's thread: takes the oldest command; false when empty.
bool dequeueCommand(CommandQueue& queue, int32_t& command);

// The queue of this process, which SV_Command fills and the tick empties.
CommandQueue& processCommandQueue();
