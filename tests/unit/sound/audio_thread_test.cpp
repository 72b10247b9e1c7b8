// The audio thread's set-up and main loop on a scripted wave-out device and
// clock: the device plays each written buffer in real time on the scripted
// clock, and a test can refuse formats, fail writes, stop returning buffers
// or stall the thread.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sound/audio_thread.h"
#include "sound_fixture.h"

namespace {

// Runs the audio thread's code on the test's own thread, with a made-up clock and wave-out device
// behind the platform's function pointers. A ScriptedAudio resets the shared script, wires up the
// device and then steps the main loop; the loop's own sleeps move the clock, which plays the
// queued buffers and marks them done. Since all the callbacks work on one global script, a test
// has to arrange failures after constructing its ScriptedAudio, and constructing a second one
// wipes the state the first relied on.
struct Script {
    uint64_t nowUs = 1000000;
    bool winmmMissing = false;
    bool openFails = false;       // every open
    bool reopenFails = false;     // opens after the first
    uint32_t directRate = 48000;  // the only rate taken without conversion; 0 none
    bool prepareFails = false;
    bool memoryFails = false;
    bool stalled = false;         // written buffers never come back
    bool writesFail = false;
    bool pinFails = false;
    bool threadFails = false;
    bool foreground = true;       // the game's window is in front
    int opens = 0;
    int resets = 0;
    int threadsStarted = 0;
    // The device's queue, the buffer now playing in front. The headers belong to the audio device
    // under test; only pointers are kept here.
    WaveHeader* playing[kWaveBuffers] = {};
    uint32_t playingCount = 0;
    uint64_t playedUs = 0;       // into the buffer at the front
    // Grows by whole buffers as they finish, so the reported play position moves in steps. A reset
    // does not count the buffers it hands back.
    uint64_t framesPlayed = 0;
    uint32_t rate = 0;
    std::vector<std::string> log;
};

// Global because the platform's callbacks are plain functions without captures and have no other
// way to reach a test's settings.
Script gScript;

// Playing time of one buffer, at 4 bytes per frame of 16-bit stereo: 1920 bytes are 480 frames, or
// 10000 us at 48000 Hz. It divides by the rate of the last open, so it needs an opened device.
uint64_t bufferUs(const WaveHeader* header) { return uint64_t{header->bufferLength} / 4 * 1000000u / gScript.rate; }

// Moves the time on and finishes every buffer that fits into it. With four 10 ms buffers queued, a
// step of 25 ms completes two and leaves playedUs 5 ms into the third. When stalled, the clock
// still runs but no buffer comes back.
void advanceClock(uint64_t us) {
    gScript.nowUs += us;
    if (gScript.stalled) return;
    gScript.playedUs += us;
    while (gScript.playingCount > 0 && gScript.playedUs >= bufferUs(gScript.playing[0])) {
        gScript.playedUs -= bufferUs(gScript.playing[0]);
        gScript.framesPlayed += gScript.playing[0]->bufferLength / 4;
        gScript.playing[0]->flags |= kWaveHeaderDone;
        // Shifts the queue forward by one. The decrement inside the size both lowers the count and
        // gives the number of pointers left to move; the ranges overlap, which is why it is
        // memmove.
        std::memmove(gScript.playing, gScript.playing + 1, sizeof(WaveHeader*) * --gScript.playingCount);
    }
    if (gScript.playingCount == 0) gScript.playedUs = 0;  // an empty device does not bank time
}

// Any nonzero result is a refusal. A direct open succeeds at directRate only, so with directRate 0
// just the converted open gets through.
uint32_t scriptedOpen(void** device, int32_t, uint32_t rate, uint32_t flags) {
    if (gScript.openFails || (gScript.reopenFails && gScript.opens > 0)) return 2;
    if ((flags & kWaveOpenDirect) && rate != gScript.directRate) return 32;
    // A query answers whether the format would do and changes nothing. It must not count as an
    // open, or reopenFails would already hit the first real one.
    if (flags & kWaveOpenQuery) return 0;
    ++gScript.opens;
    gScript.rate = rate;
    *device = &gScript;
    return 0;
}
uint32_t scriptedPrepare(void*, WaveHeader* header) {
    if (gScript.prepareFails) return 1;
    header->flags |= kWaveHeaderPrepared;
    return 0;
}
uint32_t scriptedUnprepare(void*, WaveHeader* header) {
    header->flags &= ~kWaveHeaderPrepared;
    return 0;
}
uint32_t scriptedWrite(void*, WaveHeader* header) {
    if (gScript.writesFail) return 1;
    gScript.playing[gScript.playingCount++] = header;
    return 0;
}
// Hands back every queued buffer at once, marked done, even while the device is stalled.
uint32_t scriptedReset(void*) {
    ++gScript.resets;
    for (uint32_t i = 0; i < gScript.playingCount; ++i) gScript.playing[i]->flags |= kWaveHeaderDone;
    gScript.playingCount = 0;
    gScript.playedUs = 0;
    return 0;
}
uint32_t scriptedClose(void*) { return 0; }
uint32_t scriptedPosition(void*, uint32_t* frames) {
    *frames = static_cast<uint32_t>(gScript.framesPlayed);
    return 0;
}
int32_t scriptedFindWaveOut(WaveOutApi* api) {
    if (gScript.winmmMissing) return 0;
    *api = WaveOutApi{scriptedOpen,  scriptedPrepare, scriptedUnprepare, scriptedWrite,
                      scriptedReset, scriptedClose,   scriptedPosition};
    return 1;
}
// Each call reuses the same storage and zeroes it, so a block from an earlier call is no longer
// valid. Only the engine set up last may use its memory.
void* scriptedMemory(uint32_t bytes) {
    static std::vector<uint8_t> memory;
    if (gScript.memoryFails) return nullptr;
    memory.assign(bytes, 0);
    return memory.data();
}

SoundFileHandle noFile(const char*) { return kNoSoundFile; }
bool noSize(SoundFileHandle, uint64_t*) { return false; }
uint32_t noRead(SoundFileHandle, void*, uint32_t) { return 0; }
void noClose(SoundFileHandle) {}
// Every open reports a missing file, so the bank loads as 0 of 4 sounds without touching the disk.
const SoundFileAccess kNoFiles = {noFile, noSize, noRead, noClose};

AudioPlatform scriptedPlatform() {
    AudioPlatform platform = {};
    platform.pinModule = [] { return gScript.pinFails ? 0 : 1; };
    // Counts the start but never runs the entry function. The tests call the loop themselves,
    // which keeps every run repeatable.
    platform.startThread = [](AudioThreadEntry, void*) {
        ++gScript.threadsStarted;
        return gScript.threadFails ? 0 : 1;
    };
    platform.prepareThread = [](int32_t) {};
    platform.findWaveOut = scriptedFindWaveOut;
    platform.nowUs = [] { return gScript.nowUs; };
    // Sleeping is what makes time pass. Inside runFor nothing else moves the clock, so the loop
    // has to sleep for the run to end.
    platform.sleepMs = [](uint32_t ms) { advanceClock(uint64_t{ms} * 1000u); };
    platform.gameInForeground = [] { return gScript.foreground ? 1 : 0; };
    platform.commitMemory = scriptedMemory;
    platform.log = [](const char* text) { gScript.log.emplace_back(text); };
    platform.soundFolder = "C:\\game\\Skyvette\\sfx\\";
    return platform;
}

// Compares whole lines, so a test can demand that a message was logged exactly once and not
// repeated on each iteration.
int countLines(const std::string& text) {
    int count = 0;
    for (const std::string& line : gScript.log) count += line == text ? 1 : 0;
    return count;
}

struct ScriptedAudio {
    sound_test::SoundEngine engine;
    std::unique_ptr<AudioDevice> device = std::make_unique<AudioDevice>();
    bool running = true;

    ScriptedAudio() {
        gScript = Script{};
        device->shared = engine.shared.get();
        device->platform = scriptedPlatform();
        device->files = &kNoFiles;
        // Brings the default settings into their permitted ranges before set-up reads them.
        settleAudioConfig(device->config);
    }

    // Runs the set-up and keeps its answer in running, without which runFor does nothing. The
    // samples are put in afterwards because the set-up itself loads the bank.
    bool setUp() {
        running = audioThreadSetUp(*device);
        // No files on the scripted disk: the fixture's samples stand in.
        engine.s().samples[sound_test::kTone] = SoundSample{engine.data->tone, sound_test::kToneFrames, 1, 48000, 0,
                                                            sound_test::kToneFrames};
        engine.s().samples[sound_test::kShot] = SoundSample{engine.data->shot, sound_test::kShotFrames, 1, 48000, 0,
                                                            sound_test::kShotFrames};
        return running;
    }

    // Runs iterations for `ms` of scripted time, or until sound goes off.
    void runFor(uint32_t ms) {
        // The end is tested between iterations only, so a long sleep inside one can carry the
        // clock well past it.
        const uint64_t end = gScript.nowUs + uint64_t{ms} * 1000u;
        while (running && gScript.nowUs < end) {
            running = audioLoopIteration(*device);
            CommitCommands(engine.s());  // the game keeps ticking
        }
    }
    uint32_t state() const { return device->state.load(); }
};

// One way for the set-up to go: how to change the script, the exact line it must log, and whether
// sound is on afterwards.
struct SetUpCase {
    const char* what;
    void (*script)(Script&);
    const char* line;
    uint32_t soundOn;
};

// The milliseconds in the lines are the whole queue, rounded down: 4 x 480 frames last 40 ms at
// 48000 Hz and 43.5 ms, shown as 43, at 44100 Hz.
const SetUpCase kSetUpCases[] = {
    {"direct at 48000", [](Script&) {},
     "sfx: waveOut open at 48000 Hz (direct), 4 x 480 frames (40 ms), up to 10 buffers", 1},
    {"direct only at 44100", [](Script& s) { s.directRate = 44100; },
     "sfx: waveOut open at 44100 Hz (direct), 4 x 480 frames (43 ms), up to 10 buffers", 1},
    {"no direct open: converted", [](Script& s) { s.directRate = 0; },
     "sfx: waveOut open at 48000 Hz (converted by winmm), 4 x 480 frames (40 ms), up to 10 buffers", 1},
    {"no winmm", [](Script& s) { s.winmmMissing = true; }, "sfx: winmm waveOut not available: sound off", 0},
    {"no device", [](Script& s) { s.openFails = true; },
     "sfx: no waveOut device accepted 16-bit stereo: sound off", 0},
    {"no sample memory", [](Script& s) { s.memoryFails = true; }, "sfx: sample memory not allocated: sound off", 0},
    {"headers refused", [](Script& s) { s.prepareFails = true; }, "sfx: waveOutPrepareHeader failed: sound off", 0},
};

TEST(AudioThreadSetUp, OpensTheDeviceOrSwitchesSoundOffWithOneLine) {
    for (const SetUpCase& c : kSetUpCases) {
        SCOPED_TRACE(c.what);
        ScriptedAudio audio;
        // Has to follow the constructor, which sets the script back to its defaults.
        c.script(gScript);
        EXPECT_EQ(audio.setUp(), c.soundOn == 1);
        EXPECT_EQ(countLines(c.line), 1);
        EXPECT_EQ(audio.engine.s().soundOn.load(), c.soundOn);
        if (c.soundOn == 1) {
            EXPECT_EQ(audio.state(), uint32_t{kAudioRunning});
            EXPECT_EQ(audio.engine.s().mixRate, gScript.rate);
            // The set-up returns with the whole initial queue already handed to the device, so
            // playback starts without a gap.
            EXPECT_EQ(gScript.playingCount, 4u);
            EXPECT_EQ(audio.engine.s().bankStatus.bankLoaded, 1);
            EXPECT_EQ(countLines("sfx: bank loaded: 0/4 sounds, 0 KB of 8192 KB; mix " + std::to_string(gScript.rate) +
                                 " Hz, output " + std::to_string(gScript.rate) + " Hz, 12 voices"),
                      1);
        } else {
            EXPECT_EQ(audio.state(), uint32_t{kAudioOff});
            // The script side sends nothing any more, and nothing breaks.
            EXPECT_EQ(audio.engine.play(sound_test::kTone, 0, 1, 0), 0u);
            CommitCommands(audio.engine.s());
            EXPECT_EQ(ringCount(audio.engine.s().ring), 0u);
        }
    }
}

TEST(AudioThreadSetUp, SettlesTheBlockSizeAndTheSwitchBuffers) {
    ScriptedAudio audio;
    gScript.directRate = 44100;
    ASSERT_TRUE(audio.setUp());
    EXPECT_EQ(audio.engine.s().blockFrames, 117u);  // 44100 / 375
    AudioConfig config;
    // Out-of-range settings are pulled in rather than refused: 481 frames become 480, 1 initial
    // buffer becomes 2 and a maximum of 40 becomes 16.
    config.framesPerBuffer = 481;
    config.initialBuffers = 1;
    config.maxBuffers = 40;
    settleAudioConfig(config);
    EXPECT_EQ(config.framesPerBuffer, 480u);
    EXPECT_EQ(config.initialBuffers, 2u);
    EXPECT_EQ(config.maxBuffers, 16u);
    config.framesPerBuffer = 9000;
    // The maximum is still 16 from the first round, and 20 initial buffers come down to that.
    config.initialBuffers = 20;
    settleAudioConfig(config);
    EXPECT_EQ(config.framesPerBuffer, 2048u);
    EXPECT_EQ(config.initialBuffers, 16u);
}

TEST(AudioThreadLoop, TwoUnderrunsWithinTenSecondsGrowTheQueueUpToItsMaximum) {
    ScriptedAudio audio;
    ASSERT_TRUE(audio.setUp());
    audio.engine.play(sound_test::kTone, 0, 1, 0);
    audio.runFor(100);
    EXPECT_EQ(audio.device->underruns.load(), 0u);
    // Each round takes 250 ms, so all sixteen underruns fall within about 4 s. The queue grows
    // from 4 buffers to 10 and then stays there, although underruns go on.
    for (int hiccup = 0; hiccup < 16; ++hiccup) {
        advanceClock(200000);  // the thread was held up for 200 ms: every buffer came back
        audio.runFor(50);
    }
    EXPECT_EQ(audio.device->underruns.load(), 16u);
    EXPECT_EQ(countLines("sfx: underruns: queue grown to 5 x 10 ms"), 1);
    EXPECT_EQ(countLines("sfx: underruns: queue grown to 10 x 10 ms"), 1);
    EXPECT_EQ(audio.device->queueLength, 10u);
    EXPECT_EQ(audio.device->queueCount, 10u);
    // Underruns 11 s apart never grow it.
    ScriptedAudio apart;
    ASSERT_TRUE(apart.setUp());
    apart.engine.play(sound_test::kTone, 0, 1, 0);
    for (int hiccup = 0; hiccup < 3; ++hiccup) {
        // With the 11 s run after it, each hiccup comes too late to pair up with the one before.
        advanceClock(200000);
        apart.runFor(11000);
    }
    EXPECT_EQ(apart.device->underruns.load(), 3u);
    EXPECT_EQ(apart.device->queueLength, 4u);
}

TEST(AudioThreadLoop, NoBufferBackForTwoSecondsReopensAndTheFifthLossSwitchesSoundOff) {
    ScriptedAudio audio;
    ASSERT_TRUE(audio.setUp());
    gScript.stalled = true;
    // The stall is noticed after 2005 ms, and the 2 s wait before reopening is slept through
    // inside an iteration. Both lines are therefore logged although the run asks for only 2100 ms.
    audio.runFor(2100);
    EXPECT_EQ(countLines("sfx: no buffer came back from the device for 2005 ms (stalled): closing it, reopening in 2 s"),
              1);
    EXPECT_EQ(countLines("sfx: device reopened"), 1);
    EXPECT_EQ(audio.engine.s().deviceFlags.load() & kDeviceStalled, 0u);
    EXPECT_EQ(gScript.opens, 2);
    // The device stays stalled, so each round costs about 2005 ms of waiting and 2000 ms of pause.
    // Four more rounds bring the losses to five; the fifth gets no reopening, which leaves four
    // reopened lines.
    audio.runFor(4 * 4100);
    EXPECT_FALSE(audio.running);
    EXPECT_EQ(countLines("sfx: device reopened"), 4);
    EXPECT_EQ(countLines("sfx: no buffer came back from the device for 2005 ms (stalled): closing it; lost 5 times: "
                         "sound off"),
              1);
    EXPECT_EQ(audio.device->losses.load(), 5u);
    EXPECT_EQ(audio.engine.s().soundOn.load(), 0u);
    EXPECT_EQ(audio.state(), uint32_t{kAudioOff});
    EXPECT_EQ(audio.engine.play(sound_test::kTone, 0, 1, 0), 0u);
}

// A failing write is tolerated for a while; only an unbroken series closes the device. The series
// counts as one loss, however many writes failed.
TEST(AudioThreadLoop, NineFailedWritesInARowCloseTheDevice) {
    ScriptedAudio audio;
    ASSERT_TRUE(audio.setUp());
    gScript.writesFail = true;
    audio.runFor(60);
    EXPECT_EQ(countLines("sfx: waveOutWrite keeps failing: closing the device, reopening in 2 s"), 1);
    EXPECT_GE(audio.device->writeFailures.load(), 9u);
    // Writing works again before the next run, so the reopened device can fill its queue and the
    // state returns to running.
    gScript.writesFail = false;
    audio.runFor(2100);
    EXPECT_EQ(countLines("sfx: device reopened"), 1);
    EXPECT_EQ(audio.device->losses.load(), 1u);
    EXPECT_EQ(audio.state(), uint32_t{kAudioRunning});
}

TEST(AudioThreadLoop, AFailedReopenSwitchesSoundOff) {
    ScriptedAudio audio;
    ASSERT_TRUE(audio.setUp());
    gScript.stalled = true;
    // Lets the set-up's open through and refuses later ones. A single failed reopening is enough
    // to end the sound; it does not wait for five losses.
    gScript.reopenFails = true;
    audio.runFor(4200);
    EXPECT_FALSE(audio.running);
    EXPECT_EQ(countLines("sfx: device not reopened: sound off"), 1);
    EXPECT_EQ(audio.engine.s().soundOn.load(), 0u);
}

TEST(AudioThreadLoop, ThreeSecondsOfSilenceResetToIdleAndAPlayWakesIt) {
    ScriptedAudio audio;
    ASSERT_TRUE(audio.setUp());
    audio.runFor(2900);
    EXPECT_EQ(audio.state(), uint32_t{kAudioRunning});
    // Brings the silence from 2.9 s to 3.2 s, across the limit of three seconds.
    audio.runFor(300);
    EXPECT_EQ(audio.state(), uint32_t{kAudioIdle});
    // Going idle resets the device but does not close it, so waking needs no new open.
    EXPECT_EQ(gScript.resets, 1);
    EXPECT_EQ(gScript.playingCount, 0u);
    audio.runFor(1000);  // idle: polls only
    EXPECT_EQ(gScript.playingCount, 0u);
    audio.engine.play(sound_test::kTone, 0, 1, 0);
    audio.runFor(30);
    EXPECT_EQ(audio.state(), uint32_t{kAudioRunning});
    EXPECT_EQ(audio.device->queueCount, 4u);
    // One less than the queue length is allowed, because a buffer may have just finished and not
    // been written again yet.
    EXPECT_GE(gScript.playingCount, 3u);
    EXPECT_EQ(audio.engine.s().activeVoices.load(), 1u);
}

TEST(AudioThreadLoop, LosingTheForegroundFadesOutWithin310MsAndComesBack) {
    ScriptedAudio audio;
    ASSERT_TRUE(audio.setUp());
    audio.engine.play(sound_test::kTone, 0, 1, 0);
    audio.runFor(300);
    EXPECT_EQ(audio.engine.s().mixer.muteLevel, 1.0f);
    gScript.foreground = false;
    // Long enough for the loop to have looked at the window again. The flag is raised by then, but
    // the fade may still be under way.
    audio.runFor(250);
    EXPECT_EQ(audio.engine.s().deviceFlags.load() & kDeviceBackground, kDeviceBackground);
    // 60 ms of mixing after the check, less what the queue already held.
    audio.runFor(60);
    EXPECT_EQ(audio.engine.s().mixer.muteLevel, 0.0f);
    gScript.foreground = true;
    // Coming back takes the same two steps, noticing the window and fading in, and must end at
    // full level with the flag cleared.
    audio.runFor(330);
    EXPECT_EQ(audio.engine.s().deviceFlags.load(), 0u);
    EXPECT_EQ(audio.engine.s().mixer.muteLevel, 1.0f);
    // Without muteInBackground the engine never looks.
    ScriptedAudio ignoring;
    // Changed after the constructor has settled the settings and before the set-up uses them.
    ignoring.device->config.muteInBackground = 0;
    ASSERT_TRUE(ignoring.setUp());
    gScript.foreground = false;
    ignoring.runFor(600);
    EXPECT_EQ(ignoring.engine.s().deviceFlags.load(), 0u);
}

TEST(AudioThreadLoop, ReportsTheLatencyOnceASecond) {
    ScriptedAudio audio;
    ASSERT_TRUE(audio.setUp());
    // Past the first report at one second, yet short of the three seconds of silence that would
    // empty the queue.
    audio.runFor(1100);
    // Four 10 ms buffers queued ahead of the play position.
    EXPECT_GE(audio.device->latencyMs, 30u);
    EXPECT_LE(audio.device->latencyMs, 40u);
}

// Covers starting only: the scripted thread never runs, so nothing here opens a device.
TEST(StartAudio, PinsTheModuleStartsOneThreadOnceAndReportsAFailedStart) {
    {
        ScriptedAudio audio;
        std::atomic<uint32_t> started{0};
        gScript.pinFails = true;
        // Without the pinned module no thread may be started. Sound goes off without a log line.
        startAudioOn(*audio.device, started, audio.engine.s(), false, scriptedPlatform(), kNoFiles);
        EXPECT_EQ(audio.engine.s().soundOn.load(), 0u);
        EXPECT_TRUE(gScript.log.empty());
        EXPECT_EQ(gScript.threadsStarted, 0);
    }
    {
        ScriptedAudio audio;
        std::atomic<uint32_t> started{0};
        startAudioOn(*audio.device, started, audio.engine.s(), true, scriptedPlatform(), kNoFiles);
        // The shared started value makes the second call do nothing, so there is still one thread.
        startAudioOn(*audio.device, started, audio.engine.s(), true, scriptedPlatform(), kNoFiles);
        EXPECT_EQ(gScript.threadsStarted, 1);
        // Passing true selects a longer queue, 6 buffers growing up to 12, in place of 4 and 10.
        EXPECT_EQ(audio.device->config.initialBuffers, 6u);
        EXPECT_EQ(audio.device->config.maxBuffers, 12u);
        EXPECT_STREQ(audio.device->config.folder, "C:\\game\\Skyvette\\sfx\\");
        // The state stays at starting because only the thread's own set-up would move it on.
        EXPECT_EQ(audio.state(), uint32_t{kAudioStarting});
    }
    {
        ScriptedAudio audio;
        std::atomic<uint32_t> started{0};
        // Here the pinning succeeds and the thread start fails, which does log a line and leaves
        // the state at off rather than starting.
        gScript.threadFails = true;
        startAudioOn(*audio.device, started, audio.engine.s(), false, scriptedPlatform(), kNoFiles);
        EXPECT_EQ(countLines("sfx: audio thread not created: sound off"), 1);
        EXPECT_EQ(audio.engine.s().soundOn.load(), 0u);
        EXPECT_EQ(audio.state(), uint32_t{kAudioOff});
    }
}

}  // namespace
