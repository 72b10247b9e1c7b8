// The script thread's watch of the audio thread. The audio thread's own
// stall check runs on that thread: when a wave-out driver blocks inside a
// call, nothing on it runs, so nothing there can notice. The tick looks at
// the thread's beat instead (AudioShared::threadBeat): once it has not moved
// for longer than the device's own stall limit, the log says so and the
// status file reports sound as not ready; when the driver returns and the
// beat moves again, both say sound is back.
#pragma once

#include <cstdint>

struct AudioShared;

// [ms] of ticks without a beat before the thread counts as blocked: the
// device's own stall limit (AudioConfig::stallMs), past which the thread
// itself would have closed the device had it been able to run.
constexpr uint32_t kAudioThreadBlockedMs = 2000;
// [ms] the most one tick adds: a game that stalled between two ticks held
// the audio thread no more than it held the script thread.
constexpr uint32_t kAudioWatchStepCapMs = 100;

struct AudioThreadWatch {
    bool watching = false;   // the thread has beaten once: its loop runs
    uint32_t lastBeat = 0;   // the beat last seen
    uint32_t lastTickMs = 0; // [ms, nowMs] of the last look
    uint32_t silentMs = 0;   // [ms] of ticks since the beat last moved
    bool blocked = false;    // said blocked; sound counts as not ready until it beats again
};

// One look, every active tick. Nothing while sound is off for good (its
// thread has ended and said so itself).
void watchAudioThread(AudioThreadWatch& watch, const AudioShared& shared, uint32_t nowMs,
                      void (*log)(const char* text));
