/*
 * Turns the frame's controls into what the flight controller reads: the sticks and triggers from
 * pilotControls, the held and timed requests from fillPilotRequests. Gestures are reported for one
 * frame only, so PilotMemory carries them on until their time ends or the aerial input is let go.
 * It must be the same record from frame to frame. dashRuns answers ahead of fillPilotRequests
 * without changing that record.
 */
#include "vehicle/pilot_inputs.h"

#include <cmath>

#include "config/settings.h"
#include "input/input_axes.h"

namespace {

// A timed request lasts while its end still lies ahead on the wrapping
// millisecond clock; once passed it is over for good.
bool stillRunning(bool& timed, uint32_t endMs, uint32_t nowMs) {
    // The signed difference works across the clock's wrap: with now at 4294967290 and the end at
    // 10 it gives 16, still running. Clearing the flag matters, because an old end would seem to
    // lie ahead again after half the clock's range.
    if (timed && static_cast<int32_t>(endMs - nowMs) <= 0) timed = false;
    return timed;
}

}  // namespace

bool dashRuns(const FrameControls& frame, const PilotMemory& memory, uint32_t nowMs) {
    // A local copy, so that the memory stays untouched; a dash starting this frame takes
    // precedence over the remembered one.
    bool timed = frame.aerial.dash || memory.dashTimed;
    const uint32_t endMs = frame.aerial.dash ? frame.aerial.dashEndMs : memory.dashEndMs;
    return stillRunning(timed, endMs, nowMs);
}

bool skyvetteButtonDown(const ControlState& controls) {
    return controls.buttonKey.edge.down || (controls.buttonPad.edge.down && !controls.buttonPad.consumed);
}

bool acroHeld(const ControlState& controls, const Settings& settings) {
    return controls.hasLast && axesFromSnapshot(controls.last, settings).acro;
}

bool aerialInputHeld(const ControlState& controls, const Settings& settings) {
    // With no pad button set the aerial input is off altogether, the keyboard's trick key
    // included.
    if (settings.pad.aerial == 0 || !controls.hasLast) return false;
    return padHeld(controls.last, settings.pad.aerial) || keyHeld(controls.last, kKeySlotTrick);
}

FlightControls pilotControls(const FrameControls& frame, const ControlState& controls, const Settings& settings) {
    FlightControls out;
    out.stickX = frame.steer;
    out.stickY = frame.lean;
    out.climbTrigger = frame.lookUpClimb ? 1.0f : frame.throttle;
    out.descendTrigger = frame.brake;
    out.trickHeld = acroHeld(controls, settings);
    // On the pad one button holds both; with manual tricks it means the tricks.
    out.hoverHeld = frame.hover && !(out.trickHeld && settings.flight.rbManual);
    out.turnHeld = false;
    return out;
}

bool fillPilotRequests(FlightInputs& inputs, const FrameControls& frame, const ControlState& controls,
                       const Settings& settings, uint32_t nowMs, PilotMemory& memory) {
    const AerialResults& aerial = frame.aerial;
    const bool aerialDown = aerialInputHeld(controls, settings);
    if (aerial.boostTap) {
        memory.boostTimed = true;
        memory.boostEndMs = aerial.boostTapEndMs;
    }
    if (aerial.dash) {
        memory.dashTimed = true;
        memory.dashEndMs = aerial.dashEndMs;
    }
    // Latched before the release check below, so a hold reported in a frame where the input is
    // already up is dropped at once.
    if (aerial.hold) memory.aerialHoldBoost = true;
    if (aerial.doublePressHold) memory.aerialHoldHelix = true;
    if (!aerialDown) {
        memory.aerialHoldBoost = false;
        memory.aerialHoldHelix = false;
    }
    // Scheme 3 needs no latch: the boost follows the input directly.
    const bool schemeHoldBoost = settings.input.aerialScheme == 3 && aerialDown;
    const bool boostTap = stillRunning(memory.boostTimed, memory.boostEndMs, nowMs);
    inputs.boostHeld = schemeHoldBoost || memory.aerialHoldBoost || boostTap;
    inputs.dash = stillRunning(memory.dashTimed, memory.dashEndMs, nowMs);
    inputs.helixHeld = memory.aerialHoldHelix;
    inputs.holdFraction = frame.charge;
    const bool jumpDown = skyvetteButtonDown(controls);
    inputs.jumpHeld = jumpDown;
    inputs.refireHeld = jumpDown;
    inputs.lbPress = frame.lbPress;
    inputs.stepDowns = frame.stepDowns;
    // Compared before the memory is updated on the next line; swapped, no press would ever be
    // found.
    const bool wentDown = jumpDown && !memory.jumpWasDown;
    memory.jumpWasDown = jumpDown;
    return wentDown;
}

float aerialSpinDirection(int32_t spin) { return spin < 0 ? -1.0f : 1.0f; }
