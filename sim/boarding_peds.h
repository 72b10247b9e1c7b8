// Pedestrians who board a car in the simulated game: they walk straight to a
// point, stand, play an animation, are placed in a passenger seat, and the
// car's side doors open and shut on command. A test can make one step fail
// (the walk never arrives, the door stays shut, the animation never loads,
// the seat never takes the ped, the door never shuts) to see each failure.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/vec3.h"

namespace sim {

struct World;
struct Ped;

constexpr uint32_t kBoardingPedSlots = 16;  // one per ped slot of the world
constexpr uint32_t kBoardingCarSlots = 16;  // one per car slot of the world
constexpr uint32_t kGroupMembersMax = 4;
constexpr uint32_t kAnimDictionariesMax = 4;
constexpr uint32_t kPlayerGroup = 0x6001;   // the player's group handle
constexpr float kGetInAnimSeconds = 1.6f;   // [s] the get-in animation from start to end
constexpr float kEnterTaskSeconds = 1.2f;   // [s] TASK_ENTER_CAR_AS_PASSENGER takes

// The step a boarding fails at, on request.
enum class BoardingFailure : uint8_t { None, Walk, DoorOpen, Animation, Seat, DoorShut };

enum class PedTaskKind : uint8_t { None, GoStraight, StandStill, PlayAnim, EnterAsPassenger };

struct PedTask {
    PedTaskKind kind = PedTaskKind::None;
    Vec3 target;             // [m] where a straight walk ends
    float speedMps = 0.0f;   // [m/s] of the walk
    float remainingS = 0.0f; // [s] until the task gives up (stand still, walk, enter)
    FixedText<24> animDictionary;
    FixedText<24> animName;
    float animTime = 0.0f;   // 0 … 1 through the animation; holds 1 at its end
    uint32_t car = 0;        // the car of an enter task
    int32_t seat = 0;
};

struct BoardingWorld {
    PedTask tasks[kBoardingPedSlots];          // by ped slot
    uint32_t groupMembers[kGroupMembersMax] = {};  // ped handles in the player's group
    FixedText<24> requestedDictionaries[kAnimDictionariesMax];
    uint32_t requestFrame[kAnimDictionariesMax] = {};
    int32_t passengerPlaces[kBoardingCarSlots] = {};  // by car slot; 0 reads as 3
    int32_t doorLock[kBoardingCarSlots] = {};         // GET_CAR_DOOR_LOCK_STATUS: 0 none, 1 unlocked, 2 locked
    BoardingFailure failAt = BoardingFailure::None;
    uint32_t doorCommands = 0;  // OPEN_CAR_DOOR and SHUT_CAR_DOOR calls
};

// One frame of the boarding peds' tasks (walks, animations, enter tasks).
void stepBoardingPeds(World& world, float dtS);

PedTask* pedTask(World& world, const Ped* ped);
bool animDictionaryLoaded(const World& world, const char* dictionary);

}  // namespace sim
