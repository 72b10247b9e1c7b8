// The game's effect pool as the player would see it over time: every looping
// effect started on a car with where it sat and when it started and stopped,
// every one-shot with its place and time, the one-shot instances still alive
// in the pool, and the effect names the game knows. A looping effect may be
// dropped by the game on its own (after `loopedLifetimeS`, or with its car):
// its handle then goes stale, and stopping it later is quietly accepted.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/vec3.h"

namespace sim {

struct World;

constexpr uint32_t kEffectHistory = 512;     // effects kept in the record, the latest
constexpr uint32_t kMaxLiveOneShots = 256;   // one-shot instances alive in the pool at once
constexpr uint32_t kMaxExtraEffectNames = 8;

enum class EffectEnd : uint8_t {
    Live,         // still running
    Stopped,      // STOP_PTFX or REMOVE_PTFX_FROM_VEHICLE
    Dropped,      // the game dropped it (its lifetime ran out, or its car went)
    OneShot,      // a one-shot: it ends by itself
};

struct EffectEntry {
    uint32_t handle = 0;    // 0 for a one-shot
    uint32_t car = 0;       // the car it sits on, 0 for a one-shot
    FixedText<48> name;
    Vec3 offset;            // [m] car frame (a looping effect)
    Vec3 position;          // [m] world, where it started
    Vec3 rotationDeg;
    float scale = 1.0f;
    float startS = 0.0f;    // [s] game time of the start
    float stopS = -1.0f;    // [s] game time of the end, -1 while live
    EffectEnd end = EffectEnd::Live;
};

struct LiveOneShot {
    FixedText<48> name;     // empty = free
    float expiresS = 0.0f;  // [s] game time
};

struct EffectRecord {
    EffectEntry entries[kEffectHistory];
    uint32_t recorded = 0;        // entries ever recorded; entry i lives at i % kEffectHistory
    LiveOneShot oneShots[kMaxLiveOneShots];
    FixedText<48> extraNames[kMaxExtraEffectNames];  // names a test teaches the game
    float loopedLifetimeS = 0.0f;     // [s] the game drops a looping effect after this long; 0 never
    uint32_t oneShotLimitPerKind = 32;  // live instances of one one-shot the pool holds
    uint32_t unknownRefused = 0;      // starts and triggers of names the game does not know
    uint32_t fullRefused = 0;         // refused because the pool was full
    uint32_t staleStops = 0;          // STOP_PTFX of a handle the game had dropped
    uint32_t dropped = 0;             // looping effects the game dropped itself
};

// The effect names the game's particle data holds: the steam jets and
// trails, the verified one-shots, and what a test added.
bool isKnownEffectName(const EffectRecord& record, const char* name);
bool addEffectName(EffectRecord& record, const char* name);
// [s] how long one instance of a one-shot lives in the pool.
float oneShotLifetimeInPoolS(const char* name);

// The entries, oldest first: index 0 ... count - 1.
uint32_t effectEntryCount(const EffectRecord& record);
const EffectEntry& effectEntry(const EffectRecord& record, uint32_t index);
EffectEntry* findLiveEffectEntry(EffectRecord& record, uint32_t handle);

// For the natives.
void recordLoopStart(World& world, uint32_t handle, uint32_t car, const char* name, const Vec3& offset,
                     const Vec3& rotation, float scale);
void recordLoopEnd(World& world, uint32_t handle, EffectEnd end);
// A one-shot the pool takes: false (refused, nothing recorded) when the name
// is unknown or its kind already has `oneShotLimitPerKind` live instances.
bool takeOneShot(World& world, const char* name, const Vec3& at, const Vec3& rotation, float scale);
// Stale handles: issued once, no longer live.
bool wasEffectHandleIssued(const World& world, uint32_t handle);

// One line of what the record holds: "effects: N looping on cars (E ended,
// L live), at most M at once, K one-shots", then per effect name how many
// were started.
void describeEffectRecord(const World& world, TextBuilder& text);
// The most looping effects alive at one time in the record.
uint32_t mostLoopingAtOnce(const EffectRecord& record);

// Every frame: one-shot instances expire; looping effects past their
// lifetime are dropped.
void stepEffectPool(World& world);

}  // namespace sim
