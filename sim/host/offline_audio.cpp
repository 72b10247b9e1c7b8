/*
 * Plays the audio thread's part without a device or a thread: sound is rendered on the world's
 * clock into a memory buffer that can be saved as a WAV file. Starting attaches the shared block,
 * settles its rates and loads the sound bank; after that each render call logs the published
 * commands and mixes as many frames as the world's time asks for. All state is in one static
 * object and static buffers, so only one shared block can be attached at a time.
 */
#include "sim/host/offline_audio.h"

#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "sfx/host_sound_files.h"
#include "sim/host/plugin_host_state.h"
#include "sound/audio_shared.h"
#include "sound/mixer.h"
#include "sound/sound_bank.h"

namespace sim {
namespace {

OfflineAudio gAudio;
alignas(kSampleAlignment) uint8_t gSampleMemory[kDefaultSampleMemoryBytes];
int16_t gCapture[kOfflineCaptureFrames * 2];
// Holds one rendering step in stereo; its 2048 frames must match the step limit in renderDueAudio.
int16_t gScratch[2048 * 2];
SentCommand gSent[kSentCommandCapacity];

// Copies what the last commits published, before the mixer drains it.
void tapPublished(const AudioShared& shared, uint32_t atMs) {
    const uint32_t head = shared.ring.head.load(std::memory_order_acquire);
    // Only reads the ring: the tail stays put, so the mixer still receives these commands. The
    // indices run on freely and are reduced to a slot at each access.
    for (uint32_t at = shared.ring.tail.load(std::memory_order_relaxed); at != head; ++at) {
        if (gAudio.commandsSeen < kSentCommandCapacity) {
            SentCommand& sent = gSent[gAudio.commandsSeen];
            sent.atMs = atMs;
            sent.renderIndex = gAudio.renders;
            sent.command = shared.ring.slots[at % kCommandRingEntries];
        }
        // Counts on when the log is full, so the total can exceed what was kept; sentCommandCount
        // limits it.
        ++gAudio.commandsSeen;
    }
}

void forwardBankLine(void*, const char* text) { hostLog(text); }

// The game folder's sound folder, or the one the host was given.
void composeSoundFolder(TextBuilder& folder) {
    const HostState& host = hostState();
    if (host.options.soundFolder != nullptr && host.options.soundFolder[0] != 0) {
        folder.append(host.options.soundFolder);
        if (!folder.endsWith("/")) folder.appendChar('/');
        return;
    }
    // No slash is put in between, so the module directory has to end with one.
    folder.append(host.paths.moduleDirectory.c_str()).append("Skyvette/sfx/");
}

void putLe16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putLe32(uint8_t* at, uint32_t value) {
    putLe16(at, value & 0xFFFFu);
    putLe16(at + 2, value >> 16);
}

}  // namespace

void hostStartAudio(AudioShared* shared, int32_t) {
    // A second start is ignored until detachOfflineAudio or resetOfflineAudio has let go of the
    // first block.
    if (shared == nullptr || gAudio.shared != nullptr) return;
    gAudio = OfflineAudio{};
    gAudio.shared = shared;
    const World* world = hostState().world;
    gAudio.startRealMs = world ? world->frame.realTimeMs : 0.0;
    gAudio.startNowMs = hostNowMs();
    // The device "opens" at 48 kHz, direct: the rates and block settle as the thread's do.
    shared->mixRate = kOfflineRateHz;
    // Anything but 2 becomes 1, which also rules out a division by zero below.
    if (shared->rateDivisor != 2) shared->rateDivisor = 1;
    if (shared->voiceLimit < 1) shared->voiceLimit = 1;
    if (shared->voiceLimit > kMaxVoices) shared->voiceLimit = kMaxVoices;
    // At 48 kHz this gives 128 frames, or 64 with a divisor of 2, before the limits of 16 and
    // kBusFrames apply.
    const uint32_t block = kOfflineRateHz / shared->rateDivisor / 375;
    shared->blockFrames = block < 16 ? 16 : (block > kBusFrames ? kBusFrames : block);

    char folderText[kSoundPathCapacity];
    TextBuilder folder(folderText, sizeof folderText);
    composeSoundFolder(folder);
    SoundBankLoad load = {};
    load.rows = shared->bank;
    load.rowCount = shared->bankRows;
    load.folder = folder.c_str();
    load.files = &hostSoundFileAccess();
    load.memory = gSampleMemory;
    load.budgetBytes = kDefaultSampleMemoryBytes;
    load.log = SoundLog{forwardBankLine, nullptr};
    load.mixRateHz = mixerRate(*shared);
    load.outputRateHz = kOfflineRateHz;
    load.voices = shared->voiceLimit;
    if (shared->bank != nullptr) LoadBank(load, shared->samples, shared->bankStatus);
    gAudio.bankLoaded = true;
    gAudio.loadedSounds = shared->bankStatus.loadedCount;
    shared->soundOn.store(1, std::memory_order_release);
    // Stored last and with release order, so a reader that sees the flag with acquire order also
    // sees the loaded samples and the bank's status. It is set even when there is no bank to load.
    shared->bankReady.store(1, std::memory_order_release);
}

void resetOfflineAudio() { gAudio = OfflineAudio{}; }

// Drops only the pointer: the capture, the counters and the command log stay readable, and the WAV
// file can still be written.
void detachOfflineAudio() { gAudio.shared = nullptr; }

void renderDueAudio() {
    AudioShared* shared = gAudio.shared;
    const World* world = hostState().world;
    if (shared == nullptr || world == nullptr) return;
    // The game window in the background mutes as the thread's foreground check does.
    const bool background = world->devices.foreground != Foreground::Game;
    shared->deviceFlags.store(background ? kDeviceBackground : 0u, std::memory_order_relaxed);
    const double elapsedMs = world->frame.realTimeMs - gAudio.startRealMs;
    ++gAudio.renders;
    // The stamp is the position in the rendered sound, not the frame's clock: 4800 frames rendered
    // gives 100 ms.
    tapPublished(*shared, static_cast<uint32_t>(gAudio.framesRendered * 1000u / kOfflineRateHz));
    // Computed from the total time since the start, so rounding errors do not add up over the
    // frames. The first 100 ms make 4800 frames, rendered in steps of 2048, 2048 and 704.
    const uint64_t due = elapsedMs > 0.0 ? static_cast<uint64_t>(elapsedMs * (kOfflineRateHz / 1000.0) + 0.5) : 0u;
    while (gAudio.framesRendered < due) {
        const uint64_t left = due - gAudio.framesRendered;
        const uint32_t frames = left < 2048 ? static_cast<uint32_t>(left) : 2048u;
        FillBuffer(*shared, gScratch, frames);
        const uint32_t room = kOfflineCaptureFrames - gAudio.framesCaptured;
        // Once the capture is full, mixing goes on and the sound is dropped, so commands are still
        // consumed.
        const uint32_t kept = frames < room ? frames : room;
        if (kept > 0) std::memcpy(gCapture + gAudio.framesCaptured * 2, gScratch, kept * 2 * sizeof(int16_t));
        gAudio.framesCaptured += kept;
        gAudio.framesRendered += frames;
    }
}

const OfflineAudio& offlineAudio() { return gAudio; }

const int16_t* offlineCapture() { return gCapture; }

const SentCommand* sentCommands() { return gSent; }

uint32_t sentCommandCount() { return gAudio.commandsSeen < kSentCommandCapacity ? gAudio.commandsSeen : kSentCommandCapacity; }

bool writeOfflineWav(const char* path) {
    if (path == nullptr) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    // Two channels of 16 bits make 4 bytes per frame. One second is 192000 data bytes, and the
    // RIFF size below is 192036: the whole file less its first 8 bytes.
    const uint32_t dataBytes = gAudio.framesCaptured * 4u;
    uint8_t header[44] = {};
    std::memcpy(header, "RIFF", 4);
    putLe32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLe32(header + 16, 16);
    putLe16(header + 20, 1);  // PCM
    putLe16(header + 22, 2);
    putLe32(header + 24, kOfflineRateHz);
    putLe32(header + 28, kOfflineRateHz * 4);
    putLe16(header + 32, 4);
    putLe16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    putLe32(header + 40, dataBytes);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    // Little-endian hosts only write the samples as they lie.
    ok = ok && std::fwrite(gCapture, 4, gAudio.framesCaptured, file) == gAudio.framesCaptured;
    // The close comes first in the condition, so it happens after a failed write as well.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace sim
