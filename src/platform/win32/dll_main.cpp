// The module entry and the exports of Skyvette.asi.
#include "win32_platform.h"

#include "host/tick.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        win32AttachSetup(module);
        setPlatformServicesFiller(fillWin32PlatformServices);
        runAttachRoad(processHostBinding(), win32ScriptHookAccess(), win32HostTargets());
    } else if (reason == DLL_PROCESS_DETACH) {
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
