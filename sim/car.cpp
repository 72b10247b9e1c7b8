/*
 * Converts between a car's origin and its centre of mass, and gathers pushes for the physics. The
 * body state is stored at the centre of mass, so origin-based calls go through comOffset rotated
 * by the orientation. pushCar only adds to the pending changes; takePendingPushes later moves them
 * into the velocities and empties them.
 */
#include "sim/car.h"

namespace sim {

Vec3 carOrigin(const Car& car) { return car.comPosition - rotate(car.orientation, car.params.comOffset); }
Vec3 carRight(const Car& car) { return rotate(car.orientation, Vec3{1.0f, 0.0f, 0.0f}); }
Vec3 carForward(const Car& car) { return rotate(car.orientation, Vec3{0.0f, 1.0f, 0.0f}); }
Vec3 carUp(const Car& car) { return rotate(car.orientation, Vec3{0.0f, 0.0f, 1.0f}); }
Vec3 carToWorld(const Car& car, const Vec3& offset) { return carOrigin(car) + rotate(car.orientation, offset); }
Vec3 localVelocity(const Car& car) { return rotateInverse(car.orientation, car.velocity); }
Vec3 bodyAngularVelocity(const Car& car) { return rotateInverse(car.orientation, car.angularVelocity); }
float headingOf(const Car& car) { return headingDegrees(carForward(car)); }

void placeCar(Car& car, const Vec3& origin, const Quat& orientation) {
    car.orientation = normalized(orientation);
    car.comPosition = origin + rotate(car.orientation, car.params.comOffset);
    car.velocity = {};
    car.angularVelocity = {};
    // Pushes still pending would otherwise set the newly placed car moving.
    car.pendingDv = {};
    car.pendingDw = {};
}

void setCarOrientation(Car& car, const Quat& orientation) {
    // Read the origin before the orientation changes, since carOrigin depends on it.
    const Vec3 origin = carOrigin(car);
    car.orientation = normalized(orientation);
    car.comPosition = origin + rotate(car.orientation, car.params.comOffset);
}

bool pushCar(Car& car, int32_t type, const Vec3& force, const Vec3& offset, const int32_t flags[4]) {
    // Calls past the sixteenth are counted but not stored. The stored vectors are the raw
    // arguments, before rotation or gain.
    if (car.forceCallCount < kMaxForceCallsPerFrame)
        car.forceCalls[car.forceCallCount] = {type, force, offset, {flags[0], flags[1], flags[2], flags[3]}};
    ++car.forceCallCount;
    ++car.forceCallsTotal;
    if (car.frozen || !isFinite(force) || !isFinite(offset)) {
        ++car.pushesIgnored;
        return false;
    }
    // The second flag 0: the push and its offset are given in world axes.
    const bool worldAxes = flags[1] == 0;
    const Vec3 carForce = (worldAxes ? rotateInverse(car.orientation, force) : force) * car.params.pushGain;
    const Vec3 carOffset = worldAxes ? rotateInverse(car.orientation, offset) : offset;
    // The lever arm runs from the centre of mass. With default params, force (0, 0, 1) at offset
    // (1, 0, 0) gives the cross product (0, -1, 0), and dividing by 0.45 turns the car about y at
    // -2.2 rad/s.
    Vec3 turnBody = divComponents(cross(carOffset - car.params.comOffset, carForce), car.params.gyrationSq);
    if (car.params.yawAnswerInverted) turnBody.z = -turnBody.z;
    car.pendingDv += rotate(car.orientation, carForce);
    car.pendingDw += rotate(car.orientation, turnBody);
    return true;
}

void takePendingPushes(Car& car) {
    if (!car.frozen) {
        car.velocity += car.pendingDv;
        car.angularVelocity += car.pendingDw;
    }
    // Cleared for a frozen car too, so old pushes don't fire once it thaws.
    car.pendingDv = {};
    car.pendingDw = {};
}

float restHeight(const CarParams& params) {
    const float omega = 2.0f * kPi * params.suspensionHz;
    // Mass cancels out of weight over stiffness. The defaults give about 0.1 m and a rest height
    // near 0.69 m. The bump stop is left out, so this holds only while the compression stays below
    // bumpStopTravel.
    const float staticCompression = kGravityMps2 / (omega * omega);
    return params.suspensionRest + params.wheelRadius - staticCompression - params.wheelMountZ;
}

}  // namespace sim
