// Flips, kick-flips, spins and the helix in the toy world.
#include <gtest/gtest.h>

#include "flight_world.h"

namespace {

using flight_test::FlightWorld;
using flight_test::makeAxes;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kTwoPi = 6.28318531f;

// A car 20 m up, in FLIGHT and holding there.
void flyHigh(FlightWorld& world) {
    world.car.position.z = 20.0f;
    world.step(kDt);
    FlightInputs in = world.makeInputs();
    enterFlight(world.state, world.kinematics, world.events, false);
    // Set after enterFlight, so the hold is at exactly 20 m whatever altitude was stored on entry.
    // The second that follows lets the car settle before a test starts its stunt.
    world.state.holdAltitude = 20.0f;
    world.run(1.0f, kDt);
    (void)in;
}

// Calls startFlip with the stick in the next frame, after the flight step.
void askFlip(FlightWorld& world, float x, float y) {
    // The hook clears itself, so the flip is asked for in one frame only and cannot start again
    // when the first one ends.
    world.afterStep = [x, y](FlightWorld& w, FlightInputs& in) {
        startFlip(w.state, x, y, in);
        w.afterStep = nullptr;
    };
}

// ---- Flips ----

TEST(Flip, TheStickPicksTheDirection) {
    struct Case {
        float x, y;
        int32_t direction;
        int32_t axis;
        float sign;
    };
    // The larger stick axis decides between roll and pitch: at (-0.8, 0.5) the 0.8 wins, so the
    // car rolls left although the stick also points forward. The sign is the sense of rotation
    // about the car's own axis, where a front flip is negative pitch and a back flip positive.
    const Case cases[] = {
        {0.0f, 0.0f, kFlipRollRight, kFlipAxisRoll, 1.0f},  // centred rolls right
        {1.0f, 0.2f, kFlipRollRight, kFlipAxisRoll, 1.0f},
        {-0.8f, 0.5f, kFlipRollLeft, kFlipAxisRoll, -1.0f},
        {0.2f, 0.9f, kFlipFront, kFlipAxisPitch, -1.0f},
        {0.1f, -0.9f, kFlipBack, kFlipAxisPitch, 1.0f},
    };
    for (const Case& c : cases) {
        // Each row gets its own world, so a running flip or spent gas from one row cannot affect
        // the next.
        FlightWorld world;
        flyHigh(world);
        askFlip(world, c.x, c.y);
        world.step(kDt);
        EXPECT_EQ(world.state.maneuver, kManeuverFlip) << c.x << "," << c.y;
        EXPECT_EQ(world.state.flip.direction, c.direction);
        EXPECT_EQ(world.state.flip.axis, c.axis);
        EXPECT_FLOAT_EQ(world.state.flip.sign, c.sign);
        EXPECT_TRUE(world.state.flip.startedInFlight);
        EXPECT_TRUE(world.events.flip);
        EXPECT_EQ(world.events.flipDirection, c.direction);
    }
}

TEST(Flip, OnTheGroundDoesNothingAndTakesNoGas) {
    FlightWorld world;
    askFlip(world, 1.0f, 0.0f);
    // Without flyHigh the car is still standing, which is what makes startFlip do nothing here.
    // The tank begins at 100, so an unchanged amount shows that the refusal comes before any
    // charge.
    world.step(kDt);
    EXPECT_EQ(world.state.maneuver, kManeuverNone);
    EXPECT_FLOAT_EQ(world.gas.amount, 100.0f);
}

TEST(Flip, WithoutGasIsRefused) {
    FlightWorld world;
    flyHigh(world);
    // Lowered after flyHigh, so the flight is already established and the flip's price is the only
    // thing that can stop it.
    world.gas.amount = 5.0f;
    askFlip(world, 1.0f, 0.0f);
    world.step(kDt);
    EXPECT_EQ(world.state.maneuver, kManeuverNone);
    EXPECT_TRUE(world.events.notEnoughGas);
}

// What flyFlip measured. Turn and rate are counted positive in the direction the flip was meant to
// go, so the same limits serve all four directions.
struct FlipRun {
    float turnedRad = 0.0f;  // about the flip axis, over rotation and levelling
    float peakRateRadS = 0.0f;
    bool levelled = false;
    bool rateWithinBraking = true;  // near the end the rate stays under sqrt(2 a remaining)
};

// Flies a flip from FLIGHT and measures it.
FlipRun flyFlip(FlightWorld& world, float x, float y, float dt) {
    FlipRun run;
    askFlip(world, x, y);
    world.step(dt);
    // Axis and sign are read after the step, because askFlip starts the flip inside it.
    const int32_t axis = world.state.flip.axis;
    const float sign = world.state.flip.sign;
    // The loop stops after 6 s of simulated time, 360 frames at 1/60 s, so a flip that never
    // finishes shows up as not levelled.
    for (int i = 0; i < static_cast<int>(6.0f / dt) && world.state.maneuver != kManeuverNone; ++i) {
        // Pitch is the rate about x and roll the rate about y. Multiplying by the sign makes a
        // correct turn positive: a front flip at -7 rad/s with sign -1 counts as +7.
        const float rate = (axis == kFlipAxisPitch ? world.car.angularVelocity.x : world.car.angularVelocity.y) * sign;
        run.turnedRad += rate * dt;
        run.peakRateRadS = std::fmax(run.peakRateRadS, rate);
        const float remaining = kTwoPi - run.turnedRad;
        // A turn that brakes at 25 rad/s^2 can stop in the remaining angle only below sqrt(2 * 25
        // * remaining). With 0.5 rad left that is 5 rad/s, and the allowance of 1 makes the limit
        // 6. From 1 rad upwards the root exceeds 7, above the 6.98 rad/s peak the flips are tested
        // for, so checking earlier would show nothing.
        if (remaining < 1.0f && remaining > 0.1f && rate > std::sqrt(2.0f * 25.0f * remaining) + 1.0f) {
            run.rateWithinBraking = false;
        }
        world.step(dt);
    }
    // An up.z above 0.99 puts the car within about 8 degrees of level. The maneuver must also be
    // over, so running out of time does not count as levelled.
    run.levelled = world.state.maneuver == kManeuverNone && world.car.axes.up.z > 0.99f;
    return run;
}

TEST(Flip, TurnsOneFullTurnAtTheBrakedRateAndLevels) {
    const float directions[][2] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};
    for (const auto& d : directions) {
        FlightWorld world;
        flyHigh(world);
        const FlipRun run = flyFlip(world, d[0], d[1], kDt);
        EXPECT_NEAR(run.turnedRad, kTwoPi, 0.05f * kTwoPi) << d[0] << "," << d[1];
        // One turn in 0.9 s is 6.98 rad/s, and 5% either way accepts 6.63 to 7.33. The bound
        // catches a flip that is too slow as well as one that overshoots its rate.
        EXPECT_NEAR(run.peakRateRadS, kTwoPi / 0.9f, 0.05f * kTwoPi / 0.9f);
        EXPECT_TRUE(run.rateWithinBraking);
        EXPECT_TRUE(run.levelled);
        EXPECT_EQ(world.state.mode, kModeFlight);
    }
}

TEST(Flip, FromAHopPopsTheCarUp) {
    FlightWorld world;
    world.tapJump();
    world.step(kDt);
    world.run(0.3f, kDt);
    ASSERT_TRUE(world.kinematics.inAir);
    const float vzBefore = world.car.velocity.z;
    askFlip(world, 1.0f, 0.0f);
    world.step(kDt);
    ASSERT_EQ(world.state.maneuver, kManeuverFlip);
    EXPECT_FALSE(world.state.flip.startedInFlight);
    EXPECT_EQ(world.state.mode, kModeHop);
    // The pop may still be waiting as a request when the step ends, so it is added to the current
    // speed before comparing with the speed before the flip.
    EXPECT_GT(world.forces.upwardRequestMps + world.car.velocity.z, vzBefore);
    // Started from a hop, the flip leaves the car without flight, so it must finish turning and
    // land on its own within this time.
    world.run(3.0f, kDt);
    EXPECT_EQ(world.state.maneuver, kManeuverNone);
    EXPECT_EQ(world.state.mode, kModeGround);
}

TEST(Flip, WithCatchHoverTheFlipStartsFlight) {
    FlightWorld world;
    // This setting is the one difference from the hop test above: there the flip stays in the hop,
    // here the same request switches to flight.
    world.settings.hop.catchHover = true;
    world.tapJump();
    world.step(kDt);
    world.run(0.3f, kDt);
    askFlip(world, 0.0f, 1.0f);
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFlight);
    EXPECT_EQ(world.state.maneuver, kManeuverFlip);
    EXPECT_TRUE(world.events.flightOn);
}

// ---- Kick-flips ----

TEST(KickFlip, FlipsAStandingCar) {
    FlightWorld world;
    world.step(kDt);
    // The kick-flip is asked before the flight step, so the jump and the flip both show up in the
    // state and events of this one frame.
    world.beforeStep = [](FlightWorld& w, FlightInputs& in) {
        kickFlip(w.state, 0.0f, -1.0f, in);
        w.beforeStep = nullptr;
    };
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeHop);
    EXPECT_EQ(world.state.maneuver, kManeuverFlip);
    EXPECT_EQ(world.state.flip.direction, kFlipBack);
    EXPECT_TRUE(world.events.kickFlip);
    EXPECT_TRUE(world.events.flip);
    EXPECT_TRUE(world.logged("Kick-flip BACK FLIP"));
    EXPECT_TRUE(world.logged("Flip BACK FLIP"));
    // The regenGround term is multiplied by zero and adds nothing. The expected amount is 100 less
    // one flip price, so the kick-flip and the flip it starts are paid for together.
    EXPECT_FLOAT_EQ(world.gas.amount, 100.0f - world.settings.gas.flip + world.settings.gas.regenGround * 0.0f);
    float turned = 0.0f;
    for (int i = 0; i < 300 && world.state.maneuver != kManeuverNone; ++i) {
        // No sign is needed here, because a back flip turns positively about x.
        turned += world.car.angularVelocity.x * kDt;
        world.step(kDt);
    }
    // Four fifths of a turn, about 5.03 rad, is enough to tell a real flip from a car that merely
    // hopped and rocked.
    EXPECT_GT(turned, 0.8f * kTwoPi);
    world.run(2.0f, kDt);
    EXPECT_EQ(world.state.mode, kModeGround);
}

TEST(KickFlip, IsDroppedInTheAirTiltedOrDuringTheCooldown) {
    // Variant 0 lifts the car to 3 m, 1 tilts it by 40 degrees and 2 leaves a second of cooldown.
    // Each breaks a single condition, so a failure names the one that was not respected.
    for (int variant = 0; variant < 3; ++variant) {
        FlightWorld world;
        if (variant == 0) world.car.position.z = 3.0f;
        if (variant == 1) world.car.axes = makeAxes(0, 0, 40);
        if (variant == 2) world.state.cooldownS = 1.0f;
        // The hook does not clear itself, which makes no difference as the world takes a single
        // step here.
        world.beforeStep = [](FlightWorld& w, FlightInputs& in) { kickFlip(w.state, 1.0f, 0.0f, in); };
        world.step(kDt);
        EXPECT_EQ(world.state.maneuver, kManeuverNone) << variant;
        EXPECT_FALSE(world.events.kickFlip) << variant;
        EXPECT_FLOAT_EQ(world.gas.amount, 100.0f) << variant;
    }
}

// ---- Spins ----

struct SpinRun {
    float turnedRad = 0.0f;
    Vec3 velocityAfter;
    bool ended = false;
};

// Starts a spin from the hook after the flight step, then steps until the spin ends or the given
// seconds run out. Direction is +1 for right and -1 for left.
SpinRun flySpin(FlightWorld& world, float direction, bool trickHeld, float seconds) {
    SpinRun run;
    world.afterStep = [direction, trickHeld](FlightWorld& w, FlightInputs& in) {
        startSpin(w.state, direction, trickHeld, in);
        w.afterStep = nullptr;
    };
    world.step(kDt);
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
        // A right turn is a negative yaw rate, so the minus makes the sum grow for either
        // direction: right at -6 rad/s gives -1 * -6 = +6. The rate is the one left by the step
        // before, and is added before the next step changes it.
        run.turnedRad += -direction * world.car.angularVelocity.z * kDt;
        world.step(kDt);
        if (!world.state.spin.running) {
            // Tells a spin that finished by itself from one that was cut off by the time limit.
            run.ended = true;
            break;
        }
    }
    run.velocityAfter = world.car.velocity;
    return run;
}

TEST(Spin, ATurnSpinTurnsItsVelocityWithTheCar) {
    FlightWorld world;
    world.settings.spin.enabled = true;
    world.settings.spin.mode = kSpinKindTurn;
    flyHigh(world);
    // The velocity is set after flyHigh, along the way the car faces, so a half turn must take it
    // from +y to -y.
    world.car.velocity = {0.0f, 10.0f, 0.0f};
    const SpinRun run = flySpin(world, 1.0f, false, 3.0f);
    EXPECT_TRUE(run.ended);
    EXPECT_NEAR(run.turnedRad, 3.14159f, 0.1f);
    // Half a turn: the car faces -y and so does its velocity.
    EXPECT_LT(world.car.axes.forward.y, -0.95f);
    EXPECT_LT(run.velocityAfter.y, 0.0f);
    EXPECT_TRUE(world.logged("Spin 180 right"));
}

TEST(Spin, ASlideSpinKeepsTheVelocityAndNowMovesBackwards) {
    FlightWorld world;
    world.settings.spin.enabled = true;
    world.settings.spin.mode = kSpinKindSlide;
    flyHigh(world);
    world.car.velocity = {0.0f, 10.0f, 0.0f};
    const SpinRun run = flySpin(world, -1.0f, false, 3.0f);
    EXPECT_TRUE(run.ended);
    EXPECT_NEAR(run.turnedRad, 3.14159f, 0.1f);
    // The slide spin leaves the travel alone: at least 8 of the 10 m/s along +y remain while the
    // car has turned half round, so the speed along its own nose becomes negative.
    EXPECT_GT(run.velocityAfter.y, 8.0f);
    EXPECT_LT(dot(world.car.velocity, world.car.axes.forward), -8.0f);  // backwards
    EXPECT_TRUE(world.logged("Spin 180 left"));
}

TEST(Spin, TheTrickButtonAsksForA360AndShowSpinsThreeHalves) {
    struct Case {
        int32_t mode;
        bool trick;
        float angle;
        const char* line;
    };
    // The first row gets its full turn from the trick button in turn mode. The second gets one and
    // a half turns, 3 pi, from the show mode without the button.
    const Case cases[] = {
        {kSpinKindTurn, true, kTwoPi, "Spin 360 right"},
        {kSpinKindShow, false, 3.0f * 3.14159265f, "Spin 540 right"},
    };
    for (const Case& c : cases) {
        FlightWorld world;
        world.settings.spin.enabled = true;
        world.settings.spin.mode = c.mode;
        flyHigh(world);
        const SpinRun run = flySpin(world, 1.0f, c.trick, 5.0f);
        EXPECT_TRUE(run.ended) << c.line;
        EXPECT_NEAR(run.turnedRad, c.angle, 0.1f) << c.line;
        EXPECT_TRUE(world.logged(c.line)) << c.line;
    }
}

TEST(Spin, IsRefusedWithoutTakingGasWhileTiltedOrDisabled) {
    for (int variant = 0; variant < 3; ++variant) {
        FlightWorld world;
        // Variant 0 switches the feature off, 1 tilts the car and 2 leaves a cooldown. The other
        // two variants keep the feature on, so that their own condition is what refuses the spin.
        world.settings.spin.enabled = variant != 0;
        flyHigh(world);
        if (variant == 1) world.car.axes = makeAxes(0, 0, 40);
        if (variant == 2) world.state.spin.cooldownS = 5.0f;
        // Read after flyHigh, since the flight may already have used gas; only a change caused by
        // startSpin matters here.
        const float gas = world.gas.amount;
        // The tilt is written straight to the car and no step follows, so the sample is taken
        // again by hand. Otherwise the inputs would describe the level car of the last step.
        world.kinematics = flight_test::sampleToyCar(world.car, kDt);
        FlightInputs in = world.makeInputs();
        startSpin(world.state, 1.0f, false, in);
        EXPECT_FALSE(world.state.spin.running) << variant;
        EXPECT_FLOAT_EQ(world.gas.amount, gas) << variant;
    }
}

TEST(Spin, TheKeyboardSchemeExtendsASpinAskedAgainSoon) {
    FlightWorld world;
    world.settings.spin.enabled = true;
    world.settings.input.aerialScheme = 3;
    flyHigh(world);
    world.afterStep = [](FlightWorld& w, FlightInputs& in) {
        startSpin(w.state, 1.0f, false, in);
        w.afterStep = nullptr;
    };
    world.step(kDt);
    world.run(0.1f, kDt);
    world.kinematics = flight_test::sampleToyCar(world.car, kDt);
    FlightInputs in = world.makeInputs();
    // Taken once the first spin has been paid for, so an equal amount afterwards shows that the
    // extension is free.
    const float gas = world.gas.amount;
    startSpin(world.state, 1.0f, false, in);
    // The second request does not start another spin but stretches the running one to a full turn
    // lasting 1.0 s.
    EXPECT_NEAR(world.state.spin.angleRad, kTwoPi, 1e-4f);
    EXPECT_NEAR(world.state.spin.durationS, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(world.gas.amount, gas);
}

TEST(Spin, OnTheGroundWithEaseEndsOnlyWhenNearlyStill) {
    FlightWorld world;
    world.settings.spin.enabled = true;
    world.settings.spin.groundEase = true;
    world.settings.spin.liftG = 0.0f;
    world.step(kDt);
    const SpinRun run = flySpin(world, 1.0f, false, 5.0f);
    EXPECT_TRUE(run.ended);
    // The eased rate cannot turn back, so a car without tyre grip (this
    // world) runs a little past the half turn.
    EXPECT_NEAR(run.turnedRad, 3.14159f, 0.3f);
    // The eased spin may only end once the yaw rate is small, 0.6 rad/s, with 0.2 of slack for the
    // frame in which it ends.
    EXPECT_LT(std::fabs(world.car.angularVelocity.z), 0.6f + 0.2f);
    // Easing stretches the spin: 1.8 * 0.5 s gives at least 0.9 s. The world's time also includes
    // the one step taken before the spin.
    EXPECT_GE(world.time, 1.8f * 0.5f);
}

TEST(Spin, IsCancelledWhenAFlipStarts) {
    FlightWorld world;
    world.settings.spin.enabled = true;
    flyHigh(world);
    world.afterStep = [](FlightWorld& w, FlightInputs& in) {
        startSpin(w.state, 1.0f, false, in);
        w.afterStep = nullptr;
    };
    world.step(kDt);
    ASSERT_TRUE(world.state.spin.running);
    // The maneuver is set directly and startFlip is never called, so the cancelling must come from
    // the flight step noticing the maneuver.
    world.state.maneuver = kManeuverFlip;
    world.step(kDt);
    EXPECT_FALSE(world.state.spin.running);
}

// ---- Helix ----

TEST(Helix, ClimbsInABankedTurnAndDropsOnRelease) {
    FlightWorld world;
    world.settings.helix.enabled = true;
    world.tapJump();
    world.step(kDt);
    world.run(0.2f, kDt);
    world.helixHeld = true;
    world.controls.stickX = 1.0f;  // to the right
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFlight);
    EXPECT_TRUE(world.state.helix.running);
    // A right-hand helix is -1, matching the negative yaw rate of a right turn.
    EXPECT_FLOAT_EQ(world.state.helix.direction, -1.0f);
    EXPECT_TRUE(world.events.burst);
    // The direction is taken when the helix starts. With the stick centred again, the 3 s that
    // follow must keep the same turn.
    world.controls.stickX = 0.0f;
    world.run(3.0f, kDt);
    EXPECT_GT(world.car.velocity.z, 5.0f);
    // 200 degrees a second is 3.49 rad/s, negative because the turn is to the right.
    EXPECT_NEAR(world.car.angularVelocity.z, -200.0f * 3.14159f / 180.0f, 0.5f);
    // The car's right side must point downwards, but not straight down: a z between -0.9 and -0.2
    // is a bank of roughly 12 to 64 degrees.
    EXPECT_GT(world.car.axes.right.z, -0.9f);
    EXPECT_LT(world.car.axes.right.z, -0.2f);  // banked right
    // Letting go ends in freefall on the very next step, not in a hover, and the reason is kept
    // for the log line.
    world.helixHeld = false;
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFreefall);
    EXPECT_FALSE(world.state.helix.running);
    EXPECT_STREQ(world.events.reason, "spiral release");
    EXPECT_TRUE(world.logged("Flight OFF: spiral release"));
}

TEST(Helix, RunningDryDropsTheCar) {
    FlightWorld world;
    world.settings.helix.enabled = true;
    flyHigh(world);
    world.helixHeld = true;
    world.step(kDt);
    ASSERT_TRUE(world.state.helix.running);
    // Set only after the helix is running, so this tests gas running out during the climb and not
    // a refused start.
    world.gas.amount = 0.05f;
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFreefall);
    EXPECT_STREQ(world.events.reason, "gas empty");
    // No upward push may be left over for later frames, or the car would go on being lifted after
    // the drop.
    EXPECT_EQ(world.forces.upwardFramesLeft, 0);
}

}  // namespace
