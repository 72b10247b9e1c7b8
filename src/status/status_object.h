// The status object of "Skyvette.status.json": one snapshot of the values
// every subsystem publishes, and its rendering as one JSON object with every
// member in a fixed order and number format.
//
// The snapshot is plain data. A subsystem that is not built leaves its
// members at their defaults, which render as 0, false, "" or null with the
// member's type. Texts are borrowed: they must stay valid until rendered.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/vec3.h"
#include "status/state_word.h"

// Room for the whole object; the rendering never writes past it.
constexpr uint32_t kStatusBufferBytes = 8194;
constexpr uint32_t kStatusSpawnedMax = 4;

// Three-valued truth: null while unknown.
enum class StatusTristate : uint8_t { Unknown, False, True };

struct StatusWing {
    const char* mode = "AUTO";  // "AUTO", "DOWNFORCE", "AIRBRAKE" or "STOWED"
    float deg = 0.0f;           // [deg] commanded wing angle
    float ratio = 0.0f;         // commanded boot-door ratio 0..1
    float readback = 0.0f;      // door ratio read back from the game
};

struct StatusSpawned {
    const char* model = "";  // model name the harness spawned
    uint32_t handle = 0;     // car handle
    StatusTristate inCdImage = StatusTristate::Unknown;
};

struct StatusSound {
    bool ready = false;
    uint32_t loaded = 0;  // sounds loaded; 0 while the engine is not ready
    uint32_t failed = 0;  // sounds that failed to load; 0 while not ready
    uint32_t gateMask = 0;
    uint32_t stopsPending = 0;
    int32_t camSource = 0;
};

// The companions' menu state of this tick and the tick's gating flags.
struct StatusMenu {
    uint32_t state = 0;  // 0 unknown, 1 closed, 2 open
    uint32_t sources = 0;
    uint32_t capabilities = 0;
    uint32_t hostRaw = 0;
    uint32_t heritageRaw = 0;
    uint32_t expectedMask = 0;
    uint32_t helmRaw = 0;
    uint32_t switchRaw = 0;
    uint32_t hushRaw = 0;
    const char* reason = "";
    bool heritageLoaded = false;
    bool heritageSupported = false;
    bool required = false;  // [Rules] RequireHostMenuState
    bool blocking = false;  // this tick is menu-gated
    bool knownOpen = false;
    bool controlLost = false;
    bool neutralPending = false;
    bool overlaysSuppressed = false;
};

struct StatusBuildingProximity {
    bool enabled = false;  // [Obstacle] BuildingProximity
    int32_t state = 0;
    bool fresh = false;
    bool forward = false;
    bool overhead = false;
    uint32_t queriesThisTick = 0;
    uint32_t queriesTotal = 0;
    float probeReachM = 0.0f;   // [m]
    int32_t sampleAgeMs = -1;   // [ms] age of the held sample; -1 without one
    Vec3 correctionWorld;       // [m/s] world frame
};

struct StatusReplay {
    int32_t state = 0;
    int32_t serial = 0;
    int32_t scenario = 0;
    const char* reason = "";
    uint32_t observed = 0;
    uint32_t required = 0;
    uint32_t frames = 0;
    uint32_t car = 0;
    uint32_t ped = 0;
    uint32_t modelHash = 0;
    uint32_t session = 0;
    uint32_t keys = 0;
    uint32_t soundGates = 0;
};

// Rendered only while the replay scenario is 7.
struct StatusReplayTravel {
    bool present = false;
    uint32_t stage = 0;
    float forwardM = 0.0f;
    float upM = 0.0f;
    float reverseM = 0.0f;
    float downM = 0.0f;
    float turnDeg = 0.0f;
    float turnForwardM = 0.0f;
    float turnLateralM = 0.0f;
    float quietSeconds = 0.0f;
};

struct StatusBoarding {
    bool validationRequested = false;  // [Boarding] Validation
    bool requestAccepted = false;
    int32_t requestSerial = 0;
    uint32_t maxPassengers = 0;
    int32_t ped = 0;   // [Boarding] Ped
    int32_t car = 0;   // [Boarding] Car
    int32_t seat = 0;  // [Boarding] Seat
    uint32_t testedModelHash = 0;
    const char* refusal = "";
    float lastDoorRatio = 0.0f;
    bool lastSeatedExact = false;
    bool validationConsumed = false;
    int32_t routeMode = 0;
    uint32_t missingNatives = 0;  // the boarding table's missing count
    int32_t phase = 0;
    int32_t result = 0;
    // A fresh check of the door and seat, rendered only while a validation runs.
    bool validationRunning = false;
    float actualRatio = 0.0f;
    bool outsideSweep = false;
    bool closeSafe = false;
    bool seatFree = false;
    bool seatedExact = false;
    bool intentValid = false;
};

// What the plug-in's own files lost, rendered as "faults" at the end of stage one.
struct StatusFaults {
    uint32_t logLinesLost = 0;      // log lines never written whole since the attach
    uint32_t statusWritesLost = 0;  // earlier status files not written (the previous complete one stayed)
    uint32_t statusOverflows = 0;   // status objects (this one included) too long for the buffer
};

// How much of the object fitted its buffer.
enum class StatusFit : uint8_t {
    kWhole,         // both stages
    kStageOneOnly,  // stage two did not fit and was left out
    kShortObject,   // stage one did not fit: only "build", "platform", "timeMs" and "faults"
    kNothing,       // not even that fitted: the text is empty
};

struct StatusSnapshot {
    // Stage one.
    const char* build = "";
    const char* platform = "";  // "switch" or "helm"
    uint32_t timeMs = 0;        // [ms] nowMs of the writing tick
    bool inCar = false;
    bool playerDrives = false;
    bool armed = false;
    bool kids = false;
    bool mission = false;
    bool calibrating = false;
    const char* mode = "GROUND";  // FlightMode name
    const char* flip = "none";    // "SPIN", "LEVEL", "RIGHTING" or "none"
    float speedKmh = 0.0f;        // [km/h]
    Vec3 vLocal;                  // [m/s] car frame
    Vec3 pos;                     // [m] world
    float height = 0.0f;          // [m] above ground
    float upZ = 0.0f;             // world z of the car's up axis
    bool onGround = false;
    float downforceG = 0.0f;      // [g]
    StatusWing wing;
    float gas = 0.0f;             // gas level
    bool gasLocked = false;
    uint32_t forceCalls = 0;
    uint32_t forceCallsMax = 0;
    uint32_t nativeCalls = 0;
    float fps = 0.0f;             // [1/s] smoothed
    float dt = 0.0f;              // [s] last clamped frame time
    int32_t jets = 0;             // nozzles chosen in the last frame, running or waiting for a start
    int32_t puffsPerS = 0;
    uint32_t jetStart = 0;
    uint32_t jetOk = 0;
    uint32_t jetFail = 0;
    uint32_t jetRestart = 0;
    int32_t jetLive = 0;          // jet effects running on the car now
    int32_t trails = 0;
    uint32_t puffFail = 0;
    float burstPending = 0.0f;    // [s]
    uint32_t missingGroups = 0;
    uint32_t missingNatives = 0;
    const char* lastEvent = "";
    const char* lastError = "";
    const char* stage = "off";
    float stageSeconds = 0.0f;    // [s] in the current harness stage
    StatusSpawned spawned[kStatusSpawnedMax];
    uint32_t spawnedCount = 0;
    float doorRatio = -1.0f;      // last boot-door ratio read; null below -0.5
    StatusFaults faults;

    // Stage two.
    int32_t blastCars = 0;  // cars pushed in the last whole second
    int32_t blastPeds = 0;  // pedestrians knocked over in the last whole second
    const char* api = "";   // the SV_GetState string
    char apiText[kStateStringBytes] = {};  // where the snapshot renders it
    const char* audio = ""; // game audio alias state word
    StatusSound sound;
    const char* waterMode = "";   // "AUTO", "BUTTON" or "OFF"
    const char* waterPhase = "";  // rescue phase name
    bool driftEnabled = false;
    bool driftActive = false;
    bool driftDonut = false;
    StatusMenu menu;
    StatusBuildingProximity buildingProximity;
    StatusReplay replay;
    StatusReplayTravel replayTravel;
    int32_t boardingGate = -1;  // -1 without a boarding adapter
    StatusBoarding boarding;
};

// Renders the object into `buffer` (kStatusBufferBytes or fewer) and returns
// its length. The result is always one complete object ending in "}" and LF,
// or empty: when stage two does not fit, the text is cut back to stage one;
// when stage one does not fit either, a short object takes its place. `fit`
// (when given) says which.
uint32_t renderStatusObject(const StatusSnapshot& snapshot, char* buffer, uint32_t capacity,
                            StatusFit* fit = nullptr);
