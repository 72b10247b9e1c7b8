#include "vehicle/ground_frames.h"

#include "config/settings.h"
#include "dynamics/ground_assists.h"
#include "dynamics/ground_tricks.h"
#include "dynamics/vehicle_frame.h"
#include "vehicle/car_session.h"
#include "vehicle/vehicle_context.h"
#include "vehicle/vehicle_update.h"

namespace {

namespace ground_text {
inline constexpr const char* kPivotLeft = "Pivot left";
inline constexpr const char* kPivotRight = "Pivot right";
inline constexpr const char* kStepTurnLeft = "Step turn left";
inline constexpr const char* kStepTurnRight = "Step turn right";
}  // namespace ground_text

// A rate above zero selects the pivot wording, otherwise the step turn's. Only a negative
// direction is left; 0 reads as right.
const char* standTurnLine(const Settings& settings, int32_t direction) {
    if (settings.drift.standTurnRateDeg > 0.0f) {
        return direction < 0 ? ground_text::kPivotLeft : ground_text::kPivotRight;
    }
    return direction < 0 ? ground_text::kStepTurnLeft : ground_text::kStepTurnRight;
}

}  // namespace

void groundTricksFrame(VehicleContext& context, const VehicleFrameView& view, bool boostHeld) {
    CarSession& session = context.session;
    GroundTrickState& tricks = session.groundTricks;
    session.groundStepsRan = true;
    groundTricksStep(tricks, view, context.vehicle.outcome, session.gas, boostHeld);
    const bool turning = tricks.standTurn.turning;
    if (turning && !session.standTurnLogged) {
        logDiagnostic(context, standTurnLine(view.settings, tricks.standTurn.direction));
    }
    // Follows the turn on every frame, so a turn lasting 50 frames logs one line and the next turn
    // logs again. A change of direction without a stop adds no line.
    session.standTurnLogged = turning;
    // A trick's forward jet counts as boosting, as a ground boost does.
    if (tricks.outputs.forwardShare > 0.0f) session.flight.boosting = true;
}

void groundAssistsFrame(VehicleContext& context, const VehicleFrameView& view, bool boostHeld) {
    CarSession& session = context.session;
    const Settings& settings = view.settings;
    VehicleFrameOutcome& outcome = context.vehicle.outcome;
    // Disarmed, only a chauffeur keeps the body's downforce ([Rules] ChauffeurDownforce).
    const bool chauffeurAero = !view.armed && !view.driving && settings.rules.chauffeurDownforce;
    if (view.armed || chauffeurAero) {
        groundAssistsStep(session.groundAssists, view, outcome, session.wing.angleDeg, session.groundTricks.blend,
                          !view.armed);
    } else {
        session.groundAssists = GroundAssistState{};
    }
    // flightStep, which clears the frame's boosting flag, does not run for a
    // disarmed car on the ground.
    if (!view.armed && session.flight.mode == kModeGround) session.flight.boosting = false;
    if (!view.armed || !settings.features.thrusters || outcome.rescueOwnsFrame) return;
    // A donut or a boosted pivot holds the boost for its own forward jet: a
    // ground boost on top of it would drive the car out of its circle.
    if (outcome.groundTricks.forwardShare > 0.0f) return;
    if (groundBoost(view.car, settings, session.flight.mode, boostHeld, session.gas, *outcome.forces)) {
        session.flight.boosting = true;
    }
}

void settleGroundFrames(VehicleContext& context) {
    CarSession& session = context.session;
    // Read and cleared together, so the tricks must set the flag anew each frame to keep their
    // state.
    const bool ran = session.groundStepsRan;
    session.groundStepsRan = false;
    if (ran) return;
    session.groundTricks = GroundTrickState{};
    session.groundAssists = GroundAssistState{};
    session.standTurnLogged = false;
}
