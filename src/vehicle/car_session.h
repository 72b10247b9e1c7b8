// The car session: open while the player sits in a car of a supported model.
// The tick opens it when the player gets in and closes it with one of three
// reasons; starting resets every per-car record so that nothing of a
// previous car survives into a new session, and ending gives back what the
// plug-in changed on the car and the player.
#pragma once

#include <cstdint>

#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/ground_assists.h"
#include "dynamics/ground_tricks.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/runaway_guard.h"
#include "dynamics/righting.h"
#include "dynamics/unfreeze.h"
#include "dynamics/wing.h"
#include "effects/jets.h"
#include "water/water_rescue.h"
#include "vehicle/car_changes.h"
#include "vehicle/pilot_inputs.h"

struct Settings;
struct VehicleContext;
struct VehicleTickView;

// The three reasons a session ends, as the "Left Skyvette" line gives them.
constexpr const char kSessionEndPlayerGone[] = "player dead or not playing";
constexpr const char kSessionEndChangedCar[] = "changed car";
constexpr const char kSessionEndLeftCar[] = "left the car";

// What the frame update keeps of the game's water answers between frames, per car.
constexpr float kMissionCarRecheckS = 1.0f;  // [s] between two IS_CAR_A_MISSION_CAR while dry
struct CarWaterMemory {
    bool inWater = false;             // the last IS_CAR_IN_WATER answer
    bool skippedWaterCheck = false;   // the last frame reused it instead of asking
    bool missionCar = false;          // the last IS_CAR_A_MISSION_CAR answer
    float missionCarRecheckS = 0.0f;  // [s] until it is asked again
};

// Everything that lives for one car: `session = CarSession{}` is the whole
// reset. The player, Kids Drive and the mission flag are the tick's.
struct CarSession {
    uint32_t car = 0;              // the supported car; 0 = no session
    bool driving = false;          // the player is the car's driver, re-read every frame
    bool wasDriving = false;       // `driving` of the previous frame
    bool armed = false;            // the car's systems are on
    bool disarmedInFlight = false; // the systems went off in the air; cleared on the ground
    bool kidsFlightLatch = false;  // Kids Drive with [Rules] KidsFlight has armed the car once
    float ventTimerS = 0.0f;       // [s] jets vent after arming
    float systemsOffCooldownS = 0.0f;  // [s] until the "systems are OFF" prompt may show again
    bool hintPending = false;      // the controls hint is still to be decided
    bool exitInProgress = false;
    float exitTimerS = 0.0f;       // [s] into the exit rule
    CarChanges changes;            // what the plug-in changed on the car and gives back

    // Records the session owns. The wing's mode is the session's wing mode
    // (0 AUTO ... 3 STOWED).
    WingState wing;
    FlightState flight;  // the flight mode machine with its stunt and righting fields
    KinematicsMemory kinematics;
    ForceAccumulator forces;
    AngularRunawayGuard runawayGuard;
    GroundTrickState groundTricks;      // drift, donut, pivots and stand turns; the drift blend
    GroundAssistState groundAssists;    // downforce, wall ride, grip, anti-roll, airbrake, anti-lift
    bool standTurnLogged = false;       // "Pivot ..." / "Step turn ..." was logged for the running stand turn
    bool groundStepsRan = false;        // steps 19.4 and 19.5 ran this frame
    FlightMessageState flightMessages;  // the flight messages' repeat limiter
    GasTank gas;
    PilotMemory pilot;                  // the pilot inputs' timed boosts and dashes
    WaterRescueState water;             // the water rescue's phase, search and counters
    CarWaterMemory waterMemory;         // the game's last water answers
    QuaternionCheck quaternion;         // the game's quaternion convention for this car
    UnfreezeWatch unfreeze;             // pushes on a car that stands frozen
    bool rbManualActive = false;        // "RB manual tricks" was logged for the current activation
    bool lookUpClimbActive = false;     // "Look-up climb" likewise
    EffectsState effects;               // the jets and trails on the car, with the session's effect counters
};

// The log texts of toggle systems, declared once.
namespace session_text {
inline constexpr const char* kSystemsOn = "Systems ARMED";
inline constexpr const char* kSystemsOnApi = "Systems ARMED (API)";
inline constexpr const char* kSystemsOff = "Systems OFF";
inline constexpr const char* kSystemsOffApi = "Systems OFF (API)";
inline constexpr const char* kRefusedKids = "Arming refused: Kids Drive";
inline constexpr const char* kRefusedRules = "Arming refused: rules";
inline constexpr const char* kSystemsOnMessage = "Skyvette systems ON";
inline constexpr const char* kSystemsOffMessage = "Skyvette systems OFF";
inline constexpr const char* kRefusedKidsMessage = "Kids Drive: Skyvette systems stay off";
inline constexpr const char* kRefusedRulesMessage = "Skyvette systems are not available now";
inline constexpr const char* kKidsFlightOn = "Kids Drive: assisted flight systems on";
inline constexpr const char* kKidsSystemsOff = "Kids Drive: systems off";
}  // namespace session_text

// Opens the session for `car`: resets the per-car records, takes the wing
// mode and the arming on entry from the settings, marks the hint pending and
// logs "Entered Skyvette car=... model=... mass=... kg" (kept as the last event).
void startCarSession(VehicleContext& context, uint32_t car);

// Closes the open session: gives back drowning, the boot door, the proofs,
// drive-by and the game sound, logs "Left Skyvette car=...: <reason>" with
// " (car gone)" when the car no longer exists (kept as the last event), and
// starts the tick's watch of the boot door when the wing drove it.
void endCarSession(VehicleContext& context, const char* reason);

// The player took the driver's seat within the session: drive-by off (unless
// Kids Drive owns it) and the controls reset.
void driverGained(VehicleContext& context);

// The player left the driver's seat but still rides in the car: what the
// plug-in did to the car and the player is given back, the forces and jets
// stop; the car stays armed or disarmed as it was.
void driverLost(VehicleContext& context);

// Whether the player's own toggles may arm the car now: the mission rule
// ([Rules] AllowInMissions on a mission), and under Kids Drive only with
// [Rules] KidsFlight.
bool armingPermitted(const VehicleTickView& tick, const Settings& settings);

// One systems-toggle request. Allowed: the systems go on or off (a flying car
// lands) with its message; not allowed: the refusal's message. The log text
// is kept as the last event and logged with [Debug] Log on; it is returned.
// The frame update calls it with fromApi false, the command API with true.
const char* toggleSystems(VehicleContext& context, bool allowed, bool fromApi);

// Every frame before the input: Kids Drive with [Rules] KidsFlight arms the
// car once; without it keeps the systems off.
void kidsDriveStep(VehicleContext& context);

// Every frame: the car's collision proof on while it flies, lands or is
// caught with the player driving ([Flight] CrashProof), off otherwise.
void crashProofStep(VehicleContext& context);
