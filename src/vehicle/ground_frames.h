// The frame update's glue for the ground tricks (step 19.4) and the ground
// assists with the ground boost (step 19.5). The steps themselves are
// dynamics/ground_tricks.h and dynamics/ground_assists.h; this glue hands
// them the session's records, logs the stand turns' lines and raises the
// frame's boosting flag (FlightState::boosting) for the wing and the jets.
#pragma once

struct VehicleContext;
struct VehicleFrameView;

// 19.4: drift, donut, stand turns and pivots, then the stand turn's line
// ("Pivot left" ... "Step turn right") once when a turn starts.
void groundTricksFrame(VehicleContext& context, const VehicleFrameView& view, bool boostHeld);

// 19.5: the ground assists, then the ground boost.
void groundAssistsFrame(VehicleContext& context, const VehicleFrameView& view, bool boostHeld);

// After step 19: when the dynamics did not reach the ground steps this frame
// (forces off, an exit settling, a rescue owning the frame, the calibration
// driving), the tricks and assists start afresh.
void settleGroundFrames(VehicleContext& context);
