// The wing in AUTO while driving on the ground: the cruise latch with its
// hysteresis, the corner hold and the air brake, played on the keyboard in
// the simulated world.
#include "unit/flight_scenarios/scenario_support.h"

namespace {

using namespace scenario;

TEST_F(FlightScenario, TheAutoWingLatchesCruiseHoldsCornersAndBrakes) {
    // Without downforce: pressed down, the tyres would brake the car below
    // BrakeKmh before the air brake has opened.
    start("[Features]\nDownforce=0\n");
    std::vector<sim::TimelineEvent> events;
    // A long empty straight east of the test ground, heading north.
    events.push_back(sim::placeCar(0.0f, Vec3{300.0f, -500.0f, origin().z}, 0.0f));
    events.push_back(sim::keyDown(0.2f, kKeyThrottle));
    events.push_back(sim::keyUp(9.0f, kKeyThrottle));
    events.push_back(sim::keyDown(10.0f, kKeyRight));
    events.push_back(sim::keyUp(10.3f, kKeyRight));
    events.push_back(sim::keyDown(13.0f, kKeyBrake));
    events.push_back(sim::keyUp(17.0f, kKeyBrake));
    const WingState& wing = processContext().session.wing;
    float latchedAtKmh = -1.0f;
    float clearedAtKmh = -1.0f;
    float cruiseAngleAt95 = -1.0f;
    float cornerAngleAt106 = -1.0f;
    float afterCornerAt120 = -1.0f;
    float brakeAngleMax = 0.0f;
    float brakeSpeedKmh = 0.0f;
    float previousKmh = 0.0f;
    bool wasLatched = false;
    run("wing-auto", 18.0f, events, {}, 1.0f / 60.0f, [&] {
        const float t = scenarioTimeS;
        const float kmh = 3.6f * processContext().vehicle.kinematics.speed;
        if (wing.cruiseLatched && !wasLatched && latchedAtKmh < 0.0f) latchedAtKmh = kmh;
        if (!wing.cruiseLatched && wasLatched && clearedAtKmh < 0.0f) clearedAtKmh = kmh;
        wasLatched = wing.cruiseLatched;
        if (at(9.5f)) cruiseAngleAt95 = wing.angleDeg;
        if (at(10.6f)) cornerAngleAt106 = wing.angleDeg;
        if (at(12.0f)) afterCornerAt120 = wing.angleDeg;
        if (t > 13.0f && kmh > 80.0f && wing.angleDeg > brakeAngleMax) {
            brakeAngleMax = wing.angleDeg;
            brakeSpeedKmh = kmh;
        }
        previousKmh = kmh;
    });
    (void)previousKmh;
    // The latch sets above CruiseKmh + Hysteresis / 2 = 82.5 km/h and clears
    // below 77.5 km/h (one frame of acceleration or braking later at most).
    EXPECT_GE(latchedAtKmh, 82.5f);
    EXPECT_LT(latchedAtKmh, 83.5f);
    EXPECT_LE(clearedAtKmh, 77.5f);
    EXPECT_GT(clearedAtKmh, 75.0f);
    // Cruising straight: [Wing] CruiseDeg 8; steering past CornerSteer:
    // CornerDeg 22, held CornerHold 0.5 s after the steering ends.
    EXPECT_NEAR(cruiseAngleAt95, 8.0f, 0.5f);
    EXPECT_NEAR(cornerAngleAt106, 22.0f, 0.5f);
    EXPECT_NEAR(afterCornerAt120, 8.0f, 0.5f);
    // Braking above BrakeKmh 80: the air brake's 35 degrees.
    EXPECT_NEAR(brakeAngleMax, 35.0f, 0.5f);
    EXPECT_GT(brakeSpeedKmh, 80.0f);
    // The door follows: CONTROL_CAR_DOOR on door 5.
    EXPECT_GT(car->doors[5].commands, 0u);
}

}  // namespace
