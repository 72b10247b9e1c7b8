// Shared pieces of the simulated game's tests: a fixture holding a world with
// the test ground, and a caller that calls a native the way the plug-in does
// (zeroed record, pointers at the argument area, 4-byte argument values,
// then the copy of the vector results to their targets).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sim/frame_step.h"
#include "sim/native_table.h"
#include "sim/world.h"

namespace simtest {

class NativeCall {
public:
    NativeCall() {
        std::memset(&record_, 0, sizeof record_);
        record_.result = record_.arguments;
        record_.argumentPointer = record_.arguments;
    }
    NativeCall& integer(int32_t value) { return slot(static_cast<uint32_t>(value)); }
    NativeCall& handle(uint32_t value) { return slot(value); }
    NativeCall& real(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return slot(bits);
    }
    NativeCall& vector(float x, float y, float z) { return real(x).real(y).real(z); }
    NativeCall& address(const void* pointer) { return slot(reinterpret_cast<uintptr_t>(pointer)); }
    NativeCall& text(const char* value) { return address(value); }

    // Calls the native found by name and copies the vector results.
    NativeCall& call(const char* name) {
        NativeFunction function = sim::resolveNativeByName(name);
        EXPECT_NE(function, nullptr) << name;
        if (!function) return *this;
        function(&record_);
        copyVectors();
        return *this;
    }
    // Calls without the copy step, to see what the game itself wrote.
    NativeCall& callWithoutCopy(const char* name) {
        NativeFunction function = sim::resolveNativeByName(name);
        EXPECT_NE(function, nullptr) << name;
        if (function) function(&record_);
        return *this;
    }
    void copyVectors() {
        for (uint32_t i = 0; i < record_.vectorCount && i < kNativeMaxVectors; ++i)
            if (record_.vectorTargets[i]) std::memcpy(record_.vectorTargets[i], record_.vectorScratch[i], 3 * sizeof(float));
    }

    bool truth() const { return (record_.arguments[0] & 0xFFu) != 0; }
    int32_t integerResult() const { return static_cast<int32_t>(static_cast<uint32_t>(record_.arguments[0])); }
    NativeArgSlot rawResult() const { return record_.arguments[0]; }
    NativeCallRecord& record() { return record_; }

private:
    NativeCall& slot(NativeArgSlot value) {
        record_.arguments[record_.argumentCount++] = value;
        return *this;
    }
    NativeCallRecord record_;
};

class SimWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_ = std::make_unique<sim::World>();
        sim::resetWorld(*world_);
        sim::buildTestGround(*world_);
        sim::setCurrentWorld(world_.get());
    }
    void TearDown() override { sim::setCurrentWorld(nullptr); }

    sim::World& world() { return *world_; }
    void runFrames(int frames, float dtS = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) sim::stepWorld(*world_, dtS);
    }
    void runSeconds(float seconds, float dtS = 1.0f / 60.0f) {
        runFrames(static_cast<int>(seconds / dtS + 0.5f), dtS);
    }
    // A car of the default build hanging high above the open ground.
    sim::Car* carInTheAir(float headingDeg = 0.0f) {
        sim::Car* car = sim::spawnPlayerInCar(*world_, "skyvette", {0.0f, -100.0f, 0.0f}, headingDeg);
        sim::placeCar(*car, {0.0f, -100.0f, 500.0f}, sim::headingQuat(headingDeg));
        return car;
    }

private:
    std::unique_ptr<sim::World> world_;
};

inline ::testing::AssertionResult near3(const Vec3& actual, const Vec3& expected, float tolerance) {
    const Vec3 d = actual - expected;
    if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                                         << tolerance << " of (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

}  // namespace simtest
