// One frame of the flight and stunt controllers in the order the frame update
// runs them, written once: the product's frame update, the flight test
// world and the controllers-in-world rig all call runFlightFrame, so a
// controller test runs the order the product runs.
#pragma once

#include <cstdint>

#include "dynamics/flight_state.h"

struct VehicleFrameView;
struct VehicleFrameOutcome;

// A flip, roll or kick-flip asked for by a gesture: its stick direction.
struct TrickRequest {
    float steer = 0.0f;  // -1 ... 1
    float lean = 0.0f;   // -1 ... 1
};

// A spin asked for by a gesture.
struct SpinRequest {
    float direction = 1.0f;  // +1 right, -1 left
    bool trickHeld = false;  // the acro modifier (or RB) was held
};

// The frame's requests, each list oldest first; the lists are the caller's.
struct FlightFrameRequests {
    const TrickRequest* kickFlips = nullptr;  // ground trick events
    int32_t kickFlipCount = 0;
    const JumpEvent* jumps = nullptr;         // jump-button events
    int32_t jumpCount = 0;
    bool refirePress = false;                 // the re-fire button went down ([Flight] AirRefire)
    const TrickRequest* flips = nullptr;      // in-air trick events
    int32_t flipCount = 0;
    const SpinRequest* spins = nullptr;       // the spin gesture, then the aerial spin
    int32_t spinCount = 0;
};

// The flight controller's inputs of a frame from the frame's view and
// outcome: the sample, the settings, the flight events and the accumulator
// of the outcome, the session's tank, and who may fly (only the driver, with
// [Features] Flight, arming permitted and no exit in progress) and trick
// ([Features] Flips). The pilot's controls and requests are the caller's.
FlightInputs flightInputsFromView(const VehicleFrameView& view, VehicleFrameOutcome& outcome, GasTank& gas);

// The kick-flips, the jump events, the LB press (inputs.lbPress), the re-fire
// press, flightStep (while armed or the mode is not GROUND), the flips, the
// spins.
void runFlightFrame(FlightState& state, FlightInputs& inputs, const FlightFrameRequests& requests);
