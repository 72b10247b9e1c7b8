// The native access record: the resolved addresses of the four native
// tables, how their resolution went, the overlay service the HUD hands the
// panel to, and the per-tick call counters. One lives in the main context
// for the whole process; it is used on the game's script thread only.
#pragma once

#include <cstdint>

#include "natives/feature_group.h"
#include "natives/native_tables.h"

struct OverlayFrame;

// How one table's resolution went.
struct NativeResolution {
    uint32_t missingGroups = 0;  // bit n set when a native of FeatureGroup n is unresolved
    uint32_t missingCount = 0;   // entries no resolver found
    uint32_t byHashCount = 0;    // entries only the by-hash resolver found
    bool resolved = false;       // the table has been processed
};

// A table's resolved addresses in table order (null = unresolved).
template <uint32_t Count>
struct ResolvedNatives {
    void* addresses[Count] = {};
    NativeResolution resolution;
    uint32_t byHash[(Count + 31) / 32] = {};  // bit i: entry i came from the by-hash resolver
};

struct NativeAccess {
    ResolvedNatives<kMainNativeCount> main;
    ResolvedNatives<kBlastNativeCount> blast;  // resolved when the blast is first needed
    ResolvedNatives<kM1NativeCount> m1;        // resolved when the test harness needs it
    ResolvedNatives<kBoardingNativeCount> boarding;
    // The overlay service (platform slot 10), copied here by the ready step
    // so that the HUD reaches it with the natives; null when absent.
    int32_t (*setOverlay)(const OverlayFrame* frame) = nullptr;
    uint32_t forceCallsThisTick = 0;   // APPLY_FORCE_TO_CAR calls since the tick began
    uint32_t nativeCallsThisTick = 0;  // native calls of every table since the tick began
};

inline void* resolvedAddress(const NativeAccess& natives, MainNative id) {
    return natives.main.addresses[static_cast<uint32_t>(id)];
}
inline void* resolvedAddress(const NativeAccess& natives, BlastNative id) {
    return natives.blast.addresses[static_cast<uint32_t>(id)];
}
inline void* resolvedAddress(const NativeAccess& natives, M1Native id) {
    return natives.m1.addresses[static_cast<uint32_t>(id)];
}
inline void* resolvedAddress(const NativeAccess& natives, BoardingNative id) {
    return natives.boarding.addresses[static_cast<uint32_t>(id)];
}

template <typename NativeId>
bool isNativeResolved(const NativeAccess& natives, NativeId id) {
    return resolvedAddress(natives, id) != nullptr;
}

// True when the main table is resolved and no native of the group is missing.
// A missing blast or M1 native also takes its group out.
inline bool isGroupAvailable(const NativeAccess& natives, FeatureGroup group) {
    return natives.main.resolution.resolved &&
           (natives.main.resolution.missingGroups & featureGroupMask(group)) == 0;
}

// Start of every tick.
inline void resetNativeCallCounters(NativeAccess& natives) {
    natives.forceCallsThisTick = 0;
    natives.nativeCallsThisTick = 0;
}
