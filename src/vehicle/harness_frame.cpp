#include "vehicle/harness_frame.h"

#include "config/settings.h"
#include "dynamics/flight.h"
#include "harness/test_harness.h"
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
