// The ground assists on one frame of a car sample: the changes each asks of
// the accumulator, with the edge cases of downforce, grip, the wall ride, the
// airbrake and the anti-lift.
#include "dynamics/ground_assists.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int32_t kNormal = 0;
constexpr int32_t kCrazy = 1;

// Settings, car, inputs and memory carry over from one frame to the next, which the timed effects
// need; the accumulator is emptied before each frame. The car starts upright, armed and on all its
// wheels, so a case changes just what it is about.
struct AssistRig {
    Settings settings;
    CarKinematics car;
    GroundAssistInputs in;
    GroundAssistMemory memory;
    ForceAccumulator forces;

    AssistRig() {
        car.valid = true;
        car.dt = kDt;
        car.onAllWheels = true;
        in.armed = true;
    }
    // In car axes x points right, y forward and z up. Copying the local velocity to the world one
    // holds while the car has its default axes; a case that tilts the car sets the axes itself and
    // leaves these velocities as they are.
    void drivingAt(float forwardMps, float lateralMps = 0.0f) {
        car.localVelocity = {lateralMps, forwardMps, 0.0f};
        car.worldVelocity = car.localVelocity;
        car.planarSpeed = std::hypot(forwardMps, lateralMps);
        car.speed = car.planarSpeed;
    }
    GroundAssistResult frame() {
        // Without the reset the requests of earlier frames would add up and the checks on one
        // frame's change would fail.
        resetForceAccumulator(forces);
        return groundAssists(memory, car, settings, in, forces);
    }
};

// ---- Downforce ----

struct DownforceCase {
    const char* name;
    int32_t mode;
    float speedMps;
    float wingOpening;
    bool aeroOnly;
    float blend;
    bool handbrake;
    float expectedMps2;
};

class Downforce : public ::testing::TestWithParam<DownforceCase> {};

TEST_P(Downforce, IsTheFansAndTheBodyUpToTheCapEasedByTheBlendAndTheHandbrake) {
    const DownforceCase& c = GetParam();
    AssistRig rig;
    rig.settings.downforce.mode = c.mode;
    rig.drivingAt(c.speedMps);
    rig.in.wingOpening = c.wingOpening;
    rig.in.aeroOnly = c.aeroOnly;
    // The aero-only case stands for a car whose systems are off, so armed is its opposite.
    rig.in.armed = !c.aeroOnly;
    rig.in.driftBlend = c.blend;
    rig.in.handbrakeOrSpin = c.handbrake;
    const GroundAssistResult r = rig.frame();
    EXPECT_NEAR(r.downforceMps2, c.expectedMps2, 1e-3f) << c.name;
    // The accumulator holds velocity changes, not accelerations, so the expected value is
    // multiplied by the frame time. Down is negative z in car axes.
    EXPECT_NEAR(rig.forces.linearDv.z, -c.expectedMps2 * kDt, 1e-5f) << c.name;
}

// At 30 m/s the body gives 0.0045 x 900 x 0.5 = 2.025 with the wing closed, and the fans add 7.84.
// The cap applies to the sum: 90 m/s with the wing open would give 54.675 + 7.84 = 62.515 and is
// cut to 34.3. The blend and the handbrake scale what is left after the cap.
const DownforceCase kDownforceCases[] = {
    // min(0.0045 x 900 x 0.5 + 7.84, 34.3)
    {"Normal30WingClosed", kNormal, 30.0f, 0.0f, false, 0.0f, false, 9.865f},
    // the open wing adds WingGain x opening to the body share
    {"Normal30WingOpen", kNormal, 30.0f, 1.0f, false, 0.0f, false, 0.0045f * 900.0f * 1.5f + 7.84f},
    // CRAZY: body x3, fans x2, cap max(3.5, 5) g
    {"Crazy30", kCrazy, 30.0f, 0.0f, false, 0.0f, false, 0.0045f * 900.0f * 0.5f * 3.0f + 15.68f},
    {"CrazyCappedAt5g", kCrazy, 80.0f, 1.0f, false, 0.0f, false, 49.0f},
    {"NormalCappedAt35g", kNormal, 90.0f, 1.0f, false, 0.0f, false, 34.3f},
    // the systems off: the body alone
    {"AeroOnlyHasNoFans", kNormal, 30.0f, 0.0f, true, 0.0f, false, 2.025f},
    // the handbrake or a full drift blend leaves 15 %
    {"HandbrakeLeaves15Percent", kNormal, 30.0f, 0.0f, false, 0.0f, true, 0.15f * 9.865f},
    {"FullBlendLeaves15Percent", kNormal, 30.0f, 0.0f, false, 1.0f, false, 0.15f * 9.865f},
    {"HalfBlend", kNormal, 30.0f, 0.0f, false, 0.5f, false, (1.0f - 0.425f) * 9.865f},
};
INSTANTIATE_TEST_SUITE_P(Cases, Downforce, ::testing::ValuesIn(kDownforceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Downforce, NoneInTheAirTiltedOrInAFlightModeOrWithTheFeatureOff) {
    // Each pass breaks one condition on a fresh rig, so every one of them is shown to be enough by
    // itself to switch the downforce off.
    for (int which = 0; which < 4; ++which) {
        AssistRig rig;
        rig.drivingAt(30.0f);
        if (which == 0) rig.car.inAir = true;
        // The up axis has z = 0.5, exactly the limit, so the car must be more upright than
        // UprightMin and not just equal to it.
        if (which == 1) rig.car.axes.up = {0.0f, 0.866f, 0.5f};  // at UprightMin
        if (which == 2) rig.in.inFlightMode = true;
        if (which == 3) rig.settings.features.downforce = false;
        EXPECT_FLOAT_EQ(rig.frame().downforceMps2, 0.0f) << which;
    }
}

// ---- Grip, anti-roll and airbrake ----

TEST(LateralGrip, TakesTheSlideAwayWithItsTimeConstantAndIsOffWithTheHandbrake) {
    AssistRig rig;
    rig.drivingAt(20.0f, 3.0f);
    GroundAssistResult r = rig.frame();
    // A share of the 3 m/s slide is removed each frame, given by the frame time and the 0.3 s time
    // constant. The sign is opposite to the slide, so the correction pushes against it.
    EXPECT_NEAR(r.lateralDvMps, -3.0f * smoothingFactor(kDt, 0.3f), 1e-5f);
    EXPECT_NEAR(rig.forces.linearDv.x, r.lateralDvMps, 1e-6f);
    rig.settings.assist.lateralTau = 1e-4f;  // the whole slide at once
    EXPECT_NEAR(rig.frame().lateralDvMps, -3.0f, 1e-5f);
    // The handbrake has to let the car slide, so the grip steps aside completely instead of easing
    // off.
    rig.in.handbrakeOrSpin = true;
    EXPECT_FLOAT_EQ(rig.frame().lateralDvMps, 0.0f);
    rig.in.handbrakeOrSpin = false;
    rig.drivingAt(5.0f, 3.0f);  // slower than LateralMinSpeed
    EXPECT_FLOAT_EQ(rig.frame().lateralDvMps, 0.0f);
}

TEST(AntiRoll, CorrectsOnlyTheRollBeyondItsAngleAboveItsSpeed) {
    AssistRig rig;
    rig.drivingAt(20.0f);
    // A lowered right side makes the right axis point down, hence its negative z, and leans the up
    // axis toward the right. Both must be set together to describe one rotation.
    const float roll = 14.0f * kRadPerDeg;  // the right side 14 degrees low
    rig.car.axes.right = {std::cos(roll), 0.0f, -std::sin(roll)};
    rig.car.axes.up = {std::sin(roll), 0.0f, std::cos(roll)};
    rig.car.angularVelocity.y = 0.5f;
    GroundAssistResult r = rig.frame();
    // The first 8 degrees are free, so 14 degrees leave 6 to correct. That angle in radians times
    // 6, plus 2 times the roll rate of 0.5, is about 1.63 rad/s², or 0.027 rad/s in one frame.
    EXPECT_NEAR(r.antiRollDvRadS, -(6.0f * kRadPerDeg * 6.0f + 2.0f * 0.5f) * kDt, 1e-4f);
    EXPECT_NEAR(rig.forces.angularDv.y, r.antiRollDvRadS, 1e-6f);
    rig.drivingAt(7.0f);  // below AntiRollMinSpeed
    EXPECT_FLOAT_EQ(rig.frame().antiRollDvRadS, 0.0f);
    rig.drivingAt(20.0f);
    rig.in.armed = false;
    EXPECT_FLOAT_EQ(rig.frame().antiRollDvRadS, 0.0f);
}

struct AirbrakeCase {
    const char* name;
    float wingDeg;
    float speedKmh;
    bool brakes;
};

class Airbrake : public ::testing::TestWithParam<AirbrakeCase> {};

TEST_P(Airbrake, ActsOnlyWithTheWingNearItsAngleAboveBrakeKmh) {
    const AirbrakeCase& c = GetParam();
    AssistRig rig;
    // The airbrake works with the downforce feature off, so the two do not share a switch.
    rig.settings.features.downforce = false;
    rig.drivingAt(c.speedKmh / 3.6f);
    // The opening is the wing angle as a share of its full angle: 31.5 of 35 degrees is 0.9 and
    // brakes, 31 is about 0.886 and does not.
    rig.in.wingOpening = wingOpeningOf(c.wingDeg, rig.settings);
    const GroundAssistResult r = rig.frame();
    EXPECT_EQ(r.airbrakeActive, c.brakes) << c.name;
    // The brake pulls backward along the car's y axis at 0.3 g, about 0.049 m/s per frame.
    EXPECT_NEAR(rig.forces.linearDv.y, c.brakes ? -9.8f * 0.3f * kDt : 0.0f, 1e-5f) << c.name;
}

const AirbrakeCase kAirbrakeCases[] = {
    {"OpenAt35Above80", 35.0f, 100.0f, true},
    {"At90PercentOfItsAngle", 31.5f, 100.0f, true},
    {"JustBelow90Percent", 31.0f, 100.0f, false},
    {"OpenAt80Kmh", 35.0f, 80.0f, false},
    {"Closed", 0.0f, 100.0f, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, Airbrake, ::testing::ValuesIn(kAirbrakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- An airborne car and the anti-lift ----

struct TakeOffCase {
    const char* name;
    bool handbrake;
    float upwardMps;
    float upZ;
    bool antiLift;
};

class AntiLift : public ::testing::TestWithParam<TakeOffCase> {};

TEST_P(AntiLift, AnUnwantedTakeOffIsPushedDownAndNothingElseActsInTheAir) {
    const TakeOffCase& c = GetParam();
    AssistRig rig;
    rig.settings.downforce.mode = kNormal;
    rig.drivingAt(30.0f, 2.0f);
    // This frame records in the memory that the car was on the ground. The anti-lift acts on a car
    // that has just left it, so the order of the two frames matters.
    rig.frame();  // on the ground
    rig.car.inAir = true;
    rig.car.onAllWheels = false;
    rig.car.worldVelocity.z = c.upwardMps;
    // The forward part is chosen to keep the axis at unit length for the given z.
    rig.car.axes.up = {0.0f, std::sqrt(1.0f - c.upZ * c.upZ), c.upZ};
    rig.in.handbrakeOrSpin = c.handbrake;
    const GroundAssistResult r = rig.frame();
    EXPECT_FLOAT_EQ(r.downforceMps2, 0.0f) << c.name;
    EXPECT_FLOAT_EQ(r.lateralDvMps, 0.0f) << c.name;
    EXPECT_FLOAT_EQ(r.antiRollDvRadS, 0.0f) << c.name;
    EXPECT_EQ(r.antiLiftActive, c.antiLift) << c.name;
    // min(0.0045 x 904, 1.5 g), down in world axes
    const float push = c.antiLift ? std::fmin(0.0045f * 904.0f, 14.7f) * kDt : 0.0f;
    // The accumulator is in car axes, so the push is turned into world axes before its vertical
    // part is read. The speed squared is 30² + 2² = 904, without the upward speed, and 0.0045 x
    // 904 = 4.07 stays below the 14.7 limit.
    EXPECT_NEAR(toWorldFrame(rig.car.axes, rig.forces.linearDv).z, -push, 1e-5f) << c.name;
}

const TakeOffCase kTakeOffCases[] = {
    {"Unwanted", false, 1.0f, 1.0f, true},
    {"WithTheHandbrake", true, 1.0f, 1.0f, false},
    {"Rising2MetresPerSecond", false, 2.0f, 1.0f, false},
    {"Tilted", false, 1.0f, 0.5f, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, AntiLift, ::testing::ValuesIn(kTakeOffCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AntiLift, LastsAntiLiftTimeAndStopsOnTheGroundOrInAFlightMode) {
    AssistRig rig;
    rig.drivingAt(30.0f);
    rig.frame();
    rig.car.inAir = true;
    int pushed = 0;
    for (int i = 0; i < 60; ++i) pushed += rig.frame().antiLiftActive ? 1 : 0;
    // 0.4 s is 24 frames; the tolerance lets the edge frames fall on either side. The time runs
    // out while the car stays airborne.
    EXPECT_NEAR(pushed * kDt, 0.4f, 1.5f * kDt);
    rig.car.inAir = false;
    // A single frame on the ground makes the full anti-lift time available again for the next
    // take-off.
    rig.frame();
    rig.car.inAir = true;
    EXPECT_TRUE(rig.frame().antiLiftActive);
    rig.in.inFlightMode = true;
    EXPECT_FALSE(rig.frame().antiLiftActive);
    // A flight mode clears the timer instead of pausing it, so the rest of the push cannot resume
    // when the flight ends.
    EXPECT_FLOAT_EQ(rig.memory.antiLiftTimerS, 0.0f);
}

// ---- The wall ride ----

TEST(WallRide, ATiltedCarOnItsWheelsIsPressedInAndHeldFor025sAfterItsWheelsLeave) {
    AssistRig rig;
    rig.settings.downforce.surfaceStick = true;
    rig.drivingAt(20.0f);
    // The right axis points up and the up axis points to -x, away from the wall, so up has no
    // vertical part at all.
    rig.car.axes.right = {0.0f, 0.0f, 1.0f};  // on the right side... of a wall to the west
    rig.car.axes.up = {-1.0f, 0.0f, 0.0f};
    GroundAssistResult r = rig.frame();
    EXPECT_TRUE(r.wallRiding);
    EXPECT_FLOAT_EQ(r.stickPushMps2, 9.8f * 2.5f);
    // The push is along the car's own -z, which here points sideways into the wall and not to the
    // ground.
    EXPECT_NEAR(rig.forces.linearDv.z, -9.8f * 2.5f * kDt, 1e-5f);
    EXPECT_FLOAT_EQ(r.downforceMps2, 0.0f);
    rig.car.onAllWheels = false;
    int held = 0;
    for (int i = 0; i < 30; ++i) held += rig.frame().wallRiding ? 1 : 0;
    // The grace bridges short gaps in wheel contact: 0.25 s is 15 frames. After it the car is let
    // go.
    EXPECT_NEAR(held * kDt, 0.25f, 1.5f * kDt);
    // Upright again: no stick and no grace.
    rig.car.onAllWheels = true;
    rig.car.axes = CarAxes{};
    EXPECT_FALSE(rig.frame().wallRiding);
    EXPECT_FLOAT_EQ(rig.memory.stickGraceS, 0.0f);
}

TEST(WallRide, NeedsTheSurfaceStickArmedAndOutOfFlight) {
    // Pass 0 turns the surface stick off, pass 1 disarms the car and pass 2 puts it in a flight
    // mode; the tilt alone would otherwise start the ride.
    for (int which = 0; which < 3; ++which) {
        AssistRig rig;
        rig.settings.downforce.surfaceStick = which != 0;
        rig.in.armed = which != 1;
        rig.in.inFlightMode = which == 2;
        rig.car.axes.right = {0.0f, 0.0f, 1.0f};
        rig.car.axes.up = {-1.0f, 0.0f, 0.0f};
        EXPECT_FALSE(rig.frame().wallRiding) << which;
    }
}

// ---- Ground boost ----

TEST(GroundBoost, PushesForwardOnGrantedGasInGroundOrHopBelowItsTopSpeed) {
    Settings settings;
    CarKinematics car;
    car.dt = kDt;
    car.speed = 20.0f;
    GasTank gas;
    ForceAccumulator forces;
    EXPECT_TRUE(groundBoost(car, settings, kModeGround, true, gas, forces));
    // The accumulator is not emptied between the calls below, so the amounts are checked after the
    // first one and later calls are judged by their result alone.
    EXPECT_NEAR(forces.linearDv.y, 29.4f * kDt, 1e-5f);
    EXPECT_NEAR(gas.amount, 100.0f - 12.0f * kDt, 1e-4f);
    EXPECT_TRUE(groundBoost(car, settings, kModeHop, true, gas, forces));
    EXPECT_FALSE(groundBoost(car, settings, kModeFlight, true, gas, forces));
    EXPECT_FALSE(groundBoost(car, settings, kModeGround, false, gas, forces));
    car.speed = 100.0f;
    EXPECT_FALSE(groundBoost(car, settings, kModeGround, true, gas, forces));
    car.speed = 20.0f;
    // The tank still holds plenty of gas, but a lock means no share is granted and therefore no
    // push.
    gas.locked = true;
    EXPECT_FALSE(groundBoost(car, settings, kModeGround, true, gas, forces));
}

}  // namespace
