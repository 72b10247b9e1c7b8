/*
 * Turns one raw snapshot into analogue axes and held flags, and decides whether a snapshot counts
 * as activity. Raw integers are scaled and clamped first, then put through the deadzone, and only
 * then merged with the keys, so key values skip the deadzone. No state is kept between calls; the
 * result depends on the snapshot and settings alone.
 */
#include "input/input_axes.h"

#include <cmath>

#include "config/settings.h"

namespace {

float applyDeadzone(float value, float deadzone) {
    const float magnitude = std::fabs(value);
    // A deadzone of 1 or more has to leave here, as the divisor below would be zero or negative.
    if (magnitude <= deadzone || deadzone >= 1.0f) return 0.0f;
    // Subtracting the deadzone first makes the output rise from 0 at its edge without a jump: with
    // deadzone 0.2, 0.6 gives 0.4 / 0.8 = 0.5, and 1.0 still gives 1.0.
    const float scaled = (magnitude - deadzone) / (1.0f - deadzone);
    return value < 0.0f ? -scaled : scaled;
}

// Keys beat the stick only when they say more; a tie goes to the stick.
float mergeKeyAndStick(float keyValue, float stickValue) {
    return std::fabs(keyValue) > std::fabs(stickValue) ? keyValue : stickValue;
}

// Opposite keys held together cancel to 0, which leaves the stick in control after the merge.
float keyPair(const InputSnapshot& sample, int positiveSlot, int negativeSlot) {
    return (keyHeld(sample, positiveSlot) ? 1.0f : 0.0f) - (keyHeld(sample, negativeSlot) ? 1.0f : 0.0f);
}

}  // namespace

float clampedStick(int32_t raw) {
    const float value = static_cast<float>(raw) / 32767.0f;
    // The clamp matters at full negative travel, where -32768 / 32767 falls just below -1.
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

float normaliseStick(int32_t raw, float deadzone) { return applyDeadzone(clampedStick(raw), deadzone); }

float normaliseTrigger(int32_t raw, float deadzone) {
    const float value = static_cast<float>(raw) / 255.0f;
    if (value <= deadzone || deadzone >= 1.0f) return 0.0f;
    const float scaled = (value - deadzone) / (1.0f - deadzone);
    return scaled > 1.0f ? 1.0f : scaled;
}

float normaliseGameControl(int32_t value, float deadzone) {
    float scaled = static_cast<float>(value) / 255.0f;
    scaled = scaled < -1.0f ? -1.0f : (scaled > 1.0f ? 1.0f : scaled);
    return applyDeadzone(scaled, deadzone);
}

InputAxes axesFromSnapshot(const InputSnapshot& sample, const Settings& settings) {
    InputAxes axes = {};
    const float keySteer = keyPair(sample, kKeySlotSteerRight, kKeySlotSteerLeft);
    const float keyLean = keyPair(sample, kKeySlotLeanForward, kKeySlotLeanBack);
    const bool pad = sample.padValid != 0;
    const float stickSteer = pad ? normaliseStick(sample.leftX, settings.pad.stickDeadzone) : 0.0f;
    const float stickLean = pad ? normaliseStick(sample.leftY, settings.pad.stickDeadzone) : 0.0f;
    axes.steer = mergeKeyAndStick(keySteer, stickSteer);
    axes.lean = mergeKeyAndStick(keyLean, stickLean);
    // A held key needs no merge with the trigger, because normaliseTrigger returns at most 1.
    axes.throttle = keyHeld(sample, kKeySlotThrottle)
                        ? 1.0f
                        : (pad ? normaliseTrigger(sample.rightTrigger, settings.pad.triggerDeadzone) : 0.0f);
    axes.brake = keyHeld(sample, kKeySlotBrake)
                     ? 1.0f
                     : (pad ? normaliseTrigger(sample.leftTrigger, settings.pad.triggerDeadzone) : 0.0f);
    const bool padHover = padHeld(sample, settings.pad.hover);
    axes.hover = keyHeld(sample, kKeySlotHover) || padHover;
    axes.acro = keyHeld(sample, kKeySlotAcro) || padHover;
    return axes;
}

bool isActiveSample(const InputSnapshot& sample, const Settings& settings) {
    if (sample.keys != 0 || sample.buttons != 0) return true;
    const float stickDeadzone = settings.pad.stickDeadzone;
    // The strict comparison matches applyDeadzone, so a stick resting exactly on the deadzone is
    // both inactive and 0. padValid needs no test, since the pad fields are 0 without a reading.
    if (std::fabs(clampedStick(sample.leftX)) > stickDeadzone) return true;
    if (std::fabs(clampedStick(sample.leftY)) > stickDeadzone) return true;
    const float triggerDeadzone = settings.pad.triggerDeadzone;
    return static_cast<float>(sample.leftTrigger) / 255.0f > triggerDeadzone ||
           static_cast<float>(sample.rightTrigger) / 255.0f > triggerDeadzone;
}
