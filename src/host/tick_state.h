// The tick's own records: readiness, the live-reload poll, this tick's pause
// and gating flags, the statistics the status file reports, the player and
// the car just left.
#pragma once

#include <cstdint>

#include "base/text.h"

constexpr uint32_t kEventTextBytes = 96;  // lastEvent, lastError, the idle reason
using EventText = FixedText<kEventTextBytes>;

constexpr uint32_t kLiveSerialPollMs = 500;  // [ms] between two reads of [Live] Serial
// [ms] a settings file read before may stay missing or unreadable at live
// reloads (an editor's delete-and-rename save) before the defaults take over.
constexpr uint32_t kSettingsGoneAfterMs = 3000;
// [ms] after a live reload during which the file is read again at each poll
// and reloaded when it changed: a save caught half-written ends up applied whole.
constexpr uint32_t kReloadWatchMs = 3000;
constexpr float kStatusPeriodS = 1.0f;       // [s] of game time between two status files
constexpr float kTimeStoppedBelowS = 0.0001f;  // [s] a shorter frame means time stands still
constexpr float kMinFrameS = 0.001f;         // [s] lower clamp of dt
constexpr float kMaxFrameS = 0.0667f;        // [s] upper clamp of dt
constexpr float kNotANumberFrameS = 1.0f / 30.0f;  // [s] dt when the game's frame time is not a number
constexpr float kFpsSmoothing = 0.05f;       // share of the way the smoothed rate moves per tick

struct LiveReload {
    bool seen = false;       // a first value of [Live] Serial has been read
    int32_t lastSerial = 0;  // the value last seen
    uint32_t lastPollMs = 0;  // [ms, nowMs] of the last read
    bool retryPending = false;  // a reload found no readable file: the settings in force stay, tried again at each poll
    uint32_t missingSinceMs = 0;  // [ms, nowMs] when that reload first found none
    bool watching = false;      // within kReloadWatchMs of the latest reload: a changed file reloads
    uint32_t watchSinceMs = 0;  // [ms, nowMs] of the latest reload
};

struct PauseState {
    bool paused = false;       // pause menu or faded-out screen this tick
    bool timeStopped = false;  // frame time below 0.0001 s this tick
    bool menuGated = false;    // a companion reports the menu open (or not closed when required)
    uint32_t stoppedTicks = 0;  // consecutive paused or time-stopped ticks
    bool controlLost = false;   // player absent or without control (read by the controls)
    bool neutralRelease = false;  // the controls wait for every input to be let go
    bool overlaysSuppressed = false;  // the panel and hints stay off this tick
    bool menuLatch = false;     // the vehicle update's memory of the last tick's menu gating
};

struct TickStatistics {
    float dtS = 0.0f;          // [s] last clamped frame time
    float fps = 0.0f;          // [1/s] smoothed frame rate
    uint32_t ticks = 0;        // running ticks counted
    uint32_t forceCalls = 0;   // APPLY_FORCE_TO_CAR calls in the last running tick
    uint32_t forceCallsMax = 0;  // the largest per-tick force-call count seen
    uint32_t nativeCalls = 0;  // native calls in the last running tick
    uint32_t statusWritesLost = 0;  // status files not written (the previous complete one stayed)
    uint32_t statusOverflows = 0;   // status objects too long for the buffer, written shorter
    bool statusFailing = false;     // the latest status write was lost (said once per run of them)
};

struct PlayerRecord {
    uint32_t playerIndex = 0;  // the Player of CONVERT_INT_TO_PLAYERINDEX
    uint32_t character = 0;    // ped handle; 0 = none
    uint32_t car = 0;          // the supported car the player sits in; 0 = none
    bool driver = false;       // the player drives that car (GET_DRIVER_OF_CAR)
};

// A car just left whose boot door the wing had opened: kept shut for a while.
struct LeftCarWatch {
    uint32_t car = 0;       // 0 = nothing watched
    float watchS = 0.0f;    // [s] the car is still watched
    float retryS = 0.0f;    // [s] until the next door-shut command
};

struct TickState {
    bool ready = false;         // the ready step has run
    bool active = false;        // the ready step found every core native
    bool soundStarted = false;  // the sound engine start has run
    EventText idleReason;       // why the plug-in stays idle; "" while active
    LiveReload live;
    PauseState pause;
    TickStatistics stats;
    float statusCountdownS = 0.0f;  // [s] of game time until the next status file
    uint32_t nowMs = 0;         // [ms] nowMs of this tick
    float dtS = 0.0f;           // [s] this tick's clamped frame time
    bool missionFlag = false;   // GET_MISSION_FLAG this tick
    bool previousMissionFlag = false;
    PlayerRecord player;
    LeftCarWatch leftCar;
};
