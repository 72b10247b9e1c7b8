/*
 * Turns one frame of driving into velocity-change requests in the force accumulator, with
 * accelerations multiplied by the frame time first. groundAssistsStep gathers the inputs and
 * groundAssists runs the helpers in an order that matters: antiLift reads the wallRiding flag
 * surfaceStick has just set, and onGroundLastFrame is stored after antiLift has used the old
 * value. The tilt test makes the stick and the downforce exclude each other. One cut factor, from
 * drift blend or handbrake, weakens both downforce and lateral grip. groundBoost stands apart and
 * shares only the accumulator.
 */
#include "dynamics/ground_assists.h"

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/vehicle_frame.h"
#include "input/control_state.h"

namespace {

constexpr float kStickGraceS = 0.25f;       // [s] the stick holds on after the wheels leave the wall
constexpr float kDriftCut = 0.85f;          // share of the downforce a full drift blend or the handbrake takes away
constexpr float kWantedTakeOffMps = 2.0f;   // [m/s] a take-off this fast upward was meant
constexpr float kLateralJumpTau = 1e-4f;    // [s] at or below this the grip takes the whole slide at once
constexpr int32_t kDownforceCrazy = 1;      // [Downforce] Mode word index

bool crazy(const Settings& settings) { return settings.downforce.mode == kDownforceCrazy; }

// 1. The surface stick: pressed into a wall or a steep bank while the wheels touch it.
void surfaceStick(GroundAssistMemory& memory, const CarKinematics& car, const Settings& settings,
                  const GroundAssistInputs& in, bool tilted, GroundAssistResult& result, ForceAccumulator& forces) {
    const bool applies = settings.downforce.surfaceStick && in.armed && settings.features.downforce && !in.inFlightMode;
    // Levelling out clears the grace at once, so a stick begun on a wall does not carry over to
    // flat ground.
    if (!applies || !tilted) {
        memory.stickGraceS = 0.0f;
        return;
    }
    const bool touching = car.onAllWheels && !car.inAir;
    if (touching) {
        memory.stickGraceS = kStickGraceS;
    } else {
        memory.stickGraceS = std::fmax(memory.stickGraceS - car.dt, 0.0f);
    }
    // With dt 0.1 the grace runs 0.25, 0.15, 0.05, 0: two frames off the wall still push, the
    // third does not.
    if (!touching && !(memory.stickGraceS > 0.0f)) return;
    result.stickPushMps2 = kGravity * settings.downforce.surfaceStickG;
    result.wallRiding = true;
    // Along the car's own down axis, so on a wall the push goes into the wall and not toward the
    // ground.
    addLinearLocal(forces, 0.0f, 0.0f, -result.stickPushMps2 * car.dt);
}

// 2.
void downforce(const CarKinematics& car, const Settings& settings, const GroundAssistInputs& in, float cut,
               GroundAssistResult& result, ForceAccumulator& forces) {
    const auto& df = settings.downforce;
    const float speed = car.planarSpeed;
    // Grows with the square of speed; the floor of 0 keeps a negative wing gain from turning
    // downforce into lift.
    float aero = df.coeff * speed * speed * std::fmax(df.wingGain * in.wingOpening + df.bodyShare, 0.0f);
    float fan = kGravity * df.fanG;
    float cap = df.maxG;
    if (crazy(settings)) {
        aero *= df.crazyCoeffFactor;
        fan *= df.crazyFanFactor;
        cap = std::fmax(df.maxG, df.crazyMaxG);
    }
    if (in.aeroOnly) fan = 0.0f;
    // The cap comes before the cut: aero 6 and fan 4 under a higher cap give 10, and a full cut
    // leaves 1.5 m/s^2.
    result.downforceMps2 = (1.0f - kDriftCut * cut) * std::fmin(aero + fan, kGravity * cap);
    addLinearLocal(forces, 0.0f, 0.0f, -result.downforceMps2 * car.dt);
}

// 3. to 5.
void gripRollAndAirbrake(const CarKinematics& car, const Settings& settings, const GroundAssistInputs& in, float cut,
                         GroundAssistResult& result, ForceAccumulator& forces) {
    const auto& assist = settings.assist;
    const float dt = car.dt;
    const float speed = car.planarSpeed;
    // 3. Lateral grip.
    if (std::fabs(car.localVelocity.y) > assist.lateralMinSpeed) {
        const float share = assist.lateralTau <= kLateralJumpTau ? 1.0f : smoothingFactor(dt, assist.lateralTau);
        // The sign opposes the slide: 2 m/s to the right with share 0.25 and cut 0.5 requests
        // -0.25 m/s.
        result.lateralDvMps = -car.localVelocity.x * share * (1.0f - cut);
        addLinearLocal(forces, result.lateralDvMps, 0.0f, 0.0f);
    }
    // 4. Anti-roll: the roll angle is positive with the right side low.
    const float rollDeg = std::asin(clampFloat(-car.axes.right.z, -1.0f, 1.0f)) * kDegPerRad;
    if (std::fabs(rollDeg) > assist.antiRollDeg && speed > assist.antiRollMinSpeed) {
        // Only the angle beyond the limit counts, with its sign kept: limit 10 and roll -14 give
        // -4, so the angle term starts from zero at the limit.
        const float excessDeg = rollDeg - std::copysign(assist.antiRollDeg, rollDeg);
        result.antiRollDvRadS =
            -(excessDeg * kRadPerDeg * assist.antiRollKp + assist.antiRollKd * car.angularVelocity.y) * dt;
        addAngular(forces, 0.0f, result.antiRollDvRadS, 0.0f);
    }
    // 5. Airbrake; [Wing] AirbrakeDeg 0 is no air brake (any opening would reach a threshold of 0).
    const auto& wing = settings.wing;
    // Nine tenths of the airbrake opening is enough: 45 of 60 degrees gives 0.675. The clamp keeps
    // the threshold reachable when AirbrakeDeg exceeds MaxDeg.
    const float threshold = 0.9f * clampFloat(wing.airbrakeDeg / std::fmax(wing.maxDeg, 1.0f), 0.0f, 1.0f);
    const float forward = car.localVelocity.y;
    if (wing.airbrakeDeg > 0.0f && in.wingOpening >= threshold && 3.6f * speed > wing.brakeKmh && forward > 0.0f) {
        result.airbrakeActive = true;
        // Limited to the forward speed itself, so this request can stop the car but not push it
        // backwards.
        addLinearLocal(forces, 0.0f, -std::fmin(forward, kGravity * assist.airbrakeG * dt), 0.0f);
    }
}

// 6.
void antiLift(GroundAssistMemory& memory, const CarKinematics& car, const Settings& settings,
              const GroundAssistInputs& in, bool tilted, GroundAssistResult& result, ForceAccumulator& forces) {
    if (!settings.features.downforce || in.inFlightMode || !car.inAir) {
        memory.antiLiftTimerS = 0.0f;
        return;
    }
    // Only the first airborne frame can start the timer; later frames just count it down, so a
    // rising speed or tilt in mid-air does not cancel a running push.
    if (memory.onGroundLastFrame) {
        const bool wanted = in.handbrakeOrSpin || car.worldVelocity.z >= kWantedTakeOffMps || result.wallRiding || tilted;
        if (!wanted) memory.antiLiftTimerS = settings.downforce.antiLiftTime;
    }
    if (!(memory.antiLiftTimerS > 0.0f)) return;
    memory.antiLiftTimerS = std::fmax(memory.antiLiftTimerS - car.dt, 0.0f);
    const float coeff = settings.downforce.coeff * (crazy(settings) ? settings.downforce.crazyCoeffFactor : 1.0f);
    const float speed = car.planarSpeed;
    const float push = std::fmin(coeff * speed * speed, kGravity * settings.downforce.antiLiftG);
    // World down, unlike the downforce, because an airborne car's own down axis may point
    // elsewhere.
    addLinearWorld(forces, Vec3{0.0f, 0.0f, -push * car.dt}, car.axes);
    result.antiLiftActive = true;
}

}  // namespace

GroundAssistResult groundAssists(GroundAssistMemory& memory, const CarKinematics& car, const Settings& settings,
                                 const GroundAssistInputs& inputs, ForceAccumulator& forces) {
    GroundAssistResult result;
    const bool tilted = car.axes.up.z <= settings.downforce.uprightMin;
    const float blend = clampFloat(inputs.driftBlend, 0.0f, 1.0f);
    // The stronger reason wins: blend 0.3 alone cuts 0.3, with the handbrake 1.
    const float cut = std::fmax(blend, inputs.handbrakeOrSpin ? 1.0f : 0.0f);
    surfaceStick(memory, car, settings, inputs, tilted, result, forces);
    if (settings.features.downforce && !tilted && !car.inAir && !inputs.inFlightMode) {
        downforce(car, settings, inputs, cut, result, forces);
    }
    // An airborne car gets no grip, anti-roll or airbrake.
    if (settings.features.assist && inputs.armed && !car.inAir) {
        gripRollAndAirbrake(car, settings, inputs, cut, result, forces);
    }
    // Called on the ground too, since that is where its timer gets cleared.
    antiLift(memory, car, settings, inputs, tilted, result, forces);
    // 7.
    memory.onGroundLastFrame = !car.inAir;
    return result;
}

float wingOpeningOf(float wingAngleDeg, const Settings& settings) {
    // The floor of 1 degree prevents a division by zero; 30 of 60 degrees gives 0.5.
    return clampFloat(wingAngleDeg / std::fmax(settings.wing.maxDeg, 1.0f), 0.0f, 1.0f);
}

bool groundBoost(const CarKinematics& car, const Settings& settings, int32_t flightMode, bool boostHeld,
                 GasTank& gas, ForceAccumulator& forces) {
    if (!boostHeld || (flightMode != kModeGround && flightMode != kModeHop)) return false;
    if (!(car.speed < settings.boost.maxSpeed)) return false;
    // Tested last because it spends gas: a boost refused for mode or speed costs nothing. Any
    // granted share above 0 gives the full acceleration for the frame.
    if (!(takeAtRate(gas, settings.gas.boostPerS, car.dt) > 0.0f)) return false;
    addLinearLocal(forces, 0.0f, settings.boost.accel * car.dt, 0.0f);
    return true;
}

void groundAssistsStep(GroundAssistState& state, const VehicleFrameView& view, VehicleFrameOutcome& outcome,
                       float wingAngleDeg, float driftBlend, bool aeroOnly) {
    GroundAssistInputs in;
    in.armed = view.armed;
    in.aeroOnly = aeroOnly;
    // HOP counts as flight here, so a hop gets no stick, downforce or anti-lift even while the
    // wheels still touch.
    in.inFlightMode = view.flight.mode != kModeGround;
    in.wingOpening = wingOpeningOf(wingAngleDeg, view.settings);
    in.handbrakeOrSpin = view.controls.hover || view.flight.spin.running;
    in.driftBlend = driftBlend;
    state.result = groundAssists(state.memory, view.car, view.settings, in, *outcome.forces);
}
