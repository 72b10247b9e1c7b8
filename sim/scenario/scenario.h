// A scenario: a timeline of inputs and world events run frame by frame at
// its frame timing, a per-frame tick (the scripts: the plug-in's tick, or a
// test's stand-in), and checks on the world, the screen, the flight mode and
// (through hooks) the log and the status file.
//
//   "at 1.20 s press E, at 1.32 s release it; expect mode FLIGHT within
//    0.5 s and the car 2.3 to 2.7 m above its start" is
//
//   events: keyDown(1.20f, 'E'), keyUp(1.32f, 'E')
//   checks: {"flight", CheckSubject::FlightMode, CheckWhen::Sometime, 1.32f, 1.82f, kFlight},
//           {"climb", CheckSubject::HeightAboveStart, CheckWhen::AtEnd, 0, 0, 0, 2.3f, 2.7f}
#pragma once

#include <cstdint>

#include "sim/scenario/timeline.h"
#include "sim/scenario/track.h"
#include "base/text.h"

namespace sim {

constexpr uint32_t kMaxScenarioChecks = 32;

enum class CheckSubject : uint8_t {
    FlightMode,         // the hooks' flight mode equals `value`
    HeightAboveStart,   // [m] the car's origin above where it began, within low … high
    HeightAboveGround,  // [m] the track's height, within low … high
    Speed,              // [m/s] within low … high
    InAir,              // IS_CAR_IN_AIR_PROPER equals value != 0
    OnAllWheels,        // IS_VEHICLE_ON_ALL_WHEELS equals value != 0
    ScreenText,         // a text drawn this frame contains `text`
    MessageText,        // the game's message line shows a text containing `text`
    // A line containing `text` was logged within the window (with the
    // logCount hook), or the log holds one (with logContains alone, and AtEnd).
    LogText,
    StatusText,         // the status file contains `text` (hooks)
};

enum class CheckWhen : uint8_t {
    Sometime,  // on some frame ending within fromS … toS
    Always,    // on every frame ending within fromS … toS
    AtEnd,     // on the last frame
};

struct ScenarioCheck {
    const char* label;
    CheckSubject subject;
    CheckWhen when;
    float fromS, toS;    // [s] the window
    int32_t value;       // mode or truth value
    float low, high;     // bounds of a measured value
    const char* text;    // fragment of a text subject
};

struct Scenario {
    const char* name;
    float durationS;
    FrameTiming timing;
    const TimelineEvent* events;  // in time order
    uint32_t eventCount;
    const ScenarioCheck* checks;
    uint32_t checkCount;
};

// What the runner asks of whoever runs the scripts. Every hook may be null.
struct ScenarioHooks {
    void* context = nullptr;
    // Called once per frame after the world has stepped, as the game runs its
    // scripts; `frameS` is the real frame time.
    void (*tick)(void* context, World& world, float frameS) = nullptr;
    int32_t (*flightMode)(void* context) = nullptr;  // -1 when unknown
    bool (*logContains)(void* context, const char* text) = nullptr;
    // Lines logged so far that contain `text`; lets a LogText check see the
    // lines of its own window.
    uint32_t (*logCount)(void* context, const char* text) = nullptr;
    bool (*statusContains)(void* context, const char* text) = nullptr;
    // [%] the plug-in's gas level after the tick; NaN when unknown.
    float (*gasPercent)(void* context) = nullptr;
    // The water rescue's phase after the tick, by the name the status file
    // gives it ("IDLE", "POP", ...); null when unknown.
    const char* (*rescuePhase)(void* context) = nullptr;
};

struct CheckOutcome {
    bool passed = false;
    bool skipped = false;  // nothing answers the subject (no flight mode, log or status hook); not counted
    bool decided = false;  // passed or failed for good before the end
    float atS = 0.0f;      // when it was decided
    float lastValue = 0.0f;  // the measured value on the last frame in the window
    bool windowReached = false;
    uint32_t logLinesBefore = 0;  // LogText with logCount: matching lines logged before the window
};

enum class ScenarioStop : uint8_t { Completed, NoCar, EventsOutOfOrder, TooManyChecks };

struct ScenarioResult {
    ScenarioStop stop = ScenarioStop::Completed;
    uint32_t frames = 0;
    float endS = 0.0f;  // [s] scenario time at the end
    Vec3 startPosition;  // [m] the car's origin when the scenario began
    // The car the scenario follows: the player's when it began, else the car
    // nearest to him (the one he is about to get into).
    uint32_t carHandle = 0;
    CheckOutcome checks[kMaxScenarioChecks];
    bool passed = false;  // completed and every check passed or was skipped
};

// Runs the scenario on the world as it is (the caller sets up the ground,
// the car and the player). The track may be null. A check whose subject no
// hook answers (FlightMode without flightMode, LogText without logContains or logCount,
// StatusText without statusContains) is skipped.
void runScenario(World& world, const Scenario& scenario, const ScenarioHooks& hooks, TrackRecorder* track,
                 ScenarioResult& result);

// One line about a check: "PASS flight (FlightMode Sometime 1.32 … 1.82 s) at 1.40 s",
// "FAIL ...", or "SKIP ...: nothing answers FlightMode".
void describeCheck(const Scenario& scenario, const ScenarioResult& result, uint32_t index, TextBuilder& out);

// ---- Checks in a line each ----
//
//   expectMode("flies", kModeFlight, within(1.32f, 1.82f))
//   expectHeightAboveStart("climbs", 2.3f, 2.7f, atEnd())
//   expectLog("lands", "Landed", within(8.0f, 12.0f))

struct CheckWindow {
    CheckWhen when;
    float fromS, toS;  // [s]
};
inline CheckWindow within(float fromS, float toS) { return {CheckWhen::Sometime, fromS, toS}; }
inline CheckWindow throughout(float fromS, float toS) { return {CheckWhen::Always, fromS, toS}; }
inline CheckWindow atEnd() { return {CheckWhen::AtEnd, 0.0f, 0.0f}; }
inline CheckWindow anytime() { return {CheckWhen::Sometime, 0.0f, 1e9f}; }

inline ScenarioCheck expectMode(const char* label, int32_t mode, CheckWindow w) {
    return {label, CheckSubject::FlightMode, w.when, w.fromS, w.toS, mode, 0.0f, 0.0f, nullptr};
}
inline ScenarioCheck expectHeightAboveStart(const char* label, float lowM, float highM, CheckWindow w) {
    return {label, CheckSubject::HeightAboveStart, w.when, w.fromS, w.toS, 0, lowM, highM, nullptr};
}
inline ScenarioCheck expectHeightAboveGround(const char* label, float lowM, float highM, CheckWindow w) {
    return {label, CheckSubject::HeightAboveGround, w.when, w.fromS, w.toS, 0, lowM, highM, nullptr};
}
inline ScenarioCheck expectSpeed(const char* label, float lowMps, float highMps, CheckWindow w) {
    return {label, CheckSubject::Speed, w.when, w.fromS, w.toS, 0, lowMps, highMps, nullptr};
}
inline ScenarioCheck expectInAir(const char* label, bool inAir, CheckWindow w) {
    return {label, CheckSubject::InAir, w.when, w.fromS, w.toS, inAir ? 1 : 0, 0.0f, 0.0f, nullptr};
}
inline ScenarioCheck expectOnAllWheels(const char* label, bool onAllWheels, CheckWindow w) {
    return {label, CheckSubject::OnAllWheels, w.when, w.fromS, w.toS, onAllWheels ? 1 : 0, 0.0f, 0.0f, nullptr};
}
inline ScenarioCheck expectScreenText(const char* label, const char* text, CheckWindow w) {
    return {label, CheckSubject::ScreenText, w.when, w.fromS, w.toS, 0, 0.0f, 0.0f, text};
}
inline ScenarioCheck expectMessage(const char* label, const char* text, CheckWindow w) {
    return {label, CheckSubject::MessageText, w.when, w.fromS, w.toS, 0, 0.0f, 0.0f, text};
}
inline ScenarioCheck expectLog(const char* label, const char* text, CheckWindow w) {
    return {label, CheckSubject::LogText, w.when, w.fromS, w.toS, 0, 0.0f, 0.0f, text};
}
inline ScenarioCheck expectStatus(const char* label, const char* text, CheckWindow w) {
    return {label, CheckSubject::StatusText, w.when, w.fromS, w.toS, 0, 0.0f, 0.0f, text};
}

}  // namespace sim
