// Wheel contact and the in-air answers, driving with the game's controls,
// landing, walls and water.
#include <algorithm>
#include <cmath>

#include "sim/car_physics.h"
#include "sim/sim_math.h"
#include "unit/sim/sim_test_support.h"

namespace {

using simtest::NativeCall;
using simtest::near3;

// Contact questions go through the natives, so the tests see what a script would be told, while
// poses, speeds and controls are read or set directly on the simulated world.
class CarContact : public simtest::SimWorldTest {
protected:
    sim::Car* carAt(const Vec3& groundPoint, float headingDeg = 0.0f) {
        return sim::spawnPlayerInCar(world(), "skyvette", groundPoint, headingDeg);
    }
    bool inAir(const sim::Car* car) { return NativeCall().handle(car->handle).call("IS_CAR_IN_AIR_PROPER").truth(); }
    bool onAllWheels(const sim::Car* car) {
        return NativeCall().handle(car->handle).call("IS_VEHICLE_ON_ALL_WHEELS").truth();
    }
    bool inWater(const sim::Car* car) { return NativeCall().handle(car->handle).call("IS_CAR_IN_WATER").truth(); }
    // The values stay in force until the next call. Throttle and brake must lie in 0 to 1 and
    // steer in -1 to 1, as a product outside the byte's range has no defined conversion. Steering
    // is split over two controls: 0.3 gives right 76 and left 0, and -0.3 the reverse.
    void drive(float throttle, float brake, float steer, bool handbrake = false) {
        world().controls.manual = true;
        world().controls.value[sim::kControlAccelerate] = static_cast<uint8_t>(throttle * 255.0f);
        world().controls.value[sim::kControlBrake] = static_cast<uint8_t>(brake * 255.0f);
        world().controls.value[sim::kControlSteerRight] = static_cast<uint8_t>(std::max(steer, 0.0f) * 255.0f);
        world().controls.value[sim::kControlSteerLeft] = static_cast<uint8_t>(std::max(-steer, 0.0f) * 255.0f);
        world().controls.value[sim::kControlHandbrake] = handbrake ? 255 : 0;
    }
    // Covers all three axes, so it shows whether the car is at rest; tests that care about
    // direction use `localVelocity` instead.
    float speed(const sim::Car* car) { return sim::length(car->velocity); }
};

TEST_F(CarContact, AParkedCarStandsOnAllWheelsAtItsRideHeightAndStaysPut) {
    sim::Car* car = carAt({0, 0, 0}, 30.0f);
    const Vec3 start = sim::carOrigin(*car);
    // Asked before any frame has run, so placing the car must already leave its wheel contacts
    // valid.
    EXPECT_TRUE(onAllWheels(car)) << "right after it is placed";
    runSeconds(5.0f);
    EXPECT_TRUE(onAllWheels(car));
    EXPECT_FALSE(inAir(car));
    EXPECT_TRUE(near3(sim::carOrigin(*car), start, 2e-3f));
    EXPECT_NEAR(start.z, sim::restHeight(car->params), 1e-6f);
    EXPECT_GT(start.z, 0.1f) << "within the ride heights the plug-in learns (0.1 … 2 m)";
    EXPECT_LT(start.z, 2.0f);
}

TEST_F(CarContact, ACarNobodyDrivesStaysParkedAndRollsNowhere) {
    // Spawned without a driver, unlike the cars from `carAt`.
    sim::Car* car = sim::spawnCar(world(), "skyvette", {0, -100, 0}, 0.0f);
    const Vec3 start = sim::carOrigin(*car);
    runSeconds(3.0f);
    EXPECT_TRUE(near3(sim::carOrigin(*car), start, 2e-3f)) << "an empty car neither reverses nor creeps";
    EXPECT_LT(speed(car), 0.01f);
    // Pushed, it brakes to a stop instead of rolling on.
    car->velocity = Vec3{0.0f, 3.0f, 0.0f};
    runSeconds(2.0f);
    EXPECT_LT(speed(car), 0.05f);
}

TEST_F(CarContact, ADroppedCarIsInTheAirUntilItLandsAndThenSettlesOnItsWheels) {
    sim::Car* car = carAt({0, 0, 0});
    sim::placeCar(*car, {0, 0, 4.0f}, sim::headingQuat(0));
    // One step is needed for the contacts to follow the new pose before the natives are asked.
    runFrames(1);
    EXPECT_TRUE(inAir(car));
    EXPECT_FALSE(onAllWheels(car));
    int framesToTouch = 0;
    // The limit of 120 frames, 2 seconds, makes a car that never lands fail the timing check
    // instead of looping forever.
    while (inAir(car) && framesToTouch < 120) {
        runFrames(1);
        ++framesToTouch;
    }
    // Free fall takes the square root of 2h/g. With a ride height of 0.5 m, say, h is 3.6 m and
    // the fall lasts about 0.86 s. The frame run before counting started is covered by the
    // tolerance.
    EXPECT_NEAR(framesToTouch / 60.0f, std::sqrt(2.0f * (4.0f - sim::restHeight(car->params) + 0.1f) / 9.8f), 0.1f);
    runSeconds(1.5f);
    EXPECT_TRUE(onAllWheels(car));
    EXPECT_FALSE(inAir(car));
    EXPECT_NEAR(sim::carOrigin(*car).z, sim::restHeight(car->params), 0.01f);
}

// The axis in each case is the car's forward y axis, so the angle is a roll: half a turn puts it
// on its roof, a quarter turn on one side, with the sign choosing which.
struct RestingCase {
    const char* name;
    Vec3 axis;
    float angleRad;
};

class RestingOnTheBody : public CarContact, public ::testing::WithParamInterface<RestingCase> {};

TEST_P(RestingOnTheBody, IsNeitherInTheAirNorOnAllWheels) {
    const RestingCase c = GetParam();
    sim::Car* car = carAt({0, 0, 0});
    sim::placeCar(*car, {0, 0, 1.5f}, sim::axisAngleQuat(c.axis, c.angleRad));
    runSeconds(3.0f);
    // The two natives are not opposites: a car lying on its body is supported, so it is not in the
    // air, yet it does not stand on its wheels. Both answers are no.
    EXPECT_FALSE(inAir(car)) << c.name;
    EXPECT_FALSE(onAllWheels(car)) << c.name;
    EXPECT_LT(speed(car), 0.05f) << c.name << " comes to rest";
}

INSTANTIATE_TEST_SUITE_P(Poses, RestingOnTheBody,
                         ::testing::Values(RestingCase{"on its roof", {0, 1, 0}, sim::kPi},
                                           RestingCase{"on its right side", {0, 1, 0}, sim::kPi / 2},
                                           RestingCase{"on its left side", {0, 1, 0}, -sim::kPi / 2}));

TEST_F(CarContact, FrontWheelsOverARoofEdgeLeaveTheCarOnTwoWheelsNotInTheAir) {
    sim::Car* car = carAt({-30, 9.7f, 26}, 0.0f);
    // No frame is run here. The contacts are worked out for exactly this pose, before the
    // unsupported front could begin to drop.
    sim::refreshCarContacts(world().terrain, *car);
    EXPECT_FALSE(car->wheels[0].touching);
    EXPECT_FALSE(car->wheels[1].touching);
    EXPECT_TRUE(car->wheels[2].touching);
    EXPECT_FALSE(onAllWheels(car));
    EXPECT_FALSE(inAir(car));
}

TEST_F(CarContact, FullThrottleDrivesTheCarStraightAheadAndTheBrakesStopIt) {
    sim::Car* car = carAt({0, -150, 0}, 0.0f);
    drive(1.0f, 0.0f, 0.0f);
    runSeconds(3.0f);
    EXPECT_GT(sim::localVelocity(*car).y, 12.0f);
    EXPECT_LT(sim::localVelocity(*car).y, 25.0f);
    EXPECT_NEAR(sim::headingOf(*car), 0.0f, 0.5f);
    EXPECT_TRUE(onAllWheels(car));

    // Position and speed are taken before the brake is applied, as the limits below depend on the
    // speed at that moment. Heading 0 keeps the run along y, so the difference in y is the
    // distance.
    const float brakeStart = sim::carOrigin(*car).y;
    const float startSpeed = speed(car);
    drive(0.0f, 1.0f, 0.0f);
    int frames = 0;
    while (sim::localVelocity(*car).y > 0.2f && frames < 600) {
        runFrames(1);
        ++frames;
    }
    const float distance = sim::carOrigin(*car).y - brakeStart;
    // Stopping distance is v²/(2a). From 20 m/s, 0.7 g gives about 29 m and 1.3 g about 16 m, so
    // the measured distance has to fall between those two.
    EXPECT_LT(distance, startSpeed * startSpeed / (2.0f * 0.7f * 9.8f)) << "at least 0.7 g of braking";
    EXPECT_GT(distance, startSpeed * startSpeed / (2.0f * 1.3f * 9.8f)) << "no more than the tyres' grip";
}

TEST_F(CarContact, SteeringRightTurnsTheCarRightWithoutSliding) {
    sim::Car* car = carAt({0, -150, 0}, 0.0f);
    car->velocity = {0, 10, 0};
    drive(0.3f, 0.0f, 0.3f);
    runSeconds(2.0f);
    EXPECT_LT(sim::headingOf(*car), -20.0f) << "right is a falling heading";
    // Local x is the sideways speed, so a car that turned its nose but kept sliding along its old
    // path would fail here.
    EXPECT_LT(std::fabs(sim::localVelocity(*car).x), 1.0f);
    EXPECT_TRUE(onAllWheels(car));
}

TEST_F(CarContact, AJumpOffTheRampFliesLandsOnItsWheelsAndNeverSinksIntoTheGround) {
    sim::Car* car = carAt({0, 20, 0}, 0.0f);
    car->velocity = {0, 20, 0};
    bool flew = false;
    // Starts far above any real clearance so that the first frame replaces it.
    float lowest = 1e9f;
    for (int frame = 0; frame < 300; ++frame) {
        runFrames(1);
        flew = flew || inAir(car);
        const Vec3 o = sim::carOrigin(*car);
        // Measures clearance over the terrain directly beneath the origin, so the check follows
        // the ramp and the drop as well as flat ground.
        lowest = std::min(lowest, o.z - sim::groundHeight(world().terrain, o.x, o.y, nullptr));
    }
    EXPECT_TRUE(flew);
    EXPECT_GT(sim::carOrigin(*car).y, 70.0f) << "it cleared the drop at the ramp's end";
    EXPECT_GT(lowest, 0.3f) << "the origin stays above the ground";
    EXPECT_TRUE(onAllWheels(car));
    EXPECT_GT(sim::carUp(*car).z, 0.99f);
    EXPECT_GT(sim::localVelocity(*car).y, 10.0f) << "a nose-down landing scrapes, but the car rolls on";
}

TEST_F(CarContact, ACarDrivenIntoTheWallStopsAtItsFace) {
    // Heading falls to the right from +y, so -90 faces +x, matching the velocity set next.
    sim::Car* car = carAt({10, 0, 0}, -90.0f);
    car->velocity = {15, 0, 0};
    float reach = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        runFrames(1);
        const Vec3 nose = sim::carToWorld(*car, {0, car->params.bodyHalfExtents.y, 0});
        // The furthest point is kept, because the final position alone would hide a nose that went
        // into the wall and was pushed back. The limits place the face at about x = 20.
        reach = std::max(reach, nose.x);
    }
    EXPECT_LT(reach, 20.05f);
    EXPECT_GT(reach, 19.8f) << "it reached the wall";
    EXPECT_LT(car->velocity.x, 0.5f);
}

TEST_F(CarContact, ACarInTheLakeFloatsWhileDrowningIsOff) {
    sim::Car* car = carAt({100, 0, 0}, 0.0f);
    NativeCall().handle(car->handle).integer(0).call("SET_CAR_ALLOWED_TO_DROWN");
    sim::placeCar(*car, {100, 0, 1.0f}, sim::headingQuat(0));
    runSeconds(8.0f);
    EXPECT_TRUE(inWater(car));
    // A floating body displaces its own mass of water, at 1000 kg per cubic metre. A 1400 kg car
    // with a buoyant volume of 3.5 m³, for example, would rest 0.4 submerged.
    EXPECT_NEAR(car->submergedFraction, car->params.massKg / (1000.0f * car->params.buoyantVolumeM3), 0.03f);
    EXPECT_LT(std::fabs(car->velocity.z), 0.05f) << "the float is damped";
    float surface = 0.0f;
    ASSERT_TRUE(sim::waterSurface(world().terrain, 100, 0, &surface));
    // Measures the depth of a point 0.4 m below the origin. More than 0.45 m there means the
    // origin itself lies over 5 cm under the surface.
    EXPECT_GT(surface - (sim::carOrigin(*car).z - 0.4f), 0.45f) << "deep enough for the plug-in's lift";
    EXPECT_FALSE(car->drowned);
    EXPECT_TRUE(car->engineOn);
}

TEST_F(CarContact, ACarLeftToDrownLosesItsEngineAndSinks) {
    sim::Car* car = carAt({100, 0, 0}, 0.0f);
    // Drowning is left at its default here. The engine must survive the first 2 s in the water and
    // be off by 6 s; by 12 s the car is almost wholly under.
    sim::placeCar(*car, {100, 0, 1.0f}, sim::headingQuat(0));
    runSeconds(2.0f);
    EXPECT_TRUE(car->engineOn);
    runSeconds(4.0f);
    EXPECT_TRUE(car->drowned);
    EXPECT_FALSE(car->engineOn);
    runSeconds(6.0f);
    EXPECT_GT(car->submergedFraction, 0.95f);
}

TEST_F(CarContact, TheGameLetsThePlayerOutOfASlowCarButNotAMovingOne) {
    sim::Car* car = carAt({0, -150, 0}, 0.0f);
    car->velocity = {0, 10, 0};
    drive(0.0f, 0.0f, 0.0f);
    // Set after `drive`, which does not touch this control, so it stays held through the rest of
    // the test.
    world().controls.value[sim::kControlExitVehicle] = 255;
    runSeconds(1.0f);
    EXPECT_EQ(car->driver, world().player.character) << "refused while the car moves";

    // Only the speed changes; with the exit control still held, the next frame lets the player
    // begin to leave.
    car->velocity = {};
    runFrames(1);
    EXPECT_FALSE(NativeCall().handle(world().player.character).handle(car->handle).call("IS_CHAR_SITTING_IN_CAR").truth())
        << "getting out";
    // Leaving takes time: the character no longer counts as sitting in the car, but the driver's
    // seat stays assigned to him until the exit is finished, within the next second.
    EXPECT_EQ(car->driver, world().player.character);
    runSeconds(1.0f);
    EXPECT_EQ(car->driver, 0u);
    EXPECT_FALSE(NativeCall().handle(world().player.character).call("IS_CHAR_IN_ANY_CAR").truth());
}

}  // namespace
