/*
 * Everything the sampler asks of the system goes through a FakeInputDevice here: keys, window
 * focus, clock, controller modules, pad readings, thread start and log. A test scripts the fake,
 * takes samples either directly or through the poller's queue, and checks the snapshots as well as
 * the number of calls that were made. The pad source is looked up once and then kept, so modules
 * must be set up before the first sample or probe. The poller is mostly stepped by hand with
 * runPollerPass(), which keeps times exact; only the last test runs a real thread.
 */
#include "input/input_sampler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "config/settings.h"
#include "fake_input_device.h"
#include "input/input_texts.h"

namespace {

class InputSamplerTest : public ::testing::Test {
protected:
    // Declared before the sampler, and therefore destroyed after it, since the sampler works
    // through this device.
    FakeInputDevice fake;
    std::unique_ptr<InputSampler> sampler = std::make_unique<InputSampler>();
    Settings settings;

    void SetUp() override { sampler->device = fake.device(); }

    // Passes the fixture's settings on every call, so a test can change a binding or the focus
    // rule and see the effect in the very next sample.
    InputSnapshot sample() {
        InputSnapshot out;
        EXPECT_EQ(sampleInputNow(*sampler, &out, &settings), 1);
        return out;
    }

    // The first flag says that the module is already loaded in the process, the second that it can
    // be loaded on request; the list holds its exports.
    void offerXInput(const char* name = "xinput1_3.dll") {
        fake.modules[name] = FakeInputDevice::Module{true, true, {"XInputGetState"}};
    }

    // The right stick and the triggers get fixed values that all differ, so swapped fields would
    // show up when a reading is compared with its sample.
    static PadState padReading(uint16_t buttons, int16_t lx = 0, int16_t ly = 0) {
        PadState state = {};
        state.buttons = buttons;
        state.thumbLX = lx;
        state.thumbLY = ly;
        state.thumbRX = 11;
        state.thumbRY = -12;
        state.leftTrigger = 40;
        state.rightTrigger = 250;
        return state;
    }
};

// ---- Configuration and keys ----

TEST_F(InputSamplerTest, BeforeAnySettingsLoadTheSamplerHoldsTheDefaultKeysAndTheFocusRule) {
    // Listed in slot order. The slot index is also the number of the key's bit in
    // InputSnapshot::keys, so moving an entry changes what a bit means.
    const uint32_t expected[kKeySlotCount] = {0x4B, 0x55, 0x45, 0x52, 0x41, 0x44, 0x57,
                                              0x53, 0xA0, 0xA2, 0x20, 0x51, 0x46};
    for (int slot = 0; slot < kKeySlotCount; ++slot) EXPECT_EQ(sampler->config.keyCodes[slot].load(), expected[slot]);
    EXPECT_EQ(sampler->config.requireFocus.load(), 1);
    EXPECT_EQ(sampler->config.periodMs.load(), 0);
    // A sample taken before any load reads the default keys.
    fake.press(0x45);  // E
    InputSnapshot out;
    // Unlike sampleInputNow(), this call receives no settings, so it can only use what the sampler
    // already holds. That makes it the right call for checking the state before any load.
    takeInputSample(*sampler, &out);
    EXPECT_EQ(out.keys, 1u << kKeySlotButton);
}

TEST_F(InputSamplerTest, EachHeldBoundKeySetsTheBitOfItsSlot) {
    // Rebinding replaces the old key: after this, Space must no longer set a bit even though it is
    // held below.
    settings.keys.hover = 0x70;
    fake.press(0x4B);  // K: Arm
    fake.press(0x46);  // F: Exit
    fake.press(0x70);  // rebound Hover
    fake.press(0x20);  // Space: no longer bound
    EXPECT_EQ(sample().keys, (1u << kKeySlotArm) | (1u << kKeySlotExit) | (1u << kKeySlotHover));
}

TEST_F(InputSamplerTest, AKeyCodeOfZeroNeverSetsItsBit) {
    settings.keys.trick = 0;
    // The script reports code 0 as down too. If the sampler asked the device about an unbound
    // slot, the trick bit would be set.
    fake.keyScript = [](int code, uint32_t) { return code != 0x52; };  // every key down but R
    const uint32_t keys = sample().keys;
    EXPECT_EQ(keys & (1u << kKeySlotTrick), 0u);
    EXPECT_EQ(keys, ((1u << kKeySlotCount) - 1) & ~(1u << kKeySlotTrick));
}

TEST_F(InputSamplerTest, WithTheFocusRuleKeysReadZeroWhileAnotherWindowIsInFrontButThePadStillReads) {
    offerXInput();
    fake.connectPad(0, padReading(kPadA));
    fake.press(0x57);
    fake.focused = false;
    // Only the keys are silenced without focus. The pad reading in the same sample must come
    // through untouched.
    InputSnapshot out = sample();
    EXPECT_EQ(out.keys, 0u);
    EXPECT_EQ(out.padValid, 1);
    EXPECT_EQ(out.buttons, kPadA);
    settings.keys.requireFocus = false;
    EXPECT_EQ(sample().keys, 1u << kKeySlotThrottle);
}

// The foreground test is the costliest call of a sample: it is made only
// when a bound key is down (else the keys read 0 whatever window is in
// front), so a tick's synchronous sample makes it at most once.
TEST_F(InputSamplerTest, TheFocusIsAskedOnlyWhenAKeyIsDown) {
    offerXInput();
    fake.connectPad(0, padReading(kPadA));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sample().buttons, kPadA);
    // Five samples with only the pad in use cost no focus call at all.
    EXPECT_EQ(fake.focusCalls.load(), 0);
    fake.press(0x57);
    EXPECT_EQ(sample().keys, 1u << kKeySlotThrottle);
    EXPECT_EQ(fake.focusCalls.load(), 1);
    fake.focused = false;
    EXPECT_EQ(sample().keys, 0u);
    EXPECT_EQ(fake.focusCalls.load(), 2);
    settings.keys.requireFocus = false;
    EXPECT_EQ(sample().keys, 1u << kKeySlotThrottle);
    // With the rule switched off there is nothing to ask, so the count stays at 2 although a key
    // is down.
    EXPECT_EQ(fake.focusCalls.load(), 2);
}

TEST_F(InputSamplerTest, TheSampleCarriesTheClockTime) {
    fake.nowMs = 123456;
    EXPECT_EQ(sample().timeMs, 123456u);
}

// ---- The pad source probe ----

struct ProbeCase {
    const char* name;
    std::map<std::string, FakeInputDevice::Module> modules;
    // Either "none" or the module and export joined by an exclamation mark, such as
    // xinput1_3.dll!XInputGetState.
    const char* description;
    bool switchPad;
    bool reader;
};

// WithParamInterface adds only the parameter. Using TestWithParam here would bring in
// ::testing::Test a second time, next to the one from the fixture.
class PadProbeTest : public InputSamplerTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(PadProbeTest, TheFirstModuleWithAReaderExportDecides) {
    fake.modules = GetParam().modules;
    const PadProbeResult result = resolvePadSource(*sampler, true);
    EXPECT_STREQ(result.description, GetParam().description);
    EXPECT_EQ(result.switchPad, GetParam().switchPad);
    EXPECT_EQ(sampler->padSource.reader.load() != nullptr, GetParam().reader);
}

using Module = FakeInputDevice::Module;
// Two orders of preference meet in these rows. Between modules, the earlier name wins whatever it
// exports, as long as it has one of the two reader exports. Within one module, SwitchGetRawState
// is preferred to XInputGetState. A module with neither is passed over even when it is already
// loaded.
INSTANTIATE_TEST_SUITE_P(
    Modules, PadProbeTest,
    ::testing::Values(
        ProbeCase{"NoModule", {}, "none", false, false},
        ProbeCase{"LoadedXInput", {{"xinput1_3.dll", Module{true, false, {"XInputGetState"}}}},
                  "xinput1_3.dll!XInputGetState", false, true},
        ProbeCase{"LoadableLaterName", {{"xinput1_4.dll", Module{false, true, {"XInputGetState"}}}},
                  "xinput1_4.dll!XInputGetState", false, true},
        ProbeCase{"SwitchExportWinsInTheSameModule",
                  {{"xinput1_3.dll", Module{true, true, {"XInputGetState", "SwitchGetRawState"}}}},
                  "xinput1_3.dll!SwitchGetRawState", true, true},
        ProbeCase{"EarlierModuleWinsOverALaterSwitchModule",
                  {{"xinput1_3.dll", Module{false, true, {"XInputGetState"}}},
                   {"xinput9_1_0.dll", Module{true, true, {"SwitchGetRawState"}}}},
                  "xinput1_3.dll!XInputGetState", false, true},
        ProbeCase{"AModuleWithoutEitherExportIsSkipped",
                  {{"xinput1_3.dll", Module{true, true, {"Other"}}},
                   {"xinput9_1_0.dll", Module{false, true, {"SwitchGetRawState"}}}},
                  "xinput9_1_0.dll!SwitchGetRawState", true, true}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

TEST_F(InputSamplerTest, TheProbeTriesTheLoadedModuleBeforeLoadingIt) {
    fake.modules["xinput1_3.dll"] = Module{false, false, {}};
    fake.modules["xinput1_4.dll"] = Module{true, true, {"XInputGetState"}};
    resolvePadSource(*sampler, true);
    // The first module can be neither found nor loaded, so its exports are not looked up. The
    // second is found at once, so there is no load step before its two exports are tried in order
    // of preference.
    const std::vector<std::string> expected = {"handle xinput1_3.dll", "load xinput1_3.dll", "handle xinput1_4.dll",
                                               "export xinput1_4.dll!SwitchGetRawState",
                                               "export xinput1_4.dll!XInputGetState"};
    EXPECT_EQ(fake.lookups, expected);
}

TEST_F(InputSamplerTest, ThePadSourceIsResolvedOncePerProcessEvenWhenAModuleAppearsLater) {
    InputSnapshot out = sample();  // the first sample probes: nothing there
    EXPECT_EQ(out.padValid, 0);
    offerXInput();
    fake.connectPad(0, padReading(kPadA));
    // Clears the record of the first probe, so the last check sees only lookups made after the
    // module appeared. There must be none, because a result of "none" is kept like any other.
    fake.lookups.clear();
    out = sample();
    EXPECT_EQ(out.padValid, 0);
    const PadProbeResult result = resolvePadSource(*sampler, true);
    EXPECT_STREQ(result.description, "none");
    EXPECT_TRUE(fake.lookups.empty());
}

TEST_F(InputSamplerTest, AResetProbeRunsAgain) {
    offerXInput();
    // The pad sits at index 2 so that a slot left over from before the reset could not be mistaken
    // for the cleared value of -1.
    fake.connectPad(2, padReading(kPadA));
    EXPECT_EQ(sample().padValid, 1);
    fake.modules.clear();
    fake.modules["xinput1_4.dll"] = Module{true, true, {"SwitchGetRawState"}};
    // Forgets both the reader and the pad index. An index found through the old reader says
    // nothing about the new one.
    resetPadProbe(*sampler);
    EXPECT_EQ(sampler->padSlot.userIndex.load(), -1);
    EXPECT_STREQ(sampler->padSource.description, "none");
    const PadProbeResult result = resolvePadSource(*sampler, true);
    EXPECT_STREQ(result.description, "xinput1_4.dll!SwitchGetRawState");
    EXPECT_TRUE(result.switchPad);
}

TEST_F(InputSamplerTest, TheStartUpGetsTheResultOfAProbeThatASampleAlreadyRan) {
    fake.modules["xinput1_3.dll"] = Module{true, true, {"SwitchGetRawState"}};
    // This sample runs the probe as a side effect. The explicit call after it must return the
    // stored result, including the switchPad flag, and not an empty one.
    sample();
    const PadProbeResult result = resolvePadSource(*sampler, true);
    EXPECT_STREQ(result.description, "xinput1_3.dll!SwitchGetRawState");
    EXPECT_TRUE(result.switchPad);
}

TEST_F(InputSamplerTest, ALongModuleNameIsCutTo63Characters) {
    // The names are fixed, so the cut is checked on the description buffer itself.
    EXPECT_EQ(sizeof(PadSource::description), 64u);
    fake.modules["xinput9_1_0.dll"] = Module{true, true, {"SwitchGetRawState"}};
    const PadProbeResult result = resolvePadSource(*sampler, true);
    EXPECT_LE(std::strlen(result.description), 63u);
    // This text has 33 characters, so it fits whole into the 64-byte buffer together with its
    // terminator.
    EXPECT_STREQ(result.description, "xinput9_1_0.dll!SwitchGetRawState");
}

// ---- The pad slot ----

TEST_F(InputSamplerTest, APadReadingReachesTheSampleUnchanged) {
    offerXInput();
    // Both ends of the 16-bit range are used, because -32768 has no positive counterpart: any
    // negation or rescaling on the way would change it.
    fake.connectPad(0, padReading(kPadLeftShoulder | kPadY, -32768, 32767));
    const InputSnapshot out = sample();
    EXPECT_EQ(out.padValid, 1);
    EXPECT_EQ(out.buttons, kPadLeftShoulder | kPadY);
    EXPECT_EQ(out.leftX, -32768);
    EXPECT_EQ(out.leftY, 32767);
    EXPECT_EQ(out.rightX, 11);
    EXPECT_EQ(out.rightY, -12);
    EXPECT_EQ(out.leftTrigger, 40);
    EXPECT_EQ(out.rightTrigger, 250);
}

TEST_F(InputSamplerTest, WithPadsAtIndexesOneAndTwoIndexOneIsUsed) {
    offerXInput();
    fake.connectPad(1, padReading(kPadA));
    fake.connectPad(2, padReading(kPadB));
    EXPECT_EQ(sample().buttons, kPadA);
    EXPECT_EQ(sampler->padSlot.userIndex.load(), 1);
    // The search above may try several indexes. Resetting the count here leaves only the cost of a
    // sample with a known slot.
    fake.readerCalls = 0;
    sample();
    EXPECT_EQ(fake.readerCalls.load(), 1);  // the slot in use is read alone
}

TEST_F(InputSamplerTest, APadThatStopsAnsweringIsSearchedAgainNoSoonerThanTwoSecondsLater) {
    offerXInput();
    fake.connectPad(0, padReading(kPadA));
    fake.nowMs = 1000;
    EXPECT_EQ(sample().padValid, 1);
    fake.disconnectPad(0);
    fake.nowMs = 1016;
    EXPECT_EQ(sample().padValid, 0);  // the slot drops
    // One failed read is enough to give up the slot and set the next search to 1016 + 2000 = 3016.
    EXPECT_EQ(sampler->padSlot.userIndex.load(), -1);
    fake.connectPad(0, padReading(kPadA));  // plugged back at once
    fake.readerCalls = 0;
    // Samples at 1017, 1033 and so on up to 3001 fall inside the waiting time. The pad is back
    // already, but the reader must not be called even once before 3016.
    for (uint32_t t = 1017; t < 3016; t += 16) {
        fake.nowMs = t;
        EXPECT_EQ(sample().padValid, 0) << t;
    }
    EXPECT_EQ(fake.readerCalls.load(), 0);
    fake.nowMs = 3016;
    EXPECT_EQ(sample().padValid, 1);
}

TEST_F(InputSamplerTest, AMissingPadCostsAtMostFourReaderCallsEveryTwoSeconds) {
    offerXInput();
    // Of these 601 samples only four may search, and each search tries four indexes, which makes
    // 16 calls.
    for (uint32_t t = 0; t <= 6000; t += 10) {
        fake.nowMs = t;
        sample();
    }
    EXPECT_EQ(fake.readerCalls.load(), 4 * 4);  // searches at 0, 2000, 4000, 6000
}

TEST_F(InputSamplerTest, TheSearchTimeSurvivesTheClockWrap) {
    offerXInput();
    sampler->padSlot.nextSearchMs = 0xFFFFFF00u;  // a search is due just before the wrap
    fake.nowMs = 0xFFFFFF00u;
    // 0xFFFFFF00 is 256 short of the wrap, so the next search is due at a clock value of 1744. The
    // checks below then fall at 744, too early, and at 1744, exactly on time.
    sample();  // it finds nothing: the next one is at 0xFFFFFF00 + 2000, past the wrap
    fake.connectPad(0, padReading(kPadA));
    fake.nowMs = 0xFFFFFF00u + 1000u;
    EXPECT_EQ(sample().padValid, 0);
    fake.nowMs = 0xFFFFFF00u + 2000u;
    EXPECT_EQ(sample().padValid, 1);
}

// ---- Poller, queue and drain ----

TEST_F(InputSamplerTest, WithPeriodZeroNoThreadStartsAndTheDrainReturnsNothing) {
    startInputPoller(*sampler, 0, &settings);
    EXPECT_EQ(fake.threadStarts, 0);
    // A pass with period 0 takes no sample and only returns how long to sleep before looking at
    // the setting again.
    EXPECT_EQ(runPollerPass(*sampler), kPollerIdleSleepMs);
    InputSnapshot out[64];
    EXPECT_EQ(drainInputSamples(*sampler, out, 64), 0);
    EXPECT_TRUE(fake.logs().empty());
}

TEST_F(InputSamplerTest, StartingThePollerCopiesTheKeysAndStartsOneThreadOnceWithOneLogLine) {
    settings.keys.arm = 0x31;
    startInputPoller(*sampler, 10, &settings);
    EXPECT_EQ(sampler->config.keyCodes[kKeySlotArm].load(), 0x31u);
    EXPECT_EQ(fake.threadStarts, 1);
    EXPECT_EQ(fake.startedEntry, &inputPollerThread);
    // The thread receives the sampler's own address, so the sampler has to live as long as the
    // thread runs.
    EXPECT_EQ(fake.startedArgument, sampler.get());
    // 10 -> 0 idles the thread; the queued samples are thrown away by the next drain.
    runPollerPass(*sampler);
    runPollerPass(*sampler);
    startInputPoller(*sampler, 0, &settings);
    InputSnapshot out[64];
    // The two passes above queued two samples. Once the period is 0 the drain must throw them away
    // and report nothing, so that old input does not act later.
    EXPECT_EQ(drainInputSamples(*sampler, out, 64), 0);
    EXPECT_EQ(runPollerPass(*sampler), kPollerIdleSleepMs);
    // Back to 10: the same thread runs again, no second start, no second line.
    startInputPoller(*sampler, 10, &settings);
    EXPECT_EQ(runPollerPass(*sampler), 10u);
    // One sample, from the pass just made. Three would mean that the two older ones had survived
    // the pause.
    EXPECT_EQ(drainInputSamples(*sampler, out, 64), 1);
    EXPECT_EQ(fake.threadStarts, 1);
    EXPECT_EQ(fake.logs(), std::vector<std::string>{kPollerStartedLine});
}

TEST_F(InputSamplerTest, AThreadThatCannotBeStartedIsNotReportedAsStartedAndIsTriedAgain) {
    fake.failThreadStart = true;
    startInputPoller(*sampler, 5, &settings);
    EXPECT_EQ(fake.logs(), std::vector<std::string>{kPollerNotStartedLine});
    fake.failThreadStart = false;
    startInputPoller(*sampler, 5, &settings);
    // The fake counts attempts, so the failed start is included. A failure must not be remembered
    // as a running thread, or the second call would not try again.
    EXPECT_EQ(fake.threadStarts, 2);
    EXPECT_EQ(fake.logs().back(), kPollerStartedLine);
}

TEST_F(InputSamplerTest, AFloodOfSamplesFillsTheQueueAndOnlyTheNewestAreDropped) {
    startInputPoller(*sampler, 1, &settings);
    // More passes than the queue has room for, each with its own time, so the times that come out
    // tell which samples were dropped.
    for (uint32_t t = 0; t < 300; ++t) {
        fake.nowMs = t;
        runPollerPass(*sampler);
    }
    InputSnapshot out[64];
    EXPECT_EQ(drainInputSamples(*sampler, out, 64), 64);
    EXPECT_EQ(out[0].timeMs, 0u);
    EXPECT_EQ(out[63].timeMs, 63u);
    int32_t total = 64;
    while (const int32_t count = drainInputSamples(*sampler, out, 64)) {
        total += count;
        // The queue kept times from 0 up to its capacity less one. Any later time would mean that
        // a new sample had pushed out an old one.
        EXPECT_LT(out[count - 1].timeMs, kInputRingCapacity);
    }
    EXPECT_EQ(total, static_cast<int32_t>(kInputRingCapacity));
}

TEST_F(InputSamplerTest, TheSynchronousSampleDoesNotTouchTheQueue) {
    startInputPoller(*sampler, 1, &settings);
    sample();
    InputSnapshot out[4];
    // The poller is switched on but no pass has run, so a sample in the queue could only have come
    // from the direct call.
    EXPECT_EQ(drainInputSamples(*sampler, out, 4), 0);
}

// A real poller thread at 1 ms against the script thread's drains and
// synchronous samples (run under ThreadSanitizer too).
TEST(InputPollerThread, ARealPollerThreadFeedsTheQueueInTimeOrder) {
    // The parked thread outlives the test: so do its device and sampler.
    static FakeInputDevice* fake = new FakeInputDevice;
    static InputSampler* sampler = new InputSampler;
    sampler->device = fake->device();
    fake->runRealThread = true;
    fake->modules["xinput1_3.dll"] = FakeInputDevice::Module{true, true, {"XInputGetState"}};
    PadState pad = {};
    pad.buttons = kPadLeftShoulder;
    // Pad, key and pad source are all settled before the thread starts, so every sample it takes
    // must show the same reading and any difference is an error.
    fake->connectPad(0, pad);
    fake->press(0x45);
    resolvePadSource(*sampler, true);
    Settings settings;
    startInputPoller(*sampler, 1, &settings);
    ASSERT_EQ(fake->threadStarts, 1);
    uint32_t drained = 0;
    uint32_t lastTime = 0;
    bool ordered = true;
    bool readings = true;
    InputSnapshot out[64];
    // Stops after 40 samples, or after 60 frames if the poller gets little processor time.
    for (int frame = 0; frame < 60 && drained < 40; ++frame) {
        fake->nowMs += 5;
        InputSnapshot now;
        // Taken on purpose while the poller thread is sampling too, because both use the same
        // sampler state.
        sampleInputNow(*sampler, &now, &settings);
        const int32_t count = drainInputSamples(*sampler, out, 64);
        for (int32_t i = 0; i < count; ++i) {
            // Equal times are fine here: the fake clock moves only once per frame, and the poller
            // can take several samples before it moves again.
            ordered = ordered && out[i].timeMs >= lastTime;
            readings = readings && out[i].keys == (1u << kKeySlotButton) && out[i].buttons == kPadLeftShoulder;
            lastTime = out[i].timeMs;
        }
        drained += static_cast<uint32_t>(count);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread has no normal end, so it is asked to park, and the loop waits about a second at
    // most for it to confirm. The checks on the results come after that.
    fake->park = true;
    for (int wait = 0; wait < 500 && !fake->parked.load(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(fake->parked.load());
    EXPECT_GT(drained, 0u);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(readings);
    EXPECT_EQ(fake->logs(), std::vector<std::string>{kPollerStartedLine});
}

}  // namespace
