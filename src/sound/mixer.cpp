/*
 * Mixes the playing voices into a stereo float bus, block by block, and writes it out as 16-bit
 * samples. FillBuffer cuts a request into blocks and calls MixBlock for each, which applies
 * waiting commands, works out mute and per-voice targets, selects and renders voices and ends in
 * MasterStage. All lasting state sits in AudioShared: commands come in through its ring, and ended
 * voices, counts and peaks go back through atomics. The order inside a block matters, since
 * rendering relies on fresh targets and on voices whose samples are known to be loaded.
 * initAudioShared has to set rates and sizes before the first block.
 */
#include "sound/mixer.h"

#include <cmath>

#include "base/numeric.h"
#include "sound/mix_kernels.h"
#include "sound/sound_commands.h"

namespace {

constexpr float kSqrt2 = 1.41421356f;
// Stands for no low-pass: it lies far above 0.45 times the mixing rate, where filterCoefficientFor
// opens the filter fully, and any real cut-off wins against it in minOf.
constexpr float kNoCutoffHz = 1e9f;
constexpr float kOpenCutoffHz = 20000.0f;  // the cut-off the behind, distance and group filters start from
// About -80 dB: a voice below it does not compete for one of the limited audible places.
constexpr float kMinSelectableGain = 0.0001f;

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// std::fmin and std::fmax as the mixer needs them (a NaN operand gives the
// other one), without the library call they cost otherwise.
float minOf(float a, float b) { return (b < a || a != a) ? b : a; }
float maxOf(float a, float b) { return (b > a || a != a) ? b : a; }

Vec3 payloadVec(const float* payload) { return Vec3{payload[0], payload[1], payload[2]}; }

// Does no checks of its own. The voice's sound must have passed soundLoaded; MixBlock frees voices
// that fail it before their definition is read.
const SoundDef& soundOf(const AudioShared& shared, const Voice& voice) {
    return shared.bank[static_cast<uint32_t>(voice.sound)];
}

// The sign test comes before the casts and array reads that depend on it. At least two frames are
// required because interpolation reads a frame and the next one, and the walk's run limit is the
// frame count less one.
bool soundLoaded(const AudioShared& shared, int32_t sound) {
    return shared.bank != nullptr && sound >= 0 && static_cast<uint32_t>(sound) < shared.bankRows &&
           sound < static_cast<int32_t>(kSoundBankRows) && shared.samples[sound].data != nullptr &&
           shared.samples[sound].frames >= 2;
}

// Frees the slot's voice and tells the script thread that its generation ended.
void freeVoice(AudioShared& shared, uint32_t slot) {
    // Read before the reset below wipes it; the script thread is told this number, not the cleared
    // one.
    const uint32_t generation = shared.voices[slot].generation;
    shared.voices[slot] = Voice{};
    // The freed place may go to a voice that lost the last selection, so the choice has to be made
    // again.
    shared.mixer.selectionStale = true;
    shared.completedGeneration[slot].store(generation, std::memory_order_release);
}

void stopVoice(AudioShared& shared, Voice& voice, float fadeMs) {
    // At 48000 Hz a fade of 50 ms is 2400 frames, so a voice at full level loses 1/2400 per frame.
    // Zero, negative or non-finite times are raised to one frame, which also keeps the division
    // valid.
    const float fadeFrames = maxOf(1.0f, finiteOr(fadeMs, 0.0f) * 0.001f * static_cast<float>(mixerRate(shared)));
    const float rate = voice.fadeLevel / fadeFrames;
    // A second stop can only make the fade faster.
    if (voice.state != kVoiceStopping || rate > voice.fadeRate) voice.fadeRate = rate;
    voice.state = kVoiceStopping;
}

// The payload holds position (0 to 2), gain, pitch, priority, start offset and low-pass, in that
// order. Non-finite values are replaced before they reach the voice, since a NaN kept there would
// spread into its gains and filter.
void applyPlay(AudioShared& shared, const SoundCommand& command) {
    const uint32_t slot = voiceHandleSlot(command.handle);
    if (slot >= kMaxVoices) return;
    const uint32_t generation = command.handle >> 8;
    const int32_t sound = command.value;
    Voice& voice = shared.voices[slot];
    // A voice still in the slot is cut without fade.
    if (voice.state != kVoiceFree) freeVoice(shared, slot);
    if (!soundLoaded(shared, sound)) {
        // A sound that cannot play is reported as ended at once. Without this store the script
        // thread would go on seeing its handle as unfinished, as no voice exists that could end
        // later.
        shared.completedGeneration[slot].store(generation, std::memory_order_release);
        return;
    }
    const SoundSample& sample = shared.samples[sound];
    const float* p = command.payload;
    voice.generation = generation;
    voice.state = kVoicePlaying;
    // An emitter number out of range falls back to 0, which means the position is taken in world
    // space.
    voice.emitter = static_cast<uint8_t>(command.argument < kEmitters ? command.argument : 0);
    voice.priority = static_cast<uint8_t>(clampFloat(finiteOr(p[5], 0.0f), 0.0f, 255.0f));
    // Makes renderVoice take its targets directly in the first block instead of gliding towards
    // them, which would soften the sound's attack.
    voice.firstBlock = 1;
    voice.audible = 0;
    voice.sound = static_cast<int16_t>(sound);
    voice.position = Vec3{finiteOr(p[0], 0.0f), finiteOr(p[1], 0.0f), finiteOr(p[2], 0.0f)};
    voice.gain = maxOf(0.0f, finiteOr(p[3], 0.0f));
    voice.pitch = clampFloat(finiteOr(p[4], 1.0f), 0.05f, 8.0f);
    voice.lowpassHz = finiteOr(p[7], 0.0f);
    const float offset = clampFloat(finiteOr(p[6], 0.0f), 0.0f, 1.0f);
    const uint32_t last = sample.frames - 1;
    // The offset is a share of the sample: with 1001 frames, 0.5 starts at frame 500. An offset of
    // 1 gives frame 1000, which has no next frame to interpolate with, so the sound starts at 0
    // instead.
    uint32_t startFrame = static_cast<uint32_t>(offset * static_cast<float>(last));
    if (startFrame >= last) startFrame = 0;
    voice.playPosition = static_cast<uint64_t>(startFrame) << 32;
    voice.fadeLevel = 1.0f;
    voice.fadeRate = 0.0f;
}

// A handle is valid only while its slot still holds the same generation. If generation 7 has ended
// and 8 took the slot, a late update or stop for 7 gets null and leaves the new sound alone.
Voice* boundVoice(AudioShared& shared, VoiceHandle handle) {
    const uint32_t slot = voiceHandleSlot(handle);
    if (slot >= kMaxVoices) return nullptr;
    Voice& voice = shared.voices[slot];
    if (voice.state == kVoiceFree || voice.generation != (handle >> 8)) return nullptr;
    return &voice;
}

// Changes the fields whose mask bits are set and leaves the rest. The payload order differs from a
// play command: gain, pitch, position (2 to 4), low-pass. The same replacements and limits apply
// as in applyPlay.
void applyUpdate(AudioShared& shared, const SoundCommand& command) {
    Voice* voice = boundVoice(shared, command.handle);
    if (voice == nullptr) return;
    const float* p = command.payload;
    const uint16_t mask = command.value;
    if (mask & kUpdateGain) voice->gain = maxOf(0.0f, finiteOr(p[0], 0.0f));
    if (mask & kUpdatePitch) voice->pitch = clampFloat(finiteOr(p[1], 1.0f), 0.05f, 8.0f);
    if (mask & kUpdatePosition) voice->position = Vec3{finiteOr(p[2], 0.0f), finiteOr(p[3], 0.0f), finiteOr(p[4], 0.0f)};
    if (mask & kUpdateLowpass) voice->lowpassHz = finiteOr(p[5], 0.0f);
    if (mask & kUpdateEmitter) voice->emitter = static_cast<uint8_t>(command.argument < kEmitters ? command.argument : 0);
}

void applyMixerState(AudioShared& shared, const SoundCommand& command) {
    // The flags travel in the handle field; other bits are dropped. Volume and blend are only made
    // finite here, and computeTargets clamps them to 0..4 and 0..1 when it uses them.
    shared.mixer.flags = command.handle & (kMuteReasonBits | kKidsMixBit);
    shared.mixer.masterVolume = finiteOr(command.payload[0], 1.0f);
    shared.mixer.blend = finiteOr(command.payload[1], 0.0f);
}

void applySetGroup(AudioShared& shared, const SoundCommand& command) {
    if (command.argument >= kMixGroups) return;
    MixGroup& group = shared.groups[command.argument];
    const float* p = command.payload;
    group.gain = maxOf(0.0f, finiteOr(p[0], 0.0f));
    group.gainAtBlend0 = maxOf(0.0f, finiteOr(p[1], 0.0f));
    group.gainAtBlend1 = maxOf(0.0f, finiteOr(p[2], 0.0f));
    // Not limited to positive values: computeTargets reads zero or less as no low-pass for the
    // group.
    group.lowpassAtBlend1 = finiteOr(p[3], 0.0f);
    group.kidsGain = maxOf(0.0f, finiteOr(p[4], 0.0f));
}

void applyCommand(AudioShared& shared, const SoundCommand& command) {
    switch (command.type) {
        case kCommandPlay: applyPlay(shared, command); break;
        case kCommandUpdate: applyUpdate(shared, command); break;
        case kCommandStop: {
            Voice* voice = boundVoice(shared, command.handle);
            if (voice != nullptr) stopVoice(shared, *voice, command.payload[0]);
            break;
        }
        case kCommandStopAll:
            for (Voice& voice : shared.voices) {
                // Every voice gets the same fade time from its own present level, so quieter,
                // half-faded voices do not jump. One already stopping keeps its faster rate.
                if (voice.state != kVoiceFree) stopVoice(shared, voice, command.payload[0]);
            }
            break;
        case kCommandSetEmitter:
            // Emitter 0 is refused because voices bound to it use their own world position, so its
            // frame is not read.
            if (command.argument >= 1 && command.argument < kEmitters) {
                setEmitterFrame(shared.emitters[command.argument], command.payload);
            }
            break;
        case kCommandSetListener: setEmitterFrame(shared.listener, command.payload); break;
        case kCommandMixerState: applyMixerState(shared, command); break;
        case kCommandSetGroup: applySetGroup(shared, command); break;
        default: break;
    }
}

// Step 2 of MixBlock: a heartbeat that stops moving for heartbeatTimeoutMs of
// mixed audio mutes the output until the next commit.
void watchHeartbeat(AudioShared& shared, uint32_t frames) {
    MixerState& mixer = shared.mixer;
    const uint32_t heartbeat = shared.heartbeat.load(std::memory_order_acquire);
    // Any change counts as a sign of life, not just an increase, so a counter that wraps is no
    // problem. It also ends an earlier timeout at once.
    if (heartbeat != mixer.lastHeartbeat) {
        mixer.lastHeartbeat = heartbeat;
        mixer.framesSinceHeartbeat = 0;
        mixer.heartbeatTimedOut = false;
        return;
    }
    // A heartbeat still at 0 is not timed, so sound is not muted before the first beat.
    if (heartbeat == 0) return;
    mixer.framesSinceHeartbeat += frames;
    // Both sides are in frames times 1000, which avoids a division. At 48000 Hz and 300 ms the
    // limit is 14,400,000, passed after 14400 frames: in blocks of 128 that is the 113th. The
    // 64-bit products keep large frame counts from overflowing.
    const uint64_t limit = static_cast<uint64_t>(mixerRate(shared)) * shared.heartbeatTimeoutMs;
    if (!mixer.heartbeatTimedOut && static_cast<uint64_t>(mixer.framesSinceHeartbeat) * 1000u > limit) {
        // The flag stays set until the beat moves, so one silence adds one to the timeout count
        // however long it lasts.
        mixer.heartbeatTimedOut = true;
        shared.heartbeatTimeouts.fetch_add(1, std::memory_order_relaxed);
    }
}

// The world position of a voice: its own, or along its emitter's axes.
Vec3 voiceWorldPosition(const AudioShared& shared, const Voice& voice) {
    // On an emitter, x runs along its right, y along its forward and z along its up axis: (0, 2,
    // 0) is two units in front of it, and turns with it.
    if (voice.emitter == 0) return voice.position;
    const Emitter& e = shared.emitters[voice.emitter];
    return e.position + e.right * voice.position.x + e.forward * voice.position.y + e.up * voice.position.z;
}

// The one-pole coefficient 1 - e^(-2 pi f / rate): 1000 Hz at 48000 Hz gives about 0.123. Zero,
// negative and very high cut-offs (from 21600 Hz at that rate) return exactly 1, which the kernels
// test for to skip the filter.
float filterCoefficientFor(float cutoffHz, float rate) {
    if (cutoffHz <= 0.0f || cutoffHz >= 0.45f * rate) return 1.0f;
    return clampFloat(1.0f - std::exp(-kTwoPi * cutoffHz / rate), 0.0f, 1.0f);
}

// Step 6 of MixBlock for one voice: target gains, pitch and cut-off.
void computeTargets(AudioShared& shared, Voice& voice, uint32_t frames) {
    const SoundDef& def = soundOf(shared, voice);
    const MixGroup& group = shared.groups[def.group < kMixGroups ? def.group : 0];
    const MixerState& mixer = shared.mixer;
    const float blend = clampFloat(mixer.blend, 0.0f, 1.0f);
    // The gains multiply, and the group's blend gain runs in a straight line: 1.0 at blend 0 and
    // 0.6 at blend 1 give 0.9 at 0.25.
    float gain = def.gain * voice.gain * group.gain *
                 (group.gainAtBlend0 + (group.gainAtBlend1 - group.gainAtBlend0) * blend) *
                 clampFloat(mixer.masterVolume, 0.0f, 4.0f);
    if (mixer.flags & kKidsMixBit) {
        // A sound barred from this mix gets gain 0 but is not stopped: it keeps moving through its
        // sample and comes back in the right place when the flag clears.
        gain *= (def.flags & SOUND_NOT_FOR_KIDS) ? 0.0f : group.kidsGain * def.kidsGain;
    }
    float cutoff = (def.lowpassHz > 0.0f && def.lowpassHz <= kNoCutoffHz) ? def.lowpassHz : kNoCutoffHz;
    // Cut-offs do not add up. Each source of muffling proposes one and the lowest wins, here and
    // in the cases below.
    if (voice.lowpassHz > 0.0f) cutoff = minOf(cutoff, voice.lowpassHz);
    if (group.lowpassAtBlend1 > 0.0f && !(def.flags & SOUND_DRY) && blend > 0.0f) {
        // The group's low-pass closes in from 20000 Hz: a setting of 2000 at blend 0.5 gives
        // 11000.
        cutoff = minOf(cutoff, kOpenCutoffHz + (group.lowpassAtBlend1 - kOpenCutoffHz) * blend);
    }

    float left = 0.0f;
    float right = 0.0f;
    float doppler = 1.0f;
    if (def.flags & SOUND_2D) {
        // A 2D sound uses the x of its position as the pan. The square roots keep left² + right²
        // at 1, so loudness stays even across the pan: 0 gives 0.707 on both sides, -1 gives 1 and
        // 0.
        const float pan = clampFloat(voice.position.x, -1.0f, 1.0f);
        left = std::sqrt((1.0f - pan) * 0.5f);
        right = std::sqrt((1.0f + pan) * 0.5f);
    } else {
        const Emitter& listener = shared.listener;
        const Vec3 offset = voiceWorldPosition(shared, voice) - listener.position;
        const float dist = vectorLength(offset);
        // The lower bounds keep the distances usable whatever the bank says: minD is above 0, and
        // maxD is at least 0.1 beyond it, so the division by maxD - fadeStart below cannot be by
        // zero.
        const float minD = maxOf(0.05f, def.minDistance);
        const float maxD = maxOf(minD + 0.1f, def.maxDistance);
        const float fadeStart = minD + 0.8f * (maxD - minD);
        float distanceFactor = 0.0f;
        if (dist < maxD) {
            distanceFactor = 1.0f;
            if (dist > minD) {
                distanceFactor = def.rolloff == 1.0f ? minD / dist : std::pow(minD / dist, def.rolloff);
            }
            if (dist > fadeStart) {
                const float x = (dist - fadeStart) / (maxD - fadeStart);
                // Over the last fifth of the range a smooth curve takes the level to 0, so nothing
                // snaps off at maxD. With distances 2 and 52 and rolloff 1 the fade starts at 42;
                // at 47 the factor is 2 / 47 times 0.5, about 0.021.
                distanceFactor *= 1.0f - x * x * (3.0f - 2.0f * x);
            }
        }
        gain *= distanceFactor;
        // At the listener's own position there is no direction to normalise; using forward puts
        // the sound in the centre and not behind.
        const Vec3 direction = dist > 0.0001f ? offset * (1.0f / dist) : listener.forward;
        // Within 1.5 units the pan narrows, to half at 0.75, so a source that passes through the
        // listener does not jump from one side to the other.
        const float width = minOf(1.0f, dist / 1.5f);
        const float pan = clampFloat(dot(direction, listener.right), -1.0f, 1.0f);
        left = std::sqrt((1.0f - pan * width) * 0.5f);
        right = std::sqrt((1.0f + pan * width) * 0.5f);
        const float facing = dot(direction, listener.forward);
        if (facing < 0.0f) {
            // Grows from 0 at the side to 1 straight behind, where the sound is 18 % quieter and
            // its cut-off has come down from 20000 to 9000 Hz. The width factor fades the effect
            // out close to the listener.
            const float behind = -facing * width;
            gain *= 1.0f - 0.18f * behind;
            cutoff = minOf(cutoff, kOpenCutoffHz - 11000.0f * behind);
        }
        // Distance dulls the sound: the cut-off is 20000 Hz at 10 units and half that at 70.
        if (dist > 10.0f) cutoff = minOf(cutoff, kOpenCutoffHz / ((dist - 10.0f) / 60.0f + 1.0f));
        const float amount = def.doppler * shared.dopplerScale;
        if (amount > 0.0f && !(def.flags & (SOUND_DRY | SOUND_NO_DOPPLER)) && dist > 0.5f) {
            const float sos = maxOf(50.0f, shared.speedOfSound);
            // Limiting both speeds to 0.9 of the speed of sound keeps the divisor below positive
            // for amounts up to 1.
            const float vmax = 0.9f * sos;
            const float vl = clampFloat(dot(listener.velocity, direction), -vmax, vmax);
            const float vs = voice.emitter == 0
                                 ? 0.0f
                                 : clampFloat(dot(shared.emitters[voice.emitter].velocity, direction), -vmax, vmax);
            // The direction points from listener to source, so a positive vl means approaching and
            // a positive vs means moving away. A source coming at 34.3 with sound at 343 and
            // amount 1 gives 343 / 308.7, about 1.11 times the pitch.
            doppler = clampFloat((sos + amount * vl) / (sos + amount * vs), 0.5f, 2.0f);
        }
    }

    voice.targetPitch = clampFloat(doppler * voice.pitch, 0.05f, 8.0f);
    if (voice.state == kVoiceStopping) {
        // The stop fade moves on here, once per block, which is why MixBlock calls this for a
        // stopping voice even when no input changed. At 1/2400 per frame a block of 128 takes off
        // about 0.053.
        voice.fadeLevel = maxOf(0.0f, voice.fadeLevel - voice.fadeRate * static_cast<float>(frames));
        gain *= voice.fadeLevel;
    }
    // A non-finite gain becomes silence before it can reach the smoothed gains, where it would
    // stay for the rest of the voice's life.
    voice.targetGain = std::isfinite(gain) ? maxOf(0.0f, gain) : 0.0f;
    // The 1/32768 brings 16-bit sample values to about +-1 on the bus; the kernels interpolate the
    // raw integers and leave the scaling to the gain.
    voice.targetLeft = voice.targetGain * left * (1.0f / 32768.0f);
    voice.targetRight = voice.targetGain * right * (1.0f / 32768.0f);
    voice.targetCutoffHz = cutoff;
    voice.targetFilter = filterCoefficientFor(cutoff, static_cast<float>(mixerRate(shared)));
}

// Step 7 of MixBlock: the audible voices by score; returns how many.
uint32_t selectAudibleVoices(AudioShared& shared, bool* picked) {
    // At least one place is needed: once the list is full, its last entry at count - 1 is read.
    // The upper bound keeps the list inside its arrays.
    uint32_t limit = shared.voiceLimit;
    if (limit < 1) limit = 1;
    if (limit > kMaxVoices) limit = kMaxVoices;
    // The best `limit` voices by score, ties to the lower slot (a later voice
    // wins only with a strictly higher score), kept in order as the slots go
    // by: each voice costs a compare, or a short insertion.
    float bestScores[kMaxVoices];
    uint8_t bestSlots[kMaxVoices];
    uint32_t count = 0;
    for (uint32_t slot = 0; slot < kMaxVoices; ++slot) {
        const Voice& voice = shared.voices[slot];
        if (voice.state == kVoiceFree || !(voice.targetGain >= kMinSelectableGain)) continue;
        const float gainTerm = voice.targetGain < 1.0f ? voice.targetGain : 1.0f;
        // The bonus of 6 for voices already heard prevents flicker. One at priority 5 and gain 0.5
        // scores 27.5; a newcomer at priority 6 and full gain reaches 27 and has to wait, at
        // priority 7 it has 31 and takes the place.
        const float score = 4.0f * voice.priority + (voice.audible ? 6.0f : 0.0f) + 3.0f * gainTerm;
        if (count == limit && !(score > bestScores[count - 1])) continue;
        // While there is room the list grows; once full, the last entry, the weakest, is the one
        // overwritten as better ones shift down.
        uint32_t at = count < limit ? count++ : count - 1;
        for (; at > 0 && score > bestScores[at - 1]; --at) {
            bestScores[at] = bestScores[at - 1];
            bestSlots[at] = bestSlots[at - 1];
        }
        bestScores[at] = score;
        bestSlots[at] = static_cast<uint8_t>(slot);
    }
    for (uint32_t i = 0; i < count; ++i) picked[bestSlots[i]] = true;
    // The mark serves twice: as the bonus in the next selection, and as the selection itself in
    // blocks where nothing went stale.
    for (uint32_t slot = 0; slot < kMaxVoices; ++slot) shared.voices[slot].audible = picked[slot] ? 1 : 0;
    return count;
}


// Also lets a fading gain reach exactly 0, which the shortcut for silent voices in renderVoice
// compares with.
float flushTiny(float value, float below) { return std::fabs(value) < below ? 0.0f : value; }

// Where a voice's play position goes after `advance` (32.32 fixed point):
// looping sounds wrap into loopStart..loopEnd; false when a one-shot ended.
bool advancePosition(uint64_t& position, uint64_t advance, const SoundSample& sample, bool looping,
                     uint32_t loopStart, uint32_t loopEnd) {
    position += advance;
    uint64_t frame = position >> 32;
    if (looping) {
        if (frame >= loopEnd) {
            const uint64_t length = loopEnd - loopStart;
            // The remainder covers a step longer than the loop itself. With a loop of 100 to 300,
            // frame 305 goes to 105 and frame 705 also to 105; the fraction is kept so the pitch
            // does not waver. Needs loopEnd above loopStart, which renderVoice ensures.
            frame = loopStart + (frame - loopEnd) % length;
            position = (frame << 32) | (position & 0xFFFFFFFFu);
        }
        return true;
    }
    // A one-shot ends on its last frame, not after it, since that frame has no successor to
    // interpolate towards.
    return frame + 1 < sample.frames;
}

// Within a run of frames whose next frame follows directly, no loop or end
// check is needed: how many frames of the block from `produced` on lie in the
// run that starts at `position` (0 at its boundary).
uint32_t framesInRun(uint64_t position, uint64_t step, uint32_t runLimit, uint32_t produced, uint32_t frames) {
    const uint32_t frame = static_cast<uint32_t>(position >> 32);
    if (frame >= runLimit || step == 0) return 0;
    // Most blocks end before the run does: no division then.
    const uint32_t remaining = frames - produced;
    // Looks at where the block's last frame would lie; remaining is at least 1 here because the
    // walk calls this while frames are missing.
    if (((position + step * (remaining - 1)) >> 32) < runLimit) return remaining;
    // Counts the frames that start before the limit. With runLimit 10, position 7 and step 1.5 it
    // gives 2, for 7 and 8.5; the next would be at 10 exactly, and the -1 keeps that one out.
    const uint64_t room = ((static_cast<uint64_t>(runLimit) << 32) - position - 1) / step + 1;
    return room < remaining ? static_cast<uint32_t>(room) : remaining;
}

// Walks a voice's frames of the block from its play position: the runs whose
// next frame follows directly go whole to `run(position, produced, count)`,
// a frame at a run's boundary to `boundary(frame, next, fraction, produced)`
// with the frame after it across the loop end. `produced` gets the frames
// done; false when a one-shot reached its end.
template <typename Run, typename Boundary>
bool walkVoiceFrames(uint64_t& position, uint64_t step, const SoundSample& sample, bool looping, uint32_t loopStart,
                     uint32_t loopEnd, uint32_t frames, uint32_t& produced, Run run, Boundary boundary) {
    // The last frame before the loop end or sample end is not part of a run, because its successor
    // is elsewhere or missing; runs stop before it.
    const uint32_t runLimit = (looping ? loopEnd : sample.frames) - 1;
    produced = 0;
    while (produced < frames) {
        const uint32_t count = framesInRun(position, step, runLimit, produced, frames);
        if (count > 0) {
            run(position, produced, count);
            position += step * count;
            produced += count;
            // The run may have stepped past the loop end: wrap (a one-shot ends below).
            if (!advancePosition(position, 0, sample, looping, loopStart, loopEnd)) return false;
            continue;
        }
        const uint32_t frame = static_cast<uint32_t>(position >> 32);
        uint32_t next = frame + 1;
        // The loop's last frame blends into its first, so the seam is interpolated like any other
        // pair. A voice started beyond the loop end comes through here too and is wrapped by the
        // advance below.
        if (looping && next >= loopEnd) next = loopStart;
        // With no next frame the one-shot ends before this frame is put out; the rest of the block
        // gets nothing from this voice.
        if (!looping && next >= sample.frames) return false;
        boundary(frame, next, positionFraction(position), produced);
        ++produced;
        if (!advancePosition(position, step, sample, looping, loopStart, loopEnd)) return false;
    }
    return true;
}

// A mono voice's frames in one pass each: interpolation, low-pass and the
// gain ramps into the bus. False when a one-shot reached its end.
bool renderMonoFrames(AudioShared& shared, Voice& voice, const SoundSample& sample, bool looping, uint32_t loopStart,
                      uint32_t loopEnd, uint64_t step, uint32_t frames, const GainRamp& ramp) {
    const int16_t* data = sample.data;
    const float c = voice.filterCoefficient;
    float filter = voice.filterState[0];
    uint64_t position = voice.playPosition;
    uint32_t produced = 0;
    const bool playing = walkVoiceFrames(
        position, step, sample, looping, loopStart, loopEnd, frames, produced,
        [&](uint64_t at, uint32_t first, uint32_t count) {
            // The filter is captured by reference, so runs and boundary frames continue one
            // another's low-pass in playing order.
            mixMonoRun(data, at, step, first, count, c, filter, ramp, shared.busLeft, shared.busRight);
        },
        [&](uint32_t frame, uint32_t next, float fraction, uint32_t index) {
            const float a = data[frame];
            mixMonoFrame(a + (data[next] - a) * fraction, index, c, filter, ramp, shared.busLeft, shared.busRight);
        });
    voice.playPosition = position;
    // The mono kernels do not flush their filter, so it is done here at the end of the block. A
    // mono voice uses the first of the two filter states.
    voice.filterState[0] = flushTiny(filter, 1e-15f);
    return playing;
}

// A stereo voice's frames in three passes: the interpolated frames of both
// channels, the low-pass over each, then the gain ramps into the bus.
bool renderStereoFrames(AudioShared& shared, Voice& voice, const SoundSample& sample, bool looping,
                        uint32_t loopStart, uint32_t loopEnd, uint64_t step, uint32_t frames, const GainRamp& ramp) {
    // Room for one block per channel; MixBlock limits frames to kBusFrames, and this buffer relies
    // on that.
    float input[2][kBusFrames];
    const int16_t* data = sample.data;
    uint64_t position = voice.playPosition;
    uint32_t produced = 0;
    const bool playing = walkVoiceFrames(
        position, step, sample, looping, loopStart, loopEnd, frames, produced,
        [&](uint64_t at, uint32_t first, uint32_t count) {
            for (uint32_t k = 0; k < count; ++k) {
                const uint32_t f = static_cast<uint32_t>(at >> 32);
                const float fraction = positionFraction(at);
                const float a = data[2 * f];
                const float c = data[2 * f + 1];
                // Channels are interleaved, left then right, so the next frame of the same channel
                // is two values on.
                input[0][first + k] = a + (data[2 * f + 2] - a) * fraction;
                input[1][first + k] = c + (data[2 * f + 3] - c) * fraction;
                at += step;
            }
        },
        [&](uint32_t frame, uint32_t next, float fraction, uint32_t index) {
            const float a = data[2 * frame];
            const float c = data[2 * frame + 1];
            input[0][index] = a + (data[2 * next] - a) * fraction;
            input[1][index] = c + (data[2 * next + 1] - c) * fraction;
        });
    voice.playPosition = position;
    // Only the produced frames are filtered and added: after a one-shot's end the rest of the
    // buffer was not written.
    lowPassBlock(input[0], produced, voice.filterCoefficient, voice.filterState[0]);
    lowPassBlock(input[1], produced, voice.filterCoefficient, voice.filterState[1]);
    addRampedFrames(input[0], input[1], produced, ramp.startLeft, ramp.deltaLeft, ramp.startRight, ramp.deltaRight,
                    shared.busLeft, shared.busRight);
    return playing;
}

// The block's smoothing coefficients, the same for every voice.
struct BlockSmoothing {
    float rate;       // [Hz] the mixer's rate
    float gainStep;   // 1 - e^(-T / tau) of the gains and the filter
    float pitchStep;  // and of the pitch
};

BlockSmoothing blockSmoothing(const AudioShared& shared, uint32_t frames) {
    BlockSmoothing smoothing;
    smoothing.rate = static_cast<float>(mixerRate(shared));
    const float blockS = static_cast<float>(frames) / smoothing.rate;
    // The default gainSmoothing of 30 makes a time constant of 15 ms. A block of 128 frames at
    // 48000 Hz lasts 2.67 ms, so a gain closes about 16 % of its gap per block. Working from time
    // and not block count keeps the glide the same at other rates and block sizes.
    smoothing.gainStep = smoothingFactor(blockS, 0.0005f * shared.gainSmoothing);
    smoothing.pitchStep = smoothingFactor(blockS, 0.001f * shared.pitchSmoothingMs);
    return smoothing;
}

// Step 8 of MixBlock for one voice: smoothing, then the frames into the bus.
// Returns false when a one-shot voice reached its end.
bool renderVoice(AudioShared& shared, Voice& voice, bool picked, uint32_t frames, const BlockSmoothing& smoothing) {
    const SoundDef& def = soundOf(shared, voice);
    const SoundSample& sample = shared.samples[voice.sound];
    const float rate = smoothing.rate;
    const float gainStep = smoothing.gainStep;
    const float pitchStep = smoothing.pitchStep;
    // A voice that was not picked heads for 0 and fades out through the same smoothing instead of
    // being cut. It goes on playing silently until it wins a place again or ends.
    const float targetLeft = picked ? voice.targetLeft : 0.0f;
    const float targetRight = picked ? voice.targetRight : 0.0f;
    const float targetFilter = voice.targetFilter;

    // The block's ramp runs from these to the newly smoothed gains, so its start matches the end
    // of the last block.
    voice.previousLeftGain = voice.leftGain;
    voice.previousRightGain = voice.rightGain;
    if (voice.firstBlock) {
        voice.leftGain = voice.previousLeftGain = targetLeft;
        voice.rightGain = voice.previousRightGain = targetRight;
        voice.pitchFactor = voice.targetPitch;
        voice.filterCoefficient = targetFilter;
        voice.firstBlock = 0;
    } else {
        voice.leftGain = flushTiny(voice.leftGain + (targetLeft - voice.leftGain) * gainStep, 1e-20f);
        voice.rightGain = flushTiny(voice.rightGain + (targetRight - voice.rightGain) * gainStep, 1e-20f);
        voice.pitchFactor += (voice.targetPitch - voice.pitchFactor) * pitchStep;
        voice.filterCoefficient += (targetFilter - voice.filterCoefficient) * gainStep;
    }

    const bool looping = (def.flags & SOUND_LOOP) != 0;
    uint32_t loopEnd = sample.loopEnd <= sample.frames ? sample.loopEnd : sample.frames;
    uint32_t loopStart = sample.loopStart;
    // An empty or reversed loop range falls back to the whole sample, which has at least two
    // frames, so the wrap in advancePosition has a length to divide by.
    if (loopStart >= loopEnd) {
        loopStart = 0;
        loopEnd = sample.frames;
    }
    // The step in 32.32 fixed point, whole and fraction apart (a 32-bit
    // processor converts a double to 64 bits only through a library call).
    const double ratio = static_cast<double>(sample.rate) / rate * voice.pitchFactor;
    // A 24000 Hz sample in a 48000 Hz mix at pitch 1.5 gives a ratio of 0.75: a whole part of 0
    // and a fraction of 0xC0000000.
    const uint32_t wholeStep = static_cast<uint32_t>(ratio);
    const uint64_t step = (static_cast<uint64_t>(wholeStep) << 32) |
                          static_cast<uint32_t>((ratio - static_cast<double>(wholeStep)) * 4294967296.0);

    // A voice silent at both ends of the block only moves on.
    if (voice.previousLeftGain == 0.0f && voice.previousRightGain == 0.0f && voice.leftGain == 0.0f &&
        voice.rightGain == 0.0f) {
        // Moving on by the whole block at once keeps the voice in time, so it re-enters where it
        // would have been. Loops wrap, and a one-shot can end here unheard.
        if (looping) return advancePosition(voice.playPosition, step * frames, sample, true, loopStart, loopEnd);
        return advancePosition(voice.playPosition, step * frames, sample, false, loopStart, loopEnd);
    }

    // A stereo sound adds each channel to its own side, sqrt(2) louder, so a
    // centred pan (sqrt(1/2) each side) keeps the file's level.
    const bool stereo = sample.channels == 2;
    const float channelScale = stereo ? kSqrt2 : 1.0f;
    const float inverseFrames = 1.0f / static_cast<float>(frames);
    // The kernels give frame i the gain start + delta * (i + 1), so dividing the change by the
    // block's frames brings the last frame exactly to the new gain.
    const GainRamp ramp{voice.previousLeftGain * channelScale,
                        (voice.leftGain - voice.previousLeftGain) * channelScale * inverseFrames,
                        voice.previousRightGain * channelScale,
                        (voice.rightGain - voice.previousRightGain) * channelScale * inverseFrames};
    const bool playing = stereo ? renderStereoFrames(shared, voice, sample, looping, loopStart, loopEnd, step, frames, ramp)
                                : renderMonoFrames(shared, voice, sample, looping, loopStart, loopEnd, step, frames, ramp);
    return playing;
}

// Keeps the largest peak even if another thread changes the value meanwhile: a failed exchange
// reloads current, and the loop tries again while permille is still higher.
void storePeak(AudioShared& shared, uint32_t permille) {
    uint32_t current = shared.peakPermille.load(std::memory_order_relaxed);
    while (permille > current &&
           !shared.peakPermille.compare_exchange_weak(current, permille, std::memory_order_relaxed)) {
    }
}

}  // namespace

// The payload holds position, forward, up and velocity, three floats each. Position and velocity
// are judged on their own, so bad axes do not cost the emitter its place. The plain world axes are
// set first, and each early return leaves them as a usable frame.
void setEmitterFrame(Emitter& emitter, const float* payload) {
    bool finite = true;
    for (int i = 0; i < 12; ++i) finite = finite && std::isfinite(payload[i]);
    const Vec3 position = payloadVec(payload);
    const Vec3 velocity = payloadVec(payload + 9);
    emitter.position = allFinite(position) ? position : Vec3{};
    emitter.velocity = allFinite(velocity) ? velocity : Vec3{};
    emitter.right = Vec3{1.0f, 0.0f, 0.0f};
    emitter.forward = Vec3{0.0f, 1.0f, 0.0f};
    emitter.up = Vec3{0.0f, 0.0f, 1.0f};
    if (!finite) return;
    const Vec3 rawForward = payloadVec(payload + 3);
    if (vectorLength(rawForward) < 1e-6f) return;
    const Vec3 forward = normalise(rawForward);
    // Forward cross up gives right: (0, 1, 0) and (0, 0, 1) make (1, 0, 0). A length under 0.5
    // afterwards means there was no usable axis to normalise.
    Vec3 right = normalise(cross(forward, payloadVec(payload + 6)));
    if (vectorLength(right) < 0.5f) {
        // Forward and up are parallel: any axis across forward will do; the
        // world's up unless forward itself is near vertical.
        const Vec3 auxiliary = std::fabs(forward.z) < 0.9f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f};
        right = normalise(cross(forward, auxiliary));
        if (vectorLength(right) < 0.5f) return;
    }
    emitter.forward = forward;
    emitter.right = right;
    // Up is built again from the other two, so the three axes stand at right angles even when the
    // given up was tilted.
    emitter.up = cross(right, forward);
}

// The voices' targets are out of date: some input changed.
void moveTargetsSerial(MixerState& mixer) {
    ++mixer.targetsSerial;
    // When the count wraps, 0 is skipped, so a voice whose serial is 0 cannot pass for up to date
    // after a move.
    if (mixer.targetsSerial == 0) mixer.targetsSerial = 1;
}

void DrainCommands(AudioShared& shared) {
    SoundCommand command;
    // At most one ring's worth is applied per block, so a script thread that keeps writing cannot
    // hold up the audio thread; the rest waits for the next block.
    for (uint32_t applied = 0; applied < kCommandRingEntries; ++applied) {
        if (ringTake(shared.ring, &command, 1) != 1) break;
        applyCommand(shared, command);
        // Marked for every command, even one that changed nothing. Leaving it out for one that did
        // would let voices play on with old gains.
        moveTargetsSerial(shared.mixer);
        shared.mixer.selectionStale = true;
    }
}

void MixBlock(AudioShared& shared, uint32_t frames) {
    if (frames > kBusFrames) frames = kBusFrames;
    // The mute and limiter ramps divide by the frame count, so an empty block must stop here.
    if (frames == 0) return;
    MixerState& mixer = shared.mixer;
    // 1.
    DrainCommands(shared);
    // 2.
    watchHeartbeat(shared, frames);
    // 3.
    const bool muted = (mixer.flags & kMuteReasonBits) != 0 || mixer.heartbeatTimedOut ||
                       (shared.deviceFlags.load(std::memory_order_relaxed) & (kDeviceBackground | kDeviceStalled)) != 0;
    const float rate = static_cast<float>(mixerRate(shared));
    // The share of a full fade that this block covers: 60 ms at 48000 Hz is 2880 frames, so a
    // block of 128 moves the level by 0.044 and a full mute takes 23 blocks.
    const float muteStep = static_cast<float>(frames) / maxOf(1.0f, 0.001f * shared.muteFadeMs * rate);
    const float previousMute = mixer.muteLevel;
    mixer.muteLevel = muted ? maxOf(0.0f, previousMute - muteStep) : minOf(1.0f, previousMute + muteStep);
    // 4.
    for (uint32_t i = 0; i < frames; ++i) shared.busLeft[i] = shared.busRight[i] = 0.0f;
    uint32_t active = 0;
    for (const Voice& voice : shared.voices) active += voice.state != kVoiceFree ? 1 : 0;
    shared.activeVoices.store(active, std::memory_order_relaxed);
    mixer.silentFrames = active > 0 ? 0 : mixer.silentFrames + frames;
    // 5. Fully muted: voices hold their places and nothing advances.
    if (!(muted && previousMute == 0.0f)) {
        // 6. A voice's targets stand while no command came and the rate
        //    stayed; a stopping voice's level falls every block.
        if (mixer.targetsRate != shared.mixRate / shared.rateDivisor) {
            mixer.targetsRate = shared.mixRate / shared.rateDivisor;
            moveTargetsSerial(mixer);
        }
        for (uint32_t slot = 0; slot < kMaxVoices; ++slot) {
            Voice& voice = shared.voices[slot];
            if (voice.state == kVoiceFree) continue;
            if (!soundLoaded(shared, voice.sound)) {
                // Done before anything reads the voice's definition or samples, because the bank
                // entry may no longer be usable.
                freeVoice(shared, slot);
                continue;
            }
            // A stopping voice is worked out each block because computeTargets is also what lowers
            // its fade level; skipped, it would never end.
            if (voice.targetsSerial == mixer.targetsSerial && voice.state != kVoiceStopping) continue;
            computeTargets(shared, voice, frames);
            voice.targetsSerial = mixer.targetsSerial;
            mixer.selectionStale = true;
        }
        // 7. With the same targets and voices the same voices win again
        //    (the winners' bonus only widens their lead).
        bool picked[kMaxVoices] = {};
        if (mixer.selectionStale) {
            shared.audibleVoices.store(selectAudibleVoices(shared, picked), std::memory_order_relaxed);
            mixer.selectionStale = false;
        } else {
            for (uint32_t slot = 0; slot < kMaxVoices; ++slot) picked[slot] = shared.voices[slot].audible != 0;
        }
        // 8. and 9.
        const BlockSmoothing smoothing = blockSmoothing(shared, frames);
        for (uint32_t slot = 0; slot < kMaxVoices; ++slot) {
            Voice& voice = shared.voices[slot];
            if (voice.state == kVoiceFree) continue;
            // Voices that were not picked are rendered too: they may still be fading out, and
            // their play position has to move on.
            const bool playing = renderVoice(shared, voice, picked[slot], frames, smoothing);
            // Freed after rendering, so the block in which the fade reached 0 is still mixed. The
            // slot is empty from the next step on.
            if (!playing || (voice.state == kVoiceStopping && voice.fadeLevel <= 0.0f)) freeVoice(shared, slot);
        }
        // The mute level ramps over the block like the voices' gains.
        if (previousMute != 1.0f || mixer.muteLevel != 1.0f) {
            // The level is counted up before use, so the last frame gets the new mute level and
            // the next block starts from it. At a steady 1 the pass is skipped, as it would change
            // nothing.
            const float delta = (mixer.muteLevel - previousMute) / static_cast<float>(frames);
            float level = previousMute;
            for (uint32_t i = 0; i < frames; ++i) {
                level += delta;
                shared.busLeft[i] *= level;
                shared.busRight[i] *= level;
            }
        }
    }
    // 10.
    MasterStage(shared, frames);
}

float softClip(float sample) { return softClipSample(sample); }

void MasterStage(AudioShared& shared, uint32_t frames) {
    MixerState& mixer = shared.mixer;
    const float peak = busPeak(shared.busLeft, shared.busRight, frames);
    const float threshold = clampFloat(shared.limiterCeiling, 0.1f, 1.0f);
    // The gain that would bring the block's peak down to the ceiling: a peak of 1.78 against 0.89
    // gives 0.5. A silent bus asks for full gain and avoids dividing by 0.
    const float target = peak > 0.0f ? minOf(1.0f, threshold / peak) : 1.0f;
    const float previousGain = mixer.limiterGain;
    // Falling gain is reached within this block, rising gain creeps back with a time constant of
    // 0.15 s, about 1.8 % of the gap per 128 frames at 48000 Hz. As the fall is ramped, early
    // frames may still pass the ceiling; the soft clip bends those.
    if (target < previousGain) {
        mixer.limiterGain = target;
    } else {
        const float rise = 1.0f - std::exp(-static_cast<float>(frames) / (0.15f * static_cast<float>(mixerRate(shared))));
        mixer.limiterGain = previousGain + (target - previousGain) * rise;
    }
    if (target < 1.0f) shared.limiterBlocks.fetch_add(1, std::memory_order_relaxed);
    const float delta = (mixer.limiterGain - previousGain) / static_cast<float>(frames);
    // A block at full gain with nothing beyond the soft clip's knee goes out
    // as it is (the limiter's usual block).
    const bool untouched = previousGain == 1.0f && mixer.limiterGain == 1.0f && !(peak > 0.9f);
    const float outputPeak =
        untouched ? peak : limitAndClip(shared.busLeft, shared.busRight, frames, previousGain, delta);
    storePeak(shared, static_cast<uint32_t>(outputPeak * 1000.0f));
    shared.mixedBlocks.fetch_add(1, std::memory_order_relaxed);
}

int16_t busSampleToPcm(float sample) { return pcmOfSample(sample); }

void FillBuffer(AudioShared& shared, int16_t* out, uint32_t frames) {
    // With divisor 2 the mix runs at half the output rate and each mixed frame becomes two output
    // frames.
    const uint32_t divisor = shared.rateDivisor == 2 ? 2u : 1u;
    uint32_t block = shared.blockFrames;
    if (block < 1) block = 1;
    if (block > kBusFrames) block = kBusFrames;
    uint32_t remaining = frames;
    while (remaining >= divisor) {
        // Counted in mixed frames: 1000 output frames with divisor 2 and blocks of 64 make seven
        // blocks of 64 and one of 52.
        const uint32_t mixed = remaining / divisor < block ? remaining / divisor : block;
        MixBlock(shared, mixed);
        if (divisor == 1) {
            busToPcm(shared.busLeft, shared.busRight, mixed, out);
            out += 2 * mixed;
        } else {
            // Half-band doubling: the bus sample s and the history (a, b, c)
            // give b, then the midpoint between b and c; the output lags the
            // bus by two mixed frames.
            for (uint32_t i = 0; i < mixed; ++i) {
                float pair[2][2];
                const float bus[2] = {shared.busLeft[i], shared.busRight[i]};
                for (int channel = 0; channel < 2; ++channel) {
                    float* history = shared.mixer.halfBandHistory[channel];
                    const float s = bus[channel];
                    pair[0][channel] = history[1];
                    // The weights -1, 9, 9, -1 over 16 add up to 1, so a constant level passes
                    // unchanged. The midpoint needs two samples on each side, the later of them
                    // being s, hence the delay.
                    pair[1][channel] = (-history[0] + 9.0f * history[1] + 9.0f * history[2] - s) * (1.0f / 16.0f);
                    // Moved on after both outputs are taken. The history lives in the mixer state,
                    // so the curve runs on across blocks and calls without a seam.
                    history[0] = history[1];
                    history[1] = history[2];
                    history[2] = s;
                }
                for (int k = 0; k < 2; ++k) {
                    *out++ = busSampleToPcm(pair[k][0]);
                    *out++ = busSampleToPcm(pair[k][1]);
                }
            }
        }
        remaining -= mixed * divisor;
    }
    // With divisor 2 an odd request leaves one output frame that no mixed frame can fill; it is
    // written as silence so the buffer holds no old data.
    for (uint32_t i = 0; i < remaining * 2; ++i) *out++ = 0;
}

void initAudioShared(AudioShared& shared, bool switchPlatform, const SoundDef* bank, uint32_t bankRows) {
    shared.mixRate = 48000;
    shared.rateDivisor = switchPlatform ? 2 : 1;
    shared.voiceLimit = switchPlatform ? 4 : 12;
    // Either way a block lasts 2.67 ms, 64 frames at half rate or 128 at full rate, so commands,
    // fades and smoothing move in equal steps of time.
    shared.blockFrames = switchPlatform ? 64 : 128;
    shared.heartbeatTimeoutMs = 300;
    shared.muteFadeMs = 60.0f;
    shared.gainSmoothing = 30.0f;
    shared.pitchSmoothingMs = 45.0f;
    shared.dopplerScale = 1.0f;
    shared.speedOfSound = 343.0f;
    shared.limiterCeiling = 0.89f;
    shared.bank = bank;
    // Capped because the sample table is indexed by the same row number; soundLoaded checks
    // against both limits.
    shared.bankRows = bankRows < kSoundBankRows ? bankRows : static_cast<uint32_t>(kSoundBankRows);
    // Stored last and with release order, so a thread that sees it set through an acquire load
    // also sees the settings above.
    shared.soundOn.store(1, std::memory_order_release);
}
