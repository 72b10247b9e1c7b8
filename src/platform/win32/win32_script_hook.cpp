#include "win32_platform.h"

namespace {

const char kScriptHookModule[] = "ScriptHook.dll";

using Member = void(__thiscall*)(void* object);
using MemberWithText = void(__thiscall*)(void* object, char* text);

bool hookLoaded() { return GetModuleHandleA(kScriptHookModule) != nullptr; }

void* findExport(const char* decoratedName) {
    const HMODULE hook = GetModuleHandleA(kScriptHookModule);
    return hook ? reinterpret_cast<void*>(GetProcAddress(hook, decoratedName)) : nullptr;
}

void callMember(void* function, void* object) { reinterpret_cast<Member>(function)(object); }

void callMemberWithText(void* function, void* object, char* text) {
    reinterpret_cast<MemberWithText>(function)(object, text);
}

// Entry 0: virtual void tick(), thiscall.
void __thiscall tickEntry(void* /*object*/) { runTickEntry(processHostBinding()); }

// Entry 4: virtual void* deletingDestructor(unsigned flags), thiscall. The
// flags ask for the storage to be freed; it is static, so it never is.
void* __thiscall deletingEntry(void* object, unsigned /*flags*/) {
    return runDeletingEntry(processHostBinding(), object);
}

}  // namespace

// Entry 3 is script_thread_entry3.S: it keeps ECX, EDX and the stack as the
// caller left them, calls this, and jumps into the hook's entry 3.
extern "C" void* skyvetteBeginPassThroughEntry() { return beginPassThroughEntry(processHostBinding()); }
extern "C" void skyvettePassThroughEntry();

const ScriptHookAccess& win32ScriptHookAccess() {
    static const ScriptHookAccess access = {
        hookLoaded,
        findExport,
        callMember,
        callMemberWithText,
        reinterpret_cast<void*>(tickEntry),
        reinterpret_cast<void*>(skyvettePassThroughEntry),
        reinterpret_cast<void*>(deletingEntry),
    };
    return access;
}
