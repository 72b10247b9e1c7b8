/*
 * Checks how attitude errors, turn rates and stick input become changes of angular and linear
 * velocity for one frame of 1/60 s. attitudeCouple is tested on a bare CarKinematics and returns
 * its result, while levelHold, manualRates and manualPush run through a FlightWorld and write into
 * its force accumulator. guidedHover does both: it returns shares and adds to the accumulator.
 * Because the adders sum, tests that call a controller twice replace the accumulator in between.
 */
#include "dynamics/attitude.h"

#include <gtest/gtest.h>

#include "flight_world.h"

namespace {

using flight_test::makeAxes;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kKp = 25.0f;
constexpr float kKd = 8.0f;
constexpr float kRad = 3.14159265f / 180.0f;

// Fills in only what the attitude code is given here; position and velocity keep their defaults.
CarKinematics carWith(const CarAxes& axes, const Vec3& omega = {}) {
    CarKinematics car;
    car.valid = true;
    car.dt = kDt;
    car.axes = axes;
    car.angularVelocity = omega;
    return car;
}

// ---- attitudeCouple ----

TEST(AttitudeCouple, TurnsTheErrorIntoPitchAndRollWithItsSign) {
    struct Case {
        const char* what;
        float yawDeg, pitchDeg, rollDeg;  // the car
        float bankTarget, pitchTarget;    // asked [deg]
        float pitchRad, rollRad;          // expected error about the car's axes [rad]
    };
    // The expected change is error * Kp * dt. Nose down 20 degrees is an error of 0.349 rad, times
    // 25 / 60 gives +0.145 rad/s of pitch. The rows heading west repeat this at a yaw of 90, where
    // errors taken about world axes would swap pitch and roll.
    const Case cases[] = {
        {"level, asked level", 0, 0, 0, 0, 0, 0, 0},
        {"nose down 20, asked level", 0, -20, 0, 0, 0, 20 * kRad, 0},
        {"level, asked nose up 10", 0, 0, 0, 0, 10, 10 * kRad, 0},
        {"rolled right 30, asked level", 0, 0, 30, 0, 0, 0, -30 * kRad},
        {"level, asked bank 20", 0, 0, 0, 20, 0, 0, 20 * kRad},
        {"heading west, asked bank 20", 90, 0, 0, 20, 0, 0, 20 * kRad},
        {"heading west, nose down 15", 90, -15, 0, 0, 0, 15 * kRad, 0},
    };
    for (const Case& c : cases) {
        const AttitudeChange change =
            attitudeCouple(carWith(makeAxes(c.yawDeg, c.pitchDeg, c.rollDeg)), c.bankTarget, c.pitchTarget, kKp, kKd);
        EXPECT_NEAR(change.pitchRadS, c.pitchRad * kKp * kDt, 1e-3f) << c.what;
        EXPECT_NEAR(change.rollRadS, c.rollRad * kKp * kDt, 1e-3f) << c.what;
    }
}

TEST(AttitudeCouple, AnUpsideDownCarRollsOver) {
    const AttitudeChange change = attitudeCouple(carWith(makeAxes(0, 0, 180)), 0, 0, kKp, kKd);
    EXPECT_NEAR(change.pitchRadS, 0.0f, 1e-4f);
    // At exactly 180 degrees both ways round are equally long, so only the size is checked: 3.14 *
    // 25 / 60, about 1.31 rad/s. A correction proportional to the cross product of the two up
    // vectors would vanish here and leave the car on its roof.
    EXPECT_NEAR(std::fabs(change.rollRadS), 3.14159265f * kKp * kDt, 1e-3f);
}

TEST(AttitudeCouple, DampsTheTurnRate) {
    // Aligned: pure damping, -Kd dt omega.
    const AttitudeChange aligned = attitudeCouple(carWith(makeAxes(0), {1.0f, -2.0f, 0.0f}), 0, 0, kKp, kKd);
    EXPECT_NEAR(aligned.pitchRadS, -kKd * kDt * 1.0f, 1e-5f);
    EXPECT_NEAR(aligned.rollRadS, kKd * kDt * 2.0f, 1e-5f);
    // With an error the damping share is capped at 1.
    const AttitudeChange capped = attitudeCouple(carWith(makeAxes(0, 10, 0), {1.0f, 0.0f, 0.0f}), 0, 0, kKp, 100.0f);
    // Kd * dt would be 100 / 60 = 1.67, which would more than reverse the rate. Capped at 1 it
    // just cancels the 1 rad/s, and the error of 10 degrees adds another -0.073.
    EXPECT_NEAR(capped.pitchRadS, -10 * kRad * kKp * kDt - 1.0f, 1e-3f);
}

TEST(AttitudeCouple, ANoseStraightUpTakesItsHeadingFromTheRoof) {
    // Nose up 90: the horizontal forward vanishes; the heading comes from the roof.
    const AttitudeChange change = attitudeCouple(carWith(makeAxes(0, 90, 0)), 0, 0, kKp, kKd);
    // The whole error is pitch, -1.571 * 25 / 60 = -0.654 rad/s. A heading taken from the vanished
    // horizontal forward would be undefined and could show up as roll.
    EXPECT_NEAR(change.pitchRadS, -90 * kRad * kKp * kDt, 1e-3f);
    EXPECT_NEAR(change.rollRadS, 0.0f, 1e-3f);
}

// ---- levelHold, manual rates and push ----

struct AttitudeFixture : ::testing::Test {
    flight_test::FlightWorld world;
    FlightInputs in;
    // Takes the kinematics from the toy car first and then builds the inputs, so it has to run
    // again after the car is changed and before a controller is called.
    void sample() {
        world.kinematics = flight_test::sampleToyCar(world.car, kDt);
        in = world.makeInputs();
    }
};

// Only a smoothed share of the missing yaw rate is added per frame. While a spin runs, yaw must
// stay at exactly 0, or the two would work against each other.
TEST_F(AttitudeFixture, LevelHoldTracksTheYawRateUnlessASpinOwnsIt) {
    world.car.position.z = 10.0f;
    sample();
    levelHold(world.state, in, 1.0f);
    EXPECT_NEAR(world.forces.angularDv.z, 1.0f * smoothingFactor(kDt, 0.12f), 1e-5f);
    world.forces = ForceAccumulator{};
    world.state.spin.running = true;
    levelHold(world.state, in, 1.0f);
    EXPECT_FLOAT_EQ(world.forces.angularDv.z, 0.0f);
}

// The limit holds for the length of the whole vector, not per axis: 40 / 60 is about 0.667 rad/s
// in one frame, however large the roll error and the rate are.
TEST_F(AttitudeFixture, LevelHoldIsLimitedTo40RadPerSecondPerSecond) {
    world.car.axes = makeAxes(0, 0, 170);
    world.car.angularVelocity = {0.0f, 30.0f, 0.0f};
    sample();
    levelHold(world.state, in, 0.0f);
    EXPECT_NEAR(vectorLength(world.forces.angularDv), 40.0f * kDt, 1e-4f);
}

TEST_F(AttitudeFixture, ManualRatesFollowTheStick) {
    world.controls.stickY = 1.0f;   // nose down
    world.controls.stickX = -0.5f;  // roll left
    // Without expo the stick is linear, so half deflection asks for exactly half of 400 degrees
    // per second.
    world.settings.flight.stickExpo = 0.0f;
    world.car.angularVelocity = {0.0f, 0.0f, 2.0f};
    sample();
    manualRates(world.state, in);
    const float follow = smoothingFactor(kDt, 0.06f);
    Vec3 expected{-400.0f * kRad * follow, -0.5f * 400.0f * kRad * follow, -2.0f * follow};
    // Limiting the length scales the three components alike, so the order matters: follow first,
    // then limit. The yaw part brakes the existing 2 rad/s toward 0.
    expected = limitLength(expected, 40.0f * kDt);
    EXPECT_NEAR(world.forces.angularDv.x, expected.x, 1e-4f);
    EXPECT_NEAR(world.forces.angularDv.y, expected.y, 1e-4f);
    EXPECT_NEAR(world.forces.angularDv.z, expected.z, 1e-4f);
}

TEST_F(AttitudeFixture, ManualPushKeepsItsDirectionWhileTheCarIsUpsideDown) {
    world.settings.flight.manualPush = 12.0f;
    world.controls.stickY = 1.0f;
    world.car.axes = makeAxes(90);  // nose along -x
    sample();
    manualPush(world.state, in);
    ASSERT_TRUE(world.state.hasManualPushDirection);
    EXPECT_NEAR(world.state.manualPushDirection.x, -1.0f, 1e-5f);
    EXPECT_NEAR(world.state.throttleDisplay, 0.5f, 1e-5f);  // 12 / [Flight] Thrust 24
    // Without a fresh accumulator the first push would still be in the sum checked below.
    world.forces = ForceAccumulator{};
    world.car.axes = makeAxes(0, 0, 180);  // now upside down, nose along +y
    sample();
    manualPush(world.state, in);
    // The accumulator holds car axes, and those have rolled over, so the push is turned back to
    // world axes. It still points along the stored -x with 12 / 60 = 0.2 m/s, not along the new
    // nose.
    const Vec3 worldDv = toWorldFrame(world.car.axes, world.forces.linearDv);
    EXPECT_NEAR(worldDv.x, -12.0f * kDt, 1e-4f);
    EXPECT_NEAR(worldDv.y, 0.0f, 1e-4f);
}

// ---- guidedHover ----

TEST(GuidedHover, LiftsPushesBanksAndTurnsTowardTheHeading) {
    CarKinematics car = carWith(makeAxes(0));
    car.worldVelocity = {0.0f, 0.0f, -1.0f};
    Settings settings;
    ForceAccumulator forces;
    GuidedHoverTuning tuning{6.0f, 1.5f, 20.0f, 1.5f};
    // Forward and to the right; heading target 90 degrees to the right.
    const GuidedHoverResult result =
        guidedHover(tuning, car, settings, forces, 0.0f, 0.0f, 1.0f, 3.0f, 4.0f, true);
    EXPECT_GT(result.liftShare, 0.5f);
    EXPECT_NEAR(result.pushShare, 4.0f / 6.0f, 1e-5f);
    EXPECT_TRUE(result.turning);
    EXPECT_GT(forces.linearDv.z, 0.0f);
    // The forward part is a direct push, 4 / 60 = 0.067 m/s. For the sideways part the test looks
    // at the bank, by sign only.
    EXPECT_NEAR(forces.linearDv.y, 4.0f * kDt, 1e-5f);
    EXPECT_GT(forces.angularDv.y, 0.0f);  // banks right into the sideways acceleration
    EXPECT_LT(forces.angularDv.z, 0.0f);  // yaws right
}

TEST(GuidedHover, BrakesByPitchingUpAndNeverLiftsAnUpsideDownCar) {
    CarKinematics car = carWith(makeAxes(0, 0, 180));
    Settings settings;
    ForceAccumulator forces;
    GuidedHoverTuning tuning{6.0f, 1.5f, 20.0f, 1.5f};
    const GuidedHoverResult result = guidedHover(tuning, car, settings, forces, 2.0f, 0.0f, 1.0f, 0.0f, -5.0f, false);
    EXPECT_FLOAT_EQ(result.liftShare, 0.0f);
    EXPECT_FLOAT_EQ(forces.linearDv.z, 0.0f);
    // A negative forward acceleration gives a share of 0, not -5 / 6. For the lift, a push along
    // the roof of an upside-down car would drive it down.
    EXPECT_FLOAT_EQ(result.pushShare, 0.0f);
}

}  // namespace
