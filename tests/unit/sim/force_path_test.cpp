// The plug-in's own car sample and force path, resolved and called through
// its native layer, on the default car of the simulated game: the three
// measurements of the force calibration read a gain of 1 with the default
// [Physics] settings.
#include <cmath>

#include "config/settings.h"
#include "dynamics/apply_forces.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"
#include "dynamics/native_force_sink.h"
#include "natives/native_access.h"
#include "natives/native_resolve.h"
#include "unit/sim/sim_test_support.h"

namespace {

void* simByName(const char* name) { return reinterpret_cast<void*>(sim::resolveNativeByName(name)); }
void* simByHash(uint32_t hash) { return reinterpret_cast<void*>(sim::resolveNativeByHash(hash)); }

// The plug-in's tables and the game's registry are two transcriptions of the
// same names and hashes; each resolver alone must find every entry.
TEST(PluginTablesInTheSim, TheMainM1AndBlastTablesResolveWhollyByNameAndWhollyByHash) {
    NativeResolvers names;
    names.byName = simByName;
    NativeResolvers hashes;
    hashes.byHash = simByHash;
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

class PluginForcePath : public simtest::SimWorldTest {
protected:
    void SetUp() override {
        SimWorldTest::SetUp();
        NativeResolvers resolvers;
        resolvers.byName = simByName;
        resolvers.byHash = simByHash;
        resolveMainNatives(natives_, resolvers, false, nullptr);
        ASSERT_EQ(natives_.main.resolution.missingCount, 0u);
    }
    // One game frame: the world steps, then the plug-in samples the car,
    // lets `request` fill the accumulator and applies it.
    template <typename Request>
    CarKinematics frame(uint32_t car, Request request) {
        sim::stepWorld(world(), kDt);
        const CarKinematics k = sampleKinematics(natives_, car, kDt, settings_, memory_);
        request(k);
        NativeForceTarget target{&natives_, car};
        const ForceSink sink = nativeForceSink(target);
        applyForces(forces_, settings_, k.axes, &sink);
        return k;
    }
    CarKinematics idleFrame(uint32_t car) {
        return frame(car, [](const CarKinematics&) {});
    }

    static constexpr float kDt = 1.0f / 60.0f;
    NativeAccess natives_;
    Settings settings_;
    KinematicsMemory memory_;
    ForceAccumulator forces_;
};

TEST_F(PluginForcePath, AForwardChangeOfOneMetrePerSecondArrivesWhole) {
    sim::Car* car = carInTheAir(25.0f);
    idleFrame(car->handle);
    const CarKinematics before = frame(car->handle, [&](const CarKinematics&) { addLinearLocal(forces_, 0, 1, 0); });
    const CarKinematics after = idleFrame(car->handle);
    const float gravityAlongForward = -sim::kGravityMps2 * kDt * before.axes.forward.z;
    EXPECT_NEAR(after.localVelocity.y - before.localVelocity.y - gravityAlongForward, 1.0f, 0.05f) << "forwardGain";
    EXPECT_EQ(natives_.forceCallsThisTick, 1u);
}

TEST_F(PluginForcePath, ASidewaysChangeAtComOffsetDoesNotRollTheCar) {
    sim::Car* car = carInTheAir();
    idleFrame(car->handle);
    const CarKinematics before = frame(car->handle, [&](const CarKinematics&) { addLinearLocal(forces_, 1, 0, 0); });
    const CarKinematics after = idleFrame(car->handle);
    EXPECT_NEAR(after.angularVelocity.y - before.angularVelocity.y, 0.0f, 0.01f) << "rollPerDv";
    EXPECT_NEAR(after.localVelocity.x - before.localVelocity.x, 1.0f, 0.01f);
}

TEST_F(PluginForcePath, AYawRequestOfOneRadianPerSecondIsMetByTheCouple) {
    sim::Car* car = carInTheAir();
    idleFrame(car->handle);
    frame(car->handle, [&](const CarKinematics&) { addAngular(forces_, 0, 0, 1.0f); });
    EXPECT_EQ(forces_.last.pushes, 2);
    const CarKinematics after1 = idleFrame(car->handle);
    idleFrame(car->handle);
    const CarKinematics after3 = idleFrame(car->handle);
    EXPECT_NEAR(after1.angularVelocity.z, 1.0f, 0.02f) << "yawGain after one frame";
    EXPECT_NEAR(after3.angularVelocity.z, 1.0f, 0.02f) << "and it keeps turning";
    EXPECT_NEAR(after1.localVelocity.x, 0.0f, 1e-3f) << "a couple moves nothing";
}

TEST_F(PluginForcePath, TheCarSampleLearnsTheRideHeightAndReadsHeightsAboveTheGround) {
    sim::Car* car = sim::spawnPlayerInCar(world(), "skyvette", {0, -150, 0}, 0.0f);
    CarKinematics k;
    for (int i = 0; i < 30; ++i) k = idleFrame(car->handle);
    EXPECT_TRUE(k.valid);
    EXPECT_TRUE(k.onAllWheels);
    EXPECT_FALSE(k.inAir);
    EXPECT_TRUE(k.groundValid);
    EXPECT_NEAR(memory_.rideHeightM, sim::restHeight(car->params), 0.01f);
    EXPECT_NEAR(k.height, 0.0f, 0.01f);

    sim::placeCar(*car, {0, -150, 20.0f}, sim::headingQuat(0));
    k = idleFrame(car->handle);
    EXPECT_TRUE(k.inAir);
    EXPECT_NEAR(k.height, 20.0f - sim::restHeight(car->params), 0.05f);
}

}  // namespace
