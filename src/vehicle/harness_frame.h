// The frame update's and the car session's glue of the test harness: the
// force calibration's frame step and its start and end with the session.
#pragma once

struct VehicleContext;
struct VehicleFrameView;

// Session start: with [Debug] Calibrate on, a calibration that is idle or
// finished starts.
void startCalibrationOnEntry(VehicleContext& context);

// Session end: a running calibration logs "CAL aborted: left the car" and
// its record is reset.
void abortCalibrationOnExit(VehicleContext& context);

// Frame step 18: while a calibration runs, the player drives, the forces are
// active, Kids Drive is off and the M1 harness does not hold the car, one
// calibration step; its lines are logged. When it drove the car, an
// airborne flight with an exit in progress is put to LANDING first (the
// dynamics, which would do it, skip this frame).
void calibrationFrame(VehicleContext& context, const VehicleFrameView& view);
