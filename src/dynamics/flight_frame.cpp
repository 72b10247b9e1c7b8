/*
 * Ties a frame's view to the controllers and runs its requests against one FlightState. The caller
 * fills in the controls, held buttons and LB press between the two calls, since
 * flightInputsFromView leaves them at their defaults. Kick-flips and button events come before
 * flightStep, so the step already works with the mode they set; flips and spins come after it and
 * meet the mode it leaves.
 */
#include "dynamics/flight_frame.h"

#include "config/settings.h"
#include "dynamics/flight.h"
#include "dynamics/stunts.h"
#include "dynamics/vehicle_frame.h"

FlightInputs flightInputsFromView(const VehicleFrameView& view, VehicleFrameOutcome& outcome, GasTank& gas) {
    const Settings& settings = view.settings;
    FlightInputs in;
    // The inputs only borrow the car, settings, events and tank, so view, outcome and gas must
    // outlive them.
    in.car = &view.car;
    in.settings = &settings;
    in.events = &outcome.flightEvents;
    in.gas = &gas;
    in.forces = outcome.forces;
    in.armed = view.armed;
    // Only the driver flies the car: a car whose driver left the seat lands.
    in.flightPermitted = settings.features.flight && view.permitted && view.driving && !view.exitInProgress;
    in.tricksAllowed = settings.features.flips && view.permitted && view.driving;
    in.manualTricksAllowed = in.tricksAllowed;
    return in;
}

void runFlightFrame(FlightState& state, FlightInputs& inputs, const FlightFrameRequests& requests) {
    for (int32_t i = 0; i < requests.kickFlipCount; ++i) {
        kickFlip(state, requests.kickFlips[i].steer, requests.kickFlips[i].lean, inputs);
    }
    for (int32_t i = 0; i < requests.jumpCount; ++i) onJumpEvent(state, requests.jumps[i], inputs);
    if (inputs.lbPress) onLbPress(state, inputs);
    if (requests.refirePress) onRefirePress(state, inputs);
    // A disarmed car that is still landing keeps its step until the mode is back to GROUND.
    if (inputs.armed || state.mode != kModeGround) flightStep(state, inputs);
    for (int32_t i = 0; i < requests.flipCount; ++i) {
        startFlip(state, requests.flips[i].steer, requests.flips[i].lean, inputs);
    }
    for (int32_t i = 0; i < requests.spinCount; ++i) {
        startSpin(state, requests.spins[i].direction, requests.spins[i].trickHeld, inputs);
    }
}
