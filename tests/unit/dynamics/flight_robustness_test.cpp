// Whatever the car does and the pilot presses, the flight controller keeps
// its state sane and asks only for finite changes within its budgets.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "flight_world.h"

namespace {

using flight_test::makeAxes;

// Feeds the flight controller random input and checks that what comes out stays bounded. Forty
// runs each draw their own settings and then take 600 frames, every one with a new car sample that
// has no link to the one before, so the controller meets jumps no real car would make. Flight
// state and gas tank live through a run, while forces and events start anew each frame. Button
// events go in before flightStep, flips and spins after it, and the checks follow once all of them
// have written to the state and the forces.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(FlightRobustness, RandomCarsAndControlsGiveFiniteRequestsAndValidModes) {
    // The seed is fixed, so a failing run/frame comes up again on a rerun. Adding or removing a
    // draw shifts every value after it.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> eventKind(0, 9);
    for (int run = 0; run < 40; ++run) {
        Settings settings;
        settings.spin.enabled = coin(random);
        settings.helix.enabled = coin(random);
        settings.catch_.auto_ = coin(random);
        settings.flight.airDrift = coin(random);
        settings.flight.rtKeepsFlying = coin(random);
        settings.input.airLB = coin(random);
        settings.hop.chargeMs = coin(random) ? 800 : 0;
        settings.hop.holdHover = coin(random);
        settings.flight.divePitchDeg = coin(random) ? 60.0f : 0.0f;
        settings.flight.attitudeSlewDeg = coin(random) ? 90.0f : 0.0f;
        settings.spin.groundEase = coin(random);
        FlightState state;
        GasTank gas;
        for (int frame = 0; frame < 600; ++frame) {
            // From 1 ms to 66.7 ms, or about 1000 down to 15 frames per second.
            const float dt = 0.001f + share(random) * 0.0657f;
            CarKinematics car;
            car.valid = true;
            car.dt = dt;
            car.axes = makeAxes(unit(random) * 180.0f, unit(random) * 90.0f, unit(random) * 180.0f);
            car.position = {unit(random) * 100.0f, unit(random) * 100.0f, share(random) * 50.0f};
            car.worldVelocity = {unit(random) * 40.0f, unit(random) * 40.0f, unit(random) * 30.0f};
            // Derived from the axes and the world velocity so that the two agree; the angular
            // velocity is drawn independently.
            car.localVelocity = toCarFrame(car.axes, car.worldVelocity);
            car.angularVelocity = {unit(random) * 10.0f, unit(random) * 10.0f, unit(random) * 10.0f};
            car.speed = vectorLength(car.worldVelocity);
            car.inAir = coin(random);
            // The second coin is drawn only on the ground, so frames differ in how many random
            // values they use.
            car.onAllWheels = !car.inAir && coin(random);
            car.groundValid = coin(random);
            // Runs from -1 to 29 m, so a car slightly below the ground is covered too. Unknown
            // ground gives 0, as in sampleToyCar.
            car.height = car.groundValid ? share(random) * 30.0f - 1.0f : 0.0f;
            FlightEvents events;
            ForceAccumulator forces;
            beginGasFrame(gas, settings);
            FlightInputs in = flight_test::armedFlightInputs(car, settings, events, gas, forces);
            // Arming drops out on frames 0, 97, 194 and so on, and permission on 0, 131, 262; both
            // are missing together only on frame 0. Flight is thus cut off and given back in the
            // middle of a run.
            in.armed = frame % 97 != 0;
            in.flightPermitted = frame % 131 != 0;
            in.controls = {unit(random), unit(random), share(random), share(random), coin(random) == 1,
                           coin(random) == 1, coin(random) == 1};
            in.boostHeld = coin(random);
            in.dash = coin(random);
            in.helixHeld = coin(random);
            in.jumpHeld = coin(random);
            // Either -1, which is FlightWorld's default, or 0 to 1.2, which goes past a full
            // fraction on purpose.
            in.holdFraction = coin(random) ? share(random) * 1.2f : -1.0f;
            in.lbPress = coin(random);
            in.stepDowns = coin(random);
            // Kinds 5 to 9 do nothing, so about half the frames carry no event.
            switch (eventKind(random)) {
                case 0: onJumpEvent(state, {kJumpPress, static_cast<uint32_t>(share(random) * 2000), coin(random) == 1}, in); break;
                case 1: onJumpEvent(state, {kJumpRelease, static_cast<uint32_t>(share(random) * 2000), false}, in); break;
                case 2: onJumpEvent(state, {kJumpDoubleTap, 100, false}, in); break;
                case 3: onLbPress(state, in); break;
                case 4: kickFlip(state, unit(random), unit(random), in); break;
                default: break;
            }
            flightStep(state, in);
            if (coin(random)) startFlip(state, unit(random), unit(random), in);
            if (coin(random)) startSpin(state, unit(random), coin(random) == 1, in);
            ASSERT_TRUE(finite(forces.linearDv)) << run << "/" << frame;
            ASSERT_TRUE(finite(forces.angularDv)) << run << "/" << frame;
            ASSERT_TRUE(finite(forces.carryOverDv)) << run << "/" << frame;
            ASSERT_TRUE(std::isfinite(forces.upwardRequestMps));
            // The mode must stay below kFlightModeCount, whereas kManeuverRighting is itself an
            // accepted value.
            ASSERT_GE(state.mode, kModeGround);
            ASSERT_LT(state.mode, kFlightModeCount);
            ASSERT_GE(state.maneuver, kManeuverNone);
            ASSERT_LE(state.maneuver, kManeuverRighting);
            ASSERT_TRUE(std::isfinite(state.holdAltitude));
            ASSERT_GE(state.throttleDisplay, 0.0f);
            ASSERT_LE(state.throttleDisplay, 1.0f + 1e-5f);
            // Unlike the throttle display, the tank gets no rounding margin: even a tiny step
            // outside 0 to 100 fails.
            ASSERT_GE(gas.amount, 0.0f);
            ASSERT_LE(gas.amount, 100.0f);
            // Every attitude helper keeps to 40 rad/s per second; flips and
            // spins add at most their own rate changes on top.
            ASSERT_LT(vectorLength(forces.angularDv), 200.0f);
        }
    }
}

}  // namespace
