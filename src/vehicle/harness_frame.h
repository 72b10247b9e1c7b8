// The frame update's and the car session's glue of the test harness: the
// force calibration's frame step and its start and end with the session.
#pragma once

#include <cstdint>

struct VehicleContext;
struct EffectsFrame;
struct ReplayHook;
struct VehicleFrameView;

// Session start: the harness counts the session; with [Debug] Calibrate on,
// a calibration that is idle or finished starts.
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

// Frame step 9: while the M1 automatic test runs it sees the frame's
// controls first: any of the plug-in's inputs cancels it (the input's name
// is kept for the test), then its own arm, hop and trick requests join the
// controls.
void harnessSeesControls(VehicleContext& context, uint32_t now);

// Frame step 21: the M1 wing sweep drives the boot door instead of the wing
// controller while it runs, reading the door back every frame. False when
// no sweep runs (the wing controller runs).
bool harnessWingSweep(VehicleContext& context, const VehicleFrameView& view);

// Frame step 24: the M1 test holds the car's forces while it has the car
// frozen (outcome.harnessHoldsForces).
void harnessHoldsForces(VehicleContext& context);

// Frame step 7: without control or the driver's seat a running replay stops
// with "driver-or-control-lost", and a newly requested one is cancelled with
// the same reason.
void replayDriverOrControlLost(VehicleContext& context, bool inControl);

// Frame step 8: a new replay request is accepted or refused here; the hook
// hands the frame input step the replay's synthetic input while it runs.
const ReplayHook* replayFrameHook(VehicleContext& context, uint32_t now);

// Frame step 32: the replay's bookkeeping (transitions, travel, deadline).
void replayBookkeeping(VehicleContext& context, const VehicleFrameView& view);

// Frame step 26: while the M1 test's vapor or jets stage shows jets on the
// frozen car, the jets it asks for run at full demand.
void harnessShowsJets(VehicleContext& context, EffectsFrame& frame);
