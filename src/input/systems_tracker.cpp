// Systems toggle (the Arm key and the LB + R3 chord) and the wing-mode key.
#include "config/settings.h"
#include "input/gesture_trackers.h"

namespace {

// Hold LB, then click R3 (press and release) within [Pad] ChordTapMs,
// starting from a state where both were released.
void trackPadChord(ControlState& state, const TrackerInput& input, const Settings& settings) {
    ChordState& chord = state.chord;
    const bool lb = inputPad(input, settings.pad.button);
    const bool r3 = inputPad(input, settings.pad.systemsClick);
    // 1. A cancel button breaks a chord under way. R3-down keeps following R3,
    //    so that an R3 press that saw the cancel can never become the click
    //    of a chord once the cancel button is let go.
    if (input.cancel) {
        if (chord.armed) chord.insideChord = false;
        chord.armed = true;
        chord.r3Down = r3;
        return;
    }
    // 2. Not armed: wait until both are released.
    if (!chord.armed) {
        if (!lb && !r3) chord.armed = true;
        chord.r3Down = r3;
        return;
    }
    // 3. R3 goes down; inside the chord when LB is held. The LB press then
    //    belongs to the chord and makes no button event (an LB press in this
    //    same sample is taken by the button tracker, which runs next).
    if (r3 && !chord.r3Down) {
        chord.r3Down = true;
        if (lb) {
            chord.insideChord = true;
            chord.r3PressMs = input.timeMs;
            if (state.buttonPad.edge.down) state.buttonPad.consumed = true;
        }
        return;
    }
    // 4. R3 comes up: a quick click with LB still held toggles the systems.
    if (!r3 && chord.r3Down) {
        chord.r3Down = false;
        if (!chord.insideChord) return;
        chord.insideChord = false;
        if (lb && elapsedMs(chord.r3PressMs, input.timeMs) < static_cast<uint32_t>(settings.pad.chordTapMs)) {
            ++state.pending.systemsToggles;
            state.pending.source = kSourcePad;
        }
    }
}

}  // namespace

void trackSystemsAndWing(ControlState& state, const TrackerInput& input, const Settings& settings) {
    if (stepEdge(state.armKey, inputKey(input, kKeySlotArm)) == Edge::Press) {
        ++state.pending.systemsToggles;
        state.pending.source = kSourceKeyboard;
    }
    if (stepEdge(state.wingKey, inputKey(input, kKeySlotWingMode)) == Edge::Press) {
        ++state.pending.wingModePresses;
        state.pending.source = kSourceKeyboard;
    }
    trackPadChord(state, input, settings);
}
