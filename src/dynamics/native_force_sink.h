// The force sink the game sees: each push becomes one APPLY_FORCE_TO_CAR
// call, which the native call counts as a force call of the tick.
#pragma once

#include <cstdint>

#include "dynamics/force_sink.h"

struct NativeAccess;

struct NativeForceTarget {
    NativeAccess* natives = nullptr;
    uint32_t car = 0;  // the car's handle
};

// A sink pushing `target.car`; a missing APPLY_FORCE_TO_CAR skips the push
// silently. The target must outlive the sink.
ForceSink nativeForceSink(NativeForceTarget& target);
