/*
 * Keeps two stores side by side: a ring of the latest effect starts, read for reports, and a table
 * of one-shots still alive, which decides whether another may start. Loops enter the ring through
 * recordLoopStart and are closed by handle through recordLoopEnd, while takeOneShot fills a table
 * slot and an already finished ring entry together. stepEffectPool frees slots and drops overdue
 * loops by the game clock, so expiry waits while that clock stands still.
 */
#include "sim/effect_record.h"

#include "sim/car.h"
#include "sim/world.h"

namespace sim {
namespace {

struct KnownEffect {
    const char* name;
    float oneShotLifetimeS;  // 0 for a looping effect
};

// What the game's particle data holds of the effects the plug-in uses.
constexpr KnownEffect kKnownEffects[] = {
    {"shot_directed_steam", 0.0f},
    {"ambient_steam_exhaust", 0.0f},
    {"bang_dusty", 2.5f},
    {"ped_breath", 9.0f},
    {"bang_concrete", 4.8f},
    {"veh_tyre_puncture", 15.0f},
};
constexpr float kOtherOneShotLifetimeS = 15.0f;

// The division is done in double and only the result narrowed; at 100,000 s a float still tells
// steps of about 0.008 s apart.
float gameTimeS(const World& world) { return static_cast<float>(world.frame.gameTimeMs / 1000.0); }

// Once the ring is full, each new entry replaces the oldest: with 512 recorded, the next goes to
// slot 0. A loop still live there is lost to findLiveEffectEntry. The reset clears the old fields
// and leaves the entry Live, which recordLoopStart relies on.
EffectEntry& nextEntry(EffectRecord& record) {
    EffectEntry& entry = record.entries[record.recorded % kEffectHistory];
    ++record.recorded;
    entry = EffectEntry{};
    return entry;
}

}  // namespace

bool isKnownEffectName(const EffectRecord& record, const char* name) {
    if (!name || !name[0]) return false;
    for (const KnownEffect& known : kKnownEffects)
        if (equalsIgnoreCase(name, known.name)) return true;
    for (const FixedText<48>& extra : record.extraNames)
        if (!extra.empty() && equalsIgnoreCase(name, extra.c_str())) return true;
    return false;
}

// Returns false once every slot is taken. Duplicates are not looked for, so adding a name twice
// uses two slots.
bool addEffectName(EffectRecord& record, const char* name) {
    for (FixedText<48>& extra : record.extraNames) {
        if (!extra.empty()) continue;
        extra.set(name);
        return true;
    }
    return false;
}

// Names listed with lifetime 0, added names and null all get the 15 s fallback; "bang_dusty" gets
// its own 2.5 s.
float oneShotLifetimeInPoolS(const char* name) {
    for (const KnownEffect& known : kKnownEffects)
        if (name && equalsIgnoreCase(name, known.name) && known.oneShotLifetimeS > 0.0f) return known.oneShotLifetimeS;
    return kOtherOneShotLifetimeS;
}

uint32_t effectEntryCount(const EffectRecord& record) {
    return record.recorded < kEffectHistory ? record.recorded : kEffectHistory;
}

// `index` must be below effectEntryCount. With 600 recorded, the oldest kept is number 88, so
// index 0 reads slot 88 and index 511 reads slot 87.
const EffectEntry& effectEntry(const EffectRecord& record, uint32_t index) {
    const uint32_t first = record.recorded < kEffectHistory ? 0 : record.recorded - kEffectHistory;
    return record.entries[(first + index) % kEffectHistory];
}

EffectEntry* findLiveEffectEntry(EffectRecord& record, uint32_t handle) {
    // One-shots and unused slots carry handle 0, and unused slots also count as Live, so 0 must
    // not reach the search.
    if (handle == 0) return nullptr;
    for (EffectEntry& entry : record.entries)
        if (entry.handle == handle && entry.end == EffectEnd::Live) return &entry;
    return nullptr;
}

void recordLoopStart(World& world, uint32_t handle, uint32_t car, const char* name, const Vec3& offset,
                     const Vec3& rotation, float scale) {
    EffectEntry& entry = nextEntry(world.effectRecord);
    entry.handle = handle;
    entry.car = car;
    entry.name.set(name);
    entry.offset = offset;
    const Car* body = findCar(world, car);
    // A snapshot that does not follow the car later; if the car is not found, the bare offset is
    // stored.
    entry.position = body ? carToWorld(*body, offset) : offset;
    entry.rotationDeg = rotation;
    entry.scale = scale;
    entry.startS = gameTimeS(world);
}

void recordLoopEnd(World& world, uint32_t handle, EffectEnd end) {
    // Only a Live entry matches, so the first recorded end stands and a repeated stop changes
    // nothing.
    if (EffectEntry* entry = findLiveEffectEntry(world.effectRecord, handle)) {
        entry->end = end;
        entry->stopS = gameTimeS(world);
    }
}

bool takeOneShot(World& world, const char* name, const Vec3& at, const Vec3& rotation, float scale) {
    EffectRecord& record = world.effectRecord;
    // Must come before a slot is taken: this also refuses null and empty names, and a slot with an
    // empty name would still look free.
    if (!isKnownEffectName(record, name)) {
        ++record.unknownRefused;
        return false;
    }
    uint32_t live = 0;
    LiveOneShot* free = nullptr;
    for (LiveOneShot& shot : record.oneShots) {
        if (shot.name.empty()) {
            if (!free) free = &shot;
        } else if (equalsIgnoreCase(shot.name.c_str(), name)) {
            ++live;
        }
    }
    // Two limits share one counter: live instances of this kind, and free slots across all kinds.
    // At the default of 32, a 33rd "bang_dusty" is refused while "ped_breath" can still start if a
    // slot is free. Expired shots count until stepEffectPool clears them.
    if (live >= record.oneShotLimitPerKind || !free) {
        ++record.fullRefused;
        return false;
    }
    const float now = gameTimeS(world);
    free->name.set(name);
    free->expiresS = now + oneShotLifetimeInPoolS(name);
    EffectEntry& entry = nextEntry(record);
    entry.name.set(name);
    entry.position = at;
    entry.rotationDeg = rotation;
    entry.scale = scale;
    entry.startS = now;
    entry.stopS = free->expiresS;
    entry.end = EffectEnd::OneShot;
    return true;
}

// A range test that does not read the record, so it is true for live handles too and still works
// after their entries were overwritten.
bool wasEffectHandleIssued(const World& world, uint32_t handle) {
    return handle >= 0x2001 && handle < world.nextEffectHandle;
}

uint32_t mostLoopingAtOnce(const EffectRecord& record) {
    uint32_t most = 0;
    const uint32_t count = effectEntryCount(record);
    // At each start, the loops started before it and not ended by then.
    for (uint32_t i = 0; i < count; ++i) {
        const EffectEntry& at = effectEntry(record, i);
        if (at.end == EffectEnd::OneShot) continue;
        uint32_t alive = 0;
        for (uint32_t j = 0; j <= i; ++j) {
            const EffectEntry& e = effectEntry(record, j);
            if (e.end == EffectEnd::OneShot) continue;
            // Only starts can raise the count, so checking at starts finds the peak. A loop
            // stopped at 5 s does not overlap one started at 5 s; one stopped at 6 s does. `j !=
            // i` counts a loop at its own start even if it ended at that same time.
            const bool ended = e.end != EffectEnd::Live && e.stopS <= at.startS && j != i;
            alive += ended ? 0 : 1;
        }
        most = alive > most ? alive : most;
    }
    return most;
}

void describeEffectRecord(const World& world, TextBuilder& text) {
    const EffectRecord& record = world.effectRecord;
    const uint32_t count = effectEntryCount(record);
    uint32_t loops = 0, ended = 0, live = 0, oneShots = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const EffectEntry& e = effectEntry(record, i);
        if (e.end == EffectEnd::OneShot) {
            ++oneShots;
            continue;
        }
        ++loops;
        if (e.end == EffectEnd::Live) {
            ++live;
        } else {
            ++ended;
        }
    }
    text.append("effects: ").appendUnsigned(loops).append(" looping on cars (").appendUnsigned(ended);
    text.append(" ended, ").appendUnsigned(live).append(" live), at most ").appendUnsigned(mostLoopingAtOnce(record));
    text.append(" at once, ").appendUnsigned(oneShots).append(" one-shots");
    // Per name, in the order first seen.
    for (uint32_t i = 0; i < count; ++i) {
        const EffectEntry& e = effectEntry(record, i);
        bool seen = false;
        for (uint32_t j = 0; j < i && !seen; ++j) seen = equalsIgnoreCase(effectEntry(record, j).name.c_str(), e.name.c_str());
        if (seen) continue;
        uint32_t n = 0;
        // Counting can begin at i because the name did not occur earlier; loops and one-shots of
        // one name are added together.
        for (uint32_t j = i; j < count; ++j) n += equalsIgnoreCase(effectEntry(record, j).name.c_str(), e.name.c_str()) ? 1 : 0;
        text.append(i == 0 ? "; " : ", ").append(e.name.c_str()).appendChar(' ').appendUnsigned(n);
    }
}

void stepEffectPool(World& world) {
    EffectRecord& record = world.effectRecord;
    const float now = gameTimeS(world);
    for (LiveOneShot& shot : record.oneShots)
        if (!shot.name.empty() && shot.expiresS <= now) shot = LiveOneShot{};
    if (!(record.loopedLifetimeS > 0.0f)) return;
    for (LoopedEffect& effect : world.loopedEffects) {
        if (effect.handle == 0) continue;
        const EffectEntry* entry = findLiveEffectEntry(record, effect.handle);
        // Age comes from the ring, so a loop whose entry was overwritten is not dropped here.
        if (!entry || now - entry->startS < record.loopedLifetimeS) continue;
        // The end is recorded before the effect is cleared, since clearing it wipes the handle.
        recordLoopEnd(world, effect.handle, EffectEnd::Dropped);
        ++record.dropped;
        effect = LoopedEffect{};
    }
}

}  // namespace sim
