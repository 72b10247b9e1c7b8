// The pad reader's calling form: the form of XInputGetState, which the Switch
// pad module's SwitchGetRawState shares.
#pragma once

#include <cstdint>

// The reader is a system (or system-like) export: on 32-bit Windows it is
// called with the callee-cleans convention.
#if defined(_WIN32) && defined(__i386__)
#define SKYVETTE_PAD_CALL __attribute__((stdcall))
#else
#define SKYVETTE_PAD_CALL
#endif

// Laid out like XINPUT_STATE: the packet number, then the gamepad record.
struct PadState {
    uint32_t packetNumber;  // grows when the reading changed; not used here
    uint16_t buttons;       // XInput button bits (PadButton)
    uint8_t leftTrigger;    // 0..255
    uint8_t rightTrigger;   // 0..255
    int16_t thumbLX;        // left stick X, -32768..32767
    int16_t thumbLY;        // left stick Y, up positive
    int16_t thumbRX;        // right stick X
    int16_t thumbRY;        // right stick Y, up positive
};
static_assert(sizeof(PadState) == 16, "XINPUT_STATE is 16 bytes");

// (user index 0..3, state out) -> 0 when a pad answered at that index.
using PadReadFunction = uint32_t(SKYVETTE_PAD_CALL*)(uint32_t userIndex, PadState* state);

constexpr int32_t kPadUserCount = 4;
