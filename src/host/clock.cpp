#include "host/clock.h"

void startModuleClock(ModuleClock& clock, const ClockSource* source) {
    clock.source = source;
    clock.frequency = source ? source->counterFrequency() : 0;
    clock.attachCounter = (source && clock.frequency > 0) ? source->counterValue() : 0;
}

uint32_t moduleNowMs(const ModuleClock& clock) {
    if (!clock.source) return 0;
    if (clock.frequency <= 0) return clock.source->tickCountMs();
    const uint64_t elapsed =
        static_cast<uint64_t>(clock.source->counterValue()) - static_cast<uint64_t>(clock.attachCounter);
    return countsToMilliseconds(elapsed, static_cast<uint64_t>(clock.frequency));
}

uint32_t countsToMilliseconds(uint64_t elapsedCounts, uint64_t frequency) {
    // Whole seconds and the remainder separately, so that elapsed * 1000 never
    // has to fit in 64 bits; the result equals elapsed * 1000 / frequency.
    const uint64_t seconds = elapsedCounts / frequency;
    const uint64_t remainder = elapsedCounts % frequency;
    return static_cast<uint32_t>(seconds * 1000u + remainder * 1000u / frequency);
}
