// Small numeric helpers shared by every subsystem: the angle and gravity
// constants, vector length and normalising, the all-finite test, atan2, the
// per-frame smoothing factor of a time constant and the tilt of the car's up axis.
#pragma once

#include <cmath>

#include "base/vec3.h"

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kRadPerDeg = kPi / 180.0f;
constexpr float kDegPerRad = 180.0f / kPi;
constexpr float kGravity = 9.8f;  // [m/s^2] the game's gravity, as the car falls in it

// Below this length a vector has no usable direction.
constexpr float kNormaliseMinLength = 1e-9f;

inline float vectorLength(const Vec3& v) { return std::sqrt(dot(v, v)); }

inline bool allFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The unit vector along v; the zero vector when v is 1e-9 long or shorter
// (or not finite), so callers never divide by a vanishing length.
inline Vec3 normalise(const Vec3& v) {
    const float length = vectorLength(v);
    if (!(length > kNormaliseMinLength) || !std::isfinite(length)) return Vec3{};
    return v * (1.0f / length);
}

// Scales v down to maxLength when it is longer; shorter vectors are kept.
inline Vec3 limitLength(const Vec3& v, float maxLength) {
    const float length = vectorLength(v);
    if (length > maxLength && length > 0.0f) return v * (maxLength / length);
    return v;
}

// [rad] the angle of (x, y), in -pi ... pi; 0 for (0, 0).
inline float atan2Rad(float y, float x) { return std::atan2(y, x); }

inline float clampFloat(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// The share of the way to a target that a first-order lag with time
// constant tau [s] covers in dt [s]: 1 - e^(-dt/tau). A zero or vanishing
// tau (exponent not a number or below -87) gives 1, a jump to the target;
// the exponent is capped at 88 so a negative tau cannot overflow.
inline float smoothingFactor(float dt, float tau) {
    const float exponent = -dt / tau;
    if (std::isnan(exponent) || exponent < -87.0f) return 1.0f;
    return 1.0f - std::exp(exponent < 88.0f ? exponent : 88.0f);
}

// The last smoothingFactor a caller asked for, kept with its dt and tau: a
// caller that asks every frame with the same frame time and time constant
// pays for the exponential once.
struct SmoothingMemo {
    float dt = -1.0f;  // [s]
    float tau = -1.0f;  // [s]
    float factor = 0.0f;
};

inline float smoothingFactor(SmoothingMemo& memo, float dt, float tau) {
    if (!(dt == memo.dt && tau == memo.tau)) {
        memo.dt = dt;
        memo.tau = tau;
        memo.factor = smoothingFactor(dt, tau);
    }
    return memo.factor;
}

// [deg] how far the car's up axis leans from the world vertical, given its
// world z component.
inline float tiltDegrees(float upZ) {
    return std::acos(clampFloat(upZ, -1.0f, 1.0f)) * kDegPerRad;
}
