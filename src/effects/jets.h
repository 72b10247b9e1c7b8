// Jets, trails, puffs, pops and lights: the car shows its thrust with the
// game's particle effects. Looping effects are scarce in the game's pool, so
// the number of live jets, the start rate and the restarts are limited and a
// refused start is retried; one-shots come only from the verified list.
//
// Once per frame, after the forces are applied: nozzleDemands, then
// jetsStep (which ends with the trails, the puffs and the lights). At the
// pops' place: popsStep and jetSummaryStep. stopAllEffects on leaving the
// car, losing the driver's seat, disarming or the forces stopping.
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "config/settings.h"
#include "dynamics/car_axes.h"
#include "effects/effect_calls.h"
#include "effects/nozzle_demand.h"
#include "effects/one_shot.h"

constexpr uint32_t kStartRingSize = 64;
constexpr int32_t kTrailGroups = 2;  // 0 the boost nozzles, 1 the lift nozzles
constexpr float kLoopRetryS = 0.5f;
constexpr int32_t kJetLinesPerS = 40;

struct JetSlot {
    uint32_t handle = 0;   // 0 = none
    bool running = false;
    bool wanted = false;   // chosen this frame
    float offDelayS = 0.0f;  // [s] a jet below the threshold stays on while above 0
    float demand = 0.0f;     // 0 ... 1
    float ageS = 0.0f;       // [s] since the effect started
    float retryS = 0.0f;     // [s] until a refused start may be tried again
    int32_t reason = kJetReasonNone;
};

struct TrailSlot {
    uint32_t handle = 0;
    bool running = false;
    float offTimerS = 0.0f;  // [s] since the group's last jet stopped
    float retryS = 0.0f;
    float ageS = 0.0f;
};

struct EffectCounters {
    uint32_t starts = 0;
    uint32_t successes = 0;
    uint32_t failures = 0;
    uint32_t restarts = 0;
    uint32_t stops = 0;
    int32_t maxLive = 0;
    uint32_t trails = 0;
    uint32_t trailFailures = 0;
    uint32_t puffs = 0;
    uint32_t puffFailures = 0;
    uint32_t pops = 0;
    uint32_t dustFailures = 0;
};

// The one-shot checks of the settings: they live across car sessions and are
// renewed by every settings load (verifyEffectSettings).
struct EffectChecks {
    OneShotTracker puffs;
    OneShotTracker pops;
    bool puffVerified = false;  // [Thrusters] PuffEffect is set and verified
    bool popVerified = false;   // [Thrusters] PopEffect likewise
};

// JET and TRAIL lines: at most 40 a second, the rest counted.
struct JetLineLimiter {
    int32_t linesThisSecond = 0;
    uint32_t suppressed = 0;
    float timerS = 0.0f;  // [s] into the current second
};

// The effects of one car session.
struct EffectsState {
    double sessionTimeS = 0.0;  // [s]
    JetSlot jets[kNozzleCount];
    TrailSlot trails[kTrailGroups];
    double startTimes[kStartRingSize] = {};  // [s] session times of the last 64 starts
    uint32_t startsRecorded = 0;
    float puffDistanceM = 0.0f;
    float puffTokens = 0.0f;
    float lightTimerS = 0.0f;   // [s] until the hour is asked again
    int32_t hour = 12;          // the game's hour as last asked
    float popCooldownS = 0.0f;  // [s] the pop's lifetime after a pop
    bool popPending = false;    // a hop's pop timer is running
    JetLineLimiter lines;
    EffectCounters session;
    EffectCounters window;      // since the last summary line
    float summaryTimerS = 0.0f;
    float puffWindowS = 0.0f;   // [s] into the current second of puff counting
    uint32_t puffsThisSecond = 0;
    uint32_t puffsLastSecond = 0;
};

// What the jets read in one frame.
struct EffectsFrame {
    const Settings* settings = nullptr;
    float dt = 0.0f;            // [s]
    Vec3 position;              // [m] the car's origin, world
    CarAxes axes;
    float speedMps = 0.0f;
    bool groundValid = false;
    float groundZ = 0.0f;       // [m]
    bool carValid = false;      // the car was sampled this frame
    bool switchPlatform = false;
    bool allowStarts = false;   // new effects may start
    bool jetsAvailable = false;   // feature groups
    bool puffsAvailable = false;
    bool lightsAvailable = false;
    JetInputs inputs;
    NozzleDemand demands[kNozzleCount];  // nozzleDemands of `inputs`
};

// ---- per frame ----

void jetsStep(EffectsState& state, EffectChecks& checks, const EffectsFrame& frame, const EffectCalls& calls,
              const EffectLog& log);
// The trails follow the running jets; called at the end of jetsStep.
void trailsStep(EffectsState& state, const EffectsFrame& frame, const EffectCalls& calls, const EffectLog& log);
// The hop's pop, once its timer (`popTimerS` of the flight state) runs out.
void popsStep(EffectsState& state, EffectChecks& checks, const EffectsFrame& frame, float popTimerS,
              const EffectCalls& calls, const EffectLog& log);
// The periodic "JETS ..." line with [Debug] LogJets.
void jetSummaryStep(EffectsState& state, const Settings& settings, float dt, const EffectLog& log);

// Stops every jet and trail (STOP_PTFX when `callGame`: the car exists and
// group "jets" is available) with their "JET- " and "TRAIL- " lines marked
// " (exit)"; at the end of the session also the session summary.
void stopAllEffects(EffectsState& state, const Settings& settings, bool callGame, bool endOfSession,
                    const EffectCalls& calls, const EffectLog& log);

// A settings load: re-verifies [Thrusters] PuffEffect and PopEffect and
// clears the refusal trackers.
void verifyEffectSettings(EffectChecks& checks, const Settings& settings, const EffectLog& log);

// ---- what the status file and the pictures read ----

int32_t liveJetCount(const EffectsState& state);
// The nozzles chosen in the last frame (running or waiting for a start).
int32_t wantedJetCount(const EffectsState& state);
int32_t liveTrailCount(const EffectsState& state);
// The car-frame point where nozzle n's jet starts [m].
Vec3 jetExitPoint(const Nozzle& nozzle, const Settings& settings);
Vec3 carPointToWorld(const Vec3& position, const CarAxes& axes, const Vec3& carPoint);
Vec3 carDirectionToWorld(const CarAxes& axes, const Vec3& carDirection);
