// The simulated game's world: the player, peds and cars, the frame clock,
// the static ground, what is on the screen, the player's devices, effects and
// sounds. The natives (sim/natives_*.cpp) work on the current world; a frame
// step (stepWorld) advances it.
#pragma once

#include <cstdint>

#include "sim/boarding_peds.h"
#include "sim/car.h"
#include "sim/effect_record.h"
#include "sim/ped_motion.h"
#include "sim/input_devices.h"
#include "sim/screen.h"
#include "sim/terrain.h"
#include "base/text.h"

namespace sim {

constexpr uint32_t kMaxCars = 16;
constexpr uint32_t kMaxPeds = 16;
constexpr uint32_t kMaxLoopedEffects = 64;
constexpr uint32_t kMaxSounds = 32;
constexpr uint32_t kMaxTextLabels = 32;
constexpr uint32_t kMaxNatives = 160;
constexpr uint32_t kMisuseLines = 16;
constexpr uint32_t kMaxModels = 16;
constexpr uint32_t kModelLoadFrames = 2;  // frames a requested model takes to load

struct Ped {
    uint32_t handle = 0;
    bool exists = false;
    bool dead = false;
    uint32_t car = 0;   // the car the ped sits in, 0 on foot
    int32_t seat = -2;  // -1 driver, 0..2 passenger, -2 on foot
    Vec3 position;      // [m] on foot; follows the car while seated
    float headingDeg = 0.0f;
    int32_t interior = 0;      // GET_INTERIOR_FROM_CHAR: 0 outdoors
    int32_t ragdollMs = 0;     // the last SWITCH_PED_TO_RAGDOLL time
    uint32_t ragdolls = 0;     // SWITCH_PED_TO_RAGDOLL calls
    uint32_t pushes = 0;       // APPLY_FORCE_TO_PED calls
    Vec3 lastPush;             // the last APPLY_FORCE_TO_PED force as given
};

// A car model the game's image holds.
struct ModelInfo {
    uint32_t hash = 0;  // 0 = free slot
    FixedText<24> name;
    FixedText<24> displayName;  // GET_DISPLAY_NAME_FROM_VEHICLE_MODEL
    bool requested = false;
    uint32_t requestFrame = 0;  // frame of the REQUEST_MODEL
    bool vehicle = true;        // false: an object or ped model (no display name, CREATE_CAR refuses it)
};

struct Player {
    int32_t id = 0;              // GET_PLAYER_ID; CONVERT_INT_TO_PLAYERINDEX makes it the Player id + 1
    uint32_t character = 0;      // ped handle
    bool playing = true;
    bool controlOn = true;
    bool canDoDriveBy = true;
    float exitProgressS = -1.0f;   // [s] into getting out of the car, -1 when not leaving
    bool exitAllowed = true;       // the game lets the player leave a slow car
};

struct Frame {
    uint32_t index = 0;          // frames stepped
    float frameTimeS = 0.0f;     // GET_FRAME_TIME: the game time of the current frame [s]
    float timeScale = 1.0f;      // game seconds per real second; 0 stops time
    bool pauseMenu = false;      // the game stops while the pause menu is open
    bool screenFadedOut = false;
    bool missionFlag = false;
    bool phoneCall = false;
    double gameTimeMs = 0.0;     // GET_GAME_TIMER (game time)
    double realTimeMs = 0.0;     // wall clock of the host, including paused frames
    int32_t hour = 12;           // GET_TIME_OF_DAY
    int32_t minute = 0;
    float gameMinutesPerSecond = 0.5f;  // the game clock's pace
    float minuteFraction = 0.0f;
    uint32_t scriptThreadId = 1;  // GET_ID_OF_THIS_THREAD
};

// GET_PROFILE_SETTING's number of the game's sound-effects volume (0 … 10).
constexpr int32_t kEffectsVolumeSetting = 25;

// The game's view mode while the player drives.
enum class CameraView : uint8_t {
    BehindCar,  // 6 m behind and 2.2 m above the car, looking along its heading
    Cockpit,    // at the driver's eyes inside the cabin, looking where the car points
};

struct Camera {
    uint32_t rootHandle = 0;    // GET_ROOT_CAM: 0 = none
    uint32_t gameHandle = 0x51; // GET_GAME_CAM
    Vec3 position;              // [m]
    Vec3 rotationDeg;           // pitch, roll, heading [deg]
    bool chase = true;          // follows the player's car (from behind, or from the driver's seat)
    CameraView view = CameraView::BehindCar;
};

struct LoopedEffect {
    uint32_t handle = 0;  // 0 = free slot
    uint32_t car = 0;
    FixedText<48> name;
    Vec3 offset;    // [m] car frame
    Vec3 rotation;  // [deg]
    float scale = 1.0f;
    uint32_t startFrame = 0;
};

struct GameSound {
    int32_t id = 0;        // 0 = free slot
    bool playing = false;
    FixedText<48> name;
    uint32_t car = 0;
};

enum class QuaternionConvention : uint8_t {
    Same,       // GET/SET_VEHICLE_QUATERNION use the rotation carrying the world axes onto the car's
    Conjugate,  // they use its conjugate
    Swapped,    // they use (w, x, y, z) in the x, y, z, w slots: no convention the plug-in knows
};

enum class NativeAvailability : uint8_t { Available, Missing, HashOnly, NameOnly };

// The pad module the game folder holds as "xinput1_3.dll".
enum class PadModule : uint8_t {
    None,    // no pad module loads
    XInput,  // XInputGetState reads the world's pads
    Switch,  // a Switch pad module: SwitchGetRawState reads the world's pads
};

struct WorldOptions {
    QuaternionConvention quaternion = QuaternionConvention::Same;
    // Bits 8..31 of every truth-value result: the game defines only the low
    // byte, so a caller that reads the whole slot is caught when this is set.
    uint32_t boolResultNoise = 0;
    float doorRatePerS = 1.5f;       // door opening change per second
    uint32_t loopedEffectLimit = 48; // START_PTFX_ON_VEH refuses beyond this
    uint32_t refuseOneShots = 0;     // TRIGGER_PTFX refuses this many calls
    PadModule padModule = PadModule::XInput;
};

// The game's main module header, as the plug-in's start-up reads it to tell
// the game build; both 0 read as a module without an "MZ" header.
struct GameImage {
    uint32_t timeStamp = 0;  // link time stamp
    uint32_t imageSize = 0;  // [bytes]
};

struct Diagnostics {
    uint32_t misuseCount = 0;  // calls the game would not expect
    FixedText<128> misuse[kMisuseLines];  // the latest, round-robin by misuseCount
    uint32_t callsThisFrame[kMaxNatives] = {};
    uint32_t callsTotal[kMaxNatives] = {};
    uint32_t nativeCallsThisFrame = 0;
};

struct World {
    Frame frame;
    Terrain terrain;
    Player player;
    Ped peds[kMaxPeds];
    Car cars[kMaxCars];
    uint32_t nextHandle = 0x100;  // handles of cars and peds come from one counter
    Camera camera;
    Screen screen;
    InputDevices devices;
    GameControls controls;
    LoopedEffect loopedEffects[kMaxLoopedEffects];
    uint32_t nextEffectHandle = 0x2001;
    uint32_t oneShotRefusals = 0;
    EffectRecord effectRecord;        // sim/effect_record.h
    PedMotion pedMotion[kMaxPeds];    // sim/ped_motion.h, by the index of the ped
    GameSound sounds[kMaxSounds];
    int32_t nextSoundId = 1;
    FixedText<24> textLabels[kMaxTextLabels];  // GXT labels the game's text tables hold
    ModelInfo models[kMaxModels];              // the game's image: "skyvette", "taxi", "sedan", "van" after a reset
    int32_t profileSettings[32] = {};          // GET_PROFILE_SETTING, by setting number (kEffectsVolumeSetting ...)
    NativeAvailability natives[kMaxNatives] = {};
    WorldOptions options;
    GameImage image;
    Diagnostics diag;
    BoardingWorld boarding;  // boarding peds' tasks, groups, seats and doors
};

// Returns the world to its empty state (no ground pieces, no entities) and
// puts the player on foot at the origin.
void resetWorld(World& world);
// The standard test ground: a plane at z 0, a jump ramp, a wall, a building,
// a lake and a road; see world.cpp for the coordinates.
void buildTestGround(World& world);

Car* spawnCar(World& world, const char* modelName, const Vec3& groundPoint, float headingDeg);
Ped* spawnPed(World& world, const Vec3& position, float headingDeg);
void deleteCar(World& world, Car* car);
// Seats a ped: seat -1 the driver's, 0..2 a passenger's. False when taken.
bool seatPed(World& world, Ped* ped, Car* car, int32_t seat);
void unseatPed(World& world, Ped* ped);
// The player's character, seated as the driver of a new car of the model.
Car* spawnPlayerInCar(World& world, const char* modelName, const Vec3& groundPoint, float headingDeg);

Car* findCar(World& world, uint32_t handle);  // existing cars only
Ped* findPed(World& world, uint32_t handle);   // existing peds only
Ped* playerPed(World& world);
// The Player value of an index: index + 1, so that a caller who passes the
// index where the game wants the Player is caught.
uint32_t playerFromIndex(int32_t index);
Car* playerCar(World& world);
// The existing car whose origin is nearest to `point`, or null.
Car* nearestCar(World& world, const Vec3& point);

// `vehicle` false: a model of the image that is not a car.
bool addModel(World& world, const char* name, const char* displayName, bool vehicle = true);
ModelInfo* findModel(World& world, uint32_t hash);

bool hasTextLabel(const World& world, const char* label);
bool addTextLabel(World& world, const char* label);

// One line of "the plug-in called the game in a way it would not expect".
void reportMisuse(World& world, const char* nativeName, const char* what);

// The world the natives work on.
void setCurrentWorld(World* world);
World* currentWorld();

}  // namespace sim
