// Small vector, matrix and quaternion helpers of the simulated game. The car
// frame has x to the right, y forward and z up; the world frame has z up.
#pragma once

#include <cmath>

#include "base/vec3.h"

namespace sim {

constexpr float kPi = 3.14159265358979f;
constexpr float kGravityMps2 = 9.8f;  // the game's gravity [m/s²]

inline float length(const Vec3& v) { return std::sqrt(dot(v, v)); }
inline Vec3 normalized(const Vec3& v) {
    const float l = length(v);
    return l > 1e-9f ? v * (1.0f / l) : Vec3{};
}
inline Vec3 mulComponents(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 divComponents(const Vec3& a, const Vec3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
inline bool isFinite(float v) { return std::isfinite(v); }
inline bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A rotation: (x, y, z) the vector part, w the scalar part.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

inline Quat operator*(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Quat conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
inline float lengthSquared(const Quat& q) { return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w; }
inline Quat normalized(const Quat& q) {
    const float l = std::sqrt(lengthSquared(q));
    if (!(l > 1e-9f) || !std::isfinite(l)) return Quat{};
    return {q.x / l, q.y / l, q.z / l, q.w / l};
}
inline Vec3 rotate(const Quat& q, const Vec3& v) {
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}
inline Vec3 rotateInverse(const Quat& q, const Vec3& v) { return rotate(conjugate(q), v); }

// The rotation about the world z axis by a heading [deg]: 0 faces +y (north),
// positive headings turn left (90 faces -x).
inline Quat headingQuat(float headingDeg) {
    const float half = headingDeg * kPi / 360.0f;
    return {0.0f, 0.0f, std::sin(half), std::cos(half)};
}
inline Quat axisAngleQuat(const Vec3& axis, float angleRad) {
    const Vec3 n = normalized(axis);
    const float s = std::sin(angleRad * 0.5f);
    return {n.x * s, n.y * s, n.z * s, std::cos(angleRad * 0.5f)};
}

// The quaternion of the rotation whose matrix has the columns right, forward
// and up (it carries the world axes onto them): from the trace when positive,
// otherwise from the largest diagonal element.
inline Quat quatFromAxes(const Vec3& right, const Vec3& forward, const Vec3& up) {
    const float m00 = right.x, m01 = forward.x, m02 = up.x;
    const float m10 = right.y, m11 = forward.y, m12 = up.y;
    const float m20 = right.z, m21 = forward.z, m22 = up.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return normalized(q);
}

// Heading [deg] of a forward vector, the convention of headingQuat.
inline float headingDegrees(const Vec3& forward) { return std::atan2(-forward.x, forward.y) * 180.0f / kPi; }

}  // namespace sim
