#include "dynamics/native_force_sink.h"

#include "natives/native_call.h"

namespace {

// APPLY_FORCE_TO_CAR(car, 1, force x y z, offset x y z, 0, 1, 1, 1): force
// and offset in the car's frame; the type and the four trailing flags are
// the same for every push the plug-in makes.
constexpr int32_t kImpulseType = 1;

void pushCar(void* context, const Vec3& force, const Vec3& offset) {
    NativeForceTarget& target = *static_cast<NativeForceTarget*>(context);
    if (target.natives == nullptr) return;
    callNative<MainNative::APPLY_FORCE_TO_CAR>(*target.natives, target.car, kImpulseType, force.x,
                                               force.y, force.z, offset.x, offset.y, offset.z, 0,
                                               1, 1, 1);
}

}  // namespace

ForceSink nativeForceSink(NativeForceTarget& target) { return ForceSink{pushCar, &target}; }
