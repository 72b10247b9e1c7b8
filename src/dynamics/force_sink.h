// Where applyForces sends its pushes. The frame update installs the native
// sink (native_force_sink.h), which calls APPLY_FORCE_TO_CAR; tests and the
// force calibration can install a capturing sink instead, or in front of it.
#pragma once

#include <cstdint>

#include "base/vec3.h"

struct ForceSink {
    // Issues one push: the force (a velocity change already divided by the
    // impulse gain) and the point it acts at [m], both in the car frame.
    void (*push)(void* context, const Vec3& force, const Vec3& offset);
    void* context;
};

struct CapturedPush {
    Vec3 force;   // car frame, as handed to the sink
    Vec3 offset;  // [m] car frame
};

// Records pushes in a fixed array; optionally passes each on to another
// sink, so a calibration can watch what the native sink is given.
struct CapturingForceSink {
    static constexpr int32_t kCapacity = 16;
    CapturedPush pushes[kCapacity];
    int32_t count = 0;                  // pushes recorded since the last clear
    int32_t overflow = 0;               // pushes that did not fit (still passed on)
    const ForceSink* passOn = nullptr;  // the sink each push goes on to; may be null
};

ForceSink capturingForceSink(CapturingForceSink& capture);
void clearCapturedPushes(CapturingForceSink& capture);
