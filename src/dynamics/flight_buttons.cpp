// What the jump button, LB and the re-fire button do in each mode: hops
// with their charge, bursts, flight starts by double tap or LB, and the drop.
#include <cmath>

#include "config/settings.h"
#include "dynamics/ballistics.h"
#include "dynamics/flight.h"
#include "dynamics/flight_modes.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"

namespace {


// The upward speed of a hop held heldMs with [Hop] ChargeMs.
float hopSpeed(const Settings& settings, uint32_t heldMs) {
    if (settings.hop.chargeMs <= 0) return settings.hop.upDv;
    const float least = std::fmin(settings.hop.minUpDv, settings.hop.upDv);
    const float charge = std::fmin(1.0f, static_cast<float>(heldMs) / static_cast<float>(settings.hop.chargeMs));
    return least + (settings.hop.upDv - least) * charge;
}

// [Gas] Hop for a hop, a burst or a re-fire; false (with the not-enough-gas
// event) when the tank refuses.
bool takeHopGas(FlightInputs& inputs) {
    if (takeOnce(*inputs.gas, inputs.settings->gas.hop)) return true;
    inputs.events->notEnoughGas = true;
    return false;
}

bool canStartFlight(const FlightInputs& inputs) { return inputs.flightPermitted && isGasUsable(*inputs.gas); }

// A refused flight start says why: flight switched off in the settings, or
// not enough gas. When the session does not allow flying just now (no
// driver, an exit under way) it says nothing.
void refuseFlightStart(const FlightInputs& inputs) {
    if (!inputs.settings->features.flight) {
        inputs.events->flightSwitchedOff = true;
    } else if (inputs.flightPermitted) {
        inputs.events->notEnoughGas = true;
    }
}

void hop(FlightState& state, const JumpEvent& event, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    state.cooldownS = settings.hop.cooldown;
    const float speed = hopSpeed(settings, event.heldMs);
    hopImpulse(state, inputs, speed, settings.hop.forwardDv);
    setFlightMode(state, kModeHop);
    state.modeTimeS = 0.0f;  // a hop from the air starts the hop's clock again
    state.hopAirborne = car.inAir;
    state.hopStartZ = car.position.z;
    state.hopSpeedMps = speed;
    state.chargedHopSpeedMps = speed;
    state.chargeRunning = event.stillHeld;
    inputs.events->hop = true;
}

void burst(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    state.cooldownS = settings.flight.burstCooldown;
    if (settings.flight.lbClimb) {
        const bool heldClimb = state.heldJumpFlight != 0 && state.heldJumpClimb;
        const float base = heldClimb ? state.holdClimbStartZ
                           : state.holdFollowsCar ? car.position.z
                                                  : state.holdAltitude;
        state.holdAltitude = std::fmax(base + settings.flight.burstClimb, car.position.z);
        state.holdFollowsCar = false;
        state.climbRearmed = false;
        state.descendRearmed = false;
        state.climbReleasedSinceMode = false;
    } else {
        hopImpulse(state, inputs, settings.flight.burstUpDv, 0.0f);
        state.holdAltitude = std::fmax(state.holdAltitude, car.position.z) + settings.flight.burstClimb;
    }
    inputs.events->burst = true;
}

void press(FlightState& state, const JumpEvent& event, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    if (state.maneuver != kManeuverNone || state.cooldownS > 0.0f) return;
    switch (state.mode) {
        case kModeLanding:
        case kModeFreefall:
        case kModeCatch: return;
        case kModeHop:
            if (settings.flight.jumpHover && !settings.hop.catchHover) return;
            break;
        case kModeFlight:
            if (state.helix.running) return;
            break;
        default: break;
    }
    const float gasBefore = inputs.gas->amount;
    if (!takeHopGas(inputs)) return;
    if (state.mode == kModeFlight) {
        const float startVzMps = inputs.car->worldVelocity.z;
        burst(state, inputs);
        state.burstUndoable = true;
        state.burstGasUnits = std::fmax(gasBefore - inputs.gas->amount, 0.0f);
        state.burstStartVzMps = startVzMps;
    } else {
        hop(state, event, inputs);
    }
}

// The double tap that drops the car takes back the burst its first tap
// fired: the climb the burst added to the vertical speed goes with one
// world-vertical change (from the carry-over, as it may exceed one frame's
// budget; the drop has cleared the rest of the request), and its gas comes
// back. The car drops from where it is instead of rising first.
void takeBackBurst(const FlightState& state, FlightInputs& inputs) {
    const float addedMps = inputs.car->worldVelocity.z - state.burstStartVzMps;
    if (addedMps > 0.0f) addCarryOverWorld(*inputs.forces, {0.0f, 0.0f, -addedMps});
    refund(*inputs.gas, state.burstGasUnits);
}

// The release of a press that fired at the press: a short tap tops the hop
// up to what the charge reached; the charge ends.
void release(FlightState& state, const JumpEvent& event, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    if (!state.chargeRunning) return;
    const bool tap = event.heldMs < static_cast<uint32_t>(settings.input.tapMs);
    if (tap && settings.hop.repeatHeld && state.mode == kModeHop && state.chargedHopSpeedMps > state.hopSpeedMps &&
        car.worldVelocity.z > -0.5f) {
        const float charged = state.chargedHopSpeedMps;
        const float needed = ballisticSpeedAtHeight(charged, car.position.z - state.hopStartZ);
        if (needed > car.worldVelocity.z + 0.05f) requestUpwardSpeed(*inputs.forces, needed);
    }
    state.chargeRunning = false;
}

// `afterBurst`: the event before this one fired a burst (its first tap).
void doubleTap(FlightState& state, const JumpEvent& event, FlightInputs& inputs, bool afterBurst) {
    if (state.mode == kModeFlight) {
        if (inputs.settings->input.airLB) {
            press(state, event, inputs);
        } else {
            dropFlight(state, inputs);
            if (afterBurst) takeBackBurst(state, inputs);
        }
        return;
    }
    if (canStartFlight(inputs)) {
        enterFlight(state, *inputs.car, *inputs.events, false);
    } else {
        refuseFlightStart(inputs);
    }
}

// With [Input] AirLB the LB action eats one jump event: the first of the
// frame that carries the LB press, and the first after an LB flight start.
bool swallowedByLb(FlightState& state, const FlightInputs& inputs) {
    if (!inputs.settings->input.airLB) return false;
    if (inputs.lbPress && !state.lbSwallowDone) {
        state.lbSwallowDone = true;
        return true;
    }
    if (state.swallowNextJump) {
        state.swallowNextJump = false;
        return true;
    }
    return false;
}

}  // namespace

void onJumpEvent(FlightState& state, const JumpEvent& event, FlightInputs& inputs) {
    if (!inputs.armed) return;
    // Only the event right after a burst may take it back.
    const bool afterBurst = state.burstUndoable;
    state.burstUndoable = false;
    if (swallowedByLb(state, inputs)) return;
    switch (event.kind) {
        case kJumpPress: press(state, event, inputs); break;
        case kJumpRelease: release(state, event, inputs); break;
        case kJumpDoubleTap: doubleTap(state, event, inputs, afterBurst); break;
        default: break;
    }
}

void onLbPress(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    if (!settings.input.airLB || !inputs.armed) return;
    if (state.mode == kModeFlight) {
        if (state.helix.running || !settings.flight.lbClimb) return;
        const float climbMps = car.worldVelocity.z;
        dropFlight(state, inputs);
        // Larger than one frame's budget: served from the carry-over.
        if (climbMps > 0.0f) addCarryOverWorld(*inputs.forces, {0.0f, 0.0f, -climbMps});
        return;
    }
    const bool airborneGround = state.mode == kModeGround && car.inAir && car.height > 0.4f;
    const bool airMode = state.mode == kModeHop || state.mode == kModeFreefall || state.mode == kModeCatch;
    if (!(airMode || airborneGround) || state.maneuver != kManeuverNone) return;
    if (!canStartFlight(inputs)) {
        refuseFlightStart(inputs);
        return;
    }
    const bool sinking = car.worldVelocity.z < 0.0f;
    enterFlight(state, car, *inputs.events, false);
    if (sinking) state.holdAltitude = car.position.z;
    state.swallowNextJump = true;
}

void onRefirePress(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    if (!settings.flight.airRefire || !inputs.armed || !car.inAir) return;
    if (state.mode != kModeHop && state.mode != kModeFreefall && state.mode != kModeCatch) return;
    if (state.maneuver != kManeuverNone || state.helix.running || state.cooldownS > 0.0f) return;
    if (!canStartFlight(inputs)) {
        refuseFlightStart(inputs);
        return;
    }
    if (!takeHopGas(inputs)) return;
    state.cooldownS = settings.hop.cooldown;
    enterFlight(state, car, *inputs.events, false);
    hopImpulse(state, inputs, settings.flight.refireUpDv, 0.0f);
    state.holdAltitude = car.position.z;
    state.heldJumpFlight = 2;
    state.heldJumpClimb = settings.hop.holdClimb;
    state.holdClimbStartZ = car.position.z;
}

void hopImpulse(FlightState& state, FlightInputs& inputs, float upSpeedMps, float forwardSpeedMps) {
    const CarAxes& axes = inputs.car->axes;
    requestUpwardSpeed(*inputs.forces, upSpeedMps);
    addCarryOverWorld(*inputs.forces, Vec3{axes.forward.x, axes.forward.y, 0.0f} * forwardSpeedMps);
    state.popTimerS = inputs.settings->thrusters.popTime;
}
