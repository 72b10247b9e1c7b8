// The game's id of the plug-in's script thread, published for other modules
// (SV_GetScriptThreadId). One 64-bit word, always read and written whole, so
// that a reader never sees an id from one state and a flag from another.
#pragma once

#include <atomic>
#include <cstdint>

struct ThreadIdRecord {
    // Low 32 bits: the game's id of the script thread, 0 while unknown.
    // High 32 bits: 1 while the thread is registered and running, else 0.
    std::atomic<uint64_t> word;
};

uint32_t scriptThreadId(const ThreadIdRecord& record);
bool scriptThreadRegistered(const ThreadIdRecord& record);

// Id 0, registered: set just before the thread is registered with the hook.
void markScriptThreadRegistered(ThreadIdRecord& record);
// Id 0, not registered: the hook has let go of the thread, or the module detaches.
void clearScriptThreadRecord(ThreadIdRecord& record);
// Stores the id while the thread is registered; once the registered half is
// 0 the record is left alone, so a late tick cannot revive a destroyed thread.
void storeScriptThreadId(ThreadIdRecord& record, uint32_t id);
