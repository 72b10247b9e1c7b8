/*
 * Decides which one-shot effects may be triggered, how often, and when a kind must rest. The
 * lifetime table is the base: a positive lifetime marks an effect as verified and also sets its
 * rate. verifyOneShot resets a kind's tracker at a settings load, recordOneShotResult updates it
 * after each trigger, and ageOneShotTracker runs its pause down between triggers.
 */
#include "effects/one_shot.h"

namespace {

struct VerifiedOneShot {
    const char* name;
    float lifetimeS;
};

// The one-shots known to end by themselves, with how long an instance lives.
constexpr VerifiedOneShot kVerifiedOneShots[] = {
    {"bang_dusty", 2.5f},
    {"ped_breath", 9.0f},
    {"bang_concrete", 4.8f},
    {"veh_tyre_puncture", 15.0f},
};
constexpr float kUnknownLifetimeS = 15.0f;

}  // namespace

float verifiedOneShotLifetimeS(const char* effect) {
    // Null and empty names count as not verified, and 0 serves as that answer because every
    // lifetime in the table is positive.
    if (!effect || !effect[0]) return 0.0f;
    for (const VerifiedOneShot& shot : kVerifiedOneShots)
        if (equalsIgnoreCase(effect, shot.name)) return shot.lifetimeS;
    return 0.0f;
}

bool isVerifiedOneShot(const char* effect) { return verifiedOneShotLifetimeS(effect) > 0.0f; }

float oneShotLifetimeS(const char* effect) {
    const float verified = verifiedOneShotLifetimeS(effect);
    return verified > 0.0f ? verified : kUnknownLifetimeS;
}

// A steady rate times the lifetime is the number alive at once: bang_dusty lives 2.5 s, so 32 /
// 2.5 allows 12.8 a second, while an unknown effect gets about 2.1.
float oneShotMaxPerS(const char* effect) { return kOneShotInstanceBudget / oneShotLifetimeS(effect); }

bool verifyOneShot(OneShotTracker& tracker, const char* value, const OneShotKind& kind, const char* key,
                   const EffectLog& log) {
    // The reset comes before the checks, so each load lifts an earlier switch-off. An empty value
    // then returns false with the off flag still clear and no line logged.
    tracker = OneShotTracker{};
    if (!value || !value[0]) return false;
    if (isVerifiedOneShot(value)) return true;
    tracker.off = true;
    char buffer[256];
    TextBuilder line(buffer, sizeof buffer);
    line.append(kind.label).append(" off: ").append(key).appendChar('=').append(value);
    line.append(" is not a verified one-shot effect: ").append(kind.name);
    line.append(" off (TRIGGER_PTFX would leak a game effect instance per call)");
    log.write(line.c_str());
    return false;
}

void recordOneShotResult(OneShotTracker& tracker, bool triggered, const char* effect, const OneShotKind& kind,
                         bool logLines, const EffectLog& log) {
    ++tracker.attempts;
    if (triggered) {
        ++tracker.successes;
        tracker.failuresInRow = 0;
        return;
    }
    ++tracker.failures;
    ++tracker.failuresInRow;
    char buffer[256];
    TextBuilder line(buffer, sizeof buffer);
    line.append(kind.label).append(" FAIL fx=").append(effect).append(": TRIGGER_PTFX refused it");
    // The first and second refusals in a row each set the 2 s pause; the third sets only the off
    // flag, which blocks the kind by itself. This happens whether or not logLines lets the line
    // out.
    if (tracker.failuresInRow >= kOneShotFailuresToOff) {
        tracker.off = true;
        line.appendChar(' ').appendSigned(tracker.failuresInRow).append(" times in a row; ").append(kind.name);
        line.append(" off until the config is reloaded");
    } else {
        tracker.pauseS = kOneShotPauseS;
        line.append(" (game effect pool full?); ").append(kind.name).append(" paused 2 s (");
        line.appendSigned(tracker.failuresInRow).append("/3)");
    }
    if (logLines) log.write(line.c_str());
}

void ageOneShotTracker(OneShotTracker& tracker, float dt) {
    tracker.pauseS = tracker.pauseS > dt ? tracker.pauseS - dt : 0.0f;
}
