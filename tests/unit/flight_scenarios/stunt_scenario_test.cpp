// Flips and rolls, kick-flips, spins and the helix, played on the keyboard
// in the simulated world.
#include "unit/flight_scenarios/scenario_support.h"

namespace {

using namespace scenario;

// One full turn in radians, the yardstick for the turn angles these tests sum up frame by frame.
constexpr float kTwoPi = 6.28318531f;

// Flying about 10 m up: a double tap at 0.5 s, then a second of climb.
void takeOffHigh(std::vector<sim::TimelineEvent>& events) {
    // The shared take-off uses the time up to 2.5 s, so a test must place its own key events later
    // than that.
    tap(events, 0.5f, kKeyButton);
    tap(events, 0.75f, kKeyButton);
    events.push_back(sim::keyDown(1.5f, kKeyThrottle));
    events.push_back(sim::keyUp(2.5f, kKeyThrottle));
}

// One row of the flip test. The name labels the run and its track files, and also becomes the
// test's name. The sign makes a turn in the expected direction count as positive, so the same
// check on the angle serves every row.
struct FlipCase {
    const char* name;
    int32_t stickKey;     // held over the Trick press; 0 none
    int32_t direction;    // FlipDirection
    int axis;             // 0 pitch (car x), 1 roll (car y)
    float sign;           // the way it turns about that axis
    const char* line;
};

class FlipScenario : public FlightScenario, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(FlipScenario, TurnsOneFullTurnAndLevels) {
    const FlipCase& c = GetParam();
    start();
    std::vector<sim::TimelineEvent> events;
    takeOffHigh(events);
    // The stick goes down 0.1 s before the Trick press and up at 6.1 s, after the tap has ended at
    // 6.08 s, so it covers the whole press. A row with key 0 must add no event at all.
    if (c.stickKey != 0) events.push_back(sim::keyDown(5.9f, c.stickKey));
    tap(events, 6.0f, kKeyTrick);
    if (c.stickKey != 0) events.push_back(sim::keyUp(6.1f, c.stickKey));
    float turned = 0.0f;
    float levelledAtS = -1.0f;
    bool flipping = false;
    run(c.name, 12.0f, events,
        {logged("logs the flip", c.line, 6.0f, 6.2f), modeAtEnd("still flying", kModeFlight)}, 1.0f / 60.0f,
        [&] {
            const int32_t maneuver = flight().maneuver;
            if (maneuver != kManeuverNone) {
                flipping = true;
                const Vec3 rates = carRates();
                // Rate times frame time, summed, gives the angle: a steady 6 rad/s adds 0.1 rad
                // per frame. The 60 must match the 1/60 s step passed to run. A left roll has a
                // negative y rate, which its sign of -1 turns positive.
                turned += (c.axis == 0 ? rates.x : rates.y) * c.sign / 60.0f;
            } else if (flipping && levelledAtS < 0.0f) {
                // Taken once, in the first frame without a maneuver after the flip was seen; it
                // stays at -1 if the flip never starts or never ends.
                levelledAtS = scenarioTimeS;
            }
        });
    EXPECT_EQ(flight().flip.direction, c.direction);
    // The 5 % allowed is about 0.31 rad, or 18 degrees. A flip the wrong way round would give a
    // negative sum and fail here.
    EXPECT_NEAR(turned, kTwoPi, 0.05f * kTwoPi) << c.name;
    ASSERT_GT(levelledAtS, 6.0f) << c.name;
    // The limit works out at 9.7 s, well inside the 12 s run.
    EXPECT_LT(levelledAtS, 6.0f + 3.0f * 0.9f + 1.0f) << c.name;
    // The z of the car's up vector is the cosine of its tilt, so 0.99 allows about 8 degrees.
    EXPECT_GT(up().z, 0.99f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Directions, FlipScenario,
    ::testing::Values(FlipCase{"roll-right", kKeyRight, kFlipRollRight, 1, 1.0f, "Flip ROLL RIGHT"},
                      FlipCase{"roll-left", kKeyLeft, kFlipRollLeft, 1, -1.0f, "Flip ROLL LEFT"},
                      FlipCase{"front-flip", kKeyLeanForward, kFlipFront, 0, -1.0f, "Flip FRONT FLIP"},
                      FlipCase{"back-flip", kKeyLeanBack, kFlipBack, 0, 1.0f, "Flip BACK FLIP"},
                      FlipCase{"centred-roll", 0, kFlipRollRight, 1, 1.0f, "Flip ROLL RIGHT"}),
    [](const ::testing::TestParamInfo<FlipCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so
        // "roll-right" becomes "roll_right".
        std::string name = info.param.name;
        for (char& ch : name) ch = ch == '-' ? '_' : ch;
        return name;
    });

TEST_F(FlightScenario, AFlipFromAHopPopsUpTurnsAndLandsOnItsWheels) {
    start();
    std::vector<sim::TimelineEvent> events;
    tap(events, 0.5f, kKeyButton);
    // The lean is held from 0.8 to 0.95 s, around the whole Trick tap of 0.85 to 0.93 s, while the
    // car is still in the air from the first tap.
    events.push_back(sim::keyDown(0.8f, kKeyLeanBack));
    tap(events, 0.85f, kKeyTrick);
    events.push_back(sim::keyUp(0.95f, kKeyLeanBack));
    float turned = 0.0f;
    run("hop-back-flip", 5.0f, events,
        {logged("logs the flip", "Flip BACK FLIP"), modeAtEnd("back on the ground", kModeGround),
         logged("lands", "Landed")},
        1.0f / 60.0f, [&] {
            if (flight().maneuver == kManeuverFlip) turned += carRates().x / 60.0f;
        });
    // Only a lower bound, about 5.65 rad; the up vector below then shows that the car ended on its
    // wheels and not part of the way round.
    EXPECT_GT(turned, 0.9f * kTwoPi);
    EXPECT_GT(up().z, 0.95f);
}

TEST_F(FlightScenario, ADoubleTapOfAcroOnTheGroundKickFlips) {
    start("[Input]\nGroundRBTricks=1\n");
    std::vector<sim::TimelineEvent> events;
    // The direction key is down before the first Acro tap and released after the second, so both
    // taps see it held.
    events.push_back(sim::keyDown(0.45f, kKeyRight));
    tap(events, 0.5f, kKeyAcro);
    tap(events, 0.7f, kKeyAcro);
    events.push_back(sim::keyUp(0.9f, kKeyRight));
    float turned = 0.0f;
    run("kick-flip", 5.0f, events,
        {logged("logs the kick-flip", "Kick-flip ROLL RIGHT", 0.7f, 0.9f), logged("and the flip", "Flip ROLL RIGHT"),
         modeSometime("pops into a hop", kModeHop, 0.7f, 1.0f), modeAtEnd("back on the ground", kModeGround)},
        1.0f / 60.0f, [&] {
            if (flight().maneuver == kManeuverFlip) turned += carRates().y / 60.0f;
        });
    EXPECT_GT(turned, 0.8f * kTwoPi);
    EXPECT_GT(up().z, 0.95f);
}

// A spin in flight while the car moves forward at about 10 m/s.
struct SpinRun {
    Vec3 velocityBefore;
    Vec3 velocityAfter;
    Vec3 forwardAfter;
    // Counts a turn to the right as positive.
    float turnedRad = 0.0f;
};

class SpinScenario : public FlightScenario {
protected:
    SpinRun spinAt(const char* name, const std::string& settings, const char* line) {
        // The caller's lines follow directly after the [Spin] header's own entry, so a bare Mode
        // line still belongs to that section.
        start("[Spin]\nEnabled=1\n" + settings);
        std::vector<sim::TimelineEvent> events;
        takeOffHigh(events);
        events.push_back(sim::keyDown(3.0f, kKeyThrottle));
        events.push_back(sim::keyUp(3.5f, kKeyThrottle));
        // Two quick flicks to the right.
        tap(events, 6.0f, kKeyRight, 0.06f);
        tap(events, 6.2f, kKeyRight, 0.06f);
        SpinRun spin;
        bool spinning = false;
        run(name, 9.0f, events, {logged("logs the spin", line, 6.2f, 6.4f)}, 1.0f / 60.0f, [&] {
            const bool now = flight().spin.running;
            // The spin's start and end are found by comparing its running flag with the previous
            // frame's. The velocity before is that of the first spinning frame, the one after that
            // of the first frame no longer spinning.
            if (now && !spinning) spin.velocityBefore = car->velocity;
            // The yaw rate is positive to the left, so it is negated for these spins to the right.
            if (now) spin.turnedRad += -carRates().z / 60.0f;
            if (!now && spinning) {
                spin.velocityAfter = car->velocity;
                spin.forwardAfter = forward();
            }
            spinning = now;
        });
        return spin;
    }
};

// Drops the vertical part, so that climbing or sinking does not affect the comparison of
// directions.
Vec3 flat(const Vec3& v) { return {v.x, v.y, 0.0f}; }
float flatLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

TEST_F(SpinScenario, ATurnSpinTurnsItsVelocityWithTheCar) {
    const SpinRun spin = spinAt("spin-turn", "Mode=TURN\n", "Spin 180 right");
    EXPECT_NEAR(spin.turnedRad, 3.14159f, 0.25f);
    // A car that hardly moves has no meaningful direction to compare, so the test stops here.
    ASSERT_GT(flatLength(spin.velocityBefore), 3.0f);
    // The car faces back the way it came, and so does its velocity.
    const float along = dot(flat(spin.velocityAfter), flat(spin.forwardAfter)) / flatLength(spin.velocityAfter);
    // This is the cosine between velocity and nose: 0.8 allows about 37 degrees between them.
    EXPECT_GT(along, 0.8f);
    EXPECT_LT(dot(flat(spin.velocityAfter), flat(spin.velocityBefore)), 0.0f);
}

TEST_F(SpinScenario, ASlideSpinKeepsItsVelocityAndNowMovesBackwards) {
    const SpinRun spin = spinAt("spin-slide", "Mode=SLIDE\n", "Spin 180 right");
    EXPECT_NEAR(spin.turnedRad, 3.14159f, 0.25f);
    ASSERT_GT(flatLength(spin.velocityBefore), 3.0f);
    // Still moving the way it moved before, nose first no more.
    const float kept = dot(flat(spin.velocityAfter), flat(spin.velocityBefore)) /
                       (flatLength(spin.velocityAfter) * flatLength(spin.velocityBefore));
    // A cosine above 0.9 means the direction of travel changed by less than about 26 degrees.
    EXPECT_GT(kept, 0.9f);
    const float along = dot(flat(spin.velocityAfter), flat(spin.forwardAfter)) / flatLength(spin.velocityAfter);
    EXPECT_LT(along, -0.8f);
}

TEST_F(SpinScenario, TheShowSpinTurnsOneAndAHalfTurns) {
    const SpinRun spin = spinAt("spin-show", "Mode=SHOW\n", "Spin 540 right");
    // Because the rate is summed, the angle can pass a full turn: 540 degrees is 9.42 rad, which a
    // comparison of headings could not tell from 180.
    EXPECT_NEAR(spin.turnedRad, 3.0f * 3.14159f, 0.3f);
}

// The fastest spin the settings allow is the plug-in's own turn: the guard
// against a car spinning away must not take it for one.
TEST_F(SpinScenario, TheFastestShowSpinNeverTripsTheRunawayGuard) {
    for (float rate : {30.0f, 60.0f, 144.0f}) {
        gLog.clear();
        start("[Spin]\nEnabled=1\nMode=SHOW\nTurnTime=0.2\n");
        std::vector<sim::TimelineEvent> events;
        takeOffHigh(events);
        tap(events, 6.0f, kKeyRight, 0.06f);
        tap(events, 6.2f, kKeyRight, 0.06f);
        float fastestRadS = 0.0f;
        run("spin-show-fastest", 9.0f, events, {logged("logs the spin", "Spin 540 right", 6.2f, 6.4f)}, 1.0f / rate,
            [&] { const Vec3 w = carRates();
                fastestRadS = std::fmax(fastestRadS, std::sqrt(dot(w, w))); });
        // Without this the guard check below could pass merely because the spin was too slow to
        // test it.
        EXPECT_GT(fastestRadS, 20.0f) << rate << " fps";  // faster than the guard's usual limit
        EXPECT_FALSE(logHas("Angular runaway")) << rate << " fps";
        EXPECT_FALSE(flight().spin.running) << rate << " fps";
        EXPECT_GT(up().z, 0.95f) << rate << " fps";
        // Stops the plug-in and builds a new world with an empty log for the next rate. After the
        // last rate it leaves a fresh fixture for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(FlightScenario, TheFastestFlipNeverTripsTheRunawayGuard) {
    for (float rate : {30.0f, 60.0f, 144.0f}) {
        gLog.clear();
        start("[Flips]\nTurnTime=0.3\nBrakeAccel=200\nRateGain=100\n");
        std::vector<sim::TimelineEvent> events;
        takeOffHigh(events);
        // No stick key is held, so this is the centred flip, which rolls right.
        tap(events, 6.0f, kKeyTrick);
        float fastestRadS = 0.0f;
        run("flip-fastest", 9.0f, events, {logged("logs the flip", "Flip ROLL RIGHT", 6.0f, 6.2f)}, 1.0f / rate,
            [&] {
                const Vec3 w = carRates();
                fastestRadS = std::fmax(fastestRadS, std::sqrt(dot(w, w)));
            });
        EXPECT_GT(fastestRadS, 20.0f) << rate << " fps";
        EXPECT_FALSE(logHas("Angular runaway")) << rate << " fps";
        EXPECT_GT(up().z, 0.95f) << rate << " fps";
        TearDown();
        SetUp();
    }
}

// A spin in a hop keeps the car's vertical motion: whatever the spin does to
// the horizontal velocity, the hop rises as high as it would with a TURN spin.
class SpinInAHop : public FlightScenario {
protected:
    // [m] the highest the car rose above its start in a hop with a spin.
    float peakOfAHopWithASpin(const char* name, const char* mode) {
        start(std::string("[Spin]\nEnabled=1\nMode=") + mode + "\n");
        std::vector<sim::TimelineEvent> events;
        tap(events, 0.5f, kKeyButton);
        // Two quick flicks to the right once the car is in the air.
        tap(events, 0.65f, kKeyRight, 0.06f);
        tap(events, 0.85f, kKeyRight, 0.06f);
        const float startZ = origin().z;
        float peakZ = startZ;
        bool spun = false;
        run(name, 3.0f, events, {logged("logs the hop", "Hop", 0.5f, 0.7f), modeAtEnd("lands", kModeGround)},
            1.0f / 60.0f, [&] {
                peakZ = std::fmax(peakZ, origin().z);
                spun = spun || flight().spin.running;
            });
        // Two plain hops would also rise equally high, so the comparison means something only if
        // the spin really ran.
        EXPECT_TRUE(spun) << name;
        return peakZ - startZ;
    }
};

TEST_F(SpinInAHop, ASlideSpinRisesAsHighAsATurnSpin) {
    const float turnPeak = peakOfAHopWithASpin("hop-spin-turn", "TURN");
    TearDown();
    SetUp();
    const float slidePeak = peakOfAHopWithASpin("hop-spin-slide", "SLIDE");
    // Two cars that never left the ground would agree as well; this rules that out.
    ASSERT_GT(turnPeak, 1.0f);
    EXPECT_NEAR(slidePeak, turnPeak, 0.05f * turnPeak);
}

TEST_F(FlightScenario, TheHelixClimbsInATurnAndItsReleaseDrops) {
    // Aerial scheme 1 on the Trick key: a double press held is the helix.
    start("[Helix]\nEnabled=1\n[Pad]\nAerial=4096\n");
    std::vector<sim::TimelineEvent> events;
    takeOffHigh(events);
    tap(events, 5.0f, kKeyTrick, 0.06f);
    // The second press comes 0.2 s after the first and is held for 3.3 s, until the release that
    // the log and freefall checks wait for.
    events.push_back(sim::keyDown(5.2f, kKeyTrick));
    events.push_back(sim::keyUp(8.5f, kKeyTrick));
    float climbAt8 = 0.0f;
    float yawAt8 = 0.0f;
    bool helixSeen = false;
    run("helix", 16.0f, events,
        {logged("logs the burst", "Burst", 5.2f, 5.8f), logged("logs the release", "Flight OFF: spiral release", 8.5f, 8.7f),
         modeSometime("drops", kModeFreefall, 8.5f, 8.8f), modeAtEnd("lands", kModeGround)},
        1.0f / 60.0f, [&] {
            helixSeen = helixSeen || flight().helix.running;
            // Sampled in a single frame, 2.8 s into the held press and 0.5 s before its release,
            // so the climb and the turn have had time to build up.
            if (at(8.0f)) {
                climbAt8 = car->velocity.z;
                yawAt8 = carRates().z;
            }
        });
    EXPECT_TRUE(helixSeen);
    EXPECT_GT(climbAt8, 5.0f);                                // toward [Helix] Climb 10 m/s
    // 200 degrees per second is 3.49 rad/s, so anything from about 2.89 to 4.09 passes.
    EXPECT_NEAR(yawAt8, 200.0f * 3.14159f / 180.0f, 0.6f);  // [Helix] YawDeg 200, to the left
}

}  // namespace
