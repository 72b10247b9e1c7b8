// The car's game-side state through its natives: quaternions in the world's
// convention, doors, proofs, engine and freeze.
#include <cmath>

#include "sim/sim_math.h"
#include "unit/sim/sim_test_support.h"

namespace {

using simtest::NativeCall;
using simtest::near3;

// Each test gets one car with the player in it, heading 0. The helpers go through natives, as the
// plug-in does, while the assertions also read the simulated car directly to see both sides.
class CarState : public simtest::SimWorldTest {
protected:
    void SetUp() override {
        SimWorldTest::SetUp();
        car_ = sim::spawnPlayerInCar(world(), "skyvette", {0, -150, 0}, 0.0f);
    }
    sim::Quat nativeQuat() {
        // Starting from the identity means a native that wrote nothing would read as an unturned
        // car, which fails against the orientation `tilt()` sets.
        sim::Quat q{0, 0, 0, 1};
        NativeCall().handle(car_->handle).address(&q.x).address(&q.y).address(&q.z).address(&q.w).call(
            "GET_VEHICLE_QUATERNION");
        return q;
    }
    void setNativeQuat(const sim::Quat& q) {
        NativeCall().handle(car_->handle).real(q.x).real(q.y).real(q.z).real(q.w).call("SET_VEHICLE_QUATERNION");
    }
    // The native returns a world position, not a direction, so callers wanting an axis must
    // subtract the position of the car's own origin.
    Vec3 offset(const Vec3& local) {
        Vec3 p{};
        NativeCall()
            .handle(car_->handle)
            .vector(local.x, local.y, local.z)
            .address(&p.x)
            .address(&p.y)
            .address(&p.z)
            .call("GET_OFFSET_FROM_CAR_IN_WORLD_COORDS");
        return p;
    }
    // The quaternion the plug-in builds from the car's axes, read as it reads them.
    sim::Quat quatFromNativeAxes() {
        // For an unturned car at y = -150, the local point (0, 1, 0) lies at y = -149; less the
        // origin, that leaves the forward axis (0, 1, 0).
        const Vec3 o = offset({0, 0, 0});
        return sim::quatFromAxes(offset({1, 0, 0}) - o, offset({0, 1, 0}) - o, offset({0, 0, 1}) - o);
    }
    // For two unit quaternions, a result of 1 or -1 means the same rotation, since q and -q turn
    // alike. That is why the comparisons take the absolute value.
    float dot4(const sim::Quat& a, const sim::Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    void tilt() {
        // Heading and pitch are combined so that the rotation is far from its own inverse; with an
        // unturned car, a quaternion and its conjugate would be equal and the conventions could
        // not be told apart.
        sim::setCarOrientation(*car_, sim::headingQuat(40.0f) * sim::axisAngleQuat({1, 0, 0}, 0.5f));
    }

    sim::Car* car_ = nullptr;
};

TEST_F(CarState, TheQuaternionCarriesTheWorldAxesOntoTheCarsAxes) {
    tilt();
    EXPECT_NEAR(std::fabs(dot4(nativeQuat(), quatFromNativeAxes())), 1.0f, 1e-4f);
    // The dot product measures agreement only between unit quaternions, so the length is checked
    // as well.
    EXPECT_NEAR(sim::lengthSquared(nativeQuat()), 1.0f, 1e-5f);
}

TEST_F(CarState, AConjugateWorldAnswersWithTheConjugate) {
    world().options.quaternion = sim::QuaternionConvention::Conjugate;
    tilt();
    EXPECT_NEAR(std::fabs(dot4(sim::conjugate(nativeQuat()), quatFromNativeAxes())), 1.0f, 1e-4f);
    // The dot product of a unit quaternion with its conjugate is 2w² - 1. Here w is cos 20° times
    // cos 0.25, about 0.91, which gives roughly 0.66, well under the limit.
    EXPECT_LT(std::fabs(dot4(nativeQuat(), quatFromNativeAxes())), 0.99f) << "a tilted and turned car tells them apart";
}

struct HeadingCase {
    sim::QuaternionConvention convention;
    float halfHeadingSign;  // the sign the plug-in gives the half heading in this convention
};

class UprightWithHeading : public CarState, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(UprightWithHeading, SetsTheCarUprightFacingTheHeadingAndKeepsItsPlace) {
    const HeadingCase c = GetParam();
    world().options.quaternion = c.convention;
    // The car starts tilted so that the upright check proves the native righted it.
    tilt();
    const Vec3 origin = sim::carOrigin(*car_);
    const float heading = 40.0f * sim::kPi / 180.0f;
    const float h = c.halfHeadingSign * heading / 2.0f;
    // A pure turn about z: for 40 degrees the half angle is 20, giving z = ±0.342 and w = 0.940.
    // The sign follows the convention, yet the car must face +40 in both cases.
    setNativeQuat({0, 0, std::sin(h), std::cos(h)});
    EXPECT_NEAR(sim::headingOf(*car_), 40.0f, 0.01f);
    EXPECT_NEAR(sim::carUp(*car_).z, 1.0f, 1e-5f);
    EXPECT_TRUE(near3(sim::carOrigin(*car_), origin, 1e-4f));
}

INSTANTIATE_TEST_SUITE_P(Conventions, UprightWithHeading,
                         ::testing::Values(HeadingCase{sim::QuaternionConvention::Same, 1.0f},
                                           HeadingCase{sim::QuaternionConvention::Conjugate, -1.0f}));

TEST_F(CarState, ASwappedWorldMatchesNeitherConvention) {
    world().options.quaternion = sim::QuaternionConvention::Swapped;
    tilt();
    const sim::Quat native = nativeQuat();
    const sim::Quat axes = quatFromNativeAxes();
    EXPECT_LT(std::fabs(dot4(native, axes)), 0.99f);
    EXPECT_LT(std::fabs(dot4(sim::conjugate(native), axes)), 0.99f);
    EXPECT_NEAR(native.x, car_->orientation.w, 1e-6f) << "w comes first";
}

TEST_F(CarState, AQuaternionWithoutLengthIsRefused) {
    tilt();
    const sim::Quat before = car_->orientation;
    setNativeQuat({0, 0, 0, 0});
    setNativeQuat({NAN, 0, 0, 1});
    // Also catches a NaN that got through, because a NaN dot product fails the comparison.
    EXPECT_NEAR(dot4(car_->orientation, before), 1.0f, 1e-6f);
    EXPECT_EQ(world().diag.misuseCount, 2u);
}

TEST_F(CarState, ADoorSwingsTowardsItsCommandedOpeningAtTheDoorRate) {
    NativeCall().handle(car_->handle).integer(5).integer(0).real(0.8f).call("CONTROL_CAR_DOOR");
    runSeconds(0.2f);
    float ratio = -1.0f;
    NativeCall().handle(car_->handle).integer(5).address(&ratio).call("GET_DOOR_ANGLE_RATIO");
    // The door must still be moving here: the check fits a target of 0.8 only while the rate is
    // below about 4 per second. Arriving within the 1.2 s total needs at least about 0.67 per
    // second.
    EXPECT_NEAR(ratio, 0.2f * world().options.doorRatePerS, 0.01f);
    runSeconds(1.0f);
    NativeCall().handle(car_->handle).integer(5).address(&ratio).call("GET_DOOR_ANGLE_RATIO");
    EXPECT_FLOAT_EQ(ratio, 0.8f);
    EXPECT_EQ(car_->doors[5].commands, 1u);

    // Doors are indexed from 0, so 6 is out of range after door 5. This call and the NaN one are
    // each counted as misuse; the opening of 7 is clamped and not counted, hence 2.
    NativeCall().handle(car_->handle).integer(6).integer(0).real(0.5f).call("CONTROL_CAR_DOOR");
    NativeCall().handle(car_->handle).integer(5).integer(0).real(NAN).call("CONTROL_CAR_DOOR");
    NativeCall().handle(car_->handle).integer(5).integer(0).real(7.0f).call("CONTROL_CAR_DOOR");
    EXPECT_EQ(world().diag.misuseCount, 2u);
    EXPECT_FLOAT_EQ(car_->doors[5].target, 1.0f) << "an opening beyond 1 is a full opening";
}

TEST_F(CarState, ProofsEngineAndFreezeAreTheCarsOwn) {
    NativeCall().handle(car_->handle).integer(0).integer(0).integer(0).integer(1).integer(0).call("SET_CAR_PROOFS");
    EXPECT_TRUE(car_->proofs[3]);
    EXPECT_FALSE(car_->proofs[0]);

    NativeCall().handle(car_->handle).integer(0).integer(1).call("SET_CAR_ENGINE_ON");
    world().controls.manual = true;
    world().controls.value[sim::kControlAccelerate] = 255;
    runSeconds(1.0f);
    EXPECT_LT(sim::length(car_->velocity), 0.05f) << "no drive without the engine";

    // The throttle is still held at 255 from above, so with the engine back on it is the freeze
    // alone that keeps the car still.
    NativeCall().handle(car_->handle).integer(1).integer(1).call("SET_CAR_ENGINE_ON");
    NativeCall().handle(car_->handle).integer(1).call("FREEZE_CAR_POSITION");
    runSeconds(1.0f);
    EXPECT_LT(sim::length(car_->velocity), 1e-6f) << "frozen in place";
    float mass = 0.0f;
    NativeCall().handle(car_->handle).address(&mass).call("GET_CAR_MASS");
    EXPECT_FLOAT_EQ(mass, 1400.0f);
}

}  // namespace
