// The flight control law of FLIGHT, LANDING and CATCH, and the vertical
// channel every lifting controller shares.
#pragma once

#include "dynamics/flight_state.h"

// One frame of flight: touch-down, triggers, stick, dive, vertical target,
// thrust, the vertical channel, drag, grip, speed limit, attitude and gas.
// landing is true in LANDING and CATCH.
void flightLaw(FlightState& state, FlightInputs& inputs, bool landing);

// Lifts the car toward the vertical speed targetVzMps [m/s, world], slowing
// to [Cushion] TouchdownSpeed near the ground (always with cushion). With
// thrustShareMps2 given, part of the lift may be pushed along a raised nose
// instead, up to thrustLimitMps2; the share used [m/s^2] is written back.
// Sets the throttle display to the lift's share.
void verticalHold(FlightState& state, FlightInputs& inputs, float targetVzMps, bool cushion,
                  float* thrustShareMps2, float thrustLimitMps2);
