/*
 * Runs a scripted self-test of one car as a fixed row of stages, each ending in pass, fail, skip,
 * timeout or abort. A settings change arms the test, m1StartTest is then called with the warped
 * car until it starts or refuses, and m1TestStep advances the running test by one frame. Nothing
 * here touches the game directly: a step reads an M1Observation and answers by filling M1Requests
 * with pushes, commands and log lines. Several stages send a one-shot request on their first frame
 * and judge it from the observations of later frames. Progress lives in M1AutoTest, whose
 * per-stage part is wiped between stages, so a stage has to return right after ending itself.
 */
#include "harness/m1_harness.h"

#include "config/settings.h"
#include "dynamics/flight_state.h"

// Names for the log and the status, in running order. "settle" stands twice because the car must
// come to rest again after the hop, before calibration. The order is also written out in
// kStageKinds, in the "/9" of the stage line and in the start line of m1StartTest; change them
// together.
const char* const kM1StageNames[kM1StageCount] = {"settle",    "wing_sweep", "arm",  "hop", "settle",
                                                  "calibrate", "vapor",      "jets", "flip"};

namespace {

// Runs parallel to kM1StageNames: entry i gives the kind behind name i. Behaviour, skip rules and
// time limits follow the kind, so both settle entries share one implementation.
constexpr int32_t kStageKinds[kM1StageCount] = {kM1StageSettle, kM1StageWingSweep, kM1StageArm,
                                                kM1StageHop,    kM1StageSettle,    kM1StageCalibrate,
                                                kM1StageVapor,  kM1StageJets,      kM1StageFlip};

// [s] each kind's time limit.
float stageLimitS(int32_t kind) {
    // A stage with a fixed script needs a limit longer than the script, or it would time out
    // before giving its verdict: the sweep ends at 4.5 s of 8, the rear jets at 8 s of 12, the jet
    // phases at 16 s of 20.
    switch (kind) {
        case kM1StageSettle: return 10.0f;
        case kM1StageWingSweep: return 8.0f;
        case kM1StageArm: return 3.0f;
        case kM1StageHop: return 6.0f;
        case kM1StageCalibrate: return 12.0f;
        case kM1StageVapor: return 12.0f;
        case kM1StageJets: return 20.0f;
        case kM1StageFlip: return 12.0f;
        default: return 10.0f;
    }
}

// The refusal text in m1StartTest spells out this value as "20 s".
constexpr float kDriveWaitS = 20.0f;         // [s] for the player to drive the warped car
constexpr float kSessionGraceS = 1.0f;       // [s] in the warped car before its model counts as unsupported
constexpr float kSettleNeededS = 1.0f;       // [s] standing still
// [m/s] the car counts as standing still below this.
constexpr float kSettleSpeedMps = 0.5f;
constexpr float kWingRampS = 2.0f;           // [s] up, then as long down
constexpr float kWingSampleS = 0.25f;        // [s] between two sweep samples
// The door follows its command with some lag: a read-back this far off the
// command still passes.
constexpr float kWingTolerance = 0.35f;
constexpr float kWingOpenNeeded = 0.5f;      // the boot must open past this
constexpr float kHopLeaveS = 1.5f;           // [s] for a hop to leave the ground
constexpr float kLeftGroundM = 0.3f;         // [m] above the ground counts as in the air
constexpr float kVaporS = 8.0f;              // [s] rear jets
// Must equal the sum of the three phases, whose borders at 4 s and 8 s are written as literals in
// frozenJetsStage.
constexpr float kJetsS = 16.0f;              // [s] lift 4, fenders 4, all ten 8
constexpr float kTrickHeightM = 0.5f;        // [m] the trick is asked this high in the hop
constexpr float kTrickAnswerS = 0.5f;        // [s] for the flip to start
constexpr float kUprightDeg = 30.0f;         // [deg] the car stands upright within this tilt
constexpr float kFlipSettleS = 1.0f;         // [s] on the ground after the flip
// Largest accepted distance of the forward gain from 1, and also the band below zero in which a
// yaw gain does not yet count as inverted.
constexpr float kGainTolerance = 0.05f;

const char* const kNoWing = "no wing ([Features] Wing=0 or CONTROL_CAR_DOOR missing)";
const char* const kNoThrusters = "no thrusters ([Features] Thrusters=0 or APPLY_FORCE_TO_CAR missing)";
const char* const kNoJets = "no jets ([Features] Vapor=0 or START_PTFX_ON_VEH missing)";
const char* const kNoFlips = "no flips ([Features] Flips/Thrusters=0 or APPLY_FORCE_TO_CAR missing)";
const char* const kNotArmed = "not armed";
const char* const kNoCalibrate = "[Debug] Calibrate=0";
const char* const kNoFreeze = "FREEZE_CAR_POSITION missing";

float absolute(float value) { return value < 0.0f ? -value : value; }

// Valid only while test.stage is below kM1StageCount, since the index is not checked. After the
// last stage the state is no longer running, so m1TestStep does not get here.
int32_t kindOf(const M1AutoTest& test) { return kStageKinds[test.stage]; }

void appendSeconds(TextBuilder& text, float seconds) { text.appendReal(seconds, 2); }

// Can be called on any way out of the test: without a freeze of its own it does nothing, so
// neither a release nor a log line is sent twice.
void unfreeze(M1AutoTest& test, M1Requests& out) {
    if (!test.frozen) return;
    test.frozen = false;
    out.freeze = 0;
    m1Line(out).append("M1 VAPOR: FREEZE_CAR_POSITION false");
}

// Clears what one stage leaves behind, because stages share fields: the hop counts its air time in
// airS while the flip uses it as a timer with a marker value. The results, the test clock and the
// frozen flag are kept on purpose; the flag must survive until unfreeze has released the car.
void resetStageMemory(M1AutoTest& test) {
    test.stageS = 0.0f;
    test.stageStarted = false;
    test.requested = false;
    test.peakHeightM = 0.0f;
    test.airS = 0.0f;
    test.leftGround = false;
    test.maxTiltDeg = 0.0f;
    test.sawRighting = false;
    test.sawFlip = false;
    test.hopTaken = false;
    test.wingSamples = 0;
    test.wingMaxErr = 0.0f;
    test.wingPeakRead = 0.0f;
    test.wingSampleTimerS = 0.0f;
    test.wingReadSeen = false;
    test.settledS = 0.0f;
    test.jetsSeen = test.phaseSeen = 0;
    test.liftSeen = test.fendersSeen = test.allSeen = 0;
    test.jetPhase = 0;
    test.detail.set("");
}

// Only a fail or a timeout turns the test into a FAIL. Skipped stages do not count against it, but
// they stay visible in the line.
void writeSummary(M1AutoTest& test, M1Requests& out) {
    bool failed = false;
    TextBuilder text = m1Line(out);
    text.append("M1 SUMMARY");
    for (int32_t i = 0; i < kM1StageCount; ++i) {
        text.appendChar(' ').append(kM1StageNames[i]).appendChar('=').append(m1ResultName(test.results[i]));
        failed = failed || test.results[i] == kM1ResultFail || test.results[i] == kM1ResultTimeout;
    }
    text.append(" t=");
    appendSeconds(text, test.testS);
    out.message.set(failed ? "M1 test: FAIL (see Skyvette.log)" : "M1 test: PASS");
}

// Ends the current stage with its result and the detail text, and moves on.
void endStage(M1AutoTest& test, int32_t result, const char* detail, M1Requests& out) {
    // A null detail keeps the text already stored in test.detail.
    if (detail) test.detail.set(detail);
    test.results[test.stage] = result;
    TextBuilder text = m1Line(out);
    text.append("M1 RESULT ").append(kM1StageNames[test.stage]).appendChar(' ').append(m1ResultName(result));
    if (!test.detail.empty()) text.appendChar(' ').append(test.detail.c_str());
    // The kind has to be read before the stage index moves on, as the clean-up below belongs to
    // the stage that is ending.
    const int32_t kind = kindOf(test);
    // Sent for every ending, so that a calibration still running after a timeout does not go on
    // driving the car into the next stage.
    if (kind == kM1StageCalibrate) out.stopCalibration = true;
    if (kind == kM1StageVapor || kind == kM1StageJets) unfreeze(test, out);
    ++test.stage;
    resetStageMemory(test);
    // The summary is written after the last result is stored. With nine stages, ending index 8
    // moves the index to 9 and finishes the test.
    if (test.stage >= kM1StageCount) {
        test.state = kM1TestDone;
        writeSummary(test, out);
    }
}

void startStage(M1AutoTest& test, M1Requests& out) {
    test.stageStarted = true;
    TextBuilder text = m1Line(out);
    text.append("M1 STAGE ").append(kM1StageNames[test.stage]).append(" (").appendSigned(test.stage + 1);
    text.append("/9) t=");
    appendSeconds(text, test.testS);
}

// The skip reason of the current stage when its feature is off, else null.
const char* skipReason(const M1AutoTest& test, const M1Observation& seen) {
    // Asked once, on a stage's first frame. The missing feature is named before the missing
    // arming, since arming would not help without it. If the arm stage left the car unarmed, hop
    // and flip are skipped here instead of failing.
    switch (kindOf(test)) {
        case kM1StageWingSweep: return seen.wingAvailable ? nullptr : kNoWing;
        case kM1StageHop:
            if (!seen.thrustersAvailable) return kNoThrusters;
            return seen.armed ? nullptr : kNotArmed;
        case kM1StageCalibrate:
            if (!seen.calibrateOn) return kNoCalibrate;
            return seen.thrustersAvailable ? nullptr : kNoThrusters;
        case kM1StageVapor:
        case kM1StageJets:
            if (!seen.jetsAvailable) return kNoJets;
            return seen.freezeAvailable ? nullptr : kNoFreeze;
        case kM1StageFlip:
            if (!seen.flipsAvailable) return kNoFlips;
            return seen.armed ? nullptr : kNotArmed;
        default: return nullptr;
    }
}

void settleStage(M1AutoTest& test, const M1Observation& seen, M1Requests& out) {
    const bool still = seen.onGround && !seen.inAir && seen.speedMps < kSettleSpeedMps;
    // The second must be unbroken: after 0.9 s of rest, one frame at 0.6 m/s puts the count back
    // to zero.
    test.settledS = still ? test.settledS + seen.dt : 0.0f;
    if (test.settledS < kSettleNeededS) return;
    FixedText<64> detail;
    detail.builder().append("speed=").appendReal(seen.speedMps, 2).append(" m/s");
    endStage(test, kM1ResultPass, detail.c_str(), out);
}

void wingSweepStage(M1AutoTest& test, const M1Observation& seen, M1Requests& out) {
    const float t = test.stageS;
    // A triangle over 4 s: 0.5 at t=1, 1.0 at t=2, 0.5 at t=3, and 0 from t=4 on.
    const float command = t < kWingRampS ? t / kWingRampS : (t < 2.0f * kWingRampS ? (2.0f * kWingRampS - t) / kWingRampS : 0.0f);
    out.wingSweep = true;
    out.wingCommand = command;
    // A negative reading means there is no read-back, so it must not enter the peak or the error.
    if (seen.wingRead >= 0.0f) {
        test.wingReadSeen = true;
        if (seen.wingRead > test.wingPeakRead) test.wingPeakRead = seen.wingRead;
    }
    // The timer is zero when the stage begins, so the first sample is taken at once. The peak
    // above is followed on every frame, the error only on these samples.
    test.wingSampleTimerS -= seen.dt;
    if (test.wingSampleTimerS <= 0.0f && t <= 2.0f * kWingRampS) {
        test.wingSampleTimerS = kWingSampleS;
        // Without a read-back the line prints an error of 0, but the sample is not counted. With
        // one, a command of 0.5 read as 0.2 gives 0.3, still within the tolerance.
        const float error = seen.wingRead >= 0.0f ? absolute(command - seen.wingRead) : 0.0f;
        if (seen.wingRead >= 0.0f) {
            ++test.wingSamples;
            if (error > test.wingMaxErr) test.wingMaxErr = error;
        }
        TextBuilder text = m1Line(out);
        text.append("M1 WING t=").appendReal(t, 2).append(" cmd=").appendReal(command, 3).append(" read=");
        text.appendReal(seen.wingRead, 3).append(" err=").appendReal(error, 3);
    }
    // The extra half second keeps commanding a closed door before the verdict; no error samples
    // are taken in it.
    if (t < 2.0f * kWingRampS + 0.5f) return;
    FixedText<160> detail;
    TextBuilder text = detail.builder();
    text.append("samples=").appendSigned(test.wingSamples).append(" max_err=").appendReal(test.wingMaxErr, 3);
    text.append(" peak_read=").appendReal(test.wingPeakRead, 3);
    // The missing read-back is tested first: the peak would then be 0 as well, and the next branch
    // would blame the boot.
    if (!test.wingReadSeen) {
        text.append(": no door read-back (GET_DOOR_ANGLE_RATIO missing or -1)");
        endStage(test, kM1ResultFail, detail.c_str(), out);
    } else if (test.wingPeakRead < kWingOpenNeeded) {
        text.append(": the boot never opened past ").appendReal(test.wingPeakRead, 3);
        endStage(test, kM1ResultFail, detail.c_str(), out);
    } else if (test.wingMaxErr > kWingTolerance) {
        text.append(": read-back off by ").appendReal(test.wingMaxErr, 3).append(" (tolerance ");
        text.appendReal(kWingTolerance, 2).appendChar(')');
        endStage(test, kM1ResultFail, detail.c_str(), out);
    } else {
        endStage(test, kM1ResultPass, detail.c_str(), out);
    }
}

void armStage(M1AutoTest& test, const M1Observation& seen, M1Requests& out) {
    // The first frame only asks. An already armed car passes without a request; otherwise arming
    // or a refusal is looked for from the next frame on, and if neither shows up the stage's time
    // limit ends it.
    if (!test.requested) {
        if (seen.armed) {
            endStage(test, kM1ResultPass, "already armed", out);
            return;
        }
        test.requested = true;
        out.arm = true;
        return;
    }
    if (seen.armed) {
        endStage(test, kM1ResultPass, "armed", out);
    } else if (seen.armRefusedKids) {
        endStage(test, kM1ResultFail, "arming refused (Kids Drive)", out);
    } else if (seen.armRefusedRules) {
        endStage(test, kM1ResultFail, "arming refused (rules)", out);
    }
}

// Follows a hop of the car: whether and how high it left the ground.
void followAir(M1AutoTest& test, const M1Observation& seen) {
    // Both conditions are needed, so a car merely reported in the air at a height of 0.3 m or less
    // does not count as having left the ground. Once set, the flag stays for the stage.
    if (seen.inAir && seen.heightM > kLeftGroundM) test.leftGround = true;
    if (test.leftGround && seen.inAir) test.airS += seen.dt;
    if (seen.heightM > test.peakHeightM) test.peakHeightM = seen.heightM;
    // Having been in another mode than ground on any frame shows that the hop was accepted, even
    // if the car never rose. hopStage uses this to choose its failure text.
    if (seen.mode != kModeGround) test.hopTaken = true;
}

void hopStage(M1AutoTest& test, const M1Observation& seen, M1Requests& out) {
    if (!test.requested) {
        test.requested = true;
        out.hop = true;
        return;
    }
    followAir(test, seen);
    // Passes on landing, not on take-off, so that the peak height and air time cover the whole
    // hop.
    if (test.leftGround && seen.onGround && !seen.inAir) {
        FixedText<96> detail;
        detail.builder().append("height=").appendReal(test.peakHeightM, 2).append(" m air=").appendReal(test.airS, 2);
        endStage(test, kM1ResultPass, detail.c_str(), out);
        return;
    }
    // Once in the air, only the stage's time limit can still fail the hop. On the ground it gets
    // 1.5 s, and then the reasons are tried from the most specific to the most general.
    if (test.leftGround || test.stageS < kHopLeaveS) return;
    if (seen.hopRefusedGas) {
        endStage(test, kM1ResultFail, "not enough gas", out);
    } else if (!test.hopTaken) {
        endStage(test, kM1ResultFail, "hop refused (cooldown, rules or no forces)", out);
    } else {
        endStage(test, kM1ResultFail, "the car did not leave the ground", out);
    }
}

void calibrateStage(M1AutoTest& test, const M1Observation& seen, M1Requests& out) {
    if (!test.requested) {
        test.requested = true;
        out.startCalibration = true;
        return;
    }
    // The calibration is run elsewhere; this stage only waits. When it is no longer running, it
    // must have reported a measurement without an abort, or the stage fails.
    if (seen.calibrationRunning) return;
    if (seen.calibrationAborted || !seen.calibrationMeasured) {
        endStage(test, kM1ResultFail, "calibration aborted (see the CAL lines)", out);
        return;
    }
    // A forward gain of 0.96 passes and 0.94 fails.
    const bool forwardOff = absolute(seen.forwardGain - 1.0f) >= kGainTolerance;
    // Only the sign of the yaw gain is judged, not its size: 0.4 passes, -0.2 fails, and -0.04 is
    // still taken as noise around zero. The roll figure is reported without being judged.
    const bool yawInverted = seen.yawGain < -kGainTolerance;
    FixedText<160> detail;
    TextBuilder text = detail.builder();
    text.append("forward=").appendReal(seen.forwardGain, 3).append(" yaw=").appendReal(seen.yawGain, 3);
    text.append(" roll=").appendReal(seen.rollPerDv, 3);
    if (forwardOff) text.append(" FORWARD GAIN OFF");
    if (yawInverted) text.append(" YAW SIGN INVERTED");
    endStage(test, forwardOff || yawInverted ? kM1ResultFail : kM1ResultPass, detail.c_str(), out);
}

int32_t bitCount(uint32_t mask) {
    int32_t n = 0;
    // Each round clears the lowest set bit, so the loop runs once per set bit: binary 1011 goes to
    // 1010, 1000 and 0, giving 3.
    for (; mask != 0; mask &= mask - 1) ++n;
    return n;
}

// Bits outside the group are ignored: seen 0110 of group 0011 prints "1/2".
void appendShare(TextBuilder& text, uint32_t seen, uint32_t of) {
    text.appendSigned(bitCount(seen & of)).appendChar('/').appendSigned(bitCount(of));
}

// Vapor and jets: the car frozen, the jets shown without impulses, let go.
void frozenJetsStage(M1AutoTest& test, const M1Observation& seen, M1Requests& out, bool allJets) {
    if (!test.requested) {
        test.requested = true;
        test.frozen = true;
        // The counters run on across stages, so their values at the start are kept and only the
        // growth since then is reported.
        test.failuresAtStart = seen.jetFailures;
        test.restartsAtStart = seen.jetRestarts;
        out.freeze = 1;
        m1Line(out).append(allJets ? "M1 JETS: FREEZE_CAR_POSITION true; lift jets 4 s, fender jets 4 s, all ten 8 s, no impulses"
                                   : "M1 VAPOR: FREEZE_CAR_POSITION true; rear jets on for 8 s, no impulses");
        return;
    }
    // Has to be requested again on each frame of the show, the last one included, so that the jets
    // are seen without pushing the frozen car.
    out.holdForces = true;
    const uint32_t all = seen.rearMask | seen.liftMask | seen.fenderMask;
    test.jetsSeen |= seen.liveJets;
    const uint32_t failures = seen.jetFailures - test.failuresAtStart;
    const uint32_t restarts = seen.jetRestarts - test.restartsAtStart;
    FixedText<160> detail;
    TextBuilder text = detail.builder();
    if (!allJets) {
        if (test.stageS < kVaporS) {
            out.jetMask = seen.rearMask;
            // Overwritten on each frame, unlike jetsSeen, which collects. After 8 s it therefore
            // holds the jets alive on the last frame of the show.
            test.phaseSeen = seen.liveJets;  // what still runs at the end
            return;
        }
        // Jets that were due but no longer alive at the end. One that lit and then died counts as
        // seen yet still fails the stage here.
        const uint32_t notRestarted = seen.rearMask & ~test.phaseSeen;
        text.append("jets=").appendSigned(bitCount(test.jetsSeen)).append(" rear=");
        appendShare(text, test.jetsSeen, seen.rearMask);
        text.append(" fail=").appendUnsigned(failures).append(" not restarted=").appendSigned(bitCount(notRestarted));
        text.append(" frozen ").appendReal(kVaporS, 0).append(" s");
        // Every rear jet must have been alive at some time and also at the end. The failure count
        // is printed for information and does not decide.
        const bool ok = (test.jetsSeen & seen.rearMask) == seen.rearMask && notRestarted == 0;
        endStage(test, ok ? kM1ResultPass : kM1ResultFail, detail.c_str(), out);
        return;
    }
    // Lift 4 s, fenders 4 s, all ten 8 s.
    const int32_t phase = test.stageS < 4.0f ? 0 : (test.stageS < 8.0f ? 1 : 2);
    if (phase != test.jetPhase) {
        test.jetPhase = phase;
        test.phaseSeen = 0;
    }
    if (test.stageS < kJetsS) {
        out.jetMask = phase == 0 ? seen.liftMask : (phase == 1 ? seen.fenderMask : all);
        test.phaseSeen |= seen.liveJets;
        // Each phase credits only the jets it asked for, so one still fading out from the phase
        // before cannot fill a gap in the next group.
        if (phase == 0) test.liftSeen |= seen.liveJets & seen.liftMask;
        if (phase == 1) test.fendersSeen |= seen.liveJets & seen.fenderMask;
        if (phase == 2) test.allSeen |= seen.liveJets & all;
        return;
    }
    // Each phase must have shown its whole group at some time, not necessarily on one frame, and
    // no jet start may have failed since the stage began. Restarts are reported but allowed.
    const bool ok = test.liftSeen == seen.liftMask && test.fendersSeen == seen.fenderMask && test.allSeen == all &&
                    failures == 0;
    text.append("lift=");
    appendShare(text, test.liftSeen, seen.liftMask);
    text.append(" fenders=");
    appendShare(text, test.fendersSeen, seen.fenderMask);
    text.append(" all=");
    appendShare(text, test.allSeen, all);
    text.append(" restarted=").appendUnsigned(restarts).append(" fail=").appendUnsigned(failures);
    text.append(" ok=").append(ok ? "yes" : "no");
    endStage(test, ok ? kM1ResultPass : kM1ResultFail, detail.c_str(), out);
}

void flipStage(M1AutoTest& test, const M1Observation& seen, M1Requests& out) {
    if (!test.requested) {
        test.requested = true;
        out.hop = true;
        // A negative airS marks the wait for height. Once the trick is asked, the field becomes
        // the time since that request.
        test.airS = -1.0f;  // the trick is not asked yet
        return;
    }
    // Watched from the frame after the hop request, before the early returns below, so that tilt,
    // righting and a started flip are noted in every later part of the stage.
    if (seen.tiltDeg > test.maxTiltDeg) test.maxTiltDeg = seen.tiltDeg;
    if (seen.righting) test.sawRighting = true;
    if (seen.flipRunning) test.sawFlip = true;
    if (test.airS < 0.0f) {
        // The trick is asked exactly once, as airS leaves its negative marker on the same frame.
        // If the car never gets high enough, the stage's time limit ends the wait.
        if (seen.inAir && seen.heightM > kTrickHeightM) {
            out.trick = true;
            test.airS = 0.0f;
        }
        return;
    }
    test.airS += seen.dt;
    // Seeing the flip on one frame is enough, however briefly it runs. Without it, the trick
    // counts as refused after half a second.
    if (!test.sawFlip) {
        if (test.airS > kTrickAnswerS) endStage(test, kM1ResultFail, "deliberate trick refused", out);
        return;
    }
    // The rest must last one unbroken second after the flip has ended, so a bounce or a slide
    // starts the count again. Only then is the tilt judged.
    const bool resting = seen.onGround && !seen.inAir && !seen.flipRunning && seen.speedMps < 2.0f;
    test.settledS = resting ? test.settledS + seen.dt : 0.0f;
    if (test.settledS < kFlipSettleS) return;
    FixedText<96> detail;
    TextBuilder text = detail.builder();
    // The verdict uses the tilt at rest. The largest tilt is only reported, since a real flip
    // passes far beyond 30 degrees.
    const bool upright = seen.tiltDeg < kUprightDeg;
    text.append(upright ? "upright, max tilt " : "not upright, max tilt ").appendReal(test.maxTiltDeg, 1).append(" deg");
    if (test.sawRighting) text.append(", self-righted");
    endStage(test, upright ? kM1ResultPass : kM1ResultFail, detail.c_str(), out);
}

// Ends the test when it cannot go on. The freeze and any calibration are released first, as no
// later step will do it. Unlike m1CancelTest it marks the current stage as aborted; neither of
// them writes the summary.
void abortTest(M1AutoTest& test, const char* reason, M1Requests& out) {
    unfreeze(test, out);
    out.stopCalibration = true;
    TextBuilder text = m1Line(out);
    const char* stage = test.stage < kM1StageCount ? kM1StageNames[test.stage] : "done";
    text.append("M1 AutoTest aborted: ").append(reason).append(" (stage ").append(stage).append(", t=");
    appendSeconds(text, test.testS);
    text.appendChar(')');
    out.message.set("M1 test aborted");
    if (test.stage < kM1StageCount) test.results[test.stage] = kM1ResultAbort;
    test.state = kM1TestAborted;
}

}  // namespace

const char* m1ResultName(int32_t result) {
    switch (result) {
        case kM1ResultPass: return "pass";
        case kM1ResultFail: return "fail";
        case kM1ResultSkip: return "skip";
        case kM1ResultTimeout: return "timeout";
        case kM1ResultAbort: return "abort";
        // The dash stands for a stage without a result yet.
        default: return "-";
    }
}

TextBuilder m1Line(M1Requests& out) {
    // When the lines are used up, the last slot is taken again, so a long frame can lose its last
    // line but never writes past the array.
    if (out.lineCount >= kM1LineCapacity) out.lineCount = kM1LineCapacity - 1;
    return out.lines[out.lineCount++].builder();
}

// Splits a comma-separated list and returns how many names it stored. Spaces around a name are
// dropped and those inside it kept, so " a b ,, c" gives "a b" and "c". A null list counts as
// empty, and names beyond the capacity are ignored.
int32_t m1ParseModels(const char* list, M1Model* models, int32_t capacity) {
    int32_t count = 0;
    const char* at = list ? list : "";
    while (*at && count < capacity) {
        while (*at == ' ' || *at == ',') ++at;
        const char* start = at;
        while (*at && *at != ',') ++at;
        const char* end = at;
        while (end > start && end[-1] == ' ') --end;
        // Nothing is left here only when the list ends in separators, as empty entries in the
        // middle were skipped above.
        if (end > start) {
            models[count] = M1Model{};
            models[count].name.builder().appendBytes(start, static_cast<uint32_t>(end - start));
            ++count;
        }
    }
    return count;
}

void m1SettingsChanged(M1Harness& harness, const Settings& settings, M1Requests& out) {
    const auto& debug = settings.debug;
    // Taken before the flags change, because the stop message below is meant only for a spawn that
    // was waiting or under way.
    const bool wasSpawning = harness.spawnPhase == kM1SpawnWaitLive || harness.spawnPhase == kM1SpawnCountdown ||
                             harness.spawnPhase == kM1SpawnModels;
    harness.spawnOn = debug.autoSpawn;
    harness.warpOn = debug.warpInto;
    harness.teleportOn = debug.teleport;
    // The test needs a car that was spawned and entered by the harness, so it depends on both
    // other switches.
    harness.autoTestOn = debug.autoTest && debug.autoSpawn && debug.warpInto;
    if (debug.autoTest && !harness.autoTestOn) {
        m1Line(out).append("M1 AutoTest=1 needs AutoSpawn=1 and WarpInto=1: AutoTest stays off");
    }
    harness.anyOn = debug.autoSpawn || debug.warpInto || harness.autoTestOn || debug.teleport;
    if (harness.anyOn) {
        TextBuilder text = m1Line(out);
        text.append("M1 harness on: AutoSpawn=").appendSigned(debug.autoSpawn ? 1 : 0);
        text.append(" SpawnModels=").append(debug.spawnModels).append(" WarpInto=").appendSigned(debug.warpInto ? 1 : 0);
        text.append(" AutoTest=").appendSigned(harness.autoTestOn ? 1 : 0);
        text.append(" Calibrate=").appendSigned(debug.calibrate != 0 ? 1 : 0);
    }
    if (!harness.spawnOn && wasSpawning) {
        // Stopped is not the same as off: the branch below starts only from off, so switching
        // AutoSpawn on again does not spawn a second time.
        harness.spawnPhase = kM1SpawnStopped;
        m1Line(out).append("M1 SPAWN stopped: AutoSpawn turned off (no further spawn this session)");
    } else if (harness.spawnOn && harness.spawnPhase == kM1SpawnOff) {
        // The model list is read only on this step out of the off phase; a later change to it has
        // no effect on the spawn.
        harness.modelCount = m1ParseModels(debug.spawnModels, harness.models, kM1MaxModels);
        harness.spawnPhase = kM1SpawnWaitLive;
    }
    if (!harness.autoTestOn && harness.test.state == kM1TestRunning) {
        m1CancelTest(harness.test, "AutoTest turned off", out);
    } else if (harness.autoTestOn && harness.test.state == kM1TestOff) {
        // Only a test that has never been armed becomes waiting, so saving the settings again does
        // not repeat a finished, cancelled or refused one.
        harness.test.state = kM1TestWaiting;
    }
}

// Meant to be called on each frame while the test waits, since it adds up the waiting time itself.
// It returns without a change of state while waiting can still help, and otherwise either starts
// the test or gives up for good with a logged reason.
void m1StartTest(M1AutoTest& test, const M1Observation& seen, uint32_t car, M1Requests& out) {
    const char* refusal = nullptr;
    test.waitDriveS += seen.dt;
    if (car == 0) {
        refusal = "no car to test (nothing spawned, or the warp was skipped)";
    } else if (!seen.carExists) {
        refusal = "the warped car no longer exists";
    } else if (!seen.supportedModel) {
        // The session of a supported car opens on the tick after the warp.
        if (test.waitDriveS < kSessionGraceS) return;
        // Within the first second an unknown model is still given time. The same clock serves the
        // 20 s below, so the two waits overlap instead of adding up.
        refusal = "the warped car is not a [Model] Name / ExtraNames model";
    } else if (!seen.driving || seen.missionRunning) {
        if (test.waitDriveS < kDriveWaitS) return;  // still waiting
        refusal = "the player was not driving the warped car within 20 s (or a mission is running)";
    }
    if (refusal) {
        m1Line(out).append("M1 SUMMARY NOT RUN: ").append(refusal);
        test.state = kM1TestNotRun;
        return;
    }
    // Replaces the whole record, waiting time and old results included, so the state and the car
    // must be set after it.
    test = M1AutoTest{};
    test.state = kM1TestRunning;
    test.car = car;
    resetStageMemory(test);
    TextBuilder text = m1Line(out);
    text.append("M1 AutoTest start: car=0x").appendHex(car, 8);
    text.append("; stages settle wing_sweep arm hop settle calibrate vapor jets flip; any Skyvette key cancels");
}

void m1CancelTest(M1AutoTest& test, const char* reason, M1Requests& out) {
    // Lets callers cancel without checking: a test that is not running is left as it is, and no
    // message appears.
    if (test.state != kM1TestRunning) return;
    unfreeze(test, out);
    out.stopCalibration = true;
    TextBuilder text = m1Line(out);
    const char* stage = test.stage < kM1StageCount ? kM1StageNames[test.stage] : "done";
    text.append("M1 AutoTest cancelled: ").append(reason).append(" (stage ").append(stage).append(", t=");
    appendSeconds(text, test.testS);
    text.appendChar(')');
    out.message.set("M1 test cancelled");
    test.state = kM1TestCancelled;
}

void m1TestStep(M1AutoTest& test, const M1Observation& seen, M1Requests& out) {
    if (test.state != kM1TestRunning) return;
    // Counted before the checks, so the time in an abort or cancel line includes the current
    // frame.
    test.testS += seen.dt;
    // Aborts, then the player's own inputs.
    if (!seen.carExists || seen.carWrecked) {
        abortTest(test, "the car is wrecked", out);
        return;
    }
    if (!seen.driving) {
        abortTest(test, "the player is not driving", out);
        return;
    }
    if (!seen.controlOn) {
        abortTest(test, "player control is lost", out);
        return;
    }
    // Looked at after the aborts: if the car is wrecked on the frame of a key press, the log gives
    // the wreck as the reason.
    if (seen.cancelInput) {
        FixedText<64> reason;
        reason.builder().append("the player pressed the ").append(seen.cancelInput).append(" input");
        m1CancelTest(test, reason.c_str(), out);
        return;
    }
    if (!test.stageStarted) {
        // A stage's first frame keeps stageS at 0 and goes straight on into the stage's own step
        // unless it is skipped. After a skip the next stage begins on the following frame.
        startStage(test, out);
        if (const char* reason = skipReason(test, seen)) {
            endStage(test, kM1ResultSkip, reason, out);
            return;
        }
    } else {
        test.stageS += seen.dt;
    }
    const int32_t kind = kindOf(test);
    // Checked before the stage's own step, so a success that would show only on a frame beyond the
    // limit still counts as a timeout.
    if (test.stageS > stageLimitS(kind)) {
        FixedText<64> detail;
        detail.builder().append("no result after ").appendReal(stageLimitS(kind), 0).append(" s");
        endStage(test, kM1ResultTimeout, detail.c_str(), out);
        return;
    }
    switch (kind) {
        case kM1StageSettle: settleStage(test, seen, out); break;
        case kM1StageWingSweep: wingSweepStage(test, seen, out); break;
        case kM1StageArm: armStage(test, seen, out); break;
        case kM1StageHop: hopStage(test, seen, out); break;
        case kM1StageCalibrate: calibrateStage(test, seen, out); break;
        case kM1StageVapor: frozenJetsStage(test, seen, out, false); break;
        case kM1StageJets: frozenJetsStage(test, seen, out, true); break;
        case kM1StageFlip: flipStage(test, seen, out); break;
        default: break;
    }
}

// Gives one word for the status. While the test runs it is the stage name, so the two settle
// stages cannot be told apart here.
const char* m1StatusStage(const M1AutoTest& test) {
    switch (test.state) {
        case kM1TestWaiting: return "waiting";
        case kM1TestRunning: return test.stage < kM1StageCount ? kM1StageNames[test.stage] : "done";
        case kM1TestDone: return "done";
        case kM1TestAborted: return "aborted";
        case kM1TestCancelled: return "cancelled";
        case kM1TestNotRun: return "not_run";
        default: return "off";
    }
}
