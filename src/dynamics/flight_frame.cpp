#include "dynamics/flight_frame.h"

#include "dynamics/flight.h"
#include "dynamics/stunts.h"

void runFlightFrame(FlightState& state, FlightInputs& inputs, const FlightFrameRequests& requests) {
    for (int32_t i = 0; i < requests.kickFlipCount; ++i) {
        kickFlip(state, requests.kickFlips[i].steer, requests.kickFlips[i].lean, inputs);
    }
    for (int32_t i = 0; i < requests.jumpCount; ++i) onJumpEvent(state, requests.jumps[i], inputs);
    if (inputs.lbPress) onLbPress(state, inputs);
    if (requests.refirePress) onRefirePress(state, inputs);
    if (inputs.armed || state.mode != kModeGround) flightStep(state, inputs);
    for (int32_t i = 0; i < requests.flipCount; ++i) {
        startFlip(state, requests.flips[i].steer, requests.flips[i].lean, inputs);
    }
    for (int32_t i = 0; i < requests.spinCount; ++i) {
        startSpin(state, requests.spins[i].direction, requests.spins[i].trickHeld, inputs);
    }
}
