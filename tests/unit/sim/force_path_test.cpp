// The plug-in's own car sample and force path, resolved and called through
// its native layer, on the default car of the simulated game: the three
// measurements of the force calibration read a gain of 1 with the default
// [Physics] settings.
#include <cmath>

#include "support/controllers_in_world.h"
#include "unit/sim/sim_test_support.h"

namespace {

using controllers_in_world::nativeByHash;
using controllers_in_world::nativeByName;

// The plug-in's tables and the game's registry are two transcriptions of the
// same names and hashes; each resolver alone must find every entry.
TEST(PluginTablesInTheSim, TheMainM1AndBlastTablesResolveWhollyByNameAndWhollyByHash) {
    NativeResolvers names;
    names.byName = nativeByName;
    NativeResolvers hashes;
    hashes.byHash = nativeByHash;
    for (const NativeResolvers* resolvers : {&names, &hashes}) {
        NativeAccess natives;
        resolveMainNatives(natives, *resolvers, false, nullptr);
        resolveM1Natives(natives, *resolvers, false, nullptr);
        resolveBlastNatives(natives, *resolvers, false, nullptr);
        EXPECT_EQ(natives.main.resolution.missingCount, 0u);
        EXPECT_EQ(natives.m1.resolution.missingCount, 0u);
        EXPECT_EQ(natives.blast.resolution.missingCount, 0u);
    }
}

class PluginForcePath : public simtest::SimWorldTest, protected controllers_in_world::CarRig {
protected:
    void SetUp() override {
        SimWorldTest::SetUp();
        ASSERT_TRUE(resolveNatives());
    }
    // One game frame: the world steps, then the plug-in samples the car,
    // lets `request` fill the accumulator and applies it.
    template <typename Request>
    CarKinematics frame(Request request) {
        sim::stepWorld(world(), kDt);
        const CarKinematics k = sample(kDt);
        request(k);
        applyFrameForces();
        return k;
    }
    CarKinematics idleFrame() {
        return frame([](const CarKinematics&) {});
    }

    static constexpr float kDt = 1.0f / 60.0f;
};

TEST_F(PluginForcePath, AForwardChangeOfOneMetrePerSecondArrivesWhole) {
    useCar(carInTheAir(25.0f));
    idleFrame();
    const CarKinematics before = frame([&](const CarKinematics&) { addLinearLocal(forces, 0, 1, 0); });
    const CarKinematics after = idleFrame();
    const float gravityAlongForward = -sim::kGravityMps2 * kDt * before.axes.forward.z;
    EXPECT_NEAR(after.localVelocity.y - before.localVelocity.y - gravityAlongForward, 1.0f, 0.05f) << "forwardGain";
    EXPECT_EQ(natives.forceCallsThisTick, 1u);
}

TEST_F(PluginForcePath, ASidewaysChangeAtComOffsetDoesNotRollTheCar) {
    useCar(carInTheAir());
    idleFrame();
    const CarKinematics before = frame([&](const CarKinematics&) { addLinearLocal(forces, 1, 0, 0); });
    const CarKinematics after = idleFrame();
    EXPECT_NEAR(after.angularVelocity.y - before.angularVelocity.y, 0.0f, 0.01f) << "rollPerDv";
    EXPECT_NEAR(after.localVelocity.x - before.localVelocity.x, 1.0f, 0.01f);
}

TEST_F(PluginForcePath, AYawRequestOfOneRadianPerSecondIsMetByTheCouple) {
    useCar(carInTheAir());
    idleFrame();
    frame([&](const CarKinematics&) { addAngular(forces, 0, 0, 1.0f); });
    EXPECT_EQ(forces.last.pushes, 2);
    const CarKinematics after1 = idleFrame();
    idleFrame();
    const CarKinematics after3 = idleFrame();
    EXPECT_NEAR(after1.angularVelocity.z, 1.0f, 0.02f) << "yawGain after one frame";
    EXPECT_NEAR(after3.angularVelocity.z, 1.0f, 0.02f) << "and it keeps turning";
    EXPECT_NEAR(after1.localVelocity.x, 0.0f, 1e-3f) << "a couple moves nothing";
}

TEST_F(PluginForcePath, TheCarSampleLearnsTheRideHeightAndReadsHeightsAboveTheGround) {
    useCar(sim::spawnPlayerInCar(world(), "skyvette", {0, -150, 0}, 0.0f));
    CarKinematics k;
    for (int i = 0; i < 30; ++i) k = idleFrame();
    EXPECT_TRUE(k.valid);
    EXPECT_TRUE(k.onAllWheels);
    EXPECT_FALSE(k.inAir);
    EXPECT_TRUE(k.groundValid);
    EXPECT_NEAR(memory.rideHeightM, sim::restHeight(car->params), 0.01f);
    EXPECT_NEAR(k.height, 0.0f, 0.01f);

    sim::placeCar(*car, {0, -150, 20.0f}, sim::headingQuat(0));
    k = idleFrame();
    EXPECT_TRUE(k.inAir);
    EXPECT_NEAR(k.height, 20.0f - sim::restHeight(car->params), 0.05f);
}

}  // namespace
