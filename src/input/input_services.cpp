/*
 * Gives the services table plain functions that all forward to one shared sampler. A device has to
 * be bound before the first probe, because a probe without one is still marked done and later
 * samples do not repeat it.
 */
#include "input/input_services.h"

#include "base/platform_services.h"

namespace {

InputSampler gSampler;

int32_t serviceSampleInputNow(InputSnapshot* out, const Settings* settings) {
    return sampleInputNow(gSampler, out, settings);
}

int32_t serviceDrainInputSamples(InputSnapshot* samples, int32_t capacity) {
    return drainInputSamples(gSampler, samples, capacity);
}

void serviceStartInputPoller(int32_t periodMs, const Settings* settings) {
    startInputPoller(gSampler, periodMs, settings);
}

}  // namespace

InputSampler& processInputSampler() { return gSampler; }

void fillInputServices(PlatformServices* services, const InputDevice* device) {
    // Only the pointer is stored, so the device must outlive the sampler's use.
    if (gSampler.device == nullptr) gSampler.device = device;
    if (services == nullptr) return;
    services->sampleInputNow = serviceSampleInputNow;
    services->drainInputSamples = serviceDrainInputSamples;
    services->startInputPoller = serviceStartInputPoller;
}

PadProbeResult probeProcessPadSource() { return resolvePadSource(gSampler, true); }
