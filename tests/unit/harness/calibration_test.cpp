// The calibration's run rules without a game: when a run may start, what a
// stop leaves, and that a running step takes the frame from the dynamics.
#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "harness/calibration.h"
#include "input/control_state.h"

namespace {

struct Frame {
    CarKinematics car = emptyKinematics(1.0f / 60.0f);
    FrameControls controls;
    Settings settings;
    FlightState flight;
    GasTank gas;
    ForceAccumulator forces;
    VehicleFrameOutcome outcome;
    VehicleFrameView view{car, controls, settings, flight, gas};

    void step(CalibrationState& state) {
        beginVehicleFrameOutcome(outcome, forces);
        view.dt = 1.0f / 60.0f;
        calibrationStep(state, view, outcome);
    }
};

TEST(Calibration, OnlyIdleOrFinishedStartsARun) {
    CalibrationState state;
    EXPECT_TRUE(startCalibration(state));
    EXPECT_EQ(state.step, 1);
    EXPECT_FALSE(startCalibration(state));  // running
    EXPECT_TRUE(stopCalibration(state, calibration_text::kStoppedByHarness));
    EXPECT_EQ(state.step, kCalibrationFinished);
    ASSERT_EQ(state.lineCount, 1);
    EXPECT_EQ(std::string(state.lines[0].text.c_str()), "CAL stopped: the M1 calibrate stage ended");
    EXPECT_FALSE(stopCalibration(state, "again"));  // nothing runs
    EXPECT_TRUE(startCalibration(state));           // finished allows a new run
    EXPECT_FALSE(state.aborted);
}

TEST(Calibration, ARunningStepDrivesTheFrameAndWaitsForASettledCar) {
    Frame frame;
    CalibrationState state;
    frame.step(state);
    EXPECT_FALSE(frame.outcome.calibrationDrove);  // idle: nothing
    startCalibration(state);
    // A car still rolling never settles: the calibration holds the frame and pushes nothing.
    frame.car.valid = true;
    frame.car.onAllWheels = true;
    frame.car.speed = 2.0f;
    for (int i = 0; i < 60; ++i) frame.step(state);
    EXPECT_TRUE(frame.outcome.calibrationDrove);
    EXPECT_EQ(state.step, 1);
    EXPECT_EQ(frame.forces.linearDv.y, 0.0f);
    // At rest it settles, then pushes +1 m/s forward.
    frame.car.speed = 0.0f;
    for (int i = 0; i < 15; ++i) frame.step(state);
    EXPECT_EQ(state.step, 2);
    frame.step(state);
    EXPECT_FLOAT_EQ(frame.forces.linearDv.y, 1.0f);
    EXPECT_EQ(state.lineCount, 1);
    EXPECT_TRUE(state.lines[0].diagnostic);
}

}  // namespace
