// The flight controller's records: the mode machine's state with its stunt
// fields (FlightState), what the pilot does this frame (FlightControls), what
// the frame update hands in (FlightInputs) and what happened (FlightEvents).
#pragma once

#include <cstdint>

#include "base/vec3.h"

struct CarKinematics;
struct ForceAccumulator;
struct GasTank;
struct Settings;

enum FlightMode : int32_t {
    kModeGround = 0,
    kModeHop = 1,
    kModeFlight = 2,
    kModeLanding = 3,
    kModeFreefall = 4,
    kModeCatch = 5,
};
constexpr int32_t kFlightModeCount = 6;

// "GROUND", "HOP", "FLIGHT", "LANDING", "FREEFALL", "CATCH"; "GROUND" for an
// index out of range.
const char* flightModeName(int32_t mode);

// The modes of a car that is up in the air on its own jets or falling:
// FLIGHT, FREEFALL and CATCH (an exit, a disarm or a lost permission lands them).
inline bool isAirborneMode(int32_t mode) { return mode == kModeFlight || mode == kModeFreefall || mode == kModeCatch; }

// The modes in which the car flies under control: FLIGHT, LANDING and CATCH
// (the wing, the crash-proofing and the stunts' flying flag).
inline bool isFlyingMode(int32_t mode) { return mode == kModeFlight || mode == kModeLanding || mode == kModeCatch; }

enum ManeuverPhase : int32_t {
    kManeuverNone = 0,
    kManeuverFlip = 1,      // a flip or roll is turning
    kManeuverLevel = 2,     // levelling after it
    kManeuverRighting = 3,  // self-righting
};

enum FlipDirection : int32_t {
    kFlipNone = 0,
    kFlipRollLeft = 1,
    kFlipRollRight = 2,
    kFlipFront = 3,
    kFlipBack = 4,
};

// "ROLL LEFT", "ROLL RIGHT", "FRONT FLIP", "BACK FLIP"; "none" otherwise.
const char* flipDirectionName(int32_t direction);

enum FlipAxis : int32_t { kFlipAxisPitch = 0, kFlipAxisRoll = 1 };

struct FlipState {
    int32_t direction = kFlipNone;   // FlipDirection
    int32_t axis = kFlipAxisPitch;   // FlipAxis: pitch for flips, roll for rolls
    float sign = 1.0f;               // -1 or +1: the way the car turns about the axis
    float progressRad = 0.0f;        // [rad] turned so far about the axis
    float phaseTimeS = 0.0f;         // [s] in the current phase
    float previousTargetRadS = 0.0f; // [rad/s] last frame's target rate
    bool startedInFlight = false;    // the flip began in FLIGHT
    float largestTiltDeg = 0.0f;     // [deg] largest tilt seen while levelling
};

enum SpinKind : int32_t {
    kSpinKindTurn = 0,   // 180, the velocity turns with the car
    kSpinKindSlide = 1,  // 180, the car keeps moving the way it did
    kSpinKindShow = 2,   // 540, keeps its velocity for the first turn
    kSpinKind360 = 3,    // 360, keeps its velocity
};

struct SpinState {
    bool running = false;
    float direction = 1.0f;          // +1 right, -1 left (the gesture's sign)
    float angleRad = 0.0f;           // [rad] pi, 2 pi or 3 pi (more when extended)
    int32_t kind = kSpinKindTurn;    // SpinKind
    float progressRad = 0.0f;        // [rad] turned so far
    float timeS = 0.0f;              // [s] since the start
    float durationS = 0.0f;          // [s] planned duration
    float previousTargetRadS = 0.0f; // [rad/s] last frame's target rate
    Vec3 savedVelocity;              // [m/s] world: the horizontal velocity kept (z is 0)
    float cooldownS = 0.0f;          // [s] until the next spin may start
};

struct HelixState {
    bool running = false;
    float direction = 1.0f;  // +1 turns left, -1 turns right
};

struct FlightState {
    int32_t mode = kModeGround;  // FlightMode
    float modeTimeS = 0.0f;      // [s] in the current mode
    float cooldownS = 0.0f;      // [s] blocks the next hop or burst while above 0
    float popTimerS = 0.0f;      // [s] the hop's pop shows while above 0

    // Hop and charge.
    bool hopAirborne = false;         // the car has left the ground since the hop began
    float hopStartZ = 0.0f;           // [m] world z where the hop began
    float hopSpeedMps = 0.0f;         // [m/s] upward speed the hop was given
    float chargedHopSpeedMps = 0.0f;  // [m/s] largest speed the held charge has reached
    bool chargeRunning = false;       // the jump that started the hop is still held

    // Vertical hold.
    float holdAltitude = 0.0f;        // [m] world z the vertical channel holds in FLIGHT
    bool holdFollowsCar = false;      // the pilot climbs or descends; the hold captures when he stops
    bool climbRearmed = false;        // the climb trigger has been below 0.05 since the mode began
    bool descendRearmed = false;      // the descend trigger likewise
    bool climbReleasedSinceMode = false;  // the climb trigger was released since the last mode change

    // Flight started by holding the jump (1) or by a re-fire (2).
    int32_t heldJumpFlight = 0;
    bool heldJumpClimb = false;       // that flight climbs while held ([Hop] HoldClimb)
    float holdClimbStartZ = 0.0f;     // [m] world z where that climb began

    // Buttons.
    bool swallowNextJump = false;     // a flight start by LB eats the next jump event
    bool lbSwallowDone = false;       // this frame's LB press has eaten its jump event
    // The burst of the last jump press: a double tap that follows it drops
    // the car and takes the burst back. Any other jump event, and every mode
    // change, forgets it.
    bool burstUndoable = false;
    float burstGasUnits = 0.0f;       // [units] gas the burst took (0 from an infinite tank)
    float burstStartVzMps = 0.0f;     // [m/s] world vertical speed just before the burst

    // Stunts (flips, spins, helix, manual tricks) and self-righting.
    int32_t maneuver = kManeuverNone;  // ManeuverPhase
    FlipState flip;
    SpinState spin;
    HelixState helix;
    float rightingTimerS = 0.0f;       // [s] the car has been tipped and slow
    Vec3 manualPushDirection;          // world horizontal unit vector of the last manual push
    bool hasManualPushDirection = false;

    // Dive.
    bool diving = false;
    bool pullOutStarted = false;

    // Attitude slew.
    float commandedPitchDeg = 0.0f;  // [deg] positive raises the nose
    float commandedBankDeg = 0.0f;   // [deg] positive lowers the right side

    // Landing.
    float landingSettleS = 0.0f;  // [s] on the wheels while landing
    float landingTimerS = 0.0f;   // [s] low or slow while landing
    bool landingBrake = false;    // a landed car is held until a trigger is pressed

    bool autoCatchArmed = false;  // the automatic catch is slowing a falling car

    // Shown by the jets and the panel; cleared at the start of every frame.
    float throttleDisplay = 0.0f;  // 0 ... 1, the lift or thrust share
    float thrustShare = 0.0f;      // 0 ... 1, the forward thrust share
    bool boosting = false;
};

// The pilot's controls as the flight controller reads them.
struct FlightControls {
    float stickX = 0.0f;          // -1 ... 1, right positive
    float stickY = 0.0f;          // -1 ... 1, positive pushes the nose down
    float climbTrigger = 0.0f;    // 0 ... 1
    float descendTrigger = 0.0f;  // 0 ... 1
    bool hoverHeld = false;
    bool turnHeld = false;
    bool trickHeld = false;
};

// What happened this frame; cleared by the frame update every frame and read
// by the messages, the sound cues and the jets.
struct FlightEvents {
    bool hop = false;
    bool kickFlip = false;
    bool flip = false;
    bool flightOn = false;
    bool flightOff = false;
    bool landed = false;
    bool burst = false;
    bool spin = false;
    bool notEnoughGas = false;
    bool flightSwitchedOff = false;    // a flight start was refused because [Features] Flight is off
    bool gasEmpty = false;
    bool selfRighting = false;
    bool lastResortRequest = false;
    bool heldJump = false;             // the flight on / off came from a held jump
    int32_t flipDirection = kFlipNone;  // FlipDirection of the flip or kick-flip
    float spinAngleRad = 0.0f;         // [rad] angle of the spin that started
    float spinDirection = 0.0f;        // +1 right, -1 left
    const char* reason = nullptr;      // why the flight went off; a static text
};

// Everything the controller reads in one frame, filled by the frame update.
struct FlightInputs {
    const CarKinematics* car = nullptr;
    const Settings* settings = nullptr;
    FlightControls controls;
    FlightEvents* events = nullptr;
    GasTank* gas = nullptr;
    ForceAccumulator* forces = nullptr;
    bool armed = false;
    bool flightPermitted = false;   // the Flight feature is on and the session allows flying
    bool tricksAllowed = false;     // flips and spins may start
    bool manualTricksAllowed = false;
    bool boostHeld = false;
    bool dash = false;              // a dash runs this frame (the stick gives its direction)
    bool helixHeld = false;         // the helix gesture is held
    bool gasExempt = false;         // running dry does not land the car
    float holdFraction = -1.0f;     // jump-button hold time / [Hop] ChargeMs; negative when not applicable
    bool jumpHeld = false;          // the jump button is down
    bool refireHeld = false;        // the re-fire button is down
    bool lbPress = false;           // this frame carries an LB press ([Input] AirLB)
    int32_t stepDowns = 0;          // step-down taps this frame
    bool rightingSuppressed = false;  // self-righting is held off (a water rescue runs, an exit)
};

// One jump-button event, in the order the frame produced them.
enum JumpEventKind : int32_t {
    kJumpPress = 0,      // the jump fires: a tap or hold released, or a press fired at the press
    kJumpRelease = 1,    // the release of a press that already fired
    kJumpDoubleTap = 2,  // the second tap of a double tap
};

struct JumpEvent {
    int32_t kind = kJumpPress;  // JumpEventKind
    uint32_t heldMs = 0;        // [ms] how long the button was held (0 for a press fired at the press)
    bool stillHeld = false;     // press only: the button is still down (fired at the press)
};

// The flight messages' own state.
struct FlightMessageState {
    float notEnoughGasHoldS = 0.0f;  // [s] "Not enough gas" shows again only after this
    float switchedOffHoldS = 0.0f;   // [s] "Flight is switched off" shows again only after this
};
