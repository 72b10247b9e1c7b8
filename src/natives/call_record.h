// The record through which every native is called. The caller builds it on
// its own stack, the native reads its arguments from it and leaves the
// result in the first argument slot; vector results are left in the scratch
// area for the caller to copy to their targets.
#pragma once

#include <cstddef>
#include <cstdint>

// One argument slot: 4 bytes in the 32-bit Windows build; wide enough for a
// pointer in the host build. Integers, handles and addresses are stored as
// values; floats occupy the low 4 bytes.
using NativeArgSlot = uintptr_t;

constexpr uint32_t kNativeMaxArguments = 32;
constexpr uint32_t kNativeMaxVectors = 4;

struct NativeCallRecord {
    NativeArgSlot* result;       // points at arguments[0]
    uint32_t argumentCount;      // argument slots in use
    NativeArgSlot* argumentPointer;  // points at arguments[0]
    uint32_t vectorCount;        // vector results to copy back (0..4), set by the native
    float* vectorTargets[kNativeMaxVectors];  // where each vector goes, set by the native
    float vectorScratch[kNativeMaxVectors][4];  // x, y, z (the fourth float is not read)
    NativeArgSlot arguments[kNativeMaxArguments];
};

// A resolved native: called with the record as its only argument, the caller
// removes it (the default C calling convention on both builds).
using NativeFunction = void (*)(NativeCallRecord* record);

#if UINTPTR_MAX == 0xFFFFFFFFu
// The game reads the record at these offsets in the 32-bit build.
static_assert(offsetof(NativeCallRecord, vectorCount) == 12, "call record layout");
static_assert(offsetof(NativeCallRecord, vectorTargets) == 16, "call record layout");
static_assert(offsetof(NativeCallRecord, vectorScratch) == 32, "call record layout");
static_assert(offsetof(NativeCallRecord, arguments) == 96, "call record layout");
static_assert(sizeof(NativeCallRecord) == 224, "call record layout");
#endif
