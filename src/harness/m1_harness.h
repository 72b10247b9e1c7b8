// The M1 self-test: switched on only through [Debug] settings, it spawns the
// listed car models next to the player, warps the player into the last one
// (or teleports him to a road node) and runs the automatic test, nine stages
// with one result line each and a summary. Everything it finds goes to the
// log ("M1 " lines) and to short HUD messages.
//
// The spawn, warp and teleport are the tick's glue (host/harness_tick.cpp:
// they are native calls and little else). The automatic test is a machine
// over what the glue observed this tick (M1Observation) that writes what the
// glue must do (M1Requests); the frame update's glue feeds it the car's
// frames (arm and hop presses, the wing sweep, the held forces).
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/vec3.h"

struct Settings;

constexpr int32_t kM1MaxModels = 8;
constexpr int32_t kM1StageCount = 9;
constexpr uint32_t kM1LineBytes = 320;
constexpr int32_t kM1LineCapacity = 6;

enum M1ModelPhase : int32_t {
    kM1ModelWaiting = 0,
    kM1ModelLoading = 1,
    kM1ModelSpawned = 2,
    kM1ModelFailed = 3,
};

struct M1Model {
    FixedText<32> name;
    uint32_t hash = 0;
    int32_t phase = kM1ModelWaiting;
    float loadingS = 0.0f;  // [s] since REQUEST_MODEL
    uint32_t car = 0;       // the spawned car
    float spotSide = 0.0f;  // [m] right positive: where it stands beside the player
    int32_t inCdImage = -1; // IS_MODEL_IN_CDIMAGE: 1, 0, or -1 not asked
};

enum M1SpawnPhase : int32_t {
    kM1SpawnOff = 0,
    kM1SpawnWaitLive = 1,   // waiting for gameplay to be live
    kM1SpawnCountdown = 2,  // live: spawning in 6 s
    kM1SpawnModels = 3,     // loading and creating, one model at a time
    kM1SpawnDone = 4,
    kM1SpawnStopped = 5,    // AutoSpawn turned off while spawning
};

enum M1TestState : int32_t {
    kM1TestOff = 0,
    kM1TestWaiting = 1,  // for the spawn, the warp and the player in the car
    kM1TestRunning = 2,
    kM1TestDone = 3,
    kM1TestAborted = 4,
    kM1TestCancelled = 5,
    kM1TestNotRun = 6,
};

enum M1StageResult : int32_t {
    kM1ResultNone = 0,
    kM1ResultPass,
    kM1ResultFail,
    kM1ResultSkip,
    kM1ResultTimeout,
    kM1ResultAbort,
};

enum M1StageKind : int32_t {
    kM1StageSettle = 0,
    kM1StageWingSweep,
    kM1StageArm,
    kM1StageHop,
    kM1StageCalibrate,
    kM1StageVapor,
    kM1StageJets,
    kM1StageFlip,
};

// The stage names in their order.
extern const char* const kM1StageNames[kM1StageCount];
const char* m1ResultName(int32_t result);

// What the glue saw this tick, for the automatic test.
struct M1Observation {
    float dt = 0.0f;             // [s]
    bool carExists = false;      // the test car
    bool carWrecked = false;
    bool driving = false;        // the player drives the test car
    bool controlOn = false;
    bool supportedModel = false; // the test car is a [Model] Name / ExtraNames model
    bool missionRunning = false;
    bool armed = false;
    bool kidsDrive = false;
    bool wingAvailable = false;       // [Features] Wing and CONTROL_CAR_DOOR
    bool thrustersAvailable = false;  // [Features] Thrusters and APPLY_FORCE_TO_CAR
    bool jetsAvailable = false;       // [Features] Vapor and START_PTFX_ON_VEH
    bool flipsAvailable = false;      // [Features] Flips and Thrusters, APPLY_FORCE_TO_CAR
    bool freezeAvailable = false;     // FREEZE_CAR_POSITION
    bool calibrateOn = false;         // [Debug] Calibrate
    int32_t mode = 0;                 // FlightMode
    bool inAir = false;
    bool onGround = false;            // on its wheels
    float heightM = 0.0f;             // [m] above the ground
    float speedMps = 0.0f;            // [m/s]
    float tiltDeg = 0.0f;             // [deg] of the car's up axis from world up
    bool flipRunning = false;         // a flip or roll is turning the car
    bool righting = false;            // the self-righting works on the car
    float wingRead = -1.0f;           // this frame's boot-door read-back; -1 none
    // The jets: bit n stands for nozzle Tn+1.
    uint32_t rearMask = 0;            // the boost nozzles
    uint32_t liftMask = 0;            // the lift nozzles
    uint32_t fenderMask = 0;          // the lateral nozzles on the fenders
    uint32_t liveJets = 0;            // the jets running now
    uint32_t jetFailures = 0;         // the session's refused jet starts so far
    uint32_t jetRestarts = 0;         // the session's jet restarts so far
    const char* cancelInput = nullptr;  // the plug-in input the player pressed this frame
    // The calibration.
    bool calibrationRunning = false;
    bool calibrationMeasured = false;
    bool calibrationAborted = false;
    float forwardGain = 0.0f;
    float yawGain = 0.0f;
    float rollPerDv = 0.0f;
    // The glue's answer to the last arm and hop requests.
    bool armRefusedKids = false;
    bool armRefusedRules = false;
    bool hopRefusedGas = false;
};

// What the glue must do this tick.
struct M1Requests {
    bool arm = false;             // one systems toggle (through the plug-in's arming)
    bool hop = false;             // one Skyvette-button tap
    bool trick = false;           // one trick gesture (a forward flip)
    int32_t freeze = -1;          // FREEZE_CAR_POSITION: 1 on, 0 off, -1 nothing
    bool startCalibration = false;
    bool stopCalibration = false;
    bool wingSweep = false;       // the harness drives the boot door this frame ...
    float wingCommand = 0.0f;     // ... to this ratio
    bool holdForces = false;      // the harness holds the car's forces this frame
    uint32_t jetMask = 0;         // the jets the harness shows this frame (bit n: nozzle Tn+1)
    FixedText<kM1LineBytes> lines[kM1LineCapacity];
    int32_t lineCount = 0;
    FixedText<48> message;        // a HUD message, empty for none
};

struct M1AutoTest {
    int32_t state = kM1TestOff;
    uint32_t car = 0;
    float testS = 0.0f;          // [s] since the start
    float waitDriveS = 0.0f;     // [s] waiting for the player to drive the warped car
    int32_t stage = 0;           // index into kM1StageNames; kM1StageCount past the last
    float stageS = 0.0f;         // [s] in the current stage
    bool stageStarted = false;
    int32_t results[kM1StageCount] = {};
    FixedText<160> detail;       // the current stage's detail
    // Stage memory.
    bool requested = false;      // the stage's request was made
    float peakHeightM = 0.0f;
    float airS = 0.0f;
    bool leftGround = false;
    float maxTiltDeg = 0.0f;
    bool sawRighting = false;
    bool sawFlip = false;
    bool hopTaken = false;       // the flight mode left GROUND after the hop request
    bool frozen = false;
    int32_t wingSamples = 0;
    float wingMaxErr = 0.0f;
    float wingPeakRead = 0.0f;
    float wingSampleTimerS = 0.0f;
    bool wingReadSeen = false;
    float settledS = 0.0f;
    // The jets' stages.
    uint32_t jetsSeen = 0;       // every jet seen running in the stage
    uint32_t phaseSeen = 0;      // the jets seen running in the current phase
    uint32_t liftSeen = 0, fendersSeen = 0, allSeen = 0;
    int32_t jetPhase = 0;        // jets stage: 0 lift, 1 fenders, 2 all
    uint32_t failuresAtStart = 0;
    uint32_t restartsAtStart = 0;
};

struct M1Harness {
    // From the settings.
    bool spawnOn = false;
    bool warpOn = false;
    bool autoTestOn = false;
    bool teleportOn = false;
    bool anyOn = false;
    bool nativesResolved = false;  // the M1 table was resolved
    // Spawning.
    int32_t spawnPhase = kM1SpawnOff;
    float countdownS = 0.0f;       // [s]
    M1Model models[kM1MaxModels];
    int32_t modelCount = 0;
    int32_t currentModel = 0;
    int32_t spawnedCount = 0;
    uint32_t lastSpawned = 0;
    Vec3 spawnSpots[kM1MaxModels];  // [m] where the spawned cars stand, for the "taken" test
    // Warp and teleport.
    bool warpDone = false;
    uint32_t warpedCar = 0;
    bool teleportDone = false;
    // The automatic test.
    M1AutoTest test;
    // What the frame update saw for the test this frame.
    const char* cancelInput = nullptr;  // the plug-in input the player pressed; null none
    float wingRead = -1.0f;             // the sweep's boot-door read-back; -1 none
    // This tick's requests of the test (filled by m1TestStep, carried out by the glue).
    M1Requests requests;
};

// After every settings load: takes the switches and the model list and
// writes the harness's lines (the AutoTest needs-line, "M1 harness on: ...",
// the spawn stopped, the test cancelled) into `lines`.
void m1SettingsChanged(M1Harness& harness, const Settings& settings, M1Requests& lines);

// Starts the automatic test on `car` (the warped car) with "M1 AutoTest
// start: ..." when the preconditions hold, else "M1 SUMMARY NOT RUN: ...".
void m1StartTest(M1AutoTest& test, const M1Observation& seen, uint32_t car, M1Requests& out);

// One tick of a running test: the stage machine, aborts and cancels; writes
// the tick's requests and lines.
void m1TestStep(M1AutoTest& test, const M1Observation& seen, M1Requests& out);

// Ends a running test with "M1 AutoTest cancelled: " + reason (frozen cars
// are let go).
void m1CancelTest(M1AutoTest& test, const char* reason, M1Requests& out);

// The name of the current stage for the status file: "off", "waiting", a
// stage name, "done", "aborted", "cancelled" or "not_run".
const char* m1StatusStage(const M1AutoTest& test);

// Appends a line to the requests (dropped when full).
TextBuilder m1Line(M1Requests& out);

// Splits "a,b, c" into the harness's models (names trimmed, empty ones
// skipped, at most kM1MaxModels).
int32_t m1ParseModels(const char* list, M1Model* models, int32_t capacity);
