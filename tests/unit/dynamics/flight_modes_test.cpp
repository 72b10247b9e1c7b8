// The flight controller's modes in the toy world: hops and their charge,
// flight starts, bursts, drops and catches, landings, gas.
#include <gtest/gtest.h>

#include "dynamics/flight_modes.h"
#include "flight_world.h"

namespace {

using flight_test::FlightWorld;

constexpr float kDt = 1.0f / 60.0f;

// Highest world z the car reaches within `seconds`.
float peakHeight(FlightWorld& world, float seconds) {
    // Starts from the present height, so a car that only falls reports where it began.
    float peak = world.car.position.z;
    const int frames = static_cast<int>(seconds / kDt);
    for (int i = 0; i < frames; ++i) {
        world.step(kDt);
        peak = std::fmax(peak, world.car.position.z);
    }
    return peak;
}

// ---- Hops ----

TEST(Hop, APressOnTheGroundHopsAndLandsBack) {
    FlightWorld world;
    world.step(kDt);
    world.tapJump();
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeHop);
    EXPECT_TRUE(world.events.hop);
    // Set by the event, then counted down by this frame's preamble.
    EXPECT_FLOAT_EQ(world.state.cooldownS, world.settings.hop.cooldown - kDt);
    EXPECT_FLOAT_EQ(world.gas.amount, 100.0f - world.settings.gas.hop);
    EXPECT_TRUE(world.logged("Hop"));
    // UpDv 7.5 m/s rises 7.5^2 / 19.6 = 2.87 m.
    const float peak = peakHeight(world, 1.0f);
    EXPECT_NEAR(peak, 7.5f * 7.5f / 19.6f, 0.12f);
    // The hop takes about 2 x 7.5 / 9.8 = 1.53 s, so the landing is still ahead after the one
    // second spent in peakHeight. The events describe a single step, which is why landed has to be
    // looked for step by step.
    EXPECT_TRUE(world.runUntil(2.0f, kDt, [](const FlightWorld& w) { return w.events.landed; }));
    EXPECT_EQ(world.state.mode, kModeGround);
    EXPECT_TRUE(world.logged("Landed"));
}

TEST(Hop, APressDuringTheCooldownDoesNothingTheNextOneHops) {
    FlightWorld world;
    // Longer than the 1.53 s the hop takes, so the car is back on the ground with the cooldown
    // still running and nothing but the cooldown can refuse the second tap.
    world.settings.hop.cooldown = 3.0f;
    world.tapJump();
    world.step(kDt);
    ASSERT_TRUE(world.runUntil(3.0f, kDt, [](const FlightWorld& w) { return w.state.mode == kModeGround; }));
    const float gasAfterFirst = world.gas.amount;
    world.tapJump();
    world.step(kDt);
    EXPECT_FALSE(world.events.hop);
    EXPECT_EQ(world.state.mode, kModeGround);
    // The refused tap must cost nothing; the tank may have gained some units meanwhile, so an
    // exact match would be wrong.
    EXPECT_GE(world.gas.amount, gasAfterFirst);
    // About 1.5 s of hop plus these 1.5 s get past the 3 s cooldown.
    world.run(1.5f, kDt);
    world.tapJump();
    world.step(kDt);
    EXPECT_TRUE(world.events.hop);
}

// The speed grows in a straight line with the time held: 5 + (7.5 - 5) x 500 / 1000 = 6.25 m/s.
// Holding for 2000 ms counts as the full 1000 ms.
TEST(Hop, TheChargeSetsTheHopSpeed) {
    struct Case {
        int32_t chargeMs;
        uint32_t heldMs;
        float expectedMps;
    };
    // UpDv 7.5, MinUpDv 5 for a visible spread.
    const Case cases[] = {
        {0, 900, 7.5f},     // no charge: every hop is UpDv
        {1000, 0, 5.0f},    // a press starts at min(MinUpDv, UpDv)
        {1000, 500, 6.25f}, // half way
        {1000, 2000, 7.5f}, // full
    };
    for (const Case& c : cases) {
        FlightWorld world;
        world.settings.hop.chargeMs = c.chargeMs;
        world.settings.hop.minUpDv = 5.0f;
        world.tapJump(c.heldMs);
        world.step(kDt);
        EXPECT_NEAR(world.state.hopSpeedMps, c.expectedMps, 1e-4f) << c.chargeMs << " " << c.heldMs;
        // The first frame gives 3 m/s whatever the hop speed, less one frame of gravity: about 3 -
        // 9.8 / 60 = 2.84 m/s. The rest of the hop speed follows in later frames.
        EXPECT_NEAR(world.car.velocity.z, 3.0f - flight_test::kGravity * kDt, 1e-3f);  // budget of one frame
    }
}

TEST(Hop, AHeldChargeTopsTheHopUpTowardUpDv) {
    FlightWorld world;
    world.settings.hop.chargeMs = 1000;
    world.settings.hop.minUpDv = 5.0f;
    // A held button needs three things set together here: the held flag, the hold fraction and the
    // press event.
    world.jumpHeld = true;
    world.holdFraction = 0.0f;
    world.jumpEvents.push_back({kJumpPress, 0, true});
    world.step(kDt);
    ASSERT_TRUE(world.state.chargeRunning);
    float peak = 0.0f;
    for (int i = 0; i < 90; ++i) {
        // With a charge time of 1000 ms the fraction equals the seconds since the press, and it
        // stops at 1. The 90 frames last 1.5 s, so the charge is complete before they end.
        world.holdFraction = std::fmin(1.0f, world.time);
        world.step(kDt);
        peak = std::fmax(peak, world.car.position.z);
    }
    // The hop grows toward a 7.5 m/s hop: apex 2.87 m (a 5 m/s hop alone reaches 1.28 m).
    EXPECT_GT(peak, 2.4f);
    EXPECT_LT(peak, 3.0f);
    EXPECT_NEAR(world.state.chargedHopSpeedMps, 7.5f, 1e-3f);
    // The release is given both ways, as the polled state (a fraction of -1 means not held) and as
    // an event, and it ends the charge.
    world.jumpHeld = false;
    world.holdFraction = -1.0f;
    world.jumpEvents.push_back({kJumpRelease, 1500, false});
    world.step(kDt);
    EXPECT_FALSE(world.state.chargeRunning);
}

TEST(Hop, IsRefusedWithoutEnoughGasAndTheTankKeepsItsUnits) {
    FlightWorld world;
    // Less than a hop costs, but not zero, so the test can tell a refusal from a tank that was
    // emptied.
    world.gas.amount = 7.0f;
    // The event is handed over directly, without a step, so no regeneration can blur the exact gas
    // check. That also means the kinematics must be sampled by hand first. The full step further
    // down is what brings out the message and the log line.
    world.kinematics = flight_test::sampleToyCar(world.car, kDt);
    FlightInputs in = world.makeInputs();
    onJumpEvent(world.state, {kJumpPress, 100, false}, in);
    EXPECT_FLOAT_EQ(world.gas.amount, 7.0f);
    EXPECT_TRUE(world.events.notEnoughGas);
    world.tapJump();
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeGround);
    EXPECT_TRUE(world.events.notEnoughGas);
    EXPECT_FALSE(world.events.hop);
    EXPECT_TRUE(world.shown("Not enough gas"));
    EXPECT_TRUE(world.logged("Refused: not enough gas"));
}

// With no push the car stays on its wheels, so there is no touchdown to end the hop. The mode
// still has to return to ground by itself, or later presses would find the controller stuck in a
// hop.
TEST(Hop, ANeverLiftedHopReturnsToGround) {
    FlightWorld world;
    world.settings.hop.upDv = 0.0f;
    world.settings.hop.forwardDv = 0.0f;
    world.tapJump();
    world.step(kDt);
    ASSERT_EQ(world.state.mode, kModeHop);
    EXPECT_TRUE(world.runUntil(1.5f, kDt, [](const FlightWorld& w) { return w.state.mode == kModeGround; }));
}

TEST(Hop, IgnoredWhileDisarmed) {
    FlightWorld world;
    world.armed = false;
    world.tapJump();
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeGround);
    // A disarmed controller must not charge for a press it ignores.
    EXPECT_FLOAT_EQ(world.gas.amount, 100.0f);
}

// ---- Flight start ----

TEST(FlightStart, ADoubleTapFromAStandstillHolds2Point5MetresUp) {
    FlightWorld world;
    world.doubleTapJump();
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFlight);
    EXPECT_NEAR(world.state.holdAltitude, 2.5f, 1e-5f);
    EXPECT_TRUE(world.shown("Flight ON - double tap to DROP"));
    EXPECT_TRUE(world.logged("Flight ON"));
    world.run(6.0f, kDt);
    EXPECT_EQ(world.state.mode, kModeFlight);
    EXPECT_NEAR(world.car.position.z, 2.5f, 0.05f);
    EXPECT_NEAR(world.car.velocity.z, 0.0f, 0.05f);
    // Hovering costs gas too, even with no trigger pressed.
    EXPECT_LT(world.gas.amount, 100.0f);
}

TEST(FlightStart, ADoubleTapAfterAHopHoldsTheTopOfTheRise) {
    FlightWorld world;
    world.tapJump();
    world.step(kDt);
    // A quarter of a second in, the car is at roughly 1.57 m and still rising at about 5.05 m/s.
    world.run(0.25f, kDt);
    ASSERT_TRUE(world.kinematics.inAir);
    // Height plus v^2 / 2g, here about 1.57 + 1.30 = 2.87 m. It has to be worked out before the
    // double tap, because flight changes the speed it rests on.
    const float top = world.car.position.z + world.car.velocity.z * world.car.velocity.z / 19.6f;
    world.doubleTapJump();
    world.step(kDt);
    ASSERT_EQ(world.state.mode, kModeFlight);
    EXPECT_NEAR(world.state.holdAltitude, top, 0.1f);
    world.run(6.0f, kDt);
    EXPECT_NEAR(world.car.position.z, top, 0.1f);
}

// A refused flight start names its real cause: the tank, or flight switched
// off in the settings; a session that does not allow flying just now says
// nothing.
TEST(FlightStart, ARefusalNamesItsCause) {
    struct Case {
        const char* name;
        bool flightFeature;
        bool permitted;
        bool tankLocked;
        const char* message;  // shown and logged; null: nothing
        const char* line;
    };
    // Rows two and four differ in the settings flag alone: both are not permitted, but only the
    // switched-off feature is worth a message. Row three shows that the switch is named ahead of
    // the locked tank.
    const Case cases[] = {
        {"tank locked", true, true, true, "Not enough gas", "Refused: not enough gas"},
        {"flight switched off", false, false, false, "Flight is switched off",
         "Refused: flight is switched off ([Features] Flight=0)"},
        {"switched off, tank locked", false, false, true, "Flight is switched off",
         "Refused: flight is switched off ([Features] Flight=0)"},
        {"not allowed now", true, false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        FlightWorld world;
        world.settings.features.flight = c.flightFeature;
        world.settings.debug.log = true;
        world.flightPermitted = c.permitted;
        if (c.tankLocked) {
            world.gas.amount = 0.0f;
            world.gas.locked = true;
        }
        world.doubleTapJump();
        world.step(kDt);
        EXPECT_EQ(world.state.mode, kModeGround) << c.name;
        // The null test must come first, since building a std::string from a null pointer is
        // undefined.
        EXPECT_EQ(world.shown("Not enough gas"), c.message && std::string(c.message) == "Not enough gas") << c.name;
        EXPECT_EQ(world.shown("Flight is switched off"),
                  c.message && std::string(c.message) == "Flight is switched off")
            << c.name;
        if (c.line) {
            EXPECT_TRUE(world.logged(c.line)) << c.name;
        }
        // The count catches a second message that the two text checks would miss.
        EXPECT_EQ(world.messages.size(), c.message ? 1u : 0u) << c.name;
    }
}

// With HoldHover a jump kept down turns into a hover near the top of the hop, and letting go drops
// the car. Both changes are logged, but the player sees no message for either.
TEST(FlightStart, AHeldJumpHoversAndItsReleaseDropsWithoutAMessage) {
    FlightWorld world;
    world.settings.hop.holdHover = true;
    world.settings.hop.chargeMs = 500;
    world.jumpHeld = true;
    world.holdFraction = 0.0f;
    world.jumpEvents.push_back({kJumpPress, 0, true});
    world.step(kDt);
    world.holdFraction = 1.0f;  // held for the whole charge time
    ASSERT_TRUE(world.runUntil(2.0f, kDt, [](const FlightWorld& w) { return w.state.mode == kModeFlight; }));
    // HoldHover alone starts hovering only near the top of the rise.
    EXPECT_LE(world.kinematics.worldVelocity.z, 0.3f);
    // 1 marks a flight kept up by the held jump; the re-fire test expects 2 for its own kind.
    EXPECT_EQ(world.state.heldJumpFlight, 1);
    EXPECT_TRUE(world.logged("Flight ON (held jump)"));
    EXPECT_FALSE(world.shown("Flight ON - double tap to DROP"));
    world.run(0.5f, kDt);
    world.messages.clear();
    // No release event is queued, so the drop has to come from the polled state alone.
    world.jumpHeld = false;
    world.holdFraction = -1.0f;
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFreefall);
    EXPECT_TRUE(world.events.heldJump);
    EXPECT_TRUE(world.logged("Flight OFF: jump released"));
    EXPECT_TRUE(world.messages.empty());
}

// ---- In flight ----

struct Flying : ::testing::Test {
    FlightWorld world;
    void SetUp() override {
        world.doubleTapJump();
        world.step(kDt);
        // Four seconds let the climb to the hold altitude die out, so the tests can compare speeds
        // and heights with a steady hover.
        world.run(4.0f, kDt);
        ASSERT_EQ(world.state.mode, kModeFlight);
        world.messages.clear();
        world.logLines.clear();
    }
};

TEST_F(Flying, TheClimbTriggerClimbsAndTheHoldCapturesWhereItStops) {
    // The trigger counts once released: it starts released in this fixture.
    world.controls.climbTrigger = 1.0f;
    world.settings.flight.rtInAir = true;
    world.run(1.0f, kDt);
    EXPECT_GT(world.car.velocity.z, 6.0f);
    // During the climb the hold moves along with the car. Once the trigger is let go the car slows
    // down and the hold is fixed where it stops, so the car isn't pulled back to the old 2.5 m.
    EXPECT_TRUE(world.state.holdFollowsCar);
    world.controls.climbTrigger = 0.0f;
    world.run(4.0f, kDt);
    EXPECT_FALSE(world.state.holdFollowsCar);
    EXPECT_NEAR(world.car.velocity.z, 0.0f, 0.05f);
    EXPECT_NEAR(world.car.position.z, world.state.holdAltitude, 0.1f);
    EXPECT_GT(world.state.holdAltitude, 7.0f);
}

TEST_F(Flying, ATriggerHeldSinceBeforeTheModeBeganCountsOnlyAfterARelease) {
    world.state.climbRearmed = false;  // as after entering the mode with the trigger held
    world.controls.climbTrigger = 1.0f;
    world.run(0.5f, kDt);
    // The trigger is fully pressed, yet the car keeps hovering, because the press began before the
    // mode did.
    EXPECT_NEAR(world.car.velocity.z, 0.0f, 0.3f);
    world.controls.climbTrigger = 0.0f;
    // This one step with the trigger at zero is what makes it count again; without it the next
    // press would still look like the old one.
    world.step(kDt);
    world.controls.climbTrigger = 1.0f;
    world.run(0.5f, kDt);
    EXPECT_GT(world.car.velocity.z, 3.0f);
}

TEST_F(Flying, TheDescendTriggerSinksButNotBelowTheFloor) {
    world.controls.descendTrigger = 1.0f;
    // Kept short because the car starts at only 2.5 m: the sink has to be read before the ground
    // slows it.
    world.run(0.3f, kDt);
    EXPECT_LT(world.car.velocity.z, -2.0f);
    world.run(3.0f, kDt);
    // The cushion slows the car near the ground; flight ends on the wheels.
    EXPECT_TRUE(world.state.mode == kModeGround || world.car.position.z < 1.0f);
}

TEST_F(Flying, ABurstRaisesTheHold) {
    const float hold = world.state.holdAltitude;
    world.tapJump();
    world.step(kDt);
    EXPECT_TRUE(world.events.burst);
    // The burst adds 3 m to the higher of the old hold and the car's own height. From a hover at
    // 2.5 m that gives 5.5 m; a car already above its hold gains from where it is.
    EXPECT_NEAR(world.state.holdAltitude, std::fmax(hold, world.kinematics.position.z) + 3.0f, 1e-4f);
    EXPECT_TRUE(world.logged("Burst"));
    world.run(5.0f, kDt);
    EXPECT_NEAR(world.car.position.z, hold + 3.0f, 0.2f);
}

TEST_F(Flying, BoostAcceleratesUsesGasAndStopsAtTheBoostTopSpeed) {
    // Keeps the tank from ending the boost during the eight seconds needed to reach top speed.
    world.settings.gas.infinite = true;
    world.boostHeld = true;
    world.step(kDt);
    EXPECT_TRUE(world.state.boosting);
    world.run(8.0f, kDt);
    // The limit is on horizontal speed, so the vertical part is left out.
    const float planar = std::sqrt(world.car.velocity.x * world.car.velocity.x +
                                   world.car.velocity.y * world.car.velocity.y);
    EXPECT_GT(planar, 60.0f);
    EXPECT_LE(planar, world.settings.flight.boostMaxSpeed + 1.0f);
}

TEST_F(Flying, BoostCostsGasPerSecond) {
    const float before = world.gas.amount;
    world.boostHeld = true;
    world.run(1.0f, kDt);
    const float used = before - world.gas.amount;
    // Boosting is charged on top of flying, so one second costs the sum of both rates.
    EXPECT_NEAR(used, world.settings.gas.boostPerS + world.settings.gas.flightPerS, 0.5f);
}

TEST_F(Flying, ADoubleTapDropsAndTheCatchLandsTheCar) {
    world.run(0.0f, kDt);
    world.forces.carryOverDv = {1.0f, 0.0f, 0.0f};
    world.doubleTapJump();
    world.step(kDt);
    EXPECT_TRUE(world.events.flightOff);
    EXPECT_STREQ(world.events.reason, "drop");
    EXPECT_TRUE(world.shown("DROP - auto catch armed"));
    EXPECT_TRUE(world.logged("Flight OFF: drop"));
    // The first mode after free fall has to be the catch. A car that fell straight through to the
    // ground would also leave free fall here, and the next check tells the two apart.
    ASSERT_TRUE(world.runUntil(2.0f, kDt, [](const FlightWorld& w) { return w.state.mode != kModeFreefall; }));
    EXPECT_EQ(world.state.mode, kModeCatch);
    ASSERT_TRUE(world.runUntil(5.0f, kDt, [](const FlightWorld& w) { return w.state.mode == kModeGround; }));
    EXPECT_TRUE(world.logged("Landed"));
}

// The double tap's first tap fired a burst; the drop takes it back: the
// climb it added goes, its gas returns. Any other event in between, or a
// burst from an infinite tank, leaves nothing to give back.
TEST_F(Flying, ADoubleTapAfterABurstTakesTheBurstBack) {
    struct Case {
        const char* name;
        bool eventBetween;  // a press refused by the burst's cooldown came between
        bool infinite;
        float refundedUnits;
    };
    const Case cases[] = {
        {"burst, then double tap", false, false, 8.0f},
        {"a refused press between", true, false, 0.0f},
        {"infinite tank", false, true, 0.0f},
    };
    for (const Case& c : cases) {
        // A new world and a second SetUp bring back the default settings and a steady hover, so
        // one row's changes don't reach the next.
        world = FlightWorld{};
        SetUp();
        world.settings.gas.infinite = c.infinite;
        world.settings.gas.flightPerS = 0.0f;  // only the burst changes the tank here
        world.settings.gas.regenAir = 0.0f;
        // Long enough to refuse a tap 0.15 s after the burst. The refused tap changes nothing in
        // the air, but it still counts as an event in between and so cancels the refund.
        world.settings.flight.burstCooldown = 1.0f;
        // Half full, so that the 8 units have room to come back and aren't cut off at 100.
        world.gas.amount = 50.0f;
        const float startVz = world.car.velocity.z;
        world.tapJump();
        world.step(kDt);
        ASSERT_TRUE(world.events.burst) << c.name;
        const float gasAfterBurst = world.gas.amount;
        world.run(0.15f, kDt);
        if (c.eventBetween) world.tapJump();
        world.run(0.1f, kDt);
        // Makes sure the burst's climb is still there before the drop; otherwise the speed checks
        // below would prove nothing.
        ASSERT_GT(world.car.velocity.z, startVz + 3.0f) << c.name;
        world.doubleTapJump();
        world.step(kDt);
        ASSERT_EQ(world.state.mode, kModeFreefall) << c.name;
        // An infinite tank reads 100 here although 50 was set. In the other rows the tank gets
        // back exactly the burst's 8 units, or nothing.
        EXPECT_NEAR(world.gas.amount, c.infinite ? 100.0f : gasAfterBurst + c.refundedUnits, 1e-3f) << c.name;
        world.run(0.05f, kDt);  // the change is served within the frames' budget
        if (c.refundedUnits > 0.0f) {
            EXPECT_LT(world.car.velocity.z, startVz) << c.name;  // falling from where it was
        } else if (!c.infinite) {
            // Without the refund the car keeps the climb from the burst and goes on rising after
            // the drop, apart from a few frames of gravity.
            EXPECT_GT(world.car.velocity.z, startVz + 2.0f) << c.name;
        }
    }
}

// Pushes still waiting when the car is dropped would lift or shove it during the fall. One of each
// sort is queued, and dropFlight is called directly so that no step can serve them before the
// check.
TEST_F(Flying, TheDropClearsTheWholeAccumulator) {
    requestUpwardSpeed(world.forces, 9.0f);
    addCarryOverWorld(world.forces, {2.0f, 0.0f, 0.0f});
    world.kinematics = flight_test::sampleToyCar(world.car, kDt);
    FlightInputs in = world.makeInputs();
    dropFlight(world.state, in);
    EXPECT_EQ(world.forces.upwardFramesLeft, 0);
    EXPECT_FLOAT_EQ(world.forces.carryOverDv.x, 0.0f);
    EXPECT_EQ(world.state.mode, kModeFreefall);
}

TEST_F(Flying, AnEmptyTankLandsTheCar) {
    // So little that a single step of flying uses it up.
    world.gas.amount = 0.05f;
    world.step(kDt);
    EXPECT_TRUE(world.events.gasEmpty);
    EXPECT_EQ(world.state.mode, kModeLanding);
    EXPECT_TRUE(world.gas.locked);
    EXPECT_TRUE(world.shown("Gas empty - landing"));
    EXPECT_TRUE(world.logged("Flight OFF: gas empty"));
    EXPECT_TRUE(world.runUntil(10.0f, kDt, [](const FlightWorld& w) { return w.state.mode == kModeGround; }));
    // Landing costs nothing; the tank unlocks only at [Gas] Unlock.
    EXPECT_TRUE(world.gas.locked);
}

TEST_F(Flying, GasExemptKeepsFlyingOnAnEmptyTank) {
    world.gasExempt = true;
    // Both the empty tank and the lock are set, since either might otherwise end the flight.
    world.gas.amount = 0.0f;
    world.gas.locked = true;
    world.run(1.0f, kDt);
    EXPECT_EQ(world.state.mode, kModeFlight);
}

TEST_F(Flying, FlightNoLongerPermittedLands) {
    world.flightPermitted = false;
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeLanding);
    // The reason goes into the log; the player is told just that the car is landing.
    EXPECT_STREQ(world.events.reason, "not allowed");
    EXPECT_TRUE(world.shown("Flight OFF - landing"));
}

TEST_F(Flying, SteppingDownLowersTheHold) {
    world.settings.flight.stepDown = 1.0f;
    const float hold = world.state.holdAltitude;
    world.stepDowns = 1;
    world.step(kDt);
    // The hold is first brought to no more than 1 m above the car and then lowered by StepDown.
    // With a hold of 10 m and the car at 4 m it becomes min(10, 5) - 1 = 4 m, so a step down is
    // felt at once even when the hold is far above.
    EXPECT_NEAR(world.state.holdAltitude, std::fmin(hold, world.kinematics.position.z + 1.0f) - 1.0f, 1e-4f);
}

TEST_F(Flying, HoverHeldBrakesTheHorizontalSpeedAndHolds) {
    // Sideways speed given directly, so that the braking can be tested without flying up to speed
    // first.
    world.car.velocity.x = 10.0f;
    world.controls.hoverHeld = true;
    world.run(2.0f, kDt);
    EXPECT_LT(std::fabs(world.car.velocity.x), 0.5f);
    EXPECT_NEAR(world.car.position.z, world.state.holdAltitude, 0.2f);
}

TEST_F(Flying, TheStickPitchesAndThrottleDrivesForward) {
    world.controls.stickY = 1.0f;
    world.run(1.0f, kDt);
    // Nose down by [Flight] PitchDeg.
    EXPECT_NEAR(std::asin(-world.car.axes.forward.z) * 57.29578f, world.settings.flight.pitchDeg, 1.5f);
    world.controls.stickY = 0.0f;
    world.controls.climbTrigger = 0.0f;
    world.controls.stickX = 1.0f;
    world.run(1.0f, kDt);
    EXPECT_LT(world.car.angularVelocity.z, -1.0f);  // full right steer yaws right at YawRateDeg
}

TEST_F(Flying, TouchingDownEndsTheFlight) {
    // A hold below the ground makes the controller itself bring the car down, with no trigger or
    // drop involved.
    world.state.holdAltitude = -5.0f;
    EXPECT_TRUE(world.runUntil(6.0f, kDt, [](const FlightWorld& w) { return w.state.mode == kModeGround; }));
    EXPECT_TRUE(world.logged("Landed"));
}

// ---- Landing ----

TEST(Landing, SettlesOnTheWheelsAfterLandSettle) {
    FlightWorld world;
    world.car.position.z = 6.0f;
    world.state.mode = kModeLanding;
    world.state.holdAltitude = 6.0f;
    float fastestSink = 0.0f;
    bool landed = false;
    // Ten seconds at most, ended early by the landed event, which is checked in the step that
    // raises it.
    for (int i = 0; i < 600 && !landed; ++i) {
        world.step(kDt);
        fastestSink = std::fmax(fastestSink, -world.car.velocity.z);
        landed = world.events.landed;
    }
    EXPECT_TRUE(landed);
    // -LandSpeed scaled by height / 10 clamped to 0.6 ... 4: at most 3 m/s here.
    EXPECT_LT(fastestSink, 3.2f);
}

TEST(Landing, ATouchDownWithOnlyTheClimbTriggerEndsItAtOnce) {
    FlightWorld world;
    world.state.mode = kModeLanding;
    // The settle time would normally have to pass on the wheels first; a pressed climb trigger
    // with the car already down skips it.
    world.controls.climbTrigger = 1.0f;
    world.step(kDt);
    EXPECT_TRUE(world.events.landed);
    EXPECT_EQ(world.state.mode, kModeGround);
}

TEST(Landing, GivesUpAfterTheTimeout) {
    FlightWorld world;
    world.settings.flight.landTimeout = 2.0f;
    // Longer than the timeout, so the landing can end here through the timeout alone.
    world.settings.flight.landSettle = 5.0f;
    world.state.mode = kModeLanding;
    // On the wheels but rocking: the settle timer never completes.
    world.car.position.z = 0.0f;
    int frames = 0;
    while (!world.events.landed && frames < 400) {
        // Height and speed are overwritten before each step, so the car is off the ground in every
        // other frame whatever the controller pushes.
        world.car.position.z = (frames % 2 == 0) ? 0.5f : 0.0f;
        world.car.velocity = {};
        world.step(kDt);
        ++frames;
    }
    EXPECT_TRUE(world.events.landed);
    // Two seconds are 120 frames; the cap of 400 frames is well beyond that.
    EXPECT_NEAR(frames * kDt, 2.0f, 0.1f);
}

// Disarming must not let go of a car that is still in the air: the landing runs on at its usual
// sink speed, while a stunt in progress is ended in the first step.
TEST(Landing, ContinuesWhileDisarmed) {
    FlightWorld world;
    world.armed = false;
    world.car.position.z = 5.0f;
    world.state.mode = kModeLanding;
    world.state.maneuver = kManeuverFlip;
    world.step(kDt);
    EXPECT_EQ(world.state.maneuver, kManeuverNone);
    float fastestSink = 0.0f;
    for (int i = 0; i < 600 && world.state.mode != kModeGround; ++i) {
        world.step(kDt);
        fastestSink = std::fmax(fastestSink, -world.car.velocity.z);
    }
    EXPECT_EQ(world.state.mode, kModeGround);
    EXPECT_LT(fastestSink, 3.2f);
}

TEST(Landing, TheLandingBrakeHoldsTheCarUntilATriggerIsPressed) {
    FlightWorld world;
    world.settings.flight.landingBrake = true;
    world.state.mode = kModeLanding;
    world.car.velocity = {5.0f, 0.0f, 0.0f};
    world.runUntil(2.0f, kDt, [](const FlightWorld& w) { return w.state.mode == kModeGround; });
    // The brake has to be on by now, or the later check that it is off would pass without proving
    // anything.
    ASSERT_TRUE(world.state.landingBrake);
    world.run(1.0f, kDt);
    EXPECT_LT(std::fabs(world.car.velocity.x), 0.05f);
    // Half a press is enough to let the car go.
    world.controls.climbTrigger = 0.5f;
    world.step(kDt);
    EXPECT_FALSE(world.state.landingBrake);
}

// ---- Free fall and catch ----

TEST(Freefall, WithoutGroundInformationCatchesAbove12MetresPerSecond) {
    FlightWorld world;
    // With no ground height to work from, the fall speed alone decides when to catch.
    world.car.groundKnown = false;
    // Reaching 12 m/s takes about 12^2 / 19.6 = 7.3 m, so the car is nowhere near the ground when
    // the catch starts.
    world.car.position.z = 200.0f;
    world.state.mode = kModeFreefall;
    ASSERT_TRUE(world.runUntil(5.0f, kDt, [](const FlightWorld& w) { return w.state.mode == kModeCatch; }));
    EXPECT_GT(-world.kinematics.worldVelocity.z, 12.0f);
    // One and a half frames of gravity are about 0.25 m/s, so the catch has to start in the first
    // frames past 12 m/s.
    EXPECT_LT(-world.kinematics.worldVelocity.z, 12.0f + 9.8f * kDt * 1.5f);
}

TEST(Freefall, HoverHeldCatchesAtOnce) {
    FlightWorld world;
    world.car.position.z = 50.0f;
    world.state.mode = kModeFreefall;
    world.controls.hoverHeld = true;
    // The car hasn't picked up any speed yet, so neither fall speed nor height can be what starts
    // the catch.
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeCatch);
}

TEST(Freefall, TheCatchTouchesDownNearTheTouchdownSpeed) {
    FlightWorld world;
    world.car.position.z = 40.0f;
    world.state.mode = kModeFreefall;
    float lastSink = 0.0f;
    for (int i = 0; i < 900 && world.state.mode != kModeGround; ++i) {
        const bool airborne = !world.car.onGround();
        world.step(kDt);
        // Leaves before lastSink is updated, so it keeps the speed from the last step in the air
        // and not a reading taken on the wheels.
        if (airborne && world.car.onGround()) break;
        lastSink = -world.car.velocity.z;
    }
    EXPECT_LT(lastSink, world.settings.cushion.touchdownSpeed + 1.0f);
}

TEST(Freefall, TheClimbTriggerRestartsFlightWithRTKeepsFlying) {
    FlightWorld world;
    world.settings.flight.rtKeepsFlying = true;
    world.car.position.z = 50.0f;
    world.state.mode = kModeFreefall;
    // Held from the very start and not let go, so it is the 0.15 s wait, not a release, that lets
    // it count.
    world.controls.climbTrigger = 1.0f;
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFreefall);  // not before 0.15 s or a release
    ASSERT_TRUE(world.runUntil(0.3f, kDt, [](const FlightWorld& w) { return w.state.mode == kModeFlight; }));
    // The new flight holds the height the car has fallen to, not the 50 m it started from.
    EXPECT_NEAR(world.state.holdAltitude, world.kinematics.position.z, 1e-4f);
}

TEST(AutoCatch, SlowsACarDrivingOffACliff) {
    FlightWorld world;
    world.settings.catch_.auto_ = true;
    world.car.position.z = 30.0f;
    world.car.velocity = {0.0f, 10.0f, 0.0f};
    float sinkAtTouchdown = 0.0f;
    bool armedSeen = false;
    for (int i = 0; i < 600; ++i) {
        const bool airborne = !world.car.onGround();
        // Read before the step, because the step that touches down may already have stopped the
        // car.
        const float sink = -world.car.velocity.z;
        world.step(kDt);
        // Remembers that the catch was armed at some point, whatever the flag says after the
        // landing.
        armedSeen = armedSeen || world.state.autoCatchArmed;
        if (airborne && world.car.onGround()) {
            sinkAtTouchdown = sink;
            break;
        }
    }
    EXPECT_TRUE(armedSeen);
    EXPECT_LT(sinkAtTouchdown, world.settings.cushion.touchdownSpeed + 1.0f);
    // The automatic catch is paid for from the tank.
    EXPECT_LT(world.gas.amount, 100.0f);
    EXPECT_EQ(world.state.mode, kModeGround);
}

TEST(AutoCatch, StaysOffWithoutTheSetting) {
    FlightWorld world;
    world.car.position.z = 30.0f;
    // Two seconds of falling cover about 19.6 m of the 30, so the car is still in the air, where
    // the catch would be at work if it were on.
    world.run(2.0f, kDt);
    EXPECT_FALSE(world.state.autoCatchArmed);
    EXPECT_FLOAT_EQ(world.gas.amount, 100.0f);
}

// ---- LB ----

TEST(LbPress, StartsFlightInTheAirAndSwallowsTheNextJump) {
    FlightWorld world;
    world.settings.input.airLB = true;
    world.tapJump();
    world.step(kDt);
    // Still inside the 1.53 s of the hop, so the press arrives in the air.
    world.run(0.2f, kDt);
    ASSERT_EQ(world.state.mode, kModeHop);
    world.lbPress = true;
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFlight);
    EXPECT_TRUE(world.events.flightOn);
    world.run(1.0f, kDt);
    world.tapJump();
    world.step(kDt);
    // The first jump after an LB start is ignored and the one after it bursts, so the swallowing
    // lasts for a single press.
    EXPECT_FALSE(world.events.burst);  // swallowed
    world.tapJump();
    world.step(kDt);
    EXPECT_TRUE(world.events.burst);
}

TEST(LbPress, DropsInFlightWithLBClimb) {
    FlightWorld world;
    world.settings.input.airLB = true;
    world.settings.flight.lbClimb = true;
    world.doubleTapJump();
    world.step(kDt);
    // Far above the car, so that it is climbing strongly when the drop comes and there is a climb
    // to take away.
    world.state.holdAltitude = 30.0f;
    world.run(1.0f, kDt);
    ASSERT_EQ(world.state.mode, kModeFlight);
    ASSERT_GT(world.car.velocity.z, 0.5f);
    world.lbPress = true;
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFreefall);
    EXPECT_STREQ(world.events.reason, "drop");
    // The climb is stopped with one change, served over the next frames.
    world.run(3.0f * kDt, kDt);
    EXPECT_LT(world.car.velocity.z, 0.0f);
}

TEST(LbPress, DoesNothingWithoutAirLB) {
    FlightWorld world;
    world.car.position.z = 20.0f;
    world.state.mode = kModeFreefall;
    world.lbPress = true;
    world.step(kDt);
    // Checks that flight didn't start rather than that free fall goes on, since a catch would also
    // be a valid mode here.
    EXPECT_NE(world.state.mode, kModeFlight);
}

// ---- Re-fire ----

TEST(Refire, FliesWhileHeldAndDropsOnRelease) {
    FlightWorld world;
    world.settings.flight.airRefire = true;
    world.car.position.z = 20.0f;
    world.state.mode = kModeFreefall;
    world.refireHeld = true;
    world.step(kDt);
    // The step has moved the car, so it is sampled again before the press is handed over directly.
    // The held flag was set earlier because the flight lasts just as long as that flag stays true.
    world.kinematics = flight_test::sampleToyCar(world.car, kDt);
    FlightInputs in = world.makeInputs();
    onRefirePress(world.state, in);
    EXPECT_EQ(world.state.mode, kModeFlight);
    EXPECT_EQ(world.state.heldJumpFlight, 2);
    world.run(0.5f, kDt);
    world.refireHeld = false;
    world.step(kDt);
    EXPECT_EQ(world.state.mode, kModeFreefall);
    // The release has a reason of its own, apart from "jump released" for a held jump.
    EXPECT_STREQ(world.events.reason, "re-fire released");
}

}  // namespace

namespace {

// A car in flight, free fall or catch is switched to landing, the mode that keeps working while
// disarmed, so it is brought down instead of left to fall. A hop or a car on the ground keeps its
// mode. The stunts and the held-jump mark are cleared in all five modes, so nothing resumes when
// the controller is armed again.
TEST(Disarm, PutsAFlyingCarIntoLandingAndClearsItsStunts) {
    const int32_t modes[] = {kModeFlight, kModeFreefall, kModeCatch, kModeHop, kModeGround};
    for (int32_t mode : modes) {
        FlightState state;
        state.mode = mode;
        state.maneuver = kManeuverFlip;
        state.spin.running = true;
        state.helix.running = true;
        state.heldJumpFlight = 1;
        settleForDisarm(state);
        const bool flying = mode == kModeFlight || mode == kModeFreefall || mode == kModeCatch;
        EXPECT_EQ(state.mode, flying ? kModeLanding : mode) << mode;
        EXPECT_EQ(state.maneuver, kManeuverNone);
        EXPECT_FALSE(state.spin.running);
        EXPECT_FALSE(state.helix.running);
        EXPECT_EQ(state.heldJumpFlight, 0);
    }
}

}  // namespace
