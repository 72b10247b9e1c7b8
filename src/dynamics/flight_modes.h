// The flight mode machine's own mode changes and helpers, for the files of
// the flight controller (flight*.cpp, auto_catch.cpp, vertical_hold.cpp) and
// nothing else: a stunt asks for a mode change with a FlightModeRequest
// (stunts.h) and the machine applies it here. Implemented in flight.cpp and
// flight_modes.cpp.
#pragma once

#include "dynamics/flight_state.h"
#include "dynamics/stunts.h"

struct CarKinematics;

// An upward speed request, a forward push along the heading served from the
// carry-over, and the pop.
void hopImpulse(FlightState& state, FlightInputs& inputs, float upSpeedMps, float forwardSpeedMps);

// From FLIGHT to FREEFALL: clears the whole accumulator; flight off "drop".
void dropFlight(FlightState& state, FlightInputs& inputs);

// The automatic catch in GROUND and HOP; true while it holds the car.
bool autoCatch(FlightState& state, FlightInputs& inputs);

// Changes the mode; a real change clears the time in mode, the landing
// timers, the trigger re-arm flags and the landing brake.
void setFlightMode(FlightState& state, int32_t mode);

// Back on the ground: GROUND and the landed event.
void landFlight(FlightState& state, FlightInputs& inputs);

// Takes ratePerS * dt from the tank; true when any of it was granted.
bool hasGasFor(FlightInputs& inputs, float ratePerS);

// True when a car sinking at sinkMps [m/s] is within the distance it needs
// to be turned upright and slowed to the touchdown speed (the catch test of
// FREEFALL and the arming of the automatic catch).
bool withinCatchDistance(const CarKinematics& car, const Settings& settings, float sinkMps);

// Carries out a stunt's mode change; nothing for kModeRequestNone.
void applyFlightModeRequest(FlightState& state, FlightInputs& inputs, const FlightModeRequest& request);

// The helix button inside flightStep: helixButton, its mode change, beginHelix.
void helixButtonFrame(FlightState& state, FlightInputs& inputs);
