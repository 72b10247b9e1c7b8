// The process's input sampler and the platform services that reach it.
//
// The platform layer (Win32, the simulated game, a test) hands its
// InputDevice to fillInputServices while it fills the services table; the
// start-up then probes the pad source for its banner with
// probeProcessPadSource. Both run before any sample is taken.
#pragma once

#include "input/input_device.h"
#include "input/input_sampler.h"

struct PlatformServices;

// The one sampler of this process.
InputSampler& processInputSampler();

// Binds the device to the process's sampler (the first device given stays;
// the sampler's threads rely on it) and fills slots 5 sampleInputNow,
// 6 drainInputSamples and 7 startInputPoller.
void fillInputServices(PlatformServices* services, const InputDevice* device);

// The pad probe of the start-up (run once per process, shared with the
// samplers): the description for the banner and whether the pad is a Switch
// pad. When a sample already ran the probe, its result is reported.
PadProbeResult probeProcessPadSource();
