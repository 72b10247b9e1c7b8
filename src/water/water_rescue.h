// Water rescue: when the armed car ends up in water, or is about to fall
// into it, it is lifted out, carried through the air to the nearest dry
// ground that can be found and set down; with no dry ground in reach the
// flying car is handed to the player. One step per frame over the frame's
// car sample and three probes of the game (water height, ground height,
// road nodes), at most 12 probes a frame. It moves the car only through
// the attitude and hover helpers, into the frame's accumulator, and hands
// back to the frame update what to do with the game (drowning, engine,
// flight, message, HUD text).
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/vec3.h"

struct GasTank;
struct VehicleFrameOutcome;
struct VehicleFrameView;

enum RescuePhase : int32_t {
    kRescueIdle = 0,
    kRescueCatch = 1,    // braking a fall toward water
    kRescueRight = 2,    // turning an upside-down car upright
    kRescuePop = 3,      // lifting out of the water
    kRescueCarry = 4,    // flying to dry ground
    kRescueSetDown = 5,  // descending onto the ground
    kRescueFloat = 6,    // resting in the water
    kRescueHandOff = 7,  // the player flies
};

// The phase's name as the status file reports it.
const char* rescuePhaseName(int32_t phase);

constexpr int32_t kRescueProbesPerFrame = 12;
constexpr int32_t kSearchRingCandidates = 32;  // 4 rings of 8 directions
constexpr int32_t kSearchRoadFirst = 40;       // the road-node search: 40 ... 43
constexpr int32_t kSearchDone = 99;

// The game's answers the rescue asks for. Each returns false when the game
// has no answer (no water there, no ground, no node).
struct RescueProbes {
    bool (*waterHeight)(void* context, const Vec3& at, float* waterZ) = nullptr;   // GET_WATER_HEIGHT_NO_WAVES
    bool (*groundHeight)(void* context, const Vec3& from, float* groundZ) = nullptr;  // GET_GROUND_Z_FOR_3D_COORD
    bool (*roadNode)(void* context, const Vec3& near, int32_t nth, Vec3* node) = nullptr;  // GET_NTH_CLOSEST_CAR_NODE
    void* context = nullptr;
};

struct RescueCandidate {
    float cost = 0.0f;
    float x = 0.0f;        // [m] world
    float y = 0.0f;
    float groundZ = 0.0f;  // [m] world
    float radiusM = 0.0f;  // [m] the ring it lies on; 0 for a road node
    bool found = false;
};

struct RescueTarget {
    float x = 0.0f;  // [m] world
    float y = 0.0f;
    float z = 0.0f;  // [m] world height of the ground (of the water for a fallback)
    bool found = false;
    bool weak = false;       // a fallback: a road node, or a point toward the world's origin
    float distanceM = 0.0f;  // [m] horizontal, as the HUD shows it
    bool fallback = false;   // the point toward the world's origin: nothing dry was found, searched on the way
};

// One per car session; cleared when a session starts.
struct WaterRescueState {
    int32_t phase = kRescueIdle;  // RescuePhase
    float phaseTimeS = 0.0f;      // [s] in the phase
    float inWaterS = 0.0f;        // [s] deep enough in water
    float reliftCooldownS = 0.0f; // [s] before another lift
    bool drowningForbidden = false;  // the rescue has forbidden the car to drown
    float waterZ = 0.0f;          // [m] the last water height under the car
    bool waterKnown = false;
    int32_t searchIndex = 0;      // 0 ... 31 rings, 40 ... 43 road nodes, 99 done
    RescueCandidate best;
    RescueTarget target;
    float obstacleZ = -1e9f;      // [m] the highest ground or water ahead of the carry
    float lookAheadTimerS = 0.0f; // [s] to the next look ahead
    float researchTimerS = 0.0f;  // [s] to the next search for a weak target
    float catchProbeTimerS = 0.0f;  // [s] to the next fall prediction
    float airborneS = 0.0f;       // [s] in the air
    float onWheelsS = 0.0f;       // [s] on all wheels while setting down
    float outOfWaterS = 0.0f;     // [s] out of water while handed off
    bool setDownToRefuel = false; // the set-down goes into water to refill (or to float: nothing dry in reach)
    float liftBestM = 0.0f;       // [m] the most the lift has raised the car above the water
    float liftStallS = 0.0f;      // [s] since the lift last gained height
    bool autoLiftHeld = false;    // the rescue could not help here: the car floats until the button is tapped
    uint32_t rescuesStarted = 0;  // for the status file
    uint32_t catches = 0;
    uint32_t handOffs = 0;
    uint32_t floats = 0;
};

// What the rescue needs of the game beyond the frame's view; the glue asks it.
struct WaterRescueGame {
    bool inWater = false;     // IS_CAR_IN_WATER
    bool missionCar = false;  // IS_CAR_A_MISSION_CAR
    GasTank* gas = nullptr;   // the session's tank, which the rescue draws on
    const RescueProbes* probes = nullptr;
};

struct WaterRescueResult {
    int32_t drowning = -1;       // -1 no change, 0 forbid, 1 allow
    bool rescued = false;        // the car was set down: its engine goes on
    bool handOff = false;        // the player takes the car flying
    bool liftStarted = false;
    FixedText<64> message;       // empty when none
    float liftShare = 0.0f;      // 0 ... 1, for the jets
    float pushShare = 0.0f;
    FixedText<49> hud;           // up to 48 characters, empty in IDLE
    int32_t probesUsed = 0;      // probes asked this frame
    bool buttonTaken = false;    // the rescue acted on this frame's Skyvette-button events (a take-over)
};

// One frame. The view's flags give who drives and may act (the player drives
// with [Features] Thrusters on, input allowed when the HUD is not suppressed
// and no exit runs, armed and permitted) and the Skyvette-button events; the
// rescue sets outcome.rescueOwnsFrame while it holds the car, sets
// outcome.buttonTaken when the button's events were its own (the flight
// controller must not read them again) and adds its velocity changes to
// *outcome.forces. The car is handed to the player only when he can fly it
// ([Features] Flight, flying permitted, armed, no Kids Drive, gas usable).
void waterRescueStep(WaterRescueState& state, const VehicleFrameView& view, const WaterRescueGame& game,
                     VehicleFrameOutcome& outcome, WaterRescueResult& result);

namespace rescue_text {
inline constexpr const char* kLifting = "Water rescue: lifting out";
inline constexpr const char* kKidsShort = "Water rescue";
inline constexpr const char* kFloatTap = "Floating: tap the Skyvette button to lift out";
inline constexpr const char* kFloatMission = "Mission car: tap the Skyvette button within 5 s";
inline constexpr const char* kFloatArm = "Floating: turn the systems on to lift out";
inline constexpr const char* kCatching = "Water rescue: catching the fall";
inline constexpr const char* kHoverHandOff = "Water hover: steer to travel, RT climbs";
inline constexpr const char* kNoDryGround = "No dry ground in reach: you fly";
inline constexpr const char* kNoDryGroundFloat = "No dry ground in reach: floating";
inline constexpr const char* kLiftTooWeak = "Lift too weak: floating, tap the Skyvette button to retry";
inline constexpr const char* kToDryGround = "Water rescue: to dry ground";
inline constexpr const char* kRescued = "Rescued";
inline constexpr const char* kLandingOverWater = "Landing over water: to dry ground";
inline constexpr const char* kYouFly = "You fly";
}  // namespace rescue_text
