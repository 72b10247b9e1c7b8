#include "input/input_sampler.h"

#include "config/key_bindings.h"
#include "config/settings.h"
#include "input/input_texts.h"
#include "base/text.h"

namespace {

static_assert(kConfigurableKeyCount == kKeySlotCount, "one configurable key per key slot");

// Key codes outside 1..255 are unbound (the settings reader clamps them, a
// replay or a test might not).
bool isBoundKeyCode(uint32_t code) { return code > 0 && code <= 255; }

// Keys first, the focus only when one of them is down: without a key down
// the keys read 0 whatever window is in front, so the foreground test (the
// costliest call of a sample) is skipped. The result is the same as testing
// the focus first.
uint32_t readKeys(InputSampler& sampler) {
    const InputDevice& device = *sampler.device;
    if (device.keyDown == nullptr) return 0;
    uint32_t keys = 0;
    for (int slot = 0; slot < kKeySlotCount; ++slot) {
        const uint32_t code = sampler.config.keyCodes[slot].load(std::memory_order_relaxed);
        if (isBoundKeyCode(code) && device.keyDown(static_cast<int32_t>(code)) != 0) keys |= 1u << slot;
    }
    if (keys == 0 || sampler.config.requireFocus.load(std::memory_order_relaxed) == 0) return keys;
    return device.gameWindowFocused != nullptr && device.gameWindowFocused() != 0 ? keys : 0;
}

void copyPadReading(const PadState& state, InputSnapshot* out) {
    out->buttons = state.buttons;
    out->leftX = state.thumbLX;
    out->leftY = state.thumbLY;
    out->rightX = state.thumbRX;
    out->rightY = state.thumbRY;
    out->leftTrigger = state.leftTrigger;
    out->rightTrigger = state.rightTrigger;
    out->padValid = 1;
}

// The pad part of one sample: the slot in use, or a search of the four
// indexes at most every 2 s. Leaves the pad fields zero when nothing answers.
void readPad(InputSampler& sampler, uint32_t nowMs, InputSnapshot* out) {
    const PadReadFunction reader = sampler.padSource.reader.load(std::memory_order_acquire);
    if (reader == nullptr) return;
    PadSlot& slot = sampler.padSlot;
    PadState state = {};
    const int32_t index = slot.userIndex.load(std::memory_order_relaxed);
    if (index >= 0) {
        if (reader(static_cast<uint32_t>(index), &state) == 0) {
            copyPadReading(state, out);
            return;
        }
        slot.userIndex.store(-1, std::memory_order_relaxed);
        slot.nextSearchMs.store(nowMs + kPadSearchIntervalMs, std::memory_order_relaxed);
        return;
    }
    const uint32_t nextSearchMs = slot.nextSearchMs.load(std::memory_order_relaxed);
    if (static_cast<int32_t>(nowMs - nextSearchMs) < 0) return;
    for (int32_t candidate = 0; candidate < kPadUserCount; ++candidate) {
        state = PadState{};
        if (reader(static_cast<uint32_t>(candidate), &state) == 0) {
            slot.userIndex.store(candidate, std::memory_order_relaxed);
            copyPadReading(state, out);
            return;
        }
    }
    slot.nextSearchMs.store(nowMs + kPadSearchIntervalMs, std::memory_order_relaxed);
}

void probeModules(InputSampler& sampler) {
    const InputDevice& device = *sampler.device;
    PadSource& source = sampler.padSource;
    for (const char* moduleName : kPadModuleNames) {
        void* module = device.loadedModule ? device.loadedModule(moduleName) : nullptr;
        if (module == nullptr && device.loadModule) module = device.loadModule(moduleName);
        if (module == nullptr || device.moduleExport == nullptr) continue;
        const char* exportName = kSwitchReaderExport;
        void* reader = device.moduleExport(module, exportName);
        if (reader == nullptr) {
            exportName = kXInputReaderExport;
            reader = device.moduleExport(module, exportName);
        }
        if (reader == nullptr) continue;
        TextBuilder(source.description, kPadDescriptionCapacity).append(moduleName).appendChar('!').append(exportName);
        source.switchPad.store(exportName == kSwitchReaderExport ? 1 : 0, std::memory_order_relaxed);
        source.reader.store(reinterpret_cast<PadReadFunction>(reader), std::memory_order_release);
        return;
    }
}

}  // namespace

SamplerConfig::SamplerConfig() : requireFocus(settings_defaults::keys_requireFocus ? 1 : 0), periodMs(0) {
    const Settings::KeysSettings defaults;
    for (int slot = 0; slot < kKeySlotCount; ++slot) {
        keyCodes[slot].store(static_cast<uint32_t>(defaults.*kConfigurableKeys[slot]), std::memory_order_relaxed);
    }
}

void copySamplerSettings(SamplerConfig& config, const Settings& settings) {
    for (int slot = 0; slot < kKeySlotCount; ++slot) {
        config.keyCodes[slot].store(static_cast<uint32_t>(settings.keys.*kConfigurableKeys[slot]),
                                    std::memory_order_relaxed);
    }
    config.requireFocus.store(settings.keys.requireFocus ? 1 : 0, std::memory_order_relaxed);
}

PadProbeResult resolvePadSource(InputSampler& sampler, bool waitForOther) {
    PadSource& source = sampler.padSource;
    int32_t expected = kPadProbeNotRun;
    if (source.probeState.compare_exchange_strong(expected, kPadProbeRunning, std::memory_order_acq_rel)) {
        if (sampler.device != nullptr) probeModules(sampler);
        source.probeState.store(kPadProbeDone, std::memory_order_release);
    } else if (waitForOther) {
        // The winner only looks up three modules; a second is far more than it needs.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (source.probeState.load(std::memory_order_acquire) == kPadProbeDone) break;
            if (sampler.device == nullptr || sampler.device->sleepMs == nullptr) break;
            sampler.device->sleepMs(1);
        }
    }
    const bool done = source.probeState.load(std::memory_order_acquire) == kPadProbeDone;
    return PadProbeResult{done ? source.description : kNoPadSource,
                          done && source.switchPad.load(std::memory_order_relaxed) != 0};
}

void resetPadProbe(InputSampler& sampler) {
    PadSource& source = sampler.padSource;
    source.reader.store(nullptr, std::memory_order_relaxed);
    source.switchPad.store(0, std::memory_order_relaxed);
    TextBuilder(source.description, kPadDescriptionCapacity).append(kNoPadSource);
    sampler.padSlot.userIndex.store(-1, std::memory_order_relaxed);
    sampler.padSlot.nextSearchMs.store(0, std::memory_order_relaxed);
    source.probeState.store(kPadProbeNotRun, std::memory_order_release);
}

void takeInputSample(InputSampler& sampler, InputSnapshot* out) {
    *out = InputSnapshot{};
    if (sampler.device == nullptr) return;
    // 1. Time.
    const uint32_t nowMs = sampler.device->nowMs ? sampler.device->nowMs() : 0;
    out->timeMs = nowMs;
    // 2. Keys.
    out->keys = readKeys(sampler);
    // 3. The pad source, the first time.
    if (sampler.padSource.probeState.load(std::memory_order_acquire) == kPadProbeNotRun) {
        resolvePadSource(sampler, false);
    }
    // 4. The pad, with or without the focus.
    readPad(sampler, nowMs, out);
}

int32_t sampleInputNow(InputSampler& sampler, InputSnapshot* out, const Settings* settings) {
    if (settings != nullptr) copySamplerSettings(sampler.config, *settings);
    InputSnapshot sample;
    takeInputSample(sampler, &sample);
    if (out != nullptr) *out = sample;
    return 1;
}

int32_t drainInputSamples(InputSampler& sampler, InputSnapshot* out, int32_t capacity) {
    const int32_t moved = takeInputSamples(sampler.ring, out, capacity);
    // Samples queued before the poller was told to idle are thrown away.
    return sampler.config.periodMs.load(std::memory_order_acquire) > 0 ? moved : 0;
}

void startInputPoller(InputSampler& sampler, int32_t periodMs, const Settings* settings) {
    if (settings != nullptr) copySamplerSettings(sampler.config, *settings);
    sampler.config.periodMs.exchange(periodMs, std::memory_order_acq_rel);
    if (periodMs <= 0) return;
    int32_t expected = 0;
    if (!sampler.pollerStarted.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return;
    const InputDevice* device = sampler.device;
    // Without a sleep the thread would spin; it is not started then.
    const bool started = device != nullptr && device->startThread != nullptr && device->sleepMs != nullptr &&
                         device->startThread(inputPollerThread, &sampler) != 0;
    if (!started) {
        // No thread came up: the next settings load may try again.
        sampler.pollerStarted.store(0, std::memory_order_release);
    }
    if (device != nullptr && device->log != nullptr) device->log(started ? kPollerStartedLine : kPollerNotStartedLine);
}

uint32_t runPollerPass(InputSampler& sampler) {
    // 1. The period; an idle poller only checks it again later.
    const int32_t periodMs = sampler.config.periodMs.load(std::memory_order_acquire);
    if (periodMs <= 0) return kPollerIdleSleepMs;
    // 2. One sample. 3. Push it, or drop it when the queue is full.
    InputSnapshot sample;
    takeInputSample(sampler, &sample);
    pushInputSample(sampler.ring, sample);
    // 4. Sleep for the period read in step 1.
    return static_cast<uint32_t>(periodMs);
}

void inputPollerThread(void* argument) {
    InputSampler& sampler = *static_cast<InputSampler*>(argument);
    for (;;) {
        sampler.device->sleepMs(runPollerPass(sampler));
    }
}
