// What the ground tricks hand the jets: the lift and forward shares and the
// one-sided jet, through the frame's outcome.
#include <gtest/gtest.h>

#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/vehicle_frame.h"
#include "effects/effects_view.h"
#include "input/control_state.h"

namespace {

struct JetRig {
    CarKinematics car;
    FrameControls controls;
    Settings settings;
    FlightState flight;
    GasTank gas;
    ForceAccumulator forces;
    VehicleFrameOutcome outcome;
    JetRig() { beginVehicleFrameOutcome(outcome, forces); }
    JetInputs inputs() {
        VehicleFrameView view{car, controls, settings, flight, gas};
        view.dt = 1.0f / 60.0f;
        return jetInputsFromView(view, outcome, 0.0f);
    }
};

TEST(GroundTrickJets, ADriftShowsItsLiftShareAndItsOneSidedJet) {
    JetRig rig;
    rig.outcome.groundTricks.running = true;
    rig.outcome.groundTricks.liftShare = 0.6f;
    rig.outcome.groundTricks.jetSide = 1;
    const JetInputs in = rig.inputs();
    EXPECT_FLOAT_EQ(in.liftShare, 0.6f);
    EXPECT_FLOAT_EQ(in.boostShare, 0.0f);
    EXPECT_EQ(in.oneSideJet, 1);
    EXPECT_FLOAT_EQ(in.oneSideMinDemand, 0.7f);
    EXPECT_FLOAT_EQ(in.lateralShare, 0.0f);  // a drift's sideways motion is the tyres', not a jet's
}

TEST(GroundTrickJets, ADonutShowsItsForwardShareThoughItCountsAsBoosting) {
    JetRig rig;
    rig.flight.boosting = true;
    rig.outcome.groundTricks.running = true;
    rig.outcome.groundTricks.donut = true;
    rig.outcome.groundTricks.forwardShare = 0.55f;
    rig.outcome.groundTricks.liftShare = 0.45f;
    const JetInputs in = rig.inputs();
    EXPECT_FLOAT_EQ(in.boostShare, 0.55f);
    EXPECT_FLOAT_EQ(in.liftShare, 0.45f);
}

TEST(GroundTrickJets, APivotShowsItsSidewaysPushAndNothingShowsWithoutATrick) {
    JetRig rig;
    rig.outcome.forceResult.appliedLinearDv = {-0.12f, 0.0f, 0.07f};
    EXPECT_FLOAT_EQ(rig.inputs().lateralShare, 0.0f);
    EXPECT_FLOAT_EQ(rig.inputs().liftShare, 0.0f);
    rig.outcome.groundTricks.running = true;
    rig.outcome.groundTricks.thrusterPivot = true;
    rig.outcome.groundTricks.liftShare = 0.45f;
    EXPECT_FLOAT_EQ(rig.inputs().lateralShare, -0.12f);
    // In the air the one-sided jet is not used.
    rig.outcome.groundTricks.jetSide = -1;
    rig.flight.mode = kModeHop;
    EXPECT_EQ(rig.inputs().oneSideJet, 0);
}

}  // namespace

namespace {

// The water rescue holding the car on the ground shows its own lift and push.
TEST(RescueJets, TheRescueShowsItsLiftAndPushWhileItHoldsTheCar) {
    JetRig rig;
    rig.outcome.rescueOwnsFrame = true;
    rig.outcome.rescueLiftShare = 0.8f;
    rig.outcome.rescuePushShare = 0.3f;
    const JetInputs in = rig.inputs();
    EXPECT_FLOAT_EQ(in.liftShare, 0.8f);
    EXPECT_FLOAT_EQ(in.boostShare, 0.3f);
    // Without the rescue holding the frame its shares are not shown.
    rig.outcome.rescueOwnsFrame = false;
    EXPECT_FLOAT_EQ(rig.inputs().liftShare, 0.0f);
    EXPECT_FLOAT_EQ(rig.inputs().boostShare, 0.0f);
}

}  // namespace
