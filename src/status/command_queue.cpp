/*
 * Passes command numbers between threads through a fixed ring of slots, without locks or waiting
 * for space. Enqueue and dequeue mirror each other: each loads a ticket, checks the slot's
 * sequence, claims the ticket by advancing its counter, then moves the command and stores the next
 * sequence. The counters only hand out tickets and can be relaxed; the acquire and release on the
 * sequence are what make the command visible to the other side.
 */
#include "status/command_queue.h"

namespace {

// Constant-initialised, so SV_Command works before any constructor has run.
CommandQueue gQueue = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}, 0, 0};
static_assert(kCommandQueueSlots == 8, "the initialiser lists one sequence per slot");

// The signed distance from `b` to `a` on the wrapping 32-bit counter.
int32_t distance(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

}  // namespace

void resetCommandQueue(CommandQueue& queue) {
    for (uint32_t k = 0; k < kCommandQueueSlots; ++k) {
        queue.slots[k].command = 0;
        queue.slots[k].sequence.store(k, std::memory_order_relaxed);
    }
    queue.enqueueCounter.store(0, std::memory_order_relaxed);
    queue.dequeueCounter.store(0, std::memory_order_release);
}

bool enqueueCommand(CommandQueue& queue, int32_t command) {
    uint32_t ticket = queue.enqueueCounter.load(std::memory_order_relaxed);
    for (;;) {
        CommandQueue::Slot& slot = queue.slots[ticket % kCommandQueueSlots];
        // Ticket 9 uses slot 1. If the sequence there is 9 the slot is free; if it is still 2,
        // ticket 1's command has not been taken and the distance is -7.
        const int32_t turn = distance(slot.sequence.load(std::memory_order_acquire), ticket);
        if (turn == 0) {
            // compare_exchange_weak reloads `ticket` when another producer won.
            if (queue.enqueueCounter.compare_exchange_weak(ticket, ticket + 1, std::memory_order_relaxed)) {
                // The command must be written before the sequence is stored, or the consumer could
                // take the slot's old content.
                slot.command = command;
                slot.sequence.store(ticket + 1, std::memory_order_release);
                return true;
            }
        } else if (turn < 0) {
            return false;  // the slot still holds last lap's command: full
        } else {
            // The sequence is ahead of the ticket, so another producer already used it; start
            // again from the current counter.
            ticket = queue.enqueueCounter.load(std::memory_order_relaxed);
        }
    }
}

// When it returns false, `command` is left untouched. A ticket claimed but not yet published also
// reads as empty, even if later slots are ready, which keeps commands in ticket order.
bool dequeueCommand(CommandQueue& queue, int32_t& command) {
    uint32_t ticket = queue.dequeueCounter.load(std::memory_order_relaxed);
    for (;;) {
        CommandQueue::Slot& slot = queue.slots[ticket % kCommandQueueSlots];
        const int32_t turn = distance(slot.sequence.load(std::memory_order_acquire), ticket + 1);
        if (turn == 0) {
            if (queue.dequeueCounter.compare_exchange_weak(ticket, ticket + 1, std::memory_order_relaxed)) {
                // Copied out before the slot is released, since the next lap's producer may
                // overwrite it straight afterwards.
                command = slot.command;
                slot.sequence.store(ticket + kCommandQueueSlots, std::memory_order_release);
                return true;
            }
        } else if (turn < 0) {
            return false;  // nothing published in this slot yet: empty
        } else {
            ticket = queue.dequeueCounter.load(std::memory_order_relaxed);
        }
    }
}

CommandQueue& processCommandQueue() { return gQueue; }
