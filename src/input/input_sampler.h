// The input sampler: one configuration, one pad source, one pad slot and one
// sample queue shared by the poller thread and the synchronous sample of the
// script thread. It never calls a game native.
//
//   startInputPoller   after every settings load: copies the key settings,
//                      stores the period and starts the poller thread once
//   sampleInputNow     one sample on the calling thread (script thread)
//   drainInputSamples  moves queued samples out (script thread, 64 at most)
//
// The process has one sampler (input_services.h), which the platform
// services slots 5, 6 and 7 reach; tests build their own.
#pragma once

#include <atomic>
#include <cstdint>

#include "input/input_device.h"
#include "input/input_ring.h"
#include "input/input_snapshot.h"
#include "input/pad_state.h"

struct Settings;

constexpr uint32_t kPadSearchIntervalMs = 2000;  // a missing pad is looked for at most this often
constexpr uint32_t kPollerIdleSleepMs = 100;     // the idle poller checks its period this often
constexpr uint32_t kPadDescriptionCapacity = 64; // 63 characters and the terminator

// Shared by both sampling paths. The script thread rewrites it while the
// poller reads it; a sample taken meanwhile may mix old and new key codes.
struct SamplerConfig {
    std::atomic<uint32_t> keyCodes[kKeySlotCount];  // virtual-key code per key slot, 0 = unbound
    std::atomic<uint8_t> requireFocus;              // 1: keys read only while the game window has the focus
    std::atomic<int32_t> periodMs;                  // [ms] poller period; 0 or less idles the poller

    SamplerConfig();  // the default key codes, focus required, period 0
};

enum PadProbeState : int32_t {
    kPadProbeNotRun = 0,
    kPadProbeRunning = 1,
    kPadProbeDone = 2,
};

// Resolved at most once per process by whichever comes first: the start-up,
// the first poller sample or the first synchronous sample.
struct PadSource {
    std::atomic<int32_t> probeState{kPadProbeNotRun};  // PadProbeState, claimed by compare-and-swap
    std::atomic<PadReadFunction> reader{nullptr};      // XInputGetState or SwitchGetRawState; null = no pad
    std::atomic<int32_t> switchPad{0};                 // 1 when the reader is SwitchGetRawState
    // "none", or the module's file name and "!XInputGetState" or
    // "!SwitchGetRawState"; complete before probeState becomes done.
    char description[kPadDescriptionCapacity] = "none";
};

// Which pad index answers. Both sampling paths move it, so both fields are
// atomic words; each only ever stores -1 or an index that just answered.
struct PadSlot {
    std::atomic<int32_t> userIndex{-1};     // pad index in use, 0..3; -1 while searching
    std::atomic<uint32_t> nextSearchMs{0};  // [ms, nowMs] earliest next search while searching
};

struct InputSampler {
    const InputDevice* device = nullptr;  // set before the first sample; never changes after
    SamplerConfig config;
    PadSource padSource;
    PadSlot padSlot;
    InputRing ring;
    std::atomic<int32_t> pollerStarted{0};  // 0 -> 1 by compare-and-swap when the thread is created
};

// What the start-up banner shows of the pad source.
struct PadProbeResult {
    const char* description;  // the sampler's description text (lives as long as the sampler)
    bool switchPad;           // the reader is a Switch pad module's SwitchGetRawState
};

// Copies the 13 key codes and the focus rule from the settings.
void copySamplerSettings(SamplerConfig& config, const Settings& settings);

// Resolves the pad source unless another caller already claimed it. With
// `waitForOther` set, a caller that lost the claim waits (about a second at
// most) until the winner is done, so that it reports the winner's result;
// without it the caller goes on with whatever reader is stored.
PadProbeResult resolvePadSource(InputSampler& sampler, bool waitForOther);

// For in-process tests that start the plug-in over: forgets the probe's
// result and the pad slot, so that the next sample or start-up probes again.
// Not while a poller thread runs.
void resetPadProbe(InputSampler& sampler);

// One sample: the time, the keys (subject to the focus rule), the pad.
void takeInputSample(InputSampler& sampler, InputSnapshot* out);

// Service entries (platform services slots 5, 6 and 7).
int32_t sampleInputNow(InputSampler& sampler, InputSnapshot* out, const Settings* settings);
int32_t drainInputSamples(InputSampler& sampler, InputSnapshot* out, int32_t capacity);
void startInputPoller(InputSampler& sampler, int32_t periodMs, const Settings* settings);

// One pass of the poller loop without its sleep: with a period above 0, one
// sample is taken and pushed (dropped when the queue is full). Returns how
// long the loop sleeps next [ms]: the period, or the idle check interval.
uint32_t runPollerPass(InputSampler& sampler);

// The poller thread's body: runPollerPass and sleep, forever.
void inputPollerThread(void* sampler);
