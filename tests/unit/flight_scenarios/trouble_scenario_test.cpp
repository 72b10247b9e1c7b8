// Out of trouble in the simulated world: a car on its roof rights itself,
// the last resort stands a stuck car upright in the game's quaternion
// convention, the water rescue carries a car out of the lake, the building
// guard stops a hover short of a building, and the unfreeze watch releases
// a car the game holds frozen.
#include "unit/flight_scenarios/scenario_support.h"

namespace {

using namespace scenario;

constexpr float kDt = 1.0f / 60.0f;

// The car laid on the flat ground at rest, turned about its own forward axis
// by rollDeg: 180 on its roof, 90 on its side (the body box is 0.6 m from its
// origin to the roof and 0.95 m to a side).
void layCar(sim::Car* car, float headingDeg, float rollDeg) {
    const sim::Quat heading = sim::headingQuat(headingDeg);
    const sim::Quat roll = sim::axisAngleQuat(Vec3{0.0f, 1.0f, 0.0f}, rollDeg * sim::kPi / 180.0f);
    Vec3 origin = sim::carOrigin(*car);
    origin.z = std::fabs(rollDeg) > 135.0f ? 0.62f : 0.97f;
    sim::placeCar(*car, origin, heading * roll);
}

class TroubleScenario : public FlightScenario {
protected:
    // The car is armed as the player enters it ([Rules] ArmedOnEnter).
    void arm() { ASSERT_TRUE(processContext().session.armed); }
};

// ---- Self-righting ----

TEST_F(TroubleScenario, ACarOnItsRoofRightsItselfAndSaysSoOnce) {
    start("[Debug]\nLog=1\n");
    arm();
    layCar(car, 0.0f, 180.0f);
    float uprightAtS = -1.0f;
    run("roof", 8.0f, {}, {}, kDt, [&] {
        if (uprightAtS < 0.0f && up().z > 0.9f && !car->inAir && scenarioTimeS > 0.5f) uprightAtS = scenarioTimeS;
    });
    EXPECT_GT(uprightAtS, 1.0f);  // not before [Flips] RightingDelay
    EXPECT_LT(uprightAtS, 5.0f);
    EXPECT_EQ(logCount("Self-righting"), 1u);
    EXPECT_TRUE(messageShown("Self-righting"));
}

// The last resort stands a stuck car upright with its heading, in the
// game's convention, and never by a quaternion it cannot trust. A car flat on
// its roof is a half turn, which looks the same in both conventions: when
// nothing settled the convention before (the car stood level facing north
// since it was entered), the convention is checked on the upright car.
class LastResort : public TroubleScenario, public ::testing::WithParamInterface<float> {};

TEST_P(LastResort, StandsAStuckCarUprightOnlyInAConventionItCanTrust) {
    struct Case {
        const char* what;
        float rollDeg;  // 90 on its side, 180 on its roof
        sim::QuaternionConvention convention;
        bool upright;
        const char* line;
    };
    const char* const done = "Self-righting: last resort SET_VEHICLE_QUATERNION (heading kept)";
    const char* const differs = "Self-righting: last resort skipped (quaternion convention differs)";
    const Case cases[] = {
        {"on its side, same", 90.0f, sim::QuaternionConvention::Same, true, done},
        {"on its side, conjugate", 90.0f, sim::QuaternionConvention::Conjugate, true, done},
        {"on its side, swapped", 90.0f, sim::QuaternionConvention::Swapped, false, differs},
        {"on its roof, same", 180.0f, sim::QuaternionConvention::Same, true, done},
        {"on its roof, conjugate", 180.0f, sim::QuaternionConvention::Conjugate, true, done},
        {"on its roof, swapped", 180.0f, sim::QuaternionConvention::Swapped, false, differs},
    };
    const float dt = 1.0f / GetParam();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        world.options.quaternion = c.convention;
        // No pop and no couple: the righting cannot turn the car, and times out.
        start("[Debug]\nLog=1\n[Flips]\nRightingUpDv=0\nRightingTimeout=1\n[Flight]\nAttKp=0\nAttKd=0\n");
        arm();
        // Swapped components are told apart from a level car already.
        if (c.upright) {
            ASSERT_EQ(processContext().session.quaternion.convention, kConventionUnconfirmed);
        }
        layCar(car, 35.0f, c.rollDeg);
        const float headingBefore = sim::headingOf(*car);
        run("stuck", 5.0f, {}, {}, dt);
        EXPECT_FALSE(logHas("last resort skipped (quaternion convention not confirmed yet)"));
        if (c.upright) {
            EXPECT_EQ(logCount(c.line), 1u);
            EXPECT_EQ(logHas("quaternion convention undecided on the roof"), c.rollDeg > 135.0f);
            EXPECT_GT(up().z, 0.99f);
            EXPECT_NEAR(std::remainder(sim::headingOf(*car) - headingBefore, 360.0f), 0.0f, 1.0f);
            EXPECT_EQ(processContext().session.quaternion.convention,
                      c.convention == sim::QuaternionConvention::Same ? kConventionSame : kConventionConjugate);
        } else {
            EXPECT_GE(logCount(c.line), 1u);  // each timed-out attempt says why
            EXPECT_LT(up().z, 0.5f);  // never turned over by a quaternion it cannot trust
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fps, LastResort, ::testing::Values(30.0f, 60.0f, 144.0f));

// ---- Water rescue ----

TEST_F(TroubleScenario, ACarDrivenIntoTheLakeIsCarriedToDryGroundAndSetDown) {
    start("[Debug]\nLog=1\n");
    arm();
    std::vector<sim::TimelineEvent> events;
    // Heading east toward the lake's west shore at x 60, at 12 m/s.
    events.push_back(sim::placeCar(0.0f, Vec3{52.0f, 0.0f, origin().z}, -90.0f));
    events.push_back({0.0f, sim::EventKind::CarVelocity, 0, 0, 12.0f, 0.0f, 0.0f, 0.0f});
    bool wasInWater = false;
    float lastDryAtS = -1.0f;
    const sim::ScenarioCheck carried{"the status file shows the carry", sim::CheckSubject::StatusText,
                                     sim::CheckWhen::Sometime, 0.0f, 30.0f, 0, 0, 0, "\"phase\":\"CARRY\""};
    run("lake", 30.0f, events, {carried}, kDt, [&] {
        wasInWater |= car->inWater;
        if (!car->inWater) lastDryAtS = scenarioTimeS;
    });
    EXPECT_TRUE(wasInWater);
    EXPECT_TRUE(logHas("Water rescue: lifting out"));
    EXPECT_TRUE(logHas("Rescued"));
    // On dry ground, on its wheels, engine on, and not drowned.
    float water = 0.0f;
    const Vec3 at = origin();
    EXPECT_FALSE(sim::waterSurface(world.terrain, at.x, at.y, &water) && water > at.z - 1.0f);
    EXPECT_FALSE(car->inWater);
    EXPECT_GT(up().z, 0.9f);
    EXPECT_TRUE(car->engineOn);
    EXPECT_FALSE(car->drowned);
}

TEST_F(TroubleScenario, OnOpenSeaWithNoDryGroundThePlayerFlies) {
    sim::resetWorld(world);
    sim::addWater(world.terrain, sim::WaterArea{-3000.0f, 3000.0f, -3000.0f, 3000.0f, 0.0f, -30.0f});
    car = sim::spawnPlayerInCar(world, "skyvette", Vec3{0.0f, 0.0f, 0.0f}, 0.0f);
    start("[Debug]\nLog=1\n");
    arm();
    run("open-sea", 12.0f, {}, {modeSometime("flies", kModeFlight, 0.5f, 12.0f)});
    EXPECT_TRUE(logHas("No dry ground in reach: you fly"));
    EXPECT_FALSE(car->drowned);
}

TEST_F(TroubleScenario, AMissionCarOnlyFloatsAndMayDrown) {
    car->missionCar = true;
    start("[Debug]\nLog=1\n");
    arm();
    std::vector<sim::TimelineEvent> events;
    events.push_back(sim::placeCar(0.0f, Vec3{100.0f, 0.0f, 1.0f}, 0.0f));
    run("mission-lake", 4.0f, events, {});
    EXPECT_TRUE(logHas("Mission car: tap the Skyvette button within 5 s"));
    EXPECT_FALSE(logHas("Water rescue: lifting out"));
    EXPECT_TRUE(car->allowedToDrown);
}

// ---- Building proximity guard ----

class GuardScenario : public TroubleScenario {
protected:
    // Flies up beside the building (east face at x -20), holds the hover and
    // is pushed at `drift` [m/s, world]; returns the closest the car's origin
    // came to the face and how far it travelled along y.
    void hoverAndDrift(const Vec3& from, const Vec3& drift, float* closest, float* alongY) {
        std::vector<sim::TimelineEvent> events;
        events.push_back(sim::placeCar(0.0f, from, 90.0f));
        tap(events, 0.2f, kKeyButton);  // a double tap: flight
        tap(events, 0.4f, kKeyButton);
        events.push_back(sim::keyDown(1.5f, kKeyHover));
        events.push_back({2.5f, sim::EventKind::CarVelocity, 0, 0, drift.x, drift.y, 0.0f, 0.0f});
        events.push_back(sim::keyUp(7.0f, kKeyHover));
        *closest = 1e9f;
        float startY = 0.0f;
        run("hover-by-building", 7.0f, events, {modeSometime("flying", kModeFlight, 1.0f, 2.5f)}, kDt, [&] {
            if (at(2.5f)) startY = origin().y;
            if (scenarioTimeS > 2.5f) {
                *closest = std::fmin(*closest, origin().x + 20.0f);
                *alongY = origin().y - startY;
            }
        });
    }
};

TEST_F(GuardScenario, AHoverDriftingTowardTheBuildingStopsShortOfIt) {
    float closestOn = 0.0f, closestOff = 0.0f, along = 0.0f;
    start();
    arm();
    hoverAndDrift(Vec3{-14.0f, 0.0f, 6.0f}, Vec3{-6.0f, 0.0f, 0.0f}, &closestOn, &along);
    EXPECT_GT(closestOn, 2.6f);  // the forward box begins 2.6 m ahead of the origin
    TearDown();
    SetUp();
    start("[Obstacle]\nBuildingProximity=0\n");
    arm();
    hoverAndDrift(Vec3{-14.0f, 0.0f, 6.0f}, Vec3{-6.0f, 0.0f, 0.0f}, &closestOff, &along);
    EXPECT_LT(closestOff, closestOn - 0.5f);
}

TEST_F(GuardScenario, AHoverDriftingAlongTheFacadeIsNotStopped) {
    float closestOn = 0.0f, alongOn = 0.0f, closestOff = 0.0f, alongOff = 0.0f;
    start();
    arm();
    hoverAndDrift(Vec3{-16.0f, -30.0f, 6.0f}, Vec3{0.0f, 6.0f, 0.0f}, &closestOn, &alongOn);
    TearDown();
    SetUp();
    start("[Obstacle]\nBuildingProximity=0\n");
    arm();
    hoverAndDrift(Vec3{-16.0f, -30.0f, 6.0f}, Vec3{0.0f, 6.0f, 0.0f}, &closestOff, &alongOff);
    EXPECT_NEAR(alongOn, alongOff, 0.05f * std::fabs(alongOff) + 0.05f);
}

// ---- Unfreeze ----

TEST_F(TroubleScenario, AFrozenCarThatIsPushedIsReleasedOnlyWithTheKeyOn) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "Unfreeze=1" : "Unfreeze=0");
        TearDown();
        SetUp();
        start(std::string("[Debug]\nLog=1\n[Rules]\nUnfreeze=") + (enabled ? "1" : "0") + "\n");
        arm();
        std::vector<sim::TimelineEvent> events;
        events.push_back({0.1f, sim::EventKind::FreezeCar, 0, 1, 0, 0, 0, 0});
        // A hop asks the frozen car to go up.
        tap(events, 0.5f, kKeyButton);
        run("frozen", 3.5f, events, {});
        EXPECT_EQ(car->frozen, !enabled);
        EXPECT_EQ(logHas("and the car did not move: FREEZE_CAR_POSITION false"), enabled);
    }
}

TEST_F(TroubleScenario, AMissionEndReleasesTheCarAtOnce) {
    start("[Debug]\nLog=1\n[Rules]\nUnfreeze=1\nAllowInMissions=1\n");
    arm();
    std::vector<sim::TimelineEvent> events;
    events.push_back(sim::worldFlag(0.1f, sim::EventKind::MissionFlag, true));
    events.push_back({0.5f, sim::EventKind::FreezeCar, 0, 1, 0, 0, 0, 0});
    events.push_back(sim::worldFlag(1.0f, sim::EventKind::MissionFlag, false));
    run("mission-end", 1.2f, events, {logged("released", "Unfreeze: mission ended with the player in the car, FREEZE_CAR_POSITION false", 1.0f, 1.05f)});
    EXPECT_FALSE(car->frozen);
}

}  // namespace
