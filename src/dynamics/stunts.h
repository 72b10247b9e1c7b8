// Stunts: flips and rolls (from the trick button or a ground kick-flip),
// flat spins of 180, 360 and 540 degrees, and the helix. They run inside
// flightStep as the maneuver phase (flips) or their own state (spin, helix)
// and act only through the ForceAccumulator.
//
// A stunt never changes the flight mode itself: it returns a
// FlightModeRequest that the mode machine applies (flight_modes.h), and a
// start is two halves around that change (prepare, then begin).
#pragma once

#include "dynamics/flight_state.h"

struct Settings;

// A mode change a stunt asks of the mode machine.
enum FlightModeRequestKind : int32_t {
    kModeRequestNone = 0,
    kModeRequestEnterFlight = 1,  // a fresh flight (enterFlight)
    kModeRequestHop = 2,          // into HOP
    kModeRequestEndFlight = 3,    // end the flight into `mode` with the flight-off event: "end flight: reason"
};

struct FlightModeRequest {
    int32_t kind = kModeRequestNone;  // FlightModeRequestKind
    int32_t mode = kModeGround;       // FlightMode an end of flight goes to
    const char* reason = nullptr;     // flight_reason text of an end of flight
};

// The first half of a stunt's start: whether it starts, and the mode change
// that must come before its second half.
struct StuntStart {
    bool start = false;
    FlightModeRequest mode;
};

// ---- Flips (flips.cpp; the starts are composed in flight_modes.cpp) ----

// A flip or roll in the air from the trick stick (x right, y forward); a
// centred stick rolls right.
void startFlip(FlightState& state, float trickX, float trickY, FlightInputs& inputs);

// A ground trick event: a flip from standing, with a pop. Dropped unless the
// car stands upright in GROUND with nothing running and the hop cooldown over.
void kickFlip(FlightState& state, float steer, float lean, FlightInputs& inputs);

// The halves of startFlip: the checks, the gas and the lift (a pop, or a
// flight when a catch hovers); then the rotation and the flip event.
StuntStart prepareFlip(FlightState& state, FlightInputs& inputs);
void beginFlip(FlightState& state, float trickX, float trickY, FlightInputs& inputs);

// The halves of kickFlip: the checks, the gas, the cooldown and the pop; then
// the rotation and the kick-flip event.
StuntStart prepareKickFlip(FlightState& state, FlightInputs& inputs);
void beginKickFlip(FlightState& state, float steer, float lean, FlightInputs& inputs);

// Phase 1 (rotation) and phase 2 (levelling) of a running flip.
void flipStep(FlightState& state, FlightInputs& inputs);

// [rad/s] The full rate of a flip that is turning (phase 1); 0 otherwise.
float flipPeakRateRadS(const FlightState& state, const Settings& settings);

// ---- Spins (spins.cpp) ----

// [rad/s] The fastest turn the running stunts ask for: a spin's peak rate
// (1.3 angle / duration), a turning flip's full rate; 0 when none runs. The
// runaway guard keeps its limit above it.
float stuntPeakRateRadS(const FlightState& state, const Settings& settings);

// A spin in `direction` (+1 right, -1 left); trickHeld asks for the 360.
void startSpin(FlightState& state, float direction, bool trickHeld, FlightInputs& inputs);

// Cancels a spin the situation no longer allows, runs a running one and
// counts the cooldown down.
void spinStep(FlightState& state, FlightInputs& inputs);

// ---- Helix (helix.cpp) ----

// The helix button: a start while it is held in the air (after a flight
// start when the car is not flying yet; then beginHelix), or the end of a
// running helix when it is let go (end flight: "spiral release").
StuntStart helixButton(FlightState& state, FlightInputs& inputs);
void beginHelix(FlightState& state, FlightInputs& inputs);

// Replaces flightLaw while a helix runs: climb to [Helix] MaxHeight,
// forward speed, banked turn, gas; running dry ends the flight ("gas empty").
FlightModeRequest helixLaw(FlightState& state, FlightInputs& inputs);
