#include "vehicle/harness_frame.h"

#include "config/settings.h"
#include "dynamics/flight.h"
#include "harness/test_harness.h"
#include "input/control_state.h"
#include "natives/native_call.h"
#include "vehicle/car_session.h"
#include "vehicle/vehicle_context.h"
#include "vehicle/vehicle_update.h"

namespace {

void logCalibrationLines(VehicleContext& context, CalibrationState& calibration) {
    for (int32_t i = 0; i < calibration.lineCount && i < kCalibrationLineCapacity; ++i) {
        const CalibrationLine& line = calibration.lines[i];
        if (line.diagnostic) {
            logDiagnostic(context, line.text.c_str());
        } else {
            logText(context, line.text.c_str());
        }
    }
    calibration.lineCount = 0;
}

}  // namespace

void startCalibrationOnEntry(VehicleContext& context) {
    if (context.settings.debug.calibrate != 0) startCalibration(context.harness.calibration);
}

void abortCalibrationOnExit(VehicleContext& context) {
    CalibrationState& calibration = context.harness.calibration;
    if (calibrationRunning(calibration)) logText(context, calibration_text::kLeftCar);
    calibration = CalibrationState{};
}

void calibrationFrame(VehicleContext& context, const VehicleFrameView& view) {
    CalibrationState& calibration = context.harness.calibration;
    if (!calibrationRunning(calibration)) return;
    if (!view.driving || !view.forcesActive || view.kidsDrive) return;
    VehicleFrameOutcome& outcome = context.vehicle.outcome;
    calibrationStep(calibration, view, outcome);
    logCalibrationLines(context, calibration);
    if (outcome.calibrationDrove && view.exitInProgress && isAirborneMode(context.session.flight.mode)) {
        endFlight(context.session.flight, outcome.flightEvents, kModeLanding, flight_reason::kExit);
    }
}

namespace {

// The plug-in input behind the frame's controls, by the names the cancel
// line uses; null when the player pressed none.
const char* pressedInput(const FrameControls& controls) {
    if (controls.systemsToggles > 0) return "arm";
    if (controls.wingModePresses > 0) return "wing mode";
    if (controls.trickEvents.count > 0 || controls.groundTrickEvents.count > 0 || controls.spin != 0) return "trick";
    if (controls.lbPress || controls.stepDowns > 0) return "boost";
    if (controls.charge >= 0.0f) return "hop";
    if (controls.buttonEvents.count > 0 || controls.jumpOnPress || controls.buttonHeld) return "Skyvette button";
    return nullptr;
}

constexpr uint32_t kHarnessTapMs = 80;  // [ms] the harness's taps are this short

}  // namespace

void harnessSeesControls(VehicleContext& context, uint32_t now) {
    M1Harness& harness = context.harness.m1;
    if (harness.test.state != kM1TestRunning) return;
    FrameControls& controls = context.vehicle.controls;
    if (const char* input = pressedInput(controls)) {
        if (!harness.cancelInput) harness.cancelInput = input;
        return;
    }
    M1Requests& requests = harness.requests;
    ControlEvent event{};
    event.pressMs = now - kHarnessTapMs;
    event.heldMs = kHarnessTapMs;
    event.source = kSourceKeyboard;
    if (requests.arm) ++controls.systemsToggles;
    if (requests.hop) pushControlEvent(controls.buttonEvents, event);
    if (requests.trick) {
        ControlEvent trick{};
        trick.pressMs = now;
        trick.lean = 1.0f;  // a forward flip
        trick.source = kSourceKeyboard;
        pushControlEvent(controls.trickEvents, trick);
    }
    requests.arm = requests.hop = requests.trick = false;
}

bool harnessWingSweep(VehicleContext& context, const VehicleFrameView& view) {
    M1Harness& harness = context.harness.m1;
    if (harness.test.state != kM1TestRunning || !harness.requests.wingSweep) return false;
    if (nativeGroupReady(context, FeatureGroup::Wing)) {
        callNative<MainNative::CONTROL_CAR_DOOR>(context.natives, view.carHandle, kWingDoor, 0, harness.requests.wingCommand);
        context.session.changes.wingDoorDriven = true;
    }
    if (nativeGroupReady(context, FeatureGroup::WingRead)) {
        float ratio = -1.0f;
        callNative<MainNative::GET_DOOR_ANGLE_RATIO>(context.natives, view.carHandle, kWingDoor, &ratio);
        harness.wingRead = ratio;
    }
    return true;
}

void harnessHoldsForces(VehicleContext& context) {
    const M1Harness& harness = context.harness.m1;
    if (harness.test.state == kM1TestRunning && harness.requests.holdForces) {
        context.vehicle.outcome.harnessHoldsForces = true;
    }
}
