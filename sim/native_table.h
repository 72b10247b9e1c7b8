// The simulated game's natives: one table of name, the game's hash, argument
// count and body, and the registry that hands them out as plain
// `NativeFunction`s, by name or by hash, working on the current world.
//
// Each handed-out function counts its calls in the world's diagnostics,
// reports a call with too few arguments or with record pointers that do not
// point at the argument area, and then runs the body. With no current world
// a native leaves a zero result and does nothing else.
#pragma once

#include <cstdint>

#include "natives/call_record.h"
#include "sim/native_args.h"

namespace sim {

using NativeBody = void (*)(const NativeArgs& args);

struct NativeDef {
    const char* name;
    uint32_t hash;           // the game's alternate hash of the native
    uint8_t argumentCount;   // argument slots the game reads
    NativeBody body;
};

uint32_t nativeCount();
const NativeDef& nativeDef(uint32_t index);
NativeFunction nativeEntry(uint32_t index);
int32_t nativeIndexByName(const char* name);  // -1 when the game has no such native
int32_t nativeIndexByHash(uint32_t hash);

// The hook's resolvers: null when the game has no such native, or when the
// current world makes it missing (or reachable only the other way).
NativeFunction resolveNativeByName(const char* name);
NativeFunction resolveNativeByHash(uint32_t hash);

// Makes one native missing, reachable only by hash or only by name; false
// for an unknown name.
bool setNativeAvailability(World& world, const char* name, NativeAvailability availability);

// Calls made to a native this frame and in total, by name (0 for an unknown
// name).
uint32_t callsThisFrame(const World& world, const char* name);
uint32_t callsTotal(const World& world, const char* name);

}  // namespace sim
