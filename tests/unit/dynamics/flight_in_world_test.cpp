// The flight controller in the simulated game: the car sampled through the
// natives, the controllers run, the pushes issued with APPLY_FORCE_TO_CAR
// through the native sink, and the world stepped before every frame. The
// same flights at 30, 60 and 144 frames per second must come out alike.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "dynamics/flight.h"
#include "dynamics/stunts.h"
#include "sim/sim_math.h"
#include "support/controllers_in_world.h"
#include "unit/sim/sim_test_support.h"

namespace {

constexpr float kTwoPi = 6.28318531f;

class FlightInWorld : public simtest::SimWorldTest, protected controllers_in_world::FlightRig {
protected:
    void SetUp() override {
        simtest::SimWorldTest::SetUp();
        ASSERT_TRUE(resolveNatives());
        useCar(sim::spawnPlayerInCar(world(), "skyvette", {0.0f, -100.0f, 0.0f}, 0.0f));
    }

    // One frame as the frame update runs it: the game's step, the sample,
    // the jump events, flightStep, the stunt request, gas, applyForces.
    void frame(float dt) {
        sim::stepWorld(world(), dt);
        flightFrame(
            dt,
            [this](FlightInputs& in) {
                if (pendingJump) onJumpEvent(state, *pendingJump, in);
                pendingJump = nullptr;
            },
            [this](FlightInputs& in) {
                if (afterStep) afterStep(in);
                afterStep = nullptr;
            });
    }
    void run(float seconds, float dt, const std::function<void()>& each = nullptr) {
        for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i) {
            frame(dt);
            if (each) each();
        }
    }
    float carZ() const { return sim::carOrigin(*car).z; }

    const JumpEvent* pendingJump = nullptr;
    std::function<void(FlightInputs&)> afterStep;
};

const JumpEvent kTap{kJumpPress, 100, false};
const JumpEvent kDoubleTap{kJumpDoubleTap, 100, false};
const float kFrameRates[] = {30.0f, 60.0f, 144.0f};

// The upward request is complete once the frame's sampled vertical speed
// reaches UpDv, and that sample already carries the last step's gravity:
// the car leaves at about UpDv + g dt, so the hop is a little higher at low
// frame rates (2.92 m at 144 fps, 3.13 m at 30 fps).
TEST_F(FlightInWorld, AHopRisesAboutUpDvSquaredOver2g) {
    float lowest = 1e9f;
    float highest = 0.0f;
    for (float rate : kFrameRates) {
        SetUp();
        const float dt = 1.0f / rate;
        run(1.0f, dt);
        const float startZ = carZ();
        pendingJump = &kTap;
        float peak = startZ;
        run(2.5f, dt, [&] { peak = std::fmax(peak, carZ()); });
        const float rise = peak - startZ;
        const float launchMps = settings.hop.upDv + sim::kGravityMps2 * dt;
        EXPECT_NEAR(rise, launchMps * launchMps / 19.6f, 0.03f * rise) << rate << " fps";
        EXPECT_EQ(state.mode, kModeGround) << rate << " fps";
        lowest = std::fmin(lowest, rise);
        highest = std::fmax(highest, rise);
    }
    EXPECT_LT(highest / lowest, 1.08f);
}

TEST_F(FlightInWorld, ADoubleTapFromAStandstillHolds2Point5MetresUpAtEveryFrameRate) {
    for (float rate : kFrameRates) {
        SetUp();
        const float dt = 1.0f / rate;
        run(1.0f, dt);
        const float startZ = carZ();
        pendingJump = &kDoubleTap;
        run(8.0f, dt);
        EXPECT_EQ(state.mode, kModeFlight) << rate << " fps";
        EXPECT_NEAR(carZ() - startZ, 2.5f, 0.05f * 2.5f) << rate << " fps";
        // Sampled at the end of a gravity step, a hovering car reads about
        // -g dt / 2.
        EXPECT_NEAR(kinematics.worldVelocity.z, -0.5f * sim::kGravityMps2 * dt, 0.03f) << rate << " fps";
    }
}

TEST_F(FlightInWorld, AFlipTurnsOneFullTurnAndLevelsAtEveryFrameRate) {
    for (float rate : kFrameRates) {
        SetUp();
        const float dt = 1.0f / rate;
        run(0.5f, dt);
        pendingJump = &kDoubleTap;
        run(0.5f, dt);
        state.holdAltitude = carZ() + 15.0f;
        run(5.0f, dt);
        ASSERT_EQ(state.mode, kModeFlight);
        afterStep = [this](FlightInputs& in) { startFlip(state, 0.0f, -1.0f, in); };
        frame(dt);
        ASSERT_EQ(state.maneuver, kManeuverFlip) << rate << " fps";
        float turned = 0.0f;
        int frames = 0;
        while (state.maneuver != kManeuverNone && frames < static_cast<int>(6.0f / dt)) {
            frame(dt);
            turned += kinematics.angularVelocity.x * dt;  // a back flip raises the nose
            ++frames;
        }
        EXPECT_NEAR(turned, kTwoPi, 0.05f * kTwoPi) << rate << " fps";
        EXPECT_GT(kinematics.axes.up.z, 0.99f) << rate << " fps";
    }
}

TEST_F(FlightInWorld, ADroppedCarIsCaughtAndLandsSoftly) {
    const float dt = 1.0f / 60.0f;
    run(0.5f, dt);
    pendingJump = &kDoubleTap;
    run(0.5f, dt);
    state.holdAltitude = carZ() + 25.0f;
    run(8.0f, dt);
    ASSERT_EQ(state.mode, kModeFlight);
    pendingJump = &kDoubleTap;
    frame(dt);
    EXPECT_EQ(state.mode, kModeFreefall);
    bool caught = false;
    float sinkAtTouchdown = 0.0f;
    bool wasInAir = true;
    run(10.0f, dt, [&] {
        caught = caught || state.mode == kModeCatch;
        if (wasInAir && !kinematics.inAir) sinkAtTouchdown = std::fmax(sinkAtTouchdown, -kinematics.worldVelocity.z);
        wasInAir = kinematics.inAir;
    });
    EXPECT_TRUE(caught);
    EXPECT_EQ(state.mode, kModeGround);
    EXPECT_LT(sinkAtTouchdown, settings.cushion.touchdownSpeed + 1.5f);
}

}  // namespace
