// The car's three axes in world coordinates and the rotations between the
// car frame (x right, y forward, z up) and the world frame (z up).
#pragma once

#include "base/vec3.h"

// The rows of the car's rotation matrix: each row is one car axis as a
// world unit vector, so (right·v, forward·v, up·v) is a world vector v seen
// in the car frame.
struct CarAxes {
    Vec3 right{1.0f, 0.0f, 0.0f};    // car +x in world coordinates
    Vec3 forward{0.0f, 1.0f, 0.0f};  // car +y (the nose)
    Vec3 up{0.0f, 0.0f, 1.0f};       // car +z (the roof)
};

inline Vec3 toCarFrame(const CarAxes& axes, const Vec3& world) {
    return {dot(axes.right, world), dot(axes.forward, world), dot(axes.up, world)};
}

inline Vec3 toWorldFrame(const CarAxes& axes, const Vec3& local) {
    return axes.right * local.x + axes.forward * local.y + axes.up * local.z;
}

// The world's vertical axis seen in the car frame (right.z, forward.z, up.z).
inline Vec3 worldUpInCarFrame(const CarAxes& axes) {
    return {axes.right.z, axes.forward.z, axes.up.z};
}
