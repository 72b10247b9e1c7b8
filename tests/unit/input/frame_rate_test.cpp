// The same presses give the same requests whatever the frame rate, and with
// or without the 1 ms poller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control_timeline.h"
#include "fake_input_device.h"
#include "host/platform_services.h"
#include "input/input_sampler.h"

namespace {

// Set by play() for the length of one run; the two wrappers below need it because the service
// signatures carry no context.
InputSampler* gSampler = nullptr;
int32_t sampleNow(InputSnapshot* out, const Settings* settings) { return sampleInputNow(*gSampler, out, settings); }
int32_t drain(InputSnapshot* out, int32_t capacity) { return drainInputSamples(*gSampler, out, capacity); }

// What the player does, in milliseconds: [down, up) per key or pad button.
struct Press {
    // A zero code marks a pad entry, which keeps the key lookup and the pad lookup apart in one
    // table.
    int code;          // virtual key, or 0 for a pad button
    uint16_t buttons;  // pad buttons when code is 0
    uint32_t downMs;
    uint32_t upMs;
};

// Entries may overlap: LB is down from 2600 to 3000 while R3 is clicked at 2700. That click turns
// the pair into a systems toggle, and LB then makes no button event of its own, so the only one
// from the pad is the tap at 4800.
const Press kPlayer[] = {
    {0x45, 0, 100, 190},                       // E tap
    {0x45, 0, 400, 480},                       // E tap: the second of a double tap
    {0x45, 0, 1200, 1700},                     // E hold
    {0x4B, 0, 2000, 2100},                     // K: systems
    {0x55, 0, 2300, 2400},                     // U: wing mode
    {0, kPadLeftShoulder, 2600, 3000},         // LB held ...
    {0, kPadRightThumb, 2700, 2800},           // ... and R3 clicked: systems
    {0, kPadRightThumb, 3400, 3460},           // R3 alone in the air: a trick
    {0x51, 0, 3600, 3680},                     // Q double tap: a trick
    {0x51, 0, 3800, 3880},
    {0x44, 0, 4200, 4260},                     // D flicked twice: a spin
    {0x44, 0, 4400, 4460},
    {0, kPadLeftShoulder, 4800, 4880},         // LB tap
};
// The last release is at 4880 ms, which leaves 320 ms of frames for requests decided only after a
// release.
constexpr uint32_t kEndMs = 5200;

// Depends only on the time asked for, so polled and per-frame sampling see the same player. The
// end is exclusive: the first tap is down at 189 ms and up at 190.
bool keyDownAt(int code, uint32_t nowMs) {
    for (const Press& press : kPlayer) {
        if (press.code == code && nowMs >= press.downMs && nowMs < press.upMs) return true;
    }
    return false;
}

bool padAt(uint32_t index, uint32_t nowMs, PadState* state) {
    // One pad only, at index 0; the others report as not connected.
    if (index != 0) return false;
    *state = PadState{};
    for (const Press& press : kPlayer) {
        if (press.code == 0 && nowMs >= press.downMs && nowMs < press.upMs) {
            // Buttons are combined, since at 2750 ms both LB and R3 are down.
            state->buttons = static_cast<uint16_t>(state->buttons | press.buttons);
        }
    }
    return true;
}

// What one run produced, with times kept apart: the requests must match exactly, the durations
// only closely.
struct Outcome {
    std::vector<std::string> requests;  // in order, without times
    std::vector<uint32_t> heldMs;       // held durations of the button events
};

void collect(const FrameControls& c, Outcome& outcome) {
    // Counts are unrolled into single entries, so two presses in one slow frame compare equal to
    // one press in each of two fast frames. Within a frame the order is by kind and not by time.
    for (int i = 0; i < c.systemsToggles; ++i) outcome.requests.push_back("toggle");
    for (int i = 0; i < c.wingModePresses; ++i) outcome.requests.push_back("wing");
    for (int i = 0; i < c.buttonEvents.count; ++i) {
        const bool isDouble = (c.buttonEvents.marks[i] & kEventDoubleTap) != 0;
        outcome.requests.push_back("button(" + sourceName(c.buttonEvents.events[i].source) +
                                   (isDouble ? ",double)" : ")"));
        outcome.heldMs.push_back(c.buttonEvents.events[i].heldMs);
    }
    for (int i = 0; i < c.trickEvents.count; ++i) {
        const ControlEvent& e = c.trickEvents.events[i];
        outcome.requests.push_back("trick(" + sourceName(e.source) + "," + number(e.steer) + "," + number(e.lean) +
                                   ")");
    }
    if (c.spin != 0) outcome.requests.push_back(c.spin > 0 ? "spin right" : "spin left");
}

// Plays the whole script through a fresh sampler and fresh trackers, so runs do not influence each
// other.
Outcome play(int framesPerSecond, bool poller) {
    FakeInputDevice fake;
    fake.keyScript = keyDownAt;
    fake.padScript = padAt;
    fake.modules["xinput1_3.dll"] = FakeInputDevice::Module{true, true, {"XInputGetState"}};
    auto sampler = std::make_unique<InputSampler>();
    sampler->device = fake.device();
    gSampler = sampler.get();
    PlatformServices services = {};
    services.sampleInputNow = sampleNow;
    services.drainInputSamples = drain;
    Settings settings;
    // The flicked D key is expected to give a spin, so the feature is switched on here and not
    // left to the default.
    settings.spin.enabled = true;
    settings.input.pollMs = poller ? 1 : 0;
    // The fake device starts no real thread by default; the polling passes are made by hand in the
    // loop below.
    startInputPoller(*sampler, settings.input.pollMs, &settings);

    ControlState controls = {};
    // In the air, as the script's tricks need.
    setControlsOnGround(controls, false);
    auto frame = std::make_unique<FrameInput>();
    const GameControlBlock block = {};
    bool neutralReleaseRequired = false;
    Outcome outcome;
    uint32_t polledUntilMs = 0;
    for (uint32_t k = 0;; ++k) {
        // Computed from the frame number, so rounding does not add up: at 60 fps the frames fall
        // at 0, 16, 33 and 50 ms. Steps of a fixed 16 ms would reach only 960 ms after 60 frames.
        // The product is taken in 64 bits so that it cannot overflow.
        const uint32_t frameMs = static_cast<uint32_t>(static_cast<uint64_t>(k) * 1000u / framesPerSecond);
        if (frameMs > kEndMs) break;
        // Polls each millisecond once, up to but not including the frame's own. At 30 fps that is
        // 33 or 34 samples per frame, below the 64 a frame feeds, so no backlog builds up.
        for (; poller && polledUntilMs < frameMs; ++polledUntilMs) {
            fake.nowMs = polledUntilMs;
            runPollerPass(*sampler);
        }
        // The clock is moved on to the frame time, because polling left it one millisecond short
        // and a synchronous sample reads it.
        fake.nowMs = frameMs;
        runFrameInputStep(controls, *frame, services, settings, frameMs, block, FrameInputGates{false, false},
                          neutralReleaseRequired, nullptr);
        FrameControls taken;
        takeFrameControls(controls, settings, block, &taken);
        collect(taken, outcome);
    }
    // The sampler is destroyed on return, so the global is cleared first.
    gSampler = nullptr;
    return outcome;
}

struct RateCase {
    int framesPerSecond;
    bool poller;
};

class FrameRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrameRates, GiveTheSameRequestsAsTheReference) {
    const Outcome reference = play(60, true);
    // The two E taps give a plain and a double event, and the later hold a third. The Q double tap
    // gives a single trick and the two D flicks a single spin.
    const std::vector<std::string> expected = {"button(k)", "button(k,double)", "button(k)",
                                               "toggle",    "wing",             "toggle",
                                               "trick(p,0.00,0.00)", "trick(k,1.00,0.00)", "spin right",
                                               "button(p)"};
    // The reference is checked against the written list first; if it is off, comparing the other
    // rates with it would mean nothing.
    ASSERT_EQ(reference.requests, expected);
    const Outcome outcome = play(GetParam().framesPerSecond, GetParam().poller);
    EXPECT_EQ(outcome.requests, expected);
    // Durations agree to within a frame.
    const uint32_t frameMs = 1000u / static_cast<uint32_t>(GetParam().framesPerSecond) + 1;
    // Stops here if the counts differ, since the loop indexes both lists.
    ASSERT_EQ(outcome.heldMs.size(), reference.heldMs.size());
    for (size_t i = 0; i < outcome.heldMs.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(outcome.heldMs[i]), static_cast<double>(reference.heldMs[i]), frameMs) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameRates,
                         ::testing::Values(RateCase{30, false}, RateCase{60, false}, RateCase{144, false},
                                           RateCase{30, true}, RateCase{60, true}, RateCase{144, true}),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // parts are joined directly, as in "30fpsNoPoller".
                             return std::to_string(info.param.framesPerSecond) + "fps" +
                                    (info.param.poller ? "Poller1ms" : "NoPoller");
                         });

}  // namespace
