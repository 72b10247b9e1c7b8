// The module entry and the exports of Skyvette.asi.
#include "win32_platform.h"

#include "host/command_api.h"
#include "host/tick.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        // Pinned before anything hands out a pointer into the module: the
        // script thread the binding registers (its table and storage are
        // here), the exports other modules' threads may be inside when a
        // loader frees the module. The plug-in has no orderly stop, so the
        // code stays mapped until the process ends.
        win32PinModule(module);
        win32AttachSetup(module);
        setPlatformServicesFiller(fillWin32PlatformServices);
        runAttachRoad(processHostBinding(), win32ScriptHookAccess(), win32HostTargets());
    } else if (reason == DLL_PROCESS_DETACH) {
        win32StopModuleWatch();
        clearScriptThreadRecord(processHostBinding().threadId);
    }
    return TRUE;
}

extern "C" int InitializeASI() {
    runInitializeAsiRoad(processHostBinding(), win32ScriptHookAccess(), win32HostTargets());
    return 1;
}

extern "C" int SV_GetScriptThreadId() {
    return static_cast<int>(scriptThreadId(processHostBinding().threadId));
}

// Any thread: the one-line state string (see host/command_api.h).
extern "C" int SV_GetState(char* buffer, int capacity) { return getStateText(buffer, capacity); }

// Any thread: queues one command for the script thread's next tick; 1 queued, 0 refused.
extern "C" int SV_Command(const char* text) { return queueCommandText(text); }
