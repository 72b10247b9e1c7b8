// The building proximity guard: while the car holds a hover with no pilot
// input, two coarse box queries look for a building a short way ahead along
// the horizontal travel and just above the roof; when one is found, the
// part of the predicted velocity that points into it is cancelled within
// the frame's remaining budget. It knows buildings only and guarantees
// nothing; it never pushes the car away from a building.
#pragma once

#include <cstdint>

#include "base/vec3.h"

struct CarKinematics;
struct ForceAccumulator;
struct FrameControls;
struct Settings;

// The outcome of the last frame, as the status file reports it.
enum BuildingGuardState : int32_t {
    kGuardOff = 0,            // [Obstacle] BuildingProximity is off
    kGuardNotApplicable = 1,  // no grant, no car, on the ground, a maneuver, or not hovering
    kGuardPilotInput = 2,     // a pending LB action, or a stick or trigger in use
    kGuardNoData = 3,         // no area query, an unusable sample, or the car not upright
    kGuardWaiting = 4,        // no usable sample this frame
    kGuardClear = 5,          // sampled, nothing found
    kGuardFound = 6,          // sampled, a building ahead or overhead
    kGuardCorrected = 7,      // a correction went into the accumulator
};

struct BuildingProximityGuard {
    int32_t state = kGuardNotApplicable;  // BuildingGuardState of the last frame
    uint32_t sampleTimeMs = 0;            // nowMs when the held sample was taken
    uint32_t sampleCar = 0;               // the car the held sample belongs to (0 = none)
    uint32_t queriesThisTick = 0;         // area queries issued in the current frame
    uint32_t queriesTotal = 0;            // area queries issued since the process started
    bool fresh = false;                   // a sample is held
    bool queried = false;                 // a sample was taken at least once; never cleared
    bool forwardFound = false;            // the held sample found a building ahead
    bool overheadFound = false;           // the held sample found a building overhead
    Vec3 samplePosition;                  // [m] world, car position at the sample
    Vec3 sampleDirection;                 // world unit vector, z = 0: travel direction at the sample
    Vec3 correction;                      // [m/s] world, the change produced this frame
    float probeReachM = 0.0f;             // [m] how far ahead the last forward box reached
};

// One box query: low and high corners in world metres; true when the game
// reports the box occupied by a building.
struct AreaQuery {
    bool (*occupied)(void* context, const Vec3& low, const Vec3& high) = nullptr;
    void* context = nullptr;
};

struct BuildingGuardInputs {
    const Settings* settings = nullptr;
    const CarKinematics* car = nullptr;
    int32_t flightMode = 0;           // FlightMode
    bool maneuverRunning = false;     // a flip, a levelling or a righting runs
    const FrameControls* controls = nullptr;
    bool lbActionPending = false;     // an LB action of this frame is still pending
    bool grant = false;               // armed, driving, controls taken, no Kids Drive, no mission, not in water ...
    uint32_t carHandle = 0;
    uint32_t nowMs = 0;
    const AreaQuery* query = nullptr; // null when the natives or the "building-proximity" group are missing
    ForceAccumulator* forces = nullptr;
};

// Once per frame, before applyForces. Its only effects are on the record
// and, in state 7, one world-frame linear change on the accumulator.
void buildingGuardStep(BuildingProximityGuard& guard, const BuildingGuardInputs& inputs);

// A tick without a car session, or a paused or time-stopped tick: state 1,
// the sample dropped, this tick's queries and the correction 0.
void resetBuildingGuard(BuildingProximityGuard& guard);
