// The game calls the effects make, as a table of functions the frame
// update's glue fills with the effect natives (START_PTFX_ON_VEH, STOP_PTFX,
// TRIGGER_PTFX, DRAW_LIGHT_WITH_RANGE, GET_TIME_OF_DAY) and tests fill with
// recorders. The effects themselves never call the game.
#pragma once

#include <cstdint>

#include "base/vec3.h"

struct EffectCalls {
    void* context = nullptr;
    // A looping effect on the player's car at a car-frame offset [m]; the
    // handle, or 0 when the game refuses it.
    uint32_t (*startOnCar)(void* context, const char* effect, const Vec3& offset, const Vec3& rotationDeg,
                           float scale) = nullptr;
    void (*stop)(void* context, uint32_t handle) = nullptr;
    // A one-shot effect at a world point [m]; false when the game refuses it.
    bool (*trigger)(void* context, const char* effect, const Vec3& at, const Vec3& rotationDeg,
                    float scale) = nullptr;
    // A light at a world point for this frame; colour as red, green, blue 0 ... 255.
    void (*drawLight)(void* context, const Vec3& at, const Vec3& colour, float range, float intensity) = nullptr;
    // The game's hour of day, 0 ... 23; false when it did not answer.
    bool (*hourOfDay)(void* context, int32_t* hour) = nullptr;
};
