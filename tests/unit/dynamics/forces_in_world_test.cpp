// The force path and the car sample against the simulated game: the
// natives resolved through the hook's resolvers, the world stepped before
// every frame of the plug-in as the game does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "sim/sim_math.h"
#include "support/controllers_in_world.h"
#include "unit/sim/sim_test_support.h"

namespace {

using simtest::near3;

// Checks the path from a force request to the car's motion, and back into the car sample, in the
// simulated world. A test begins a frame, adds requests to the accumulator and ends the frame,
// which pushes the car through the natives. The result shows only after the next beginFrame, since
// that is where the world moves and the car is sampled again. The tests therefore compare values
// from two successive frames and take out the gravity of the step between them.
constexpr float kDt = 1.0f / 60.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Joins the simulated world with the rig that samples the car and applies its forces. Tests with a
// table of cases call SetUp again for each case, so that one case's motion and requests don't run
// into the next.
class ForcesInWorld : public simtest::SimWorldTest, protected controllers_in_world::CarRig {
protected:
    void SetUp() override {
        simtest::SimWorldTest::SetUp();
        ASSERT_TRUE(resolveNatives());
    }
    // The start of one plug-in frame: the game's step, then the car sample.
    const CarKinematics& beginFrame() {
        // The order matters: the step first turns the last frame's pushes into motion, then the
        // counters are cleared for the new frame, and only then is the car sampled.
        sim::stepWorld(world(), kDt);
        resetNativeCallCounters(natives);
        return sample(kDt);
    }
    // The end of one plug-in frame.
    ForceResult endFrame() { return applyFrameForces(); }
    // The simulator's own count, independent of the one the plug-in keeps in natives.
    uint32_t forceCallsThisFrame() { return sim::callsThisFrame(world(), "APPLY_FORCE_TO_CAR"); }
};

// What gravity adds to the velocity in one step. Subtracting it from a measured change leaves the
// part the pushes made.
const Vec3 kGravityStep{0.0f, 0.0f, -sim::kGravityMps2 * kDt};

TEST_F(ForcesInWorld, ARequestedVelocityChangeArrivesWithinTheFramesBudget) {
    struct Case {
        float headingDeg;
        Vec3 requestCarFrame;  // [m/s]
        Vec3 arrivesCarFrame;  // [m/s]
    };
    // A request longer than the budget is scaled as a whole and keeps its direction: {3, 0, 4} has
    // length 5, so a budget of 3 scales it by 0.6 to {1.8, 0, 2.4}. The first two, about 1.3 and
    // 2.2 long, pass unchanged.
    const Case cases[] = {
        {0.0f, {0.0f, 1.2f, 0.5f}, {0.0f, 1.2f, 0.5f}},
        {35.0f, {-0.8f, 0.0f, 2.0f}, {-0.8f, 0.0f, 2.0f}},
        {120.0f, {0.0f, 5.0f, 0.0f}, {0.0f, 3.0f, 0.0f}},  // cut to MaxDvPerFrame 3
        {-60.0f, {3.0f, 0.0f, 4.0f}, {1.8f, 0.0f, 2.4f}},
    };
    for (const Case& c : cases) {
        SetUp();
        useCar(carInTheAir(c.headingDeg));
        beginFrame();
        // Copied, because the next beginFrame samples into kinematics again.
        const Vec3 before = kinematics.worldVelocity;
        addLinearLocal(forces, c.requestCarFrame.x, c.requestCarFrame.y, c.requestCarFrame.z);
        endFrame();
        beginFrame();
        const Vec3 arrived = kinematics.worldVelocity - before - kGravityStep;
        EXPECT_TRUE(near3(toCarFrame(kinematics.axes, arrived), c.arrivesCarFrame, 0.02f))
            << "heading " << c.headingDeg;
        EXPECT_LE(vectorLength(arrived), settings.physics.maxDvPerFrame + 0.02f);
    }
}

TEST_F(ForcesInWorld, AnUpwardRequestIsReachedOverAFewFramesWithoutExceedingTheBudget) {
    useCar(carInTheAir(20.0f));
    beginFrame();
    requestUpwardSpeed(forces, 9.0f);
    int frames = 0;
    float previousVz = kinematics.worldVelocity.z;
    // The limit of 10 ends the loop even if the request never finishes; the check on frames below
    // then fails.
    while (forces.upwardFramesLeft > 0 && frames < 10) {
        endFrame();
        beginFrame();
        // The gravity step is negative, so subtracting it adds back what gravity took and leaves
        // the push alone.
        const float changeMps = kinematics.worldVelocity.z - previousVz - kGravityStep.z;
        EXPECT_LE(changeMps, settings.physics.maxDvPerFrame + 0.02f);
        previousVz = kinematics.worldVelocity.z;
        ++frames;
    }
    // From rest, 9 m/s at 3 m/s per frame takes three frames. Gravity pulls some of that back at
    // each step, which the fourth frame makes up.
    EXPECT_LE(frames, 4);
    EXPECT_NEAR(kinematics.worldVelocity.z, 9.0f, 0.2f);
}

TEST_F(ForcesInWorld, ACoupleTurnsTheCarAboutTheAskedAxisWithoutMovingItsCentre) {
    const Vec3 requests[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.5f, 0.0f}, {0.0f, 0.0f, -1.0f},
                             {0.0f, 0.0f, 2.0f}};
    for (const Vec3& w : requests) {
        SetUp();
        useCar(carInTheAir(45.0f));
        beginFrame();
        const Vec3 centreVelocityBefore = car->velocity;
        addAngular(forces, w.x, w.y, w.z);
        const ForceResult result = endFrame();
        // Two pushes whose linear parts cancel make the couple, which is why the centre's velocity
        // below may change by gravity alone.
        EXPECT_EQ(result.pushes, 2);
        beginFrame();
        EXPECT_TRUE(near3(sim::bodyAngularVelocity(*car), w, 0.01f));
        EXPECT_TRUE(near3(car->velocity, centreVelocityBefore + kGravityStep, 1e-3f))
            << "the couple adds no linear change";
        // The next sample measures the turn the couple gave.
        beginFrame();
        EXPECT_TRUE(near3(kinematics.angularVelocity, w, 0.03f));
    }
}

TEST_F(ForcesInWorld, ANonFiniteRequestNeverReachesANative) {
    useCar(carInTheAir());
    // Several frames in a row also show that a bad request leaves nothing behind that is pushed
    // later.
    for (int frame = 0; frame < 5; ++frame) {
        beginFrame();
        addLinearLocal(forces, kNaN, 1.0f, 0.0f);
        addLinearWorld(forces, {0.0f, kInf, 0.0f}, kinematics.axes);
        addAngular(forces, 0.0f, -kInf, 0.0f);
        addCarryOverWorld(forces, {kNaN, kNaN, kNaN});
        requestUpwardSpeed(forces, kNaN);
        // Finite requests whose sums overflow.
        addLinearLocal(forces, 3e38f, 0.0f, 0.0f);
        // Each value fits in a float, whose largest is about 3.4e38, but the sum of two becomes
        // infinite. Checking only the single requests would miss this.
        addLinearLocal(forces, 3e38f, 0.0f, 0.0f);
        addAngular(forces, 3e38f, 0.0f, 0.0f);
        addAngular(forces, 3e38f, 0.0f, 0.0f);
        endFrame();
        // Not one call is made, so the finite 1.0 that came beside a NaN is dropped as well.
        EXPECT_EQ(forceCallsThisFrame(), 0u);
    }
    EXPECT_EQ(car->forceCallsTotal, 0u);
    EXPECT_EQ(car->pushesIgnored, 0u);
    EXPECT_EQ(world().diag.misuseCount, 0u);
}

TEST_F(ForcesInWorld, AtMostThreeApplyForceCallsAreMadePerFrame) {
    useCar(carInTheAir(10.0f));
    for (int frame = 0; frame < 30; ++frame) {
        beginFrame();
        // Twelve rounds of three requests make 36 per frame, which have to be summed before any
        // push. A couple takes two pushes, leaving one for everything linear.
        for (int controller = 0; controller < 12; ++controller) {
            addLinearLocal(forces, 0.2f, 0.4f, 0.1f);
            addLinearWorld(forces, {0.0f, 0.0f, 0.3f}, kinematics.axes);
            addAngular(forces, 0.05f, -0.02f, 0.1f);
        }
        // Every fifth frame, starting with the first, the upward and carry-over requests come on
        // top and must fit into the same three calls.
        if (frame % 5 == 0) {
            requestUpwardSpeed(forces, 6.0f);
            addCarryOverWorld(forces, {4.0f, 0.0f, 0.0f});
        }
        endFrame();
        EXPECT_LE(forceCallsThisFrame(), 3u);
        // Holds because beginFrame clears the plug-in's counter each frame; the two counts then
        // cover the same calls.
        EXPECT_EQ(natives.forceCallsThisTick, forceCallsThisFrame());
    }
    EXPECT_EQ(world().diag.misuseCount, 0u);
}

TEST_F(ForcesInWorld, TheSampleOfAKnownPoseAndMotionGivesItsAxesVelocitiesAndTurnRate) {
    useCar(carInTheAir());
    // Turns about all three axes leave none of the car's axes in line with the world's, so a
    // swapped axis or a wrong sign would show.
    const sim::Quat pose = sim::axisAngleQuat({0.0f, 0.0f, 1.0f}, 0.7f) *
                           sim::axisAngleQuat({1.0f, 0.0f, 0.0f}, 0.25f) *
                           sim::axisAngleQuat({0.0f, 1.0f, 0.0f}, -0.15f);
    sim::placeCar(*car, {30.0f, -120.0f, 80.0f}, pose);
    car->velocity = {4.0f, -6.0f, 2.0f};
    // Turning about its own up axis at 1.2 rad/s (a principal axis: no precession).
    car->angularVelocity = sim::rotate(car->orientation, {0.0f, 0.0f, 1.2f});
    // The turn rate is measured between two samples, so a second frame is needed. The expected
    // values below are read from the car after that step and already include gravity.
    beginFrame();
    beginFrame();

    EXPECT_TRUE(kinematics.valid);
    EXPECT_TRUE(near3(kinematics.position, sim::carOrigin(*car), 1e-3f));
    EXPECT_TRUE(near3(kinematics.axes.right, sim::carRight(*car), 1e-4f));
    EXPECT_TRUE(near3(kinematics.axes.forward, sim::carForward(*car), 1e-4f));
    EXPECT_TRUE(near3(kinematics.axes.up, sim::carUp(*car), 1e-4f));
    EXPECT_TRUE(near3(kinematics.worldVelocity, car->velocity, 1e-4f));
    EXPECT_TRUE(near3(kinematics.localVelocity, sim::localVelocity(*car), 1e-4f));
    EXPECT_TRUE(near3(kinematics.angularVelocity, {0.0f, 0.0f, 1.2f}, 0.01f));
    EXPECT_NEAR(kinematics.angularSpeed, 1.2f, 0.01f);
    EXPECT_NEAR(kinematics.speed, vectorLength(car->velocity), 1e-4f);
    EXPECT_TRUE(kinematics.inAir);
    EXPECT_FALSE(kinematics.onAllWheels);
    EXPECT_TRUE(kinematics.groundValid);
    EXPECT_NEAR(kinematics.groundZ, 0.0f, 1e-3f);
    EXPECT_NEAR(kinematics.height, kinematics.position.z, 1e-3f) << "no ride height learned in the air";
}

TEST_F(ForcesInWorld, ACarStandingOnItsWheelsLearnsItsRideHeight) {
    useCar(sim::spawnPlayerInCar(world(), "skyvette", {0.0f, -100.0f, 0.0f}, 0.0f));
    // One second of frames gives the car time to settle on its wheels and the sampler time to
    // learn the ride height.
    for (int frame = 0; frame < 60; ++frame) beginFrame();
    EXPECT_FALSE(kinematics.inAir);
    EXPECT_TRUE(kinematics.onAllWheels);
    EXPECT_TRUE(memory.rideHeightLearned);
    EXPECT_NEAR(memory.rideHeightM, sim::restHeight(car->params), 0.05f);
    // The learned ride height is taken off, so a standing car reads about 0; in the air test
    // above, with none learned, the height equals position.z.
    EXPECT_NEAR(kinematics.height, 0.0f, 0.05f);
    // Probed at [Flight] GroundProbeHz on the ground, not every frame.
    const uint32_t probesBefore = sim::callsTotal(world(), "GET_GROUND_Z_FOR_3D_COORD");
    // Sixty frames last one second, so the number of new calls is the probe rate in Hz, give or
    // take one for where the second begins.
    for (int frame = 0; frame < 60; ++frame) beginFrame();
    EXPECT_NEAR(sim::callsTotal(world(), "GET_GROUND_Z_FOR_3D_COORD") - probesBefore,
                settings.flight.groundProbeHz, 1.0f);
}

TEST_F(ForcesInWorld, ATeleportedCarReportsNoTurnRate) {
    useCar(carInTheAir());
    beginFrame();
    sim::placeCar(*car, {500.0f, 500.0f, 300.0f}, sim::headingQuat(150.0f));
    beginFrame();
    // The tolerance is zero: the turn rate has to be exactly zero, not merely small.
    EXPECT_TRUE(near3(kinematics.angularVelocity, {0.0f, 0.0f, 0.0f}, 0.0f));
    // The raw speed is still reported. From heading 0, a turn of 150 degrees in 1/60 s comes to
    // about 157 rad/s, well above 60.
    EXPECT_GT(kinematics.angularSpeed, 60.0f);
}

}  // namespace
