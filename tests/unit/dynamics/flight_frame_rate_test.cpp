// Flight must feel the same at any frame rate: the hold altitude, the hop
// height and the flip's full turn at 30, 60 and 144 frames per second.
#include <gtest/gtest.h>

#include "flight_world.h"

namespace {

using flight_test::FlightWorld;

constexpr float kTwoPi = 6.28318531f;
constexpr float kFrameRates[] = {30.0f, 60.0f, 144.0f};

// A tap at 7.5 m/s comes back down after about 2 x 7.5 / 9.8 = 1.53 s, so the two seconds stepped
// here hold the whole hop.
float hopPeak(float dt) {
    FlightWorld world;
    world.tapJump();
    float peak = 0.0f;
    for (int i = 0; i < static_cast<int>(2.0f / dt); ++i) {
        world.step(dt);
        peak = std::fmax(peak, world.car.position.z);
    }
    return peak;
}

float heldAltitude(float dt) {
    FlightWorld world;
    world.doubleTapJump();
    world.run(8.0f, dt);
    return world.car.position.z;
}

// The car climbs for a second, then holds where it stops.
float capturedAltitude(float dt) {
    FlightWorld world;
    world.doubleTapJump();
    world.run(3.0f, dt);
    world.controls.climbTrigger = 1.0f;
    world.run(1.0f, dt);
    world.controls.climbTrigger = 0.0f;
    world.run(6.0f, dt);
    return world.car.position.z;
}

float flipTurn(float dt) {
    FlightWorld world;
    world.car.position.z = 20.0f;
    world.step(dt);
    // One step has run since the car was lifted to 20 m, so the flight starts from kinematics that
    // already show it in the air. The hold is then set to 20 m by hand, and a second of flying
    // lets the car settle before the flip.
    enterFlight(world.state, world.kinematics, world.events, false);
    world.state.holdAltitude = 20.0f;
    world.run(1.0f, dt);
    // The hook clears itself after starting the flip; left in place, it would start another in the
    // next step.
    world.afterStep = [](FlightWorld& w, FlightInputs& in) {
        startFlip(w.state, 0.0f, 1.0f, in);
        w.afterStep = nullptr;
    };
    world.step(dt);
    float turned = 0.0f;
    // The six second cap turns a flip that doesn't finish into a wrong angle instead of an endless
    // loop.
    for (int i = 0; i < static_cast<int>(6.0f / dt) && world.state.maneuver != kManeuverNone; ++i) {
        turned -= world.car.angularVelocity.x * dt;  // a front flip turns nose down
        world.step(dt);
    }
    return turned;
}

// The tolerance is 5% of the expected value: 0.125 m for a 2.5 m hold, 0.31 rad for a full turn.
void expectSameAtEveryRate(float (*measure)(float), float expected, const char* what) {
    for (float rate : kFrameRates) {
        const float value = measure(1.0f / rate);
        EXPECT_NEAR(value, expected, 0.05f * expected) << what << " at " << rate << " fps";
    }
}

TEST(FrameRate, TheHopHeightIsTheSame) { expectSameAtEveryRate(hopPeak, 7.5f * 7.5f / 19.6f, "hop peak"); }

TEST(FrameRate, TheHoldAltitudeIsTheSame) { expectSameAtEveryRate(heldAltitude, 2.5f, "hold altitude"); }

TEST(FrameRate, TheCapturedHoldAltitudeIsTheSame) {
    // No formula gives this altitude, so the 60 fps run is the reference and the 30 and 144 fps
    // runs are held against it.
    const float at60 = capturedAltitude(1.0f / 60.0f);
    expectSameAtEveryRate(capturedAltitude, at60, "captured altitude");
}

TEST(FrameRate, TheFlipTurnsOneFullTurn) { expectSameAtEveryRate(flipTurn, kTwoPi, "flip turn"); }

}  // namespace
