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

// What one SHD_WorldRun call did (variant "world" only).
struct ShdWorldReport {
    uint32_t ran;        // 1 when a scenario was set up and played
    uint32_t completed;  // 1 when the timeline ran to its end
    uint32_t passed;     // 1 when every check passed or was skipped
    uint32_t frames;
    uint32_t checks;
    uint32_t misuse;     // calls the game would not expect
    double scenarioSeconds;  // [s] of world time played
    double realSeconds;      // [s] of real time it took (more than the world's when frames came late)
};

// The simulated world (variant "world" only; the other variants lack these):
// SHD_WorldStart(name): sets the built-in scenario's world up, or with
// "ground" the world of step-by-step runs (the test ground, the player on
// foot, no car, no timeline, no settings), and registers the world's
// natives; 1 when the scenario exists.
using ShdWorldStart = int (*)(const char* scenarioName);
// SHD_WorldNativesBy(mode): how the next SHD_WorldStart registers the world's
// natives with the resolvers: kShdNativesByNameAndHash (as the world serves
// them), kShdNativesByHashOnly (no names), or kShdNativesAlternating (every
// other native by name only, the rest by hash only).
enum ShdNativesBy : int { kShdNativesByNameAndHash = 0, kShdNativesByHashOnly = 1, kShdNativesAlternating = 2 };
using ShdWorldNativesBy = void (*)(int mode);
// SHD_WorldWithhold(group): the next SHD_WorldStart withholds every native of
// the plug-in's tables in that feature group ("sound", "camera", ...); 1 when
// the group exists.
using ShdWorldWithhold = int (*)(const char* group);
// SHD_WorldSettings(): the scenario's own Skyvette.ini text, null before a
// start and in the ground world.
using ShdWorldSettings = const char* (*)();
// SHD_WorldRun(report or null): plays the timeline paced to real time,
// ticking the threads once per frame; the frames run.
using ShdWorldRun = uint32_t (*)(ShdWorldReport* report);
// SHD_WorldFrames(count, untilLog or null, report or null): plays `count`
// frames of the world set up without its timeline, each as SHD_WorldRun
// plays one (the world steps by the frame time of SHD_WorldStep's "dt:S",
// 1/60 s until then; paced to real time; the threads ticked once). With
// `untilLog` it stops after the frame in which the log gained a line
// containing that text, and returns 1; else 0. Frames before a start do nothing.
using ShdWorldFrames = int (*)(uint32_t frames, const char* untilLog, ShdFrameReport* report);
// SHD_WorldStep(step, reply, capacity): one step of a host's command line
// that belongs to the world (dt:S, drive, change, pause:0|1, pad:B[,LX,LY,LT,RT],
// car, misuse, script-thread; see gamehost.cpp); its reply lines in `reply`.
// 1 when done, 0 when it failed, -1 when it is no world step.
using ShdWorldStep = int (*)(const char* step, char* reply, uint32_t capacity);
// SHD_WorldDescribeCheck(index, buffer, capacity): one check's result line;
// its length, -1 past the last check.
using ShdWorldDescribeCheck = int (*)(uint32_t index, char* buffer, uint32_t capacity);
// SHD_WorldWriteTrack(csv, svg): the last run's track; 1 when both were written.
using ShdWorldWriteTrack = int (*)(const char* csvPath, const char* svgPath);

#define SHD_WORLD_START "SHD_WorldStart"
#define SHD_WORLD_SETTINGS "SHD_WorldSettings"
#define SHD_WORLD_NATIVES_BY "SHD_WorldNativesBy"
#define SHD_WORLD_WITHHOLD "SHD_WorldWithhold"
#define SHD_WORLD_RUN "SHD_WorldRun"
#define SHD_WORLD_FRAMES "SHD_WorldFrames"
#define SHD_WORLD_STEP "SHD_WorldStep"
#define SHD_WORLD_DESCRIBE_CHECK "SHD_WorldDescribeCheck"
#define SHD_WORLD_WRITE_TRACK "SHD_WorldWriteTrack"

#define SHD_REGISTER_NATIVE "SHD_RegisterNative"
#define SHD_RUN_FRAMES "SHD_RunFrames"
#define SHD_CALL_ENTRY3 "SHD_CallEntry3"
#define SHD_DESTROY_THREADS "SHD_DestroyThreads"
#define SHD_THREAD_COUNT "SHD_ThreadCount"
#define SHD_CURRENT_THREAD_ID "SHD_CurrentThreadId"
