// Ground tricks: the armed car turning on the spot and sliding with its
// thrusters. While it stands: a step turn (a turn by [Drift] StandTurnDeg)
// or, with [Drift] StandTurnRateDeg above 0, a continuous stand turn held on
// the handbrake. Otherwise a thruster pivot (with [Drift] ThrusterPivot on)
// or a drift and a donut (with it off). They act only through the frame's
// ForceAccumulator and take gas from the tank.
//
// What others read after the step (all in GroundTrickState):
//   blend                the drift blend: the ground assists cut downforce and grip by it
//   trickActive, donut,  the panel's DRIFT, DONUT and TURN words, the status file's
//   standTurn.turning    drift "active" and "donut"
//   side                 the side of the running drift, donut or pivot
//   outputs              for the jets: liftShare (0, 0.45 or 0.6), forwardShare
//                        (0 or 0.55), jetSide (the one-sided jet, -1, 0 or +1;
//                        only with [Drift] OneSideJet), and the stand-slide flag
#pragma once

#include <cstdint>

#include "base/vec3.h"

struct CarKinematics;
struct ForceAccumulator;
struct GasTank;
struct Settings;
struct VehicleFrameOutcome;
struct VehicleFrameView;

// Cleared at the start of every frame; the step copies them into the frame's
// outcome (VehicleFrameOutcome::groundTricks) for the jets.
struct GroundTrickOutputs {
    bool running = false;       // a drift, donut, pivot or stand turn acted this frame
    bool thrusterPivot = false; // ... and it was a pivot ([Drift] ThrusterPivot): its sideways push shows
    bool donut = false;         // a donut or a boosted pivot below 9 m/s: the boost jets show forwardShare
    bool standSlide = false;    // a pivot slides the standing car sideways
    int32_t jetSide = 0;        // -1 left, +1 right: the one jet that fires; 0 both or none
    float liftShare = 0.0f;     // 0 ... 1, the lift jets' share: 0.45 pivot, stand slide, donut; 0.6 drift
    float forwardShare = 0.0f;  // 0 ... 1, the boost jets' share: 0.55 a donut or a boosted pivot
};

struct StandTurnState {
    bool turning = false;         // a step turn or a continuous stand turn runs
    int32_t direction = 1;        // +1 right, -1 left
    float turnedRad = 0.0f;       // [rad] of a step turn so far
    float timeS = 0.0f;           // [s] into the step turn
    float previousRateTargetRadS = 0.0f;  // [rad/s] the step turn's last rate target
    bool stopping = false;        // the step turn reached its angle: the yaw is braked until it is small
    float stepCooldownS = 0.0f;   // [s] until the next step turn may start
    Vec3 anchor;                  // [m] world position the standing car is held at
    bool continuousActive = false;  // a continuous stand turn runs
    float continuousIntegralRadS = 0.0f;  // [rad/s] -6 ... 6
    float commandedRateRadS = 0.0f;       // [rad/s] the continuous turn's slewed rate
};

// One per car session; cleared at its start and whenever the tricks are not allowed.
struct GroundTrickState {
    float blend = 0.0f;           // 0 ... 1, how much a drift, donut or pivot runs
    float cooldownS = 0.0f;       // [s] after a pivot or drift ends: the yaw is still damped
    int32_t side = 0;             // -1, 0, +1: the side of the running drift, donut or pivot
    float driftIntegralRadS = 0.0f;  // [rad/s] -1.2 ... 1.2
    float keptSpeedMps = 0.0f;    // [m/s] the speed a drift holds (at full throttle)
    float previousHeadingRad = 0.0f;
    bool headingKnown = false;
    float headingRateRadS = 0.0f;  // [rad/s] smoothed turn rate of the direction of travel
    float counterSteerS = 0.0f;    // [s] the stick held against the drift
    bool trickActive = false;      // a pivot or a drift runs
    bool donut = false;            // a donut (or a boosted pivot below 9 m/s) runs
    StandTurnState standTurn;
    GroundTrickOutputs outputs;
};

// What the tricks read of the frame's controls.
struct GroundTrickControls {
    float stickX = 0.0f;     // -1 ... 1, right positive
    float throttle = 0.0f;   // 0 ... 1
    float descend = 0.0f;    // 0 ... 1, the descend (brake) trigger
    bool handbrake = false;  // the hover key, pad RB or the game's handbrake
    bool boostHeld = false;
};

// One frame of the tricks. `allowed`: [Features] Thrusters on, armed, the
// mode GROUND with no manoeuvre, spin or automatic catch, and the car's
// dynamics running.
void groundTricks(GroundTrickState& state, const CarKinematics& car, const Settings& settings,
                  const GroundTrickControls& controls, bool allowed, GasTank& gas, ForceAccumulator& forces);

// The tricks as a vehicle step: the car, the settings, the controls (the
// handbrake is the frame's hover flag) and the allowed flag from the view;
// `boostHeld` is the pilot's boost. Pushes go to the outcome's accumulator.
void groundTricksStep(GroundTrickState& state, const VehicleFrameView& view, VehicleFrameOutcome& outcome,
                      GasTank& gas, bool boostHeld);

// Whether the tricks may run in this frame (see groundTricks).
bool groundTricksAllowed(const VehicleFrameView& view);
