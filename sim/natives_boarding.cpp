// The natives of passenger boarding: groups, seats, doors, tasks and the
// get-in animation (the plug-in's boarding table).
#include <cmath>

#include "sim/boarding_peds.h"
#include "sim/native_bodies.h"

namespace sim::natives {
namespace {

constexpr uint32_t kPedModel = 0x2A3B4C5Du;  // GET_CHAR_MODEL of every ped
constexpr int32_t kTaskFinished = 7;         // GET_SCRIPT_TASK_STATUS: no such task running
constexpr int32_t kTaskRunning = 1;

// The subtraction gives an array index, so the pointer must point into world.cars. The boarding
// tables are read with this index; -1 stands for no car.
int32_t carSlot(const World& world, const Car* car) { return car ? static_cast<int32_t>(car - world.cars) : -1; }

// A side door of the car in argument n; another door number is reported.
Door* sideDoor(const NativeArgs& a, Car* car, uint32_t n) {
    // A missing car ends the check first, so a bad door number is reported only when the car was
    // found.
    const int32_t door = a.integer(n);
    if (!car) return nullptr;
    if (door < 0 || door > 3) {
        a.misuse("not a side door");
        return nullptr;
    }
    return &car->doors[door];
}

// The threshold is 4 and up for the fastest pace; any state below 3, negative ones included, walks
// at 1.4.
float walkSpeed(int32_t moveState) { return moveState >= 4 ? 5.0f : moveState == 3 ? 3.0f : 1.4f; }

}  // namespace

void getPlayerGroup(const NativeArgs& a) {
    if (a.isPlayer(0)) a.write<uint32_t>(1, kPlayerGroup);
}

void getGroupMember(const NativeArgs& a) {
    const int32_t index = a.integer(1);
    if (a.handle(0) != kPlayerGroup) a.misuse("not a group");
    // An index outside the table writes 0, the same value an empty place gives, so the out value
    // is set on every call.
    a.write<uint32_t>(2, index >= 0 && index < static_cast<int32_t>(kGroupMembersMax) ? a.world.boarding.groupMembers[index] : 0);
}

void isGroupMember(const NativeArgs& a) {
    bool member = false;
    // Empty places hold 0. Without the test for a nonzero handle, asking about handle 0 would
    // match an empty place and count as a member.
    for (uint32_t handle : a.world.boarding.groupMembers) member = member || (handle != 0 && handle == a.handle(0));
    a.resultBool(member && a.handle(1) == kPlayerGroup);
}

void getCharModel(const NativeArgs& a) {
    if (a.ped(0)) a.write<uint32_t>(1, kPedModel);
}

void getCarCharIsUsing(const NativeArgs& a) {
    // The handle is looked up again before it is given out, so a car that no longer exists is
    // written as 0 rather than as a dead handle.
    if (const Ped* ped = a.ped(0)) a.write<uint32_t>(1, findCar(a.world, ped->car) ? ped->car : 0);
}

void isCharGettingInToACar(const NativeArgs& a) {
    // Reads the record that taskEnterCarAsPassenger fills, so giving the ped another task or
    // clearing its tasks makes this false at once.
    const PedTask* task = pedTask(a.world, a.ped(0));
    a.resultBool(task && task->kind == PedTaskKind::EnterAsPassenger);
}

void isCharInCar(const NativeArgs& a) {
    const Ped* ped = a.ped(0);
    const Car* car = a.car(1);
    a.resultBool(ped && car && ped->car == car->handle);
}

void isCharVisible(const NativeArgs& a) { a.resultBool(a.ped(0) != nullptr); }

void isPedAttachedToAnyCar(const NativeArgs& a) {
    a.ped(0);
    a.resultBool(false);
}

void isPedInCombat(const NativeArgs& a) {
    a.ped(0);
    a.resultBool(false);
}

void getCarDoorLockStatus(const NativeArgs& a) {
    const Car* car = a.car(0);
    const int32_t slot = carSlot(a.world, car);
    // A found car has an index of 0 or more, so only the upper bound needs a test. Cars beyond the
    // boarding table report status 0.
    if (car) a.write<int32_t>(1, slot < static_cast<int32_t>(kBoardingCarSlots) ? a.world.boarding.doorLock[slot] : 0);
}

void isCarDoorDamaged(const NativeArgs& a) {
    sideDoor(a, a.car(0), 1);
    a.resultBool(false);
}

void getMaximumNumberOfPassengers(const NativeArgs& a) {
    const Car* car = a.car(0);
    const int32_t slot = carSlot(a.world, car);
    if (!car) return;
    const int32_t places = slot < static_cast<int32_t>(kBoardingCarSlots) ? a.world.boarding.passengerPlaces[slot] : 0;
    // A 0 in the table means that no count was set for this car. It then reports kPassengerSeats,
    // as do cars beyond the table.
    a.write<int32_t>(1, places != 0 ? places : static_cast<int32_t>(kPassengerSeats));
}

void isCarPassengerSeatFree(const NativeArgs& a) {
    const Car* car = a.car(0);
    const int32_t seat = a.integer(1);
    // False also covers a missing car and a seat number out of range, so it does not prove that
    // somebody sits there.
    a.resultBool(car && seat >= 0 && seat < static_cast<int32_t>(kPassengerSeats) && car->passengers[seat] == 0);
}

void getCharInCarPassengerSeat(const NativeArgs& a) {
    const Car* car = a.car(0);
    const int32_t seat = a.integer(1);
    // A seat out of range writes 0 like an empty seat, while a missing car leaves the out value
    // untouched.
    if (car) a.write<uint32_t>(2, seat >= 0 && seat < static_cast<int32_t>(kPassengerSeats) ? car->passengers[seat] : 0);
}

void getScriptTaskStatus(const NativeArgs& a) {
    const PedTask* task = pedTask(a.world, a.ped(0));
    // Argument 1 is not read: the answer is 1 while the ped has any task and 7 when it has none.
    // Without a task record nothing is written.
    if (task) a.write<int32_t>(2, task->kind == PedTaskKind::None ? kTaskFinished : kTaskRunning);
}

void taskGoStraightToCoord(const NativeArgs& a) {
    PedTask* task = pedTask(a.world, a.ped(0));
    const Vec3 target = a.vector(1);
    if (!task) return;
    // The check stands before the reset of the task, so a refused target leaves the ped busy with
    // what it was doing.
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
        a.misuse("walk target that is not finite");
        return;
    }
    *task = PedTask{};
    task->kind = PedTaskKind::GoStraight;
    task->target = target;
    // With the walk failure chosen the task is still given and reports as running, but its speed
    // is 0, so a caller waiting for arrival has to rely on its own timeout.
    task->speedMps = a.world.boarding.failAt == BoardingFailure::Walk ? 0.0f : walkSpeed(a.integer(4));
    // Milliseconds become seconds, so 2500 gives 2.5. Zero or a negative time stands for no
    // practical limit, held as a billion seconds.
    task->remainingS = a.integer(5) > 0 ? a.integer(5) / 1000.0f : 1e9f;
}

void taskStandStill(const NativeArgs& a) {
    PedTask* task = pedTask(a.world, a.ped(0));
    if (!task) return;
    *task = PedTask{};
    task->kind = PedTaskKind::StandStill;
    task->remainingS = a.integer(1) / 1000.0f;
}

void taskEnterCarAsPassenger(const NativeArgs& a) {
    PedTask* task = pedTask(a.world, a.ped(0));
    const Car* car = a.car(1);
    if (!task || !car) return;
    *task = PedTask{};
    task->kind = PedTaskKind::EnterAsPassenger;
    // Only the intent is stored. The ped's own car field is not changed here, so isCharInCar does
    // not turn true through this call alone.
    task->car = car->handle;
    task->seat = a.integer(3);
    task->remainingS = kEnterTaskSeconds;
}

void clearCharTasks(const NativeArgs& a) {
    if (PedTask* task = pedTask(a.world, a.ped(0))) *task = PedTask{};
}

void openCarDoor(const NativeArgs& a) {
    Door* door = sideDoor(a, a.car(0), 1);
    // Counted before the checks, so a command for a bad door, or one the chosen failure swallows,
    // is part of the number too.
    ++a.world.boarding.doorCommands;
    // Only the target moves, to 1 for fully open. The present ratio is a separate field and is not
    // changed here.
    if (door && a.world.boarding.failAt != BoardingFailure::DoorOpen) door->target = 1.0f;
}

void shutCarDoor(const NativeArgs& a) {
    Door* door = sideDoor(a, a.car(0), 1);
    ++a.world.boarding.doorCommands;
    if (door && a.world.boarding.failAt != BoardingFailure::DoorShut) door->target = 0.0f;
}

void warpCharIntoCarAsPassenger(const NativeArgs& a) {
    Ped* ped = a.ped(0);
    Car* car = a.car(1);
    // The seat failure returns before anything is touched, so the ped keeps both its place and its
    // task.
    if (!ped || !car || a.world.boarding.failAt == BoardingFailure::Seat) return;
    // The old task is wiped before the ped is seated, so that an unfinished walk or get-in does
    // not go on for a ped already inside.
    if (PedTask* task = pedTask(a.world, ped)) *task = PedTask{};
    seatPed(a.world, ped, car, a.integer(2));
}

void requestAnims(const NativeArgs& a) {
    const char* dictionary = a.text(0);
    if (!dictionary) {
        a.misuse("null dictionary");
        return;
    }
    BoardingWorld& boarding = a.world.boarding;
    for (uint32_t i = 0; i < kAnimDictionariesMax; ++i) {
        // The whole table is searched before a free entry is taken. A repeated request, in
        // whatever letter case, therefore neither fills a second entry nor moves the request frame
        // forward.
        if (!boarding.requestedDictionaries[i].empty() &&
            equalsIgnoreCase(boarding.requestedDictionaries[i].c_str(), dictionary))
            return;
    }
    for (uint32_t i = 0; i < kAnimDictionariesMax; ++i) {
        // An empty name marks a free entry. The frame stored with the name records when the
        // request was first made; with no entry free, nothing is recorded.
        if (!boarding.requestedDictionaries[i].empty()) continue;
        boarding.requestedDictionaries[i].set(dictionary);
        boarding.requestFrame[i] = a.world.frame.index;
        return;
    }
}

void haveAnimsLoaded(const NativeArgs& a) { a.resultBool(animDictionaryLoaded(a.world, a.text(0))); }

void taskPlayAnimWithFlags(const NativeArgs& a) {
    PedTask* task = pedTask(a.world, a.ped(0));
    const char* name = a.text(1);
    const char* dictionary = a.text(2);
    if (!task) return;
    // Tested before the task is reset, so a refused animation does not interrupt the current task.
    // The dictionary has to be requested and polled with haveAnimsLoaded first.
    if (!animDictionaryLoaded(a.world, dictionary)) {
        a.misuse("animation of a dictionary that is not loaded");
        return;
    }
    *task = PedTask{};
    task->kind = PedTaskKind::PlayAnim;
    task->animDictionary.set(dictionary);
    task->animName.set(name);
}

// The ped plays it while its task is that animation (it holds the last frame).
const PedTask* playing(const NativeArgs& a) {
    const PedTask* task = pedTask(a.world, a.ped(0));
    const char* dictionary = a.text(1);
    const char* name = a.text(2);
    // A null name counts as not playing, and the null tests must precede the comparisons, which
    // read both texts.
    if (!task || task->kind != PedTaskKind::PlayAnim || !dictionary || !name) return nullptr;
    return equalsIgnoreCase(task->animDictionary.c_str(), dictionary) && equalsIgnoreCase(task->animName.c_str(), name)
               ? task
               : nullptr;
}

void isCharPlayingAnim(const NativeArgs& a) { a.resultBool(playing(a) != nullptr); }

void getCharAnimCurrentTime(const NativeArgs& a) {
    const PedTask* task = playing(a);
    // Writes 0 both at the very start of the animation and when it is not playing;
    // isCharPlayingAnim tells the two apart.
    a.write<float>(3, task ? task->animTime : 0.0f);
}

void getCarHeading(const NativeArgs& a) {
    if (const Car* car = a.car(0)) a.write<float>(1, headingOf(*car));
}

}  // namespace sim::natives
