// The Skyvette button: [Keys] Button and [Pad] Button, one tracker each.
#include "config/settings.h"
#include "input/gesture_trackers.h"

namespace {

void startPress(ButtonState& button, const TrackerInput& input) {
    button.pressMs = input.timeMs;
    button.steerAtPress = input.axes.steer;
    button.leanAtPress = input.axes.lean;
    button.peakSteerAbs = std::fabs(input.axes.steer);
    button.peakLeanAbs = std::fabs(input.axes.lean);
    button.holdReached = false;
    button.consumed = false;
    button.firedOnPress = false;
}

// `takenAtPress`: the press belongs to the chord or a cancel button from its
// first sample on (LB and R3, or LB and X, went down together, or X was
// already held). It then queues nothing and fires no jump, whatever the order
// in which the trackers look at that sample.
void trackButton(ControlState& state, ButtonState& button, bool held, bool takenAtPress, const TrackerInput& input,
                 const Settings& settings, uint32_t source) {
    const Edge edge = stepEdge(button.edge, held);
    FrameControls& pending = state.pending;
    // 1. Press: its time and the stick.
    if (edge == Edge::Press) {
        startPress(button, input);
        button.consumed = takenAtPress;
        // 3. A ground press is marked at the press; with [Hop] JumpOnPress it
        //    fires the jump now and its release will not jump again.
        if (!button.consumed && !input.cancel && input.onGround &&
            (settings.hop.jumpOnPress || settings.hop.groundJumpPriority)) {
            button.firedOnPress = true;
            if (settings.hop.jumpOnPress) {
                pending.jumpOnPress = true;
                pending.source = source;
            }
        }
    }
    // 2. While held: the largest deflections and the hold.
    if (button.edge.down) {
        if (std::fabs(input.axes.steer) > button.peakSteerAbs) button.peakSteerAbs = std::fabs(input.axes.steer);
        if (std::fabs(input.axes.lean) > button.peakLeanAbs) button.peakLeanAbs = std::fabs(input.axes.lean);
        if (elapsedMs(button.pressMs, input.timeMs) >= static_cast<uint32_t>(settings.input.tapMs)) {
            button.holdReached = true;
        }
        if (!button.consumed) pending.buttonHeld = true;
        return;
    }
    // 4. Release: one event, unless the chord or a cancel button took the press.
    if (edge != Edge::Release || button.consumed) return;
    const ControlEvent event = {button.pressMs,     elapsedMs(button.pressMs, input.timeMs),
                                button.peakSteerAbs, button.peakLeanAbs,
                                button.steerAtPress, button.leanAtPress,
                                source};
    pushControlEvent(pending.buttonEvents, event, button.firedOnPress ? kEventFiredOnPress : 0);
    pending.source = source;
}

}  // namespace

void trackSkyvetteButtons(ControlState& state, const TrackerInput& input, const Settings& settings) {
    trackButton(state, state.buttonKey, inputKey(input, kKeySlotButton), false, input, settings, kSourceKeyboard);
    // The chord tracker has already seen this sample: a chord under way owns
    // an LB press that starts now.
    const bool padTaken = state.chord.insideChord || input.cancel;
    trackButton(state, state.buttonPad, inputPad(input, settings.pad.button), padTaken, input, settings, kSourcePad);
}

// 5. Pairs taps into double taps. A tap (held less than [Input] TapMs) whose
//    press lies no more than [Input] DoubleTapMs after the press of a still
//    unpaired earlier tap is the second of a double tap; any other tap becomes
//    the new pending first tap, which survives into later frames. A hold is
//    not a tap and breaks a pending pair.
void markButtonDoubleTaps(ControlState& state, const Settings& settings) {
    ControlEventList<kControlEventCapacity>& list = state.pending.buttonEvents;
    PendingFirstTap& first = state.firstButtonTap;
    for (int32_t i = 0; i < list.count; ++i) {
        const ControlEvent& event = list.events[i];
        if (event.heldMs >= static_cast<uint32_t>(settings.input.tapMs)) {
            first.valid = false;
            continue;
        }
        const int32_t sinceFirstMs = static_cast<int32_t>(event.pressMs - first.pressMs);
        if (first.valid && sinceFirstMs >= 0 && sinceFirstMs <= settings.input.doubleTapMs) {
            list.marks[i] |= kEventDoubleTap;
            first.valid = false;
        } else {
            first.valid = true;
            first.pressMs = event.pressMs;
        }
    }
}
