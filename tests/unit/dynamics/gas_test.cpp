/*
 * Checks the gas tank's rules on bare GasTank values, with no car involved. A take, either in one
 * lump or as a rate over a time step, lowers the amount, marks the tank as used and locks it when
 * it runs dry; regeneration refills it and lifts the lock at a set level. The used flag links the
 * two: a take sets it, regenerate adds nothing while it is set, and beginGasFrame clears it. A
 * simulated frame therefore calls beginGasFrame before anything else.
 */
#include "dynamics/gas.h"

#include <gtest/gtest.h>

#include <limits>

#include "config/settings.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The infinite and usedThisFrame members keep their defaults, so a case that needs them sets them
// afterwards.
GasTank tankWith(float amount, bool locked = false) {
    GasTank tank;
    tank.amount = amount;
    tank.locked = locked;
    return tank;
}

TEST(GasTank, StartsFullAndUsable) {
    const GasTank tank;
    EXPECT_EQ(tank.amount, 100.0f);
    EXPECT_TRUE(isGasUsable(tank));
}

TEST(GasTank, IsUsableWhenInfiniteOrUnlockedWithGas) {
    struct Case {
        float amount;
        bool locked, infinite, usable;
    };
    // The last row has no gas and a lock, yet is usable: infinite overrides both. The third row
    // shows that a lock blocks a tank that still holds 50.
    const Case cases[] = {{50, false, false, true}, {0, false, false, false},
                          {50, true, false, false}, {0, true, true, true}};
    for (const Case& c : cases) {
        GasTank tank = tankWith(c.amount, c.locked);
        tank.infinite = c.infinite;
        EXPECT_EQ(isGasUsable(tank), c.usable) << c.amount << c.locked << c.infinite;
    }
}

TEST(GasTank, BeginFrameClearsTheUsedFlagAndCopiesInfinite) {
    Settings settings;
    settings.gas.infinite = true;
    GasTank tank;
    tank.usedThisFrame = true;
    beginGasFrame(tank, settings);
    EXPECT_FALSE(tank.usedThisFrame);
    EXPECT_TRUE(tank.infinite);
}

// A lump take is all or nothing. Unlike a take at a rate, it neither hands out the 7 units that
// are left nor locks the tank, so a cheaper take can still succeed.
TEST(TakeOnce, AHopWithSevenLeftAndACostOfEightIsRefusedAndKeepsTheSeven) {
    GasTank tank = tankWith(7.0f);
    EXPECT_FALSE(takeOnce(tank, 8.0f));
    EXPECT_EQ(tank.amount, 7.0f);
    EXPECT_FALSE(tank.locked);
    EXPECT_FALSE(tank.usedThisFrame);
}

TEST(TakeOnce, TakesTheCostAndLocksWhenThatEmptiesTheTank) {
    GasTank tank = tankWith(20.0f);
    EXPECT_TRUE(takeOnce(tank, 8.0f));
    EXPECT_FLOAT_EQ(tank.amount, 12.0f);
    EXPECT_TRUE(tank.usedThisFrame);
    EXPECT_FALSE(tank.locked);
    // 20 - 8 leaves 12, and a second take of exactly 12 is granted because the cost may equal the
    // amount. Reaching 0 sets the lock, after which even a take that costs 0 is refused.
    EXPECT_TRUE(takeOnce(tank, 12.0f));
    EXPECT_EQ(tank.amount, 0.0f);
    EXPECT_TRUE(tank.locked);
    EXPECT_FALSE(takeOnce(tank, 0.0f));
}

TEST(TakeOnce, ALockedTankRefusesEvenWhatItHolds) {
    GasTank tank = tankWith(10.0f, true);
    EXPECT_FALSE(takeOnce(tank, 5.0f));
    EXPECT_EQ(tank.amount, 10.0f);
}

TEST(TakeAtRate, GrantsTheWholeRateWhileTheTankHoldsIt) {
    GasTank tank = tankWith(50.0f);
    // The result is the granted share of the request, not an amount of gas: 6 per second over 0.5
    // s asks for 3 units, the tank has 50, so the share is 1 and 47 remain.
    EXPECT_EQ(takeAtRate(tank, 6.0f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(tank.amount, 47.0f);
    EXPECT_TRUE(tank.usedThisFrame);
}

TEST(TakeAtRate, DrainingTheLastUnitsGrantsAShareAndLocks) {
    GasTank tank = tankWith(1.0f);
    // The request is 4 x 0.5 = 2 units but the tank holds 1, so the share is 1 / 2 = 0.5. Callers
    // can scale their push by it.
    EXPECT_FLOAT_EQ(takeAtRate(tank, 4.0f, 0.5f), 0.5f);
    EXPECT_EQ(tank.amount, 0.0f);
    EXPECT_TRUE(tank.locked);
    EXPECT_EQ(takeAtRate(tank, 4.0f, kDt), 0.0f);
}

TEST(TakeAtRate, NothingToTakeIsGrantedWhole) {
    // A zero, negative or NaN rate counts as a free request. Without the NaN case a bad rate could
    // turn the amount into NaN for good, and a negative one could add gas.
    const float nothing[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float rate : nothing) {
        GasTank tank = tankWith(10.0f);
        EXPECT_EQ(takeAtRate(tank, rate, kDt), 1.0f);
        EXPECT_EQ(tank.amount, 10.0f);
    }
}

TEST(TakeAtRate, AnEmptyOrLockedTankGrantsNothingAndIsNotMarkedUsed) {
    GasTank empty = tankWith(0.0f);
    GasTank locked = tankWith(30.0f, true);
    EXPECT_EQ(takeAtRate(empty, 4.0f, kDt), 0.0f);
    EXPECT_EQ(takeAtRate(locked, 4.0f, kDt), 0.0f);
    EXPECT_FALSE(empty.usedThisFrame);
    EXPECT_FALSE(locked.usedThisFrame);
    EXPECT_EQ(locked.amount, 30.0f);
}

TEST(InfiniteGas, EveryTakeRefillsTheTankAndNothingIsRefused) {
    GasTank tank = tankWith(3.0f, true);
    tank.infinite = true;
    EXPECT_TRUE(takeOnce(tank, 50.0f));
    EXPECT_EQ(tank.amount, 100.0f);
    EXPECT_FALSE(tank.locked);
    // The second take asks for 1000 units, ten times a full tank, and still gets the whole share.
    tank.amount = 0.5f;
    EXPECT_EQ(takeAtRate(tank, 1000.0f, 1.0f), 1.0f);
    EXPECT_EQ(tank.amount, 100.0f);
    EXPECT_TRUE(tank.usedThisFrame);
}

TEST(Regenerate, IsSkippedInAFrameInWhichGasWasUsed) {
    Settings settings;
    GasTank tank = tankWith(50.0f);
    // The take leaves 46 and sets the used flag. No beginGasFrame follows, so regenerate still
    // sees the same frame and adds nothing.
    takeAtRate(tank, 4.0f, 1.0f);
    regenerate(tank, settings, false, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(tank.amount, 46.0f);
}

TEST(Regenerate, RatesOnTheGroundInTheAirAndWithSpeed) {
    Settings settings;
    settings.gas.regenGround = 6.0f;
    settings.gas.regenAir = 2.0f;
    settings.gas.regenSpeedMax = 3.0f;
    settings.gas.regenSpeedKmh = 100.0f;
    struct Case {
        bool inAir;
        float speedMps;
        float perS;
    };
    // Speeds are passed in m/s while the setting is in km/h, hence the division by 3.6.
    const float kmh100 = 100.0f / 3.6f;
    const Case cases[] = {
        {false, 0.0f, 6.0f},           // standstill
        {false, kmh100, 18.0f},        // 100 km/h: RegenGround x RegenSpeedMax
        {false, kmh100 * 0.5f, 12.0f}, // half way
        {false, kmh100 * 3.0f, 18.0f}, // capped at RegenSpeedKmh
        {true, kmh100, 2.0f},          // the air ignores speed
        {false, std::numeric_limits<float>::quiet_NaN(), 6.0f},
    };
    for (const Case& c : cases) {
        GasTank tank = tankWith(10.0f);
        regenerate(tank, settings, c.inAir, c.speedMps, 0.5f);
        // The speed factor grows linearly from 1 at standstill to RegenSpeedMax at RegenSpeedKmh.
        // Half way it is 1 + (3 - 1) x 0.5 = 2, so the rate is 12 per second and half a second
        // brings the tank from 10 to 16. A NaN speed counts as standstill.
        EXPECT_NEAR(tank.amount, 10.0f + 0.5f * c.perS, 1e-4f) << c.inAir << " " << c.speedMps;
    }
}

TEST(Regenerate, WithTheDefaultsSpeedDoesNotMatter) {
    Settings settings;
    GasTank standing = tankWith(10.0f);
    GasTank fast = tankWith(10.0f);
    regenerate(standing, settings, false, 0.0f, 1.0f);
    regenerate(fast, settings, false, 100.0f / 3.6f, 1.0f);
    EXPECT_FLOAT_EQ(standing.amount, 10.0f + settings.gas.regenGround);
    EXPECT_FLOAT_EQ(fast.amount, standing.amount);
}

TEST(Regenerate, StopsAtAFullTank) {
    Settings settings;
    GasTank tank = tankWith(99.9f);
    regenerate(tank, settings, false, 0.0f, 1.0f);
    EXPECT_EQ(tank.amount, 100.0f);
}

TEST(Regenerate, ADryTankUnlocksOnlyAtTheUnlockLevel) {
    Settings settings;  // Unlock 15, RegenGround 6
    GasTank tank = tankWith(0.0f, true);
    int frames = 0;
    // The frame limit keeps a tank that never unlocks from hanging the run.
    while (tank.locked && frames < 10000) {
        beginGasFrame(tank, settings);
        regenerate(tank, settings, false, 0.0f, kDt);
        ++frames;
        if (tank.locked) {
            ASSERT_LT(tank.amount, 15.0f);
        }
    }
    EXPECT_GE(tank.amount, 15.0f);
    // 15 units at 6 per second take 2.5 s, about 150 frames; two frames of slack absorb the
    // rounding of the summed steps.
    EXPECT_NEAR(frames * kDt, 15.0f / 6.0f, 2.0f * kDt);
}

TEST(GasFlight, AFlightThatDrainsTheTankLocksItUntilItRefillsToUnlock) {
    Settings settings;
    GasTank tank = tankWith(0.05f);
    beginGasFrame(tank, settings);
    // A share below 1 means that one frame of flight costs more than the 0.05 units in the tank.
    EXPECT_LT(takeAtRate(tank, settings.gas.flightPerS, kDt), 1.0f);
    EXPECT_TRUE(tank.locked);
    EXPECT_FALSE(isGasUsable(tank));
    // One second on the ground later the tank holds gas but stays locked.
    for (int i = 0; i < 60; ++i) {
        beginGasFrame(tank, settings);
        regenerate(tank, settings, false, 0.0f, kDt);
    }
    // One second at the default ground rate gives about 6 units, still short of the unlock level
    // of 15, so the hop is refused because of the lock.
    EXPECT_GT(tank.amount, 5.0f);
    EXPECT_TRUE(tank.locked);
    EXPECT_FALSE(takeOnce(tank, settings.gas.hop));
}

}  // namespace
