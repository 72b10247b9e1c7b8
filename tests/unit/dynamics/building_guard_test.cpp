/*
 * Runs a guard that asks an area query for buildings ahead of and above a hovering car and adds a
 * limited velocity change against the approach. GuardRig wires a car in hover, its controls, an
 * accumulator and a fake area into one set of inputs, and step() runs one frame at the rig's
 * clock. The outcome is read from the guard's state and correction, the accumulator, and the boxes
 * that the fake recorded. Time moves only when a test changes now.
 */
#include "dynamics/building_guard.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"
#include "flight_world.h"
#include "input/control_state.h"

namespace {

using flight_test::makeAxes;

constexpr float kDt = 1.0f / 60.0f;

// The game's area query over one optional building box; records every box asked.
struct FakeArea {
    bool hasBuilding = false;
    Vec3 low, high;
    int calls = 0;
    // Indexed by the call count modulo 2, so after a complete pair slot 0 holds the first box
    // asked and slot 1 the second.
    Vec3 lastLow[2], lastHigh[2];
    static bool occupied(void* context, const Vec3& low, const Vec3& high) {
        FakeArea& area = *static_cast<FakeArea*>(context);
        // Recorded before the early return, so box sizes can be checked without any building
        // present.
        area.lastLow[area.calls % 2] = low;
        area.lastHigh[area.calls % 2] = high;
        ++area.calls;
        if (!area.hasBuilding) return false;
        // Two boxes overlap only if they do so on all three axes. The comparisons are strict, so
        // boxes that merely touch do not count.
        return low.x < area.high.x && high.x > area.low.x && low.y < area.high.y && high.y > area.low.y &&
               low.z < area.high.z && high.z > area.low.z;
    }
};

struct GuardRig {
    Settings settings;
    CarKinematics car;
    FrameControls controls;
    ForceAccumulator forces;
    BuildingProximityGuard guard;
    FakeArea area;
    AreaQuery query{&FakeArea::occupied, &area};
    BuildingGuardInputs in;
    uint32_t now = 1000;

    // Sets up the state in which the guard applies; tests then break one condition at a time. The
    // inputs point at members of this same object, so a copied rig would still work on the
    // original.
    GuardRig() {
        car.valid = true;
        car.dt = kDt;
        car.inAir = true;
        car.groundValid = true;
        car.position = {0.0f, 0.0f, 10.0f};
        car.axes = makeAxes(0);
        controls.hover = true;
        in.settings = &settings;
        in.car = &car;
        in.flightMode = kModeFlight;
        in.controls = &controls;
        in.grant = true;
        in.carHandle = 0x101;
        in.query = &query;
        in.forces = &forces;
    }
    // Leaves now unchanged, so two calls in a row happen at the same millisecond.
    void step() {
        in.nowMs = now;
        buildingGuardStep(guard, in);
    }
};

TEST(BuildingGuard, TheForwardBoxReachesFurtherWithSpeed) {
    struct Case {
        float speedMps;
        float reachM;
    };
    // The expected reaches fit 3 + 0.2 * v + v * v / 16, capped at 12 m: at 10 m/s that is 3 + 2 +
    // 6.25 = 11.25, while 20 m/s would give 32 and is cut to 12.
    const Case cases[] = {{0.0f, 3.0f}, {10.0f, 11.25f}, {20.0f, 12.0f}, {40.0f, 12.0f}};
    for (const Case& c : cases) {
        GuardRig rig;
        rig.car.worldVelocity = {0.0f, c.speedMps, 0.0f};
        rig.step();
        EXPECT_EQ(rig.area.calls, 2) << c.speedMps;  // both boxes in one frame
        EXPECT_NEAR(rig.guard.probeReachM, c.reachM, 1e-4f) << c.speedMps;
        // Along the nose (or the travel): from 2.6 m to the reach ahead.
        EXPECT_NEAR(rig.area.lastHigh[0].y, c.reachM + 0.1f, 1e-4f) << c.speedMps;
        // The box is widened by 0.1 m at both ends, so a standing car asks from 2.5 to 3.1 m.
        EXPECT_NEAR(rig.area.lastLow[0].y, 2.6f - 0.1f, 1e-4f) << c.speedMps;
        EXPECT_EQ(rig.guard.state, kGuardClear) << c.speedMps;
    }
}

TEST(BuildingGuard, LeavesTheCarAloneWhenItDoesNotApply) {
    struct Case {
        const char* what;
        void (*set)(GuardRig&);
        int32_t state;
    };
    const Case cases[] = {
        {"switched off", [](GuardRig& r) { r.settings.obstacle.buildingProximity = false; }, kGuardOff},
        {"no grant", [](GuardRig& r) { r.in.grant = false; }, kGuardNotApplicable},
        {"on the ground", [](GuardRig& r) { r.car.inAir = false; }, kGuardNotApplicable},
        {"flying without hover", [](GuardRig& r) { r.controls.hover = false; }, kGuardNotApplicable},
        {"a maneuver runs", [](GuardRig& r) { r.in.maneuverRunning = true; }, kGuardNotApplicable},
        {"the stick is used", [](GuardRig& r) { r.controls.steer = 0.3f; }, kGuardPilotInput},
        {"the throttle is used", [](GuardRig& r) { r.controls.throttle = 0.25f; }, kGuardPilotInput},
        {"an LB action pending", [](GuardRig& r) { r.in.lbActionPending = true; }, kGuardPilotInput},
        {"no area query", [](GuardRig& r) { r.in.query = nullptr; }, kGuardNoData},
        {"a long frame", [](GuardRig& r) { r.car.dt = 0.07f; }, kGuardNoData},
        {"tilted", [](GuardRig& r) { r.car.axes = makeAxes(0, 0, 40); }, kGuardNoData},
        {"a velocity that is not a number", [](GuardRig& r) { r.car.worldVelocity.x = std::nanf(""); }, kGuardNoData},
    };
    for (const Case& c : cases) {
        GuardRig rig;
        rig.area.hasBuilding = true;
        // This building begins within the forward box even at rest, so a guard that still asked
        // would find it. That makes the untouched accumulator a real sign that the guard held
        // back.
        rig.area.low = {-5, 2, 0};
        rig.area.high = {5, 8, 20};
        c.set(rig);
        rig.step();
        EXPECT_EQ(rig.guard.state, c.state) << c.what;
        EXPECT_FALSE(rig.guard.fresh) << c.what;
        EXPECT_FLOAT_EQ(vectorLength(rig.forces.linearDv), 0.0f) << c.what;
    }
}

TEST(BuildingGuard, CancelsTheDriftIntoABuildingAheadWithinItsBudget) {
    GuardRig rig;
    rig.area.hasBuilding = true;
    rig.area.low = {-10, 4, 0};  // 4 m ahead; at 3 m/s the box reaches 4.16 m
    rig.area.high = {10, 20, 30};
    rig.car.worldVelocity = {0.0f, 3.0f, 0.0f};  // drifting toward it at 3 m/s
    rig.step();
    EXPECT_EQ(rig.guard.state, kGuardCorrected);
    // 8 m/s per second of frame time, pointing away from the travel.
    EXPECT_NEAR(rig.guard.correction.y, -8.0f * kDt, 1e-5f);
    EXPECT_NEAR(toWorldFrame(rig.car.axes, rig.forces.linearDv).y, -8.0f * kDt, 1e-5f);
}

// The forward box must stay narrower than 3 m to each side, or flying along a wall would brake the
// car.
TEST(BuildingGuard, AFacadeAlongsideIsNotAnObstacle) {
    GuardRig rig;
    rig.area.hasBuilding = true;
    rig.area.low = {3, -50, 0};  // a wall 3 m to the right, along the travel
    rig.area.high = {6, 50, 30};
    rig.car.worldVelocity = {0.0f, 3.0f, 0.0f};
    rig.step();
    EXPECT_EQ(rig.guard.state, kGuardClear);
    EXPECT_FLOAT_EQ(vectorLength(rig.forces.linearDv), 0.0f);
}

TEST(BuildingGuard, ARoofOverheadCancelsThePredictedClimb) {
    GuardRig rig;
    rig.area.hasBuilding = true;
    rig.area.low = {-10, -10, 11.5f};
    rig.area.high = {10, 10, 40};
    rig.car.worldVelocity = {0.0f, 0.0f, 3.0f};
    rig.settings.physics.maxDvPerFrame = 3.0f;
    addLinearLocal(rig.forces, 0.0f, 0.0f, 0.05f);  // an upward change another controller asked for
    rig.step();
    EXPECT_EQ(rig.guard.state, kGuardCorrected);
    // The prediction adds the upward change already requested and takes off one frame of gravity:
    // 0.05 + 3 - 0.163 = 2.887 m/s. The frame's limit of 0.133 is smaller and decides the result.
    const float predicted = 0.05f + 3.0f - 9.8f * kDt;
    EXPECT_NEAR(rig.guard.correction.z, -std::fmin(predicted, 8.0f * kDt), 1e-5f);
}

// The building is still reported as found, but the correction stays 0 while a carry-over waits to
// be served, so the guard does not compete with it for the frame.
TEST(BuildingGuard, SamplesButAddsNothingWhileAnotherRequestIsPending) {
    GuardRig rig;
    rig.area.hasBuilding = true;
    rig.area.low = {-10, 4, 0};
    rig.area.high = {10, 20, 30};
    rig.car.worldVelocity = {0.0f, 3.0f, 0.0f};
    addCarryOverWorld(rig.forces, {0.0f, 0.0f, 1.0f});
    rig.step();
    EXPECT_EQ(rig.guard.state, kGuardFound);
    EXPECT_FLOAT_EQ(vectorLength(rig.guard.correction), 0.0f);
}

TEST(BuildingGuard, AsksAtMostOnePairPer100MsAndAgainAtOnceAfterPilotInput) {
    GuardRig rig;
    for (int i = 0; i < 7; ++i) {  // frames 16 ms apart, up to 96 ms after the first sample
        rig.step();
        rig.now += 16;
    }
    EXPECT_EQ(rig.area.calls, 2);
    // Counts boxes, not pairs.
    EXPECT_EQ(rig.guard.queriesTotal, 2u);
    // The loop has already moved the clock on to 112 ms, past the 100 ms interval.
    rig.step();  // 112 ms after it: a new pair
    EXPECT_EQ(rig.area.calls, 4);
    rig.controls.steer = 0.5f;
    rig.now += 120;
    rig.step();
    EXPECT_EQ(rig.guard.state, kGuardPilotInput);
    rig.controls.steer = 0.0f;
    rig.now += 16;
    rig.step();  // the last pair is old enough: taken at once
    // Six and not eight: the frame with the stick in use asked nothing. The last pair was taken at
    // 112 ms and the clock now stands at 248, so the interval has long passed and no new wait
    // begins when the stick is released.
    EXPECT_EQ(rig.area.calls, 6);
    EXPECT_EQ(rig.guard.queriesThisTick, 2u);
}

}  // namespace
