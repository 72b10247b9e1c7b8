// The ground tricks and assists through the whole plug-in in the simulated
// world, measured where a player sees them: how far the car turned, where it
// went, how fast it slid, how long it flew and where it stopped.
#include <cstdio>
#include <functional>

#include "sim/terrain.h"
#include "unit/flight_scenarios/scenario_support.h"

namespace {

using namespace scenario;

constexpr uint16_t kPadRB = 0x0200;     // [Pad] Hover: the handbrake
constexpr uint16_t kPadX = 0x4000;      // [Pad] Aerial below: held, it boosts
constexpr int32_t kKeyWingMode = 'U';
constexpr float kRadToDeg = 57.2957795f;

// Boost on the pad's X (held: scheme 3), the log's diagnostic lines on.
constexpr const char* kGroundSettings = "[Pad]\nAerial=16384\n[Input]\nAerialScheme=3\n[Debug]\nLog=1\n";

// A long empty straight east of the test ground, heading north.
const Vec3 kStraight{300.0f, -500.0f, 0.0f};

// Integrates the heading through its wraps.
struct HeadingTurn {
    float last = 0.0f;
    float turned = 0.0f;  // [rad] counter-clockwise positive
    bool started = false;
    void add(float heading) {
        if (started) turned += std::remainder(heading - last, 2.0f * 3.14159265f);
        last = heading;
        started = true;
    }
};

class GroundWorld : public FlightScenario {
protected:
    void startOn(const std::string& extra = "") {
        world.devices.pads[0].connected = true;
        start(std::string(kGroundSettings) + extra);
    }
    sim::TimelineEvent toStraight() const {
        return sim::placeCar(0.0f, Vec3{kStraight.x, kStraight.y, origin().z}, 0.0f);
    }
    // [rad] the car's heading, counter-clockwise from north.
    float heading() const { return std::atan2(-forward().x, forward().y); }
    // [deg] the angle between the nose and the direction of travel, positive
    // when the car travels to its left of the nose.
    float slipDeg() const {
        const Vec3 v = car->velocity;
        const float lateral = dot(v, sim::carRight(*car));
        const float ahead = dot(v, forward());
        return std::atan2(-lateral, std::fmax(ahead, 0.01f)) * kRadToDeg;
    }
    float rollDeg() const { return std::asin(sim::clampf(-sim::carRight(*car).z, -1.0f, 1.0f)) * kRadToDeg; }
    void restart() {
        TearDown();
        SetUp();
    }
    // The car standing on the straight, the handbrake and a steering key held
    // from `fromS` to `toS`: the heading it turned and how far it strayed.
    struct SpotTurn {
        HeadingTurn turn;
        float farthestM = 0.0f;
    };
    SpotTurn turnOnTheSpot(const char* name, int32_t key, float fromS, float toS, float durationS, float dtS,
                           const std::vector<sim::ScenarioCheck>& checks = {},
                           const std::function<void(const HeadingTurn&)>& also = nullptr) {
        std::vector<sim::TimelineEvent> events{toStraight()};
        events.push_back(sim::keyDown(fromS, kKeyHover));
        events.push_back(sim::keyDown(fromS, key));
        events.push_back(sim::keyUp(toS, key));
        events.push_back(sim::keyUp(toS, kKeyHover));
        SpotTurn spot;
        run(name, durationS, events, checks, dtS, [&] {
            spot.turn.add(heading());
            const Vec3 d = origin() - kStraight;
            spot.farthestM = std::fmax(spot.farthestM, std::hypot(d.x, d.y));
            if (also) also(spot.turn);
        });
        return spot;
    }
};

// ---- Stand turns ----

TEST_F(GroundWorld, AStepTurnTurnsTheCarByItsAngleOnTheSpot) {
    startOn("[Drift]\nStandstillSpeed=1\nStandTurnDeg=90\nStandTurnS=0.3\n");
    const SpotTurn spot = turnOnTheSpot("step-turn", kKeyRight, 0.5f, 0.8f, 2.5f, 1.0f / 60.0f,
                                        {logged("logs the turn", "Step turn right", 0.5f, 0.6f)});
    EXPECT_NEAR(-spot.turn.turned * kRadToDeg, 90.0f, 6.0f);
    EXPECT_LT(spot.farthestM, 0.6f);
    EXPECT_EQ(logCount("Step turn right"), 1u);
}

TEST_F(GroundWorld, AStandTurnKeepsTurningWhileHeldAndCostsGasAtItsRate) {
    startOn("[Drift]\nStandstillSpeed=1\nStandTurnRateDeg=90\n[Gas]\nRegenGround=0\n");
    float gasAtStart = 0.0f;
    float gasAtRelease = 0.0f;
    float turnedAt15 = 0.0f;
    const SpotTurn spot = turnOnTheSpot("stand-turn", kKeyLeft, 0.5f, 3.5f, 5.0f, 1.0f / 60.0f,
                                        {logged("logs the turn", "Pivot left", 0.5f, 0.6f)},
                                        [&](const HeadingTurn& turn) {
                                            if (at(0.5f)) gasAtStart = gas().amount;
                                            if (at(1.5f)) turnedAt15 = turn.turned;
                                            if (at(3.5f)) gasAtRelease = gas().amount;
                                        });
    // It keeps turning to the left all the while it is held: the second half
    // of the hold turns it as far as the first (its rate: AStandTurnReachesItsSetRate).
    EXPECT_GT(turnedAt15 * kRadToDeg, 20.0f);
    EXPECT_GT((spot.turn.turned - turnedAt15) * kRadToDeg, 2.0f * turnedAt15 * kRadToDeg * 0.9f);
    EXPECT_NEAR(gasAtStart - gasAtRelease, 3.0f * 3.0f, 0.5f);
    EXPECT_LT(spot.farthestM, 1.0f);
    EXPECT_FALSE(processContext().session.groundTricks.standTurn.turning);  // stopped after the release
}

// ---- Pivot ----

TEST_F(GroundWorld, APivotTurnsTheCarAboutTheNozzleSide) {
    startOn("[Drift]\nThrusterPivot=1\nOneSideJet=1\n");
    std::vector<sim::TimelineEvent> events{toStraight()};
    events.push_back(sim::carVelocity(0.1f, Vec3{0.0f, 12.0f, 0.0f}));
    events.push_back(sim::keyDown(0.5f, kKeyHover));
    events.push_back(sim::keyDown(0.5f, kKeyRight));
    events.push_back(sim::keyUp(1.5f, kKeyRight));
    events.push_back(sim::keyUp(1.5f, kKeyHover));
    HeadingTurn turn;
    int32_t jetSide = 0;
    float turnedBefore = 0.0f;
    Vec3 atStart;
    run("pivot", 2.5f, events, {}, 1.0f / 60.0f, [&] {
        turn.add(heading());
        if (at(0.5f)) {
            turnedBefore = turn.turned;
            atStart = origin();
        }
        if (at(1.0f)) jetSide = processContext().session.groundTricks.outputs.jetSide;
    });
    // A right pivot at up to 170 deg/s: well past a right angle in its second.
    EXPECT_LT((turn.turned - turnedBefore) * kRadToDeg, -100.0f);
    // The jet of the turning side fires; the car leaves the lane on the other side.
    EXPECT_EQ(jetSide, 1);
    EXPECT_LT(origin().x - atStart.x, -0.5f);
}

// ---- Drift and donut ----

struct DriftFigures {
    float heldSlipDeg = 0.0f;   // mean slip after the handbrake is released, stick centred
    float slipSpreadDeg = 0.0f; // its largest distance from the mean
    bool ranThroughout = true;
};

class GroundDrift : public GroundWorld {
protected:
    // A right drift from 20 m/s: handbrake and full stick for 1.5 s, then the
    // throttle alone holds it with the stick centred.
    DriftFigures drift(float dt) {
        startOn();
        std::vector<sim::TimelineEvent> events{toStraight()};
        events.push_back(sim::carVelocity(0.1f, Vec3{0.0f, 20.0f, 0.0f}));
        events.push_back(sim::keyDown(0.1f, kKeyThrottle));
        events.push_back(sim::keyDown(0.5f, kKeyHover));
        events.push_back(sim::keyDown(0.5f, kKeyRight));
        events.push_back(sim::keyUp(2.0f, kKeyHover));
        events.push_back(sim::keyUp(2.0f, kKeyRight));
        float sum = 0.0f;
        int count = 0;
        float low = 1e9f;
        float high = -1e9f;
        DriftFigures figures;
        run("drift", 4.5f, events, {}, dt, [&] {
            const float t = scenarioTimeS;
            if (t > 0.6f) figures.ranThroughout = figures.ranThroughout && processContext().session.groundTricks.trickActive;
            if (t < 3.0f) return;
            const float slip = slipDeg();
            sum += slip;
            ++count;
            low = std::fmin(low, slip);
            high = std::fmax(high, slip);
        });
        figures.heldSlipDeg = sum / static_cast<float>(count);
        figures.slipSpreadDeg = std::fmax(high - figures.heldSlipDeg, figures.heldSlipDeg - low);
        return figures;
    }
    // A right donut from standstill: RB, X and the stick held 3 s.
    float donutTurns(float dt, float* radiusM) {
        startOn();
        std::vector<sim::TimelineEvent> events{toStraight()};
        events.push_back(sim::padButtons(0.5f, 0, kPadRB | kPadX));
        events.push_back(sim::padSticks(0.5f, 0, 1.0f, 0.0f, 0.0f, 0.0f));
        events.push_back(sim::padButtons(3.5f, 0, 0));
        events.push_back(sim::padSticks(3.5f, 0, 0.0f, 0.0f, 0.0f, 0.0f));
        HeadingTurn turn;
        float farthestM = 0.0f;
        run("donut", 4.0f, events, {}, dt, [&] {
            if (scenarioTimeS < 0.5f || scenarioTimeS > 3.5f) return;
            turn.add(heading());
            const Vec3 d = origin() - kStraight;
            farthestM = std::fmax(farthestM, std::hypot(d.x, d.y));
        });
        *radiusM = farthestM;
        return -turn.turned / (2.0f * 3.14159265f);
    }
};

TEST_F(GroundDrift, ADriftHoldsItsSlipAngle) {
    const DriftFigures f = drift(1.0f / 60.0f);
    EXPECT_TRUE(f.ranThroughout);
    // Stick centred: the drift's own 32 degrees, to the right (the car
    // travels to the left of its nose).
    EXPECT_NEAR(f.heldSlipDeg, 32.0f, 8.0f);
    EXPECT_LT(f.slipSpreadDeg, 10.0f);
    EXPECT_GT(std::hypot(car->velocity.x, car->velocity.y), 12.0f);  // the speed hold keeps it going
}

TEST_F(GroundDrift, ADonutCirclesAboutAPoint) {
    float radiusM = 0.0f;
    const float turns = donutTurns(1.0f / 60.0f, &radiusM);
    // About 2.9 rad/s for 3 s: well over a turn, clockwise.
    EXPECT_GT(turns, 1.2f);
    EXPECT_LT(radiusM, 40.0f);
}

TEST_F(GroundDrift, DriftAndDonutComeOutAlikeAt30_60And144Fps) {
    const float rates[] = {30.0f, 60.0f, 144.0f};
    float slips[3];
    float turns[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) restart();
        const DriftFigures f = drift(1.0f / rates[i]);
        slips[i] = f.heldSlipDeg;
        EXPECT_TRUE(f.ranThroughout) << rates[i] << " fps";
        restart();
        float radius = 0.0f;
        turns[i] = donutTurns(1.0f / rates[i], &radius);
    }
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(slips[i] / slips[0], 1.0f, 0.05f) << "drift slip " << slips[0] << " " << slips[1] << " " << slips[2];
        EXPECT_NEAR(turns[i] / turns[0], 1.0f, 0.05f) << "donut turns " << turns[0] << " " << turns[1] << " " << turns[2];
    }
    std::printf("drift slip at 30, 60, 144 fps: %.2f %.2f %.2f deg; donut: %.3f %.3f %.3f turns\n", slips[0], slips[1],
                slips[2], turns[0], turns[1], turns[2]);
}

// ---- The same tricks at the frame rates a player's game runs at ----

class GroundAtRate : public GroundWorld, public ::testing::WithParamInterface<float> {
protected:
    float dt() const { return 1.0f / GetParam(); }
};

// A right donut from standstill held 5 s: it circles about where it began,
// at a donut's pace, without draining the tank.
TEST_P(GroundAtRate, ADonutStaysOnItsSpot) {
    startOn();
    std::vector<sim::TimelineEvent> events{toStraight()};
    events.push_back(sim::padButtons(0.5f, 0, kPadRB | kPadX));
    events.push_back(sim::padSticks(0.5f, 0, 1.0f, 0.0f, 0.0f, 0.0f));
    events.push_back(sim::padButtons(5.5f, 0, 0));
    events.push_back(sim::padSticks(5.5f, 0, 0.0f, 0.0f, 0.0f, 0.0f));
    HeadingTurn turn;
    float farthestM = 0.0f;
    float fastestMps = 0.0f;
    bool donutThroughout = true;
    run("donut-5s", 5.5f, events, {}, dt(), [&] {
        if (scenarioTimeS < 0.5f) return;
        turn.add(heading());
        const Vec3 d = origin() - kStraight;
        farthestM = std::fmax(farthestM, std::hypot(d.x, d.y));
        fastestMps = std::fmax(fastestMps, std::hypot(car->velocity.x, car->velocity.y));
        if (scenarioTimeS > 0.7f) donutThroughout = donutThroughout && processContext().session.groundTricks.donut;
    });
    std::printf("donut at %.0f fps: within %.1f m, at most %.1f m/s, %.2f turns, gas left %.1f\n", GetParam(),
                farthestM, fastestMps, -turn.turned / (2.0f * 3.14159265f), gas().amount);
    EXPECT_TRUE(donutThroughout);
    EXPECT_GT(-turn.turned / (2.0f * 3.14159265f), 1.5f);
    EXPECT_LT(farthestM, 12.0f);
    EXPECT_LT(fastestMps, 12.0f);
    EXPECT_GT(gas().amount, 20.0f);  // 8 a second for 5 s
}

// A 90 degree step turn in the shortest time the settings allow ends at its
// angle, at every frame rate.
TEST_P(GroundAtRate, AShortStepTurnEndsAtItsAngle) {
    startOn("[Drift]\nStandstillSpeed=1\nStandTurnDeg=90\nStandTurnS=0.1\n");
    const SpotTurn spot = turnOnTheSpot("short-step-turn", kKeyRight, 0.5f, 0.7f, 2.5f, dt());
    const float overshootDeg = -spot.turn.turned * kRadToDeg - 90.0f;
    std::printf("step turn 90 deg in 0.1 s at %.0f fps: %+.1f deg past the angle\n", GetParam(), overshootDeg);
    EXPECT_NEAR(overshootDeg, 0.0f, 6.0f);
    EXPECT_LT(std::fabs(carRates().z), 0.05f) << "at rest when it is over";
    EXPECT_LT(spot.farthestM, 0.6f);
    EXPECT_EQ(logCount("Step turn right"), 1u);
}

// A continuous stand turn at [Drift] StandTurnRateDeg 120 turns at that rate.
TEST_P(GroundAtRate, AStandTurnReachesItsSetRate) {
    startOn("[Drift]\nStandstillSpeed=1\nStandTurnRateDeg=120\n");
    float turnedAt15 = 0.0f;
    float turnedAt35 = 0.0f;
    const SpotTurn spot =
        turnOnTheSpot("stand-turn-rate", kKeyLeft, 0.5f, 3.5f, 4.5f, dt(), {}, [&](const HeadingTurn& turn) {
            if (at(1.5f, dt())) turnedAt15 = turn.turned;
            if (at(3.5f, dt())) turnedAt35 = turn.turned;
        });
    const float rateDegS = (turnedAt35 - turnedAt15) * kRadToDeg / 2.0f;
    std::printf("stand turn at %.0f fps: %.1f deg/s of the set 120\n", GetParam(), rateDegS);
    EXPECT_NEAR(rateDegS, 120.0f, 12.0f);
    EXPECT_LT(spot.farthestM, 1.0f);
}

// [Wing] AirbrakeDeg 0 is no air brake: a car coasting at 30 m/s with the
// wing in AUTO slows as it does with the air brake at its default angle,
// which the coasting wing does not reach.
TEST_P(GroundAtRate, AnAirbrakeAngleOfZeroIsNoAirbrake) {
    float speedAfter[2] = {};
    const char* settings[2] = {"", "[Wing]\nAirbrakeDeg=0\n"};
    for (int i = 0; i < 2; ++i) {
        if (i > 0) restart();
        startOn(std::string("[Features]\nDownforce=0\n") + settings[i]);
        std::vector<sim::TimelineEvent> events{toStraight(), sim::carVelocity(0.5f, Vec3{0.0f, 30.0f, 0.0f})};
        run("coast", 2.5f, events, {}, dt(), [&] {
            if (at(2.5f, dt())) speedAfter[i] = car->velocity.y;
        });
    }
    std::printf("coasting 2 s from 30 m/s at %.0f fps: %.2f m/s, with AirbrakeDeg=0 %.2f m/s\n", GetParam(),
                speedAfter[0], speedAfter[1]);
    EXPECT_GT(speedAfter[0], 25.0f);
    EXPECT_NEAR(speedAfter[1], speedAfter[0], 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Fps, GroundAtRate, ::testing::Values(30.0f, 60.0f, 144.0f));

// ---- Downforce and anti-roll in a corner ----

struct CornerFigures {
    float radiusM = 0.0f;   // of the path: the distance travelled over the direction of travel turned
    float peakRollDeg = 0.0f;
};

class GroundCorner : public GroundWorld {
protected:
    // Full right lock at 22 m/s for a second and a half, no throttle.
    CornerFigures corner(const std::string& settings) {
        startOn(settings);
        std::vector<sim::TimelineEvent> events{toStraight()};
        events.push_back(sim::carVelocity(0.1f, Vec3{0.0f, 22.0f, 0.0f}));
        events.push_back(sim::keyDown(0.3f, kKeyRight));
        events.push_back(sim::keyUp(1.8f, kKeyRight));
        CornerFigures f;
        HeadingTurn travel;
        float distanceM = 0.0f;
        run("corner", 2.0f, events, {}, 1.0f / 60.0f, [&] {
            if (scenarioTimeS < 0.6f || scenarioTimeS > 1.8f) return;
            travel.add(std::atan2(-car->velocity.x, car->velocity.y));
            distanceM += std::hypot(car->velocity.x, car->velocity.y) / 60.0f;
            f.peakRollDeg = std::fmax(f.peakRollDeg, std::fabs(rollDeg()));
        });
        f.radiusM = distanceM / std::fmax(std::fabs(travel.turned), 1e-3f);
        return f;
    }
};

// The car slides out of the line its wheels steer: the wider its path at
// the same lock and speed, the more it slid.
TEST_F(GroundCorner, DownforceLowersTheSlideAndCrazyLowersItMore) {
    const CornerFigures off = corner("[Features]\nDownforce=0\nAssist=0\n");
    restart();
    const CornerFigures normal = corner("[Features]\nAssist=0\n[Downforce]\nMode=NORMAL\n");
    restart();
    const CornerFigures crazy = corner("[Features]\nAssist=0\n[Downforce]\nMode=CRAZY\n");
    std::printf("corner radius off %.1f normal %.1f crazy %.1f m; roll %.1f %.1f %.1f deg\n", off.radiusM, normal.radiusM,
                crazy.radiusM, off.peakRollDeg, normal.peakRollDeg, crazy.peakRollDeg);
    EXPECT_LT(normal.radiusM, 0.9f * off.radiusM);
    EXPECT_LT(crazy.radiusM, 0.9f * normal.radiusM);
}

TEST_F(GroundCorner, TheCarRollsInAHardCornerAndTheAntiRollTakesTheExcess) {
    // The simulated car's inner wheels lift at about 7 degrees, short of the
    // default [Assist] AntiRollDeg 8; the anti-roll is set to allow 3.
    const std::string base = "[Features]\nDownforce=0\n[Assist]\nAntiRollDeg=3\n";
    const CornerFigures free = corner(base + "AntiRollKp=0\nAntiRollKd=0\n");
    restart();
    const CornerFigures held = corner(base);
    std::printf("peak roll without anti-roll %.2f deg, with %.2f deg\n", free.peakRollDeg, held.peakRollDeg);
    EXPECT_GT(free.peakRollDeg, 5.0f);  // the car leans well past the allowed roll
    EXPECT_LT(held.peakRollDeg, free.peakRollDeg - 0.1f);
}

// ---- Wall ride ----

class GroundWall : public GroundWorld {
protected:
    // On the wall's west face with the floor against it, driving north at 20 m/s.
    std::vector<sim::TimelineEvent> onTheWall() const {
        const float x = 20.0f - sim::restHeight(car->params);
        return {sim::placeCarRolled(0.0f, Vec3{x, -25.0f, 2.0f}, 0.0f, -90), sim::carVelocity(0.0f, Vec3{0, 20, 0}),
                sim::keyDown(0.0f, kKeyThrottle)};
    }
};

TEST_F(GroundWall, TheWallRideKeepsTheCarOnTheWallAtSpeedAndLetsItGoPastItsEnd) {
    startOn("[Downforce]\nSurfaceStick=1\n");
    bool stayedOn = true;
    float lowestOnWall = 10.0f;
    float wheelsLeftAt = -1.0f;
    float stickEndedAt = -1.0f;
    run("wall-ride", 4.0f, onTheWall(), {}, 1.0f / 60.0f, [&] {
        const GroundAssistResult& r = processContext().session.groundAssists.result;
        if (origin().y < 28.0f) {
            stayedOn = stayedOn && r.wallRiding && car->onAllWheels;
            lowestOnWall = std::fmin(lowestOnWall, origin().z);
        }
        if (wheelsLeftAt < 0.0f && origin().y > 25.0f && !car->onAllWheels) wheelsLeftAt = scenarioTimeS;
        if (wheelsLeftAt > 0.0f && stickEndedAt < 0.0f && !r.wallRiding) stickEndedAt = scenarioTimeS;
    });
    EXPECT_TRUE(stayedOn);
    EXPECT_GT(lowestOnWall, 1.4f);  // 2 m up at the start, still well above the ground at the far end
    ASSERT_GT(wheelsLeftAt, 0.0f);
    EXPECT_NEAR(stickEndedAt - wheelsLeftAt, 0.25f, 2.0f / 60.0f);
    // Let go, the car is back on the ground on its wheels.
    EXPECT_TRUE(car->onAllWheels);
    EXPECT_GT(up().z, 0.95f);
}

TEST_F(GroundWall, WithoutTheSurfaceStickTheCarFallsOffTheWall) {
    startOn();
    float zAt1s = 0.0f;
    run("wall-fall", 1.5f, onTheWall(), {}, 1.0f / 60.0f, [&] {
        if (at(1.0f)) zAt1s = origin().z;
    });
    EXPECT_LT(zAt1s, 1.2f);
    EXPECT_FALSE(processContext().session.groundAssists.result.wallRiding);
}

// ---- Anti-lift ----

class GroundBump : public GroundWorld {
protected:
    // [s] in the air over a low bump across the straight at 30 m/s.
    float airTimeOverTheBump(const std::string& settings) {
        // A gentle rise the car climbs at under 2 m/s upward, then a short drop.
        sim::addRamp(world.terrain, sim::Ramp{290.0f, 310.0f, -476.0f, -464.0f, sim::RampRise::PlusY, 0.0f, 0.6f});
        sim::addRamp(world.terrain, sim::Ramp{290.0f, 310.0f, -464.0f, -463.5f, sim::RampRise::MinusY, 0.0f, 0.6f});
        startOn(settings);
        std::vector<sim::TimelineEvent> events{toStraight(), sim::carVelocity(0.1f, Vec3{0.0f, 30.0f, 0.0f})};
        float air = 0.0f;
        run("bump", 2.0f, events, {}, 1.0f / 60.0f, [&] {
            if (processContext().vehicle.kinematics.inAir) air += 1.0f / 60.0f;
        });
        return air;
    }
};

TEST_F(GroundBump, TheAntiLiftShortensTheAirTimeOverABump) {
    const float without = airTimeOverTheBump("[Downforce]\nAntiLiftG=0\n");
    restart();
    const float with = airTimeOverTheBump("");
    std::printf("air time over the bump: %.3f s without the anti-lift, %.3f s with\n", without, with);
    EXPECT_GT(without, 0.1f);  // the bump throws the car
    EXPECT_LT(with, 0.8f * without);
}

// ---- Airbrake ----

class GroundBrake : public GroundWorld {
protected:
    // [m] from 30 m/s, braking to a stop with the wing in the mode the key
    // presses chose; without downforce, so that only the air brake differs.
    float stoppingDistance(int wingPresses) {
        startOn("[Features]\nDownforce=0\n");
        std::vector<sim::TimelineEvent> events{toStraight()};
        for (int i = 0; i < wingPresses; ++i) tap(events, 0.2f + 0.2f * static_cast<float>(i), kKeyWingMode);
        events.push_back(sim::carVelocity(1.8f, Vec3{0.0f, 30.0f, 0.0f}));
        events.push_back(sim::keyDown(1.8f, kKeyBrake));
        float startY = 0.0f;
        bool stopped = false;
        float stopY = 0.0f;
        run("brake", 6.0f, events, {}, 1.0f / 60.0f, [&] {
            if (at(1.8f)) startY = origin().y;
            if (scenarioTimeS > 1.9f && !stopped && car->velocity.y < 0.3f) {
                stopped = true;
                stopY = origin().y;
            }
        });
        EXPECT_TRUE(stopped);
        return stopY - startY;
    }
};

TEST_F(GroundBrake, TheAirbrakeShortensTheStoppingDistanceWithTheWingOpen) {
    const float stowed = stoppingDistance(3);  // AUTO, DOWNFORCE, AIRBRAKE, STOWED
    restart();
    const float open = stoppingDistance(2);    // AIRBRAKE: the wing at 35 degrees
    std::printf("stopping from 30 m/s: %.1f m stowed, %.1f m with the air brake\n", stowed, open);
    EXPECT_LT(open, stowed - 1.0f);
}

}  // namespace
