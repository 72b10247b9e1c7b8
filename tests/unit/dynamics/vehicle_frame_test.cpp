// The frame's records as a step sees them: the view a test builds around a
// sample, controls and settings; the outcome cleared for each frame; the
// flight inputs a view gives.
#include "dynamics/vehicle_frame.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "dynamics/flight_frame.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "input/control_state.h"

namespace {

// Owns the records a view is built from, so they live as long as the test that uses the view.
// Settings can be changed first and the view taken afterwards.
struct FrameRecords {
    CarKinematics car;
    FrameControls controls;
    Settings settings;
    FlightState flight;
    GasTank gas;
    ForceAccumulator forces;
    VehicleFrameOutcome outcome;

    // Gives the view of an armed, permitted driver with forces active; a test then switches off
    // just the flag it is about.
    VehicleFrameView view() {
        VehicleFrameView v{car, controls, settings, flight, gas};
        v.dt = 1.0f / 60.0f;
        v.armed = true;
        v.permitted = true;
        v.driving = true;
        v.forcesActive = true;
        return v;
    }
};

TEST(VehicleFrameOutcome, ANewFrameStartsEmptyAroundTheSessionsAccumulator) {
    FrameRecords r;
    // Each field is first given a value a new frame must not have, so a field that the reset
    // forgets is noticed.
    r.outcome.flightEvents.flightOn = true;
    r.outcome.forceResult.pushes = 2;
    r.outcome.rescueOwnsFrame = true;
    r.outcome.calibrationDrove = true;
    r.outcome.harnessHoldsForces = true;
    r.outcome.exitSettled = true;
    pushFrameText(r.outcome.messages, "old");
    pushFrameText(r.outcome.logLines, "old");
    addLinearLocal(r.forces, 0.0f, 1.0f, 0.0f);
    beginVehicleFrameOutcome(r.outcome, r.forces);
    // The outcome points at the accumulator it was given and holds no forces itself, hence the
    // comparison of addresses.
    EXPECT_EQ(r.outcome.forces, &r.forces);
    EXPECT_FALSE(r.outcome.flightEvents.flightOn);
    EXPECT_EQ(r.outcome.forceResult.pushes, 0);
    EXPECT_FALSE(r.outcome.rescueOwnsFrame || r.outcome.calibrationDrove || r.outcome.harnessHoldsForces ||
                 r.outcome.exitSettled);
    EXPECT_EQ(r.outcome.messages.count, 0);
    EXPECT_EQ(r.outcome.logLines.count, 0);
    EXPECT_FLOAT_EQ(r.forces.linearDv.y, 1.0f);  // the accumulator is the session's: applyForces empties it
}

TEST(VehicleFrameOutcome, TextsBeyondTheListAreDroppedAndLongOnesCut) {
    FrameTextList list;
    for (int32_t i = 0; i < kFrameTextCapacity; ++i) EXPECT_TRUE(pushFrameText(list, "shown"));
    EXPECT_FALSE(pushFrameText(list, "one too many"));
    EXPECT_EQ(list.count, kFrameTextCapacity);
    FrameTextList cut;
    // Twice the room of one entry, ended by a zero in its last byte. The stored text must be
    // kFrameTextBytes - 1 long, which leaves one byte for its own ending zero.
    char longText[kFrameTextBytes * 2];
    for (char& c : longText) c = 'x';
    longText[sizeof(longText) - 1] = 0;
    ASSERT_TRUE(pushFrameText(cut, longText));
    EXPECT_EQ(textLength(cut.texts[0].c_str()), kFrameTextBytes - 1);
}

// Who may fly and trick, from the view's flags and the features.
struct PermissionCase {
    // The first five flags are what the view and the settings say; the last two are the
    // permissions expected from them.
    const char* name;
    bool permitted, driving, exitInProgress, flightFeature, flipsFeature;
    bool flightPermitted, tricksAllowed;
};

// The rows change one thing at a time. Flying needs a permitted driver, no exit in progress and
// the flight feature. Tricks need a permitted driver and the flips feature, so an exit in progress
// stops flight but not tricks.
const PermissionCase kPermissionCases[] = {
    {"the driver, all allowed", true, true, false, true, true, true, true},
    {"not permitted", false, true, false, true, true, false, false},
    {"a passenger", true, false, false, true, true, false, false},
    {"an exit in progress", true, true, true, true, true, false, true},
    {"[Features] Flight off", true, true, false, false, true, false, true},
    {"[Features] Flips off", true, true, false, true, false, true, false},
};

TEST(FlightInputsFromView, OnlyThePermittedDriverFliesAndTricks) {
    for (const PermissionCase& c : kPermissionCases) {
        FrameRecords r;
        r.settings.features.flight = c.flightFeature;
        r.settings.features.flips = c.flipsFeature;
        // Has to run before the inputs are made: it stores the accumulator's address in the
        // outcome, and the inputs pass that address on.
        beginVehicleFrameOutcome(r.outcome, r.forces);
        VehicleFrameView view = r.view();
        view.permitted = c.permitted;
        view.driving = c.driving;
        view.exitInProgress = c.exitInProgress;
        const FlightInputs in = flightInputsFromView(view, r.outcome, r.gas);
        EXPECT_EQ(in.flightPermitted, c.flightPermitted) << c.name;
        EXPECT_EQ(in.tricksAllowed, c.tricksAllowed) << c.name;
        EXPECT_EQ(in.manualTricksAllowed, c.tricksAllowed) << c.name;
        // Armed stays true even in the rows where flying is refused, so being armed and being
        // permitted are reported separately.
        EXPECT_TRUE(in.armed) << c.name;
        EXPECT_EQ(in.forces, &r.forces) << c.name;
        EXPECT_EQ(in.events, &r.outcome.flightEvents) << c.name;
    }
}

}  // namespace
