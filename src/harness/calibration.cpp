/*
 * Measures how the car answers known pushes: a run waits for a resting car, adds 1 m/s forward,
 * throws the car up, then adds 1 m/s sideways and 1 rad/s of yaw in the air, comparing velocities
 * before and after. The run is a state machine kept in CalibrationState: startCalibration arms it,
 * and calibrationStep then takes one step per frame, adding requests to the outcome's forces and
 * reading their effect on a later call. The report lines are those of the latest call, so the
 * caller must take them before the next one.
 */
#include "harness/calibration.h"

#include "config/settings.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"

namespace {

// The car counts as settled after this many frames in a row on its wheels,
// slower than these limits.
constexpr int32_t kSettledFramesNeeded = 15;
constexpr float kSettledSpeedMps = 0.3f;
constexpr float kSettledTurnRadS = 0.2f;
// The launch has this many frames to lift the car off the ground.
constexpr int32_t kLaunchFramesAllowed = 30;
constexpr float kLaunchUpMps = 5.0f;
// Gains within this of 1 pass; a yaw gain below the negative of it is a
// couple that turns the car the wrong way.
constexpr float kGainTolerance = 0.05f;

// The steps run in this order. Pushing and reading are separate steps because a request added in
// one frame can be seen in the car's velocity on a later frame at the earliest.
enum CalibrationStepNumber : int32_t {
    kWaitSettled = 1,
    kForwardPush = 2,
    kForwardOneFrame = 3,
    kForwardTenFrames = 4,
    kLaunch = 5,
    kLateralPush = 6,
    kLateralWait = 7,
    kLateralRead = 8,
    kYawRequest = 9,
    kYawWait = 10,
    kYawRead = 11,
};

// When the lines are full, the last slot is used again, so the index stays inside the array.
TextBuilder newLine(CalibrationState& state, bool diagnostic) {
    if (state.lineCount >= kCalibrationLineCapacity) state.lineCount = kCalibrationLineCapacity - 1;
    CalibrationLine& line = state.lines[state.lineCount++];
    line.diagnostic = diagnostic;
    return line.text.builder();
}

void appendVector(TextBuilder& text, const Vec3& value) {
    text.appendChar('(').appendReal(value.x, 3).append(", ").appendReal(value.y, 3).append(", ");
    text.appendReal(value.z, 3).appendChar(')');
}

// calibrationStep counts the frame before it looks at the step, so a new step sees frames as 1 on
// its first call.
void nextStep(CalibrationState& state, int32_t step) {
    state.step = step;
    state.frames = 0;
}

// A frame without valid car data counts as not settled, which sends the caller's count back to 0.
bool settled(const CarKinematics& car) {
    return car.valid && !car.inAir && car.onAllWheels && car.speed < kSettledSpeedMps &&
           car.angularSpeed < kSettledTurnRadS;
}

// Being in the air is not enough: a car that is falling, or rising at 0.5 m/s or less, does not
// pass.
bool leftTheGround(const CarKinematics& car) { return car.inAir && car.worldVelocity.z > 0.5f; }

float absolute(float value) { return value < 0.0f ? -value : value; }

// Example: with a set K2 of 1.2, a rate going from 0.1 to 0.9 rad/s is a gain of 0.8 and suggests
// 1.2 / 0.8 = 1.5. A gain of 0.02 would suggest 60, so it keeps 1.2.
void finishYaw(CalibrationState& state, const VehicleFrameView& view, float rateAfterThree) {
    const float currentZ = view.settings.physics.inertiaK2.z;
    state.yawGain = rateAfterThree - state.rateBefore;  // per 1 rad/s requested
    // The couple's turn is K2 (set) / K2 (real) of the request, so the real
    // value is the set one divided by the gain; a gain near 0 or below says
    // nothing about the size and keeps the set value.
    state.suggestedInertiaZ = state.yawGain > kGainTolerance ? currentZ / state.yawGain : currentZ;
    {
        TextBuilder text = newLine(state, true);
        text.append("CAL yaw: after 1 frame=").appendReal(state.yawAfterOne, 3).append(" after 3=");
        text.appendReal(rateAfterThree, 3).append(" gain=").appendReal(state.yawGain, 3);
        text.append(" -> suggested InertiaK2.z=").appendReal(state.suggestedInertiaZ, 3);
    }
    TextBuilder text = newLine(state, false);
    text.append("CAL summary: forwardGain=").appendReal(state.forwardGain, 3);
    text.append(" rollPerDv=").appendReal(state.rollPerDv, 3).append(" yawGain=").appendReal(state.yawGain, 3);
    // A forward gain of 0.96 prints yes and 0.94 prints CHECK; the run counts as measured in both
    // cases.
    text.append(" mass via scaleByMass ok=").append(absolute(state.forwardGain - 1.0f) < kGainTolerance ? "yes" : "CHECK");
    if (state.yawGain < -kGainTolerance) {
        text.append(" YAW SIGN INVERTED: the couples turn the car the wrong way, do not fly or flip");
    }
    state.measured = true;
    nextStep(state, kCalibrationFinished);
}

}  // namespace

bool startCalibration(CalibrationState& state) {
    if (calibrationRunning(state)) return false;
    state = CalibrationState{};
    state.step = kWaitSettled;
    return true;
}

// Lines already written in this frame are dropped, so the reason is the one line left to report.
// Gains measured before the stop stay in the state, but measured is not set here.
bool stopCalibration(CalibrationState& state, const char* reason) {
    if (!calibrationRunning(state)) return false;
    state.lineCount = 0;
    newLine(state, false).append("CAL stopped: ").append(reason);
    state.aborted = true;
    nextStep(state, kCalibrationFinished);
    return true;
}

void calibrationStep(CalibrationState& state, const VehicleFrameView& view, VehicleFrameOutcome& outcome) {
    // Cleared even when no run is active, so that the last lines of a finished run are not
    // reported again on every later frame.
    state.lineCount = 0;
    if (!calibrationRunning(state)) return;
    // Set for each frame of a run, including those that wait or read and add no force.
    outcome.calibrationDrove = true;
    const CarKinematics& car = view.car;
    ForceAccumulator& forces = *outcome.forces;
    ++state.frames;
    switch (state.step) {
        case kWaitSettled:
            state.settledFrames = settled(car) ? state.settledFrames + 1 : 0;
            if (state.settledFrames >= kSettledFramesNeeded) nextStep(state, kForwardPush);
            break;
        case kForwardPush: {
            // The baseline is taken in the same call that adds the push, so the next frame's
            // difference holds the push's effect.
            state.before = car.localVelocity;
            addLinearLocal(forces, 0.0f, 1.0f, 0.0f);
            TextBuilder text = newLine(state, true);
            text.append("CAL forward: +1.000 m/s car +Y at ComOffset; v_local before=");
            appendVector(text, car.localVelocity);
            text.append(" dt=").appendReal(view.dt, 4);
            nextStep(state, kForwardOneFrame);
            break;
        }
        case kForwardOneFrame: {
            const float change = car.localVelocity.y - state.before.y;
            state.forwardGain = change / 1.0f;
            TextBuilder text = newLine(state, true);
            text.append("CAL forward: after 1 frame v_local=");
            appendVector(text, car.localVelocity);
            text.append(" dVy=").appendReal(change, 3).append(" (expect 1.000 +-0.05)");
            nextStep(state, kForwardTenFrames);
            // nextStep has just set the count to 0, but one frame has already passed since the
            // push. Starting from 1 makes the next step see 2 on its first call and 10 on the
            // tenth frame after the push.
            state.frames = 1;  // frames since the push
            break;
        }
        case kForwardTenFrames:
            if (state.frames < 10) break;
            {
                TextBuilder text = newLine(state, true);
                text.append("CAL forward: after 10 frames v_local=");
                appendVector(text, car.localVelocity);
            }
            nextStep(state, kLaunch);
            break;
        case kLaunch: {
            state.before = car.worldVelocity;
            // More than one frame's budget: the carry-over feeds it in.
            addCarryOverWorld(forces, Vec3{0.0f, 0.0f, kLaunchUpMps});
            TextBuilder text = newLine(state, true);
            text.append("CAL launch: +5 m/s world up; v_world before=");
            appendVector(text, car.worldVelocity);
            nextStep(state, kLateralPush);
            break;
        }
        case kLateralPush: {
            // Tested before the frame limit, so a car that lifts off on the 30th frame still goes
            // on. The later steps do not test it again: the launch must keep the car up for the
            // six further frames until the yaw result.
            if (!leftTheGround(car)) {
                if (state.frames >= kLaunchFramesAllowed) {
                    newLine(state, false).append("CAL aborted: the car did not leave the ground");
                    state.aborted = true;
                    nextStep(state, kCalibrationFinished);
                }
                break;
            }
            state.rateBefore = car.angularVelocity.y;
            addLinearLocal(forces, 1.0f, 0.0f, 0.0f);
            TextBuilder text = newLine(state, true);
            text.append("CAL lateral: +1 m/s car +X at ComOffset; v_world=");
            appendVector(text, car.worldVelocity);
            text.append(" roll rate before=").appendReal(state.rateBefore, 3);
            nextStep(state, kLateralWait);
            break;
        }
        // Lets one more frame pass, so the roll rate is read two frames after the push.
        case kLateralWait:
            nextStep(state, kLateralRead);
            break;
        case kLateralRead: {
            const float after = car.angularVelocity.y;
            state.rollPerDv = after - state.rateBefore;
            TextBuilder text = newLine(state, true);
            text.append("CAL lateral: roll rate after=").appendReal(after, 3).append(" change=");
            text.appendReal(state.rollPerDv, 3);
            text.append(" rad/s per 1 m/s (0 = ComOffset right; >0 = COM is lower than ComOffset.z)");
            nextStep(state, kYawRequest);
            break;
        }
        case kYawRequest: {
            // The roll result is already stored, so rateBefore is free to hold the yaw rate from
            // here on.
            state.rateBefore = car.angularVelocity.z;
            addAngular(forces, 0.0f, 0.0f, 1.0f);
            TextBuilder text = newLine(state, true);
            text.append("CAL yaw: request +1.000 rad/s; yaw rate before=").appendReal(state.rateBefore, 3);
            nextStep(state, kYawWait);
            break;
        }
        case kYawWait:
            // Goes into the diagnostic line alone; the gain is taken from the rate after three
            // frames.
            state.yawAfterOne = car.angularVelocity.z;
            nextStep(state, kYawRead);
            state.frames = 1;  // frames since the request
            break;
        case kYawRead:
            if (state.frames < 3) break;
            finishYaw(state, view, car.angularVelocity.z);
            break;
        // A step number outside the list ends the run with neither measured nor aborted set here.
        default:
            nextStep(state, kCalibrationFinished);
            break;
    }
}
