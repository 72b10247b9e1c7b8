// The module's millisecond clock: milliseconds since the module was attached,
// from the performance counter when the system has one, else the tick count.
#pragma once

#include <cstdint>

// Where the clock reads time; the Win32 layer fills it with the performance
// counter and the tick count, tests with their own counters.
struct ClockSource {
    int64_t (*counterFrequency)();  // [counts/s]; 0 or less when there is no counter
    int64_t (*counterValue)();      // [counts]
    uint32_t (*tickCountMs)();      // [ms] the system's tick count
};

struct ModuleClock {
    const ClockSource* source;  // null until started: the clock then reads 0
    int64_t frequency;          // [counts/s] read once at attach
    int64_t attachCounter;      // [counts] counter value at attach
};

// Reads the frequency and the attach-time counter value.
void startModuleClock(ModuleClock& clock, const ClockSource* source);

// [ms] since attach, low 32 bits.
uint32_t moduleNowMs(const ModuleClock& clock);

// [ms] for `elapsedCounts` counts at `frequency` counts per second, without
// overflowing for any elapsed count; low 32 bits.
uint32_t countsToMilliseconds(uint64_t elapsedCounts, uint64_t frequency);
