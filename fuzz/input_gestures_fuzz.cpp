// Any sequence of snapshots, under any mix of the gesture settings, keeps the
// frame's controls within their bounds: event lists within capacity, axes
// within -1..1, held durations within the time fed, spins -1, 0, +1 (2 for
// a scheme 3 pair without a side).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/settings.h"
#include "fuzz/fuzz_input.h"
#include "input/control_state.h"
#include "input/frame_input.h"

namespace {

// NaN fails both comparisons, so a NaN axis is refused along with one out of range.
bool withinUnit(float value) { return value >= -1.0f && value <= 1.0f; }

// Takes five bytes in a fixed order: flags, choices, then three times. Another read added here
// would shift the meaning of all the bytes that follow in a saved input.
void configure(Settings& settings, FuzzInput& in) {
    const uint8_t flags = in.u8();
    settings.spin.enabled = flags & 1;
    settings.spin.onAerial = flags & 2;
    settings.spin.keyboard = flags & 4;
    settings.input.groundRBTricks = flags & 8;
    settings.input.rbTricks = flags & 16;
    settings.input.airLB = flags & 32;
    settings.input.aerialGround = flags & 64;
    settings.hop.jumpOnPress = flags & 128;
    const uint8_t choices = in.u8();
    // The remainder uses the whole byte, so the scheme is tied to the bits tested below: choices 4
    // gives scheme 2 (4 % 3 is 1) and also sets the aerial button.
    settings.input.aerialScheme = 1 + choices % 3;
    settings.pad.aerial = (choices & 4) ? 0x0001 : 0;
    settings.controls.source = (choices >> 3) % 3;
    settings.hop.chargeMs = (choices & 32) ? 1000 : 0;
    settings.flight.stepDown = (choices & 64) ? 2.0f : 0.0f;
    settings.flight.lookUpClimb = choices & 128;
    settings.input.tapMs = 80 + in.u8() * 2;         // 80 ... 590
    settings.input.doubleTapMs = 120 + in.u8() * 3;  // 120 ... 885
    // 150 ... 2700
    settings.pad.chordTapMs = 150 + in.u8() * 10;
}

// spanMs is the longest hold the caller can account for; a longer heldMs means a time difference
// went wrong.
void checkFrame(const FrameControls& c, uint32_t spanMs) {
    require(c.buttonEvents.count >= 0 && c.buttonEvents.count <= kControlEventCapacity);
    require(c.trickEvents.count >= 0 && c.trickEvents.count <= kControlEventCapacity);
    require(c.groundTrickEvents.count >= 0 && c.groundTrickEvents.count <= kGroundTrickEventCapacity);
    for (int i = 0; i < c.buttonEvents.count; ++i) {
        const ControlEvent& e = c.buttonEvents.events[i];
        require(e.heldMs <= spanMs);
        require(withinUnit(e.steer) && withinUnit(e.lean) && e.peakSteerAbs <= 1.0f && e.peakLeanAbs <= 1.0f);
    }
    for (int i = 0; i < c.trickEvents.count; ++i) {
        require(withinUnit(c.trickEvents.events[i].steer) && withinUnit(c.trickEvents.events[i].lean));
    }
    require(c.spin >= -1 && c.spin <= 1);
    require(c.aerial.spin >= -1 && c.aerial.spin <= 2);
    require(withinUnit(c.steer) && withinUnit(c.lean));
    require(c.throttle >= 0.0f && c.throttle <= 1.0f && c.brake >= 0.0f && c.brake <= 1.0f);
    // Exactly -1 is the one value allowed outside 0..1.
    require(c.charge == -1.0f || (c.charge >= 0.0f && c.charge <= 1.0f));
    require(c.systemsToggles >= 0 && c.stepDowns >= 0 && c.wingModePresses >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    static Settings settings;
    // The statics outlive a call, so both are set back to defaults; otherwise a crash could depend
    // on earlier inputs and not repeat from its own bytes.
    settings = Settings{};
    configure(settings, in);
    static ControlState state;
    state = ControlState{};
    GameControlBlock block = {};
    block.valid = true;
    uint32_t timeMs = in.u16();
    const uint32_t startMs = timeMs;
    // Each pass reads at least the step byte, so the loop ends; a sample cut short is filled with
    // zeros.
    while (in.at < in.size) {
        InputSnapshot sample = {};
        // Time mostly moves on, sometimes back (a late sample).
        const uint8_t step = in.u8();
        // Step 255 takes one more byte and goes back by it: at 1000, a following 40 gives 960.
        // Other steps add 0 to 254.
        timeMs = step == 255 ? timeMs - in.u8() : timeMs + step;
        sample.timeMs = timeMs;
        sample.keys = in.u16() & 0x1FFFu;
        sample.buttons = in.u16();
        sample.leftX = static_cast<int16_t>(in.u16());
        sample.leftY = static_cast<int16_t>(in.u16());
        sample.rightY = static_cast<int16_t>(in.u16());
        sample.leftTrigger = in.u8();
        sample.rightTrigger = in.u8();
        const uint8_t flags = in.u8();
        sample.padValid = flags & 1;
        if (!sample.padValid) sample.buttons = 0;
        setControlsOnGround(state, flags & 2);
        feedControlSnapshot(state, sample, settings);
        if (flags & 4) resetControls(state);
        // Only some passes take a frame, so several snapshots can pile up before one is taken, or
        // a take can directly follow a reset.
        if (flags & 8) {
            block.steerRight = in.u8();
            block.handbrake = flags & 16;
            FrameControls taken;
            takeFrameControls(state, settings, block, &taken);
            // The clock may end below its start; the unsigned sum wraps back, so start 100 and now
            // 60 still give 65495.
            checkFrame(taken, (timeMs - startMs) + 65535u);
        }
    }
    // Takes what the last snapshots left behind, and gives even an empty input one checked frame.
    FrameControls taken;
    takeFrameControls(state, settings, block, &taken);
    checkFrame(taken, (timeMs - startMs) + 65535u);
    return 0;
}
