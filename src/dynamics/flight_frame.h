// One frame of the flight and stunt controllers in the order the frame update
// runs them, written once: the product's frame update, the flight test
// world and the controllers-in-world rig all call runFlightFrame, so a
// controller test runs the order the product runs.
#pragma once

#include <cstdint>

#include "dynamics/flight_state.h"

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

// The kick-flips, the jump events, the LB press (inputs.lbPress), the re-fire
// press, flightStep (while armed or the mode is not GROUND), the flips, the
// spins.
void runFlightFrame(FlightState& state, FlightInputs& inputs, const FlightFrameRequests& requests);
