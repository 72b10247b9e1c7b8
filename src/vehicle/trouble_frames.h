// The frame update's glue for the steps that get the car out of trouble:
// the water rescue (step 19.1), the building proximity guard (23), the
// unfreeze watch around the force application (24, 25) and self-righting's
// convention check and last resort (29). Each asks the game what its step
// needs, runs the step and turns its outcome into native calls.
#pragma once

#include <cstdint>

struct VehicleContext;
struct VehicleFrameView;

// Step 19.1, while forces are active: the rescue's drowning permission, the
// engine of a rescued car, its message and a hand-off to flight are carried
// out at once. Sets the outcome's rescueOwnsFrame.
void waterRescueFrame(VehicleContext& context, const VehicleFrameView& view);

// Whether the flight controller's righting is held off this frame (a rescue
// runs, an exit is in progress).
bool rightingSuppressed(const VehicleContext& context);

// Step 23.
void buildingGuardFrame(VehicleContext& context, const VehicleFrameView& view);

// Step 24, just before applyForces: the pushes on a car that stands frozen
// are taken back. Step 25, just after it: the release.
void unfreezeCaptureFrame(VehicleContext& context, const VehicleFrameView& view);
void unfreezeGuardFrame(VehicleContext& context, const VehicleFrameView& view);

// The convention check of the car's quaternion (the session start, once a
// second while undecided, before a last resort).
void checkQuaternionConvention(VehicleContext& context);

// Step 29: the check's timer, and the last resort when the flight controller
// asked for it this frame.
void rightingFrame(VehicleContext& context, const VehicleFrameView& view);
