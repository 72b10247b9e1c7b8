/*
 * Answers script questions about the player, pedestrians and the cars they sit in, reading the
 * state straight from a.world. Results go back as the return value or through an out argument,
 * which is written only when the player, ped or car was found. The one call that changes the world
 * is setPlayerCanDoDriveBy.
 */
#include "sim/native_bodies.h"

namespace sim::natives {

void getIdOfThisThread(const NativeArgs& a) { a.resultInt(static_cast<int32_t>(a.world.frame.scriptThreadId)); }

void getPlayerId(const NativeArgs& a) { a.resultInt(a.world.player.id); }

void convertIntToPlayerIndex(const NativeArgs& a) { a.resultInt(static_cast<int32_t>(playerFromIndex(a.integer(0)))); }

void getPlayerChar(const NativeArgs& a) {
    if (a.isPlayer(0)) a.write<uint32_t>(1, a.world.player.character);
}

void doesCharExist(const NativeArgs& a) { a.resultBool(findPed(a.world, a.handle(0)) != nullptr); }

void isCharInAnyCar(const NativeArgs& a) {
    const Ped* ped = a.ped(0);
    // The ped's car handle has to lead to a car in the world; a handle that finds none counts as
    // on foot.
    a.resultBool(ped && findCar(a.world, ped->car) != nullptr);
}

// Leaves the out value alone when the ped is on foot.
void storeCarCharIsInNoSave(const NativeArgs& a) {
    const Ped* ped = a.ped(0);
    if (ped && findCar(a.world, ped->car)) a.write<uint32_t>(1, ped->car);
}

void getDriverOfCar(const NativeArgs& a) {
    if (const Car* car = a.car(0)) a.write<uint32_t>(1, car->driver);
}

// The player no longer sits while he gets out.
void isCharSittingInCar(const NativeArgs& a) {
    const Ped* ped = a.ped(0);
    const Car* car = a.car(1);
    // A negative exitProgressS means the player is not getting out; from 0 upwards he is. Other
    // peds have no such phase here and count as seated as long as their car handle matches.
    const bool leaving = ped && ped->handle == a.world.player.character && a.world.player.exitProgressS >= 0.0f;
    a.resultBool(ped && car && ped->car == car->handle && !leaving);
}

void setPlayerCanDoDriveBy(const NativeArgs& a) {
    if (a.isPlayer(0)) a.world.player.canDoDriveBy = a.truth(1);
}

void isPlayerPlaying(const NativeArgs& a) {
    const Ped* ped = playerPed(a.world);
    // The playing flag alone is not enough: the player's ped has to exist and be alive too.
    a.resultBool(a.isPlayer(0) && a.world.player.playing && ped && !ped->dead);
}

// A ped that does not exist counts as dead.
void isCharDead(const NativeArgs& a) {
    const Ped* ped = a.ped(0);
    a.resultBool(!ped || ped->dead);
}

void isPlayerControlOn(const NativeArgs& a) { a.resultBool(a.isPlayer(0) && a.world.player.controlOn); }

}  // namespace sim::natives
