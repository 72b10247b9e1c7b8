/*
 * Turns one frame of car, camera and settings state into commands for the audio thread.
 * UpdateSoundCues is the entry point: it sends the mixer state, then, on a live frame with a car,
 * listener, car emitter, jets, one-shots and loops, and ends by committing what was staged.
 * One-shots are started and forgotten, while loops are held by handle in cues.loops and get an
 * update when a value has moved far enough. Both draw on one command budget per frame, and a copy
 * of what was sent is stored only after the write succeeded, so a refused update is tried again
 * later. The jet gates must run before the families, whose targets they produce, and the one-shots
 * use the same targets for their positions.
 */
#include "sound/sound_cues.h"

#include <cmath>

#include "base/numeric.h"
#include "sound/sound_commands.h"
#include "sound/sound_def.h"

namespace {

constexpr float kMaxFrameS = 0.1f;
// The frame time is a divisor in updateListener and servoSounds, so it must stay above zero; the
// upper limit keeps one long frame from running the timers and fades far ahead.
constexpr float kMinFrameS = 0.001f;
constexpr float kBlendTauS = 0.15f;
constexpr float kListenerVelocityTauS = 0.12f;
constexpr float kListenerCutSpeed = 120.0f;   // [m/s] a faster jump is a camera cut
constexpr float kListenerCutChange = 40.0f;   // [m/s] so is a larger velocity change
// One sample is taken per qualifying frame, so the vote needs about a second at 60 frames per
// second.
constexpr int32_t kVoteSamplesNeeded = 60;
constexpr float kFanPitchCap = 1.3f;
constexpr float kJetRiseTauS = 0.025f;
constexpr float kJetFallTauS = 0.09f;
constexpr float kJetPeakTauS = 0.3f;
constexpr float kJetShortestS = 0.12f;        // on or off for less than this: no release, no restart
constexpr float kLateralRestartS = 0.25f;
// The arming chime speaks first: the jets' sounds (the arming vent) start
// this long after it, with their start one-shots.
constexpr float kChimeLeadS = 0.3f;
// Falling with the jets cut (free fall), the hover loop is the turbines
// idling: this far below its level in powered flight.
constexpr float kUnpoweredHoverDb = -9.0f;

// Group levels: gain at blend 0 and 1, low-pass at blend 1 (0 none), Kids Drive gain.
constexpr float kGroupGainBlend0[kSoundGroups] = {1.0f, 1.0f, 1.0f, 1.0f, 0.35f, 1.0f, 1.0f};
constexpr float kGroupGainBlend1[kSoundGroups] = {0.55f, 0.6f, 0.8f, 1.0f, 1.0f, 0.6f, 1.0f};
constexpr float kGroupLowpassBlend1[kSoundGroups] = {2500.0f, 3000.0f, 3000.0f, 0.0f, 0.0f, 2000.0f, 4000.0f};
constexpr float kGroupKidsGain[kSoundGroups] = {0.0f, 0.0f, 0.0f, 0.6f, 0.7f, 0.6f, 1.0f};

// Per sound family (0 boost, 1 lift, 2 lateral): loops LO/HI, first start, first release.
constexpr uint32_t kFamilyLoLoop[3] = {kSoundJetBoostLo, kSoundJetLiftLo, kSoundJetLateralLo};
constexpr uint32_t kFamilyHiLoop[3] = {kSoundJetBoostHi, kSoundJetLiftHi, kSoundJetLateralHi};
// These are the first of three variations each. The variation number is added to the row, so the
// three rows of a family must stay consecutive in the bank.
constexpr uint32_t kFamilyStart[3] = {kSoundJetStartBoost1, kSoundJetStartLift1, kSoundJetStartLateral1};
constexpr uint32_t kFamilyRelease[3] = {kSoundJetReleaseBoost1, kSoundJetReleaseLift1, kSoundJetReleaseLateral1};

// Fixed points in metres, local to emitter 1, which updateCarEmitter moves with the car.
const Vec3 kArmPoint{0.0f, -0.5f, 0.0f};
const Vec3 kGasLowPoint{0.0f, 0.6f, 0.4f};
const Vec3 kFanPoint{0.0f, -0.6f, -0.35f};
const Vec3 kRefillPoint{0.0f, -1.0f, 0.0f};
const Vec3 kServoPoint{0.0f, -1.9f, 0.45f};
const Vec3 kDrivePoint{0.0f, -1.4f, -0.2f};

float dbGain(float db) { return std::pow(10.0f, db / 20.0f); }
float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// The count is reset at the top of UpdateSoundCues, so a StopLoops call made outside it spends
// what the last frame left over.
bool budgetLeft(const SoundCues& cues) { return cues.commandsThisFrame < kCueCommandBudget; }

// One command under the frame's budget.
bool sendCommand(SoundCues& cues, AudioShared& audio, const SoundCommand& command) {
    // A refusal here is counted apart from a full ring, which pushSoundCommand counts itself. The
    // caller sees false in both cases and must leave its sent copy alone.
    if (!budgetLeft(cues)) {
        ++cues.counters.refusedWrites;
        return false;
    }
    // Charged before the push, so a command dropped by a full ring still uses up budget.
    ++cues.commandsThisFrame;
    return pushSoundCommand(audio, command);
}

// Fills twelve floats: 0..2 position, 3..5 forward, 6..8 up, 9..11 velocity. The listener and the
// car emitter share this layout.
void putFrame(float* payload, const Vec3& position, const Vec3& forward, const Vec3& up, const Vec3& velocity) {
    const Vec3 values[4] = {position, forward, up, velocity};
    for (int32_t i = 0; i < 4; ++i) {
        payload[i * 3 + 0] = values[i].x;
        payload[i * 3 + 1] = values[i].y;
        payload[i * 3 + 2] = values[i].z;
    }
}

// A linear congruential step modulo 2^32. The low bits of such a generator repeat quickly, which
// is why pickVariation uses the upper 16.
uint32_t nextRandom(SoundCues& cues) {
    cues.seed = cues.seed * 1664525u + 1013904223u;
    return cues.seed;
}

// A variation 0..count-1 of a family, never the previous one of that family.
int32_t pickVariation(SoundCues& cues, int32_t family, int32_t count) {
    const uint32_t r = nextRandom(cues) >> 16;
    int32_t choice = count == 3 ? static_cast<int32_t>(r % 3u) : static_cast<int32_t>(r & 1u);
    // The stored value is the choice plus one, so 0 means no previous choice and gives -1 here,
    // which matches no draw. Example with count 3: previous 2 and a draw of 2 give (2 + 1) % 3 =
    // 0.
    const int32_t previous = cues.lastVariation[family] - 1;
    if (choice == previous) choice = (previous + 1) % count;
    cues.lastVariation[family] = choice + 1;
    return choice;
}

// A linear step that stops exactly on the target, so a fade really reaches 0 and the loop's
// silence test can rely on it.
float moveToward(float value, float target, float maxStep) {
    if (value < target) return value + maxStep < target ? value + maxStep : target;
    return value - maxStep > target ? value - maxStep : target;
}

bool allFiniteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ---- Mixer state, master volume ----

float masterVolumeFor(SoundCues& cues, const SoundFrameInput& input) {
    float v = cues.masterVolume;
    if (cues.followGameVolume) {
        int32_t g = input.gameVolume;
        // Readings outside 0..10 count as missing and don't overwrite the last good one. If no
        // good reading was ever stored, the volume stays unscaled.
        if (g >= 0 && g <= 10) {
            cues.lastGameVolume = g;
        } else {
            g = cues.lastGameVolume;  // not available: the last valid reading
        }
        if (g == 0) {
            v = 0.0f;
        } else if (g > 0 && g <= 10) {
            // The exponent bends the linear game setting: with an exponent of 2, setting 5 gives
            // 0.5 squared, a quarter of the master volume.
            v *= std::pow(static_cast<float>(g) / 10.0f, cues.gameVolumeExponent);
        }
    }
    if (!std::isfinite(v)) v = 1.0f;
    return clampFloat(v, 0.0f, 4.0f);
}

void sendMixerState(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input, float volume) {
    uint32_t bits = 0;
    if (input.paused) bits |= kMutePaused;
    if (input.timeStopped) bits |= kMuteTimeStopped;
    if (!input.frameLive) bits |= kMuteNotLive;
    if (input.soundDisabled) bits |= kMuteSoundDisabled;
    const bool kids = input.kidsDrive;
    // Compared with the values last sent, not those of the last frame, so a slow drift adds up
    // until it crosses the threshold and is sent. The blend is the previous frame's, because
    // updateListener runs later.
    const bool changed = !cues.mixerSent || bits != cues.sentMuteBits || kids != cues.sentKids ||
                         std::fabs(volume - cues.sentVolume) >= 0.0001f || std::fabs(cues.blend - cues.sentBlend) >= 0.001f;
    if (!changed) return;
    SoundCommand command;
    command.type = kCommandMixerState;
    // This command addresses no voice; its handle field carries the mute bits and the Kids Drive
    // bit.
    command.handle = bits | (kids ? kKidsMixBit : 0u);
    command.payload[0] = volume;
    command.payload[1] = cues.blend;
    // Returning before the copies below are updated makes the next frame see the same change and
    // send it again.
    if (!sendCommand(cues, audio, command)) return;
    cues.mixerSent = true;
    cues.sentMuteBits = bits;
    cues.sentKids = kids;
    cues.sentVolume = volume;
    cues.sentBlend = cues.blend;
}

void sendGroups(SoundCues& cues, AudioShared& audio) {
    int32_t written = 0;
    for (int32_t g = 0; g < kSoundGroups; ++g) {
        SoundCommand command;
        command.type = kCommandSetGroup;
        command.argument = static_cast<uint8_t>(g);
        command.payload[0] = cues.groupGain[g];
        command.payload[1] = kGroupGainBlend0[g];
        command.payload[2] = kGroupGainBlend1[g];
        command.payload[3] = kGroupLowpassBlend1[g];
        command.payload[4] = kGroupKidsGain[g];
        if (sendCommand(cues, audio, command)) ++written;
    }
    // If even one group was refused, the whole set is sent again on the next active frame. Once
    // this is true, a changed groupGain isn't sent until the flag is cleared.
    cues.groupsSent = written == kSoundGroups;
}

// ---- Listener ----

struct Axes {
    Vec3 right;
    Vec3 forward;
    Vec3 up;
};

// Builds perpendicular unit axes from degrees, with x as pitch, y as roll and z as heading, in a
// world where z is up. Heading 0 looks along +y, and heading 90 along -x; negateHeading mirrors
// that turn for a source with the opposite sign.
Axes cameraAxes(const Vec3& rotationDeg, bool negateHeading) {
    const float pitch = rotationDeg.x * kRadPerDeg;
    const float roll = rotationDeg.y * kRadPerDeg;
    const float heading = (negateHeading ? -rotationDeg.z : rotationDeg.z) * kRadPerDeg;
    Axes axes;
    axes.forward = Vec3{-std::sin(heading) * std::cos(pitch), std::cos(heading) * std::cos(pitch), std::sin(pitch)};
    const Vec3 flatRight{std::cos(heading), std::sin(heading), 0.0f};
    const Vec3 flatUp = cross(flatRight, axes.forward);
    // Roll turns the level right vector towards the level up vector; up is then rebuilt from right
    // and forward so the three stay perpendicular.
    axes.right = flatRight * std::cos(roll) + flatUp * std::sin(roll);
    axes.up = cross(axes.right, axes.forward);
    return axes;
}

// The smallest distance of a car-axes point to a face of the cabin box, positive inside.
float cabinDepth(const SoundCues& cues, const Vec3& local) {
    // Outside the box at least one of the six distances is negative, so the minimum is negative
    // too and its sign alone tells inside from outside.
    const float d[6] = {local.x - cues.cabinMin.x, cues.cabinMax.x - local.x, local.y - cues.cabinMin.y,
                        cues.cabinMax.y - local.y, local.z - cues.cabinMin.z, cues.cabinMax.z - local.z};
    float smallest = d[0];
    for (float v : d) smallest = v < smallest ? v : smallest;
    return smallest;
}

// Finds the sign of the camera's heading by testing both against the direction to the car, on the
// premise that an outside camera at 3 to 15 m looks at it. The decision is 1 as read, 2 negated, 3
// neither; updateListener calls this only while it is 0, so the first result stands.
void voteHeading(SoundCues& cues, const SoundFrameInput& input, const Vec3& toCar, float distance) {
    if (distance < 3.0f || distance > 15.0f) return;
    const Vec3 direction = toCar * (1.0f / distance);
    cues.voteAsRead += dot(cameraAxes(input.camera.rotationDeg, false).forward, direction);
    cues.voteNegated += dot(cameraAxes(input.camera.rotationDeg, true).forward, direction);
    if (++cues.voteSamples < kVoteSamplesNeeded) return;
    const float asRead = cues.voteAsRead / static_cast<float>(cues.voteSamples);
    const float negated = cues.voteNegated / static_cast<float>(cues.voteSamples);
    // The means are cosines: 0.6 corresponds to about 53 degrees off the car. A tie goes to the
    // heading as read.
    if (asRead > 0.6f && asRead >= negated) {
        cues.voteDecision = 1;
    } else if (negated > 0.6f) {
        cues.voteDecision = 2;
    } else {
        cues.voteDecision = 3;
    }
}

// Works out where the listener is, how far it is inside the cabin and how fast it moves, then
// sends the pose. dt must be above zero, which UpdateSoundCues ensures by clamping.
void updateListener(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input, float dt) {
    Vec3 position;
    Axes axes;
    float blendTarget = 0.0f;
    const Vec3 carForward = normalise(input.forward);
    Vec3 carUp = normalise(input.up);
    const Vec3 carRight = normalise(cross(carForward, carUp));
    if (input.camera.valid) {
        position = input.camera.position;
        axes = cameraAxes(input.camera.rotationDeg, cues.voteDecision == 2);
        const Vec3 rel = position - input.carPosition;
        // The camera's offset in car axes (right, forward, up), the frame in which the cabin box
        // is given.
        const Vec3 local{dot(rel, carRight), dot(rel, carForward), dot(rel, carUp)};
        // The blend runs over 0.3 m centred on the cabin wall: 0.15 m outside gives 0, on the wall
        // 0.5, and 0.15 m inside gives 1.
        blendTarget = clampFloat(cabinDepth(cues, local) / 0.3f + 0.5f, 0.0f, 1.0f);
        if (!std::isfinite(blendTarget)) blendTarget = 0.0f;
        // A blend target below 0.1 means more than 0.12 m outside the box. A camera in the cabin
        // need not face the car's centre, so its samples would spoil the vote.
        if (input.playerDriving && cues.voteDecision == 0 && blendTarget < 0.1f) {
            const Vec3 toCar = input.carPosition - position;
            voteHeading(cues, input, toCar, vectorLength(toCar));
        }
    } else {
        // Without a camera the listener sits 6 m behind the car and 1.8 m up, and the blend heads
        // for the outside mix.
        position = input.carPosition - carForward * 6.0f + Vec3{0.0f, 0.0f, 1.8f};
        axes.forward = carForward;
        axes.up = Vec3{0.0f, 0.0f, 1.0f};
    }
    cues.blend += (blendTarget - cues.blend) * smoothingFactor(dt, kBlendTauS);
    cues.blend = clampFloat(finiteOr(cues.blend, 0.0f), 0.0f, 1.0f);

    // The blend has already moved by now; a bad position only skips the pose, so the stored
    // position and velocity remain usable for the next frame.
    if (!allFiniteVec(position)) return;
    if (!cues.listenerKnown) {
        cues.listenerKnown = true;
        cues.listenerPosition = position;
        cues.listenerVelocity = Vec3{};
    } else {
        const Vec3 raw = (position - cues.listenerPosition) * (1.0f / dt);
        const float jump = vectorLength(raw);
        const float change = vectorLength(raw - cues.listenerVelocity);
        // At 60 frames per second, 120 m/s is a move of 2 m in one frame. Feeding such a jump into
        // the smoothed velocity would make a change of view look like real motion.
        if (jump > kListenerCutSpeed || change > kListenerCutChange) {
            ++cues.listenerCuts;  // a camera cut: the velocity is kept
        } else {
            cues.listenerVelocity += (raw - cues.listenerVelocity) * smoothingFactor(dt, kListenerVelocityTauS);
        }
        // Stored after a cut as well, so the next frame measures from the new viewpoint and the
        // jump is seen once.
        cues.listenerPosition = position;
    }
    if (!allFiniteVec(axes.forward) || !allFiniteVec(axes.up) || !allFiniteVec(cues.listenerVelocity)) return;
    SoundCommand command;
    command.type = kCommandSetListener;
    putFrame(command.payload, position, axes.forward, axes.up, cues.listenerVelocity);
    sendCommand(cues, audio, command);
}

void updateCarEmitter(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input) {
    // One non-finite component drops the whole command, so no half-valid pose reaches the audio
    // thread.
    if (!allFiniteVec(input.carPosition) || !allFiniteVec(input.forward) || !allFiniteVec(input.up) ||
        !allFiniteVec(input.velocity)) {
        return;
    }
    SoundCommand command;
    command.type = kCommandSetEmitter;
    command.argument = 1;
    putFrame(command.payload, input.carPosition, input.forward, input.up, input.velocity);
    sendCommand(cues, audio, command);
}

// ---- Jets ----

struct FamilyTargets {
    // The highest level among the family's open jets, 0 when none sounds; position is the mean of
    // those open jets.
    float target[kJetFamilies] = {};
    Vec3 position[kJetFamilies];
};

// Gives each jet a gate with hysteresis and reduces the open ones to one target and position per
// family. A gate opens at its threshold, then stays open until the level has been lower for
// jetOffDelay and the gate has been open for at least jetMinOn. Disarming or Kids Drive resets it
// at once.
FamilyTargets jetGates(SoundCues& cues, const SoundFrameInput& input, float dt) {
    FamilyTargets out;
    int32_t counts[kJetFamilies] = {};
    cues.gateMask = 0;
    const bool allowed = input.armed && !input.kidsDrive;
    for (int32_t i = 0; i < kSoundJets; ++i) {
        const SoundJetInput& jet = input.jets[i];
        JetGate& gate = cues.gates[i];
        float level = finiteOr(jet.level, 0.0f);
        level = clampFloat(level, 0.0f, 1.0f);
        const bool boost = jet.kind == kJetKindBoost;
        // The condition groups as (boost or lowThreshold). In those cases the on threshold
        // applies; other jets need the higher of the on and hold thresholds.
        const float opening = boost || input.lowThreshold ? cues.jetOnThreshold
                                                          : std::fmax(cues.jetOnThreshold, cues.jetHoldThreshold);
        if (!allowed) {
            gate = JetGate{};
        } else if (level >= opening) {
            if (!gate.open) gate.openFor = 0.0f;
            gate.open = true;
            gate.offDelay = cues.jetOffDelay;
        } else if (gate.open) {
            // Counts down only while the level is low, and a level back over the threshold refills
            // it. With a delay of 0.05 s and frames of 0.02 s, the gate closes on the third low
            // frame, if jetMinOn has passed.
            gate.offDelay -= dt;
            if (gate.offDelay <= 0.0f && gate.openFor >= cues.jetMinOn) gate.open = false;
        }
        if (!gate.open) continue;
        gate.openFor += dt;
        cues.gateMask |= 1u << i;
        int32_t family = kFamilyBoost;
        if (jet.kind == kJetKindLift) family = kFamilyLift;
        // Lateral jets are split by side so that each has its own loop position; x = 0 counts as
        // left.
        if (jet.kind == kJetKindLateral) family = jet.position.x > 0.0f ? kFamilyLateralRight : kFamilyLateralLeft;
        if (level > out.target[family]) out.target[family] = level;
        out.position[family] += jet.position;
        ++counts[family];
    }
    for (int32_t f = 0; f < kJetFamilies; ++f) {
        if (counts[f] > 0) out.position[f] = out.position[f] * (1.0f / static_cast<float>(counts[f]));
    }
    return out;
}

// Runs one family for a frame: smooths its level, plays a start or release one-shot when the
// target leaves or reaches 0, then drives its two loops. State changes happen even when the
// one-shot is held back, so a suppressed sound isn't made up for later.
void jetFamilyStep(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input, int32_t f, float target,
                   const Vec3& position, float dt) {
    JetFamily& family = cues.families[f];
    // Both lateral families use the same sounds and the same variation memory, so left and right
    // don't repeat each other's last one-shot.
    const int32_t soundFamily = f < 2 ? f : 2;
    const bool lateral = f >= kFamilyLateralLeft;
    const float exponent = lateral ? 0.6f : 0.7f;
    const bool oneShots = input.armed && !input.kidsDrive;
    // Holding the target at 0 rather than skipping the family lets its timers run on; jets already
    // firing then start normally, one-shot included, once the lead has passed.
    if (cues.clock - cues.armChimeAt < kChimeLeadS) target = 0.0f;
    const float tau = target > family.level ? kJetRiseTauS : kJetFallTauS;
    family.level += (target - family.level) * smoothingFactor(dt, tau);
    family.onTime += dt;
    family.offTime += dt;
    family.sinceStart += dt;

    if (family.active && target <= 0.0f) {
        // After a hop or kickflip the lift jets' release is left out for a moment, while the pop
        // or snap is heard.
        const bool quiet = f == kFamilyLift && cues.clock < cues.liftReleaseQuietUntil;
        if (oneShots && family.onTime >= kJetShortestS && !quiet) {
            const int32_t v = pickVariation(cues, kCueJetRelease + soundFamily, 3);
            // The release is as loud as the recent peak, not the fading level. With exponent 0.7,
            // a peak of 0.5 gives about 0.62; the floor of 0.05 keeps it above silence.
            const float gain = std::pow(std::fmax(0.05f, family.peak), exponent);
            if (PlayOneShot(cues, audio, kFamilyRelease[soundFamily] + static_cast<uint32_t>(v), position, gain, 1.0f, 1)) {
                ++cues.counters.jetReleases;
            }
        }
        family.active = false;
        family.offTime = 0.0f;
    } else if (!family.active && target > 0.0f) {
        const float restart = lateral ? kLateralRestartS : kJetShortestS;
        // A jet that flickers off briefly resumes without a new start sound. Lateral jets also
        // need 0.25 s since their last start, which limits quick left and right corrections.
        if (oneShots && family.offTime >= kJetShortestS && family.sinceStart >= restart) {
            const int32_t v = pickVariation(cues, kCueJetStart + soundFamily, 3);
            // Uses the target because the smoothed level has barely begun to rise. A target of 0.4
            // gives gain 0.7 and pitch 0.99.
            if (PlayOneShot(cues, audio, kFamilyStart[soundFamily] + static_cast<uint32_t>(v), position,
                            0.5f * target + 0.5f, 0.1f * target + 0.95f, 1)) {
                ++cues.counters.jetStarts;
            }
            family.sinceStart = 0.0f;
        }
        family.active = true;
        family.onTime = 0.0f;
        family.peak = target;
    }
    if (family.active) {
        // The peak decays over about 0.3 s but never falls below the current level, so a burst
        // that tapers off still gets a release matching its recent strength.
        family.peak *= std::exp(-dt / kJetPeakTauS);
        if (family.peak < family.level) family.peak = family.level;
    }
    const float gain = family.active ? std::pow(std::fmax(0.05f, family.level), exponent) : 0.0f;
    const float x = clampFloat((family.level - 0.15f) / 0.6f, 0.0f, 1.0f);
    // An equal-power crossfade: smoothstep over levels 0.15 to 0.75, mapped to a quarter turn. At
    // level 0.45, x is 0.5 and w is a quarter of pi, so both layers get 0.707 of the gain.
    const float w = x * x * (3.0f - 2.0f * x) * kPi * 0.5f;
    const float pitch = 0.9f + 0.16f * family.level;
    // The cutoff opens by a decade over the level range: 2000 Hz at 0, about 6325 Hz at 0.5, 20000
    // Hz at 1.
    const float highLowpass = std::fmin(20000.0f, 2000.0f * std::pow(10.0f, family.level));
    if (input.singleLayer) {
        // Each family owns loop slots 2f for the low layer and 2f + 1 for the high one; the single
        // layer uses the high slot at full gain.
        DriveLoop(cues, audio, 2 * f + 1, kFamilyHiLoop[soundFamily], position, gain, pitch, highLowpass, true);
    } else {
        DriveLoop(cues, audio, 2 * f, kFamilyLoLoop[soundFamily], position, gain * std::cos(w), pitch, 0.0f, true);
        DriveLoop(cues, audio, 2 * f + 1, kFamilyHiLoop[soundFamily], position, gain * std::sin(w), pitch,
                  highLowpass, true);
    }
}

// ---- One-shots ----

Vec3 familyPoint(const FamilyTargets& targets, int32_t family, const SoundFrameInput& input) {
    if (targets.target[family] > 0.0f) return targets.position[family];
    // No open jet of the family: the mean of its nozzles.
    Vec3 sum;
    int32_t count = 0;
    const int32_t kind = family == kFamilyBoost ? kJetKindBoost : kJetKindLift;
    for (const SoundJetInput& jet : input.jets) {
        if (jet.kind != kind) continue;
        sum += jet.position;
        ++count;
    }
    return count > 0 ? sum * (1.0f / static_cast<float>(count)) : Vec3{};
}

void playRandom(SoundCues& cues, AudioShared& audio, int32_t family, uint32_t first, int32_t count,
                const Vec3& position, float gain, float pitch, int32_t emitter = 1) {
    const int32_t v = pickVariation(cues, family, count);
    PlayOneShot(cues, audio, first + static_cast<uint32_t>(v), position, gain, pitch, emitter);
}

// Plays the event sounds of the frame and keeps the copies needed to find edges. Repeats are
// limited by times on cues.clock, which stands still while the car isn't active.
void oneShots(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input, const FamilyTargets& targets) {
    const bool armedCues = input.armed && !input.kidsDrive;
    const Vec3 lift = familyPoint(targets, kFamilyLift, input);
    const Vec3 boost = familyPoint(targets, kFamilyBoost, input);
    const bool groundLanding = input.landing && input.onGround;
    const bool gasEmptyNow = input.gasEmpty && !cues.lastGasEmptyFlag;
    // True only on the frame the level crosses below 20, for instance from 20.3 to 19.8.
    const bool gasLowNow = input.gasLevel < 20.0f && cues.lastGasLevel >= 20.0f;
    if (armedCues) {
        if (input.hop) {
            playRandom(cues, audio, kCueHopPop, kSoundHopPop1, 3, lift, 1.0f, 1.0f);
            // jetFamilyStep has already run this frame, so the quiet period affects lift releases
            // from the next frame on.
            cues.liftReleaseQuietUntil = cues.clock + 0.6;
        }
        if (input.secondHop) playRandom(cues, audio, kCueHopPop, kSoundHopPop1, 3, lift, dbGain(-3.0f), 1.06f);
        // One manoeuvre sounds at most once per frame: a kickflip outranks a flip, and a flip a
        // small flip.
        if (input.kickFlip) {
            playRandom(cues, audio, kCueKickflipSnap, kSoundKickflipSnap1, 2, Vec3{}, 1.0f, 1.0f);
            playRandom(cues, audio, kCueFlipWhoosh, kSoundFlipWhoosh1, 2, Vec3{}, dbGain(-2.0f), 1.0f);
            cues.liftReleaseQuietUntil = cues.clock + 0.5;
        } else if (input.flip) {
            playRandom(cues, audio, kCueFlipWhoosh, kSoundFlipWhoosh1, 2, Vec3{}, 1.0f, 1.0f);
        } else if (input.smallFlip) {
            playRandom(cues, audio, kCueFlipWhoosh, kSoundFlipWhoosh1, 2, Vec3{}, dbGain(-6.0f), 1.0f);
        }
        // Both landing flares share this 0.8 s interval, so a landing that raises both conditions
        // in close succession flares once.
        if (cues.clock - cues.lastFlare >= 0.8) {
            if (groundLanding && !cues.prevOnGroundLanding) {
                PlayOneShot(cues, audio, kSoundLandFlare, lift, 1.0f, 1.0f, 1);
                cues.lastFlare = cues.clock;
            } else if (input.landed && cues.prevHopping) {
                PlayOneShot(cues, audio, kSoundLandFlare, lift, dbGain(-5.0f), 1.06f, 1);
                cues.lastFlare = cues.clock;
            }
        }
        if (input.armOnEdge) {
            PlayOneShot(cues, audio, kSoundArmOn, kArmPoint, input.armedWithEntering ? cues.armOnEnterGain : 1.0f, 1.0f, 1);
        }
        // While the gas drains below 20, the warning repeats every 2 s; the crossing itself sounds
        // at once, even within that interval.
        if (input.gasDraining && input.gasLevel < 20.0f && (gasLowNow || cues.clock - cues.lastGasLow >= 2.0)) {
            PlayOneShot(cues, audio, kSoundGasLow, kGasLowPoint, 1.0f, 1.0f, 1);
            cues.lastGasLow = cues.clock;
        }
        if ((gasEmptyNow || input.gasEmptyEvent) && cues.clock - cues.lastGasEmpty >= 1.0) {
            PlayOneShot(cues, audio, kSoundGasEmpty, boost, 1.0f, 1.0f, 1);
            cues.lastGasEmpty = cues.clock;
        }
        // blastCount may exceed the array, so it is limited to its size before indexing; a
        // negative count runs no pass.
        const int32_t blasts = input.blastCount < kSoundBlastImpacts ? input.blastCount : kSoundBlastImpacts;
        for (int32_t i = 0; i < blasts; ++i) {
            // lastBlast is set to the current clock below, so after one audible impact the rest of
            // this frame's impacts are dropped.
            if (cues.clock - cues.lastBlast < 0.5) break;
            const SoundBlastInput& impact = input.blasts[i];
            float gain = 0.0f;
            if (impact.pedestrian) {
                gain = dbGain(-8.0f);
            } else if (impact.strength >= 1.0f) {
                gain = 1.0f;
            }
            // An impact that isn't a pedestrian and has strength below 1 is silent and doesn't
            // start the interval, so a stronger one later in the list can still sound.
            if (gain <= 0.0f) continue;
            // Impact points are world coordinates, hence emitter 0 in place of the car.
            playRandom(cues, audio, kCueBlastBoom, kSoundAirBlastBoom1, 2, impact.position, gain, 1.0f, 0);
            cues.lastBlast = cues.clock;
        }
    }
    // Outside the armed block, because input.armed may already be false on the frame that reports
    // the edge.
    if (input.armOffEdge && !input.kidsDrive) PlayOneShot(cues, audio, kSoundArmOff, kArmPoint, 1.0f, 1.0f, 1);
    // Updated even while disarmed, so arming in the middle of a landing or with an empty tank
    // isn't taken for a new edge.
    cues.prevOnGroundLanding = groundLanding;
    cues.prevHopping = input.hopping;
    cues.lastGasLevel = input.gasLevel;
    cues.lastGasEmptyFlag = input.gasEmpty;
}

// ---- Loops ----

void hoverLoop(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input, const Vec3& lift, float dt) {
    float target = 0.0f;
    if (input.armed && !input.kidsDrive && (input.hovering || !input.onGround)) {
        float db = -6.0f;
        if (input.heightAboveGround >= 0.0f && std::isfinite(input.heightAboveGround)) {
            const float h = clampFloat(input.heightAboveGround, 2.0f, 10.0f);
            // 0 dB up to 2 m, -6 dB from 10 m, linear between: 6 m gives -3 dB. In unpowered fall
            // the further -9 dB makes that -12 dB, a gain of about 0.25.
            db = -6.0f * (h - 2.0f) / 8.0f;
        }
        if (!input.onGround && !input.hovering && !input.landing && !input.hopping) db += kUnpoweredHoverDb;
        target = dbGain(db);
    }
    // Steps are linear: 0 to 1 takes 0.4 s, 1 to 0 takes 0.5 s.
    const float step = (target > cues.hoverGain ? 2.5f : 2.0f) * dt;
    cues.hoverGain = moveToward(cues.hoverGain, target, step);
    DriveLoop(cues, audio, kLoopHover, kSoundFlightHoverLoop, lift, cues.hoverGain, 1.0f, 0.0f, true);
}

void fanLoop(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input, float dt) {
    float target = 0.0f;
    if (input.playerDriving && input.onGround && cues.fanSound) {
        // The fan idles at 0.3 and reaches 1 at full demand; a negative demand is treated as idle.
        target = input.fanDemand >= 0.0f ? 0.3f + 0.7f * std::fmin(1.0f, input.fanDemand) : 0.3f;
    }
    const float tau = target > cues.fanLevel ? 0.35f : 0.6f;
    cues.fanLevel += (target - cues.fanLevel) * smoothingFactor(dt, tau);
    // Kids Drive mutes the output only. fanLevel keeps following its target, so the fan comes back
    // at the right level when the mode ends.
    const float gain = input.kidsDrive ? 0.0f : cues.fanLevel;
    // At full fan level and 60 m/s or more this adds up to 0.75 + 0.45 + 0.08 = 1.28.
    float pitch = 0.75f + 0.45f * cues.fanLevel + 0.08f * std::fmin(1.0f, input.speed / 60.0f);
    if (pitch > kFanPitchCap) pitch = kFanPitchCap;
    DriveLoop(cues, audio, kLoopFan, kSoundFanLoop, kFanPoint, gain, pitch, 0.0f, true);
}

void refillLoop(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input, float dt) {
    const bool wanted = cues.refillSound && !input.kidsDrive && input.gasLevel < 99.5f && !input.gasDraining;
    if (wanted) {
        cues.refillStopTimer = 0.0f;
        cues.refillLevel = std::fmin(1.0f, cues.refillLevel + dt / 0.3f);
        cues.refillPitch = 1.0f;
    } else {
        // Winding down has two stages: for 0.3 s the pitch sinks from 1 to 0.8 at unchanged level
        // (0.9 after 0.15 s), then the level falls by 4 per second, gone in 0.25 s at most.
        cues.refillStopTimer += dt;
        if (cues.refillStopTimer <= 0.3f) {
            cues.refillPitch = 1.0f - 0.2f * (cues.refillStopTimer / 0.3f);
        } else {
            cues.refillPitch = 0.8f;
            cues.refillLevel = std::fmax(0.0f, cues.refillLevel - 4.0f * dt);
        }
    }
    const float gain = input.kidsDrive ? 0.0f : cues.refillLevel;
    DriveLoop(cues, audio, kLoopRefill, kSoundRefillLoop, kRefillPoint, gain, cues.refillPitch, 0.0f, false);
}

void servoSounds(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input, float dt) {
    const float ratio = finiteOr(input.wingAngleRatio, cues.lastWingRatio);
    // The change of the ratio per second. With no earlier reading the speed is 0, so a car that
    // appears with its wing out plays no servo sound.
    const float speed = cues.wingKnown ? std::fabs(ratio - cues.lastWingRatio) / dt : 0.0f;
    cues.wingKnown = true;
    cues.lastWingRatio = ratio;
    float gain = 0.0f;
    if (speed > 3.0f) {
        // Motion must follow at least 0.1 s of rest to get a start sound, so a brief stall in the
        // reading neither stops nor restarts the servo.
        if (!cues.servoMoving && cues.servoRestTime >= 0.1f) {
            PlayOneShot(cues, audio, kSoundWingServoStart, kServoPoint, 1.0f, 1.0f, 1);
            cues.servoMoveTime = 0.0f;
        }
        cues.servoMoving = true;
        cues.servoRestTime = 0.0f;
        cues.servoMoveTime += dt;
    } else {
        cues.servoRestTime += dt;
        if (cues.servoMoving && cues.servoRestTime >= 0.1f) {
            PlayOneShot(cues, audio, kSoundWingServoStop, kServoPoint, 1.0f, 1.0f, 1);
            cues.servoMoving = false;
            cues.servoMoveTime = 0.0f;
        }
    }
    // The loop joins 0.22 s after the start sound and stays through rests shorter than 0.1 s,
    // because servoMoving is cleared only after that.
    if (cues.servoMoving && cues.servoMoveTime >= 0.22f) gain = 1.0f;
    const float pitch = 0.85f + 0.3f * std::fmin(1.0f, speed / 50.0f);
    DriveLoop(cues, audio, kLoopServo, kSoundWingServoLoop, kServoPoint, gain, pitch, 0.0f, false);
}

// Crossfades three driving layers by speed. Mode 1 plays them whenever the player drives, mode 2
// also needs driveLayersAllowed, and other modes give gain 0, which silences loops already
// running.
void driveLayers(SoundCues& cues, AudioShared& audio, const SoundFrameInput& input) {
    const bool allowed = input.playerDriving &&
                         (cues.driveSoundMode == 1 || (cues.driveSoundMode == 2 && input.driveLayersAllowed));
    float gains[3] = {};
    float pitches[3] = {1.0f, 1.0f, 1.0f};
    if (allowed) {
        const float k = finiteOr(input.speed, 0.0f) * 3.6f;
        // With k in km/h, low fades to mid over 45 to 75 and mid to high over 130 to 170. The
        // ranges don't overlap, so the power stays constant; at 60 km/h low and mid each get 0.707
        // of the throttle gain.
        const float a = k > 45.0f ? std::fmin(1.0f, (k - 45.0f) / 30.0f) * kPi * 0.5f : 0.0f;
        const float b = k > 130.0f ? std::fmin(1.0f, (k - 130.0f) / 40.0f) * kPi * 0.5f : 0.0f;
        const float throttle = input.throttle >= 0.0f ? 0.5f + 0.5f * std::fmin(1.0f, input.throttle) : 0.5f;
        gains[0] = std::cos(a) * throttle;
        gains[1] = std::sin(a) * std::cos(b) * throttle;
        gains[2] = std::sin(b) * throttle;
        const float references[3] = {30.0f, 100.0f, 200.0f};
        // Each layer runs at normal pitch at its reference speed. At 60 km/h the ratios 2.0, 0.6
        // and 0.3 are limited to 1.5, 0.7 and 0.7.
        for (int32_t i = 0; i < 3; ++i) pitches[i] = clampFloat(k / references[i], 0.7f, 1.5f);
    }
    const uint32_t sounds[3] = {kSoundDriveLow, kSoundDriveMid, kSoundDriveHigh};
    for (int32_t i = 0; i < 3; ++i) {
        DriveLoop(cues, audio, kLoopDriveLow + i, sounds[i], kDrivePoint, gains[i], pitches[i], 0.0f, false);
    }
}

// Called on the first active frame after an inactive one, so that old state doesn't pass for a
// fresh event. The gas copies take the current input, which keeps a car that is already low from
// counting as just crossed; servoRestTime of 1 lets the first wing movement play its start.
void resetCarState(SoundCues& cues, const SoundFrameInput& input) {
    for (JetFamily& family : cues.families) family = JetFamily{};
    for (JetGate& gate : cues.gates) gate = JetGate{};
    cues.hoverGain = 0.0f;
    cues.servoMoveTime = 0.0f;
    cues.servoRestTime = 1.0f;
    cues.servoMoving = false;
    cues.wingKnown = false;
    cues.lastGasLevel = input.gasLevel;
    cues.lastGasEmptyFlag = input.gasEmpty;
    cues.prevOnGroundLanding = false;
    cues.prevHopping = false;
}

// The settings' copies; a frame without settings (idle, silent) gives a
// negative volume and changes nothing.
void refreshSettings(SoundCues& cues, const SoundFrameInput& input) {
    // Written as a negated comparison so that a NaN volume is rejected along with the negative
    // ones.
    if (!(input.settingsVolume >= 0.0f)) return;
    cues.masterVolume = input.settingsVolume;
    cues.jetOnThreshold = input.jetOnThreshold;
    cues.jetHoldThreshold = input.jetHoldThreshold;
    cues.jetOffDelay = input.jetOffDelay;
    cues.jetMinOn = input.jetMinOn;
}

}  // namespace

// Counts against the budget by itself because PlaySound writes its own command and bypasses
// sendCommand. A handle of 0 means the sound was dropped; nothing here tries it again.
VoiceHandle PlayOneShot(SoundCues& cues, AudioShared& audio, uint32_t sound, const Vec3& position, float gain,
                        float pitch, int32_t emitter) {
    if (!budgetLeft(cues)) {
        ++cues.counters.refusedWrites;
        return 0;
    }
    ++cues.commandsThisFrame;
    PlayRequest request;
    request.emitter = emitter;
    request.x = position.x;
    request.y = position.y;
    request.z = position.z;
    request.gain = gain;
    request.pitch = pitch;
    const VoiceHandle handle = PlaySound(audio, sound, request);
    if (handle != 0) ++cues.counters.oneShots;
    return handle;
}

// Keeps one loop slot at the wanted values: starts the sound if the slot is empty, else sends an
// update when something changed enough. It never stops a loop; gain 0 leaves it running silently.
// keepRunning matters only at the start, where it allows a loop to begin at gain 0.
void DriveLoop(SoundCues& cues, AudioShared& audio, int32_t slot, uint32_t sound, const Vec3& position, float gain,
               float pitch, float lowpass, bool keepRunning) {
    if (slot < 0 || slot >= kSoundLoopSlots) return;
    LoopSlot& loop = cues.loops[slot];
    // A voice that has ended frees its slot first, so the same call can start the loop again.
    if (loop.handle != 0 && !voiceHandlePlaying(audio, loop.handle)) loop = LoopSlot{};
    // A NaN would fail the tolerance tests below on each call and cause an update every frame.
    gain = finiteOr(gain, 0.0f);
    pitch = finiteOr(pitch, 1.0f);
    lowpass = finiteOr(lowpass, 0.0f);
    if (loop.handle == 0) {
        if (!(gain > 0.0f || keepRunning)) return;
        if (!budgetLeft(cues)) {
            ++cues.counters.refusedWrites;
            return;
        }
        ++cues.commandsThisFrame;
        PlayRequest request;
        request.emitter = 1;
        request.x = position.x;
        request.y = position.y;
        request.z = position.z;
        request.gain = gain;
        request.pitch = pitch;
        // Spreads the starting points by slot, so loops sharing a sample don't run in phase: the
        // left and right lateral high layers, slots 5 and 7, start at 0.85 and 0.59.
        request.startOffset = static_cast<float>((slot * 37) % 100) / 100.0f;
        request.lowpassHz = lowpass;
        // When this fails the handle stays 0, and the next call tries to start the loop again.
        loop.handle = PlaySound(audio, sound, request);
        if (loop.handle != 0) {
            loop.gain = gain;
            loop.pitch = pitch;
            loop.lowpass = lowpass;
        }
        return;
    }
    // A change to or from exactly 0 is sent however small it is; otherwise a loop fading out could
    // remain at a gain of up to 0.01.
    const bool sameSilence = (gain == 0.0f) == (loop.gain == 0.0f);
    // Measured against the last sent values, so small steps add up until they are sent. The
    // low-pass tolerance is 2 percent, at least 1 Hz: 200 Hz at a cutoff of 10000.
    const bool small = sameSilence && std::fabs(gain - loop.gain) <= 0.01f && std::fabs(pitch - loop.pitch) <= 0.001f &&
                       std::fabs(lowpass - loop.lowpass) <= std::fmax(1.0f, 0.02f * loop.lowpass);
    if (small) return;
    SoundCommand command;
    command.type = kCommandUpdate;
    // No position is among the updated fields, so a running loop keeps the one it was started
    // with.
    command.value = kUpdateGain | kUpdatePitch | kUpdateLowpass;
    command.handle = loop.handle;
    command.payload[0] = gain;
    command.payload[1] = pitch;
    command.payload[5] = lowpass;
    if (!sendCommand(cues, audio, command)) return;
    loop.gain = gain;
    loop.pitch = pitch;
    loop.lowpass = lowpass;
}

// Fades out the held loops and forgets their handles. With a null audio pointer, or for a voice
// that has ended, there is nothing to stop and the slot is just cleared.
void StopLoops(SoundCues& cues, AudioShared* audio, float fadeMs) {
    if (!std::isfinite(fadeMs)) fadeMs = 30.0f;
    for (LoopSlot& loop : cues.loops) {
        if (loop.handle == 0) continue;
        if (audio == nullptr || !voiceHandlePlaying(*audio, loop.handle)) {
            loop = LoopSlot{};
            continue;
        }
        SoundCommand command;
        command.type = kCommandStop;
        command.handle = loop.handle;
        command.payload[0] = fadeMs;
        // Clearing the slot here would lose the handle of a voice that still plays.
        // UpdateSoundCues calls again on each frame without a car, which gets the rest out over
        // several frames.
        if (!sendCommand(cues, *audio, command)) continue;  // kept for a later call
        loop = LoopSlot{};
    }
}

// Counts slots with a handle, which can include voices that have ended since DriveLoop or
// StopLoops last looked at them.
int32_t loopsHeld(const SoundCues& cues) {
    int32_t held = 0;
    for (const LoopSlot& loop : cues.loops) held += loop.handle != 0 ? 1 : 0;
    return held;
}

void UpdateSoundCues(SoundCues& cues, AudioShared* audio, const SoundFrameInput& input) {
    cues.commandsThisFrame = 0;
    if (audio == nullptr) return;
    // With sound off nothing is staged, but the commit at the end still runs and so the heartbeat
    // goes on.
    if (audio->soundOn.load(std::memory_order_acquire) != 0) {
        refreshSettings(cues, input);
        // 2, 3.
        const float volume = masterVolumeFor(cues, input);
        // Sent ahead of everything else, on inactive frames too, so a mute isn't crowded out of
        // the budget by cues.
        sendMixerState(cues, *audio, input, volume);
        // This leaves three cases: no car or sound disabled stops the loops, a live frame updates
        // them, and a frame that isn't live leaves them running under the mute bits.
        const bool active = input.carPresent && !input.soundDisabled && input.frameLive;
        if (!input.carPresent || input.soundDisabled) {
            // 4.
            StopLoops(cues, audio, 60.0f);
            for (JetFamily& family : cues.families) family.level = 0.0f;
            cues.wasActive = false;
        } else if (active) {
            // 5.
            if (!cues.groupsSent) sendGroups(cues, *audio);
            if (!cues.wasActive) resetCarState(cues, input);
            cues.wasActive = true;
            // 6.
            float dt = std::isfinite(input.dt) ? input.dt : 1.0f / 30.0f;
            dt = clampFloat(dt, kMinFrameS, kMaxFrameS);
            // Advances on active frames only, so cooldowns and quiet periods freeze during a pause
            // instead of expiring. It must precede the cues, which stamp their times from it.
            cues.clock += dt;
            cues.cameraSource = input.cameraSource;
            // Before the jets, so that the vent of this very frame already waits for the chime.
            if (input.armOnEdge && input.armed && !input.kidsDrive) cues.armChimeAt = cues.clock;
            // 7, 8.
            updateListener(cues, *audio, input, dt);
            updateCarEmitter(cues, *audio, input);
            // 9.
            const FamilyTargets targets = jetGates(cues, input, dt);
            for (int32_t f = 0; f < kJetFamilies; ++f) {
                jetFamilyStep(cues, *audio, input, f, targets.target[f], targets.position[f], dt);
            }
            // 10.
            oneShots(cues, *audio, input, targets);
            // 11.
            hoverLoop(cues, *audio, input, familyPoint(targets, kFamilyLift, input), dt);
            fanLoop(cues, *audio, input, dt);
            refillLoop(cues, *audio, input, dt);
            servoSounds(cues, *audio, input, dt);
            driveLayers(cues, *audio, input);
        } else {
            // Makes the next active frame reset the car state, since the readings may have jumped
            // in between.
            cues.wasActive = false;
        }
    }
    // 13.
    CommitCommands(*audio);
}

// A neutral frame: height unknown, on the ground, tank full so that neither the refill nor the low
// gas warning applies. The negative volumes keep the last game reading and the current settings.
SoundFrameInput idleSoundFrame(float dt, bool soundDisabled) {
    SoundFrameInput input;
    input.dt = dt;
    input.heightAboveGround = -1.0f;
    input.onGround = true;
    input.gasLevel = 100.0f;
    input.gameVolume = -1;
    input.settingsVolume = -1.0f;
    input.soundDisabled = soundDisabled;
    return input;
}

// The idle frame with the two mute reasons passed on; its fixed dt stands in for a measured frame
// time.
SoundFrameInput silentSoundFrame(bool paused, bool timeStopped, bool soundDisabled) {
    SoundFrameInput input = idleSoundFrame(1.0f / 30.0f, soundDisabled);
    input.paused = paused;
    input.timeStopped = timeStopped;
    return input;
}
