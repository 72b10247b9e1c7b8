// The car's fall under the game's gravity and the cushion's braking, written
// once for the mode machine, the laws and the automatic catch.
#pragma once

#include <cmath>

#include "base/numeric.h"

// [m/s^2] what the cushion can brake beyond holding the car against gravity:
// the lift above 1 g of [Cushion] LiftMaxG, with a fifth kept in reserve.
inline float cushionSpareDecel(float liftMaxG) { return (liftMaxG - 1.0f) * 0.8f * kGravity; }

// [m] the distance in which the cushion's spare deceleration slows a car
// sinking at sinkMps to touchdownMps (0 when it is already that slow).
inline float cushionBrakingM(float sinkMps, float touchdownMps, float spareDecel) {
    return std::fmax(sinkMps * sinkMps - touchdownMps * touchdownMps, 0.0f) / (2.0f * spareDecel);
}

// [m/s] the upward speed a car thrown up at speedMps still has riseM higher
// up (0 at and above the top of the throw).
inline float ballisticSpeedAtHeight(float speedMps, float riseM) {
    return std::sqrt(std::fmax(speedMps * speedMps - 2.0f * kGravity * riseM, 0.0f));
}

// [m] how much higher a car rising at upMps (at least 0) still climbs.
inline float ballisticRiseM(float upMps) { return upMps * upMps / (2.0f * kGravity); }
