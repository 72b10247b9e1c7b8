/*
 * Feeds requested velocity changes into a ForceAccumulator and checks which pushes applyForces
 * hands to a sink and what stays behind. The adders sum the frame's requests in car axes (x right,
 * y forward, z up), while the upward request and the carry-over last over several frames.
 * applyForces serves the frame's sum first and gives the budget left over to the lasting requests.
 * A CapturingForceSink records the pushes, from which the tests rebuild net force and turning
 * impulse. Requests must go in before apply(), and a second apply() on the same accumulator is the
 * next frame.
 */
#include "dynamics/apply_forces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config/settings.h"
#include "base/numeric.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Compares per component, so a failure names the axis. A tolerance of 0 demands exact equality,
// and a NaN in the actual vector fails at any tolerance because its difference compares false.
void expectVecNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A car yawed 90 degrees to the left: its nose points along world -x.
CarAxes yawedLeft() {
    CarAxes axes;
    axes.right = {0.0f, 1.0f, 0.0f};
    axes.forward = {-1.0f, 0.0f, 0.0f};
    axes.up = {0.0f, 0.0f, 1.0f};
    return axes;
}

// ---- Adders ----

TEST(ForceAdders, SumTheirRequests) {
    ForceAccumulator forces;
    addLinearLocal(forces, 1.0f, 2.0f, 3.0f);
    addLinearLocal(forces, 0.5f, 0.0f, -1.0f);
    addAngular(forces, 0.1f, 0.2f, 0.3f);
    addAngular(forces, 0.1f, 0.0f, 0.0f);
    expectVecNear(forces.linearDv, {1.5f, 2.0f, 2.0f}, 1e-6f);
    expectVecNear(forces.angularDv, {0.2f, 0.2f, 0.3f}, 1e-6f);
}

TEST(ForceAdders, AWorldChangeIsRotatedIntoTheCarFrame) {
    ForceAccumulator forces;
    // World -x is the yawed car's forward, world +y its right.
    addLinearWorld(forces, {-2.0f, 1.0f, 0.5f}, yawedLeft());
    // Each car component is the dot product with that axis: right gives 1.0 from world y, forward
    // gives -2 * -1 = 2.0, and up passes 0.5 through.
    expectVecNear(forces.linearDv, {1.0f, 2.0f, 0.5f}, 1e-6f);
}

// One bad component must drop the whole request, not just that component: the two 0.5 values
// beside it may not reach the sums either. The valid requests of 1 come first, so the test also
// shows that a rejection leaves the earlier sum untouched.
TEST(ForceAdders, IgnoreARequestWithAnyNonFiniteComponent) {
    const float bad[] = {kNaN, kInf, -kInf};
    for (float b : bad) {
        for (int component = 0; component < 3; ++component) {
            Vec3 v{0.5f, 0.5f, 0.5f};
            (component == 0 ? v.x : component == 1 ? v.y : v.z) = b;
            ForceAccumulator forces;
            addLinearLocal(forces, 1.0f, 1.0f, 1.0f);
            addAngular(forces, 1.0f, 1.0f, 1.0f);
            addLinearLocal(forces, v.x, v.y, v.z);
            addLinearWorld(forces, v, CarAxes{});
            addAngular(forces, v.x, v.y, v.z);
            addCarryOverWorld(forces, v);
            expectVecNear(forces.linearDv, {1.0f, 1.0f, 1.0f}, 0.0f);
            expectVecNear(forces.angularDv, {1.0f, 1.0f, 1.0f}, 0.0f);
            expectVecNear(forces.carryOverDv, {0.0f, 0.0f, 0.0f}, 0.0f);
        }
    }
}

// The request itself is finite here, so checking only the input is not enough. Its dot product
// with the NaN right axis is NaN, and once added that would stay in the sum through every later
// addition.
TEST(ForceAdders, BrokenAxesDoNotPoisonTheSum) {
    ForceAccumulator forces;
    CarAxes broken;
    broken.right = {kNaN, 0.0f, 0.0f};
    addLinearWorld(forces, {1.0f, 0.0f, 0.0f}, broken);
    expectVecNear(forces.linearDv, {0.0f, 0.0f, 0.0f}, 0.0f);
}

TEST(RequestUpwardSpeed, KeepsTheLargerRequestAndRestartsEightFrames) {
    ForceAccumulator forces;
    requestUpwardSpeed(forces, 4.0f);
    EXPECT_FLOAT_EQ(forces.upwardRequestMps, 4.0f);
    EXPECT_EQ(forces.upwardFramesLeft, 8);
    // Three stands for a request that has already used five of its eight frames. The smaller
    // request of 2 must keep the speed at 4 and still restart the count at 8.
    forces.upwardFramesLeft = 3;
    requestUpwardSpeed(forces, 2.0f);
    EXPECT_FLOAT_EQ(forces.upwardRequestMps, 4.0f);
    EXPECT_EQ(forces.upwardFramesLeft, 8);
    requestUpwardSpeed(forces, 6.0f);
    EXPECT_FLOAT_EQ(forces.upwardRequestMps, 6.0f);
}

// Ignored means that the frame count stays at 0 too. A count started with no speed behind it would
// leave a request that looks active.
TEST(RequestUpwardSpeed, IgnoresZeroNegativeAndNonFiniteSpeeds) {
    const float ignored[] = {0.0f, -3.0f, kNaN, kInf, -kInf};
    for (float s : ignored) {
        ForceAccumulator forces;
        requestUpwardSpeed(forces, s);
        EXPECT_EQ(forces.upwardRequestMps, 0.0f) << s;
        EXPECT_EQ(forces.upwardFramesLeft, 0) << s;
    }
}

// ---- applyForces ----

class ApplyForcesTest : public ::testing::Test {
protected:
    // Runs one frame. The capture is emptied first, so it holds the pushes of this call alone,
    // while forces carries over from call to call; the tests that span several frames rely on
    // that.
    ForceResult apply(const CarAxes& axes = CarAxes{}) {
        clearCapturedPushes(capture);
        const ForceSink sink = capturingForceSink(capture);
        return applyForces(forces, settings, axes, &sink);
    }
    // Net force and turning impulse about ComOffset of the captured pushes.
    Vec3 netForce() const {
        Vec3 sum;
        for (int i = 0; i < capture.count; ++i) sum += capture.pushes[i].force;
        return sum;
    }
    // The lever arm is measured from comOffset, so a push through the centre of mass adds nothing
    // here and only the couple shows up.
    Vec3 netTurn() const {
        Vec3 sum;
        for (int i = 0; i < capture.count; ++i) {
            sum += cross(capture.pushes[i].offset - settings.physics.comOffset, capture.pushes[i].force);
        }
        return sum;
    }

    // GoogleTest builds a new fixture object for each test, so settings changed in one test do not
    // leak into the next. Within a test they persist across apply() calls.
    Settings settings;
    ForceAccumulator forces;
    CapturingForceSink capture;
};

TEST_F(ApplyForcesTest, ARequestWithinBudgetIsOnePushAtTheCentreOfMass) {
    addLinearLocal(forces, 0.5f, 1.0f, -0.25f);
    const ForceResult result = apply();
    ASSERT_EQ(capture.count, 1);
    EXPECT_EQ(result.pushes, 1);
    EXPECT_FALSE(result.clamped);
    expectVecNear(capture.pushes[0].force, {0.5f, 1.0f, -0.25f}, 1e-6f);
    // The tolerance is 0 because any distance from the centre of mass would make a linear push
    // turn the car as well.
    expectVecNear(capture.pushes[0].offset, settings.physics.comOffset, 0.0f);
    expectVecNear(result.appliedLinearDv, {0.5f, 1.0f, -0.25f}, 1e-6f);
}

// The vector is scaled as a whole, which keeps its direction: the length of (3, 4, 0) is 5, the
// factor 3 / 5 = 0.6, and the push (1.8, 2.4, 0). The clamp is reported in the returned result, in
// the accumulator and in its stored last result.
TEST_F(ApplyForcesTest, FiveMetresPerSecondIsClampedToTheBudgetOfThree) {
    settings.physics.maxDvPerFrame = 3.0f;
    addLinearLocal(forces, 3.0f, 4.0f, 0.0f);
    const ForceResult result = apply();
    ASSERT_EQ(capture.count, 1);
    expectVecNear(capture.pushes[0].force, {1.8f, 2.4f, 0.0f}, 1e-5f);
    EXPECT_NEAR(vectorLength(result.appliedLinearDv), 3.0f, 1e-5f);
    EXPECT_TRUE(result.clamped);
    EXPECT_TRUE(forces.clamped);
    EXPECT_TRUE(forces.last.clamped);
}

// The threshold applies to the linear push and the couple separately; the couple force here is
// about 0.0009.
TEST_F(ApplyForcesTest, ARequestBelowMinDvIssuesNoCall) {
    settings.physics.minDv = 0.01f;
    addLinearLocal(forces, 0.005f, 0.0f, 0.0f);
    addAngular(forces, 0.0f, 0.0f, 0.001f);  // Q = 1.87 * 0.001 / 2 < 0.01
    const ForceResult result = apply();
    EXPECT_EQ(capture.count, 0);
    EXPECT_EQ(result.pushes, 0);
}

// With a threshold of 0 a plain "shorter than minDv" test would let the zero vector through, since
// 0 < 0 is false. An empty request therefore has to be excluded independently of the setting.
TEST_F(ApplyForcesTest, AnEmptyFrameIssuesNoCallEvenWithMinDvZero) {
    settings.physics.minDv = 0.0f;
    EXPECT_EQ(apply().pushes, 0);
    EXPECT_EQ(capture.count, 0);
}

TEST_F(ApplyForcesTest, ImpulseGainDividesThePushAndIsClampedToItsRange) {
    struct Case {
        float gain, expectedForce;
    };
    // The last two cases show the range 0.3 to 3: a gain of 10 divides by 3 and gives 0.667, a
    // gain of 0.1 divides by 0.3 and gives 6.67. The accumulator is reused between cases, which
    // works because apply() empties the sum.
    const Case cases[] = {{1.0f, 2.0f}, {2.0f, 1.0f}, {10.0f, 2.0f / 3.0f}, {0.1f, 2.0f / 0.3f}};
    for (const Case& c : cases) {
        settings.physics.impulseGain = c.gain;
        addLinearLocal(forces, 0.0f, 2.0f, 0.0f);
        const ForceResult result = apply();
        ASSERT_EQ(capture.count, 1) << c.gain;
        EXPECT_NEAR(capture.pushes[0].force.y, c.expectedForce, 1e-5f) << c.gain;
        // The requested change is what the car is meant to get.
        EXPECT_NEAR(result.appliedLinearDv.y, 2.0f, 1e-6f) << c.gain;
    }
}

// The request is a target speed, not a change: 9 - 2 leaves 7 m/s to add. The missing part is
// worked out anew each frame from verticalSpeedMps, so the test feeds the served change back and
// the climb goes 2, 5, 8, 9.
TEST_F(ApplyForcesTest, AnUpwardRequestOfNineWhileClimbingAtTwoIsServedThreePlusThreePlusOne) {
    settings.physics.maxDvPerFrame = 3.0f;
    requestUpwardSpeed(forces, 9.0f);
    float climbMps = 2.0f;
    const float expected[] = {3.0f, 3.0f, 1.0f};
    for (float served : expected) {
        forces.verticalSpeedMps = climbMps;
        const ForceResult result = apply();
        ASSERT_EQ(capture.count, 1);
        EXPECT_NEAR(capture.pushes[0].force.z, served, 1e-5f);
        climbMps += result.appliedLinearDv.z;
    }
    // The request ends in the frame that serves its remainder, without waiting for the eight
    // frames to run out.
    EXPECT_EQ(forces.upwardFramesLeft, 0);
    EXPECT_EQ(forces.upwardRequestMps, 0.0f);
    forces.verticalSpeedMps = climbMps;
    EXPECT_EQ(apply().pushes, 0);
}

// The budget is shared by plain subtraction of lengths, 3 - 2 = 1, although the two changes are
// perpendicular. A combined length of 3 would have left room for about 2.24. The request is not
// finished, so it has used one of its eight frames.
TEST_F(ApplyForcesTest, TheUpwardRequestTakesOnlyWhatTheFramesRequestsLeave) {
    settings.physics.maxDvPerFrame = 3.0f;
    addLinearLocal(forces, 0.0f, 2.0f, 0.0f);
    requestUpwardSpeed(forces, 5.0f);
    const ForceResult result = apply();
    EXPECT_NEAR(result.appliedLinearDv.y, 2.0f, 1e-6f);
    EXPECT_NEAR(result.appliedLinearDv.z, 1.0f, 1e-5f);
    EXPECT_EQ(forces.upwardFramesLeft, 7);
}

TEST_F(ApplyForcesTest, TheUpwardRequestIsAlongWorldVerticalWhateverTheCarsAttitude) {
    // Car pitched 90 degrees nose up: world up is the car's forward axis.
    CarAxes noseUp;
    noseUp.forward = {0.0f, 0.0f, 1.0f};
    noseUp.up = {0.0f, -1.0f, 0.0f};
    requestUpwardSpeed(forces, 1.5f);
    const ForceResult result = apply(noseUp);
    // World up lies entirely on the forward axis, so the change appears in y. Applied along the
    // car's own roof it would push this car sideways in the world.
    expectVecNear(result.appliedLinearDv, {0.0f, 1.5f, 0.0f}, 1e-6f);
    EXPECT_EQ(forces.upwardFramesLeft, 0);
}

// The remaining 0.01 m/s counts as reached, which ends the request at once instead of leaving it
// active for eight frames.
TEST_F(ApplyForcesTest, AReachedUpwardSpeedFinishesTheRequestWithoutAPush) {
    requestUpwardSpeed(forces, 4.0f);
    forces.verticalSpeedMps = 3.99f;
    EXPECT_EQ(apply().pushes, 0);
    EXPECT_EQ(forces.upwardFramesLeft, 0);
    EXPECT_EQ(forces.upwardRequestMps, 0.0f);
}

// Frames count down even when nothing is served, so an old request cannot fire much later when
// budget becomes free. The ninth apply() confirms this: the whole budget is available and still no
// push comes.
TEST_F(ApplyForcesTest, AnUpwardRequestStarvedOfBudgetIsDroppedAfterEightFrames) {
    settings.physics.maxDvPerFrame = 3.0f;
    requestUpwardSpeed(forces, 5.0f);
    for (int frame = 1; frame <= 8; ++frame) {
        addLinearLocal(forces, 3.0f, 0.0f, 0.0f);  // uses the whole budget
        const ForceResult result = apply();
        EXPECT_NEAR(result.appliedLinearDv.z, 0.0f, 1e-6f);
        EXPECT_EQ(forces.upwardFramesLeft, 8 - frame);
    }
    EXPECT_EQ(forces.upwardRequestMps, 0.0f);
    EXPECT_EQ(apply().pushes, 0);
}

// The carry-over is kept in world axes and turned into car axes when it is served, so 7 m/s along
// -x arrives as 3, 3 and 1 along the car's forward axis. The remainder must end at exactly 0, or
// later frames would keep working on a leftover.
TEST_F(ApplyForcesTest, TheCarryOverIsFedInWithinTheBudgetUntilServed) {
    settings.physics.maxDvPerFrame = 3.0f;
    // 7 m/s along world -x: the yawed car's forward.
    addCarryOverWorld(forces, {-7.0f, 0.0f, 0.0f});
    const float expected[] = {3.0f, 3.0f, 1.0f};
    for (float served : expected) {
        const ForceResult result = apply(yawedLeft());
        expectVecNear(result.appliedLinearDv, {0.0f, served, 0.0f}, 1e-5f);
    }
    expectVecNear(forces.carryOverDv, {0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(apply(yawedLeft()).pushes, 0);
}

// In the first frame the 5 m/s request is cut to 3 and nothing is left, so the carry-over stays at
// 2. In the second frame the request takes 2, the carry-over gets 3 - 2 = 1, and only that served
// part is subtracted from it.
TEST_F(ApplyForcesTest, TheCarryOverWaitsWhileTheFramesRequestsUseTheBudget) {
    settings.physics.maxDvPerFrame = 3.0f;
    addCarryOverWorld(forces, {0.0f, 2.0f, 0.0f});
    addLinearLocal(forces, 0.0f, 0.0f, 5.0f);
    apply();
    expectVecNear(forces.carryOverDv, {0.0f, 2.0f, 0.0f}, 1e-6f);
    addLinearLocal(forces, 0.0f, 0.0f, 2.0f);
    const ForceResult result = apply();
    expectVecNear(result.appliedLinearDv, {0.0f, 1.0f, 2.0f}, 1e-5f);
    expectVecNear(forces.carryOverDv, {0.0f, 1.0f, 0.0f}, 1e-5f);
}

TEST_F(ApplyForcesTest, APureYawCoupleIsTwoOppositePushesSymmetricAboutTheCentreOfMass) {
    // An offset away from the origin separates arms measured from the centre of mass from arms
    // measured from the car's origin.
    settings.physics.comOffset = {0.1f, -0.2f, -0.3f};
    addAngular(forces, 0.0f, 0.0f, 1.0f);
    const ForceResult result = apply();
    ASSERT_EQ(capture.count, 2);
    EXPECT_EQ(result.pushes, 2);
    const CapturedPush& a = capture.pushes[0];
    const CapturedPush& b = capture.pushes[1];
    expectVecNear(a.force + b.force, {0.0f, 0.0f, 0.0f}, 1e-6f);
    expectVecNear((a.offset + b.offset) * 0.5f, settings.physics.comOffset, 1e-6f);
    // The pushes lie in the horizontal plane of the car, the arm is L.
    EXPECT_NEAR(a.force.z, 0.0f, 1e-6f);
    EXPECT_NEAR(vectorLength(a.offset - settings.physics.comOffset), settings.physics.coupleArm, 1e-5f);
    // Turning impulse K.z * 1 rad/s about +z.
    expectVecNear(netTurn(), {0.0f, 0.0f, settings.physics.inertiaK2.z}, 1e-5f);
    expectVecNear(result.appliedAngularDv, {0.0f, 0.0f, 1.0f}, 1e-5f);
    // Two pushes of Q at arm L turn the car by 2 * L * Q, so Q = K.z / (2 * L). The expected K.z /
    // 2 holds with the default arm of 1 and has to change with it.
    EXPECT_NEAR(result.coupleForce, settings.physics.inertiaK2.z / 2.0f, 1e-5f);
}

// K differs per axis, so for a slanted request the turning impulse is not parallel to the request
// itself. The pushes must be built from the K-weighted vector. The longer arm shows that the
// impulse does not depend on L.
TEST_F(ApplyForcesTest, ACoupleAboutAnyAxisTurnsByKTimesTheRequestAndAddsNoPush) {
    const Vec3 requests[] = {{1.0f, 0.0f, 0.0f},  {0.0f, -2.0f, 0.0f}, {0.3f, 0.3f, 0.3f},
                             {-0.5f, 0.2f, 0.9f}, {0.0f, 0.4f, -0.4f}, {0.7f, 0.0f, 0.7f}};
    settings.physics.coupleArm = 1.5f;
    for (const Vec3& w : requests) {
        addAngular(forces, w.x, w.y, w.z);
        const ForceResult result = apply();
        ASSERT_EQ(capture.count, 2);
        const Vec3& k = settings.physics.inertiaK2;
        expectVecNear(netTurn(), {k.x * w.x, k.y * w.y, k.z * w.z}, 1e-5f);
        expectVecNear(netForce(), {0.0f, 0.0f, 0.0f}, 1e-6f);
        expectVecNear(result.appliedAngularDv, w, 1e-5f);
        EXPECT_FALSE(result.clamped);
    }
}

// Q is cut from 9.35 to 1, so the turn is 2 * 1 * 1 = 2 and the reported change 2 / 1.87, about
// 1.07 rad/s. Unlike the linear result under a gain, this reports the reduced turn.
TEST_F(ApplyForcesTest, ACoupleBeyondItsBudgetIsScaledDownAlongItsAxis) {
    settings.physics.maxCoupleDvPerFrame = 1.0f;
    settings.physics.coupleArm = 1.0f;
    addAngular(forces, 0.0f, 0.0f, 10.0f);  // Q = 1.87 * 10 / 2 = 9.35
    const ForceResult result = apply();
    ASSERT_EQ(capture.count, 2);
    EXPECT_TRUE(result.clamped);
    EXPECT_NEAR(result.coupleForce, 1.0f, 1e-6f);
    EXPECT_NEAR(vectorLength(capture.pushes[0].force), 1.0f, 1e-5f);
    expectVecNear(netTurn(), {0.0f, 0.0f, 2.0f}, 1e-5f);
    expectVecNear(result.appliedAngularDv, {0.0f, 0.0f, 2.0f / 1.87f}, 1e-5f);
}

// The results show the range 0.05 to 50: 100 acts as 50 and gives 50 * 0.1 = 5, while 0.001 acts
// as 0.05 and gives 0.05 * 1. The couple budget is raised so that a clamp on the force cannot hide
// the one on inertia.
TEST_F(ApplyForcesTest, InertiaIsClampedPerAxis) {
    settings.physics.inertiaK2 = {100.0f, 0.001f, 1.0f};
    settings.physics.maxCoupleDvPerFrame = 20.0f;
    addAngular(forces, 0.1f, 1.0f, 0.0f);
    apply();
    expectVecNear(netTurn(), {5.0f, 0.05f, 0.0f}, 1e-4f);
}

// The push count does not grow with the number of callers. The linear sum, the upward request and
// the carry-over merge into one push at the centre of mass, and the couple adds two.
TEST_F(ApplyForcesTest, LinearAndCoupleTogetherAreAtMostThreePushes) {
    for (int controller = 0; controller < 20; ++controller) {
        addLinearLocal(forces, 0.3f, 0.1f, 0.2f);
        addAngular(forces, 0.2f, -0.1f, 0.3f);
        addLinearWorld(forces, {0.1f, 0.0f, 0.4f}, CarAxes{});
    }
    requestUpwardSpeed(forces, 6.0f);
    addCarryOverWorld(forces, {1.0f, 1.0f, 0.0f});
    const ForceResult result = apply();
    EXPECT_EQ(result.pushes, 3);
    EXPECT_EQ(capture.count, 3);
    EXPECT_EQ(capture.overflow, 0);
}

// Each request is finite and passes the adders, but 6e38 exceeds the float maximum of about
// 3.4e38. Only a check on the sums in applyForces can catch this.
TEST_F(ApplyForcesTest, AnOverflowedSumNeverReachesTheSink) {
    addLinearLocal(forces, 3e38f, 0.0f, 0.0f);
    addLinearLocal(forces, 3e38f, 0.0f, 0.0f);  // the sum is infinite
    addAngular(forces, 0.0f, 3e38f, 0.0f);
    addAngular(forces, 0.0f, 3e38f, 0.0f);
    requestUpwardSpeed(forces, 2.0f);
    const ForceResult result = apply();
    EXPECT_EQ(capture.count, 0);
    EXPECT_EQ(result.pushes, 0);
    // The next frame is clean again.
    addLinearLocal(forces, 0.0f, 1.0f, 0.0f);
    // One push is right whether or not the upward request is still pending, because it would join
    // the linear push.
    EXPECT_EQ(apply().pushes, 1);
    for (int i = 0; i < capture.count; ++i) EXPECT_TRUE(allFinite(capture.pushes[i].force));
}

// The sums must be empty afterwards, or the same request would be applied again next frame. The
// last result stays readable in the accumulator.
TEST_F(ApplyForcesTest, TheFramesRequestsAreEmptiedAndTheResultKept) {
    addLinearLocal(forces, 0.0f, 1.0f, 0.0f);
    addAngular(forces, 0.0f, 0.0f, 0.5f);
    const ForceResult result = apply();
    expectVecNear(forces.linearDv, {0.0f, 0.0f, 0.0f}, 0.0f);
    expectVecNear(forces.angularDv, {0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(forces.last.pushes, result.pushes);
    expectVecNear(forces.last.appliedAngularDv, result.appliedAngularDv, 0.0f);
    EXPECT_FALSE(forces.clamped);
}

// A null sink is a valid argument. The sums are still cleared, so requests do not pile up and
// burst out once a sink is there.
TEST_F(ApplyForcesTest, WithoutASinkNothingIsPushedAndTheRequestsStillEmpty) {
    addLinearLocal(forces, 0.0f, 1.0f, 0.0f);
    addAngular(forces, 0.0f, 0.0f, 0.5f);
    const ForceResult result = applyForces(forces, settings, CarAxes{}, nullptr);
    EXPECT_EQ(result.pushes, 0);
    expectVecNear(forces.linearDv, {0.0f, 0.0f, 0.0f}, 0.0f);
}

TEST(ForceAccumulatorReset, ADropClearsEverythingIncludingTheUpwardRequestAndTheCarryOver) {
    ForceAccumulator forces;
    addLinearLocal(forces, 1.0f, 0.0f, 0.0f);
    requestUpwardSpeed(forces, 3.0f);
    addCarryOverWorld(forces, {1.0f, 0.0f, 0.0f});
    // Set by hand so that the test can tell a cleared last result from one that was never filled.
    forces.last.pushes = 3;
    resetForceAccumulator(forces);
    EXPECT_EQ(forces.upwardFramesLeft, 0);
    EXPECT_EQ(forces.upwardRequestMps, 0.0f);
    EXPECT_EQ(forces.carryOverDv.x, 0.0f);
    EXPECT_EQ(forces.linearDv.x, 0.0f);
    EXPECT_EQ(forces.last.pushes, 0);
}

TEST(CapturingForceSink, PassesEachPushOnAndCountsWhatDidNotFit) {
    CapturingForceSink inner;
    const ForceSink innerSink = capturingForceSink(inner);
    CapturingForceSink outer;
    // The outer sink keeps a pointer, so innerSink has to live as long as pushes are made through
    // outer.
    outer.passOn = &innerSink;
    const ForceSink sink = capturingForceSink(outer);
    for (int i = 0; i < CapturingForceSink::kCapacity + 2; ++i) {
        sink.push(sink.context, {static_cast<float>(i), 0.0f, 0.0f}, {});
    }
    EXPECT_EQ(outer.count, CapturingForceSink::kCapacity);
    // The inner sink also overflows by 2, which shows that the outer one goes on passing pushes
    // after its own store is full.
    EXPECT_EQ(outer.overflow, 2);
    EXPECT_EQ(inner.count, CapturingForceSink::kCapacity);
    EXPECT_EQ(inner.overflow, 2);
    EXPECT_EQ(outer.pushes[3].force.x, 3.0f);
}

}  // namespace
