// A stand-in for the script hook library, written from what the plug-in
// expects of it: the ScriptThread class under the 32-bit Microsoft ABI
// (thiscall members, the table of virtual functions at the object's first
// word, five entries of which entry 3 takes stack arguments and entry 4 is a
// deleting destructor), ScriptHookManager::RegisterThread, the two native
// resolvers, and the SHD_ API of script_hook_double.h.
//
// The failure variants are built from this file: their .def files leave
// exports out, and SHD_FOREIGN_LAYOUT makes the constructor point the object
// at a copy of the table instead of the exported one.
#include <windows.h>

#include <cstring>

#include "script_hook_double.h"

namespace {

// The hook's thread object. The plug-in gives it 64 bytes.
struct HookThread {
    void* const* table;  // the table of virtual functions
    uint32_t id;         // the game's id of the thread, given at registration
    char name[48];       // SetName's text
};
static_assert(sizeof(HookThread) <= 64, "the plug-in reserves 64 bytes for the thread object");

struct NativeEntry {
    char name[64];
    uint32_t hash;
    NativeFunction function;
};

constexpr uint32_t kMaxNatives = 1024;
constexpr uint32_t kFirstThreadId = 0x51;

NativeEntry gNatives[kMaxNatives];
uint32_t gNativeCount = 0;
HookThread* gThreads[kShdMaxThreads];
uint32_t gThreadCount = 0;
uint32_t gNextThreadId = kFirstThreadId;
HookThread* gTicking = nullptr;

// What the hook's own entries saw, for the reports.
uint32_t gBaseTicks = 0;
uint32_t gEntry3Calls = 0;
HookThread* gEntry3Object = nullptr;
uint32_t gEntry3Arguments[3];

void forgetThread(HookThread* thread) {
    for (uint32_t i = 0; i < gThreadCount; ++i) {
        if (gThreads[i] != thread) continue;
        gThreads[i] = gThreads[--gThreadCount];
        return;
    }
}

// Entry 0: the base class's per-frame call; a script thread replaces it.
void __thiscall baseTick(HookThread*) { ++gBaseTicks; }
// Entries 1 and 2: accessors whose positions matter, not their work.
const char* __thiscall threadName(HookThread* self) { return self->name; }
uint32_t __thiscall threadId(HookThread* self) { return self->id; }
// Entry 3: three stack arguments, callee removes them.
uint32_t __thiscall entry3(HookThread* self, uint32_t a, uint32_t b, uint32_t c) {
    ++gEntry3Calls;
    gEntry3Object = self;
    gEntry3Arguments[0] = a;
    gEntry3Arguments[1] = b;
    gEntry3Arguments[2] = c;
    return (a * 3u + b * 5u + c * 7u) ^ 0x5A5A5A5Au;
}

}  // namespace

extern "C" {

void __thiscall shdDestruct(HookThread* self);

// Entry 4: the deleting destructor. The double never allocates thread
// objects, so with flag 1 there is nothing of its own to free.
void* __thiscall shdDeletingDestructor(HookThread* self, unsigned /*flags*/) {
    shdDestruct(self);
    return self;
}

// ??_7ScriptThread@@6B@
extern void* const shdScriptThreadTable[5];
void* const shdScriptThreadTable[5] = {
    reinterpret_cast<void*>(baseTick),
    reinterpret_cast<void*>(threadName),
    reinterpret_cast<void*>(threadId),
    reinterpret_cast<void*>(entry3),
    reinterpret_cast<void*>(shdDeletingDestructor),
};
// What a hook build with another class layout points its objects at: the
// same entries, but not at the exported address.
void* shdForeignTable[5];

// ??0ScriptThread@@QAE@XZ
void __thiscall shdConstruct(HookThread* self) {
#ifdef SHD_FOREIGN_LAYOUT
    std::memcpy(shdForeignTable, shdScriptThreadTable, sizeof shdForeignTable);
    self->table = shdForeignTable;
#else
    self->table = shdScriptThreadTable;
#endif
    self->id = 0;
    self->name[0] = 0;
}

// ??1ScriptThread@@UAE@XZ
void __thiscall shdDestruct(HookThread* self) {
    self->table = shdScriptThreadTable;
    forgetThread(self);
}

// ?SetName@ScriptThread@@IAEXPAD@Z
void __thiscall shdSetName(HookThread* self, char* name) {
    std::strncpy(self->name, name ? name : "", sizeof self->name - 1);
    self->name[sizeof self->name - 1] = 0;
}

// ?RegisterThread@ScriptHookManager@@SAXPAVScriptThread@@@Z
void shdRegisterThread(HookThread* thread) {
    if (!thread || gThreadCount >= kShdMaxThreads) return;
    thread->id = gNextThreadId++;
    gThreads[gThreadCount++] = thread;
}

// ?GetNativeAddress@Game@@SAPAXPBD@Z
void* shdNativeByName(const char* name) {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < gNativeCount; ++i) {
        if (gNatives[i].name[0] && std::strcmp(gNatives[i].name, name) == 0)
            return reinterpret_cast<void*>(gNatives[i].function);
    }
    return nullptr;
}

// ?GetNativeAddressFromAlternateHash@Game@@SAPAXI@Z
void* shdNativeByHash(uint32_t hash) {
    if (hash == 0) return nullptr;
    for (uint32_t i = 0; i < gNativeCount; ++i) {
        if (gNatives[i].hash == hash) return reinterpret_cast<void*>(gNatives[i].function);
    }
    return nullptr;
}

// Calls a thiscall function with three stack arguments and measures the
// caller's stack pointer around it (shd_call.S).
uint32_t shdCallMemberWithThree(void* function, void* object, uint32_t a, uint32_t b, uint32_t c,
                                int32_t* stackDelta);

int SHD_RegisterNative(const char* name, uint32_t hash, NativeFunction function) {
    if (!function || (!name && hash == 0) || gNativeCount >= kMaxNatives) return 0;
    NativeEntry& entry = gNatives[gNativeCount++];
    std::strncpy(entry.name, name ? name : "", sizeof entry.name - 1);
    entry.name[sizeof entry.name - 1] = 0;
    entry.hash = hash;
    entry.function = function;
    return 1;
}

uint32_t SHD_RunFrames(uint32_t frames, ShdFrameReport* report) {
    using Tick = void(__thiscall*)(HookThread*);
    ShdFrameReport local = {};
    const uint32_t baseTicksBefore = gBaseTicks;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        // A copy: a tick may not change the list, but a thread may be
        // destroyed from another one in a real game.
        HookThread* threads[kShdMaxThreads];
        const uint32_t count = gThreadCount;
        std::memcpy(threads, gThreads, sizeof threads);
        for (uint32_t i = 0; i < count; ++i) {
            const void* entry = threads[i]->table[0];
            local.entry0[i] = entry;
            gTicking = threads[i];
            reinterpret_cast<Tick>(const_cast<void*>(entry))(threads[i]);
            gTicking = nullptr;
            ++local.ticks;
        }
        local.threads = count;
        ++local.frames;
    }
    local.hookBaseTicks = gBaseTicks - baseTicksBefore;
    if (report) *report = local;
    return local.ticks;
}

uint32_t SHD_CallEntry3(uint32_t a, uint32_t b, uint32_t c, ShdEntry3Report* report) {
    ShdEntry3Report local = {};
    const uint32_t callsBefore = gEntry3Calls;
    for (uint32_t i = 0; i < gThreadCount; ++i) {
        HookThread* thread = gThreads[i];
        gEntry3Object = nullptr;
        local.result = shdCallMemberWithThree(thread->table[3], thread, a, b, c, &local.stackDelta);
        local.objectMatched = gEntry3Object == thread;
        std::memcpy(local.arguments, gEntry3Arguments, sizeof local.arguments);
        ++local.threads;
        if (local.stackDelta != 0) break;
    }
    local.hookCalls = gEntry3Calls - callsBefore;
    if (report) *report = local;
    return local.threads;
}

uint32_t SHD_DestroyThreads() {
    using DeletingDestructor = void*(__thiscall*)(HookThread*, unsigned);
    HookThread* threads[kShdMaxThreads];
    const uint32_t count = gThreadCount;
    std::memcpy(threads, gThreads, sizeof threads);
    for (uint32_t i = count; i > 0; --i) {
        HookThread* thread = threads[i - 1];
        reinterpret_cast<DeletingDestructor>(thread->table[4])(thread, 1);
        forgetThread(thread);  // a deleting destructor that skipped the destructor must not leave it listed
    }
    return count;
}

uint32_t SHD_ThreadCount() { return gThreadCount; }

uint32_t SHD_CurrentThreadId() { return gTicking ? gTicking->id : 0; }

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
    return TRUE;
}
