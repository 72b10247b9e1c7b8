// The ground tricks on a toy car that only turns: each frame the step's yaw
// request is added to the car's yaw rate, so a turn's angle and peak rate are
// what the step makes of them. The cases are the edge cases of the tricks.
#include "dynamics/ground_tricks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/vehicle_frame.h"
#include "input/control_state.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The trick state and the tank carry over between frames, while the forces do not. Linear requests
// are kept for inspection but never change the car's speed, so a case sets its speed with
// drivingAt. The car starts at rest, upright and on all its wheels.
struct TrickRig {
    Settings settings;
    CarKinematics car;
    GroundTrickControls controls;
    GroundTrickState state;
    GasTank gas;
    ForceAccumulator forces;
    float headingRad = 0.0f;  // integrated from the yaw rate
    float peakRateRadS = 0.0f;

    TrickRig() {
        car.valid = true;
        car.dt = kDt;
        car.onAllWheels = true;
    }
    void drivingAt(float forwardMps, float lateralMps = 0.0f) {
        car.localVelocity = {lateralMps, forwardMps, 0.0f};
        car.worldVelocity = car.localVelocity;
        car.planarSpeed = std::hypot(forwardMps, lateralMps);
        car.speed = car.planarSpeed;
    }
    // One frame; the yaw request turns the toy car, the rest is kept in `forces`.
    void frame(bool allowed = true) {
        // After a call, forces holds the requests of that one frame.
        resetForceAccumulator(forces);
        groundTricks(state, car, settings, controls, allowed, gas, forces);
        // The rate is updated before the heading, so a request turns the car in the same frame in
        // which it is made. Positive yaw is to the left.
        car.angularVelocity.z += forces.angularDv.z;
        headingRad += car.angularVelocity.z * kDt;
        peakRateRadS = std::fmax(peakRateRadS, std::fabs(car.angularVelocity.z));
    }
    // These frames run with the tricks allowed; a case that forbids them calls frame directly.
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

// ---- Step turns ----

TEST(StepTurn, A90DegreeTurnIn03sPeaksAt733RadPerSecondAndEndsWithin2Degrees) {
    TrickRig rig;
    // The car stands still, well below this limit, so handbrake and stick start a stand turn and
    // not a drift.
    rig.settings.drift.standstillSpeed = 1.0f;
    rig.settings.drift.standTurnDeg = 90.0f;
    rig.settings.drift.standTurnS = 0.3f;
    rig.controls.handbrake = true;
    rig.controls.stickX = 1.0f;
    rig.frame();
    ASSERT_TRUE(rig.state.standTurn.turning);
    EXPECT_EQ(rig.state.standTurn.direction, 1);
    // The count begins at 1 because the frame that started the turn has already run. The limit of
    // 200 ends the loop if the turn never finishes.
    int frames = 1;
    while (rig.state.standTurn.turning && frames < 200) {
        rig.frame();
        ++frames;
    }
    // The peak p = 1.4 x (pi/2) / 0.3 = 7.33 rad/s is the rate target's ceiling.
    EXPECT_LE(rig.peakRateRadS, 7.34f);
    EXPECT_GT(rig.peakRateRadS, 5.0f);
    // The turn may take up to three times its nominal 0.3 s, since the yaw rate needs time to
    // follow its target.
    EXPECT_LE(frames * kDt, 0.9f + kDt);
    // A turn to the right has negative yaw, so the heading is negated. The tolerance is 2 degrees
    // plus 0.02 rad, about 3.1 degrees in all.
    EXPECT_NEAR(-rig.headingRad, kPi / 2.0f, 2.0f * kRadPerDeg + 0.02f);
    // The last frame stops the rotation; the next step turn waits 0.12 s.
    EXPECT_NEAR(rig.car.angularVelocity.z, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(rig.state.standTurn.stepCooldownS, 0.12f);
    const float turned = rig.headingRad;
    // Three frames are 0.05 s, well inside the 0.12 s wait.
    rig.frames(3);  // the handbrake still held: nothing starts during the cooldown
    EXPECT_FALSE(rig.state.standTurn.turning);
    EXPECT_NEAR(rig.headingRad, turned, 1e-4f);
}

TEST(StepTurn, TheStandTurnGasIsTakenAndAnEmptyTankDoesNotStopTheTurn) {
    TrickRig rig;
    rig.settings.drift.standstillSpeed = 1.0f;
    rig.settings.drift.standTurnDeg = 90.0f;
    rig.controls.handbrake = true;
    rig.controls.stickX = -1.0f;
    // The first frame's take empties these 0.01 units and locks the tank. The turn goes on
    // regardless, because stopping half way would leave the car at an angle nobody asked for.
    rig.gas.amount = 0.01f;
    rig.frame();
    ASSERT_TRUE(rig.state.standTurn.turning);
    EXPECT_EQ(rig.state.standTurn.direction, -1);
    EXPECT_TRUE(rig.gas.locked);
    while (rig.state.standTurn.turning) rig.frame();
    EXPECT_NEAR(rig.headingRad, kPi / 2.0f, 2.0f * kRadPerDeg + 0.02f);  // a left turn
}

struct CreepCase {
    const char* name;
    float aboveStandstillMps;  // forward speed above [Drift] StandstillSpeed once the turn runs
    bool keepsTurning;
};

class StandTurnCreep : public ::testing::TestWithParam<CreepCase> {};

TEST_P(StandTurnCreep, ACarCreepingAtStandstillPlusOneKeepsItsTurnAtPlusTwoItIsCancelled) {
    const CreepCase& c = GetParam();
    // A rate of 0 selects step turns of a fixed angle, any positive one selects turning for as
    // long as the input is held. Both must cancel at the same speed.
    for (const float rateDeg : {0.0f, 90.0f}) {  // step turns, then continuous ones
        TrickRig rig;
        rig.settings.drift.standstillSpeed = 3.0f;
        rig.settings.drift.standTurnDeg = 180.0f;
        rig.settings.drift.standTurnS = 1.0f;
        rig.settings.drift.standTurnRateDeg = rateDeg;
        rig.controls.handbrake = true;
        rig.controls.stickX = 1.0f;
        // The turn starts from rest and the speed is raised afterwards, so what is checked is the
        // limit for keeping a turn, not the one for starting it.
        rig.frame();
        ASSERT_TRUE(rig.state.standTurn.turning) << rateDeg;
        // With a standstill speed of 3, the cases drive at 4 m/s, where the turn survives, and at
        // 5 m/s, where it is cancelled. The margin keeps a small creep from breaking off a turn.
        rig.drivingAt(3.0f + c.aboveStandstillMps);
        rig.frame();
        EXPECT_EQ(rig.state.standTurn.turning, c.keepsTurning) << c.name << " rate " << rateDeg;
    }
}

const CreepCase kCreepCases[] = {
    {"plus one", 1.0f, true},
    {"plus two", 2.0f, false},
};
// The case names contain spaces, which GoogleTest does not accept in parameter names, so the names
// are made from the speed instead.
INSTANTIATE_TEST_SUITE_P(Cases, StandTurnCreep, ::testing::ValuesIn(kCreepCases),
                         [](const auto& info) { return info.param.aboveStandstillMps < 1.5f ? "PlusOne" : "PlusTwo"; });

// ---- Continuous stand turns ----

TEST(ContinuousStandTurn, KeepsTurningWhileHeldCostsThreeGasPerSecondAndStopsAfterRelease) {
    TrickRig rig;
    rig.settings.drift.standstillSpeed = 1.0f;
    rig.settings.drift.standTurnRateDeg = 90.0f;
    rig.controls.handbrake = true;
    rig.controls.stickX = -1.0f;
    // 120 frames are 2 s: time for the rate to settle and for 3 x 2 = 6 units of gas to be used.
    rig.frames(120);
    EXPECT_TRUE(rig.state.standTurn.turning);
    EXPECT_TRUE(rig.state.standTurn.continuousActive);
    EXPECT_NEAR(rig.car.angularVelocity.z, 90.0f * kRadPerDeg, 0.05f);  // full stick: the whole rate, to the left
    EXPECT_NEAR(rig.gas.amount, 100.0f - 3.0f * 2.0f, 0.05f);
    // A stand turn is no drift, so the blend that eases other assists stays at 0.
    EXPECT_FLOAT_EQ(rig.state.blend, 0.0f);
    rig.controls.handbrake = false;
    rig.controls.stickX = 0.0f;
    rig.frames(120);
    EXPECT_FALSE(rig.state.standTurn.turning);
    EXPECT_NEAR(rig.car.angularVelocity.z, 0.0f, 0.12f);
    // The rig never calls regenerate, so an unchanged amount shows that the released turn took
    // nothing.
    EXPECT_NEAR(rig.gas.amount, 100.0f - 3.0f * 2.0f, 0.05f);  // no gas once released
}

TEST(ContinuousStandTurn, TheStickInsideTheDeadZoneDoesNothingAndBoostCancels) {
    TrickRig rig;
    rig.settings.drift.standstillSpeed = 1.0f;
    rig.settings.drift.standTurnRateDeg = 90.0f;
    rig.controls.handbrake = true;
    // The stick is at 0.2 for ten frames with the handbrake held, so neither time nor the
    // handbrake alone starts a turn; at 0.6 a single frame is enough.
    rig.controls.stickX = 0.2f;
    rig.frames(10);
    EXPECT_FALSE(rig.state.standTurn.turning);
    EXPECT_FLOAT_EQ(rig.forces.angularDv.z, 0.0f);
    rig.controls.stickX = 0.6f;
    rig.frame();
    EXPECT_TRUE(rig.state.standTurn.turning);
    // Boost takes precedence over a turn that is already running, though handbrake and stick are
    // still held.
    rig.controls.boostHeld = true;
    rig.frame();
    EXPECT_FALSE(rig.state.standTurn.turning);
}

// ---- Thruster pivot ----

TEST(ThrusterPivot, NoDriftOrDonutEverStartsAndBoostMakesAFasterPivotAtEightGasPerSecond) {
    TrickRig plain;
    plain.settings.drift.thrusterPivot = true;
    plain.settings.drift.pivotDegreesPerS = 60.0f;  // slow enough that the first yaw step is not capped
    plain.drivingAt(20.0f);
    plain.controls.handbrake = true;
    plain.controls.stickX = 1.0f;
    plain.frame();
    EXPECT_TRUE(plain.state.trickActive);
    EXPECT_FALSE(plain.state.donut);
    EXPECT_FLOAT_EQ(plain.state.keptSpeedMps, 0.0f);  // no drift began
    // Without boost the pivot gives no forward push, but it does lift: 0.45 x 9.8 = 4.41 m/s²,
    // checked below as a velocity change.
    EXPECT_FLOAT_EQ(plain.state.outputs.forwardShare, 0.0f);
    EXPECT_FLOAT_EQ(plain.state.outputs.liftShare, 0.45f);
    EXPECT_NEAR(plain.gas.amount, 100.0f - 3.0f * kDt, 1e-4f);
    // The stick is to the right and the push goes to the left, 7 m/s² over one frame.
    EXPECT_NEAR(plain.forces.linearDv.x, -7.0f * kDt, 1e-5f);  // -x x [Drift] SideAccel
    EXPECT_NEAR(plain.forces.linearDv.z, 4.41f * kDt, 1e-5f);

    TrickRig boosted;
    boosted.settings.drift.thrusterPivot = true;
    boosted.settings.drift.pivotDegreesPerS = 60.0f;
    boosted.drivingAt(5.0f);
    // The same stick and handbrake are used, so boost is the one control that differs between the
    // two rigs.
    boosted.controls = plain.controls;
    boosted.controls.boostHeld = true;
    boosted.frame();
    EXPECT_TRUE(boosted.state.donut);  // boosted and slower than 9 m/s
    EXPECT_FLOAT_EQ(boosted.state.outputs.forwardShare, 0.55f);
    // The forward share scales the full boost acceleration: 0.55 x 29.4 = 16.17 m/s², about 0.27
    // m/s per frame.
    EXPECT_NEAR(boosted.forces.linearDv.y, 0.55f * 29.4f * kDt, 1e-4f);
    EXPECT_NEAR(boosted.gas.amount, 100.0f - 8.0f * kDt, 1e-4f);
    // The first frame's yaw change is the same share of a 1.15 times larger target.
    EXPECT_NEAR(boosted.car.angularVelocity.z / plain.car.angularVelocity.z, 1.15f, 1e-3f);
}

TEST(ThrusterPivot, AStandingCarSlidesSidewaysAndReleasingDampsTheYawFor06s) {
    TrickRig rig;
    rig.settings.drift.thrusterPivot = true;
    rig.settings.drift.standstillSpeed = 1.0f;
    rig.controls.handbrake = true;
    rig.controls.stickX = 1.0f;
    // The single jet is picked from the stick: to the right gives side 1.
    rig.settings.drift.oneSideJet = true;
    rig.frame();
    EXPECT_TRUE(rig.state.outputs.standSlide);
    EXPECT_EQ(rig.state.outputs.jetSide, 1);
    // 6 m/s in 0.12 s would need 50 m/s², so the limit of 30 applies and the frame adds 0.5 m/s.
    // Unlike the moving pivot above, the push goes toward the stick.
    EXPECT_NEAR(rig.forces.linearDv.x, 30.0f * kDt, 1e-4f);  // 6 m/s wanted in 0.12 s: capped at StandSlideAccel
    rig.controls.handbrake = false;
    // The yaw rate is set by hand so that the damping has a clear rotation to work against.
    rig.car.angularVelocity.z = 1.0f;
    rig.frame();
    EXPECT_FALSE(rig.state.trickActive);
    EXPECT_FLOAT_EQ(rig.state.cooldownS, 0.6f);
    EXPECT_LT(rig.forces.angularDv.z, 0.0f);  // damped toward 0
}

// ---- Drift and donut ----

// A drift started at 20 m/s with the stick to the right.
TrickRig driftingRig() {
    // The rig is returned after one frame, with the drift already running to the right, and goes
    // on from that state in the caller.
    TrickRig rig;
    rig.drivingAt(20.0f);
    rig.controls.handbrake = true;
    rig.controls.stickX = 1.0f;
    rig.frame();
    return rig;
}

struct DriftEndCase {
    const char* name;
    bool handbrake;
    float throttle;
    float descend;
    float stickX;
    int frames;
    bool stillDrifting;
};

class DriftEnd : public ::testing::TestWithParam<DriftEndCase> {};

TEST_P(DriftEnd, EndsOnlyByItsRules) {
    const DriftEndCase& c = GetParam();
    TrickRig rig = driftingRig();
    ASSERT_TRUE(rig.state.trickActive);
    EXPECT_EQ(rig.state.side, 1);
    // The drift remembers 85 % of its entry speed: 0.85 x 20 = 17 m/s.
    EXPECT_FLOAT_EQ(rig.state.keptSpeedMps, 17.0f);
    rig.controls.handbrake = c.handbrake;
    rig.controls.throttle = c.throttle;
    rig.controls.descend = c.descend;
    rig.controls.stickX = c.stickX;
    // A drift that ended may start again at once the other way (the stick
    // is against it): what counts is whether the first one ran throughout.
    bool ranThroughout = true;
    for (int i = 0; i < c.frames; ++i) {
        // Without this the yaw would build up over the frames and the outcome would depend on the
        // rotation as well as on the controls.
        rig.car.angularVelocity.z = 0.0f;  // the toy car holds its line
        rig.frame();
        ranThroughout = ranThroughout && rig.state.trickActive && rig.state.side == 1;
    }
    EXPECT_EQ(ranThroughout, c.stillDrifting) << c.name;
}

// Each row changes the controls after the drift has begun. Throttle keeps a drift alive once the
// handbrake is released, at 0.15 but not at 0.1. Counter-steering has to be stronger than 0.5 and
// last longer than 0.25 s: 15 frames are just 0.25 s and are tolerated, 17 are about 0.28 s and
// end the drift.
const DriftEndCase kDriftEndCases[] = {
    {"HandbrakeReleasedWithThrottle015Continues", false, 0.15f, 0.0f, 1.0f, 30, true},
    {"HandbrakeAndThrottleReleasedEndAtOnce", false, 0.1f, 0.0f, 1.0f, 1, false},
    {"DescendAbove05Ends", true, 0.0f, 0.6f, 1.0f, 1, false},
    {"CounterSteerFor025sContinues", true, 0.0f, 0.0f, -0.6f, 15, true},
    {"CounterSteerBeyond025sEnds", true, 0.0f, 0.0f, -0.6f, 17, false},
    {"CounterSteerOf05DoesNotCount", true, 0.0f, 0.0f, -0.5f, 60, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, DriftEnd, ::testing::ValuesIn(kDriftEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Drift, AfterItEndsTheYawIsDampedTowardZeroFor06s) {
    TrickRig rig = driftingRig();
    rig.controls.handbrake = false;
    rig.controls.throttle = 0.0f;
    rig.controls.stickX = 0.0f;
    int damped = 0;
    for (int i = 0; i < 60; ++i) {
        // The rate is put back to 1 each frame, so the damping always has something to remove and
        // the number of damped frames measures how long it lasts: 0.6 s is 36 frames.
        rig.car.angularVelocity.z = 1.0f;
        rig.frame();
        if (rig.forces.angularDv.z < 0.0f) ++damped;
    }
    EXPECT_FALSE(rig.state.trickActive);
    EXPECT_NEAR(damped * kDt, 0.6f, 2.0f * kDt);
    // The blend fades out after the drift and does not drop at once, so the assists that depend on
    // it come back gradually.
    EXPECT_LT(rig.state.blend, 0.2f);
}

TEST(Drift, SlowerThan48MetresPerSecondOrOutOfGasItEndsAndTheBlendFollows) {
    TrickRig rig = driftingRig();
    EXPECT_GT(rig.state.blend, 0.15f);  // rising with 0.08 s: one frame is 19 %
    EXPECT_FLOAT_EQ(rig.state.outputs.liftShare, 0.6f);
    // 4.7 m/s is just below the 4.8 m/s that a drift needs; the controls are unchanged, so the
    // speed alone ends it.
    rig.drivingAt(4.7f);
    rig.frame();
    EXPECT_FALSE(rig.state.trickActive);

    // A fresh rig is needed because the first drift has already ended.
    TrickRig dry = driftingRig();
    dry.gas.amount = 0.0f;
    dry.gas.locked = true;
    dry.frame();
    EXPECT_FALSE(dry.state.trickActive);
}

TEST(Donut, StartsSlowWithHandbrakeBoostAndAStrongStickAndEndsWhenTheHandbrakeGoes) {
    TrickRig rig;
    // The car stands still. Boost is what makes this a donut, where the same handbrake and stick
    // without it would be a stand turn.
    rig.controls.handbrake = true;
    rig.controls.boostHeld = true;
    rig.controls.stickX = -0.8f;
    rig.frame();
    ASSERT_TRUE(rig.state.donut);
    EXPECT_EQ(rig.state.side, -1);
    EXPECT_FLOAT_EQ(rig.state.outputs.forwardShare, 0.55f);
    EXPECT_FLOAT_EQ(rig.state.outputs.liftShare, 0.45f);
    EXPECT_NEAR(rig.gas.amount, 100.0f - 8.0f * kDt, 1e-4f);
    rig.frames(120);
    // The stick to the left gives positive yaw. After 2 s the rate has settled at 2.9 rad/s.
    EXPECT_NEAR(rig.car.angularVelocity.z, 2.9f, 0.05f);  // a left donut at full rate
    rig.controls.handbrake = false;
    rig.frame();
    EXPECT_FALSE(rig.state.donut);
    // The cooldown has already counted down by one frame here, while the released pivot still
    // shows the full 0.6 s after its last frame.
    EXPECT_FLOAT_EQ(rig.state.cooldownS, 0.6f - kDt);
}

TEST(Donut, ARefusedGasTakeClearsTheWholeState) {
    TrickRig rig;
    rig.controls.handbrake = true;
    rig.controls.boostHeld = true;
    rig.controls.stickX = 1.0f;
    rig.frame();
    ASSERT_TRUE(rig.state.donut);
    rig.gas.amount = 0.0f;
    rig.gas.locked = true;
    // With this much yaw a normal ending would go on damping. A refused take resets the state
    // instead, so the cooldown is 0 and no damping follows.
    rig.car.angularVelocity.z = -2.0f;
    rig.frame();
    EXPECT_FALSE(rig.state.donut);
    EXPECT_FLOAT_EQ(rig.state.blend, 0.0f);
    EXPECT_FLOAT_EQ(rig.state.cooldownS, 0.0f);
}

// ---- The gate ----

struct GateCase {
    const char* name;
    bool allowed;
    bool enabled;
    bool inAir;
    float upZ;
};

class TrickGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(TrickGate, ClearsTheWholeStateAndAsksNothing) {
    const GateCase& c = GetParam();
    // A running drift is the starting point, so there is a state to clear and the checks below
    // cannot pass by default.
    TrickRig rig = driftingRig();
    ASSERT_TRUE(rig.state.trickActive);
    rig.settings.drift.enabled = c.enabled;
    rig.car.inAir = c.inAir;
    // Just the up axis is tilted, kept at unit length; z = 0.7 is a lean of about 46 degrees and
    // is already too much.
    rig.car.axes.up = {0.0f, std::sqrt(1.0f - c.upZ * c.upZ), c.upZ};
    rig.frame(c.allowed);
    EXPECT_FALSE(rig.state.trickActive) << c.name;
    EXPECT_FLOAT_EQ(rig.state.blend, 0.0f) << c.name;
    // No damping either: a closed gate drops the trick at once, without the 0.6 s that follow a
    // normal ending.
    EXPECT_FLOAT_EQ(rig.forces.angularDv.z, 0.0f) << c.name;
    EXPECT_FLOAT_EQ(rig.forces.linearDv.z, 0.0f) << c.name;
}

const GateCase kGateCases[] = {
    {"NotAllowed", false, true, false, 1.0f},
    {"DriftOff", true, false, false, 1.0f},
    {"InTheAir", true, true, true, 1.0f},
    {"TippedTo07", true, true, false, 0.7f},
};
INSTANTIATE_TEST_SUITE_P(Cases, TrickGate, ::testing::ValuesIn(kGateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrickGate, TheViewAllowsTheTricksOnlyArmedOnTheGroundWithoutStuntsOrCatch) {
    CarKinematics car;
    FrameControls controls;
    Settings settings;
    FlightState flight;
    GasTank gas;
    // The view refers to these objects and does not copy them, so later changes to flight and
    // settings show through it.
    VehicleFrameView view{car, controls, settings, flight, gas};
    view.armed = true;
    view.forcesActive = true;
    EXPECT_TRUE(groundTricksAllowed(view));
    view.armed = false;
    EXPECT_FALSE(groundTricksAllowed(view));
    view.armed = true;
    flight.spin.running = true;
    EXPECT_FALSE(groundTricksAllowed(view));
    // Each condition is put back before the next is changed, so each refusal has one cause.
    flight.spin.running = false;
    flight.autoCatchArmed = true;
    EXPECT_FALSE(groundTricksAllowed(view));
    flight.autoCatchArmed = false;
    flight.mode = kModeHop;
    EXPECT_FALSE(groundTricksAllowed(view));
    flight.mode = kModeGround;
    settings.features.thrusters = false;
    EXPECT_FALSE(groundTricksAllowed(view));
}

}  // namespace
