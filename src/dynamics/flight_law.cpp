// The flight law of FLIGHT (and, with landing set, of LANDING and CATCH):
// fifteen steps from touch-down to gas, each a small function below, called
// in order by flightLaw.
#include "dynamics/ballistics.h"
#include "dynamics/flight_law.h"

#include <cmath>

#include "config/settings.h"
#include "dynamics/attitude.h"
#include "dynamics/flight.h"
#include "dynamics/flight_modes.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"
#include "dynamics/stunts.h"

namespace {

constexpr float kTriggerOn = 0.05f;       // a trigger beyond this counts
constexpr float kUnknownGroundSinkMps = 12.0f;  // [m/s] fastest dive without ground information

// What the steps of one frame share.
struct LawFrame {
    bool landing;
    float climb;    // c: the climb trigger as it counts, 0 ... 1
    float descend;  // d: the descend trigger as it counts, 0 ... 1
    float keep;     // k = 1 - d: the share of climb and lean thrust the descend leaves
    float stickX;   // x' after the expo
    float stickY;   // y' after the expo
    float lean;     // max(y, 0) of the raw stick
    float back;     // max(-y, 0) of the raw stick
    float sinkLimitMps;  // [m/s] the dive's allowed sink
    float targetVzMps;   // [m/s] vz*
    float accelMps2;     // [m/s^2] a, forward
    bool shareOffered;   // the raised nose may carry part of the lift
    float shareMps2;     // [m/s^2] the part it carries
};

// 1. Back on the wheels: the flight is over.
bool touchDown(FlightState& state, FlightInputs& inputs, const LawFrame& frame) {
    const CarKinematics& car = *inputs.car;
    // All wheels must touch, and a car rising faster than 0.5 m/s is taking off, not arriving.
    if (!car.onAllWheels || car.worldVelocity.z > 0.5f) return false;
    const FlightControls& controls = inputs.controls;
    // While landing, contact alone does not end the mode here: the pilot must ask to drive on with
    // the climb trigger while the descend trigger is let go. In flight, the first 0.3 s are
    // exempt, so a start from the ground is not ended by the wheels it is just leaving.
    const bool ends = frame.landing ? controls.climbTrigger > 0.15f && controls.descendTrigger < 0.15f
                                    : state.modeTimeS > 0.3f;
    if (ends) landFlight(state, inputs);
    return ends;
}

// 2. Triggers count once they have been let go since the mode began.
void readTriggers(FlightState& state, const FlightInputs& inputs, LawFrame& frame) {
    const Settings& settings = *inputs.settings;
    const FlightControls& controls = inputs.controls;
    // A trigger held since before the mode began reads as 0 until it drops below 0.05. With the
    // climb trigger held at 0.8 from driving, the car does not climb until it is let go and pulled
    // again.
    if (controls.descendTrigger < kTriggerOn) state.descendRearmed = true;
    if (controls.climbTrigger < kTriggerOn) state.climbRearmed = true;
    frame.descend = state.descendRearmed ? controls.descendTrigger : 0.0f;
    // With rtRearm off the climb trigger counts at once; with rtInAir off it never counts, rearmed
    // or not.
    const bool climbCounts = (state.climbRearmed || !settings.flight.rtRearm) && settings.flight.rtInAir;
    frame.climb = climbCounts ? controls.climbTrigger : 0.0f;
    frame.keep = 1.0f - frame.descend;
}

// 3.
void shapeStick(const FlightInputs& inputs, LawFrame& frame) {
    const float expo = stickExpo(*inputs.settings);
    const FlightControls& controls = inputs.controls;
    frame.stickX = shapedStick(controls.stickX, expo);
    frame.stickY = shapedStick(controls.stickY, expo);
    // Lean and back come from the raw stick, so thrust and climb share stay linear while the
    // attitude follows the expo curve.
    frame.lean = std::fmax(controls.stickY, 0.0f);
    frame.back = std::fmax(-controls.stickY, 0.0f);
}

// 4. A dive with the nose down, and the pull-out in time to be caught.
void dive(FlightState& state, FlightInputs& inputs, LawFrame& frame) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const float divePitch = settings.flight.divePitchDeg;
    const float pitch = settings.flight.pitchDeg;
    // Set before the early return below, because verticalTarget reads it whenever the car is
    // diving.
    frame.sinkLimitMps = car.groundValid ? settings.flight.diveMaxSink
                                         : std::fmin(settings.flight.diveMaxSink, kUnknownGroundSinkMps);
    // The stick must ask for clearly more than the normal pitch. With a dive pitch of 60 and a
    // normal pitch of 30 degrees, the shaped stick has to pass 32 / 60, about 0.53, with the climb
    // trigger pulled.
    const bool asked = !frame.landing && divePitch > pitch + 1.0f && frame.climb > kTriggerOn &&
                       divePitch * frame.stickY > pitch + 2.0f;
    // The pull-out stays latched until the pilot stops asking for the dive. Without the latch the
    // car would dive again as soon as braking had shortened the needed height.
    if (!asked) state.pullOutStarted = false;
    state.diving = asked && !state.pullOutStarted;
    // The height check waits until the nose is more than about 14 degrees down, and it needs a
    // known ground height.
    if (!state.diving || !(car.axes.forward.z < -0.25f) || !car.groundValid) return;
    const auto& cushion = settings.cushion;
    const float sink = std::fmax(-car.worldVelocity.z, 0.0f);
    const float spareDecel = cushionSpareDecel(cushion.liftMaxG);
    // Braking distance, plus the way covered during the pull-out time, plus the floor and 2 m of
    // margin. At 30 m/s of sink, 0.5 s of pull-out and a floor of 3 m, the last two parts add 15 m
    // and 5 m to the braking distance.
    const float pullOutHeight = cushionBrakingM(sink, cushion.touchdownSpeed, spareDecel) +
                                sink * settings.flight.divePullOutS + settings.flight.minHeight + 2.0f;
    if (car.height <= pullOutHeight) {
        state.pullOutStarted = true;
        state.diving = false;
        // The pull-out is announced with the burst event, but no impulse is given and no gas is
        // taken here.
        inputs.events->burst = true;
    }
}

// 5. The altitude hold, while the pilot leaves the triggers alone.
float holdTarget(FlightState& state, const FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    if (state.holdFollowsCar) {
        // Let the climb or descent die out, then hold where the car stopped.
        if (!(std::fabs(car.worldVelocity.z) < 0.4f)) return 0.0f;
        // From here the hold has a fixed altitude. Capturing it earlier, while the car still
        // moved, would pull the car back to a height it had already passed.
        state.holdAltitude = car.position.z;
        state.holdFollowsCar = false;
    }
    const float climb = settings.flight.climbSpeed;
    // Far from the altitude the speed is capped at climbSpeed. With a gain of 1 and a climb speed
    // of 4, being 10 m too low asks for 4 m/s, and 2 m too low for 2 m/s.
    return clampFloat((state.holdAltitude - car.position.z) * settings.flight.holdGain, -climb, climb);
}

// Called while the pilot or a dive sets the vertical speed, so that letting go starts with the
// die-out in holdTarget instead of a return to an old altitude.
void followCar(FlightState& state, const CarKinematics& car) {
    state.holdFollowsCar = true;
    state.holdAltitude = car.position.z;
}

// 5. Vertical target vz*, the floor above the ground and the step-down.
void verticalTarget(FlightState& state, const FlightInputs& inputs, LawFrame& frame) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const FlightControls& controls = inputs.controls;
    // The climb lasts only while the button that started it is down: 1 stands for the jump button,
    // any other nonzero value for the re-fire button.
    const bool heldClimb = state.heldJumpFlight != 0 && (state.heldJumpClimb || settings.flight.lbClimb) &&
                           (state.heldJumpFlight == 1 ? inputs.jumpHeld : inputs.refireHeld);
    if (frame.landing) {
        // Sinks faster from high up and slower near the ground: 2.5 times landSpeed at 25 m, 0.6
        // times at 6 m and below. The return below skips the floor, which would otherwise stop the
        // landing at minHeight.
        const float scale = car.groundValid ? clampFloat(car.height / 10.0f, 0.6f, 4.0f) : 1.0f;
        frame.targetVzMps = -settings.flight.landSpeed * scale;
        return;
    }
    if (state.diving) {
        // The car falls along its nose: 40 m/s along a nose with forward.z of -0.5 gives -20 m/s,
        // cut to the sink limit. Flying backwards counts as 0.
        const float noseSpeed = std::fmax(dot(car.worldVelocity, car.axes.forward), 0.0f);
        frame.targetVzMps = std::fmax(noseSpeed * car.axes.forward.z, -frame.sinkLimitMps);
        followCar(state, car);
    } else if (heldClimb) {
        frame.targetVzMps = settings.flight.climbSpeed * frame.keep;
    } else if (controls.hoverHeld || (frame.climb <= kTriggerOn && frame.descend <= kTriggerOn)) {
        // The hover button comes before the triggers, so the altitude is held even while they are
        // pulled.
        frame.targetVzMps = holdTarget(state, inputs);
    } else {
        // Leaning forward trades climb for speed and pulling back adds climb. With a reduction of
        // 0.5 a full lean leaves half the climb; with a gain of 0.3 a full pull gives 1.3 times.
        const float climbShare =
            (1.0f - settings.flight.leanClimbReduction * frame.lean) + settings.flight.backClimbGain * frame.back;
        frame.targetVzMps = climbShare * frame.climb * settings.flight.climbSpeed -
                            settings.flight.descendSpeed * frame.descend;
        followCar(state, car);
    }
    // The floor gives way only to the descend trigger. It also lifts the held altitude, or the
    // hold would pull the car back below the floor once it is above it.
    if (frame.descend <= kTriggerOn && car.groundValid && car.height < settings.flight.minHeight) {
        const float belowM = settings.flight.minHeight - car.height;
        frame.targetVzMps = std::fmax(frame.targetVzMps, belowM * settings.flight.holdGain);
        state.holdAltitude = std::fmax(state.holdAltitude, car.position.z + belowM);
    }
    if (settings.flight.stepDown > 0.0f && inputs.stepDowns > 0 && frame.descend <= kTriggerOn) {
        // Steps count from at most 1 m above the car, so a held altitude far overhead cannot
        // swallow them. Holding 120 at a height of 110, two steps of 3 m give 111 - 6 = 105. The
        // target speed is already set, so the step acts from the next frame.
        const float reference = state.holdFollowsCar ? car.position.z : state.holdAltitude;
        state.holdAltitude = std::fmin(reference, car.position.z + 1.0f) -
                             settings.flight.stepDown * static_cast<float>(inputs.stepDowns);
        state.holdFollowsCar = false;
    }
}

// 6. Forward acceleration from lean, triggers and boost.
void forwardAccel(FlightState& state, FlightInputs& inputs, LawFrame& frame) {
    const Settings& settings = *inputs.settings;
    float accel = frame.lean * settings.flight.leanThrust * frame.keep;
    if (settings.flight.rtInAir && !settings.flight.rtClimbOnly) {
        // Climb and descend work against each other: 0.8 and 0.3 leave half of the full thrust. In
        // this case pulling the stick back does not brake; it does so only in the other branch.
        const float drive = frame.climb - frame.descend;
        accel += drive * (drive >= 0.0f ? settings.flight.thrust : settings.flight.reverseThrust);
    } else {
        accel -= frame.back * settings.flight.reverseThrust;
    }
    if (!frame.landing && !inputs.controls.hoverHeld && inputs.boostHeld &&
        hasGasFor(inputs, settings.gas.boostPerS)) {
        accel += settings.boost.accel;
        // verticalChannel and speedLimit read this flag later in the frame, so boost has to be
        // decided before them.
        state.boosting = true;
    }
    frame.accelMps2 = accel;
}

// 7. The vertical channel, with the raised nose's share of the lift.
void verticalChannel(FlightState& state, FlightInputs& inputs, LawFrame& frame) {
    const Settings& settings = *inputs.settings;
    const CarAxes& axes = inputs.car->axes;
    // The nose may carry lift only when it points up, the car is upright and no maneuver or trick
    // button has a say in the attitude.
    frame.shareOffered = settings.flight.backPitchDeg > settings.flight.pitchDeg && !inputs.controls.trickHeld &&
                         state.maneuver == kManeuverNone && axes.forward.z > 0.05f && axes.up.z > 0.05f;
    // Only forward drive is offered to the nose; braking stays with horizontalThrust.
    frame.shareMps2 = std::fmax(frame.accelMps2, 0.0f);
    // A boost widens the thrust limit by its own acceleration.
    const float limit = settings.flight.thrust + (state.boosting ? settings.boost.accel : 0.0f);
    verticalHold(state, inputs, frame.targetVzMps, state.mode == kModeCatch,
                 frame.shareOffered ? &frame.shareMps2 : nullptr, limit);
}

// 8. Thrust along the heading (only its braking part when the nose carries
//    the forward share).
void horizontalThrust(FlightState& state, FlightInputs& inputs, const LawFrame& frame) {
    if (inputs.controls.hoverHeld) return;
    const CarKinematics& car = *inputs.car;
    // At least 1, so a thrust setting of 0 does not divide by zero below.
    const float thrustScale = std::fmax(inputs.settings->flight.thrust, 1.0f);
    const Vec3 nose = horizontal(car.axes.forward);
    // A nose pointing almost straight up or down has no usable heading to push along.
    if (vectorLength(nose) > 0.1f) {
        // The forward part is left out when the share is offered, because it is pushed along the
        // nose further down; adding both would count it twice. This relies on verticalChannel
        // having run first.
        const float accel = frame.shareOffered ? std::fmin(frame.accelMps2, 0.0f) : frame.accelMps2;
        addLinearWorld(*inputs.forces, normalise(nose) * (accel * car.dt), car.axes);
        state.thrustShare = std::fmin(std::fabs(frame.accelMps2) / thrustScale, 1.0f);
    }
    if (frame.shareOffered) {
        addLinearLocal(*inputs.forces, 0.0f, frame.shareMps2 * car.dt, 0.0f);
        state.thrustShare = std::fmax(state.thrustShare, std::fmin(frame.shareMps2 / thrustScale, 1.0f));
    }
    // The jets show the larger of the lift and the thrust.
    state.throttleDisplay = std::fmax(state.throttleDisplay, state.thrustShare);
}

// The stick's direction in the car's horizontal frame (not normalised).
Vec3 stickDirection(const FlightInputs& inputs) {
    // A full diagonal can be longer than 1, and a tilted car shortens its axes here, so callers
    // limit or normalise the result.
    const CarAxes& axes = inputs.car->axes;
    return horizontal(axes.right) * inputs.controls.stickX + horizontal(axes.forward) * inputs.controls.stickY;
}

// 9. Steering the touch-down point while landing.
void landingSteering(const FlightState& state, FlightInputs& inputs) {
    const CarKinematics& car = *inputs.car;
    // CATCH runs this law with landing set too, but its touch-down point is not steered.
    if (state.mode != kModeLanding || !car.groundValid || !car.inAir || inputs.controls.hoverHeld) return;
    // Full steering from 3.5 m up, half at 2 m and none at 0.5 m, so the car is not pushed
    // sideways as the wheels meet the ground.
    const float fade = clampFloat((car.height - 0.5f) / 3.0f, 0.0f, 1.0f);
    const Vec3 direction = limitLength(stickDirection(inputs), 1.0f);
    addLinearWorld(*inputs.forces, direction * (car.dt * inputs.settings->flight.landingAdjust * fade), car.axes);
}

// 10.
void dash(FlightState& state, FlightInputs& inputs) {
    if (!inputs.dash) return;
    const Vec3 direction = stickDirection(inputs);
    // Half a stick is the least that gives a clear direction; below that, or without gas for the
    // frame, nothing is pushed.
    if (!(vectorLength(direction) > 0.5f) || !hasGasFor(inputs, inputs.settings->gas.boostPerS)) return;
    const CarKinematics& car = *inputs.car;
    addLinearWorld(*inputs.forces, normalise(direction) * (inputs.settings->boost.accel * car.dt), car.axes);
    // Raises the limit that speedLimit applies later in this frame, so the dash is not held to the
    // normal top speed.
    state.boosting = true;
    state.throttleDisplay = 1.0f;
}

// 11.
void drag(FlightInputs& inputs, const LawFrame& frame) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const FlightControls& controls = inputs.controls;
    const bool manualTricks = controls.trickHeld && settings.flight.rbManual && inputs.manualTricksAllowed;
    // A longer time constant means weaker drag. Landing and hovering brake first; otherwise the
    // turn button or manual tricks let the car coast with 10 s.
    float tau = settings.flight.dragTau;
    if (frame.landing || controls.hoverHeld) {
        tau = settings.flight.brakeTau;
    } else if (controls.turnHeld || manualTricks) {
        tau = 10.0f;
    }
    // A time constant near zero takes all horizontal speed away in one frame. Otherwise only a
    // share goes: 0.1 at 20 m/s removes 2 m/s.
    const float share = tau <= 1e-4f ? 1.0f : smoothingFactor(car.dt, tau);
    addLinearWorld(*inputs.forces, {-car.worldVelocity.x * share, -car.worldVelocity.y * share, 0.0f}, car.axes);
}

// 12. Sideways grip while drifting turns are on.
void airGrip(const FlightState& state, FlightInputs& inputs, const LawFrame& frame) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const FlightControls& controls = inputs.controls;
    if (!settings.flight.airDrift || frame.landing || controls.hoverHeld || controls.turnHeld ||
        controls.trickHeld || state.maneuver != kManeuverNone || !stickOwnsYaw(state)) {
        return;
    }
    const Vec3 side = horizontal(car.axes.right);
    if (vectorLength(side) < 0.1f) return;
    const Vec3 sideUnit = normalise(side);
    const float tau = settings.flight.airGripTau;
    const float share = tau <= 1e-4f ? 1.0f : smoothingFactor(car.dt, tau);
    const Vec3 change = sideUnit * (-dot(sideUnit, car.worldVelocity) * share);
    // The cap lets fast slides run on and fade slowly. At 10 m/s sideways and a share of 0.1 the
    // wish is 1 m/s, but 20 m/s^2 over 0.02 s allows only 0.4 m/s.
    addLinearWorld(*inputs.forces, limitLength(change, settings.flight.airGripAccel * car.dt), car.axes);
}

// 13.
void speedLimit(const FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const float limit = state.boosting ? settings.flight.boostMaxSpeed : settings.flight.maxSpeed;
    const Vec3 velocity = horizontal(car.worldVelocity);
    const float speed = vectorLength(velocity);
    // Takes the whole excess at once and keeps the direction: at 60 with a limit of 50, one sixth
    // of the velocity goes. It works on the sampled velocity, so thrust added in this frame is
    // trimmed in the next.
    if (speed > limit) addLinearWorld(*inputs.forces, velocity * -(1.0f - limit / speed), car.axes);
}

// 14. The stick's attitude (pitch, bank, yaw rate), slewed.
void stickAttitude(FlightState& state, FlightInputs& inputs, const LawFrame& frame) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const bool ownsYaw = stickOwnsYaw(state);
    // Pulling back, diving and normal leaning each have their own range; dive has already settled
    // state.diving for this frame.
    const float pitchRange = frame.stickY < 0.0f ? settings.flight.backPitchDeg
                             : state.diving       ? settings.flight.divePitchDeg
                                                  : settings.flight.pitchDeg;
    // Stick forward gives a negative pitch, which is nose down.
    const float pitchTarget = -frame.stickY * pitchRange;
    float bankTarget = 0.0f;
    // When the stick does not own the yaw, the bank goes back to level and no yaw is added, while
    // pitch still follows the stick.
    if (ownsYaw) {
        const float bankRange = settings.flight.airDrift ? settings.flight.airTurnBank : settings.flight.bankDeg;
        const float climbScale = frame.climb > kTriggerOn ? settings.flight.climbBankScale : 1.0f;
        bankTarget = frame.stickX * bankRange * climbScale;
    }
    const float slew = settings.flight.attitudeSlewDeg;
    if (slew > 0.0f) {
        // The commanded angles move towards the stick at a fixed rate: 120 degrees per second at
        // 0.02 s gives at most 2.4 degrees a frame, so a flicked stick does not jerk the car.
        const float step = slew * car.dt;
        state.commandedPitchDeg += clampFloat(pitchTarget - state.commandedPitchDeg, -step, step);
        state.commandedBankDeg += clampFloat(bankTarget - state.commandedBankDeg, -step, step);
    } else {
        state.commandedPitchDeg = pitchTarget;
        state.commandedBankDeg = bankTarget;
    }
    const AttitudeChange tilt = attitudeCouple(car, state.commandedBankDeg, state.commandedPitchDeg,
                                               settings.flight.attKp, settings.flight.attKd);
    float yaw = 0.0f;
    if (ownsYaw) {
        const float yawRange = settings.flight.airDrift ? settings.flight.airTurnYaw : settings.flight.yawRateDeg;
        // Closes the gap between the wanted and the present yaw rate with a time constant of 0.06
        // s. Stick right asks for a negative rate, a turn to the right.
        yaw = (-frame.stickX * yawRange * kRadPerDeg - car.angularVelocity.z) * smoothingFactor(car.dt, 0.06f);
    }
    addLimitedAngular(*inputs.forces, tilt.pitchRadS, tilt.rollRadS, yaw, car.dt);
}

// 14. Attitude while no maneuver owns the car; false when the law ends here.
bool attitude(FlightState& state, FlightInputs& inputs, const LawFrame& frame) {
    // The maneuver turns the car itself. In flight the law still goes on to the gas; while landing
    // it ends here.
    if (state.maneuver != kManeuverNone) return !frame.landing;
    const FlightControls& controls = inputs.controls;
    if (frame.landing || controls.hoverHeld) {
        levelHold(state, inputs, 0.0f);
        // Zeroed so that the slew starts from level when the stick takes over again, not from the
        // angles held before.
        state.commandedPitchDeg = 0.0f;
        state.commandedBankDeg = 0.0f;
        return !frame.landing;
    }
    if (controls.trickHeld && inputs.manualTricksAllowed && inputs.settings->flight.rbManual) {
        manualRates(state, inputs);
    } else {
        stickAttitude(state, inputs, frame);
    }
    return true;
}

// 15.
void flightGas(FlightState& state, FlightInputs& inputs) {
    GasTank& gas = *inputs.gas;
    // Gas is taken before the check, and also from an exempt car; the exemption only stops the
    // empty tank from ending the flight.
    takeAtRate(gas, inputs.settings->gas.flightPerS, inputs.car->dt);
    if (isGasUsable(gas) || inputs.gasExempt) return;
    inputs.events->gasEmpty = true;
    if (isAirborneMode(state.mode)) {
        endFlight(state, *inputs.events, kModeLanding, flight_reason::kGasEmpty);
    }
}

}  // namespace

void flightLaw(FlightState& state, FlightInputs& inputs, bool landing) {
    LawFrame frame{};
    frame.landing = landing;
    if (touchDown(state, inputs, frame)) return;                     // 1.
    // A running helix replaces steps 2 to 15, so neither the altitude hold nor the flight gas
    // below runs. Touch-down is tested first and can still end the flight.
    if (!landing && state.helix.running) {
        applyFlightModeRequest(state, inputs, helixLaw(state, inputs));
        return;
    }
    readTriggers(state, inputs, frame);                              // 2.
    shapeStick(inputs, frame);                                       // 3.
    dive(state, inputs, frame);                                      // 4.
    verticalTarget(state, inputs, frame);                            // 5.
    forwardAccel(state, inputs, frame);                              // 6.
    verticalChannel(state, inputs, frame);                           // 7.
    horizontalThrust(state, inputs, frame);                          // 8.
    landingSteering(state, inputs);                                  // 9.
    dash(state, inputs);                                             // 10.
    drag(inputs, frame);                                             // 11.
    airGrip(state, inputs, frame);                                   // 12.
    speedLimit(state, inputs);                                       // 13.
    // Landing and catching stop here, so they pay no flight gas and cannot be ended by an empty
    // tank in flightGas.
    if (!attitude(state, inputs, frame)) return;                     // 14.
    flightGas(state, inputs);                                        // 15.
}
