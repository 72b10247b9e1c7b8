// The water rescue through the whole plug-in in the simulated world, at the
// frame rates a player's game runs at: every way into the water ends with
// the car out of it or flown by the player, never held in a phase that
// cannot end.
#include <cstdio>

#include "sim/terrain.h"
#include "unit/flight_scenarios/scenario_support.h"
#include "water/water_rescue.h"

namespace {

using namespace scenario;

// The automatic rescue is the default ([Water] Rescue=1).
constexpr const char* kWaterSettings = "[Debug]\nLog=1\n";

// The test ground's lake: x 60 ... 160, y -50 ... 50, surface -0.3.
constexpr float kLakeSurfaceZ = -0.3f;

class WaterWorld : public FlightScenario, public ::testing::WithParamInterface<float> {
protected:
    float dt() const { return 1.0f / GetParam(); }
    int32_t phase() const { return processContext().session.water.phase; }
    int32_t mode() const { return processContext().session.flight.mode; }
    // The car floating in the lake at (x, y), at rest.
    sim::TimelineEvent floatAt(float x, float y, float headingDeg = 0.0f) const {
        return sim::placeCar(0.0f, Vec3{x, y, kLakeSurfaceZ - 0.15f}, headingDeg);
    }
    bool overWater() const {
        float surface = 0.0f;
        const Vec3 at = origin();
        return sim::waterSurface(world.terrain, at.x, at.y, &surface);
    }
    // Out of the water for good: on dry ground on its wheels, or flying.
    void expectOutOfTheWater(const char* what) {
        EXPECT_FALSE(car->inWater) << what;
        EXPECT_FALSE(car->drowned) << what;
        const bool flown = mode() == kModeFlight;
        if (!flown) {
            EXPECT_FALSE(overWater()) << what << ": on dry ground";
            EXPECT_TRUE(car->onAllWheels) << what;
        }
        EXPECT_TRUE(phase() == kRescueIdle || phase() == kRescueHandOff) << what << ": phase " << phase();
    }
};

// Presses the Skyvette key twice, as a double tap, from `startS` on; call it
// from the frame hook with the scenario time.
struct DoubleTap {
    float startS = -1.0f;
    void drive(sim::World& world, float nowS) const {
        if (startS < 0.0f) return;
        const float t = nowS - startS;
        world.devices.keyDown[kKeyButton] = (t >= 0.0f && t < 0.08f) || (t >= 0.2f && t < 0.28f);
    }
};

// ---- The take-over: a double tap in the carry hands the car over ----

struct TakeOverCase {
    const char* what;
    bool flight;       // [Features] Flight
    bool dropAfter;    // a second double tap drops the flying car back into the lake
    float durationS;
};

class TakeOver : public WaterWorld {};

TEST_P(TakeOver, TheCarIsFlownOrCarriedOnAndNeverLeftInTheWater) {
    const TakeOverCase cases[] = {
        {"flight on: the player flies on", true, false, 10.0f},
        {"flight on: the player drops it back into the lake", true, true, 40.0f},
        {"flight off: the double tap is refused and the carry goes on", false, false, 40.0f},
    };
    for (const TakeOverCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start(std::string(kWaterSettings) + (c.flight ? "" : "[Features]\nFlight=0\n"));
        DoubleTap tap;
        DoubleTap drop;
        float carryAtS = -1.0f;
        float youFlyAtS = -1.0f;
        run("take-over", c.durationS, {floatAt(80.0f, 0.0f)}, {}, dt(), [&] {
            if (carryAtS < 0.0f && phase() == kRescueCarry) {
                carryAtS = scenarioTimeS;
                tap.startS = carryAtS + 0.3f;
            }
            if (youFlyAtS < 0.0f && logHas("You fly")) {
                youFlyAtS = scenarioTimeS;
                if (c.dropAfter) drop.startS = youFlyAtS + 1.5f;
            }
            tap.drive(world, scenarioTimeS);
            if (drop.startS > 0.0f && scenarioTimeS > drop.startS) drop.drive(world, scenarioTimeS);
        });
        ASSERT_GT(carryAtS, 0.0f);
        if (c.flight) {
            EXPECT_GT(youFlyAtS, 0.0f);
            EXPECT_TRUE(logHas("Flight ON"));
            // The tap that handed the car over is not also the drop.
            EXPECT_EQ(logCount("Flight OFF: drop"), c.dropAfter ? 1u : 0u);
        } else {
            EXPECT_FALSE(logHas("You fly"));
            EXPECT_FALSE(logHas("Flight ON"));
        }
        if (c.dropAfter || !c.flight) {
            EXPECT_TRUE(logHas("Rescued"));
        } else {
            EXPECT_EQ(mode(), kModeFlight);
        }
        expectOutOfTheWater(c.what);
    }
}

// ---- Wide water: the shore far beyond the search ring ----

TEST_P(WaterWorld, InTheMiddleOfAWideLakeTheCarIsCarriedToTheFarShore) {
    // A 200 m lake, the car in its middle: every shore is 100 m away.
    sim::resetWorld(world);
    sim::addWater(world.terrain, sim::WaterArea{100.0f, 300.0f, -100.0f, 100.0f, 0.0f, -8.0f});
    car = sim::spawnPlayerInCar(world, "skyvette", Vec3{200.0f, 0.0f, 0.0f}, 0.0f);
    start(kWaterSettings);
    float rescuedAtS = -1.0f;
    run("wide-lake", 40.0f, {sim::placeCar(0.0f, Vec3{200.0f, 0.0f, -0.15f}, 0.0f)}, {}, dt(), [&] {
        if (rescuedAtS < 0.0f && logHas("Rescued")) rescuedAtS = scenarioTimeS;
    });
    EXPECT_FALSE(logHas("No dry ground in reach: you fly"));
    EXPECT_GT(rescuedAtS, 0.0f);
    std::printf("wide lake at %.0f fps: Rescued at %.2f s\n", GetParam(), rescuedAtS);
    expectOutOfTheWater("wide lake");
}

TEST_P(WaterWorld, OnOpenSeaThePlayerIsHandedTheCarOnlyAfterTheFallbackFoundNothing) {
    struct Case {
        const char* what;
        const char* settings;
        float durationS;
        uint32_t lifts;      // times the car is lifted out
        bool handedOver;     // "No dry ground in reach: you fly" at the fallback
        bool floatsAtEnd;    // else flown by the player
    };
    const Case cases[] = {
        {"flight on, a tank that never empties", "[Gas]\nInfinite=1\n", 30.0f, 1, true, false},
        // The carry drew on the tank: the player flies until it is dry and comes
        // down on the sea, where the car floats until he taps the button.
        {"flight on, the carry drew on the tank", "", 40.0f, 1, true, true},
        {"flight off", "[Features]\nFlight=0\n", 30.0f, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        sim::resetWorld(world);
        sim::addWater(world.terrain, sim::WaterArea{-3000.0f, 3000.0f, -3000.0f, 3000.0f, 0.0f, -30.0f});
        car = sim::spawnPlayerInCar(world, "skyvette", Vec3{400.0f, 0.0f, 0.0f}, 0.0f);
        start(std::string(kWaterSettings) + c.settings);
        float handedOverAtX = -1e9f;
        run("open-sea", c.durationS, {sim::placeCar(0.0f, Vec3{400.0f, 0.0f, -0.15f}, 0.0f)}, {}, dt(), [&] {
            if (handedOverAtX < -1e8f && logHas("No dry ground in reach: you fly")) handedOverAtX = origin().x;
        });
        EXPECT_EQ(logCount("Water rescue: lifting out"), c.lifts) << "lifted as often as it came down, not again and again";
        EXPECT_EQ(logCount("No dry ground in reach: you fly"), c.handedOver ? 1u : 0u);
        // The fallback 200 m toward the world's origin was carried to, searched on the way.
        if (c.handedOver) {
            EXPECT_NEAR(handedOverAtX, 200.0f, 3.0f);
        }
        EXPECT_FALSE(car->drowned);
        if (c.floatsAtEnd) {
            EXPECT_EQ(logCount(c.handedOver ? rescue_text::kFloatTap : rescue_text::kNoDryGroundFloat), 1u);
            EXPECT_EQ(phase(), kRescueFloat);
            EXPECT_FALSE(processContext().vehicle.outcome.rescueOwnsFrame);
        } else {
            EXPECT_EQ(mode(), kModeFlight);
            expectOutOfTheWater(c.what);
        }
    }
}

// ---- Ways out of the lift and the carry ----

struct WayOutCase {
    const char* what;
    float weakFromS;      // [s] from the start (0) or from the carry's start (> 0): the lift can no longer hold the car
    float shoveAfterS;    // [s] after the carry began the car is thrown down into the lake; 0 never
    bool rescued;         // ends set down ashore; else floating with the weak lift's message
};

class WayOut : public WaterWorld {};

TEST_P(WayOut, ACarBackInTheWaterIsLiftedAgainAndATooWeakLiftFloats) {
    const WayOutCase cases[] = {
        {"the lift is weaker than gravity", 0.0f, 0.0f, false},
        {"thrown back into the lake during the carry", -1.0f, 0.5f, true},
        {"the lift fails during the carry", 0.5f, 0.0f, false},
    };
    for (const WayOutCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // A car whose pushes reach it at 30 %: 2.2 g of lift become 0.66 g.
        if (c.weakFromS == 0.0f) car->params.pushGain = 0.3f;
        start(kWaterSettings);
        float carryAtS = -1.0f;
        bool poppedAfterCarry = false;
        float popLongestS = 0.0f;
        float popSinceS = -1.0f;
        run("way-out", 30.0f, {floatAt(80.0f, 0.0f)}, {}, dt(), [&] {
            if (carryAtS < 0.0f && phase() == kRescueCarry) carryAtS = scenarioTimeS;
            const float sinceCarry = carryAtS < 0.0f ? -1.0f : scenarioTimeS - carryAtS;
            if (c.weakFromS > 0.0f && sinceCarry >= c.weakFromS) car->params.pushGain = 0.3f;
            if (c.shoveAfterS > 0.0f && std::fabs(sinceCarry - c.shoveAfterS) < 0.5f * dt()) {
                car->velocity.z = -14.0f;
            }
            if (carryAtS > 0.0f && phase() == kRescuePop) poppedAfterCarry = true;
            if (phase() == kRescuePop) {
                if (popSinceS < 0.0f) popSinceS = scenarioTimeS;
                popLongestS = std::fmax(popLongestS, scenarioTimeS - popSinceS);
            } else {
                popSinceS = -1.0f;
            }
        });
        if (c.weakFromS != 0.0f) {
            ASSERT_GT(carryAtS, 0.0f);
            EXPECT_TRUE(poppedAfterCarry) << "back in the water, the carry becomes a lift again";
        }
        EXPECT_LT(popLongestS, 8.0f);
        if (c.rescued) {
            EXPECT_TRUE(logHas("Rescued"));
            expectOutOfTheWater(c.what);
        } else {
            EXPECT_EQ(logCount(rescue_text::kLiftTooWeak), 1u);
            EXPECT_EQ(phase(), kRescueFloat);
            EXPECT_FALSE(processContext().vehicle.outcome.rescueOwnsFrame) << "the player has the car again";
            EXPECT_FALSE(car->drowned);
        }
    }
}

// A set-down whose ground turned out to be under water searches again at
// once, from where the car is, and sets it down on dry ground close by.
TEST_P(WaterWorld, ASetDownThatFindsWaterSearchesAgainAtOnce) {
    start(kWaterSettings);
    Vec3 floodedAt;
    bool flooded = false;
    float farthestBackM = 0.0f;
    float farthestAimM = 0.0f;
    run("flooded-shore", 40.0f, {floatAt(150.0f, 0.0f, -90.0f)}, {}, dt(), [&] {
        if (!flooded && phase() == kRescueSetDown) {
            // The target's ground floods under the descending car.
            const RescueTarget& target = processContext().session.water.target;
            floodedAt = Vec3{target.x, target.y, 0.0f};
            sim::addWater(world.terrain,
                          sim::WaterArea{target.x - 4.0f, target.x + 4.0f, target.y - 4.0f, target.y + 4.0f, 0.4f, 0.0f});
            flooded = true;
        }
        if (!flooded) return;
        farthestBackM = std::fmax(farthestBackM, floodedAt.x - origin().x);
        // What the panel shows: "WATER RESCUE  CARRY <distance> m".
        if (phase() == kRescueCarry) {
            farthestAimM = std::fmax(farthestAimM, processContext().session.water.target.distanceM);
        }
    });
    ASSERT_TRUE(flooded);
    std::printf("flooded shore at %.0f fps: %.2f m back toward the lake, carried toward a point %.1f m away\n",
                GetParam(), farthestBackM, farthestAimM);
    EXPECT_GT(floodedAt.x, 160.0f) << "the east shore is nearest";
    // Not back across the lake toward the world's origin, not even for a moment.
    EXPECT_LT(farthestBackM, 4.0f);
    EXPECT_LT(farthestAimM, 15.0f);
    EXPECT_TRUE(logHas("Rescued"));
    expectOutOfTheWater("after the flood");
    EXPECT_GT(std::fabs(origin().x - floodedAt.x) + std::fabs(origin().y - floodedAt.y), 4.0f) << "beside the flood";
}

// ---- A tap of the button in the water ----

// A ford across the ground: 0.6 m of water over 24 m, ramps down and up.
void addFord(sim::World& world) {
    sim::addWater(world.terrain, sim::WaterArea{-10.0f, 10.0f, 0.0f, 40.0f, 0.0f, -0.6f});
    sim::addRamp(world.terrain, sim::Ramp{-10.0f, 10.0f, 0.0f, 8.0f, sim::RampRise::MinusY, -0.6f, 0.0f});
    sim::addRamp(world.terrain, sim::Ramp{-10.0f, 10.0f, 32.0f, 40.0f, sim::RampRise::PlusY, -0.6f, 0.0f});
}

TEST_P(WaterWorld, ATapHopsACarStandingInAFordAndLiftsAFloatingOne) {
    struct Case {
        const char* what;
        bool ford;      // standing on its wheels in the ford; else floating in the lake
        const char* settings;
        bool lifts;
    };
    const Case cases[] = {
        {"on its wheels in the ford", true, "", false},
        {"floating in the lake, rescue on the button", false, "[Water]\nRescue=2\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.ford) {
            addFord(world);
            sim::placeCar(*car, Vec3{0.0f, 20.0f, -0.6f + sim::restHeight(car->params)}, sim::headingQuat(0.0f));
        }
        start(std::string(kWaterSettings) + c.settings);
        std::vector<sim::TimelineEvent> events;
        if (!c.ford) events.push_back(floatAt(100.0f, 0.0f));
        tap(events, 1.5f, kKeyButton);
        bool inWaterAtTap = false;
        bool onWheelsAtTap = false;
        int32_t modeAfter = -1;
        run("tap-in-water", 2.2f, events, {}, dt(), [&] {
            if (at(1.5f, dt())) {
                inWaterAtTap = car->inWater;
                onWheelsAtTap = car->onAllWheels;
            }
            if (at(1.9f, dt())) modeAfter = mode();
        });
        EXPECT_TRUE(inWaterAtTap);
        EXPECT_EQ(onWheelsAtTap, c.ford);
        EXPECT_EQ(logHas("Water rescue: lifting out"), c.lifts);
        if (!c.lifts) {
            EXPECT_EQ(modeAfter, kModeHop) << "the tap is the driver's hop";
        }
    }
}

// ---- The carry turns back toward a target behind the car ----

// Driven east into the lake at 12 m/s, 8 m past its west shore: the shore is
// behind the car. [m] how far the car went on away from the target after the
// carry began, and [s] until it closed on the target.
struct Overshoot {
    float awayM = 0.0f;
    float turnBackS = 0.0f;
};

TEST_P(WaterWorld, TheCarryBrakesAwayFromATargetBehindTheCarAtFullStrength) {
    start(kWaterSettings);
    Overshoot o;
    float carryAtS = -1.0f;
    Vec3 carryFrom;
    bool closing = false;
    run("turn-back", 20.0f,
        {sim::placeCar(0.0f, Vec3{52.0f, 0.0f, origin().z}, -90.0f),
         sim::carVelocity(0.5f, Vec3{12.0f, 0.0f, 0.0f})},
        {}, dt(), [&] {
            const WaterRescueState& water = processContext().session.water;
            if (carryAtS < 0.0f && water.phase == kRescueCarry) {
                carryAtS = scenarioTimeS;
                carryFrom = origin();
            }
            if (carryAtS < 0.0f || closing || water.phase != kRescueCarry) return;
            const Vec3 toTarget{water.target.x - origin().x, water.target.y - origin().y, 0.0f};
            const Vec3 away = sim::normalized(Vec3{carryFrom.x - water.target.x, carryFrom.y - water.target.y, 0.0f});
            o.awayM = std::fmax(o.awayM, dot(origin() - carryFrom, away));
            if (dot(car->velocity, toTarget) > 0.0f) {
                closing = true;
                o.turnBackS = scenarioTimeS - carryAtS;
            }
        });
    ASSERT_GT(carryAtS, 0.0f);
    EXPECT_TRUE(closing);
    std::printf("turn back at %.0f fps: %.2f m on away from the target, closing after %.2f s\n", GetParam(), o.awayM,
                o.turnBackS);
    EXPECT_TRUE(logHas("Rescued"));
    // The 6 m/s^2 the hover may push brakes 12 m/s in 2 s; before the brake
    // was held back too, the car went on about 8.5 m and took 2.2 s.
    EXPECT_LT(o.awayM, 7.0f);
    EXPECT_LT(o.turnBackS, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Fps, WaterWorld, ::testing::Values(30.0f, 60.0f, 144.0f));
INSTANTIATE_TEST_SUITE_P(Fps, TakeOver, ::testing::Values(30.0f, 60.0f, 144.0f));
INSTANTIATE_TEST_SUITE_P(Fps, WayOut, ::testing::Values(30.0f, 60.0f, 144.0f));

}  // namespace
