#include "dynamics/kinematics.h"

#include <cmath>

#include "config/settings.h"
#include "base/numeric.h"
#include "natives/native_call.h"
#include "natives/native_probes.h"

namespace {

constexpr float kMinAxisLength = 0.5f;      // [m] a shorter offset reading is not an axis
constexpr float kMinSampleDt = 1e-5f;       // [s] below this no rate can be measured
constexpr float kMinRotation = 1e-7f;       // sine of a rotation too small to measure
constexpr float kTeleportRadS = 60.0f;      // [rad/s] faster than a car can turn: a teleport
constexpr float kMinProbeHz = 0.5f;         // the ground is probed at least this often
constexpr float kProbeLiftM = 1.0f;         // [m] the probe starts this far above the car
constexpr float kRideLearnUpZ = 0.9f;       // the car stands nearly level
constexpr float kRideLearnMinM = 0.1f;      // [m] plausible ride heights ...
constexpr float kRideLearnMaxM = 2.0f;      // [m] ... of a car on its wheels
constexpr float kRideLearnShare = 0.05f;    // per frame, once the first value is taken

// The car's origin and the points one metre along its own axes.
constexpr Vec3 kOffsetPoints[4] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f},
                                   {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

Vec3 worldPointOf(NativeAccess& natives, uint32_t car, const Vec3& offset) {
    Vec3 point;
    callNative<MainNative::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS>(natives, car, offset.x, offset.y,
                                                                  offset.z, &point.x, &point.y,
                                                                  &point.z);
    return point;
}

void learnRideHeight(KinematicsMemory& memory, const CarKinematics& kinematics, float rawM) {
    if (!kinematics.onAllWheels || !(kinematics.axes.up.z > kRideLearnUpZ)) return;
    if (!(rawM > kRideLearnMinM && rawM < kRideLearnMaxM)) return;
    if (!memory.rideHeightLearned) {
        memory.rideHeightM = rawM;
        memory.rideHeightLearned = true;
    } else {
        memory.rideHeightM += (rawM - memory.rideHeightM) * kRideLearnShare;
    }
}

}  // namespace

CarKinematics emptyKinematics(float dt) {
    CarKinematics kinematics;
    kinematics.dt = dt;
    return kinematics;
}

CarAxes axesFromOffsets(const Vec3& origin, const Vec3& atRight, const Vec3& atForward,
                        const Vec3& atUp) {
    const Vec3 rawRight = atRight - origin;
    const Vec3 rawForward = atForward - origin;
    const Vec3 rawUp = atUp - origin;
    // Also false for readings that are not numbers.
    if (!(vectorLength(rawForward) > kMinAxisLength) || !(vectorLength(rawUp) > kMinAxisLength)) {
        return CarAxes{};
    }
    CarAxes axes;
    axes.forward = normalise(rawForward);
    const Vec3 rightFromUp = cross(axes.forward, rawUp);
    axes.right = vectorLength(rightFromUp) < kMinAxisLength ? normalise(rawRight)
                                                            : normalise(rightFromUp);
    axes.up = cross(axes.right, axes.forward);
    return axes;
}

void measureAngularVelocity(const CarAxes& previous, const CarAxes& current, float dt,
                            CarKinematics& kinematics) {
    kinematics.angularVelocity = Vec3{};
    kinematics.angularSpeed = 0.0f;
    if (!(dt > kMinSampleDt)) return;

    // The rotation from the previous to the current pose in the car frame:
    // element (i, j) is previous axis i . current axis j. For a small turn
    // it is I + [w]x dt, so its antisymmetric part holds sin(angle) * axis.
    const Vec3* before[3] = {&previous.right, &previous.forward, &previous.up};
    const Vec3* after[3] = {&current.right, &current.forward, &current.up};
    float rotation[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) rotation[i][j] = dot(*before[i], *after[j]);
    }
    const Vec3 half{0.5f * (rotation[2][1] - rotation[1][2]),
                    0.5f * (rotation[0][2] - rotation[2][0]),
                    0.5f * (rotation[1][0] - rotation[0][1])};
    const float sine = vectorLength(half);
    if (!(sine >= kMinRotation)) return;  // also stops readings that are not numbers
    const float trace = rotation[0][0] + rotation[1][1] + rotation[2][2];
    const float angle = atan2Rad(sine, (trace - 1.0f) * 0.5f);
    const Vec3 rate = half * (angle / (sine * dt));
    if (!allFinite(rate)) return;

    kinematics.angularSpeed = vectorLength(rate);
    // A teleport or a respawn is not a rotation: keep the speed, drop the rate.
    if (kinematics.angularSpeed <= kTeleportRadS) kinematics.angularVelocity = rate;
}

bool groundProbeDue(KinematicsMemory& memory, const Settings& settings, float dt, bool inAir) {
    memory.probeTimerS -= dt;
    if (memory.probeTimerS > 0.0f && memory.lastProbeOk && !inAir) return false;
    const float hz = settings.flight.groundProbeHz;
    memory.probeTimerS = 1.0f / (hz > kMinProbeHz ? hz : kMinProbeHz);
    return true;
}

void updateGround(KinematicsMemory& memory, bool probed, bool found, float answerZ,
                  CarKinematics& kinematics) {
    if (probed) {
        memory.lastProbeOk = found;
        if (found) memory.lastGroundZ = answerZ;
    }
    kinematics.groundZ = memory.lastGroundZ;
    kinematics.groundValid = memory.lastProbeOk;
    if (!kinematics.groundValid) {
        kinematics.height = 0.0f;
        return;
    }
    const float rawM = kinematics.position.z - kinematics.groundZ;
    learnRideHeight(memory, kinematics, rawM);
    kinematics.height = rawM - (memory.rideHeightLearned ? memory.rideHeightM : 0.0f);
}

CarKinematics sampleKinematics(NativeAccess& natives, uint32_t car, float dt,
                               const Settings& settings, KinematicsMemory& memory) {
    CarKinematics kinematics = emptyKinematics(dt);

    // 1. Velocities (zero when the native is missing).
    callNative<MainNative::GET_CAR_SPEED_VECTOR>(natives, car, &kinematics.localVelocity, true);
    callNative<MainNative::GET_CAR_SPEED_VECTOR>(natives, car, &kinematics.worldVelocity, false);

    // 2. Position and axes.
    Vec3 points[4];
    for (int i = 0; i < 4; ++i) points[i] = worldPointOf(natives, car, kOffsetPoints[i]);
    kinematics.position = points[0];
    kinematics.axes = axesFromOffsets(points[0], points[1], points[2], points[3]);

    // 3. Angular velocity from the previous frame's axes.
    if (memory.hasPreviousAxes) {
        measureAngularVelocity(memory.previousAxes, kinematics.axes, dt, kinematics);
    }
    memory.previousAxes = kinematics.axes;
    memory.hasPreviousAxes = true;

    // 4. Speeds.
    const Vec3& local = kinematics.localVelocity;
    kinematics.speed = vectorLength(kinematics.worldVelocity);
    kinematics.planarSpeed = std::sqrt(local.x * local.x + local.y * local.y);

    // 5. Air and wheels.
    kinematics.inAir = callNative<MainNative::IS_CAR_IN_AIR_PROPER>(natives, car);
    kinematics.onAllWheels = callNative<MainNative::IS_VEHICLE_ON_ALL_WHEELS>(natives, car);

    // 6. Ground probe, 7. height.
    const bool probed = groundProbeDue(memory, settings, dt, kinematics.inAir);
    float groundZ = 0.0f;
    bool found = false;
    if (probed) {
        const Vec3 from{kinematics.position.x, kinematics.position.y,
                        kinematics.position.z + kProbeLiftM};
        found = groundHeightAt(natives, from, &groundZ);
    }
    updateGround(memory, probed, found, groundZ, kinematics);

    // 8.
    kinematics.valid = allFinite(kinematics.position) && allFinite(kinematics.localVelocity) &&
                       allFinite(kinematics.worldVelocity);
    return kinematics;
}
