// The simulated world's pad for the Wine runs, built as xinput1_3.dll: it
// exports XInputGetState, which answers for user index 0 with the state the
// world's host last handed it through WorldPadSet (the host copies the
// world's pad 0 there before every frame). Other indexes, and index 0 before
// the first WorldPadSet, are not connected.
#include <windows.h>

#include "input/pad_state.h"

namespace {

CRITICAL_SECTION gLock;
PadState gState = {};
bool gConnected = false;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&gLock);
    return TRUE;
}

extern "C" DWORD WINAPI XInputGetState(DWORD userIndex, PadState* state) {
    if (state == nullptr || userIndex != 0) return ERROR_DEVICE_NOT_CONNECTED;
    EnterCriticalSection(&gLock);
    const bool connected = gConnected;
    *state = gState;
    LeaveCriticalSection(&gLock);
    return connected ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED;
}

extern "C" void WorldPadSet(const PadState* state, int connected) {
    EnterCriticalSection(&gLock);
    if (state != nullptr) gState = *state;
    gConnected = connected != 0;
    LeaveCriticalSection(&gLock);
}
