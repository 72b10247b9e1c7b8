// The mode machine's side of the stunts: their mode changes applied, and the
// starts composed around them (prepare, the mode change, begin).
#include "dynamics/flight_modes.h"

#include "dynamics/flight.h"
#include "dynamics/kinematics.h"
#include "dynamics/stunts.h"

void applyFlightModeRequest(FlightState& state, FlightInputs& inputs, const FlightModeRequest& request) {
    // Only an end request uses the mode and reason fields; an unlisted kind leaves the state
    // untouched.
    switch (request.kind) {
        case kModeRequestEnterFlight: enterFlight(state, *inputs.car, *inputs.events, false); break;
        case kModeRequestHop: setFlightMode(state, kModeHop); break;
        case kModeRequestEndFlight: endFlight(state, *inputs.events, request.mode, request.reason); break;
        default: break;
    }
}

void helixButtonFrame(FlightState& state, FlightInputs& inputs) {
    const StuntStart start = helixButton(state, inputs);
    // Applied even when no helix starts, since the button may ask for a mode change alone; the
    // flips below return first instead.
    applyFlightModeRequest(state, inputs, start.mode);
    if (start.start) beginHelix(state, inputs);
}

void startFlip(FlightState& state, float trickX, float trickY, FlightInputs& inputs) {
    const StuntStart start = prepareFlip(state, inputs);
    if (!start.start) return;
    // Must come before beginFlip, which reads the mode to set startedInFlight. That flag decides
    // whether wheel contact after 0.3 s ends the rotation early.
    applyFlightModeRequest(state, inputs, start.mode);
    beginFlip(state, trickX, trickY, inputs);
}

void kickFlip(FlightState& state, float steer, float lean, FlightInputs& inputs) {
    // A successful prepare has already taken the gas, set the cooldown and requested any pop, so
    // the hop and rotation must follow in the same call.
    const StuntStart start = prepareKickFlip(state, inputs);
    if (!start.start) return;
    applyFlightModeRequest(state, inputs, start.mode);
    beginKickFlip(state, steer, lean, inputs);
}
