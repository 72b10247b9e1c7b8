/*
 * Runs the per-frame input path end to end: a fake device is sampled, the samples are fed to the
 * trackers, and the frame's controls are taken and checked. The fixture routes the three input
 * services through a global pointer to its own sampler, and step() sets the fake clock, runs the
 * frame step and takes the result, so each return value covers one frame. With polling on,
 * pollUntil() must queue samples before the next step(). The remaining tests call the axis,
 * deadzone, log-line and service functions directly, without the fixture's frame step.
 */
#include "input/frame_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control_timeline.h"
#include "fake_input_device.h"
#include "host/platform_services.h"
#include "input/input_axes.h"
#include "input/input_log.h"
#include "input/input_sampler.h"
#include "input/input_services.h"
#include "base/text.h"

namespace {

// The services of slots 5 to 7 on a sampler of the test's own.
InputSampler* gSampler = nullptr;
// The service signatures have no context argument, so these wrappers reach the sampler through the
// global, which must be set before a call.
int32_t sampleNow(InputSnapshot* out, const Settings* settings) { return sampleInputNow(*gSampler, out, settings); }
int32_t drain(InputSnapshot* out, int32_t capacity) { return drainInputSamples(*gSampler, out, capacity); }
void startPoller(int32_t periodMs, const Settings* settings) { startInputPoller(*gSampler, periodMs, settings); }

// Plays the replay side of the hook: it records what it is offered and why it is aborted, and
// takes over a frame only when told to.
struct ReplayDouble {
    std::vector<std::string> aborts;
    bool takeOver = false;
    InputSnapshot synthetic = {};
    uint32_t offeredAtMs = 0;
    static bool offer(void* context, uint32_t frameTimeMs, InputSnapshot* out) {
        auto* self = static_cast<ReplayDouble*>(context);
        // Noted even when the frame is declined, so a test can check the offered time in both
        // cases.
        self->offeredAtMs = frameTimeMs;
        if (!self->takeOver) return false;
        *out = self->synthetic;
        return true;
    }
    static void abort(void* context, const char* reason) { static_cast<ReplayDouble*>(context)->aborts.push_back(reason); }
    // The hook carries a pointer to this object, so it must not outlive it; step() builds a new
    // one for each call.
    ReplayHook hook() { return ReplayHook{this, offer, abort}; }
};

class FrameInputTest : public ::testing::Test {
protected:
    // Declared before the sampler, so it is destroyed after it.
    FakeInputDevice fake;
    // Held by pointer so that a test can swap in a sampler that has not probed for a pad yet.
    std::unique_ptr<InputSampler> sampler = std::make_unique<InputSampler>();
    PlatformServices services = {};
    Settings settings;
    ControlState controls = {};
    std::unique_ptr<FrameInput> frame = std::make_unique<FrameInput>();
    GameControlBlock block = {};
    // Passed to the step by reference; the step itself clears it once the release conditions are
    // met.
    bool neutralReleaseRequired = false;
    ReplayDouble replay;

    void SetUp() override {
        // The device has to be in place before the first sample, since all readings come through
        // it.
        sampler->device = fake.device();
        gSampler = sampler.get();
        services.sampleInputNow = sampleNow;
        services.drainInputSamples = drain;
        services.startInputPoller = startPoller;
        *frame = FrameInput{};
    }
    // Leaves no global pointer to a sampler that is about to be destroyed.
    void TearDown() override { gSampler = nullptr; }

    // The settings and the poller are changed together, because the frame step reads the period
    // from the settings. The fake starts no real thread by default, so passes happen only through
    // pollUntil().
    void setPollMs(int32_t periodMs) {
        settings.input.pollMs = periodMs;
        startInputPoller(*sampler, periodMs, &settings);
    }
    // The poller's passes for every millisecond up to `untilMs`.
    void pollUntil(uint32_t fromMs, uint32_t untilMs) {
        // The end is exclusive: pollUntil(0, 70) makes 70 passes, at 0 to 69 ms.
        for (uint32_t t = fromMs; t < untilMs; ++t) {
            fake.nowMs = t;
            runPollerPass(*sampler);
        }
    }
    FrameControls step(uint32_t nowMs, FrameInputGates gates = {false, false}) {
        // The clock moves first, because a synchronous sample takes its time from the device.
        fake.nowMs = nowMs;
        const ReplayHook hook = replay.hook();
        runFrameInputStep(controls, *frame, services, settings, nowMs, block, gates, neutralReleaseRequired, &hook);
        FrameControls out;
        // Taking the controls here hands over this frame's requests, so the next step reports only
        // new ones.
        takeFrameControls(controls, settings, block, &out);
        return out;
    }
};

TEST_F(FrameInputTest, WithoutThePollerEveryFrameFeedsExactlyOneSynchronousSample) {
    // Feeds a sample with everything released, so the key going down later counts as a new press.
    step(0);
    fake.press(0x4B);
    EXPECT_EQ(step(16).systemsToggles, 1);
    // No samples came from the queue, so the toggle came from the synchronous sample.
    EXPECT_EQ(frame->batchCount, 0);
    fake.release(0x4B);
    EXPECT_EQ(step(33).systemsToggles, 0);
    fake.press(0x4B);
    EXPECT_EQ(step(50).systemsToggles, 1);
}

TEST_F(FrameInputTest, SeventyQueuedSamplesFeedSixtyFourAndLeaveSixForTheNextFrame) {
    setPollMs(1);
    // The Arm key is down on odd milliseconds: every two samples make one press.
    fake.keyScript = [](int code, uint32_t nowMs) { return code == 0x4B && (nowMs & 1u) != 0; };
    // 70 samples hold 35 presses, on the odd milliseconds 1 to 69. The first 64 cover 0 to 63 and
    // so 32 presses; the six left, 64 to 69, hold the other three.
    pollUntil(0, 70);
    EXPECT_EQ(step(70).systemsToggles, 32);
    EXPECT_EQ(frame->batchCount, 64);
    EXPECT_EQ(step(72).systemsToggles, 3);
    EXPECT_EQ(frame->batchCount, 6);
}

TEST_F(FrameInputTest, SamplesQueuedBeforeThePollerIdlesAreNotFed) {
    setPollMs(1);
    fake.keyScript = [](int code, uint32_t nowMs) { return code == 0x4B && nowMs >= 5 && nowMs < 8; };
    // Ten samples are queued, and those at 5, 6 and 7 ms have the key down. By the next step at 10
    // ms it is up again, so a toggle could only come from the queue.
    pollUntil(0, 10);
    setPollMs(0);
    EXPECT_EQ(step(10).systemsToggles, 0);
    setPollMs(1);
    // Turning polling back on must not bring the old samples back either.
    EXPECT_EQ(step(20).systemsToggles, 0);
}

TEST_F(FrameInputTest, AGatedFrameLosesItsRequestsResetsAndAbortsAReplay) {
    step(0);
    fake.press(0x4B);
    const FrameControls gated = step(16, FrameInputGates{true, true});
    EXPECT_EQ(gated.systemsToggles, 0);
    // Comparing the whole list also shows that the ungated step at 0 aborted nothing and that the
    // gated one aborted once.
    EXPECT_EQ(replay.aborts, std::vector<std::string>{"menu-open-or-unknown"});
    // The key held through the gate does nothing after it.
    EXPECT_EQ(step(33).systemsToggles, 0);
    fake.release(0x4B);
    // The trackers need to see the key up before another press can count.
    step(50);
    fake.press(0x4B);
    EXPECT_EQ(step(66).systemsToggles, 1);
}

TEST_F(FrameInputTest, AButtonHeldThroughAMenuMakesNoEventWhenReleasedAfterIt) {
    step(0);
    fake.press(0x45);
    EXPECT_TRUE(step(16).buttonHeld);
    step(33, FrameInputGates{true, true});  // the menu opens
    step(50, FrameInputGates{true, true});
    const FrameControls afterMenu = step(66);  // the menu closed, the button is still down
    // The key is physically down, but the gated frames reset the tracker, and a hold carried over
    // from before does not start again by itself.
    EXPECT_FALSE(afterMenu.buttonHeld);
    // -1 means no charge is running, as opposed to 0 for one that has just begun.
    EXPECT_EQ(afterMenu.charge, -1.0f);
    fake.release(0x45);
    EXPECT_EQ(step(83).buttonEvents.count, 0);
}

// One frame with the neutral release pending; `cleared` says whether the flag should be gone
// afterwards.
struct NeutralCase {
    const char* name;
    bool menuGatesTick;
    bool keyHeld;
    int32_t gameSteerRight;
    bool cleared;
};

class NeutralReleaseInTheFrameStep : public FrameInputTest, public ::testing::WithParamInterface<NeutralCase> {};

TEST_P(NeutralReleaseInTheFrameStep, ClearsOnlyOnAQuietFrameWithNoMenu) {
    const NeutralCase& c = GetParam();
    neutralReleaseRequired = true;
    if (c.keyHeld) fake.press(0x57);
    block.valid = true;
    block.steerRight = c.gameSteerRight;
    // The first gate is set in every case, so only the menu gate, the key and the game's steering
    // vary.
    step(16, FrameInputGates{true, c.menuGatesTick});
    EXPECT_EQ(!neutralReleaseRequired, c.cleared);
}

// The game's steering is raw, up to 255: 200 is about 0.78 of full travel and keeps the flag,
// while 15 is about 0.06 and falls inside the default deadzone.
INSTANTIATE_TEST_SUITE_P(Cases, NeutralReleaseInTheFrameStep,
                         ::testing::Values(NeutralCase{"Quiet", false, false, 0, true},
                                           NeutralCase{"MenuStillOpen", true, false, 0, false},
                                           NeutralCase{"KeyStillHeld", false, true, 0, false},
                                           NeutralCase{"GameSteerStillPushed", false, false, 200, false},
                                           NeutralCase{"GameSteerWithinItsDeadzone", false, false, 15, true}),
                         [](const ::testing::TestParamInfo<NeutralCase>& info) { return info.param.name; });

TEST_F(FrameInputTest, NeutralReleaseNeedsTheFrameSample) {
    // The step must cope with an absent service. With no sample to judge there is no proof of
    // release, so the flag stays although nothing is pressed.
    services.sampleInputNow = nullptr;
    neutralReleaseRequired = true;
    step(16, FrameInputGates{true, false});
    EXPECT_TRUE(neutralReleaseRequired);
}

TEST_F(FrameInputTest, ExitHeldComesFromTheExitKeyOrPadY) {
    step(0);
    fake.press(0x46);
    step(16);
    EXPECT_TRUE(frame->exitHeld);
    fake.release(0x46);
    step(33);
    EXPECT_FALSE(frame->exitHeld);
    // The module is added only now, so the sampler used by the earlier steps has not seen it.
    fake.modules["xinput1_3.dll"] = FakeInputDevice::Module{true, true, {"XInputGetState"}};
    PadState pad = {};
    pad.buttons = kPadY;
    fake.connectPad(0, pad);
    sampler = std::make_unique<InputSampler>();  // probe again on a fresh sampler
    sampler->device = fake.device();
    // The assignment above destroyed the old sampler, so the global must be moved to the new one
    // before the next step.
    gSampler = sampler.get();
    step(50, FrameInputGates{true, true});
    EXPECT_TRUE(frame->exitHeld);  // also while gated
}

TEST_F(FrameInputTest, AReplayThatTakesTheFrameFeedsOnlyItsSnapshotStampedWithTheFrameTime) {
    step(0);
    replay.takeOver = true;
    // The snapshot carries the time 5, which must be replaced by the frame's time before it is
    // fed.
    replay.synthetic = at(5).key(kKeySlotButton).sample;
    fake.press(0x4B);  // the real Arm key is ignored
    const FrameControls first = step(100);
    EXPECT_EQ(replay.offeredAtMs, 100u);
    EXPECT_EQ(first.systemsToggles, 0);
    EXPECT_TRUE(first.buttonHeld);
    replay.synthetic = at(5).sample;
    const FrameControls second = step(160);
    ASSERT_EQ(second.buttonEvents.count, 1);
    // Pressed at the frame of 100 ms and released at that of 160 ms gives 60 ms. Had the stamps of
    // 5 been kept, the hold would have lasted 0 ms.
    EXPECT_EQ(second.buttonEvents.events[0].pressMs, 100u);
    EXPECT_EQ(second.buttonEvents.events[0].heldMs, 60u);
}

TEST_F(FrameInputTest, TheNeutralReleaseWaitClearsOnlyWhenEverySampleIsNeutralAndAlwaysResets) {
    neutralReleaseRequired = true;
    fake.press(0x45);
    // The sample taken now has the button down, so the flag has to stay.
    runNeutralReleaseWait(controls, *frame, services, settings, false, neutralReleaseRequired);
    EXPECT_TRUE(neutralReleaseRequired);
    fake.release(0x45);
    // A menu gates the tick: nothing happens.
    runNeutralReleaseWait(controls, *frame, services, settings, true, neutralReleaseRequired);
    EXPECT_TRUE(neutralReleaseRequired);
    runNeutralReleaseWait(controls, *frame, services, settings, false, neutralReleaseRequired);
    EXPECT_FALSE(neutralReleaseRequired);
    // A queued sample that was not neutral keeps the flag.
    setPollMs(1);
    neutralReleaseRequired = true;
    fake.press(0x45);
    // Three samples with the button down are queued, at 0, 1 and 2 ms. The key is released before
    // the wait, so the current state is neutral and only the queue speaks against clearing.
    pollUntil(0, 3);
    fake.release(0x45);
    runNeutralReleaseWait(controls, *frame, services, settings, false, neutralReleaseRequired);
    EXPECT_TRUE(neutralReleaseRequired);
}

TEST_F(FrameInputTest, TheWaitResetsTheTrackers) {
    step(0);
    fake.press(0x45);
    step(16);
    // The flag is already false here, so the reset does not depend on a release being pending.
    // Without it, the key going up would end the hold begun at 16 ms and make a button event.
    runNeutralReleaseWait(controls, *frame, services, settings, false, neutralReleaseRequired);
    fake.release(0x45);
    EXPECT_EQ(step(100).buttonEvents.count, 0);
}

TEST_F(FrameInputTest, DiscardingEmptiesTheQueue) {
    setPollMs(1);
    // 100 samples are more than the 64 one frame feeds, so a single batch of that size could not
    // empty the queue.
    pollUntil(0, 100);
    discardInputSamples(*frame, services);
    discardInputSamples(*frame, services);
    InputSnapshot out[64];
    EXPECT_EQ(drainInputSamples(*sampler, out, 64), 0);
}

// ---- Axes and the game-control merge ----

struct MergeCase {
    const char* name;
    // As the cases use it: 0 takes the game's controls, 1 the snapshot's, and 2 combines both.
    int32_t source;
    bool blockValid;
    float stickX;   // half way, etc.
    int32_t gameRight;
    bool gameHandbrake;
    float steer;
    bool hover;
};

class GameControlMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(GameControlMerge, PicksEachAxisBySource) {
    const MergeCase& c = GetParam();
    Settings settings;
    settings.controls.source = c.source;
    GameControlBlock block = {};
    block.valid = c.blockValid;
    block.steerRight = c.gameRight;
    block.handbrake = c.gameHandbrake;
    // The merge works from a single snapshot, the last one of the frame, with no tracker state
    // involved.
    const InputSnapshot last = at(0).stick(c.stickX, 0).sample;
    FrameControls controls;
    mergeFrameAxes(&last, settings, block, controls);
    EXPECT_NEAR(controls.steer, c.steer, 1e-3f);
    EXPECT_EQ(controls.hover, c.hover);
}

// A half stick after the 0.24 deadzone: the remaining travel of 0.76 is stretched back to 0..1, so
// 0.26 / 0.76 is about 0.342.
const float kHalfStick = (0.5f - 0.24f) / 0.76f;

// With both sources, the game's 1.0 beats the stick's 0.342, and a game axis at rest leaves the
// stick alone. An invalid block contributes nothing, neither steering nor handbrake, even when its
// fields are filled in.
INSTANTIATE_TEST_SUITE_P(
    Sources, GameControlMerge,
    ::testing::Values(MergeCase{"BothGameFullRightWins", 2, true, 0.5f, 255, false, 1.0f, false},
                      MergeCase{"BothGameAtRestKeepsTheStick", 2, true, 0.5f, 0, false, kHalfStick, false},
                      MergeCase{"BothInvalidBlockKeepsTheStick", 2, false, 0.5f, 255, false, kHalfStick, false},
                      MergeCase{"BothHandbrakeHovers", 2, true, 0.0f, 0, true, 0.0f, true},
                      MergeCase{"GameOnly", 0, true, 0.5f, 255, true, 1.0f, true},
                      MergeCase{"GameOnlyWithoutABlockIsNeutral", 0, false, 1.0f, 255, true, 0.0f, false},
                      MergeCase{"SkyvetteOnlyIgnoresTheGame", 1, true, 0.5f, 255, true, kHalfStick, false}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

struct DeadzoneCase {
    int32_t raw;
    float deadzone;
    float expected;
};

TEST(Deadzones, StickValuesAreClampedAndRescaledBeyondTheDeadzone) {
    // Dividing by full scale, 7864 is just under 0.24 and gives 0, while 16384 is about 0.5 and
    // gives 0.26 / 0.76, or 0.342. -32768 is one step past the positive limit, so it is clamped to
    // -1. Even with a deadzone of 0.9, full travel still reaches 1.
    const DeadzoneCase cases[] = {{-32768, 0.24f, -1.0f}, {32767, 0.24f, 1.0f},   {0, 0.24f, 0.0f},
                                  {7864, 0.24f, 0.0f},    {16384, 0.24f, 0.342f}, {-16384, 0.0f, -0.5f},
                                  {16384, 0.9f, 0.0f},    {32767, 0.9f, 1.0f}};
    for (const DeadzoneCase& c : cases) {
        EXPECT_NEAR(normaliseStick(c.raw, c.deadzone), c.expected, 2e-3f) << c.raw << " dz " << c.deadzone;
    }
}

TEST(Deadzones, TriggersAndGameControls) {
    // 30 / 255 is about 0.118, just inside the deadzone of 0.12.
    EXPECT_EQ(normaliseTrigger(30, 0.12f), 0.0f);
    EXPECT_NEAR(normaliseTrigger(255, 0.12f), 1.0f, 1e-6f);
    EXPECT_NEAR(normaliseTrigger(128, 0.0f), 128.0f / 255.0f, 1e-6f);
    // 20 / 255 is about 0.078, just inside 0.08.
    EXPECT_EQ(normaliseGameControl(20, 0.08f), 0.0f);
    EXPECT_NEAR(normaliseGameControl(255, 0.08f), 1.0f, 1e-6f);
}

TEST(Axes, KeysWinOnlyWhenTheySayMoreThanTheStick) {
    Settings settings;
    // The key says -1 and the stick +1. The magnitudes are equal, so the stick keeps the axis.
    EXPECT_EQ(axesFromSnapshot(at(0).key(kKeySlotSteerLeft).stick(1, 0).sample, settings).steer, 1.0f);
    // The half stick counts as about 0.342 after the deadzone, so the key's full -1 wins.
    EXPECT_EQ(axesFromSnapshot(at(0).key(kKeySlotSteerLeft).stick(0.5f, 0).sample, settings).steer, -1.0f);
    // Opposite keys cancel out instead of one taking precedence.
    EXPECT_EQ(axesFromSnapshot(at(0).key(kKeySlotSteerLeft).key(kKeySlotSteerRight).sample, settings).steer, 0.0f);
    EXPECT_EQ(axesFromSnapshot(at(0).key(kKeySlotLeanBack).sample, settings).lean, -1.0f);
    EXPECT_EQ(axesFromSnapshot(at(0).key(kKeySlotThrottle).sample, settings).throttle, 1.0f);
    // Without a pad reading the pad fields say nothing.
    InputSnapshot ghost = at(0).sample;
    // The fields are set by hand because noPad() would also clear the stick and buttons, and this
    // case needs stale values under an invalid flag.
    ghost.padValid = 0;
    ghost.leftX = 32767;
    ghost.buttons = kPadRightShoulder;
    const InputAxes axes = axesFromSnapshot(ghost, settings);
    EXPECT_EQ(axes.steer, 0.0f);
    EXPECT_FALSE(axes.hover);
}

TEST(Axes, TheRightStickIsNoActivity) {
    Settings settings;
    EXPECT_FALSE(isActiveSample(at(0).rightStickY(32767).sample, settings));
    // 0.3 lies beyond the default stick deadzone of 0.24; 0.2, checked next, lies within it.
    EXPECT_TRUE(isActiveSample(at(0).stick(0, 0.3f).sample, settings));
    EXPECT_FALSE(isActiveSample(at(0).stick(0, 0.2f).sample, settings));
    EXPECT_TRUE(isActiveSample(at(0).leftTrigger(40).sample, settings));
}

TEST_F(FrameInputTest, LookUpClimbAndChargeComeFromTheLastSnapshot) {
    settings.flight.lookUpClimb = true;
    settings.hop.chargeMs = 1000;
    ControlTimeline timeline;
    // The timeline holds its own copy, so changes after this point have to go through
    // timeline.settings.
    timeline.settings = settings;
    timeline.begin(true);
    // Both right-stick values are just above 0.6 of full travel: 19661 and 20000 of 32767.
    timeline.feed({at(100).key(kKeySlotButton).rightStickY(static_cast<int16_t>(32767 * 0.6f + 1)), at(350).key(kKeySlotButton).rightStickY(20000)});
    FrameControls taken = timeline.take();
    // Held from 100 to 350 ms, so 250 of the 1000 ms have passed.
    EXPECT_NEAR(taken.charge, 0.25f, 1e-6f);
    EXPECT_TRUE(taken.lookUpClimb);
    timeline.feed({at(1400).key(kKeySlotButton)});
    // 1300 ms after the press the charge is capped at 1 and does not grow to 1.3.
    EXPECT_EQ(timeline.take().charge, 1.0f);
    timeline.feed({at(1500)});
    taken = timeline.take();
    EXPECT_EQ(taken.charge, -1.0f);
    EXPECT_FALSE(taken.lookUpClimb);
    // With a charge time of 0 there is nothing to charge, so even a held button reports -1.
    timeline.settings.hop.chargeMs = 0;
    timeline.feed({at(1600).key(kKeySlotButton)});
    EXPECT_EQ(timeline.take().charge, -1.0f);
}

// ---- The input log line ----

TEST(InputLogLine, ListsTheGameControlsTheLastSnapshotAndTheAxes) {
    ControlTimeline timeline;
    timeline.feed({at(10).key(kKeySlotButton).pad(kPadLeftShoulder).stick(-1, 0.5f).leftTrigger(7)});
    FrameControls controls = timeline.take();
    // Changed after the take, so thr=0.50 in the line shows that the axes come from the controls
    // passed in and are not worked out again from the snapshot.
    controls.throttle = 0.5f;
    const int32_t values[kInputLogControlCount] = {0, 255, 3, 4, 5, 6, 7, 8, 9, 10};
    char text[kInputLogLineCapacity];
    TextBuilder line(text, sizeof text);
    composeInputLogLine(line, 0.016667f, values, timeline.state, controls);
    // The expected numbers follow from the snapshot: ly is 0.5 of full scale, rounded to 16384,
    // while lean is the same stick after the deadzone, 0.34.
    EXPECT_STREQ(text,
                 "IN dt=0.0167 ctl 30=0 31=255 32=3 33=4 40=5 41=6 44=7 45=8 110=9 111=10 keys=4 pad=256 lx=-32767 "
                 "ly=16384 lt=7 rt=0 axes steer=-1.00 lean=0.34 thr=0.50 brk=0.00 hover=0");
    // Starts again at the front of the same buffer, replacing the first line.
    TextBuilder missing(text, sizeof text);
    // Without control values each entry prints -1, which tells a missing reading from a real 0.
    composeInputLogLine(missing, 0.0333f, nullptr, ControlState{}, FrameControls{});
    EXPECT_STREQ(text,
                 "IN dt=0.0333 ctl 30=-1 31=-1 32=-1 33=-1 40=-1 41=-1 44=-1 45=-1 110=-1 111=-1 keys=0 pad=0 lx=0 "
                 "ly=0 lt=0 rt=0 axes steer=0.00 lean=0.00 thr=0.00 brk=0.00 hover=0");
}

TEST(InputLogLine, IsDueEveryHalfSecondOfFrameTime) {
    FrameInput frame = {};
    int lines = 0;
    // 60 frames make one second: a line is due at the first frame and again about 30 frames later.
    // A third would need a full second after the first, which is just past the end of the loop.
    for (int i = 0; i < 60; ++i) lines += inputLogLineDue(frame, 1.0f / 60.0f) ? 1 : 0;
    EXPECT_EQ(lines, 2);  // at the first frame, then half a second later
    // A single long frame of 0.6 s covers the whole interval by itself.
    EXPECT_TRUE(inputLogLineDue(frame, 0.6f));
}

// ---- The process's services ----

TEST(InputServices, FillSlotsFiveToSevenAndShareOneProbeWithTheStartUp) {
    // Never deleted, because the process-wide sampler may use the device after this test has
    // ended.
    static FakeInputDevice* fake = new FakeInputDevice;  // the process's sampler keeps its device
    // The only export offered is the Switch one, so the probe has to settle on it.
    fake->modules["xinput1_3.dll"] = FakeInputDevice::Module{true, true, {"SwitchGetRawState"}};
    PlatformServices services = {};
    fillInputServices(&services, fake->device());
    ASSERT_NE(services.sampleInputNow, nullptr);
    ASSERT_NE(services.drainInputSamples, nullptr);
    ASSERT_NE(services.startInputPoller, nullptr);
    const PadProbeResult result = probeProcessPadSource();
    EXPECT_STREQ(result.description, "xinput1_3.dll!SwitchGetRawState");
    EXPECT_TRUE(result.switchPad);
    Settings settings;
    InputSnapshot sample;
    EXPECT_EQ(services.sampleInputNow(&sample, &settings), 1);
    InputSnapshot out[4];
    // No poller was started, so nothing has been queued.
    EXPECT_EQ(services.drainInputSamples(out, 4), 0);
    // A second probe reports the same result without probing again.
    fake->lookups.clear();
    EXPECT_STREQ(probeProcessPadSource().description, "xinput1_3.dll!SwitchGetRawState");
    EXPECT_TRUE(fake->lookups.empty());
}

}  // namespace
