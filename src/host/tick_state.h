// The tick's own records: readiness, the live-reload poll, this tick's pause
// and gating flags (PauseState, vehicle/vehicle_context.h), the statistics
// the status file reports, the player (PlayerRecord, likewise) and Kids Drive.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "dynamics/wing.h"
#include "vehicle/vehicle_context.h"

constexpr uint32_t kLiveSerialPollMs = 500;  // [ms] between two reads of [Live] Serial
// [ms] a settings file read before may stay gone at live reloads (an
// editor's delete-and-rename save) before the defaults take over. One that is
// there but cannot be read (held open by another program) never gives them.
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
    bool retryPending = false;  // a read found no usable file: the settings in force stay, tried again at each poll
    // The pending file is there but cannot be read (held open, refused): it
    // is waited for without a time limit, and a [Live] Serial read meanwhile
    // (0 from a file the profile reader cannot open) is not taken.
    bool unreadable = false;
    int32_t failure = 0;          // the SettingsFileFailure said for the pending retry
    uint32_t missingSinceMs = 0;  // [ms, nowMs] when the file was first found gone
    bool watching = false;      // within kReloadWatchMs of the latest reload: a changed file reloads
    uint32_t watchSinceMs = 0;  // [ms, nowMs] of the latest reload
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

struct TickState {
    bool ready = false;         // the ready step has run
    bool soundStarted = false;  // the sound engine was asked to start (once per process)
    bool active = false;        // the ready step found every core native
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
    bool kidsDrive = false;     // Kids Drive is active (companion polling)
};
