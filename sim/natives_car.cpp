/*
 * Reads and changes the state of the world's cars: motion, doors, orientation and flags. The car
 * is resolved from the first argument; without one, out values stay untouched and questions are
 * answered false. Orientations pass through a pair of converters on their way in and out, so the
 * car itself keeps one convention whichever one the world's options give the natives.
 */
#include "sim/native_bodies.h"

namespace sim::natives {
namespace {

Door* doorArg(const NativeArgs& a, Car* car, uint32_t n) {
    // The number is checked before the car, so a bad door is reported even when the car is
    // missing. Every door up to kDoorCount is accepted here, not just the side doors.
    const int32_t door = a.integer(n);
    if (door < 0 || door >= static_cast<int32_t>(kDoorCount)) {
        a.misuse("door number out of range");
        return nullptr;
    }
    return car ? &car->doors[door] : nullptr;
}

// The four floats of the quaternion natives in the world's convention.
Quat toNativeQuat(const World& world, const Quat& q) {
    // Swapped moves w to the front and shifts the rest back: the level quaternion x 0, y 0, z 0, w
    // 1 goes out as 1, 0, 0, 0.
    switch (world.options.quaternion) {
        case QuaternionConvention::Same: return q;
        case QuaternionConvention::Conjugate: return conjugate(q);
        case QuaternionConvention::Swapped: return {q.w, q.x, q.y, q.z};
    }
    return q;
}

// Has to undo toNativeQuat exactly, or reading an orientation and setting it again would turn the
// car. A conjugate is its own inverse; Swapped shifts the other way, so 1, 0, 0, 0 comes back as
// 0, 0, 0, 1.
Quat fromNativeQuat(const World& world, const Quat& n) {
    switch (world.options.quaternion) {
        case QuaternionConvention::Same: return n;
        case QuaternionConvention::Conjugate: return conjugate(n);
        case QuaternionConvention::Swapped: return {n.y, n.z, n.w, n.x};
    }
    return n;
}

}  // namespace

void doesVehicleExist(const NativeArgs& a) { a.resultBool(findCar(a.world, a.handle(0)) != nullptr); }

void getCarModel(const NativeArgs& a) {
    if (const Car* car = a.car(0)) a.write<uint32_t>(1, car->modelHash);
}

void getCarSpeedVector(const NativeArgs& a) {
    // The third argument selects the frame of the vector: true gives the velocity along the car's
    // own axes, false along the world's.
    if (const Car* car = a.car(0)) a.returnVector(1, a.truth(2) ? localVelocity(*car) : car->velocity);
}

void getOffsetFromCarInWorldCoords(const NativeArgs& a) {
    if (const Car* car = a.car(0)) a.writeVector3(4, carToWorld(*car, a.vector(1)));
}

void getCarCoordinates(const NativeArgs& a) {
    if (const Car* car = a.car(0)) a.writeVector3(1, carOrigin(*car));
}

void isCarInAirProper(const NativeArgs& a) {
    const Car* car = a.car(0);
    a.resultBool(car && car->inAir);
}

void isVehicleOnAllWheels(const NativeArgs& a) {
    const Car* car = a.car(0);
    a.resultBool(car && car->onAllWheels);
}

void applyForceToCar(const NativeArgs& a) {
    Car* car = a.car(0);
    if (!car) return;
    const int32_t type = a.integer(1);
    if (type != 1) a.misuse("force type other than 1 (velocity change)");
    const int32_t flags[4] = {a.integer(8), a.integer(9), a.integer(10), a.integer(11)};
    // Another force type is reported above but still handed on. A refused push is put down to its
    // numbers only when the car is not frozen.
    if (!pushCar(*car, type, a.vector(2), a.vector(5), flags) && !car->frozen) a.misuse("push that is not finite");
}

void controlCarDoor(const NativeArgs& a) {
    Car* car = a.car(0);
    Door* door = doorArg(a, car, 1);
    const float ratio = a.real(3);
    if (!door) return;
    if (!isFinite(ratio)) {
        a.misuse("door ratio that is not finite");
        return;
    }
    // The ratio is limited to 0 to 1, so 1.4 opens the door fully. The finite test comes first
    // because the clamp would turn infinity into an ordinary open door. What getDoorAngleRatio
    // reads is the separate present ratio.
    door->target = clampf(ratio, 0.0f, 1.0f);
    door->latch = a.integer(2);
    ++door->commands;
}

void getDoorAngleRatio(const NativeArgs& a) {
    Car* car = a.car(0);
    if (const Door* door = doorArg(a, car, 1)) a.write<float>(2, door->ratio);
}

void setCarProofs(const NativeArgs& a) {
    if (Car* car = a.car(0))
        for (uint32_t i = 0; i < 5; ++i) car->proofs[i] = a.truth(1 + i);
}

void setVehicleQuaternion(const NativeArgs& a) {
    Car* car = a.car(0);
    if (!car) return;
    const Quat given{a.real(1), a.real(2), a.real(3), a.real(4)};
    const float size = lengthSquared(given);
    // The limit applies to the squared length, so lengths under 0.001 are refused as giving no
    // usable direction. Components so large that their squares overflow fail the finite test.
    if (!isFinite(size) || size < 1e-6f) {
        a.misuse("quaternion that is not finite or has no length");
        return;
    }
    setCarOrientation(*car, fromNativeQuat(a.world, given));
}

void getVehicleQuaternion(const NativeArgs& a) {
    const Car* car = a.car(0);
    if (!car) return;
    const Quat q = toNativeQuat(a.world, car->orientation);
    a.write<float>(1, q.x);
    a.write<float>(2, q.y);
    a.write<float>(3, q.z);
    a.write<float>(4, q.w);
}

void getCarMass(const NativeArgs& a) {
    if (const Car* car = a.car(0)) a.write<float>(1, car->params.massKg);
}

void getCarSpeed(const NativeArgs& a) {
    if (const Car* car = a.car(0)) a.write<float>(1, length(car->velocity));
}

void freezeCarPosition(const NativeArgs& a) {
    Car* car = a.car(0);
    if (!car) return;
    car->frozen = a.truth(1);
    // Both velocities are cleared on freezing, so a car released later starts from rest instead of
    // resuming its old motion. Unfreezing changes the flag alone.
    if (car->frozen) {
        car->velocity = {};
        car->angularVelocity = {};
    }
}

void isCarInWater(const NativeArgs& a) {
    const Car* car = a.car(0);
    a.resultBool(car && car->inWater);
}

void setCarAllowedToDrown(const NativeArgs& a) {
    if (Car* car = a.car(0)) car->allowedToDrown = a.truth(1);
}

void setCarEngineOn(const NativeArgs& a) {
    if (Car* car = a.car(0)) car->engineOn = a.truth(1);
}

void isCarAMissionCar(const NativeArgs& a) {
    const Car* car = a.car(0);
    a.resultBool(car && car->missionCar);
}

}  // namespace sim::natives
