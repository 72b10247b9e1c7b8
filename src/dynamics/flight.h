// The flight controller of the armed car: the mode machine (GROUND, HOP,
// FLIGHT, LANDING, FREEFALL, CATCH), what the jump button, LB and the
// triggers do in each mode, hops and the charged jump, the drop, the
// automatic catch and the landing. Every push goes into the frame's
// ForceAccumulator; nothing here calls the game.
//
// Order in one frame: runFlightFrame (flight_frame.h). The mode changes
// the controllers share are the mode machine's own (flight_modes.h).
#pragma once

#include "dynamics/flight_state.h"

struct CarKinematics;

// The per-frame controller: preamble, mode logic, the laws, and the flip,
// spin and helix executions. Call once per frame while the car is armed or
// its mode is not GROUND.
void flightStep(FlightState& state, FlightInputs& inputs);

// One jump-button event of the frame, before flightStep.
void onJumpEvent(FlightState& state, const JumpEvent& event, FlightInputs& inputs);

// The LB action ([Input] AirLB): drop in FLIGHT with [Flight] LBClimb, else
// a flight start in the air.
void onLbPress(FlightState& state, FlightInputs& inputs);

// The re-fire button ([Flight] AirRefire): fires the jets again in the air
// and flies while it is held; its release drops the car ("re-fire released").
void onRefirePress(FlightState& state, FlightInputs& inputs);

// Switches to FLIGHT, holding the top of the current ballistic rise (at
// least 2.5 m up when starting from the ground); raises flight on.
void enterFlight(FlightState& state, const CarKinematics& car, FlightEvents& events, bool heldJump);

// The systems went off: stunts, hold and spin are cleared, and a car in
// FLIGHT, FREEFALL or CATCH goes to LANDING (no event; the session's
// "Systems OFF" says it).
void settleForDisarm(FlightState& state);

// Ends a flight into `mode` with the flight-off event and its reason.
void endFlight(FlightState& state, FlightEvents& events, int32_t mode, const char* reason);

// The reason texts of the flight-off event.
namespace flight_reason {
inline constexpr const char* kDrop = "drop";
inline constexpr const char* kGasEmpty = "gas empty";
inline constexpr const char* kNotAllowed = "not allowed";
inline constexpr const char* kJumpReleased = "jump released";
inline constexpr const char* kRefireReleased = "re-fire released";
inline constexpr const char* kSpiralRelease = "spiral release";
inline constexpr const char* kExit = "exit";
}  // namespace flight_reason
