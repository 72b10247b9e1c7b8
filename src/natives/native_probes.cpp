#include "natives/native_probes.h"

#include <cmath>
#include <limits>

#include "natives/native_call.h"

namespace {

constexpr float kNoGroundPreset = -10000.0f;  // [m] what the game leaves when it finds no ground
constexpr float kLowestGround = -9000.0f;     // [m] answers at or below this are the preset
// Out-values the game might leave unwritten start as NaN, which fails the checks.
constexpr float kUnwritten = std::numeric_limits<float>::quiet_NaN();

}  // namespace

bool groundHeightAt(NativeAccess& natives, const Vec3& point, float* groundZ) {
    float height = kNoGroundPreset;
    callNative<MainNative::GET_GROUND_Z_FOR_3D_COORD>(natives, point.x, point.y, point.z, &height);
    if (!std::isfinite(height) || height <= kLowestGround) return false;
    *groundZ = height;
    return true;
}

bool waterHeightAt(NativeAccess& natives, const Vec3& point, float* waterZ) {
    float height = kUnwritten;
    const bool found = callNative<MainNative::GET_WATER_HEIGHT_NO_WAVES>(natives, point.x, point.y,
                                                                          point.z, &height);
    if (!found || !std::isfinite(height)) return false;
    *waterZ = height;
    return true;
}

bool nearestRoadNode(NativeAccess& natives, const Vec3& point, int32_t n, Vec3* node) {
    Vec3 found = {kUnwritten, kUnwritten, kUnwritten};
    const bool answered = callNative<MainNative::GET_NTH_CLOSEST_CAR_NODE>(
        natives, point.x, point.y, point.z, n, &found.x, &found.y, &found.z);
    if (!answered || !std::isfinite(found.x) || !std::isfinite(found.y) || !std::isfinite(found.z)) {
        return false;
    }
    *node = found;
    return true;
}
