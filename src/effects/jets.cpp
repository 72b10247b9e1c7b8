/*
 * Turns nozzle demands into looping jets, trails, puffs, lights and pops, and logs what it did.
 * Each frame, demands become scores, the best scores get jet slots, and slots start, restart or
 * stop through the call table. Trails, puffs and lights then read which jets run, so they must
 * follow the jet loop of the same frame. Pops run apart, triggered by the end of a timer.
 * EffectsState holds the slots, timers, counters and line limiter they all share, while
 * EffectChecks outlives it. The settings pointer in the frame must be set, as the per-frame steps
 * dereference it unchecked.
 */
#include "effects/jets.h"

#include "base/numeric.h"
#include "base/text.h"

namespace {

// A running jet keeps its place against a new one of the same demand.
constexpr float kRunningBonus = 0.2f;
// Lifts a score above zero even when demand and threshold are both 0, because chooseJets drops
// scores of 0 or less.
constexpr float kScoreFloor = 0.01f;
// A hair over one second, since the test is a strict less-than: a start exactly 1.0 s old still
// counts against the rate.
constexpr double kStartWindowS = 1.000001;
// Ages are sums of float frame times and may fall just short of the restart time. With a restart
// time of 1 s, an age of 0.99995 s is already due.
constexpr float kRestartSlackS = 0.0001f;
constexpr float kPopGroundReachM = 2.5f;
constexpr float kPopAboveGroundM = 0.05f;
constexpr int32_t kNightStartsHour = 19;  // lights after this hour ...
constexpr int32_t kDayStartsHour = 6;     // ... and before this one
constexpr float kHourPeriodS = 1.0f;

using Line = FixedText<256>;

bool jetLinesOn(const Settings& settings) { return settings.debug.log && settings.debug.logJets; }

// One JET or TRAIL line through the limiter.
void writeJetLine(EffectsState& state, const Settings& settings, const EffectLog& log, const char* text) {
    // Tested before the counter, so lines that logging has switched off neither use up the
    // second's quota nor count as suppressed.
    if (!jetLinesOn(settings)) return;
    if (state.lines.linesThisSecond >= kJetLinesPerS) {
        ++state.lines.suppressed;
        return;
    }
    ++state.lines.linesThisSecond;
    log.write(text);
}

// Opens a new line quota each second. It runs at the start of jetsStep, before that frame's jets
// and trails write their lines.
void limiterSecond(EffectsState& state, const Settings& settings, float dt, const EffectLog& log) {
    JetLineLimiter& lines = state.lines;
    lines.timerS += dt;
    if (lines.timerS < 1.0f) return;
    // The remainder is carried so seconds don't drift: 1.3 s leaves 0.3 s. After a long frame of 2
    // s or more it is dropped, or the following frames would each close another second at once.
    lines.timerS = lines.timerS >= 2.0f ? 0.0f : lines.timerS - 1.0f;
    if (lines.suppressed > 0 && jetLinesOn(settings)) {
        Line line;
        line.builder().append("JET lines suppressed: ").appendUnsigned(lines.suppressed);
        // Written straight to the log, as writeJetLine could suppress the very line that reports
        // the suppression.
        log.write(line.c_str());
    }
    lines.suppressed = 0;
    lines.linesThisSecond = 0;
}

bool isSwitch(const EffectsFrame& frame) { return frame.switchPlatform; }

// With vapor off the allowance is 0, so chooseJets picks nothing and jetsStep stops the running
// jets by its ordinary path.
int32_t allowedJets(const EffectsFrame& frame) {
    const Settings& s = *frame.settings;
    if (!s.features.vapor) return 0;
    return isSwitch(frame) ? s.thrusters.maxJetsSwitch : s.thrusters.maxJets;
}

int32_t startsPerS(const EffectsFrame& frame) {
    const Settings& s = *frame.settings;
    return isSwitch(frame) ? s.thrusters.jetStartsPerSSwitch : s.thrusters.jetStartsPerS;
}

// Scans the whole ring in no particular order. Until the ring has filled, only the recorded
// entries are read, because the unused ones hold 0.0 and would look like starts during the
// session's first second. The result can't exceed kStartRingSize, so a rate limit works only up to
// that many starts a second.
uint32_t startsWithinLastSecond(const EffectsState& state) {
    const uint32_t kept = state.startsRecorded < kStartRingSize ? state.startsRecorded : kStartRingSize;
    uint32_t count = 0;
    for (uint32_t i = 0; i < kept; ++i)
        if (state.sessionTimeS - state.startTimes[i] < kStartWindowS) ++count;
    return count;
}

// The remainder overwrites the oldest entry once the ring is full: the 65th start lands in slot 0.
void recordStart(EffectsState& state) {
    state.startTimes[state.startsRecorded % kStartRingSize] = state.sessionTimeS;
    ++state.startsRecorded;
}

// Keeps the session totals and the summary window in step. It takes only uint32_t members, so
// maxLive, a signed maximum, is updated separately in jetsStep.
void bothCounters(EffectsState& state, uint32_t EffectCounters::*member) {
    ++(state.session.*member);
    ++(state.window.*member);
}

float jetScale(const Settings& s, int32_t type) {
    if (type == kNozzleBoost) return s.thrusters.jetScaleBoost;
    if (type == kNozzleLift) return s.thrusters.jetScaleLift;
    return s.thrusters.jetScaleLateral;
}

void appendTriple(TextBuilder& text, const Vec3& v, int decimals) {
    text.appendChar('(').appendReal(v.x, decimals).appendChar(',').appendReal(v.y, decimals).appendChar(',');
    text.appendReal(v.z, decimals).appendChar(')');
}

// Ends a jet and clears its slot. The stop is counted and logged even when callGame is false; the
// handle is then simply forgotten. Nozzle numbers count from 0 here and from 1 in the log.
void stopJet(EffectsState& state, const Settings& settings, int32_t n, bool callGame, const char* suffix,
             const EffectCalls& calls, const EffectLog& log) {
    JetSlot& jet = state.jets[n];
    if (jet.running && jet.handle != 0) {
        if (callGame && calls.stop) calls.stop(calls.context, jet.handle);
        bothCounters(state, &EffectCounters::stops);
        Line line;
        TextBuilder text = line.builder();
        text.append("JET- T").appendSigned(n + 1).append(" h=").appendHex(jet.handle, 8).append(" on=");
        text.appendReal(jet.ageS, 2).append(suffix);
        writeJetLine(state, settings, log, line.c_str());
    }
    // The retry pause outlives the slot's reset. Otherwise a jet whose restart was just refused
    // could stop, be chosen again and ask the game at once.
    const float retry = jet.retryS;
    jet = JetSlot{};
    jet.retryS = retry;
}

// 4. A chosen nozzle starts, or restarts a fresh effect before the old one stops.
void startJet(EffectsState& state, const EffectsFrame& frame, int32_t n, const EffectCalls& calls,
              const EffectLog& log) {
    const Settings& s = *frame.settings;
    const Nozzle& nozzle = s.nozzles[n];
    JetSlot& jet = state.jets[n];
    const Vec3 offset = jetExitPoint(nozzle, s);
    // A rotation given in the settings wins over the one derived from the nozzle's direction.
    const Vec3 rotation = nozzle.hasRotation ? nozzle.rotationDeg : effectRotation(nozzle.direction, s.thrusters.effectAxis);
    const float scale = jetScale(s, nozzle.type);
    // An empty call table entry gives handle 0 and so takes the same path as a refusal by the
    // game.
    const uint32_t handle = calls.startOnCar ? calls.startOnCar(calls.context, s.thrusters.jetEffect, offset, rotation, scale) : 0;
    // Recorded before the result is looked at, so refused starts use up the start rate too.
    recordStart(state);
    bothCounters(state, &EffectCounters::starts);
    Line line;
    TextBuilder text = line.builder();
    if (handle == 0) {
        // Returning from this branch leaves the rest of the slot alone: when a restart is refused,
        // the old effect keeps running with its handle and age, and is tried again after the
        // pause.
        jet.retryS = kLoopRetryS;
        bothCounters(state, &EffectCounters::failures);
        text.append("JET+ T").appendSigned(n + 1).append(" FAIL h=0 fx=").append(s.thrusters.jetEffect);
        text.append(" (game effect pool full or unknown effect; retry 0.5 s)");
        writeJetLine(state, s, log, line.c_str());
        return;
    }
    bothCounters(state, &EffectCounters::successes);
    // Here the new effect already exists, so the nozzle shows no gap, at the price of two effects
    // held for a moment. A restart counts as a start, a success and a restart, but not as a stop.
    if (jet.running && jet.handle != 0) {
        const uint32_t old = jet.handle;
        if (calls.stop) calls.stop(calls.context, old);
        bothCounters(state, &EffectCounters::restarts);
        text.append("JET~ T").appendSigned(n + 1).append(" old=").appendHex(old, 8).append(" new=").appendHex(handle, 8);
        text.append(" age=").appendReal(jet.ageS, 2);
    } else {
        text.append("JET+ T").appendSigned(n + 1).append(" h=").appendHex(handle, 8).append(" fx=");
        text.append(s.thrusters.jetEffect).append(" at=");
        appendTriple(text, offset, 3);
        text.append(" rot=");
        appendTriple(text, rotation, 1);
        text.append(" s=").appendReal(scale, 2).append(" i=").appendReal(jet.demand, 2);
        text.append(" why=").append(jetReasonWord(jet.reason));
    }
    writeJetLine(state, s, log, line.c_str());
    jet.handle = handle;
    jet.running = true;
    jet.ageS = 0.0f;
}

// Chooses up to `allowed` nozzles with the highest positive scores; ties go
// to the lower nozzle number.
void chooseJets(const float (&score)[kNozzleCount], int32_t allowed, bool (&chosen)[kNozzleCount]) {
    // Usually no more nozzles want a jet than may have one: all of them then.
    int32_t candidates = 0;
    // Marks every nozzle with a positive score; the marks are the final answer if they fit the
    // allowance, and are wiped below if not.
    for (int32_t n = 0; n < kNozzleCount; ++n) {
        chosen[n] = !(score[n] <= 0.0f);
        candidates += chosen[n] ? 1 : 0;
    }
    if (candidates <= allowed) return;
    for (bool& c : chosen) c = false;
    for (int32_t k = 0; k < allowed; ++k) {
        int32_t best = -1;
        // Each round picks the best nozzle still unchosen. The strict comparison keeps the first
        // one found, so with equal scores on T2 and T5, T2 wins.
        for (int32_t n = 0; n < kNozzleCount; ++n) {
            if (chosen[n] || score[n] <= 0.0f) continue;
            if (best < 0 || score[n] > score[best]) best = n;
        }
        if (best < 0) return;
        chosen[best] = true;
    }
}

// Nozzle types double as group numbers, so the callers' group loops can compare the two directly.
bool groupOf(const Nozzle& nozzle, int32_t group) { return nozzle.type == group; }

// The mean car-frame position and direction of the group's running nozzles;
// false when none runs.
bool runningGroupMean(const EffectsState& state, const Settings& s, int32_t group, Vec3& position, Vec3& direction) {
    int32_t count = 0;
    // Both outputs are cleared first, so a false result leaves them zero rather than at the
    // caller's earlier values.
    position = Vec3{};
    direction = Vec3{};
    for (int32_t n = 0; n < kNozzleCount; ++n) {
        if (!state.jets[n].running || !groupOf(s.nozzles[n], group)) continue;
        position += s.nozzles[n].position;
        direction += s.nozzles[n].direction;
        ++count;
    }
    if (count == 0) return false;
    position = position * (1.0f / static_cast<float>(count));
    // A mean of unit vectors is not scaled back to unit length. Directions (1,0,0) and (0,0,-1)
    // give (0.5,0,-0.5), about 0.71 long, and callers that multiply by jetExitOffset move the exit
    // point by that much less.
    direction = direction * (1.0f / static_cast<float>(count));
    return true;
}

// The trail's counterpart of stopJet: the slot is cleared except for the retry pause. No counter
// records trail stops.
void stopTrail(EffectsState& state, const Settings& s, int32_t group, bool callGame, const char* suffix,
               const EffectCalls& calls, const EffectLog& log) {
    TrailSlot& trail = state.trails[group];
    if (trail.running && trail.handle != 0) {
        if (callGame && calls.stop) calls.stop(calls.context, trail.handle);
        Line line;
        TextBuilder text = line.builder();
        text.append("TRAIL- ").appendSigned(group).append(" h=").appendHex(trail.handle, 8).append(" on=");
        text.appendReal(trail.ageS, 2).append(suffix);
        writeJetLine(state, s, log, line.c_str());
    }
    const float retry = trail.retryS;
    trail = TrailSlot{};
    trail.retryS = retry;
}

// Starts one trail for the whole group, placed at the mean of its running nozzles. It does not
// call recordStart, so trails take nothing from the jets' start rate.
void startTrail(EffectsState& state, const EffectsFrame& frame, int32_t group, const EffectCalls& calls,
                const EffectLog& log) {
    const Settings& s = *frame.settings;
    TrailSlot& trail = state.trails[group];
    Vec3 position;
    Vec3 direction;
    if (!runningGroupMean(state, s, group, position, direction)) return;
    const Vec3 offset = position + direction * s.thrusters.jetExitOffset;
    const Vec3 rotation = effectRotation(direction, s.thrusters.trailAxis);
    const float scale = group == 0 ? s.thrusters.trailScaleBoost : s.thrusters.trailScaleLift;
    const uint32_t handle =
        calls.startOnCar ? calls.startOnCar(calls.context, s.thrusters.trailEffect, offset, rotation, scale) : 0;
    Line line;
    TextBuilder text = line.builder();
    if (handle == 0) {
        // The slot stays not running, so trailsStep comes back here once the pause has run out, if
        // the group still holds a place.
        trail.retryS = kLoopRetryS;
        bothCounters(state, &EffectCounters::trailFailures);
        text.append("TRAIL+ ").appendSigned(group).append(" FAIL h=0 fx=").append(s.thrusters.trailEffect);
        text.append(" (retry 0.5 s)");
    } else {
        bothCounters(state, &EffectCounters::trails);
        trail.handle = handle;
        trail.running = true;
        trail.ageS = 0.0f;
        trail.offTimerS = 0.0f;
        text.append("TRAIL+ ").appendSigned(group).append(" h=").appendHex(handle, 8).append(" fx=");
        text.append(s.thrusters.trailEffect).append(" s=").appendReal(scale, 2);
    }
    writeJetLine(state, s, log, line.c_str());
}

// ---- puffs ----

void puffsStep(EffectsState& state, EffectChecks& checks, const EffectsFrame& frame, const EffectCalls& calls,
               const EffectLog& log) {
    const Settings& s = *frame.settings;
    // A refusal's pause runs out here, as the dust's does in the blast step.
    ageOneShotTracker(checks.puffs, frame.dt);
    state.puffWindowS += frame.dt;
    if (state.puffWindowS >= 1.0f) {
        state.puffWindowS = state.puffWindowS >= 2.0f ? 0.0f : state.puffWindowS - 1.0f;
        state.puffsLastSecond = state.puffsThisSecond;
        state.puffsThisSecond = 0;
    }
    // Leaving here keeps the tokens and distance as they are: neither builds up while no jet runs,
    // so a new jet doesn't open with a burst saved over a long pause. The per-second count above
    // still goes on.
    if (!s.features.vapor || !frame.puffsAvailable || liveJetCount(state) == 0 || !checks.puffVerified ||
        !oneShotReady(checks.puffs) || !frame.carValid) {
        return;
    }
    const float perS = isSwitch(frame) ? s.thrusters.puffsPerSSwitch : s.thrusters.puffsPerS;
    const float maxPerS = oneShotMaxPerS(s.thrusters.puffEffect);
    // The lower of the configured rate and the effect's own limit applies.
    const float rate = perS < maxPerS ? perS : maxPerS;
    // At most a quarter second of puffs can be saved up, but never less than one. A rate of 12
    // caps at 3 tokens; a rate of 2 would cap at 0.5 and never reach the whole token a puff costs,
    // so it is raised to 1.
    const float tokenCap = rate / 4.0f > 1.0f ? rate / 4.0f : 1.0f;
    state.puffTokens += rate * frame.dt;
    if (state.puffTokens > tokenCap) state.puffTokens = tokenCap;
    // A slow or standing car counts as moving at puffMinSpeed, so its jets still puff. With a
    // minimum of 5 m/s and a spacing of 2.5 m, a parked car is due a round every 0.5 s.
    const float counted = frame.speedMps > s.thrusters.puffMinSpeed ? frame.speedMps : s.thrusters.puffMinSpeed;
    state.puffDistanceM += counted * frame.dt;
    // Distance owed while tokens are short, or after a long frame, is limited to three spacings.
    const float distanceCap = 3.0f * s.thrusters.puffEvery;
    if (state.puffDistanceM > distanceCap) state.puffDistanceM = distanceCap;
    if (state.puffDistanceM < s.thrusters.puffEvery || state.puffTokens < 1.0f) return;
    // One spacing pays for one round over all groups, and a frame does one round at most; distance
    // left over is worked off in later frames.
    state.puffDistanceM -= s.thrusters.puffEvery;
    static const OneShotKind kPuff{"PUFF", "puffs"};
    // Lower groups are served first. With two tokens and all three groups running, groups 0 and 1
    // puff and group 2 goes without this round.
    for (int32_t group = 0; group < 3 && state.puffTokens >= 1.0f; ++group) {
        Vec3 position;
        Vec3 direction;
        if (!runningGroupMean(state, s, group, position, direction)) continue;
        // The mean is in the car's frame, while the trigger call gets a world position and
        // rotation, so both are converted here.
        const Vec3 at = carPointToWorld(frame.position, frame.axes, position + direction * s.thrusters.jetExitOffset);
        const Vec3 rotation = effectRotation(carDirectionToWorld(frame.axes, direction), s.thrusters.puffAxis);
        const bool ok = calls.trigger && calls.trigger(calls.context, s.thrusters.puffEffect, at, rotation,
                                                       s.thrusters.puffScale);
        // The token is spent and the puff counted whether or not the game accepts it, so puffs
        // counts attempts and puffFailures the refused part of them.
        state.puffTokens -= 1.0f;
        bothCounters(state, &EffectCounters::puffs);
        ++state.puffsThisSecond;
        if (!ok) bothCounters(state, &EffectCounters::puffFailures);
        recordOneShotResult(checks.puffs, ok, s.thrusters.puffEffect, kPuff, s.debug.log, log);
        // Recording a refusal can make the tracker unready, in which case the remaining groups
        // must not try in this frame.
        if (!oneShotReady(checks.puffs)) return;
    }
}

// ---- lights ----

void lightsStep(EffectsState& state, const EffectsFrame& frame, const EffectCalls& calls) {
    const Settings& s = *frame.settings;
    if (!s.thrusters.lights || !frame.lightsAvailable || liveJetCount(state) == 0 || !frame.carValid) return;
    // The timer starts at 0, so the first frame that gets here asks for the hour at once.
    state.lightTimerS -= frame.dt;
    if (state.lightTimerS <= 0.0f) {
        state.lightTimerS = kHourPeriodS;
        int32_t hour = state.hour;
        // A failed call or an hour outside 0 to 23 keeps the last good one. The initial hour is
        // 12, so without an answer it counts as day.
        if (calls.hourOfDay && calls.hourOfDay(calls.context, &hour) && hour >= 0 && hour < 24) state.hour = hour;
    }
    // Both comparisons are strict on whole hours, so night is 20 to 23 and 0 to 5; hour 19 still
    // counts as day.
    const bool night = state.hour < kDayStartsHour || state.hour > kNightStartsHour;
    if (!s.thrusters.lightsDaytime && !night) return;
    // Runs over the trail groups only, so lateral jets cast no light. The light is requested anew
    // each frame and has no handle to stop.
    for (int32_t group = 0; group < kTrailGroups; ++group) {
        Vec3 position;
        Vec3 direction;
        if (!runningGroupMean(state, s, group, position, direction)) continue;
        if (calls.drawLight) {
            calls.drawLight(calls.context, carPointToWorld(frame.position, frame.axes, position),
                            s.thrusters.lightColour, s.thrusters.lightRange, s.thrusters.lightIntensity);
        }
    }
}

// The live and trail numbers are passed in because they are present counts, not part of the
// counters. Both halves of the summary line therefore show the same two values.
void appendCounters(TextBuilder& text, const EffectCounters& c, int32_t live, int32_t trails) {
    text.append("start=").appendUnsigned(c.starts).append(" ok=").appendUnsigned(c.successes);
    text.append(" fail=").appendUnsigned(c.failures).append(" restart=").appendUnsigned(c.restarts);
    text.append(" stop=").appendUnsigned(c.stops).append(" live=").appendSigned(live);
    text.append(" trails=").appendSigned(trails).append(" puffs=").appendUnsigned(c.puffs);
    text.append(" pops=").appendUnsigned(c.pops).append(" dust=").appendUnsigned(c.dustFailures);
}

}  // namespace

// The point's components run right, forward and up in metres: (0, -2, 0.5) lies two metres behind
// the car's origin and half a metre above it.
Vec3 carPointToWorld(const Vec3& position, const CarAxes& axes, const Vec3& q) {
    return position + axes.right * q.x + axes.forward * q.y + axes.up * q.z;
}

// Unlike a point, a direction only turns with the car, so the car's position stays out.
Vec3 carDirectionToWorld(const CarAxes& axes, const Vec3& d) { return axes.right * d.x + axes.forward * d.y + axes.up * d.z; }

Vec3 jetExitPoint(const Nozzle& nozzle, const Settings& settings) {
    return nozzle.position + nozzle.direction * settings.thrusters.jetExitOffset;
}

int32_t liveJetCount(const EffectsState& state) {
    int32_t count = 0;
    for (const JetSlot& jet : state.jets) count += jet.running ? 1 : 0;
    return count;
}

int32_t wantedJetCount(const EffectsState& state) {
    int32_t count = 0;
    for (const JetSlot& jet : state.jets) count += jet.wanted ? 1 : 0;
    return count;
}

int32_t liveTrailCount(const EffectsState& state) {
    int32_t count = 0;
    for (const TrailSlot& trail : state.trails) count += trail.running ? 1 : 0;
    return count;
}

// Expects frame.demands to be filled already. Time and the line limiter advance first, so starts
// get this frame's time and lines fall under the right second.
void jetsStep(EffectsState& state, EffectChecks& checks, const EffectsFrame& frame, const EffectCalls& calls,
              const EffectLog& log) {
    const Settings& s = *frame.settings;
    const float dt = frame.dt;
    state.sessionTimeS += dt;
    limiterSecond(state, s, dt, log);
    for (JetSlot& jet : state.jets) jet.retryS = jet.retryS > dt ? jet.retryS - dt : 0.0f;

    // 1. Scores.
    float score[kNozzleCount];
    for (int32_t n = 0; n < kNozzleCount; ++n) {
        JetSlot& jet = state.jets[n];
        const NozzleDemand& d = frame.demands[n];
        float threshold = s.thrusters.onThreshold;
        // Outside flight, the nozzles other than boost need a stronger demand. With onThreshold
        // 0.1 and groundAssistJetMin 0.3, a lift demand of 0.2 shows in the air but not on the
        // ground.
        if (!frame.inputs.flying && s.nozzles[n].type != kNozzleBoost && threshold < s.thrusters.groundAssistJetMin) {
            threshold = s.thrusters.groundAssistJetMin;
        }
        if (d.demand >= threshold) {
            // Refilled each frame the demand holds, so the delay is measured from the last frame
            // at or above the threshold.
            jet.offDelayS = s.thrusters.offDelay;
            // The bonus stops jets from swapping over small differences. A running jet at 0.5
            // scores 0.71 and holds its place against a new one at 0.65, which scores 0.66, but
            // loses it to one at 0.8, which scores 0.81.
            score[n] = d.demand + (jet.running ? kRunningBonus : 0.0f) + kScoreFloor;
            jet.demand = d.demand;
            jet.reason = d.reason;
        } else {
            jet.offDelayS -= dt;
            // Both times must have run out before a weak jet goes. With an offDelay of 0.2 s and
            // jetMinOnS of 0.5 s, a jet that loses its demand at age 0.1 s stays until 0.5 s. It
            // can still lose its place to higher scores.
            const bool keep = jet.running && (jet.offDelayS > 0.0f || jet.ageS < s.thrusters.jetMinOnS);
            score[n] = keep ? d.demand + kRunningBonus + kScoreFloor : -1.0f;
        }
    }
    // 2.
    bool chosen[kNozzleCount];
    chooseJets(score, allowedJets(frame), chosen);
    const bool canStart = frame.allowStarts && frame.jetsAvailable && frame.carValid;
    const uint32_t rate = static_cast<uint32_t>(startsPerS(frame));
    for (int32_t n = 0; n < kNozzleCount; ++n) {
        JetSlot& jet = state.jets[n];
        // Set even if the start below has to wait, which is why wantedJetCount can exceed
        // liveJetCount.
        jet.wanted = chosen[n];
        // 3.
        if (!chosen[n]) {
            if (jet.running) stopJet(state, s, n, frame.jetsAvailable, "", calls, log);
            continue;
        }
        // 4.
        const float restartS = s.thrusters.jetRestartS;
        // A jetRestartS of 0 turns restarts off, and a jet then runs on its first effect until it
        // is stopped.
        const bool due = !jet.running || (restartS > 0.0f && jet.ageS >= restartS - kRestartSlackS);
        // The window is counted again for each nozzle, so starts made earlier in this loop count.
        // With a rate of 4 and six idle nozzles chosen, the first four start now and the others
        // wait until those leave the window. A running jet that has to wait keeps its old effect.
        if (due && canStart && jet.retryS <= 0.0f && startsWithinLastSecond(state) < rate) {
            startJet(state, frame, n, calls, log);
        }
    }
    // 5.
    for (JetSlot& jet : state.jets)
        if (jet.running) jet.ageS += dt;
    // Counted after the starts and stops, so the maximum reflects the jets left at the end of the
    // loop.
    const int32_t live = liveJetCount(state);
    if (live > state.session.maxLive) state.session.maxLive = live;
    if (live > state.window.maxLive) state.window.maxLive = live;

    trailsStep(state, frame, calls, log);
    puffsStep(state, checks, frame, calls, log);
    lightsStep(state, frame, calls);
}

void trailsStep(EffectsState& state, const EffectsFrame& frame, const EffectCalls& calls, const EffectLog& log) {
    const Settings& s = *frame.settings;
    const float dt = frame.dt;
    int32_t allowed = 0;
    // Without a trail effect the allowance stays 0, which also stops trails still running from
    // earlier settings.
    if (s.thrusters.trailEffect[0] != 0) allowed = isSwitch(frame) ? s.thrusters.maxTrailsSwitch : s.thrusters.maxTrails;
    bool wanted[kTrailGroups];
    for (int32_t group = 0; group < kTrailGroups; ++group) {
        TrailSlot& trail = state.trails[group];
        trail.retryS = trail.retryS > dt ? trail.retryS - dt : 0.0f;
        bool jetRuns = false;
        for (int32_t n = 0; n < kNozzleCount; ++n) jetRuns = jetRuns || (state.jets[n].running && groupOf(s.nozzles[n], group));
        if (jetRuns) {
            trail.offTimerS = 0.0f;
        } else {
            trail.offTimerS += dt;
        }
        // The delay only prolongs a running trail; a trail that isn't running needs a live jet to
        // be wanted.
        wanted[group] = jetRuns || (trail.running && trail.offTimerS < s.thrusters.trailOffDelay);
    }
    // Running trails keep their places first, then the other wanted groups.
    int32_t places = allowed;
    // Two passes keep a newcomer from pushing out a running trail. With one place, a running lift
    // trail stays although boost, the lower group, now wants one as well.
    bool keep[kTrailGroups] = {};
    for (int32_t group = 0; group < kTrailGroups; ++group) {
        if (state.trails[group].running && wanted[group] && places > 0) {
            keep[group] = true;
            --places;
        }
    }
    for (int32_t group = 0; group < kTrailGroups; ++group) {
        if (!state.trails[group].running && wanted[group] && places > 0) {
            keep[group] = true;
            --places;
        }
    }
    const bool canStart = frame.allowStarts && frame.jetsAvailable && frame.carValid;
    for (int32_t group = 0; group < kTrailGroups; ++group) {
        TrailSlot& trail = state.trails[group];
        if (!keep[group]) {
            if (trail.running) stopTrail(state, s, group, frame.jetsAvailable, "", calls, log);
            continue;
        }
        // A group that may not start yet still holds its place and is tried again in later frames.
        if (!trail.running && canStart && trail.retryS <= 0.0f) startTrail(state, frame, group, calls, log);
        if (trail.running) trail.ageS += dt;
    }
}

void popsStep(EffectsState& state, EffectChecks& checks, const EffectsFrame& frame, float popTimerS,
              const EffectCalls& calls, const EffectLog& log) {
    const Settings& s = *frame.settings;
    state.popCooldownS = state.popCooldownS > frame.dt ? state.popCooldownS - frame.dt : 0.0f;
    ageOneShotTracker(checks.pops, frame.dt);
    // While the hop's timer runs, the pop is only armed. The first later call with the timer at 0
    // or below fires it, once.
    if (popTimerS > 0.0f) {
        state.popPending = true;
        return;
    }
    if (!state.popPending) return;
    // Cleared before the checks, so a pop that can't be shown now is dropped instead of appearing
    // late somewhere else.
    state.popPending = false;
    // The car's origin may be at most 2.5 m above the ground: at height 12.0 over ground at 10.0
    // the pop shows, at 13.0 it doesn't.
    const bool nearGround = frame.carValid && frame.groundValid && frame.position.z - frame.groundZ <= kPopGroundReachM;
    if (!s.features.vapor || !frame.puffsAvailable || !checks.popVerified || !oneShotReady(checks.pops) ||
        state.popCooldownS > 0.0f || !nearGround) {
        return;
    }
    const Vec3 at{frame.position.x, frame.position.y, frame.groundZ + kPopAboveGroundM};
    const bool ok = calls.trigger && calls.trigger(calls.context, s.thrusters.popEffect, at, Vec3{}, s.thrusters.popScale);
    // The cooldown starts after a refusal too. Only accepted pops are counted, unlike puffs, which
    // count attempts.
    state.popCooldownS = oneShotLifetimeS(s.thrusters.popEffect);
    if (ok) bothCounters(state, &EffectCounters::pops);
    static const OneShotKind kPop{"POP", "pops"};
    recordOneShotResult(checks.pops, ok, s.thrusters.popEffect, kPop, s.debug.log, log);
}

void jetSummaryStep(EffectsState& state, const Settings& settings, float dt, const EffectLog& log) {
    const float period = settings.debug.jetSummaryS;
    // The negated comparison turns the summary off for a period of 0, a negative one and NaN
    // alike.
    if (!jetLinesOn(settings) || !(period > 0.0f)) return;
    state.summaryTimerS += dt;
    if (state.summaryTimerS < period) return;
    state.summaryTimerS = 0.0f;
    Line line;
    TextBuilder text = line.builder();
    const int32_t live = liveJetCount(state);
    const int32_t trails = liveTrailCount(state);
    // Whole periods print without decimals, so 10 gives "10s" and 2.5 gives "2.5s".
    const bool whole = static_cast<float>(static_cast<int32_t>(period)) == period;
    text.append("JETS ").appendReal(period, whole ? 0 : 1).append("s: ");
    appendCounters(text, state.window, live, trails);
    text.append(" | total ");
    appendCounters(text, state.session, live, trails);
    // Goes past the line limiter, so a busy second can't swallow the summary.
    log.write(line.c_str());
    // Only the window starts over; the session totals run on.
    state.window = EffectCounters{};
}

void stopAllEffects(EffectsState& state, const Settings& settings, bool callGame, bool endOfSession,
                    const EffectCalls& calls, const EffectLog& log) {
    for (int32_t n = 0; n < kNozzleCount; ++n) {
        if (state.jets[n].running) stopJet(state, settings, n, callGame, " (exit)", calls, log);
        // Also clears idle slots and the retry pause that stopJet keeps, so nothing delays the
        // first start afterwards. Counters, start times and puff tokens are left as they are.
        state.jets[n] = JetSlot{};
    }
    for (int32_t group = 0; group < kTrailGroups; ++group) {
        if (state.trails[group].running) stopTrail(state, settings, group, callGame, " (exit)", calls, log);
        state.trails[group] = TrailSlot{};
    }
    // The session line needs the totals, which the stops above have just raised, so it comes last.
    if (!endOfSession || !jetLinesOn(settings)) return;
    const EffectCounters& c = state.session;
    Line line;
    TextBuilder text = line.builder();
    text.append("JETS session: start=").appendUnsigned(c.starts).append(" ok=").appendUnsigned(c.successes);
    text.append(" fail=").appendUnsigned(c.failures).append(" restart=").appendUnsigned(c.restarts);
    text.append(" maxLive=").appendSigned(c.maxLive).append(" trails=").appendUnsigned(c.trails);
    text.append(" trailFail=").appendUnsigned(c.trailFailures).append(" puffs=").appendUnsigned(c.puffs);
    text.append(" puffFail=").appendUnsigned(c.puffFailures).append(" pops=").appendUnsigned(c.pops);
    text.append(" dustFail=").appendUnsigned(c.dustFailures);
    log.write(line.c_str());
}

// Both flags begin false, and puffsStep and popsStep trigger nothing without them, so this has to
// run before the first puff or pop can show.
void verifyEffectSettings(EffectChecks& checks, const Settings& settings, const EffectLog& log) {
    static const OneShotKind kPuff{"PUFF", "puffs"};
    static const OneShotKind kPop{"POP", "pops"};
    checks.puffVerified = verifyOneShot(checks.puffs, settings.thrusters.puffEffect, kPuff, "[Thrusters] PuffEffect", log);
    checks.popVerified = verifyOneShot(checks.pops, settings.thrusters.popEffect, kPop, "[Thrusters] PopEffect", log);
}
