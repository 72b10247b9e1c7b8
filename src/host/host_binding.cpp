#include "host/host_binding.h"

const char* const kHookExportNames[kHookExportCount] = {
    "??0ScriptThread@@QAE@XZ",
    "??1ScriptThread@@UAE@XZ",
    "?SetName@ScriptThread@@IAEXPAD@Z",
    "?RegisterThread@ScriptHookManager@@SAXPAVScriptThread@@@Z",
    "??_7ScriptThread@@6B@",
    "?GetNativeAddress@Game@@SAPAXPBD@Z",
    "?GetNativeAddressFromAlternateHash@Game@@SAPAXI@Z",
};

namespace {

const char kTextHookNotLoaded[] = "ScriptHook not loaded; Skyvette idle";
const char kTextNativeByNameMissing[] = "ScriptHook export ?GetNativeAddress@Game@@SAPAXPBD@Z missing; Skyvette idle";
const char kTextThreadExportsMissing[] = "ScriptHook ScriptThread exports missing; Skyvette idle";
const char kTextLayoutGuardFailed[] =
    "ScriptThread layout guard failed (vptr differs from ??_7ScriptThread@@6B@); Skyvette idle";
const char kTextRegisteredFromAttach[] = "Skyvette thread registered from DllMain (ScriptHook already loaded)";
const char kTextRegisteredFromInitializeAsi[] = "Skyvette thread registered from InitializeASI";
const char kTextThreadDestroyed[] = "ScriptHook destroyed the Skyvette thread (game reload or shutdown); ticks stop";

// SetName takes a modifiable text in the hook's declaration.
char gThreadName[] = "Skyvette";

using RegisterThreadFunction = void (*)(void* thread);

HostBinding gProcessBinding;

void logLine(const HostBinding& binding, const char* text) {
    const LogSink sink = binding.logSink.load(std::memory_order_acquire);
    if (sink) sink(text);
}

void setTargets(HostBinding& binding, const HostTargets& targets) {
    binding.logSink.store(targets.log, std::memory_order_release);
    binding.tickTarget.store(targets.tick, std::memory_order_release);
}

void** objectTablePointer(ScriptThreadBinding& thread) {
    // The first word of a thiscall class object with virtual functions is
    // the address of its table.
    return reinterpret_cast<void**>(thread.object);
}

// Step 8: the own table starts as a copy of the hook's and takes the three
// replacements; the object then points at it.
void installOwnTable(ScriptThreadBinding& thread, const ScriptHookAccess& hook, void* const* hookTable) {
    for (uint32_t i = 0; i < kVirtualTableEntries; ++i) thread.ownTable[i] = hookTable[i];
    thread.ownTable[0] = hook.tickEntry;
    *objectTablePointer(thread) = thread.ownTable;
    thread.hookEntry3 = hookTable[3];
    thread.ownTable[3] = hook.passThroughEntry;
    thread.ownTable[4] = hook.deletingEntry;
}

}  // namespace

HostBinding& processHostBinding() { return gProcessBinding; }

void runAttachRoad(HostBinding& binding, const ScriptHookAccess& hook, const HostTargets& targets) {
    setTargets(binding, targets);
    if (hook.hookLoaded()) bindScriptHook(binding, hook, BindOrigin::kAttachHandler);
}

void runInitializeAsiRoad(HostBinding& binding, const ScriptHookAccess& hook, const HostTargets& targets) {
    int32_t notStarted = 0;
    if (targets.startup && targets.startup->compare_exchange_strong(notStarted, 1) && targets.oneTimeStartup) {
        targets.oneTimeStartup();
    }
    setTargets(binding, targets);
    bindScriptHook(binding, hook, BindOrigin::kInitializeAsi);
}

bool bindScriptHook(HostBinding& binding, const ScriptHookAccess& hook, BindOrigin origin) {
    // 1. The hook must already be loaded; without it a later call may still bind.
    if (!hook.hookLoaded()) {
        if (origin == BindOrigin::kInitializeAsi) logLine(binding, kTextHookNotLoaded);
        return false;
    }
    // 2. At most one attempt per process, even when it fails below.
    int32_t unbound = 0;
    if (!binding.guard.compare_exchange_strong(unbound, 1)) return false;
    binding.hook = &hook;

    // 3. The seven entry points, in table order.
    void* exports[kHookExportCount];
    for (int i = 0; i < kHookExportCount; ++i) exports[i] = hook.findExport(kHookExportNames[i]);
    binding.nativeByName = reinterpret_cast<NativeByName>(exports[kHookNativeByName]);
    binding.nativeByHash = reinterpret_cast<NativeByHash>(exports[kHookNativeByHash]);

    // 4. Natives cannot be reached without the by-name resolver.
    if (!binding.nativeByName) {
        logLine(binding, kTextNativeByNameMissing);
        return false;
    }
    // 5. The thread class.
    for (int i = kHookConstructor; i <= kHookVirtualTable; ++i) {
        if (!exports[i]) {
            logLine(binding, kTextThreadExportsMissing);
            return false;
        }
    }
    ScriptThreadBinding& thread = binding.thread;
    thread.hookDestructor = exports[kHookDestructor];

    // 6. The hook's constructor builds the object in the static storage.
    hook.callMember(exports[kHookConstructor], thread.object);

    // 7. Layout guard: only an object that starts with the exported table
    //    pointer has the layout the replacement below relies on.
    void* const* hookTable = static_cast<void* const*>(exports[kHookVirtualTable]);
    if (*objectTablePointer(thread) != hookTable) {
        logLine(binding, kTextLayoutGuardFailed);
        return false;
    }
    // 8. The own table with entries 0, 3 and 4 replaced.
    installOwnTable(thread, hook, hookTable);
    // 9. Name, 10. thread-id record, 11. registration, 12. the line for the road taken.
    hook.callMemberWithText(exports[kHookSetName], thread.object, gThreadName);
    markScriptThreadRegistered(binding.threadId);
    reinterpret_cast<RegisterThreadFunction>(exports[kHookRegisterThread])(thread.object);
    logLine(binding, origin == BindOrigin::kAttachHandler ? kTextRegisteredFromAttach : kTextRegisteredFromInitializeAsi);
    return true;
}

void runTickEntry(HostBinding& binding) {
    const TickTarget tick = binding.tickTarget.load(std::memory_order_acquire);
    if (tick) tick();
}

void* beginPassThroughEntry(HostBinding& binding) {
    clearScriptThreadRecord(binding.threadId);
    return binding.thread.hookEntry3;
}

void* runDeletingEntry(HostBinding& binding, void* object) {
    clearScriptThreadRecord(binding.threadId);
    if (binding.hook && binding.thread.hookDestructor) binding.hook->callMember(binding.thread.hookDestructor, object);
    logLine(binding, kTextThreadDestroyed);
    return object;
}
