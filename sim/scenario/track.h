// The track of the player's car over a scenario, one sample per frame, in a
// sample array the caller owns; written out as CSV (track_csv.h) and drawn as
// an SVG picture of height, speed and mode over time (track_svg.h).
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/vec3.h"
#include "sim/world.h"

namespace sim {

struct TrackSample {
    float timeS;       // [s] since the scenario began, at the end of the frame
    Vec3 position;     // [m] the car's origin
    Vec3 velocity;     // [m/s] world
    float speedMps;    // [m/s] |velocity|
    float heightM;     // [m] above its resting height over the ground below
    int32_t mode;      // the plug-in's flight mode, -1 when unknown
    bool inAir;        // IS_CAR_IN_AIR_PROPER
    uint8_t liveLoops; // looping effects on the car (jets and trails)
    uint32_t loopLanes;  // bit n: a looping effect sits at the recorder's lane point n
    float gasPct;      // [%] the plug-in's gas level; NaN when unknown
    int8_t rescuePhase;  // index into the recorder's rescuePhases, -1 when unknown
};

constexpr uint32_t kMaxTrackLanes = 16;
constexpr uint32_t kMaxRescuePhaseNames = 12;
constexpr uint32_t kRescuePhaseNameBytes = 16;

struct TrackRecorder {
    TrackSample* samples = nullptr;  // caller-owned
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t dropped = 0;  // samples that did not fit
    // Car-frame points where looping effects sit (the nozzles' jet exits),
    // with their names, for the picture's lanes; none: only the count is drawn.
    const Vec3* lanePoints = nullptr;
    const char* const* laneNames = nullptr;
    uint32_t laneCount = 0;
    // The water rescue's phases by the names the plug-in publishes them
    // under (its status file's "water" "phase"), in the order first seen.
    FixedText<kRescuePhaseNameBytes> rescuePhases[kMaxRescuePhaseNames] = {};
    uint32_t rescuePhaseCount = 0;
};

// The sample of a car at `timeS`; false (nothing recorded) when it is gone.
bool recordTrackSample(TrackRecorder& track, World& world, uint32_t carHandle, float timeS, int32_t mode);

// What the plug-in published in the frame of the last sample: its gas level
// [%] (NaN unknown) and the water rescue's phase by name (null unknown). A
// name beyond kMaxRescuePhaseNames different ones is kept as unknown.
void notePublishedState(TrackRecorder& track, float gasPct, const char* rescuePhase);

// The index of a rescue phase name in the recorder's list, -1 when absent.
int32_t findRescuePhase(const TrackRecorder& track, const char* name);

// The height the recorder reports for a car [m].
float heightAboveRest(const World& world, const Car& car);

// Where the written texts go: a file on the host, a buffer in tests.
struct TextSink {
    void* context;
    void (*write)(void* context, const char* bytes, uint32_t length);
};

// The names of the flight modes, index = mode; a mode without a name is
// written as its number.
struct ModeNames {
    const char* const* names = nullptr;
    uint32_t count = 0;
};

}  // namespace sim
