// Feeding one snapshot to the trackers, the cancel buttons, reset and the
// on-ground flag.
#include "input/control_state.h"

#include "config/settings.h"
#include "input/gesture_trackers.h"

namespace {

constexpr uint16_t kCancelButtons = kPadX | kPadDpadLeft | kPadDpadRight;

TrackerInput trackerInput(const ControlState& state, const InputSnapshot& sample, const Settings& settings) {
    TrackerInput input = {};
    // Time never runs backwards inside a tracker.
    input.timeMs = sample.timeMs;
    if (state.hasLast && static_cast<int32_t>(sample.timeMs - state.lastTimeMs) < 0) input.timeMs = state.lastTimeMs;
    input.keys = sample.keys;
    input.padValid = sample.padValid != 0;
    // Pad inputs count only in snapshots that hold a pad reading.
    input.padButtons = input.padValid ? sample.buttons : 0;
    input.axes = axesFromSnapshot(sample, settings);
    input.stickX = input.padValid ? clampedStick(sample.leftX) : 0.0f;
    input.leftTrigger = input.padValid ? normaliseTrigger(sample.leftTrigger, settings.pad.triggerDeadzone) : 0.0f;
    input.cancel = (input.padButtons & kCancelButtons) != 0;
    input.onGround = state.onGround;
    return input;
}

// Everything queued this frame goes; the counts of systems toggles and wing
// presses are requests of their own and stay, and so does a jump that a press
// fired before the cancel button went down: it happened at the press, and a
// cancel in a later frame could not take it back either. (A press made while
// a cancel button is held fires nothing; button_tracker.cpp.)
void dropPendingEvents(FrameControls& pending) {
    pending.buttonEvents.count = 0;
    pending.trickEvents.count = 0;
    pending.groundTrickEvents.count = 0;
    pending.spin = 0;
    pending.spinAcro = false;
    pending.stepDowns = 0;
    pending.lbPress = false;
    pending.aerial = AerialResults{};
}

// X, D-pad left or D-pad right held: the pad press of the Skyvette button is
// consumed, the spin and aerial trackers start over and the frame's events are
// dropped. (The chord tracker handles the cancel itself.)
void applyCancelButtons(ControlState& state) {
    if (state.buttonPad.edge.down) state.buttonPad.consumed = true;
    clearSpinTrackers(state);
    clearAerialTrackers(state);
    dropPendingEvents(state.pending);
}

void noteHoldSource(ControlState& state) {
    const ButtonState& pad = state.buttonPad;
    const ButtonState& key = state.buttonKey;
    if (pad.edge.down && pad.holdReached && !pad.consumed) {
        state.pending.source = kSourcePad;
    } else if (key.edge.down && key.holdReached) {
        state.pending.source = kSourceKeyboard;
    }
}

void clearGroundDependentTrackers(ControlState& state) {
    // The presses under way stay pressed (no new press without a release) but count no more.
    dropTapPress(state.acroKey.tap);
    state.acroKey.firstPending = false;
    dropTapPress(state.rbPad.tap);
    state.rbPad.firstPending = false;
    dropTapPress(state.brakeKeyTap);
    dropTapPress(state.triggerTap);
    clearSpinTrackers(state);
    clearAerialTrackers(state);
}

}  // namespace

void resetControls(ControlState& state) {
    const bool onGround = state.onGround;
    state = ControlState{};
    state.onGround = onGround;
}

void setControlsOnGround(ControlState& state, bool onGround) {
    if (state.onGround == onGround) return;
    state.onGround = onGround;
    clearGroundDependentTrackers(state);
}

void feedControlSnapshot(ControlState& state, const InputSnapshot& sample, const Settings& settings) {
    const TrackerInput input = trackerInput(state, sample, settings);
    trackSystemsAndWing(state, input, settings);
    trackSkyvetteButtons(state, input, settings);
    trackTricks(state, input, settings);
    trackStepDown(state, input, settings);
    trackSpins(state, input, settings);
    trackAerial(state, input, settings);
    if (input.cancel) applyCancelButtons(state);
    // The last snapshot: the frame's axes and the look-up climb come from it.
    state.last = sample;
    state.hasLast = true;
    state.lastTimeMs = input.timeMs;
    noteHoldSource(state);
}
