// The benches' take-off in the simulated world: a double tap of E takes off,
// then W climbs and thrusts, D turns and R boosts, held from then on.
#pragma once

#include <cstdint>

#include "sim/world.h"

inline void takeOffAndClimb(sim::World& world, void (*frames)(int)) {
    auto key = [&world](int32_t virtualKey, bool down) { world.devices.keyDown[virtualKey] = down; };
    for (int tapIndex = 0; tapIndex < 2; ++tapIndex) {
        key('E', true);
        frames(5);
        key('E', false);
        frames(10);
    }
    frames(60);
    key('W', true);
    key('D', true);
    key('R', true);
}
