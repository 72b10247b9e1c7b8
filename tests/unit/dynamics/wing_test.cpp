/*
 * Steps the wing with chosen speed, steering, brake and mode, and checks three things: the angle
 * it aims for, how fast it moves there and whether the step asks for the opening to be sent. In
 * automatic mode the target follows the driving situation, while the other modes fix it. WingState
 * carries the cruise latch, corner hold, current angle and last sent ratio from step to step, so
 * the order of the inputs matters. The later tests cover mode changes, session start, inputs taken
 * from the car sample and the periodic reading back.
 */
#include "dynamics/wing.h"

#include <gtest/gtest.h>

#include <limits>

#include "config/settings.h"
#include "dynamics/kinematics.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

class WingTest : public ::testing::Test {
protected:
    // Runs the wing for `seconds` with the inputs as they stand.
    void run(float seconds) {
        // The added half rounds to the nearest frame. Without it, a quotient such as 20.9999 for
        // 0.35 s would be cut to 20 frames, and the angles checked after a slew would be one frame
        // short.
        const int frames = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < frames; ++i) wingStep(wing, inputs, settings, kDt);
    }
    // Sets both speeds to agree, as for a car driving straight ahead: 90 km/h is 25 m/s.
    void cruiseAt(float kmh) {
        inputs.speedKmh = kmh;
        inputs.forwardSpeedMps = kmh / 3.6f;
    }

    Settings settings;
    WingState wing;
    WingInputs inputs;
};

TEST_F(WingTest, AutoOnAStraightAtNinetySettlesAtTheCruiseAngle) {
    cruiseAt(90.0f);
    run(2.0f);
    EXPECT_TRUE(wing.cruiseLatched);
    EXPECT_FLOAT_EQ(wing.angleDeg, settings.wing.cruiseDeg);
    EXPECT_NEAR(wing.openingRatio, settings.wing.cruiseDeg / settings.wing.maxDeg, 1e-6f);
}

TEST_F(WingTest, TheCruiseLatchSetsAbove82AndAHalfAndClearsBelow77AndAHalf) {
    struct Step {
        float kmh;
        bool latched;
    };
    // One wing goes through all the rows, so each depends on the one before. 80 km/h appears three
    // times: unlatched on the way up, latched after 82.6 and unlatched again after 77.4. The
    // limits themselves, 82.5 and 77.5, change nothing.
    const Step ramp[] = {{80.0f, false}, {82.5f, false}, {82.6f, true}, {80.0f, true},
                         {77.5f, true},  {77.4f, false}, {80.0f, false}};
    for (const Step& step : ramp) {
        cruiseAt(step.kmh);
        wingStep(wing, inputs, settings, kDt);
        EXPECT_EQ(wing.cruiseLatched, step.latched) << step.kmh;
        EXPECT_FLOAT_EQ(wing.targetDeg, step.latched ? settings.wing.cruiseDeg : 0.0f) << step.kmh;
    }
}

TEST_F(WingTest, SteeringIntoACornerRaisesTheWingAndHoldsItAfterTheCorner) {
    cruiseAt(100.0f);
    run(1.0f);
    inputs.steer = -0.7f;  // beyond CornerSteer 0.6, either way
    run(1.0f);
    EXPECT_FLOAT_EQ(wing.angleDeg, settings.wing.cornerDeg);
    inputs.steer = 0.0f;
    // Stops 0.05 s before the hold ends. The next 0.1 s passes the end by the same margin, so a
    // frame of rounding cannot upset either check.
    run(settings.wing.cornerHold - 0.05f);
    EXPECT_FLOAT_EQ(wing.targetDeg, settings.wing.cornerDeg);
    run(0.1f);
    EXPECT_FLOAT_EQ(wing.targetDeg, settings.wing.cruiseDeg);
}

TEST_F(WingTest, SideSlipCountsAsACorner) {
    cruiseAt(100.0f);
    // Steering is left alone, so the sideways speed by itself must be what counts as a corner.
    inputs.slipMps = settings.wing.cornerSlip + 0.5f;
    wingStep(wing, inputs, settings, kDt);
    EXPECT_FLOAT_EQ(wing.targetDeg, settings.wing.cornerDeg);
}

TEST_F(WingTest, WithoutAHoldTimeTheCornerAngleLastsAsLongAsTheCorner) {
    // With no hold, the first step after the steering is released already returns to the cruise
    // angle.
    settings.wing.cornerHold = 0.0f;
    cruiseAt(100.0f);
    inputs.steer = 1.0f;
    wingStep(wing, inputs, settings, kDt);
    EXPECT_FLOAT_EQ(wing.targetDeg, settings.wing.cornerDeg);
    inputs.steer = 0.0f;
    wingStep(wing, inputs, settings, kDt);
    EXPECT_FLOAT_EQ(wing.targetDeg, settings.wing.cruiseDeg);
}

TEST_F(WingTest, AutoChoosesTheFirstSituationThatApplies) {
    // Gives boosting an angle of its own, so its row can be told from cruising.
    settings.wing.boostDeg = 5.0f;
    struct Case {
        const char* name;
        float kmh, forwardMps, brake;
        bool boosting, flying;
        float expectedDeg;
    };
    // Flying comes before braking, and braking before boosting: the second row has both and
    // expects the air brake. The brake counts only when firm (0.8 does, 0.5 does not), at speed
    // and while moving forwards. A row that misses any of these falls through to cruise at 120
    // km/h or to 0 at 60.
    const Case cases[] = {
        {"flying beats braking", 120, 33, 1.0f, true, true, settings.wing.flightDeg},
        {"braking fast forward", 120, 33, 0.8f, true, false, settings.wing.airbrakeDeg},
        {"braking below BrakeKmh", 60, 16, 1.0f, false, false, 0.0f},
        {"braking while reversing", 120, -33, 1.0f, false, false, settings.wing.cruiseDeg},
        {"light brake", 120, 33, 0.5f, false, false, settings.wing.cruiseDeg},
        {"boosting", 120, 33, 0.0f, true, false, 5.0f},
        {"slow", 30, 8, 0.0f, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        // A new wing per row, since a cruise latch or corner hold from an earlier row would change
        // the target.
        WingState fresh;
        inputs = WingInputs{};
        inputs.speedKmh = c.kmh;
        inputs.forwardSpeedMps = c.forwardMps;
        inputs.brake = c.brake;
        inputs.boosting = c.boosting;
        inputs.flying = c.flying;
        wingStep(fresh, inputs, settings, kDt);
        EXPECT_FLOAT_EQ(fresh.targetDeg, c.expectedDeg) << c.name;
    }
}

TEST_F(WingTest, FixedModesIgnoreTheSituation) {
    struct Case {
        int32_t mode;
        float expectedDeg;
    };
    const Case cases[] = {{kWingDown, settings.wing.downforceDeg},
                          {kWingBrake, settings.wing.airbrakeDeg},
                          {kWingStow, 0.0f}};
    cruiseAt(150.0f);
    // In automatic mode this would choose the flight angle, so any other target shows that the
    // situation was ignored.
    inputs.flying = true;
    for (const Case& c : cases) {
        inputs.mode = c.mode;
        wingStep(wing, inputs, settings, kDt);
        EXPECT_FLOAT_EQ(wing.targetDeg, c.expectedDeg) << c.mode;
    }
}

TEST_F(WingTest, TheTargetStaysWithinTheWingsTravel) {
    // The air brake asks for 60 degrees, but the wing can only reach 20. The target is limited to
    // 20, and the opening becomes 20 / 20 = 1.
    settings.wing.maxDeg = 20.0f;
    settings.wing.airbrakeDeg = 60.0f;
    inputs.mode = kWingBrake;
    run(2.0f);
    EXPECT_FLOAT_EQ(wing.targetDeg, 20.0f);
    EXPECT_FLOAT_EQ(wing.openingRatio, 1.0f);
}

TEST_F(WingTest, AtFiftyDegreesASecondOpeningToThirtyFiveTakesSevenTenths) {
    settings.wing.rateDegPerS = 50.0f;
    inputs.mode = kWingBrake;  // AirbrakeDeg 35
    // 0.6 s at 50 degrees a second gives 30. Another 0.1 s reaches 35, which is the target.
    // Stowing uses the same rate: 0.35 s takes off 17.5.
    run(0.6f);
    EXPECT_NEAR(wing.angleDeg, 30.0f, 1e-3f);
    run(0.1f);
    EXPECT_NEAR(wing.angleDeg, 35.0f, 1e-3f);
    inputs.mode = kWingStow;
    run(0.35f);
    EXPECT_NEAR(wing.angleDeg, 17.5f, 1e-3f);
}

TEST_F(WingTest, EveryFrameIsSentWhenAsked) {
    settings.wing.sendEveryFrame = true;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(wingStep(wing, inputs, settings, kDt));
}

TEST_F(WingTest, AWingAtRestIsSentOnceASecond) {
    settings.wing.sendEveryFrame = false;
    int sends = 0;
    // The bool adds 1 for each send. 300 frames are 5 s, hence about five sends although nothing
    // moves.
    for (int i = 0; i < 300; ++i) sends += wingStep(wing, inputs, settings, kDt);
    EXPECT_NEAR(sends, 5, 1);
}

TEST_F(WingTest, AMovingWingIsSentWhenItsOpeningChanged) {
    settings.wing.sendEveryFrame = false;
    settings.wing.rateDegPerS = 50.0f;
    inputs.mode = kWingBrake;
    int sends = 0;
    // 42 frames are 0.7 s, exactly the time a 35 degree opening takes at this rate, so the wing is
    // moving in each of them.
    for (int i = 0; i < 42; ++i) {
        if (wingStep(wing, inputs, settings, kDt)) {
            ++sends;
            EXPECT_FLOAT_EQ(wing.lastSentRatio, wing.openingRatio);
        }
    }
    // 50/60 deg a frame is 0.024 of the opening, above the 0.003 threshold.
    EXPECT_EQ(sends, 42);
    // Resting at the target: quiet until a second has passed.
    EXPECT_FALSE(wingStep(wing, inputs, settings, kDt));
}

TEST_F(WingTest, ASlowSlewIsSentInStepsAboveTheThreshold) {
    settings.wing.sendEveryFrame = false;
    settings.wing.rateDegPerS = 1.0f;  // 0.0005 of the opening a frame
    inputs.mode = kWingBrake;
    int sends = 0;
    for (int i = 0; i < 60; ++i) {
        sends += wingStep(wing, inputs, settings, kDt);
        // The door never lags the wing by more than the threshold.
        EXPECT_LE(wing.openingRatio - wing.lastSentRatio, 0.003f);
    }
    // One degree in a second is 0.029 of the opening: about one send in seven frames.
    EXPECT_GE(sends, 8);
    // 60 frames at one send in seven make between 8 and 9; the upper bound leaves room for an
    // extra send or two.
    EXPECT_LE(sends, 10);
}

TEST(WingModes, NamesAndTheCycle) {
    EXPECT_STREQ(wingModeName(kWingAuto), "AUTO");
    EXPECT_STREQ(wingModeName(kWingDown), "DOWNFORCE");
    EXPECT_STREQ(wingModeName(kWingBrake), "AIRBRAKE");
    EXPECT_STREQ(wingModeName(kWingStow), "STOWED");
    // A number that is no mode is named AUTO, and the cycle likewise treats -3 as a reason to go
    // to automatic.
    EXPECT_STREQ(wingModeName(7), "AUTO");
    EXPECT_EQ(nextWingMode(kWingStow), kWingAuto);
    EXPECT_EQ(nextWingMode(-3), kWingAuto);
}

TEST(WingModes, FourPressesWhileArmedReturnToTheStartingMode) {
    WingState wing;
    wing.mode = kWingBrake;
    FixedText<64> message;
    // Starting from the air brake, the cycle goes on to stowed, automatic and downforce, so the
    // fourth press is back at the start.
    const char* expected[] = {"Wing: STOWED", "Wing: AUTO", "Wing: DOWNFORCE", "Wing: AIRBRAKE"};
    for (const char* text : expected) {
        cycleWingMode(wing, true, message);
        EXPECT_STREQ(message.c_str(), text);
    }
    EXPECT_EQ(wing.mode, kWingBrake);
}

TEST(WingModes, APressWhileDisarmedKeepsTheModeAndSaysSo) {
    WingState wing;
    wing.mode = kWingDown;
    FixedText<64> message;
    // The press is not silently ignored: the mode stays, but the message is still filled in to
    // tell the driver why.
    cycleWingMode(wing, false, message);
    EXPECT_EQ(wing.mode, kWingDown);
    EXPECT_STREQ(message.c_str(), "Wing: passive Auto while the systems are off");
}

TEST(WingSession, StartsInTheConfiguredModeWithTheWingClosed) {
    Settings settings;
    settings.wing.startMode = kWingStow;
    WingState wing;
    // Angle and latch are given leftovers from an earlier session, which the start must clear.
    wing.angleDeg = 20.0f;
    wing.cruiseLatched = true;
    startWingSession(wing, settings);
    EXPECT_EQ(wing.mode, kWingStow);
    EXPECT_EQ(wing.angleDeg, 0.0f);
    EXPECT_FALSE(wing.cruiseLatched);
}

TEST(WingInputsFromKinematics, TakesSpeedForwardSpeedAndSlip) {
    CarKinematics k;
    k.speed = 25.0f;
    // x is sideways and y forward. The slip is taken without its sign, so -3 becomes 3. The speed
    // is deliberately not the length of this vector, which shows that speedKmh comes from k.speed:
    // 25 * 3.6 = 90.
    k.localVelocity = {-3.0f, 24.0f, 0.5f};
    const WingInputs inputs = wingInputsFromKinematics(k, kWingDown);
    EXPECT_EQ(inputs.mode, kWingDown);
    EXPECT_FLOAT_EQ(inputs.speedKmh, 90.0f);
    EXPECT_FLOAT_EQ(inputs.forwardSpeedMps, 24.0f);
    EXPECT_FLOAT_EQ(inputs.slipMps, 3.0f);
}

TEST(WingReadBack, IsDueOnceASecondAndKeepsTheLastGoodReading) {
    WingState wing;
    int due = 0;
    // 180 frames are 3 s, one reading due in each. The count must be exact, so no reading is due
    // at the very start on top of these.
    for (int i = 0; i < 180; ++i) due += wingReadBackDue(wing, kDt);
    EXPECT_EQ(due, 3);
    storeWingReadBack(wing, 0.4f);
    // A NaN must be thrown away. Had it been stored, the comparison below would fail, since NaN
    // equals nothing.
    storeWingReadBack(wing, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(wing.readBackRatio, 0.4f);
}

}  // namespace
