/*
 * Keeps a small ring of sound buffers circulating through one waveOut device, refilling each from
 * the mixer as it comes back. startAudio fills the device record and creates a thread, which sets
 * everything up once and then repeats one loop pass until sound goes off. A pass takes finished
 * buffers from the head of the queue, mixes into them and appends them again; the header's done
 * bit and the written flag tell a played buffer from a refused one. Stalls and repeated write
 * failures both end in handleDeviceLoss, and long silence parks the device in an idle state until
 * a voice plays.
 */
#include "sound/audio_thread.h"

#include "base/text.h"
#include "sound/mixer.h"

namespace {

// Counts refused writes in a row over all buffers, not passes. With four buffers all refused the
// count runs 4, 8, 12, so the third round passes the limit.
constexpr uint32_t kConsecutiveWriteFailuresLimit = 9;
constexpr uint32_t kUnderrunGrowthWindowMs = 10000;
constexpr uint32_t kForegroundCheckMs = 250;
constexpr uint32_t kIdlePollMs = 20;
constexpr uint32_t kReopenWaits = 100;  // 100 waits of 20 ms: 2 s
// The most one pass may add to stallMs, so a single long gap between passes does not look like a
// dead device. With the default limit of 2000 ms at least 21 passes without a returned buffer are
// needed.
constexpr uint32_t kStallStepCapMs = 100;

void logLine(const AudioDevice& device, const char* text) {
    if (device.platform.log != nullptr) device.platform.log(text);
}

uint32_t nowMs(const AudioDevice& device) {
    // The 32-bit result wraps after about 49.7 days. Callers work with unsigned differences, which
    // stay right across the wrap.
    return device.platform.nowUs != nullptr ? static_cast<uint32_t>(device.platform.nowUs() / 1000u) : 0u;
}

void sleepMs(const AudioDevice& device, uint32_t milliseconds) {
    if (device.platform.sleepMs != nullptr) device.platform.sleepMs(milliseconds);
}

// Sound is off for good: the script side sends nothing from now on.
bool switchSoundOff(AudioDevice& device, const char* line) {
    // Returns false so that callers can pass it straight on as their own result. It does not close
    // the device; a caller that holds one open does that first.
    device.state.store(kAudioOff, std::memory_order_release);
    device.shared->soundOn.store(0, std::memory_order_release);
    if (line != nullptr) logLine(device, line);
    return false;
}

uint32_t bufferMs(const AudioDevice& device) {
    // Rounded down: 480 frames at 48000 Hz give 10 ms, at 44100 Hz also 10. The floor of 1 keeps
    // very short buffers from reporting 0.
    const uint32_t ms = device.config.framesPerBuffer * 1000u / (device.outputRate ? device.outputRate : 48000u);
    return ms < 1 ? 1 : ms;
}

bool headerDone(const WaveHeader& header) {
    // The driver sets this bit while the loop is running, hence the atomic read. Acquire order
    // keeps the refill of the buffer from moving ahead of the test.
    return (__atomic_load_n(&header.flags, __ATOMIC_ACQUIRE) & kWaveHeaderDone) != 0;
}
void setHeaderDone(WaveHeader& header) { __atomic_or_fetch(&header.flags, kWaveHeaderDone, __ATOMIC_RELEASE); }
void clearHeaderDone(WaveHeader& header) { __atomic_and_fetch(&header.flags, ~kWaveHeaderDone, __ATOMIC_RELEASE); }

void queueAppend(AudioDevice& device, uint32_t buffer) {
    // Needs queueCount below kWaveBuffers, or the oldest entry is overwritten. With head 14 and
    // count 3 the new entry lands in slot 17 % 16 = 1.
    device.queue[(device.queueHead + device.queueCount) % kWaveBuffers] = static_cast<uint8_t>(buffer);
    ++device.queueCount;
}

uint32_t queuePop(AudioDevice& device) {
    // The queue must not be empty: there is no test here, and the unsigned count would wrap below
    // 0.
    const uint32_t buffer = device.queue[device.queueHead];
    device.queueHead = (device.queueHead + 1) % kWaveBuffers;
    --device.queueCount;
    return buffer;
}

void clearQueue(AudioDevice& device) {
    // Forgets the buffers but keeps queueLength, so a queue that has grown keeps its size when
    // prime fills it again.
    device.queueHead = 0;
    device.queueCount = 0;
    for (bool& written : device.written) written = false;
}

void publishDeviceFlags(AudioDevice& device) {
    // Rebuilds the whole word from the two fields, so it has to be called after either of them
    // changes.
    const uint32_t flags = (device.foreground ? 0u : kDeviceBackground) | (device.stalled ? kDeviceStalled : 0u);
    device.shared->deviceFlags.store(flags, std::memory_order_relaxed);
}

// The audio thread is alive and between two calls into the device.
void beat(AudioShared& shared) { shared.threadBeat.fetch_add(1, std::memory_order_release); }

void countVoices(AudioShared& shared) {
    uint32_t active = 0;
    // A stopping voice counts as active too, so the device is not put to idle while one is still
    // fading out.
    for (const Voice& voice : shared.voices) active += voice.state != kVoiceFree ? 1 : 0;
    shared.activeVoices.store(active, std::memory_order_relaxed);
}

// Fills one buffer and hands it to the device; a refused write leaves it done
// and unwritten so the next pass retries it.
void fillAndWrite(AudioDevice& device, uint32_t buffer) {
    WaveHeader& header = device.headers[buffer];
    FillBuffer(*device.shared, reinterpret_cast<int16_t*>(header.data), device.config.framesPerBuffer);
    // The bit must be cleared before the write. The driver may finish the buffer at any moment
    // afterwards, and a later clear would wipe out that signal and leave the buffer waiting
    // forever.
    clearHeaderDone(header);
    if (device.waveOut.write(device.device, &header) == 0) {
        device.written[buffer] = true;
        device.framesWritten += device.config.framesPerBuffer;
        device.consecutiveWriteFailures = 0;
    } else {
        setHeaderDone(header);
        device.written[buffer] = false;
        device.writeFailures.fetch_add(1, std::memory_order_relaxed);
        ++device.consecutiveWriteFailures;
    }
    // Appended whether or not the write succeeded, so a buffer number is not lost from the queue.
    queueAppend(device, buffer);
}

void prime(AudioDevice& device) {
    // The headers must be prepared by now. Buffers 0 to queueLength - 1 are filled in order, which
    // makes buffer 0 the oldest.
    clearQueue(device);
    for (uint32_t buffer = 0; buffer < device.queueLength; ++buffer) fillAndWrite(device, buffer);
}

bool prepareHeaders(AudioDevice& device) {
    // Prepares all kWaveBuffers headers, not just those in use, so the queue can grow later
    // without another driver call. After a failure some may already be prepared; the caller undoes
    // that with unprepareHeaders.
    for (uint32_t buffer = 0; buffer < kWaveBuffers; ++buffer) {
        WaveHeader& header = device.headers[buffer];
        header = WaveHeader{};
        header.data = device.buffers[buffer];
        // Four bytes per frame: two channels of 16 bits. 480 frames make 1920 bytes, and the
        // largest setting, 2048 frames, fills the 8192-byte buffer exactly.
        header.bufferLength = device.config.framesPerBuffer * 4u;
        if (device.waveOut.prepareHeader(device.device, &header) != 0) return false;
    }
    return true;
}

void unprepareHeaders(AudioDevice& device) {
    for (WaveHeader& header : device.headers) {
        // The prepared bit picks out the headers that need undoing, so this also works after
        // prepareHeaders stopped halfway.
        if (header.flags & kWaveHeaderPrepared) device.waveOut.unprepareHeader(device.device, &header);
    }
}

void closeDevice(AudioDevice& device) {
    if (device.device == nullptr) return;
    device.waveOut.close(device.device);
    device.device = nullptr;
}

// Pass 1 tries the requested rate, 48000 and 44100 without conversion (a
// query first, then the real open); pass 2 the requested rate converted by
// the system.
bool openDevice(AudioDevice& device) {
    const uint32_t rates[3] = {device.config.requestedRate, 48000u, 44100u};
    for (uint32_t rate : rates) {
        void* handle = nullptr;
        if (device.waveOut.open(&handle, device.config.deviceId, rate, kWaveOpenQuery | kWaveOpenDirect) != 0) continue;
        handle = nullptr;
        if (device.waveOut.open(&handle, device.config.deviceId, rate, kWaveOpenDirect) == 0 && handle != nullptr) {
            device.device = handle;
            // The rate and the direct flag are kept because handleDeviceLoss reopens the device
            // with the same pair.
            device.outputRate = rate;
            device.direct = true;
            return true;
        }
    }
    void* handle = nullptr;
    if (device.waveOut.open(&handle, device.config.deviceId, device.config.requestedRate, 0) == 0 && handle != nullptr) {
        device.device = handle;
        device.outputRate = device.config.requestedRate;
        device.direct = false;
        return true;
    }
    return false;
}

void settleShared(AudioDevice& device) {
    AudioShared& shared = *device.shared;
    uint32_t rate = device.outputRate;
    if (rate < 8000 || rate > 192000) rate = 48000;
    shared.mixRate = rate;
    if (shared.rateDivisor != 2) shared.rateDivisor = 1;
    if (shared.voiceLimit < 1) shared.voiceLimit = 1;
    if (shared.voiceLimit > kMaxVoices) shared.voiceLimit = kMaxVoices;
    // Aims at 375 blocks per second: 48000 Hz gives 128 frames, or 64 at half rate, and 44100 Hz
    // gives 117. The upper bound matters for memory, since the bus arrays hold kBusFrames entries:
    // 192000 Hz would give 512 and is cut to 256.
    uint32_t block = rate / shared.rateDivisor / 375;
    shared.blockFrames = block < 16 ? 16 : (block > kBusFrames ? kBusFrames : block);
}

// Adapter for the bank loader's log callback; context is the device record that loadSoundBank
// passes along.
void forwardBankLine(void* context, const char* text) { logLine(*static_cast<const AudioDevice*>(context), text); }

void loadSoundBank(AudioDevice& device) {
    AudioShared& shared = *device.shared;
    SoundBankLoad load = {};
    load.rows = shared.bank;
    load.rowCount = shared.bankRows;
    load.folder = device.config.folder;
    load.files = device.files;
    load.memory = device.sampleMemory;
    load.budgetBytes = device.config.memoryBudget;
    load.log = SoundLog{forwardBankLine, &device};
    // The mix rate and voice limit are read here, so settleShared has to run before the bank is
    // loaded.
    load.mixRateHz = mixerRate(shared);
    load.outputRateHz = device.outputRate;
    load.voices = shared.voiceLimit;  // as settled when the device opened
    if (shared.bank != nullptr && device.files != nullptr) {
        LoadBank(load, shared.samples, shared.bankStatus);
    } else {
        shared.bankStatus = SoundBankStatus{1, 0, 0, 0};
    }
    shared.limiterBlocks.store(0);
    shared.heartbeatTimeouts.store(0);
    shared.mixedBlocks.store(0);
    shared.peakPermille.store(0);
}

void logOpenLine(AudioDevice& device) {
    char line[160];
    TextBuilder text(line, sizeof line);
    const AudioConfig& config = device.config;
    text.append("sfx: waveOut open at ").appendUnsigned(device.outputRate);
    text.append(device.direct ? " Hz (direct)" : " Hz (converted by winmm)");
    text.append(", ").appendUnsigned(config.initialBuffers).append(" x ").appendUnsigned(config.framesPerBuffer);
    text.append(" frames (")
        .appendUnsigned(static_cast<uint64_t>(config.initialBuffers) * config.framesPerBuffer * 1000u / device.outputRate);
    // The time in the line covers the whole starting queue: 4 x 480 frames at 48000 Hz are 40 ms.
    text.append(" ms), up to ").appendUnsigned(config.maxBuffers).append(" buffers");
    logLine(device, line);
}

// Step 8: closes a lost device, waits 2 s and opens it again; on the loss
// beyond maxLosses, or when the reopen fails, sound goes off.
bool handleDeviceLoss(AudioDevice& device, TextBuilder& line) {
    // The order matters to waveOut: reset hands back the queued buffers, a header can be
    // unprepared once its buffer is back, and close fails while buffers are still queued.
    device.waveOut.reset(device.device);
    unprepareHeaders(device);
    closeDevice(device);
    clearQueue(device);
    device.framesWritten = 0;
    device.stallMs = 0;
    device.consecutiveWriteFailures = 0;
    device.growthArmed = false;
    const uint32_t losses = device.losses.fetch_add(1, std::memory_order_relaxed) + 1;
    // With maxLosses at 4, losses 1 to 4 lead to a reopen and the fifth switches sound off, which
    // is why the line reports maxLosses + 1.
    if (losses > device.config.maxLosses) {
        line.append("; lost ").appendUnsigned(device.config.maxLosses + 1).append(" times: sound off");
        return switchSoundOff(device, line.c_str());
    }
    line.append(", reopening in 2 s");
    logLine(device, line.c_str());
    // Nothing is mixed during this wait, so commands are drained here to keep the ring from
    // filling up. The beat tells the script thread's watch that the thread is waiting, not
    // blocked.
    for (uint32_t wait = 0; wait < kReopenWaits; ++wait) {
        beat(*device.shared);
        DrainCommands(*device.shared);
        countVoices(*device.shared);
        sleepMs(device, kIdlePollMs);
    }
    void* handle = nullptr;
    // Asks for the same rate and conversion mode as before, because the bank and the mixer
    // settings were prepared for that rate.
    const uint32_t flags = device.direct ? kWaveOpenDirect : 0u;
    if (device.waveOut.open(&handle, device.config.deviceId, device.outputRate, flags) != 0 || handle == nullptr) {
        return switchSoundOff(device, "sfx: device not reopened: sound off");
    }
    device.device = handle;
    if (!prepareHeaders(device)) {
        unprepareHeaders(device);
        closeDevice(device);
        return switchSoundOff(device, "sfx: device not reopened: sound off");
    }
    device.stalled = false;
    publishDeviceFlags(device);
    prime(device);
    // Writes refused during priming are not held against the reopened device, and the new time
    // stamp keeps the 2 s wait out of the next pass's elapsed time.
    device.consecutiveWriteFailures = 0;
    device.lastIterationMs = nowMs(device);
    logLine(device, "sfx: device reopened");
    return true;
}

void checkUnderrun(AudioDevice& device, uint32_t now) {
    // An underrun means that every queued buffer is back and at least one of them had really been
    // written; a queue of refused writes alone does not count. This must run before the recycle
    // step, which clears the done bits it reads.
    if (device.queueCount == 0) return;
    bool anyWritten = false;
    for (uint32_t i = 0; i < device.queueCount; ++i) {
        const uint32_t buffer = device.queue[(device.queueHead + i) % kWaveBuffers];
        if (!headerDone(device.headers[buffer])) return;
        anyWritten = anyWritten || device.written[buffer];
    }
    if (!anyWritten) return;
    device.underruns.fetch_add(1, std::memory_order_relaxed);
    // One underrun arms the growth and a second within 10 s adds a buffer. Underruns at 5000 and
    // 12000 ms are 7000 ms apart, so a queue of 4 becomes 5. Growing disarms it, so the next
    // buffer takes two more underruns; a later second one just arms it afresh.
    if (device.growthArmed && now - device.growthArmedMs < kUnderrunGrowthWindowMs) {
        if (device.queueLength < device.config.maxBuffers) {
            // Buffers 0 to queueLength - 1 are in use, so queueLength is the next unused number.
            // Marked done and unwritten, it is filled by the recycle step of this same pass.
            const uint32_t buffer = device.queueLength;
            setHeaderDone(device.headers[buffer]);
            device.written[buffer] = false;
            queueAppend(device, buffer);
            ++device.queueLength;
            device.growthArmed = false;
            char text[96];
            TextBuilder line(text, sizeof text);
            line.append("sfx: underruns: queue grown to ").appendUnsigned(device.queueLength);
            line.append(" x ").appendUnsigned(bufferMs(device)).append(" ms");
            logLine(device, text);
        }
    } else {
        device.growthArmed = true;
        device.growthArmedMs = now;
    }
}

}  // namespace

void settleAudioConfig(AudioConfig& config) {
    // The upper limit keeps a buffer within kWaveBufferBytes, and the mask makes the count even:
    // 481 becomes 480.
    if (config.framesPerBuffer < 64) config.framesPerBuffer = 64;
    if (config.framesPerBuffer > 2048) config.framesPerBuffer = 2048;
    config.framesPerBuffer &= ~1u;
    // maxBuffers is settled first because initialBuffers is then capped by it: 6 initial buffers
    // with a maximum of 4 become 4.
    if (config.maxBuffers < 2) config.maxBuffers = 2;
    if (config.maxBuffers > kWaveBuffers) config.maxBuffers = kWaveBuffers;
    if (config.initialBuffers <= 1) config.initialBuffers = 2;
    if (config.initialBuffers > config.maxBuffers) config.initialBuffers = config.maxBuffers;
}

bool audioThreadSetUp(AudioDevice& device) {
    AudioShared& shared = *device.shared;
    // 1.
    if (device.platform.prepareThread != nullptr) device.platform.prepareThread(device.config.threadPriority);
    // 2.
    device.waveOut = WaveOutApi{};
    const WaveOutApi& api = device.waveOut;
    // api refers to device.waveOut, so findWaveOut fills in the pointers before the tests to its
    // right read them. getPosition is not required here; the loop tests it before use.
    if (device.platform.findWaveOut == nullptr || device.platform.findWaveOut(&device.waveOut) == 0 ||
        api.open == nullptr || api.prepareHeader == nullptr || api.unprepareHeader == nullptr ||
        api.write == nullptr || api.reset == nullptr || api.close == nullptr) {
        return switchSoundOff(device, "sfx: winmm waveOut not available: sound off");
    }
    // 3.
    if (!openDevice(device)) return switchSoundOff(device, "sfx: no waveOut device accepted 16-bit stereo: sound off");
    // 4.
    settleShared(device);
    // 5.
    device.sampleMemory = device.platform.commitMemory != nullptr
                              ? static_cast<uint8_t*>(device.platform.commitMemory(device.config.memoryBudget))
                              : nullptr;
    if (device.sampleMemory == nullptr) {
        closeDevice(device);
        return switchSoundOff(device, "sfx: sample memory not allocated: sound off");
    }
    // 6.
    if (!prepareHeaders(device)) {
        unprepareHeaders(device);
        closeDevice(device);
        return switchSoundOff(device, "sfx: waveOutPrepareHeader failed: sound off");
    }
    // 7.
    loadSoundBank(device);
    // 8.
    shared.soundOn.store(1, std::memory_order_release);
    // The release store comes after the samples, bank status and rates are written, so a thread
    // that reads 1 with acquire order sees them complete.
    shared.bankReady.store(1, std::memory_order_release);
    logOpenLine(device);
    // 9.
    device.queueLength = device.config.initialBuffers;
    prime(device);
    device.state.store(kAudioRunning, std::memory_order_release);
    // Starts both clocks after the bank load, so its duration does not count as elapsed time in
    // the first pass.
    device.lastIterationMs = device.lastSecondMs = nowMs(device);
    return true;
}

bool audioLoopIteration(AudioDevice& device) {
    AudioShared& shared = *device.shared;
    beat(shared);
    const uint32_t now = nowMs(device);
    const uint32_t elapsedMs = now - device.lastIterationMs;
    device.lastIterationMs = now;
    // Sleeping half a buffer, 5 ms for one of 10 ms, lets the loop look at the queue about twice
    // per buffer played.
    const uint32_t pause = bufferMs(device) / 2 < 1 ? 1 : bufferMs(device) / 2;

    // 1. The foreground test, every 250 ms.
    if (!device.foregroundChecked || now - device.lastForegroundCheckMs >= kForegroundCheckMs) {
        device.foregroundChecked = true;
        device.lastForegroundCheckMs = now;
        device.foreground = !device.config.muteInBackground || device.platform.gameInForeground == nullptr ||
                            device.platform.gameInForeground() != 0;
        publishDeviceFlags(device);
    }
    // 2. Idle: only commands are taken, until a voice plays.
    if (device.state.load(std::memory_order_relaxed) == kAudioIdle) {
        // Nothing is mixed while idle, so the ring is emptied here, and this is also how a play
        // command is noticed.
        DrainCommands(shared);
        countVoices(shared);
        if (shared.activeVoices.load(std::memory_order_relaxed) == 0) {
            sleepMs(device, kIdlePollMs);
            return true;
        }
        device.state.store(kAudioRunning, std::memory_order_relaxed);
        // The reset emptied the queue, so it is filled completely before the pass carries on as a
        // running one.
        prime(device);
    }
    // 3. Running: after idleResetMs of silence the device is reset.
    const uint64_t idleFrames = static_cast<uint64_t>(device.config.idleResetMs) * mixerRate(shared) / 1000u;
    if (shared.mixer.silentFrames > idleFrames) {
        // Takes waiting commands before deciding, so a sound requested just now cancels the reset.
        DrainCommands(shared);
        countVoices(shared);
        if (shared.activeVoices.load(std::memory_order_relaxed) == 0) {
            device.waveOut.reset(device.device);
            clearQueue(device);
            // A waveOut reset sets the device's play position back to 0. framesWritten has to
            // restart with it, as the latency is their difference.
            device.framesWritten = 0;
            device.stallMs = 0;
            device.state.store(kAudioIdle, std::memory_order_relaxed);
            sleepMs(device, kIdlePollMs);
            return true;
        }
    }
    // 4.
    checkUnderrun(device, now);
    // 5. Recycle every buffer that came back, each at most once per pass.
    const uint64_t startUs = device.platform.nowUs != nullptr ? device.platform.nowUs() : 0;
    bool writtenCameBack = false;
    // The count is taken once, before the loop. A refused buffer goes back into the queue already
    // marked done, so without this bound a failing device would keep the loop spinning.
    for (uint32_t pending = device.queueCount; pending > 0 && headerDone(device.headers[device.queue[device.queueHead]]);
         --pending) {
        const uint32_t buffer = queuePop(device);
        // Read before the flag is cleared: a refused buffer coming round again is no sign that the
        // device is playing.
        writtenCameBack = writtenCameBack || device.written[buffer];
        device.written[buffer] = false;
        fillAndWrite(device, buffer);
    }
    if (device.platform.nowUs != nullptr) device.mixMicros += device.platform.nowUs() - startUs;
    // 6.
    if (writtenCameBack) {
        device.stallMs = 0;
    } else if (device.queueCount > 0) {
        device.stallMs += elapsedMs < kStallStepCapMs ? elapsedMs : kStallStepCapMs;
        if (device.stallMs > device.config.stallMs) {
            device.stalls.fetch_add(1, std::memory_order_relaxed);
            device.stalled = true;
            publishDeviceFlags(device);
            char text[192];
            TextBuilder line(text, sizeof text);
            line.append("sfx: no buffer came back from the device for ").appendUnsigned(device.stallMs);
            line.append(" ms (stalled): closing it");
            if (!handleDeviceLoss(device, line)) return false;
            return true;
        }
    }
    // 7.
    if (device.consecutiveWriteFailures >= kConsecutiveWriteFailuresLimit) {
        device.stalled = true;
        publishDeviceFlags(device);
        char text[192];
        TextBuilder line(text, sizeof text);
        line.append("sfx: waveOutWrite keeps failing: closing the device");
        if (!handleDeviceLoss(device, line)) return false;
        return true;
    }
    // 9. Once a second: the mixing time and the latency.
    if (now - device.lastSecondMs >= 1000) {
        const uint32_t spanMs = now - device.lastSecondMs;
        // Microseconds divided by milliseconds give milliseconds per second: 5000 us over 1000 ms
        // are 5 ms.
        shared.mixMsPerSecond.store(static_cast<float>(static_cast<double>(device.mixMicros) / spanMs),
                                    std::memory_order_relaxed);
        device.mixMicros = 0;
        device.lastSecondMs = now;
        uint32_t position = 0;
        if (device.waveOut.getPosition != nullptr && device.waveOut.getPosition(device.device, &position) == 0) {
            // Frames handed over but not yet played: 1920 frames at 48000 Hz are 40 ms. A position
            // at or past framesWritten gives 0 instead of wrapping.
            device.latencyMs = device.framesWritten > position
                                   ? static_cast<uint32_t>((device.framesWritten - position) * 1000u / device.outputRate)
                                   : 0;
        }
    }
    sleepMs(device, pause);
    return true;
}

void audioThreadMain(void* argument) {
    AudioDevice& device = *static_cast<AudioDevice*>(argument);
    if (!audioThreadSetUp(device)) return;
    while (audioLoopIteration(device)) {
    }
}

void startAudioOn(AudioDevice& device, std::atomic<uint32_t>& started, AudioShared& shared, bool switchPlatform,
                  const AudioPlatform& platform, const SoundFileAccess& files) {
    // 1.
    if (platform.pinModule == nullptr || platform.pinModule() == 0) {
        // Stored directly because device.shared is not set yet, and switchSoundOff needs it.
        shared.soundOn.store(0, std::memory_order_release);
        return;
    }
    // 2.
    AudioConfig config;
    TextBuilder folder(config.folder, sizeof config.folder);
    folder.append(platform.soundFolder);
    config.initialBuffers = switchPlatform ? 6 : 4;
    config.maxBuffers = switchPlatform ? 12 : 10;
    // 3. Once per process.
    uint32_t notStarted = 0;
    // The first caller wins. Later ones return before touching the record the running thread uses,
    // and the flag stays set even if the thread cannot be created.
    if (!started.compare_exchange_strong(notStarted, 1)) return;
    device.shared = &shared;
    device.config = config;
    device.platform = platform;
    // Keeps the address, so files must live as long as the thread. The whole record is filled in
    // before startThread, since the thread may read it at once.
    device.files = &files;
    settleAudioConfig(device.config);
    device.state.store(kAudioStarting, std::memory_order_release);
    if (platform.startThread == nullptr || platform.startThread(audioThreadMain, &device) == 0) {
        switchSoundOff(device, "sfx: audio thread not created: sound off");
    }
}

namespace {

// Static because the thread uses it for the rest of the process; its buffers alone take 16 x 8192
// bytes.
AudioDevice gAudioDevice;
std::atomic<uint32_t> gAudioStarted{0};

}  // namespace

void startAudio(AudioShared& shared, bool switchPlatform, const AudioPlatform& platform, const SoundFileAccess& files) {
    startAudioOn(gAudioDevice, gAudioStarted, shared, switchPlatform, platform, files);
}
