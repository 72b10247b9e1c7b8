// The in-process ScriptHook.dll: the hook's thread class, its registration
// and the two native resolvers, as plain functions the core's binding finds
// by their decorated names. The thread object is the binding's own static
// storage; its first word points at the table of virtual functions, which the
// binding replaces with its own (entries 0, 3 and 4), as on Windows.
#include <cstring>

#include "host/tick.h"
#include "sim/host/plugin_host_state.h"
#include "sim/native_table.h"

namespace sim {
namespace {

using Entry0 = void (*)(void* object);
using Entry3 = uint32_t (*)(void* object, uint32_t a, uint32_t b, uint32_t c);
using Entry4 = void* (*)(void* object, unsigned flags);

void* const* tableOf(void* object) { return *static_cast<void* const**>(object); }

void forgetThread(void* object) {
    HostHook& hook = hostState().hook;
    for (uint32_t i = 0; i < hook.threadCount; ++i) {
        if (hook.threads[i] != object) continue;
        hook.threads[i] = hook.threads[--hook.threadCount];
        return;
    }
}

// The hook's own entries: 0 is the base class's tick, 3 takes three values.
void baseTick(void*) { ++hostState().hook.baseTicks; }
const char* threadName(void*) { return "Skyvette"; }
uint32_t threadId(void*) { return hostState().world ? hostState().world->frame.scriptThreadId : 0; }
uint32_t hookEntry3(void*, uint32_t a, uint32_t b, uint32_t c) { return a + b + c; }
void destructThread(void* object) { forgetThread(object); }
void* deletingDestructor(void* object, unsigned) {
    destructThread(object);
    return object;
}

void* const kThreadTable[kVirtualTableEntries] = {
    reinterpret_cast<void*>(baseTick),
    reinterpret_cast<void*>(threadName),
    reinterpret_cast<void*>(threadId),
    reinterpret_cast<void*>(hookEntry3),
    reinterpret_cast<void*>(deletingDestructor),
};

void constructThread(void* object) { *static_cast<void* const**>(object) = kThreadTable; }
void setThreadName(void*, char*) {}
void registerThread(void* object) {
    HostHook& hook = hostState().hook;
    if (object && hook.threadCount < kHostMaxThreads) hook.threads[hook.threadCount++] = object;
}

void* nativeByName(const char* name) { return reinterpret_cast<void*>(resolveNativeByName(name)); }
void* nativeByHash(uint32_t hash) { return reinterpret_cast<void*>(resolveNativeByHash(hash)); }

// The hook's exports, in the order of HookExport.
void* const kHookExports[kHookExportCount] = {
    reinterpret_cast<void*>(constructThread),
    reinterpret_cast<void*>(destructThread),
    reinterpret_cast<void*>(setThreadName),
    reinterpret_cast<void*>(registerThread),
    const_cast<void*>(static_cast<const void*>(kThreadTable)),
    reinterpret_cast<void*>(nativeByName),
    reinterpret_cast<void*>(nativeByHash),
};

bool hookLoaded() { return hostState().hook.loaded; }

void* findExport(const char* decoratedName) {
    for (int i = 0; i < kHookExportCount; ++i) {
        if (std::strcmp(kHookExportNames[i], decoratedName) == 0) return kHookExports[i];
    }
    return nullptr;
}

void callMember(void* function, void* object) { reinterpret_cast<Entry0>(function)(object); }
void callMemberWithText(void* function, void* object, char* text) {
    reinterpret_cast<void (*)(void*, char*)>(function)(object, text);
}

// The plug-in's replacements of entries 0, 3 and 4.
void tickEntry(void*) { runTickEntry(processHostBinding()); }
uint32_t passThroughEntry(void* object, uint32_t a, uint32_t b, uint32_t c) {
    return reinterpret_cast<Entry3>(beginPassThroughEntry(processHostBinding()))(object, a, b, c);
}
void* deletingEntry(void* object, unsigned) { return runDeletingEntry(processHostBinding(), object); }

const ScriptHookAccess kAccess = {
    hookLoaded,
    findExport,
    callMember,
    callMemberWithText,
    reinterpret_cast<void*>(tickEntry),
    reinterpret_cast<void*>(passThroughEntry),
    reinterpret_cast<void*>(deletingEntry),
};

}  // namespace

const ScriptHookAccess& inProcessHookAccess() { return kAccess; }

void tickRegisteredThreads() {
    HostHook& hook = hostState().hook;
    // A copy: a tick may not change the list, but keep to what a frame began with.
    void* threads[kHostMaxThreads];
    const uint32_t count = hook.threadCount;
    std::memcpy(threads, hook.threads, sizeof threads);
    for (uint32_t i = 0; i < count; ++i) reinterpret_cast<Entry0>(tableOf(threads[i])[0])(threads[i]);
}

void destroyRegisteredThreads() {
    HostHook& hook = hostState().hook;
    while (hook.threadCount > 0) {
        void* object = hook.threads[hook.threadCount - 1];
        reinterpret_cast<Entry4>(tableOf(object)[4])(object, 1);
        forgetThread(object);  // in case the deleting entry skipped the destructor
    }
}

}  // namespace sim
