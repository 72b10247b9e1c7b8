/*
 * Resolves handle arguments to cars, peds and the player for the native bodies. An unknown handle
 * is reported as misuse and comes back as null or false, so a body must check the answer before
 * using it.
 */
#include "sim/native_args.h"

namespace sim {
namespace {

void reportUnknown(const NativeArgs& args, const char* kind, uint32_t value) {
    char text[64];
    TextBuilder(text, sizeof text).append("unknown ").append(kind).append(" 0x").appendHex(value, 8);
    args.misuse(text);
}

}  // namespace

Car* NativeArgs::car(uint32_t n) const {
    Car* found = findCar(world, handle(n));
    if (!found) reportUnknown(*this, "car", handle(n));
    return found;
}

Ped* NativeArgs::ped(uint32_t n) const {
    Ped* found = findPed(world, handle(n));
    if (!found) reportUnknown(*this, "ped", handle(n));
    return found;
}

bool NativeArgs::isPlayer(uint32_t n) const {
    if (handle(n) == playerFromIndex(world.player.id)) return true;
    reportUnknown(*this, "player", handle(n));
    return false;
}

}  // namespace sim
