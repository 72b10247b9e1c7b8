/*
 * Meters the gas that jet actions spend and decides which takes succeed. beginGasFrame opens the
 * frame, successful takes then raise usedThisFrame, and regenerate has to follow them because it
 * does nothing once that flag is up. Running dry sets the lock, which regeneration lifts at the
 * unlock level and a take from an infinite tank clears at once.
 */
#include "dynamics/gas.h"

#include <cmath>

#include "config/settings.h"
#include "base/numeric.h"

namespace {

void refill(GasTank& tank) {
    tank.amount = kGasFull;
    tank.locked = false;
    tank.usedThisFrame = true;
}

void runDry(GasTank& tank) {
    tank.amount = 0.0f;
    tank.locked = true;
}

}  // namespace

void beginGasFrame(GasTank& tank, const Settings& settings) {
    tank.usedThisFrame = false;
    tank.infinite = settings.gas.infinite;
}

bool isGasUsable(const GasTank& tank) {
    return tank.infinite || (!tank.locked && tank.amount > 0.0f);
}

float takeAtRate(GasTank& tank, float ratePerS, float dt) {
    // 1.
    if (tank.infinite) {
        refill(tank);
        return 1.0f;
    }
    // 2.
    if (tank.locked || !(tank.amount > 0.0f)) return 0.0f;
    // 3.
    tank.usedThisFrame = true;
    const float wanted = ratePerS * dt;
    // A non-finite rate or time takes nothing rather than poisoning the tank.
    if (!(wanted > 0.0f) || !std::isfinite(wanted)) return 1.0f;
    // 4.
    if (tank.amount >= wanted) {
        tank.amount -= wanted;
        return 1.0f;
    }
    // 5.
    const float share = tank.amount / wanted;
    // The share has to be worked out first, because this zeroes the amount: 0.03 units left
    // against 0.06 wanted grants 0.5.
    runDry(tank);
    return share;
}

bool takeOnce(GasTank& tank, float cost) {
    // 1.
    if (tank.infinite) {
        refill(tank);
        return true;
    }
    // 2.
    if (!tank.locked && cost <= tank.amount) {
        tank.usedThisFrame = true;
        tank.amount -= cost;
        // A cost equal to the amount is still granted, and it locks the tank.
        if (tank.amount <= 0.0f) runDry(tank);
        return true;
    }
    // 3.
    return false;
}

void refund(GasTank& tank, float units) {
    if (tank.infinite || !(units > 0.0f) || !std::isfinite(units)) return;
    const float refunded = tank.amount + units;
    tank.amount = refunded < kGasFull ? refunded : kGasFull;
}

void regenerate(GasTank& tank, const Settings& settings, bool inAir, float speedMps, float dt) {
    if (tank.usedThisFrame) return;
    const auto& gas = settings.gas;
    float ratePerS = gas.regenAir;
    if (!inAir) {
        ratePerS = gas.regenGround;
        if (gas.regenSpeedMax > 1.0f && gas.regenSpeedKmh > 0.0f && std::isfinite(speedMps)) {
            const float share = clampFloat(3.6f * speedMps / gas.regenSpeedKmh, 0.0f, 1.0f);
            // With regenSpeedMax 2 and regenSpeedKmh 100, driving at 50 km/h gives a share of 0.5
            // and 1.5 times the ground rate.
            ratePerS *= 1.0f + (gas.regenSpeedMax - 1.0f) * share;
        }
    }
    const float refilled = tank.amount + ratePerS * dt;
    if (!std::isfinite(refilled)) return;
    tank.amount = refilled < kGasFull ? refilled : kGasFull;
    if (tank.locked && tank.amount >= gas.unlock) tank.locked = false;
}
