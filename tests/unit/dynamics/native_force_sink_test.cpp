/*
 * Checks that a push through the force sink becomes one APPLY_FORCE_TO_CAR call with a fixed
 * argument layout and is counted in NativeAccess. The fixture places a fake in the address table;
 * the tests build a sink from the target and push through its function pointer and context. The
 * fake keeps its findings in globals that outlive a test, so SetUp resets the call count.
 */
#include "dynamics/native_force_sink.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/settings.h"
#include "dynamics/apply_forces.h"
#include "natives/call_record.h"
#include "natives/native_access.h"

namespace {

NativeCallRecord lastRecord;
int forceNativeCalls = 0;

void fakeApplyForce(NativeCallRecord* record) {
    // Copied whole, because the caller's record need not outlive the call.
    lastRecord = *record;
    ++forceNativeCalls;
}

float slotFloat(NativeArgSlot slot) {
    const uint32_t bits = static_cast<uint32_t>(slot);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

class NativeForceSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        forceNativeCalls = 0;
        natives.main.resolution.resolved = true;
        natives.main.addresses[static_cast<uint32_t>(MainNative::APPLY_FORCE_TO_CAR)] =
            reinterpret_cast<void*>(&fakeApplyForce);
        target.natives = &natives;
        target.car = 0x1F2E3D4Cu;
    }
    NativeAccess natives;
    NativeForceTarget target;
};

TEST_F(NativeForceSinkTest, APushIsOneApplyForceToCarWithTheTwelveArguments) {
    const ForceSink sink = nativeForceSink(target);
    sink.push(sink.context, {1.5f, -2.0f, 0.25f}, {0.1f, 0.0f, -0.3f});
    ASSERT_EQ(forceNativeCalls, 1);
    // Slots 2 to 4 carry the first vector of the push and 5 to 7 the second, as raw float bits;
    // the others are compared as integers.
    const NativeCallRecord& r = lastRecord;
    ASSERT_EQ(r.argumentCount, 12u);
    EXPECT_EQ(r.arguments[0], 0x1F2E3D4Cu);
    EXPECT_EQ(r.arguments[1], 1u);
    EXPECT_FLOAT_EQ(slotFloat(r.arguments[2]), 1.5f);
    EXPECT_FLOAT_EQ(slotFloat(r.arguments[3]), -2.0f);
    EXPECT_FLOAT_EQ(slotFloat(r.arguments[4]), 0.25f);
    EXPECT_FLOAT_EQ(slotFloat(r.arguments[5]), 0.1f);
    EXPECT_FLOAT_EQ(slotFloat(r.arguments[6]), 0.0f);
    EXPECT_FLOAT_EQ(slotFloat(r.arguments[7]), -0.3f);
    EXPECT_EQ(r.arguments[8], 0u);
    EXPECT_EQ(r.arguments[9], 1u);
    EXPECT_EQ(r.arguments[10], 1u);
    EXPECT_EQ(r.arguments[11], 1u);
    EXPECT_EQ(natives.forceCallsThisTick, 1u);
    EXPECT_EQ(natives.nativeCallsThisTick, 1u);
}

TEST_F(NativeForceSinkTest, AFullFrameCountsThreeForceCalls) {
    Settings settings;
    ForceAccumulator forces;
    // One linear and one angular request together end in three pushes.
    addLinearLocal(forces, 0.0f, 1.0f, 0.0f);
    addAngular(forces, 0.5f, 0.0f, 0.5f);
    const ForceSink sink = nativeForceSink(target);
    applyForces(forces, settings, CarAxes{}, &sink);
    EXPECT_EQ(forceNativeCalls, 3);
    EXPECT_EQ(natives.forceCallsThisTick, 3u);
}

TEST_F(NativeForceSinkTest, WithoutTheNativeThePushIsSkippedAndNotCounted) {
    natives.main.addresses[static_cast<uint32_t>(MainNative::APPLY_FORCE_TO_CAR)] = nullptr;
    const ForceSink sink = nativeForceSink(target);
    // The counter follows calls that were made, not pushes that were asked for.
    sink.push(sink.context, {1.0f, 0.0f, 0.0f}, {});
    EXPECT_EQ(forceNativeCalls, 0);
    EXPECT_EQ(natives.forceCallsThisTick, 0u);
}

}  // namespace
