// The gas tank every jet action draws on: 0 ... 100 units, refilled by
// regeneration. A tank that runs dry locks until it has refilled to
// [Gas] Unlock, so the car cannot live on a trickle.
#pragma once

struct Settings;

constexpr float kGasFull = 100.0f;  // [units] a full tank

struct GasTank {
    float amount = kGasFull;  // [units] 0 ... 100
    bool locked = false;      // ran dry; cleared when regeneration reaches [Gas] Unlock
    bool usedThisFrame = false;  // a take succeeded this frame: no regeneration then
    bool infinite = false;    // [Gas] Infinite, copied at the start of every frame
};

// Start of every frame: clears the used flag and copies [Gas] Infinite.
void beginGasFrame(GasTank& tank, const Settings& settings);

// Infinite, or not locked with gas above 0.
bool isGasUsable(const GasTank& tank);

// Takes ratePerS * dt; returns the share of it granted, 0 ... 1. Draining
// the last units grants a share below 1 and locks the tank.
float takeAtRate(GasTank& tank, float ratePerS, float dt);

// Takes `cost` at once when the tank is unlocked and holds it all; a refusal
// leaves the tank as it was.
bool takeOnce(GasTank& tank, float cost);

// Gives back `units` that a takeOnce took (the tank holds at most 100). A
// locked tank stays locked; regeneration unlocks it as usual.
void refund(GasTank& tank, float units);

// Refills at [Gas] RegenAir in the air, at [Gas] RegenGround (faster with
// speed [m/s] up to [Gas] RegenSpeedKmh) on the ground; skipped in a frame
// in which gas was used. Unlocks at [Gas] Unlock.
void regenerate(GasTank& tank, const Settings& settings, bool inAir, float speedMps, float dt);
