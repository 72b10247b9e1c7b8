// Stunts: flips and rolls (from the trick button or a ground kick-flip),
// flat spins of 180, 360 and 540 degrees, and the helix. They run inside
// flightStep as the maneuver phase (flips) or their own state (spin, helix)
// and act only through the ForceAccumulator.
#pragma once

#include "dynamics/flight_state.h"

struct Settings;

// ---- Flips (flips.cpp) ----

// A flip or roll in the air from the trick stick (x right, y forward); a
// centred stick rolls right.
void startFlip(FlightState& state, float trickX, float trickY, FlightInputs& inputs);

// A ground trick event: a flip from standing, with a pop. Dropped unless the
// car stands upright in GROUND with nothing running and the hop cooldown over.
void kickFlip(FlightState& state, float steer, float lean, FlightInputs& inputs);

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

// Starts the helix while its button is held in the air, ends it when the
// button is let go ("spiral release").
void helixButton(FlightState& state, FlightInputs& inputs);

// Replaces flightLaw while a helix runs: climb to [Helix] MaxHeight,
// forward speed, banked turn, gas.
void helixLaw(FlightState& state, FlightInputs& inputs);
