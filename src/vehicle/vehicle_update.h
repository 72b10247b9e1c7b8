// The per-frame vehicle update: the one routine that moves the car. The tick
// calls it once per game frame while a car session is open, after its own
// gates. It samples the car, decides who may act (the driver's seat, player
// control, the menu gate, the exit rule, the arming rules), turns the frame's
// controls into requests, runs the controllers in a fixed order and ends with
// one force application.
#pragma once

#include <cstdint>

#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"
#include "dynamics/runaway_guard.h"
#include "dynamics/vehicle_frame.h"
#include "input/control_state.h"
#include "water/water_rescue.h"
#include "vehicle/pilot_inputs.h"

struct CarSession;
struct VehicleContext;

// The update's texts, declared once.
namespace vehicle_text {
inline constexpr const char* kMenuClosed = "Menu closed: neutral release required";
inline constexpr const char* kMenuOpened = "Menu state open/unknown: Skyvette controls gated";
inline constexpr const char* kExitPressed = "Exit pressed: Skyvette inputs and forces stopped";
inline constexpr const char* kExitGivenUp = "Exit did not happen: Skyvette controls back";
inline constexpr const char* kPromptSwitch = "Skyvette systems are OFF: hold L, click the right stick";
inline constexpr const char* kPromptPad = "Skyvette systems are OFF: hold LB, click R3 to turn them on";
inline constexpr const char* kPromptKeyboard = "Skyvette systems are OFF: press K to turn them on";
inline constexpr const char* kRbManualTricks = "RB manual tricks";
inline constexpr const char* kLookUpClimb = "Look-up climb";
}  // namespace vehicle_text

constexpr float kSystemsOffPromptCooldownS = 3.0f;  // [s] between two "systems are OFF" prompts
constexpr float kExitGiveUpS = 4.0f;                // [s] on the ground before an exit that did not happen is given up
constexpr float kInputPromptPeriodS = 0.5f;         // [s] between two refreshes of the input-prompt cache

// The input-prompt cache: whether the player uses a pad, asked twice a
// second; kept across sessions.
struct InputPromptCache {
    bool usesPad = false;                       // the player uses a pad, as last asked
    float countdownS = kInputPromptPeriodS;     // [s] until the cache is asked again
};

// This frame's records of the update (overwritten every frame).
// The game's answers about the car and water, shared by the steps of one frame.
struct CarWaterAnswers {
    bool asked = false;
    bool inWater = false;     // IS_CAR_IN_WATER
    bool missionCar = false;  // IS_CAR_A_MISSION_CAR
};

struct VehicleFrame {
    CarKinematics kinematics;      // the car sample (empty when the natives are not ready)
    bool carSampled = false;       // sampleKinematics ran this frame
    FrameControls controls;        // the frame's controls after every gate
    bool controlsTaken = false;    // the frame input step ran and its controls were taken
    bool forcesActive = false;     // natives ready, groups core, frame and force, a valid sample
    bool gatedThisFrame = false;   // read by the HUD: keep the screen clear
    VehicleFrameOutcome outcome;   // the steps' outcome: forces, skip and hold flags, flight events; cleared every frame
    RunawayWarning runawayWarning; // the runaway guard's line of this frame
    WaterRescueResult rescue;      // what the water rescue asked of the game this frame
    CarWaterAnswers water;         // IS_CAR_IN_WATER and IS_CAR_A_MISSION_CAR, asked at most once a frame
    bool unfreezePushAsked = false;    // the frame asked for a push (the unfreeze watch's view)
    float unfreezeCapturedMps = 0.0f;  // [m/s] the push the unfreeze capture took back this frame
};

// Drops everything asked of the car's forces: the accumulator (upward request
// and carry-over included), the runaway guard and the car-sample memory
// (disarming, the driver leaving the seat, exit pressed, Kids Drive off).
void stopCarForces(CarSession& session);

// The read-only view of this frame that the vehicle steps take, built by the
// update after its gates (step 17): `permitted` is the frame's arming
// permission, dt [s] and now [ms] as runVehicleUpdate got them.
VehicleFrameView vehicleFrameView(const VehicleContext& context, bool permitted, float dt, uint32_t now);

// One frame of the car session: dt [s] the clamped frame time, now [ms] the tick's nowMs.
void runVehicleUpdate(VehicleContext& context, float dt, uint32_t now);

// The tick's step 17: the boot door of a car just left is kept shut while
// it exists and the watch runs.
void followLeftCar(VehicleContext& context, float dt);
