// Binding to the script hook library "ScriptHook.dll": finding its entry
// points by their decorated names, building the plug-in's script thread
// object from the hook's own class, replacing three entries of its table of
// virtual functions, and registering it. Also the two roads into the module
// (the attach handler and InitializeASI) that lead here.
//
// Calling conventions are those of the hook's decorated names under the
// 32-bit Microsoft ABI: members are thiscall ("this" in ECX, callee removes
// its stack arguments), the static functions are cdecl. Everything that
// depends on the convention sits behind ScriptHookAccess, which the Win32
// layer fills; host tests fill it with plain functions.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/thread_id_record.h"

using LogSink = void (*)(const char* text);
using TickTarget = void (*)();
// Game::GetNativeAddress: a native's name to its address, null when unknown.
using NativeByName = void* (*)(const char* name);
// Game::GetNativeAddressFromAlternateHash: a 32-bit hash to an address or null.
using NativeByHash = void* (*)(uint32_t hash);

// The hook's entry points, in the order they are looked up.
enum HookExport : int {
    kHookConstructor,
    kHookDestructor,
    kHookSetName,
    kHookRegisterThread,
    kHookVirtualTable,
    kHookNativeByName,
    kHookNativeByHash,
    kHookExportCount,
};

// Decorated names, indexed by HookExport.
extern const char* const kHookExportNames[kHookExportCount];

enum class BindOrigin : int32_t {
    kAttachHandler,  // the module's attach handler, hook already loaded
    kInitializeAsi,  // the loader's call of InitializeASI
};

// What the binding needs from the platform.
struct ScriptHookAccess {
    bool (*hookLoaded)();                            // "ScriptHook.dll" is loaded (never loads it)
    void* (*findExport)(const char* decoratedName);  // the hook's export, null when missing
    void (*callMember)(void* function, void* object);  // member call without arguments
    void (*callMemberWithText)(void* function, void* object, char* text);  // member call, one text
    void* tickEntry;         // replacement for entry 0, calls runTickEntry
    void* passThroughEntry;  // replacement for entry 3, see beginPassThroughEntry
    void* deletingEntry;     // replacement for entry 4, calls runDeletingEntry
};

constexpr uint32_t kThreadObjectBytes = 64;
constexpr uint32_t kVirtualTableEntries = 5;

struct ScriptThreadBinding {
    // The hook's thread object, constructed in place by the hook's
    // constructor; static storage, never freed.
    alignas(16) unsigned char object[kThreadObjectBytes];
    void* ownTable[kVirtualTableEntries];  // replaces the object's table of virtual functions
    void* hookEntry3;                      // the hook's own entry 3, where replacement 3 continues
    void* hookDestructor;                  // the hook's exported destructor, called by replacement 4
};

struct HostBinding {
    std::atomic<LogSink> logSink;        // null: the binding logs nothing
    std::atomic<TickTarget> tickTarget;  // called by entry 0 when set
    std::atomic<int32_t> guard;          // 1 once a binding got past the hook-loaded test
    const ScriptHookAccess* hook;        // set when the binding runs
    NativeByName nativeByName;           // kept for native resolution; null while unbound
    NativeByHash nativeByHash;           // may stay null: natives are then resolved by name only
    ScriptThreadBinding thread;
    ThreadIdRecord threadId;
};

// The one binding of this process (the module has one thread object).
HostBinding& processHostBinding();

// The plug-in's own steps each road runs besides the binding.
struct HostTargets {
    LogSink log;                     // the log service
    TickTarget tick;                 // the per-frame tick
    void (*oneTimeStartup)();        // run by InitializeASI when it wins the start-up word
    std::atomic<int32_t>* startup;   // the start-up state word (0 not started, 1 running, 2 done)
};

// Attach handler, after the paths and the clock are set: sets the log sink
// and the tick target and binds when the hook is already loaded.
void runAttachRoad(HostBinding& binding, const ScriptHookAccess& hook, const HostTargets& targets);

// InitializeASI: the one-time start-up when this call wins the start-up word,
// then the log sink, the tick target and the binding.
void runInitializeAsiRoad(HostBinding& binding, const ScriptHookAccess& hook, const HostTargets& targets);

// Builds and registers the script thread; true when it was registered by this
// call. Every failure is one log line and leaves the plug-in idle.
bool bindScriptHook(HostBinding& binding, const ScriptHookAccess& hook, BindOrigin origin);

// Entry 0: the hook's per-frame call.
void runTickEntry(HostBinding& binding);
// Entry 3, first half: clears the thread-id record and returns the hook's own
// entry 3, into which the replacement continues with its arguments untouched.
void* beginPassThroughEntry(HostBinding& binding);
// Entry 4: clears the record, runs the hook's destructor on the object, logs
// the destruction and returns the object; the static storage is not freed.
void* runDeletingEntry(HostBinding& binding, void* object);
