// Deadzones and the analogue axes of one snapshot.
//
// A stick value v = raw / 32767 is clamped to -1..1; within the deadzone dz it
// reads 0, beyond it sign(v) * (|v| - dz) / (1 - dz). A trigger t = raw / 255
// reads 0 up to dz and (t - dz) / (1 - dz) beyond. Game control values
// (0..255) follow the stick rule on value / 255 with [Controls] Deadzone.
#pragma once

#include <cstdint>

#include "input/input_snapshot.h"

struct Settings;

float clampedStick(int32_t raw);                          // raw / 32767 clamped to -1..1, no deadzone
float normaliseStick(int32_t raw, float deadzone);        // -1..1
float normaliseTrigger(int32_t raw, float deadzone);      // 0..1
float normaliseGameControl(int32_t value, float deadzone);  // 0..1 for values 0..255

// The analogue and held controls of one snapshot, keys and pad merged.
struct InputAxes {
    float steer;     // -1..1, right positive
    float lean;      // -1..1, forward positive
    float throttle;  // 0..1
    float brake;     // 0..1
    bool hover;      // [Keys] Hover, or [Pad] Hover on a valid pad
    bool acro;       // [Keys] Acro, or [Pad] Hover on a valid pad
};

InputAxes axesFromSnapshot(const InputSnapshot& sample, const Settings& settings);

inline bool keyHeld(const InputSnapshot& sample, int slot) { return (sample.keys >> slot & 1u) != 0; }

// A pad binding (an XInput button mask) is held when the snapshot holds a pad
// reading and any of the mask's buttons is down; a mask of 0 is unbound.
inline bool padHeld(const InputSnapshot& sample, int32_t mask) {
    return sample.padValid != 0 && (static_cast<uint32_t>(mask) & sample.buttons & 0xFFFFu) != 0;
}

// Active: a key or button down, the left stick beyond [Pad] StickDeadzone or
// a trigger beyond [Pad] TriggerDeadzone (the right stick does not count).
// A sample that is not active is neutral.
bool isActiveSample(const InputSnapshot& sample, const Settings& settings);
