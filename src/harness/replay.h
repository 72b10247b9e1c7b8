// Replay scenarios: a request-driven test that feeds synthetic input into the
// plug-in's own input path instead of the player's keys and pad, runs one of
// seven fixed scenarios on the current car and watches which flight-mode
// transitions happen. Every report says that no physical controller was
// tested ("physical-controller=UNVERIFIED"). The real input takes over again
// on the frame after any stop.
//
// Transition bits of the observed and required masks:
//   0 GROUND->HOP             1 HOP->FLIGHT          2 FLIGHT->LANDING
//   3 LANDING->GROUND         4 FLIGHT->FREEFALL     5 GROUND->HOP at 8 m/s or more
//   6 out of the water by the rescue: its lift began, or FLIGHT entered from the water
//                                                     7 a kick-flip from the ground
//   8 FREEFALL->CATCH         9 out of CATCH, not falling again (the catch held the car)
//   10 the car out of the water
//   11..14 the travel phases of scenario 7: first steady, forward and up,
//          second steady with reverse and down, heading change with the
//          steered displacement.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/vec3.h"
#include "input/frame_input.h"

struct CarKinematics;
struct Settings;

enum ReplayRunState : int32_t {
    kReplayIdle = 0,
    kReplayRunning = 1,
    kReplayPassed = 2,
    kReplayFailed = 3,    // the deadline, the frame budget or a travel failure
    kReplayRefused = 4,
    kReplayStopped = 5,   // a stop reason while running
};

constexpr uint32_t kReplayLineBytes = 384;
constexpr int32_t kReplayLineCapacity = 3;

// What the glue hands the request check: the request's world as it is now.
struct ReplayRequestView {
    uint32_t car = 0;          // the session's car; 0 none
    uint32_t ped = 0;          // the player's character
    uint32_t carModel = 0;     // GET_CAR_MODEL of the car
    uint32_t requestModel = 0; // GET_HASH_KEY of [Replay] Model
    uint32_t session = 0;      // the session's serial
    bool driving = false;
    bool armed = false;
    bool menuGated = false;
    bool missionCar = false;
    bool exitInProgress = false;
    bool kidsDrive = false;
    bool harnessOwnsCar = false;      // the M1 test or a calibration runs
    bool inputSampling = false;       // the platform samples input
    bool nativesReady = false;        // the force and frame groups are there
    bool inWater = false;
    bool rescueRunning = false;
    int32_t mode = 0;                 // FlightMode
    float gasAmount = 0.0f;           // [units] 0..100
    bool gasLocked = false;           // the tank ran dry and has not refilled to [Gas] Unlock
    const CarKinematics* kinematics = nullptr;  // this frame's car sample
};

struct ReplayTravel {
    uint32_t stage = 0;        // 0 not started, 1..6 the phases, 7 done
    float forwardM = 0.0f, upM = 0.0f, reverseM = 0.0f, downM = 0.0f;
    float turnDeg = 0.0f, turnForwardM = 0.0f, turnLateralM = 0.0f;
    float quietSeconds = 0.0f;
    // Phase memory.
    uint32_t phaseStartMs = 0;
    Vec3 phaseStart;          // [m] position at the phase's start
    float phaseHeadingRad = 0.0f;
    float steadyS = 0.0f;     // [s] steady so far in a steady phase
};

struct ReplayState {
    int32_t lastSerial = 0;   // the last request handled
    int32_t serial = 0;
    int32_t scenario = 0;
    int32_t state = kReplayIdle;
    const char* reason = "";
    uint32_t car = 0, ped = 0, modelHash = 0, session = 0;
    FixedText<32> model;      // [Replay] Model as the request named it
    uint32_t startMs = 0;
    uint32_t lastFrameMs = 0;
    uint32_t frames = 0;
    uint32_t observed = 0;
    uint32_t required = 0;
    uint32_t soundGates = 0;
    uint32_t keys = 0;        // the synthetic keys of the last frame
    int32_t previousMode = 0;
    bool startedInWater = false;
    ReplayTravel travel;
    ReplayHook hook{};        // what the frame input step is handed (filled by the glue)
    // Lines of this frame, for the glue to log.
    FixedText<kReplayLineBytes> lines[kReplayLineCapacity];
    int32_t lineCount = 0;
};

inline bool replayRunning(const ReplayState& state) { return state.state == kReplayRunning; }

// The required transition mask of a scenario (0 outside 1..7).
uint32_t replayRequiredMask(int32_t scenario);

// A new [Replay] RequestSerial: stops a running replay, then accepts or
// refuses the request with its reason. Nothing without a new serial.
void replayRequestStep(ReplayState& state, const Settings& settings, const ReplayRequestView& view, uint32_t nowMs);

// The frame's synthetic input while a replay runs; false (the real input
// goes on) when none runs. `physicalActive` is the frame's real input in
// use: it stops the replay ("physical-input") instead.
bool replayOfferFrame(ReplayState& state, uint32_t nowMs, bool physicalActive, InputSnapshot* out);

// After the frame's dynamics: the mode transitions, the travel phases, the
// deadline, the frame budget and the stops of a running replay.
struct ReplayFrameView {
    const CarKinematics& car;
    int32_t mode = 0;
    bool kickFlip = false;     // the frame's flight events
    bool rescueLift = false;   // the water rescue began lifting the car out this frame
    bool inWater = false;
    uint32_t session = 0;
    uint32_t carHandle = 0;
    int32_t settingsScenario = 0;
    // The request as the settings name it now: a reload may change it.
    uint32_t settingsCar = 0;
    uint32_t settingsPed = 0;
    const char* settingsModel = "";
    bool settingsOptIn = true;     // [Replay] Enabled and ClearanceConfirmed
    uint32_t soundGates = 0;
};
void replayFrameStep(ReplayState& state, const ReplayFrameView& view, uint32_t nowMs);

// A new request that cannot run (no driver, no control) is consumed and
// reported refused with the reason. Nothing without a new serial.
void replayCancelRequest(ReplayState& state, const Settings& settings, const char* reason);

// Stops a running replay (and cancels nothing else) with the reason.
void replayStop(ReplayState& state, const char* reason);

// The replay texts, declared once.
namespace replay_text {
inline constexpr const char* kDriverLost = "driver-or-control-lost";
inline constexpr const char* kNoCar = "no-current-supported-car";
inline constexpr const char* kPause = "pause-or-fade";
inline constexpr const char* kTimeStopped = "time-stopped";
}  // namespace replay_text
