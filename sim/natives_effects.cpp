/*
 * Keeps track of running effects, one-shot effects, lights and sounds. Looped effects and sounds
 * sit in fixed arrays where number 0 marks a free entry, and a start or a sound request takes the
 * first free one under a fresh number. One-shots and lights are appended to the screen's limited
 * lists instead. Starts and ends of looped effects also go into the effect record, which later
 * tells a stale handle from a wrong one.
 */
#include "sim/native_bodies.h"

namespace sim::natives {
namespace {

uint32_t activeLoopedEffects(const World& world) {
    uint32_t count = 0;
    for (const LoopedEffect& effect : world.loopedEffects) count += effect.handle != 0 ? 1 : 0;
    return count;
}

GameSound* soundById(World& world, int32_t id) {
    // Free entries carry id 0, so without this test id 0 would find one of them. It also turns
    // away the -1 that getSoundId gives when all are taken.
    if (id <= 0) return nullptr;
    for (GameSound& sound : world.sounds)
        if (sound.id == id) return &sound;
    return nullptr;
}

GameSound* soundArg(const NativeArgs& a, uint32_t n) {
    GameSound* sound = soundById(a.world, a.integer(n));
    if (!sound) a.misuse("sound id that is not taken");
    return sound;
}

}  // namespace

// Refused (handle 0) once the game's effect pool is full.
void startPtfxOnVeh(const NativeArgs& a) {
    // Set before the checks, so each early return already counts as a refusal.
    a.resultInt(0);
    const char* name = a.text(0);
    const Car* car = a.car(1);
    if (!name) a.misuse("null effect name");
    if (!name || !car) return;
    // The name is judged before the pool, so an unknown effect counts as unknown even while the
    // pool is full.
    if (!isKnownEffectName(a.world.effectRecord, name)) {
        ++a.world.effectRecord.unknownRefused;
        return;
    }
    if (activeLoopedEffects(a.world) >= a.world.options.loopedEffectLimit) {
        ++a.world.effectRecord.fullRefused;
        return;
    }
    for (LoopedEffect& effect : a.world.loopedEffects) {
        if (effect.handle != 0) continue;
        // Handles come from a running counter, not from the array position. An entry used again
        // gets a new handle, which keeps an old handle from stopping the new effect.
        effect.handle = a.world.nextEffectHandle++;
        effect.car = car->handle;
        effect.name.set(name);
        effect.offset = a.vector(2);
        effect.rotation = a.vector(5);
        effect.scale = a.real(8);
        effect.startFrame = a.world.frame.index;
        recordLoopStart(a.world, effect.handle, effect.car, name, effect.offset, effect.rotation, effect.scale);
        a.resultInt(static_cast<int32_t>(effect.handle));
        return;
    }
}

void stopPtfx(const NativeArgs& a) {
    const uint32_t handle = a.handle(0);
    for (LoopedEffect& effect : a.world.loopedEffects) {
        // The test for 0 keeps a stop of handle 0 from matching a free entry.
        if (handle != 0 && effect.handle == handle) {
            recordLoopEnd(a.world, handle, EffectEnd::Stopped);
            effect = LoopedEffect{};
            return;
        }
    }
    // A handle the game dropped on its own has gone stale: stopping it is harmless.
    EffectRecord& record = a.world.effectRecord;
    for (uint32_t i = 0; i < effectEntryCount(record); ++i) {
        const EffectEntry& entry = effectEntry(record, i);
        // Only an effect that was dropped excuses the stop. Stopping the same handle twice goes on
        // to the report below, since its record ended as Stopped.
        if (handle != 0 && entry.handle == handle && entry.end == EffectEnd::Dropped) {
            ++record.staleStops;
            return;
        }
    }
    a.misuse("effect handle that is not running");
}

void removePtfxFromVehicle(const NativeArgs& a) {
    const Car* car = a.car(0);
    if (!car) return;
    for (LoopedEffect& effect : a.world.loopedEffects)
        if (effect.handle != 0 && effect.car == car->handle) {
            // The end is recorded before the entry is wiped, because the wipe also clears the
            // handle being recorded.
            recordLoopEnd(a.world, effect.handle, EffectEnd::Stopped);
            effect = LoopedEffect{};
        }
}

void triggerPtfx(const NativeArgs& a) {
    const char* name = a.text(0);
    if (!name) a.misuse("null effect name");
    World& world = a.world;
    // The option counts down: set to 2, it refuses the next two named calls and lets the third go
    // on. A null name is counted as a refusal but uses none of them up.
    if (!name || world.options.refuseOneShots > 0) {
        if (name) --world.options.refuseOneShots;
        ++world.oneShotRefusals;
        a.resultBool(false);
        return;
    }
    if (!takeOneShot(world, name, a.vector(1), a.vector(4), a.real(7))) {
        ++world.oneShotRefusals;
        a.resultBool(false);
        return;
    }
    Screen& screen = world.screen;
    // The effect has been accepted by this point. A full screen list costs only its entry there,
    // counted as dropped, and the result stays true.
    if (screen.oneShotCount < kMaxFrameOneShots) {
        OneShotEffect& shot = screen.oneShots[screen.oneShotCount++];
        shot.name.set(name);
        shot.position = a.vector(1);
        shot.rotation = a.vector(4);
        shot.scale = a.real(7);
    } else {
        ++screen.droppedItems;
    }
    a.resultBool(true);
}

void drawLightWithRange(const NativeArgs& a) {
    Screen& screen = a.world.screen;
    if (screen.lightCount >= kMaxScreenLights) {
        ++screen.droppedItems;
        return;
    }
    screen.lights[screen.lightCount++] = {a.vector(0), Rgba{a.integer(3), a.integer(4), a.integer(5), 255}, a.real(6),
                                          a.real(7)};
}

// -1 when every sound id is taken.
void getSoundId(const NativeArgs& a) {
    for (GameSound& sound : a.world.sounds) {
        if (sound.id != 0) continue;
        // The reset comes before the new id, so that no name or car from an earlier use carries
        // over.
        sound = GameSound{};
        sound.id = a.world.nextSoundId++;
        a.resultInt(sound.id);
        return;
    }
    a.resultInt(-1);
}

void playSoundFromVehicle(const NativeArgs& a) {
    GameSound* sound = soundArg(a, 0);
    const char* name = a.text(1);
    const Car* car = a.car(2);
    if (!name) a.misuse("null sound name");
    if (!sound || !name || !car) return;
    sound->playing = true;
    sound->name.set(name);
    sound->car = car->handle;
}

void stopSound(const NativeArgs& a) {
    // Stopping keeps the id taken, so it can be played again. Only releaseSoundId gives the entry
    // back.
    if (GameSound* sound = soundArg(a, 0)) sound->playing = false;
}

void releaseSoundId(const NativeArgs& a) {
    if (GameSound* sound = soundArg(a, 0)) *sound = GameSound{};
}

}  // namespace sim::natives
