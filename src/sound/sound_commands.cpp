/*
 * Stages sound commands in the ring and tracks which voice slots are busy. PlaySound picks a free
 * slot, sanitises the request and stages a play command under a new generation; pushSoundCommand
 * stages the other kinds. Staged commands wait until CommitCommands publishes them together. A
 * slot is busy while its issued generation, written here, differs from its completed generation,
 * read with acquire order.
 */
#include "sound/sound_commands.h"

#include <cmath>

namespace {

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// The pending count grows on success alone, so CommitCommands publishes just what the ring
// accepted.
bool stageCommand(AudioShared& shared, const SoundCommand& command) {
    if (!ringStage(shared.ring, shared.pendingCommands, command)) {
        shared.droppedCommands.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ++shared.pendingCommands;
    return true;
}

// A slot whose last issued voice has ended (or that never had one).
int32_t freeVoiceSlot(const AudioShared& shared) {
    for (uint32_t slot = 0; slot < kMaxVoices; ++slot) {
        if (shared.issuedGeneration[slot] == shared.completedGeneration[slot].load(std::memory_order_acquire)) {
            return static_cast<int32_t>(slot);
        }
    }
    return -1;
}

}  // namespace

VoiceHandle PlaySound(AudioShared& shared, uint32_t soundIndex, const PlayRequest& request) {
    if (shared.soundOn.load(std::memory_order_acquire) == 0) return 0;
    // The index must fit the command's 16-bit value field as well as the bank.
    if (shared.bank == nullptr || soundIndex >= shared.bankRows || soundIndex > 0xFFFFu) return 0;
    const int32_t slot = freeVoiceSlot(shared);
    if (slot < 0) return 0;

    int32_t priority = request.priority;
    if (priority < 0) priority = shared.bank[soundIndex].priority;
    if (priority > 255) priority = 255;
    float startOffset = finiteOr(request.startOffset, 0.0f);
    startOffset = startOffset < 0.0f ? 0.0f : (startOffset > 1.0f ? 1.0f : startOffset);

    const uint32_t generation = nextVoiceGeneration(shared.issuedGeneration[slot]);
    // Slot in the low 8 bits, generation above: generation 3 in slot 5 gives 0x305. Generations
    // skip 0, so a real handle is nonzero.
    const VoiceHandle handle = (generation << 8) | static_cast<uint32_t>(slot);
    SoundCommand command;
    command.type = kCommandPlay;
    command.argument = static_cast<uint8_t>(request.emitter >= 0 && request.emitter < 8 ? request.emitter : 0);
    command.value = static_cast<uint16_t>(soundIndex);
    command.handle = handle;
    command.payload[0] = finiteOr(request.x, 0.0f);
    command.payload[1] = finiteOr(request.y, 0.0f);
    command.payload[2] = finiteOr(request.z, 0.0f);
    command.payload[3] = finiteOr(request.gain, 0.0f);
    command.payload[4] = finiteOr(request.pitch, 1.0f);
    command.payload[5] = static_cast<float>(priority);
    command.payload[6] = startOffset;
    command.payload[7] = finiteOr(request.lowpassHz, 0.0f);
    if (!stageCommand(shared, command)) return 0;
    // Recorded after staging has succeeded: a generation whose command was dropped would leave the
    // slot looking busy, with no voice to end it.
    shared.issuedGeneration[slot] = generation;
    return handle;
}

bool pushSoundCommand(AudioShared& shared, const SoundCommand& command) {
    if (shared.soundOn.load(std::memory_order_acquire) == 0) return false;
    return stageCommand(shared, command);
}

void CommitCommands(AudioShared& shared) {
    // Published before the heartbeat moves, so an acquire read of the new beat also sees this
    // frame's commands.
    ringPublish(shared.ring, shared.pendingCommands);
    shared.pendingCommands = 0;
    shared.heartbeat.fetch_add(1, std::memory_order_acq_rel);
}

bool voiceHandlePlaying(const AudioShared& shared, VoiceHandle handle) {
    const uint32_t slot = voiceHandleSlot(handle);
    const uint32_t generation = voiceHandleGeneration(handle);
    // The slot is range-checked before it indexes the arrays, since the low byte can hold up to
    // 255.
    if (handle == 0 || slot >= kMaxVoices || generation == 0) return false;
    // An older handle fails the first test once its slot has been issued again.
    return shared.issuedGeneration[slot] == generation &&
           shared.completedGeneration[slot].load(std::memory_order_acquire) != generation;
}
