// What the frame's controls ask of the flight controller besides the jump
// events (flight_jump_events.h): the sticks and triggers as the pilot's
// controls, and the held inputs (boost, helix, re-fire) that the gesture
// trackers report once and that last while the input stays down.
//
//   Skyvette button   went down in the air: re-fire ([Flight] AirRefire)
//   stick             stick x = steer, stick y = lean (forward pushes the nose down)
//   triggers          climb = throttle (full with the look-up climb), descend = brake
//   acro modifier     trick held (manual rates with [Flight] RBManual)
//   aerial input      scheme 1: held to a hold = boost, double-press hold = helix
//                     scheme 2: boost taps and dashes for their time
//                     scheme 3: held = boost
#pragma once

#include <cstdint>

#include "dynamics/flight_state.h"
#include "input/control_state.h"

struct Settings;

// What the mapping keeps from one frame to the next (reset with the session).
struct PilotMemory {
    bool jumpWasDown = false;     // the Skyvette button was down at the end of the last frame
    bool boostTimed = false;      // a boost tap runs (scheme 2) ...
    uint32_t boostEndMs = 0;      // [ms, nowMs] ... until then
    bool dashTimed = false;       // a dash runs (scheme 2) ...
    uint32_t dashEndMs = 0;       // [ms, nowMs] ... until then
    bool aerialHoldBoost = false; // scheme 1: an aerial hold boosts while the aerial input stays down
    bool aerialHoldHelix = false; // scheme 1: a double-press hold runs the helix while it stays down
};

// The Skyvette button (either source) is down now.
bool skyvetteButtonDown(const ControlState& controls);

// The acro modifier ([Keys] Acro, or the pad's [Pad] Hover) is held now.
bool acroHeld(const ControlState& controls, const Settings& settings);

// The aerial input ([Pad] Aerial, or [Keys] Trick while [Pad] Aerial is set) is held now.
bool aerialInputHeld(const ControlState& controls, const Settings& settings);

// The sticks, triggers and held modifiers as the flight controller reads them.
FlightControls pilotControls(const FrameControls& frame, const ControlState& controls, const Settings& settings);

// The held and timed requests of the frame (boost, dash, helix, the jump and
// re-fire buttons, the charge, step-downs, the LB press) written into `inputs`;
// returns true when the Skyvette button went down this frame (a re-fire press).
bool fillPilotRequests(FlightInputs& inputs, const FrameControls& frame, const ControlState& controls,
                       const Settings& settings, uint32_t nowMs, PilotMemory& memory);

// A dash runs at `nowMs`: one this frame's controls start, or one still timed
// in `memory`. What fillPilotRequests will ask of the flight controller.
bool dashRuns(const FrameControls& frame, const PilotMemory& memory, uint32_t nowMs);

// The direction of an aerial spin request: -1 or +1; a scheme 3 pair with no
// side spins right.
float aerialSpinDirection(int32_t spin);
