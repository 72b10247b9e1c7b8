// The test double of "ScriptHook.dll": the part its hosts see.
//
// Besides the seven decorated exports a real script hook has (the
// ScriptThread class, ScriptHookManager::RegisterThread and the two native
// resolvers), the double exports a small C API, all cdecl and undecorated,
// through which a host program plays the game: it fills the native registry,
// runs frames, calls entry 3 and destroys the threads. Hosts load the DLL at
// run time and look these up with GetProcAddress under the names below.
#pragma once

#include <cstdint>

#include "natives/call_record.h"

constexpr uint32_t kShdMaxThreads = 16;

// What one SHD_RunFrames call did.
struct ShdFrameReport {
    uint32_t frames;              // frames run
    uint32_t ticks;               // entry-0 calls made, all threads and frames
    uint32_t hookBaseTicks;       // of those, calls that reached the hook's own entry 0
    uint32_t threads;             // threads registered during the last frame
    const void* entry0[kShdMaxThreads];  // the entry 0 each thread was ticked through, last frame
};

// What one SHD_CallEntry3 call saw.
struct ShdEntry3Report {
    uint32_t threads;        // threads whose entry 3 was called
    uint32_t hookCalls;      // times the hook's own entry 3 ran
    uint32_t objectMatched;  // 1 when the hook's entry 3 received the object it was called on
    uint32_t arguments[3];   // the stack arguments the hook's entry 3 received, last call
    uint32_t result;         // the result the caller got back, last call
    int32_t stackDelta;      // [bytes] caller's stack pointer after the call minus before; 0 when balanced
};

// SHD_RegisterNative(name or null, hash or 0, function): 1 when stored.
using ShdRegisterNative = int (*)(const char* name, uint32_t hash, NativeFunction function);
// SHD_RunFrames(count, report or null): ticks every registered thread once per frame.
using ShdRunFrames = uint32_t (*)(uint32_t frames, ShdFrameReport* report);
// SHD_CallEntry3(a, b, c, report or null): calls entry 3 of every registered thread.
using ShdCallEntry3 = uint32_t (*)(uint32_t a, uint32_t b, uint32_t c, ShdEntry3Report* report);
// SHD_DestroyThreads(): deletes every registered thread through entry 4 with
// flags 1, as a game reload or shutdown does; the count destroyed.
using ShdDestroyThreads = uint32_t (*)();
// SHD_ThreadCount(): threads registered now.
using ShdThreadCount = uint32_t (*)();
// SHD_CurrentThreadId(): the game's id of the thread being ticked, 0 outside ticks.
using ShdCurrentThreadId = uint32_t (*)();

#define SHD_REGISTER_NATIVE "SHD_RegisterNative"
#define SHD_RUN_FRAMES "SHD_RunFrames"
#define SHD_CALL_ENTRY3 "SHD_CallEntry3"
#define SHD_DESTROY_THREADS "SHD_DestroyThreads"
#define SHD_THREAD_COUNT "SHD_ThreadCount"
#define SHD_CURRENT_THREAD_ID "SHD_CurrentThreadId"
