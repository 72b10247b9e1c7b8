// In-air tricks (the Trick key, R3 alone, Acro and RB double taps), ground
// RB tricks and step-down taps, with the tap and double-tap rules they share.
#include "config/settings.h"
#include "input/gesture_trackers.h"

Edge stepTap(TapState& tap, bool held, const TrackerInput& input, int32_t tapMs, bool* tapped) {
    *tapped = false;
    const Edge edge = stepEdge(tap.edge, held);
    if (edge == Edge::Press) {
        tap.live = true;
        tap.pressMs = input.timeMs;
        tap.peakSteer = input.axes.steer;
        tap.peakLean = input.axes.lean;
    } else if (edge == Edge::None && tap.edge.down) {
        keepPeak(tap.peakSteer, input.axes.steer);
        keepPeak(tap.peakLean, input.axes.lean);
    } else if (edge == Edge::Release && tap.live) {
        tap.live = false;
        *tapped = elapsedMs(tap.pressMs, input.timeMs) < static_cast<uint32_t>(tapMs);
    }
    return edge;
}

bool stepDoubleTap(DoubleTapState& state, bool held, const TrackerInput& input, const Settings& settings) {
    const bool wasLive = state.tap.live;
    bool tapped = false;
    const Edge edge = stepTap(state.tap, held, input, settings.input.tapMs, &tapped);
    if (edge != Edge::Release || !wasLive) return false;
    if (!tapped) {
        // A hold ends without a tap and breaks a pending pair.
        state.firstPending = false;
        return false;
    }
    if (state.firstPending &&
        elapsedMs(state.firstPressMs, state.tap.pressMs) <= static_cast<uint32_t>(settings.input.doubleTapMs)) {
        state.firstPending = false;
        return true;
    }
    state.firstPending = true;
    state.firstPressMs = state.tap.pressMs;
    return false;
}

void queueTrickEvent(ControlState& state, uint32_t timeMs, float steer, float lean, uint32_t source) {
    const ControlEvent event = {timeMs, 0, std::fabs(steer), std::fabs(lean), steer, lean, source};
    pushControlEvent(state.pending.trickEvents, event);
    state.pending.source = source == kSourceKeyboard ? kSourceKeyboard : kSourcePad;
}

namespace {

// An Acro-key or pad-RB double tap: a trick (or the LB action) in the air, a
// ground trick on the ground.
void trackDoubleTapTrick(ControlState& state, DoubleTapState& tracker, bool held, const TrackerInput& input,
                         const Settings& settings, uint32_t source) {
    if (!stepDoubleTap(tracker, held, input, settings) || input.cancel) return;
    float steer = tracker.tap.peakSteer;
    float lean = tracker.tap.peakLean;
    FrameControls& pending = state.pending;
    if (input.onGround) {
        if (!settings.input.groundRBTricks) return;
        const ControlEvent event = {tracker.tap.pressMs, 0, std::fabs(steer), std::fabs(lean), steer, lean, source};
        pushControlEvent(pending.groundTrickEvents, event);
        pending.source = source == kSourceKeyboard ? kSourceKeyboard : kSourcePad;
        return;
    }
    if (settings.input.rbTricks) {
        // Without a clear stick direction the trick rolls right.
        if (largerMagnitude(steer, lean) < settings.input.doubleTapFlipStick) {
            steer = 1.0f;
            lean = 0.0f;
        }
        queueTrickEvent(state, tracker.tap.pressMs, steer, lean, source);
    } else if (settings.input.airLB) {
        pending.lbPress = true;
        pending.source = source == kSourceKeyboard ? kSourceKeyboard : kSourcePad;
    }
}

}  // namespace

void trackTricks(ControlState& state, const TrackerInput& input, const Settings& settings) {
    const bool airTricks = !input.onGround && !input.cancel;
    const float steer = input.axes.steer;
    const float lean = input.axes.lean;
    // The Trick key, unless it is the keyboard source of an aerial scheme.
    if (stepEdge(state.trickKey, inputKey(input, kKeySlotTrick)) == Edge::Press && airTricks &&
        settings.pad.aerial == 0) {
        queueTrickEvent(state, input.timeMs, steer, lean, kSourceKeyboard);
    }
    // R3 without LB (with LB it is the systems chord), and not right after a
    // jump fired on the LB press.
    const bool lbHeld = inputPad(input, settings.pad.button);
    const bool jumpFiredByPad = state.buttonPad.edge.down && state.buttonPad.firedOnPress;
    if (stepEdge(state.r3, inputPad(input, settings.pad.systemsClick)) == Edge::Press && airTricks && !lbHeld &&
        !jumpFiredByPad) {
        queueTrickEvent(state, input.timeMs, steer, lean, kSourcePadTrick);
    }
    trackDoubleTapTrick(state, state.acroKey, inputKey(input, kKeySlotAcro), input, settings, kSourceKeyboard);
    trackDoubleTapTrick(state, state.rbPad, inputPad(input, settings.pad.hover), input, settings, kSourcePadTrick);
}

void trackStepDown(ControlState& state, const TrackerInput& input, const Settings& settings) {
    const bool counts = settings.flight.stepDown > 0.0f && !input.onGround && !input.cancel;
    bool tapped = false;
    stepTap(state.brakeKeyTap, inputKey(input, kKeySlotBrake), input, settings.input.tapMs, &tapped);
    if (tapped && counts) {
        ++state.pending.stepDowns;
        state.pending.source = kSourceKeyboard;
    }
    stepTap(state.triggerTap, input.leftTrigger > 0.5f, input, settings.input.tapMs, &tapped);
    if (tapped && counts) {
        ++state.pending.stepDowns;
        state.pending.source = kSourcePad;
    }
}
