// One reading of the keyboard and the pad, copied whole through the sample
// ring; replays build such records too.
#pragma once

#include <cstdint>

constexpr int kKeySlotCount = 13;

// Bit numbers of InputSnapshot::keys, one per configurable key.
enum KeySlot : int {
    kKeySlotArm = 0,
    kKeySlotWingMode = 1,
    kKeySlotButton = 2,
    kKeySlotTrick = 3,
    kKeySlotSteerLeft = 4,
    kKeySlotSteerRight = 5,
    kKeySlotThrottle = 6,
    kKeySlotBrake = 7,
    kKeySlotLeanForward = 8,
    kKeySlotLeanBack = 9,
    kKeySlotHover = 10,
    kKeySlotAcro = 11,
    kKeySlotExit = 12,
};

// XInput gamepad button bits.
enum PadButton : uint16_t {
    kPadDpadUp = 0x0001,
    kPadDpadDown = 0x0002,
    kPadDpadLeft = 0x0004,
    kPadDpadRight = 0x0008,
    kPadStart = 0x0010,
    kPadBack = 0x0020,
    kPadLeftThumb = 0x0040,
    kPadRightThumb = 0x0080,
    kPadLeftShoulder = 0x0100,
    kPadRightShoulder = 0x0200,
    kPadA = 0x1000,
    kPadB = 0x2000,
    kPadX = 0x4000,
    kPadY = 0x8000,
};

struct InputSnapshot {
    uint32_t timeMs;       // nowMs clock when the sample was taken
    uint32_t keys;         // bit i set while key slot i is held; bits 13..31 are 0
    uint16_t buttons;      // pad button word, XInput bit order
    int16_t leftX;         // left stick X, -32768..32767
    int16_t leftY;         // left stick Y, up positive
    int16_t rightX;        // right stick X
    int16_t rightY;        // right stick Y, up positive
    uint8_t leftTrigger;   // 0..255
    uint8_t rightTrigger;  // 0..255
    uint8_t padValid;      // 1 when the pad fields hold a reading, else they are 0
};
