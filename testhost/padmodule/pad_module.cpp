// A Switch pad module for the Wine tests, built as xinput1_3.dll: it exports
// SwitchGetRawState (the XInputGetState calling form) and lets the test
// program choose which pad index answers and count the calls.
#include <windows.h>

#include "input/pad_state.h"

namespace {

volatile LONG gAnsweringIndex = 0;  // the index that answers; -1 none
volatile LONG gCalls = 0;

}  // namespace

extern "C" DWORD WINAPI SwitchGetRawState(DWORD userIndex, PadState* state) {
    InterlockedIncrement(&gCalls);
    if (state == nullptr || static_cast<LONG>(userIndex) != gAnsweringIndex) return ERROR_DEVICE_NOT_CONNECTED;
    *state = PadState{};
    state->packetNumber = static_cast<uint32_t>(gCalls);
    state->buttons = 0x0100;  // L (left shoulder)
    state->thumbLX = -32768;
    state->thumbLY = 1234;
    state->rightTrigger = 200;
    return ERROR_SUCCESS;
}

extern "C" void TestPadSetAnswering(int userIndex) { InterlockedExchange(&gAnsweringIndex, userIndex); }

extern "C" int TestPadCalls() { return static_cast<int>(InterlockedCompareExchange(&gCalls, 0, 0)); }
