// Ground assists: what keeps the driving car planted. Downforce from the
// fans and the body (NORMAL or CRAZY), the surface stick that lets the car
// ride walls and steep banks, the anti-lift push after an unwanted take-off,
// the lateral grip, the anti-roll couple and the airbrake of the open wing,
// all eased by the ground tricks' drift blend; and the ground boost. They act
// only through the frame's ForceAccumulator.
//
// What others read after the step: GroundAssistState::result (the panel's
// "WALL RIDE" and DF value, the status file's downforceG) and, for the jets
// and the wing, FlightState::boosting, which a ground boost raises.
#pragma once

#include <cstdint>

struct CarKinematics;
struct ForceAccumulator;
struct GasTank;
struct Settings;
struct VehicleFrameOutcome;
struct VehicleFrameView;

// One frame's assists.
struct GroundAssistResult {
    float downforceMps2 = 0.0f;   // [m/s^2] the downward acceleration applied
    float stickPushMps2 = 0.0f;   // [m/s^2] into the surface while riding a wall
    bool wallRiding = false;      // the panel shows "WALL RIDE"
    float lateralDvMps = 0.0f;    // [m/s] the grip's sideways change
    float antiRollDvRadS = 0.0f;  // [rad/s] the anti-roll couple's change
    bool antiLiftActive = false;
    bool airbrakeActive = false;  // the open wing brakes the car this frame
};

// Kept across frames; cleared on entering a car and whenever the assists do not run.
struct GroundAssistMemory {
    bool onGroundLastFrame = false;
    float antiLiftTimerS = 0.0f;   // [s] the anti-lift push still runs
    float stickGraceS = 0.0f;      // [s] the surface stick holds on after the wheels left the wall
};

struct GroundAssistInputs {
    bool armed = false;
    bool aeroOnly = false;         // the systems are off: the body's share without the fans
    bool inFlightMode = false;     // the flight mode is not GROUND
    float wingOpening = 0.0f;      // 0 ... 1, the wing's angle / max([Wing] MaxDeg, 1)
    bool handbrakeOrSpin = false;  // the handbrake is held or a spin runs
    float driftBlend = 0.0f;       // 0 ... 1, the ground tricks' blend
};

GroundAssistResult groundAssists(GroundAssistMemory& memory, const CarKinematics& car, const Settings& settings,
                                 const GroundAssistInputs& inputs, ForceAccumulator& forces);

// The wing's opening as the assists read it.
float wingOpeningOf(float wingAngleDeg, const Settings& settings);

// Ground boost: with the boost held, in GROUND or HOP, and slower than
// [Boost] MaxSpeed, a granted take of [Gas] BoostPerS pushes the car forward
// at [Boost] Accel. True when it boosted.
bool groundBoost(const CarKinematics& car, const Settings& settings, int32_t flightMode, bool boostHeld,
                 GasTank& gas, ForceAccumulator& forces);

// The state of the assists' step: memory and the last result.
struct GroundAssistState {
    GroundAssistMemory memory;
    GroundAssistResult result;  // this frame's; cleared when the assists do not run
};

// The assists as a vehicle step: armed and aeroOnly from the view (aeroOnly
// for a disarmed car whose chauffeur keeps the body downforce), the wing's
// angle and the drift blend from their steps. The glue decides whether it runs.
void groundAssistsStep(GroundAssistState& state, const VehicleFrameView& view, VehicleFrameOutcome& outcome,
                       float wingAngleDeg, float driftBlend, bool aeroOnly);
