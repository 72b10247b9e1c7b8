// The blast: the running jets push what they blow on. At an interval of at
// most a second the jets become a few rays; points along each ray and on the
// ground under the lift jets are probed for the nearest car and pedestrian;
// cars are pushed and pedestrians knocked over, weaker with distance. Ground
// dust rises under the lift jets. One blast makes at most twelve game calls.
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "config/settings.h"
#include "dynamics/car_axes.h"
#include "dynamics/vehicle_frame.h"
#include "effects/nozzle_demand.h"
#include "effects/one_shot.h"

constexpr int32_t kMaxBlastRays = 10;
constexpr int32_t kMaxBlastProbes = 60;
constexpr int32_t kBlastMassCacheSize = 8;
constexpr int32_t kBlastKnockedSize = 8;
constexpr int32_t kBlastSeenSize = 16;
constexpr int32_t kBlastCallBudget = 12;
constexpr float kBlastDefaultMassKg = 1500.0f;

// The game calls of the blast, filled by the frame update's glue with the
// blast natives and by tests with a small world. A call whose native is
// missing answers 0 (no car, no pedestrian) or leaves the position at the
// world origin and the mass unanswered.
struct BlastWorld {
    void* context = nullptr;
    uint32_t (*closestCar)(void* context, const Vec3& at, float radius, bool inMission) = nullptr;
    uint32_t (*closestPed)(void* context, const Vec3& at, float radius) = nullptr;
    Vec3 (*carPosition)(void* context, uint32_t car) = nullptr;
    Vec3 (*pedPosition)(void* context, uint32_t ped) = nullptr;
    float (*carMass)(void* context, uint32_t car) = nullptr;  // [kg]; NaN when not answered
    void (*pushCar)(void* context, uint32_t car, const Vec3& changeMps) = nullptr;  // world axes
    void (*ragdoll)(void* context, uint32_t ped) = nullptr;
    void (*pushPed)(void* context, uint32_t ped, const Vec3& changeMps) = nullptr;
    bool (*triggerDust)(void* context, const char* effect, const Vec3& at) = nullptr;
};

enum BlastRole : int32_t { kBlastRoleBoost = 0, kBlastRoleLift = 1, kBlastRoleLateral = 2 };

struct BlastRay {
    int32_t role = kBlastRoleBoost;
    Vec3 origin;     // [m] world
    Vec3 direction;  // world unit vector
    float weight = 0.0f;  // 0 ... 1.2
    bool groundHit = false;
    float groundDistanceM = 0.0f;  // [m] along the ray to the ground
    Vec3 groundPoint;
};

struct BlastProbe {
    Vec3 point;
    float radiusM = 0.0f;
    float distanceM = 0.0f;  // the sample distance, or the ray's distance to the ground
    int32_t ray = 0;
    bool pedestrian = false;
    bool ground = false;     // under a lift jet, on the ground
};

struct BlastFrameInput {
    const Settings* settings = nullptr;
    float dt = 0.0f;
    bool carValid = false;
    Vec3 position;          // [m] the player's car
    CarAxes axes;
    bool groundValid = false;
    float groundZ = 0.0f;
    NozzleDemand demands[kNozzleCount];  // this frame's nozzle demands
    uint32_t playerCar = 0;
    uint32_t playerCharacter = 0;
    bool allowed = false;       // natives ready, armed, driving, sampled, forces active, no Kids Drive, no exit
    bool nativesResolved = false;  // the blast table is resolved and group "blast" available
    bool inMission = false;
    bool massLookups = false;   // group "info"
    bool dustAllowed = false;   // group "puffs" and [Features] Vapor
    bool dustByMode = false;    // a flight mode, a manoeuvre or the armed catch
    bool switchPlatform = false;
};

struct BlastMassEntry {
    uint32_t car = 0;
    float massKg = 0.0f;
    float ageS = 0.0f;
};

struct BlastKnockedEntry {
    uint32_t ped = 0;
    float ageS = 0.0f;
};

// Kept for the life of the module; resetBlast at a session's start and end.
struct BlastState {
    float sinceLastS = 60.0f;  // [s] since the last blast, at most 60
    bool idle = true;          // some frame could not blast
    uint32_t blastCount = 0;   // also where the ray rotation starts
    float dustCooldownS = 0.0f;
    OneShotTracker dust;
    bool dustVerified = false;  // [Blast] DustEffect is set and verified
    BlastMassEntry masses[kBlastMassCacheSize];
    BlastKnockedEntry knocked[kBlastKnockedSize];
    uint32_t seenCars[kBlastSeenSize] = {};
    uint32_t seenPeds[kBlastSeenSize] = {};
    int32_t seenCarCount = 0;
    int32_t seenPedCount = 0;
    BlastRay rays[kMaxBlastRays];
    int32_t rayCount = 0;
    float windowS = 0.0f;      // [s] into the current second
    int32_t windowCars = 0;    // pushed in the current second
    int32_t windowPeds = 0;
    int32_t lastSecondCars = 0;  // pushed in the last whole second
    int32_t lastSecondPeds = 0;
    uint32_t totalCars = 0;
    uint32_t totalPeds = 0;
    uint32_t probes = 0;
    int32_t lastCalls = 0;     // game calls of the last blast
    int32_t maxCalls = 0;
    uint32_t dustAttempts = 0;  // moved into the effect summaries by the frame update
    uint32_t dustFailures = 0;
    uint32_t dustTriggers = 0;
    bool loggedFirstPush = false;
    bool loggedFirstKnock = false;
    bool loggedFirstDust = false;
};

// Every frame after the jets; the pushes of the frame go to outcome.blastImpacts.
void blastStep(BlastState& state, const BlastFrameInput& in, const BlastWorld& world, VehicleFrameOutcome& outcome,
               const EffectLog& log);
// Start and end of a car session, and "blast:off".
void resetBlast(BlastState& state);
// A settings load: re-verifies [Blast] DustEffect and clears the dust tracker.
void verifyBlastSettings(BlastState& state, const Settings& settings, const EffectLog& log);

// The rays of the running jets (kept in state.rays); exposed for the pictures.
int32_t buildBlastRays(BlastState& state, const BlastFrameInput& in);
