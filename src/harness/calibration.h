// Force calibration: a short measurement, on the current car, of how the
// game's physics answers the plug-in's pushes. It checks that a requested
// forward velocity change arrives whole (forward gain), measures how a
// sideways push at [Physics] ComOffset rolls the car in the air (0 when the
// offset matches the real centre of mass) and how a requested yaw rate comes
// out (yaw gain, from which a better [Physics] InertiaK2 z is suggested).
//
// It is a vehicle step: while it runs it drives the car's forces instead of
// the player's controls (outcome.calibrationDrove) and hands its "CAL" lines
// to the frame update, which logs them.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/vec3.h"
#include "dynamics/vehicle_frame.h"

// The steps: 0 idle, 1 waiting for the car to settle, 2 to 11 the
// measurement, 12 done or aborted. Only 0 and 12 allow a new run.
constexpr int32_t kCalibrationIdle = 0;
constexpr int32_t kCalibrationFinished = 12;

constexpr uint32_t kCalibrationLineBytes = 256;
constexpr int32_t kCalibrationLineCapacity = 2;  // a step writes at most two lines

struct CalibrationLine {
    FixedText<kCalibrationLineBytes> text;
    bool diagnostic = false;  // written only with [Debug] Log on
};

struct CalibrationState {
    int32_t step = kCalibrationIdle;
    int32_t frames = 0;         // frames spent in the current step
    int32_t settledFrames = 0;  // consecutive settled frames in step 1
    Vec3 before;                // [m/s] the velocity read before the step's push (car or world frame)
    float rateBefore = 0.0f;    // [rad/s] the roll or yaw rate read before the push
    float yawAfterOne = 0.0f;   // [rad/s] the yaw rate one frame after its request
    bool aborted = false;       // step 12 reached through the abort
    bool measured = false;      // step 12 reached through the summary

    // Results.
    float forwardGain = 0.0f;       // measured forward change / 1 m/s
    float rollPerDv = 0.0f;         // [rad/s per m/s] roll-rate change of the sideways push
    float yawGain = 0.0f;           // measured yaw-rate change / 1 rad/s
    float suggestedInertiaZ = 0.0f; // [m²] InertiaK2 z that would give a yaw gain of 1

    // This frame's lines, for the frame update to log.
    CalibrationLine lines[kCalibrationLineCapacity];
    int32_t lineCount = 0;
};

inline bool calibrationRunning(const CalibrationState& state) {
    return state.step > kCalibrationIdle && state.step < kCalibrationFinished;
}

// Starts a run (step 1) when the calibration is idle or finished; false when
// one is running already.
bool startCalibration(CalibrationState& state);

// Ends a running calibration with "CAL stopped: " + reason, which is left in
// the state's lines; the results measured so far stay. False when none runs.
bool stopCalibration(CalibrationState& state, const char* reason);

// One frame of a running calibration (steps 1 to 11). Sets
// outcome.calibrationDrove whenever it runs: the player's dynamics skip that
// frame. Its pushes go to *outcome.forces; its lines to state.lines.
void calibrationStep(CalibrationState& state, const VehicleFrameView& view, VehicleFrameOutcome& outcome);

// The texts of the calibration, declared once.
namespace calibration_text {
inline constexpr const char* kStoppedByHarness = "the M1 calibrate stage ended";
inline constexpr const char* kLeftCar = "CAL aborted: left the car";
}  // namespace calibration_text
