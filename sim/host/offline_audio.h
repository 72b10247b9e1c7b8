// The sound engine offline, for the plug-in in the simulated world: no
// thread and no device. The host's startAudio slot loads the sound bank
// (the game folder's "Skyvette/sfx/", or the folder the host was given),
// and after every frame the host mixes the committed commands in step with
// the world's clock, through the same mixer code as the audio thread, at
// 48 kHz into a capture that becomes "sound.wav". A frame in which the
// plug-in did not tick still renders its time, so the engine's heartbeat
// watch sees a game that stopped ticking.
#pragma once

#include <cstdint>

#include "sound/audio_shared.h"

namespace sim {

constexpr uint32_t kOfflineRateHz = 48000;
constexpr uint32_t kOfflineCaptureSeconds = 180;  // longer runs keep their first three minutes
constexpr uint32_t kOfflineCaptureFrames = kOfflineRateHz * kOfflineCaptureSeconds;

// A command as the offline engine took it from the ring, with the time it
// began to sound: the start of the render that followed its commit.
struct SentCommand {
    uint32_t atMs = 0;        // [ms] since the engine started, on the world's clock
    uint32_t renderIndex = 0; // the render (one per tick) that applied it
    SoundCommand command;
};
constexpr uint32_t kSentCommandCapacity = 1u << 16;  // later commands are counted, not kept

struct OfflineAudio {
    AudioShared* shared = nullptr;   // set by the host's startAudio slot
    bool bankLoaded = false;         // the bank pass ran over the sound folder
    uint32_t loadedSounds = 0;
    uint64_t framesRendered = 0;     // stereo frames mixed since the start
    uint32_t framesCaptured = 0;     // of them kept in the capture
    double startRealMs = 0.0;        // [ms] the world's real time when the engine started
    uint32_t startNowMs = 0;         // [ms] the plug-in's nowMs then: capture frame 0 sounds at this nowMs
    uint32_t renders = 0;            // renderDueAudio calls that found the engine
    uint32_t commandsSeen = 0;       // commands taken from the ring (also those not kept)
};

// The host's startAudio slot.
void hostStartAudio(AudioShared* shared, int32_t switchPlatform);
// Forgets the engine and what it rendered (a new plug-in start).
void resetOfflineAudio();
// The plug-in stops: nothing more is rendered, the capture and the commands stay.
void detachOfflineAudio();
// Mixes the frames due up to the world's real time now.
void renderDueAudio();

const OfflineAudio& offlineAudio();
// The commands taken from the ring so far, oldest first (at most kSentCommandCapacity).
const SentCommand* sentCommands();
uint32_t sentCommandCount();
// The captured stereo frames, interleaved left, right.
const int16_t* offlineCapture();
// Writes the capture as a 16-bit stereo 48 kHz WAV file; false when it could not be written.
bool writeOfflineWav(const char* path);

}  // namespace sim
