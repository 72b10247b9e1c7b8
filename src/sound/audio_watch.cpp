/*
 * Detects an audio thread that has stopped advancing its beat counter and marks it blocked until
 * the counter moves again, logging each change once. The caller keeps the watch record between
 * calls and supplies the time.
 */
#include "sound/audio_watch.h"

#include "base/text.h"
#include "sound/audio_shared.h"

void watchAudioThread(AudioThreadWatch& watch, const AudioShared& shared, uint32_t nowMs,
                      void (*log)(const char* text)) {
    if (shared.soundOn.load(std::memory_order_acquire) == 0) {
        watch.blocked = false;
        return;
    }
    const uint32_t beat = shared.threadBeat.load(std::memory_order_acquire);
    const uint32_t stepMs = nowMs - watch.lastTickMs;
    watch.lastTickMs = nowMs;
    if (!watch.watching) {
        // Its set-up (the device, the bank) runs before the first beat.
        if (beat == 0) return;
        watch.watching = true;
        watch.lastBeat = beat;
        return;
    }
    char line[128];
    if (beat != watch.lastBeat) {
        watch.lastBeat = beat;
        if (watch.blocked && log) {
            TextBuilder(line, sizeof line)
                .append("sfx: the audio thread runs again after ")
                .appendUnsigned(watch.silentMs)
                .append(" ms: sound back");
            log(line);
        }
        watch.blocked = false;
        watch.silentMs = 0;
        return;
    }
    // The cap keeps one late call, when the calling thread itself was held up, from counting as a
    // long silence. The sum keeps growing after the thread is marked blocked, so the recovery line
    // reports the whole silence.
    watch.silentMs += stepMs < kAudioWatchStepCapMs ? stepMs : kAudioWatchStepCapMs;
    if (watch.blocked || watch.silentMs <= kAudioThreadBlockedMs) return;
    watch.blocked = true;
    if (log) {
        TextBuilder(line, sizeof line)
            .append("sfx: the audio thread has not run for ")
            .appendUnsigned(watch.silentMs)
            .append(" ms (blocked in the wave-out driver): sound not ready");
        log(line);
    }
}
