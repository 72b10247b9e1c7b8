// One-shot effects (TRIGGER_PTFX): each call leaves an effect instance in the
// game's pool for the effect's lifetime, so only a short list of verified
// effects is ever triggered, at a rate that keeps at most 32 instances of a
// kind alive, and a kind the game refuses pauses and then switches off.
#pragma once

#include <cstdint>

#include "base/text.h"

// The most live instances of one kind the rates allow.
constexpr float kOneShotInstanceBudget = 32.0f;
constexpr float kOneShotPauseS = 2.0f;
constexpr int32_t kOneShotFailuresToOff = 3;

// [s] how long one instance of the effect lives; 0 for an effect that is not
// verified (the lifetime of an unknown effect is taken as 15 s).
float verifiedOneShotLifetimeS(const char* effect);
bool isVerifiedOneShot(const char* effect);
// [s] the lifetime used for rates and cooldowns: the verified one, else 15 s.
float oneShotLifetimeS(const char* effect);
// [1/s] the most one-shots of the effect per second: 32 / lifetime.
float oneShotMaxPerS(const char* effect);

// Where a subsystem's log lines go.
struct EffectLog {
    void* context = nullptr;
    void (*line)(void* context, const char* text) = nullptr;
    void write(const char* text) const {
        if (line) line(context, text);
    }
};

// The refusal record of one kind of one-shot.
struct OneShotTracker {
    uint32_t attempts = 0;
    uint32_t successes = 0;
    uint32_t failures = 0;
    int32_t failuresInRow = 0;
    float pauseS = 0.0f;  // [s] no triggers while above 0
    bool off = false;     // until the settings are reloaded
};

// The labels of a kind in its lines: "PUFF" / "puffs", "POP" / "pops",
// "Blast: dust" / "dust".
struct OneShotKind {
    const char* label;
    const char* name;
};

inline bool oneShotReady(const OneShotTracker& tracker) { return !tracker.off && tracker.pauseS <= 0.0f; }

// At a settings load: a non-empty value that is not a verified effect
// switches the kind off and logs why; the off flag is cleared otherwise.
// Returns whether the kind may trigger (a non-empty verified value).
bool verifyOneShot(OneShotTracker& tracker, const char* value, const OneShotKind& kind, const char* key,
                   const EffectLog& log);

// The result of one TRIGGER_PTFX: a success clears the failures in a row, a
// refusal pauses the kind for 2 s and the third in a row switches it off,
// each with its line (written when `logLines`).
void recordOneShotResult(OneShotTracker& tracker, bool triggered, const char* effect, const OneShotKind& kind,
                         bool logLines, const EffectLog& log);

// The pause falls by dt, not below 0.
void ageOneShotTracker(OneShotTracker& tracker, float dt);
