/*
 * Advances the boarding tasks by one frame: each ped slot pairs with the task of the same index,
 * and the task's kind selects what happens. Most tasks run down remainingS and end by returning to
 * None, which is how a finished task shows. Doors are pinned first, so a requested door failure
 * overrides commands given before this step.
 */
#include "sim/boarding_peds.h"

#include <cmath>

#include "sim/world.h"

namespace sim {
namespace {

constexpr float kArrivedM = 0.02f;          // a straight walk ends this close to its point
constexpr uint32_t kAnimLoadFrames = 3;     // frames a requested dictionary takes to load

void walk(Ped& ped, PedTask& task, float dtS) {
    const float dx = task.target.x - ped.position.x;
    const float dy = task.target.y - ped.position.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    task.remainingS -= dtS;
    // The check precedes the move, so a ped that lands on its point ends the walk a frame later.
    // Running out of time ends it the same way, wherever the ped stands. Past this check distance
    // exceeds 0.02, so the divisions below never meet zero.
    if (distance <= kArrivedM || task.remainingS <= 0.0f) {
        task.kind = PedTaskKind::None;
        return;
    }
    const float step = std::fmin(task.speedMps * dtS, distance);
    ped.position.x += dx / distance * step;
    ped.position.y += dy / distance * step;
    // Heading 0 faces +y and grows towards -x: a walk along -x gives 90, along +x gives -90.
    ped.headingDeg = std::atan2(-dx, dy) * 57.29578f;
}

// A door that fails on request stays where it is, whichever command it gets.
void holdFailingDoors(World& world) {
    const BoardingFailure failAt = world.boarding.failAt;
    if (failAt != BoardingFailure::DoorOpen && failAt != BoardingFailure::DoorShut) return;
    for (Car& car : world.cars) {
        if (!car.exists) continue;
        for (uint32_t i = 0; i < 4; ++i) {
            Door& door = car.doors[i];
            if (failAt == BoardingFailure::DoorOpen) {
                door.ratio = 0.0f;
                door.target = 0.0f;
            } else if (door.ratio >= 0.5f) {
                door.target = 1.0f;
            }
        }
    }
}

}  // namespace

PedTask* pedTask(World& world, const Ped* ped) {
    if (!ped) return nullptr;
    // The slot comes from pointer distance, so ped must point into world.peds.
    const auto index = static_cast<uint32_t>(ped - world.peds);
    return index < kBoardingPedSlots ? &world.boarding.tasks[index] : nullptr;
}

bool animDictionaryLoaded(const World& world, const char* dictionary) {
    if (!dictionary || world.boarding.failAt == BoardingFailure::Animation) return false;
    for (uint32_t i = 0; i < kAnimDictionariesMax; ++i) {
        const FixedText<24>& requested = world.boarding.requestedDictionaries[i];
        // A dictionary requested at frame 100 counts as loaded from frame 103. The unsigned
        // difference stays right when the frame index wraps.
        if (!requested.empty() && equalsIgnoreCase(requested.c_str(), dictionary))
            return world.frame.index - world.boarding.requestFrame[i] >= kAnimLoadFrames;
    }
    return false;
}

void stepBoardingPeds(World& world, float dtS) {
    holdFailingDoors(world);
    for (uint32_t i = 0; i < kMaxPeds && i < kBoardingPedSlots; ++i) {
        Ped& ped = world.peds[i];
        PedTask& task = world.boarding.tasks[i];
        if (!ped.exists || ped.dead) {
            // Resetting the whole task keeps a later ped in this slot from inheriting it.
            task = PedTask{};
            continue;
        }
        switch (task.kind) {
            case PedTaskKind::GoStraight:
                walk(ped, task, dtS);
                break;
            case PedTaskKind::StandStill:
                task.remainingS -= dtS;
                if (task.remainingS <= 0.0f) task.kind = PedTaskKind::None;
                break;
            case PedTaskKind::PlayAnim:
                // The kind stays PlayAnim at the end, so animTime can still be read as 1.
                task.animTime = std::fmin(1.0f, task.animTime + dtS / kGetInAnimSeconds);
                break;
            case PedTaskKind::EnterAsPassenger:
                task.remainingS -= dtS;
                if (task.remainingS <= 0.0f) {
                    // On a requested seat failure the task still ends, but the ped is not seated.
                    if (world.boarding.failAt != BoardingFailure::Seat)
                        seatPed(world, &ped, findCar(world, task.car), task.seat);
                    task.kind = PedTaskKind::None;
                }
                break;
            case PedTaskKind::None:
                break;
        }
    }
}

}  // namespace sim
