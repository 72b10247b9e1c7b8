// The jets, trails, lights and the blast of the real plug-in in the simulated
// game: what the world's effect record, its cars and its pedestrians show.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/native_table.h"
#include "sound/sound_cues.h"
#include "unit/flight_scenarios/scenario_support.h"

namespace {

using namespace scenario;

// Looping effects live on the player's car now.
int liveLoops(const sim::World& world, uint32_t car) {
    // An entry with handle 0 is not running, whatever car it names.
    int n = 0;
    for (const sim::LoopedEffect& e : world.loopedEffects) n += e.handle != 0 && e.car == car ? 1 : 0;
    return n;
}

// Looping effects ever started, and those not ended yet, in the record.
struct RecordCounts {
    // `live` is a part of `loops`, while one-shots are counted apart from both.
    int loops = 0;
    int live = 0;
    int oneShots = 0;
};

// Without a name it counts the whole record; with one, each entry whose name contains that text.
// The record keeps ended effects, so it also shows what started and stopped between two looks.
RecordCounts recordCounts(const sim::World& world, const char* name = nullptr) {
    RecordCounts c;
    const sim::EffectRecord& record = world.effectRecord;
    for (uint32_t i = 0; i < sim::effectEntryCount(record); ++i) {
        const sim::EffectEntry& e = sim::effectEntry(record, i);
        if (name && !sim::textContains(e.name.c_str(), name)) continue;
        if (e.end == sim::EffectEnd::OneShot) {
            ++c.oneShots;
            continue;
        }
        ++c.loops;
        c.live += e.end == sim::EffectEnd::Live ? 1 : 0;
    }
    return c;
}

void takeOff(std::vector<sim::TimelineEvent>& events) {
    tap(events, 0.5f, kKeyButton);
    tap(events, 0.75f, kKeyButton);
}

TEST_F(FlightScenario, ArmingVentsAllTenJetsWithTheirTrailsAndTheyStopWhenTheVentEnds) {
    start();  // armed on entry: 0.5 s into the vent
    // Ten jets and two trails.
    EXPECT_EQ(liveLoops(world, car->handle), 12);
    run("vent", 1.5f, {}, {});
    EXPECT_EQ(liveLoops(world, car->handle), 0);
    const RecordCounts c = recordCounts(world);
    // Still twelve after the vent has ended: no loop was started a second time along the way.
    EXPECT_EQ(c.loops, 12);
    EXPECT_EQ(c.live, 0);
    // The text includes the handle, so starting the loops in another order breaks this check as
    // well.
    EXPECT_EQ(logCount("JET+ T5 h=00002005 fx=shot_directed_steam at=(-0.800,0.900,-0.731) rot=(180.0,0.0,0.0) s=1.00 "
                       "i=0.80 why=vent"),
              1u);
}

TEST_F(FlightScenario, InFlightTheLiftJetsBurnUnderTheCar) {
    // No vent on arming, so the jets seen later come from the flight itself.
    start("[Thrusters]\nArmVentSeconds=0\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    int liftSeen = 0;
    run("lift-jets", 4.0f, events, {modeSometime("flies", kModeFlight, 0.7f, 1.2f)}, 1.0f / 60.0f, [&] {
        // The first three seconds are take-off and settling, when other numbers of jets may burn.
        if (scenarioTimeS < 3.0f) return;
        int lift = 0;
        // The effect's name and a place more than 0.6 m below the origin pick out the lift jets
        // from the other loops on the car.
        for (const sim::LoopedEffect& e : world.loopedEffects)
            lift += e.handle != 0 && e.car == car->handle && e.offset.z < -0.6f &&
                            std::string(e.name.c_str()) == "shot_directed_steam"
                        ? 1
                        : 0;
        // Keeps the highest number in one frame; exactly four then means that no frame had more
        // and at least one had them all.
        liftSeen = lift > liftSeen ? lift : liftSeen;
    });
    EXPECT_EQ(liftSeen, 4) << "T5 ... T8 hold the hover";
    EXPECT_EQ(processContext().session.effects.session.failures, 0u);
}

TEST_F(FlightScenario, ASidewaysDashLightsTheSideThrustersAndTheirSound) {
    // Aerial scheme 2 on the Trick key: a second quick press with the stick to the right dashes right.
    // The stick also turns the car, whose couple alone shows T9 at less than half.
    start("[Thrusters]\nArmVentSeconds=0\n[Pad]\nAerial=16384\n[Input]\nAerialScheme=2\n[Boost]\nTapS=0\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    tap(events, 2.0f, kKeyTrick);
    events.push_back(sim::keyDown(2.1f, kKeyRight));
    tap(events, 2.2f, kKeyTrick);
    events.push_back(sim::keyUp(2.6f, kKeyRight));
    float leftNozzle = 0.0f;  // T9 points left: it pushes the car to the right
    bool leftJet = false;
    bool lateralReason = false;
    float lateralSound = 0.0f;  // the loudest side thruster family
    run("dash", 3.2f, events, {modeSometime("flies", kModeFlight, 0.7f, 1.2f)}, 1.0f / 60.0f, [&] {
        if (scenarioTimeS < 2.2f || scenarioTimeS > 3.0f) return;
        const VehicleFrameOutcome& outcome = processContext().vehicle.outcome;
        leftNozzle = std::max(leftNozzle, outcome.jetDemands[8]);
        lateralReason = lateralReason || processContext().session.effects.jets[8].reason == kJetReasonLateral;
        for (const sim::LoopedEffect& e : world.loopedEffects)
            leftJet = leftJet || (e.handle != 0 && e.car == car->handle && e.offset.x < -0.9f);
        for (int32_t family : {kFamilyLateralLeft, kFamilyLateralRight})
            lateralSound = std::max(lateralSound, processContext().soundCues.families[family].level);
    });
    EXPECT_GT(leftNozzle, 0.95f) << "the dash to the right shows in full on T9";
    EXPECT_TRUE(leftJet) << "a jet burns on the left side thruster";
    EXPECT_TRUE(lateralReason) << "it burns for the sideways push, not only for the turn's couple";
    EXPECT_GT(lateralSound, 0.97f) << "the side thrusters are heard in full";
}

// The status file's "jets" and "jetLive" as the world saw the car in the
// frame the file was written.
struct JetCounts {
    std::string status;
    int worldLive = -1;  // jet effects (not trails) live on the car then
};

TEST_F(FlightScenario, TheStatusFileCountsTheJetsWantedAndLiveNow) {
    struct Case {
        const char* name;
        uint32_t pool;        // looping effects the game's pool holds
        const char* expected;  // the jets wanted, then those live
    };
    // The vent lit all ten before the hover; with a pool of two, two of the four lift jets run.
    const Case cases[] = {{"after the vent, hovering", 48, "\"jets\":4,"}, {"a small pool", 2, "\"jets\":4,"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        world.options.loopedEffectLimit = c.pool;
        start("[Thrusters]\nTrailEffect=\n");
        std::vector<sim::TimelineEvent> events;
        takeOff(events);
        JetCounts last;
        run("jet-counts", 5.0f, events, {modeSometime("flies", kModeFlight, 0.7f, 1.2f)}, 1.0f / 60.0f, [&] {
            const std::string status = sim::pluginOutput().status;
            if (scenarioTimeS < 3.0f || status == last.status) return;
            last.status = status;
            last.worldLive = liveLoops(world, car->handle);
        });
        ASSERT_GE(last.worldLive, 1);
        EXPECT_EQ(last.worldLive, c.pool < 4 ? static_cast<int>(c.pool) : 4);
        EXPECT_NE(last.status.find(c.expected), std::string::npos) << last.status;
        EXPECT_NE(last.status.find("\"jetLive\":" + std::to_string(last.worldLive) + ","), std::string::npos)
            << last.status;
    }
}

TEST_F(FlightScenario, WithVaporOffNoEffectIsEverStarted) {
    // A puff effect is set as well, so the empty record below covers one-shots and not only the
    // loops.
    start("[Features]\nVapor=0\n[Thrusters]\nPuffEffect=bang_dusty\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    run("no-vapor", 4.0f, events, {modeSometime("flies", kModeFlight, 0.7f, 1.2f)});
    EXPECT_EQ(sim::effectEntryCount(world.effectRecord), 0u);
}

TEST_F(FlightScenario, AFullEffectPoolIsRetriedAndNothingLeaksWhenThePlayerLeaves) {
    // Has to be set before the start, because the vent begins there and takes its effects from the
    // pool in its first frame.
    world.options.loopedEffectLimit = 3;
    start();
    run("pool-full", 1.0f, {}, {});
    const size_t fails = static_cast<size_t>(std::count_if(gLog.begin(), gLog.end(), [](const std::string& l) {
        return l.find(" FAIL h=0 fx=") != std::string::npos;
    }));
    // Seven refused jets and the trails in the first frame, tried again after 0.5 s.
    EXPECT_GE(fails, 14u);
    EXPECT_EQ(logCount("JET+ T10 FAIL h=0 fx=shot_directed_steam (game effect pool full or unknown effect; retry 0.5 s)"),
              2u);
    EXPECT_EQ(liveLoops(world, 0x101) + liveLoops(world, car->handle), 0) << "the vent is over";
    // Vent again and leave the car with the jets running.
    processContext().session.ventTimerS = 2.0f;
    // 0.3 s is well within the 2 s vent, so the three loops that found a place are still running
    // when the player leaves.
    run("pool-full-leave", 0.3f, {}, {});
    EXPECT_EQ(liveLoops(world, car->handle), 3);
    sim::unseatPed(world, sim::playerPed(world));
    // One frame is all the plug-in gets to notice that the driver is gone, drop the car and stop
    // its loops.
    frame(1.0f / 60.0f);
    EXPECT_EQ(processContext().session.car, 0u);
    EXPECT_EQ(liveLoops(world, car->handle), 0);
    EXPECT_EQ(recordCounts(world).live, 0) << "every loop the plug-in started was stopped";
    // No stop was sent for a handle that had already ended.
    EXPECT_EQ(world.effectRecord.staleStops, 0u);
    EXPECT_TRUE(logHas("JETS session: start="));
}

TEST_F(FlightScenario, AnUnknownPuffEffectIsReportedOnceAndNeverTriggered) {
    // The low speed limit lets the flying car qualify for puffs, so it is the effect's name that
    // keeps them off.
    start("[Thrusters]\nPuffEffect=smoke_big\nPuffMinSpeed=30\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    run("unknown-puff", 4.0f, events, {modeSometime("flies", kModeFlight, 0.7f, 1.2f)});
    EXPECT_EQ(logCount("PUFF off: [Thrusters] PuffEffect=smoke_big is not a verified one-shot effect: puffs off "
                       "(TRIGGER_PTFX would leak a game effect instance per call)"),
              1u);
    // Neither triggered nor refused: together with the next check this shows that the call never
    // reached the game.
    EXPECT_EQ(recordCounts(world, "smoke_big").oneShots, 0);
    EXPECT_EQ(world.effectRecord.unknownRefused, 0u) << "never even asked";
}

TEST_F(FlightScenario, AVerifiedPuffEffectDropsPuffsBehindTheFlyingCar) {
    start("[Thrusters]\nPuffEffect=ped_breath\nPuffMinSpeed=30\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    run("puffs", 4.0f, events, {modeSometime("flies", kModeFlight, 0.7f, 1.2f)});
    const int puffs = recordCounts(world, "ped_breath").oneShots;
    // Several puffs, so they keep coming during the flight and do not stop after the first.
    EXPECT_GE(puffs, 4);
    EXPECT_LE(puffs, 16) << "at most 3.56 a second for a 9 s effect, for up to three groups";
}

TEST_F(FlightScenario, TheJetsLightUpAtTenInTheEveningButNotAtNoon) {
    for (const int hour : {22, 12}) {
        SCOPED_TRACE(hour);
        // The second hour needs a new world and plug-in, but both hours share one test, so the
        // fixture is torn down and set up by hand.
        if (started) {
            TearDown();
            SetUp();
        }
        world.frame.hour = hour;
        // The game clock stands still, so the hour cannot turn during the run. Both values go in
        // after the set-up and before the start.
        world.frame.gameMinutesPerSecond = 0.0f;
        start("[Thrusters]\nLightsDaytime=0\n");
        // Two lights for ten jets: a light belongs to a group, not to a single nozzle. At noon
        // `LightsDaytime=0` leaves none.
        EXPECT_EQ(world.screen.lightCount, hour == 22 ? 2u : 0u) << "the boost and the lift groups vent";
    }
}

// ---- the blast ----

// Hovering 3 m up with parked cars and pedestrians around: one car beside
// the lift jets, one far away, a pedestrian under the jets and one far off.
class BlastInWorld : public FlightScenario {
protected:
    // The base class prepares the world first, then the bystanders are placed. Their starting
    // points are noted before anything can move them.
    void SetUp() override {
        FlightScenario::SetUp();
        near = sim::spawnCar(world, "sedan", Vec3{3.0f, -0.5f, 0.0f}, 0.0f);
        far = sim::spawnCar(world, "van", Vec3{25.0f, 0.0f, 0.0f}, 0.0f);
        under = sim::spawnPed(world, Vec3{1.5f, 0.5f, 0.0f}, 0.0f);
        away = sim::spawnPed(world, Vec3{-15.0f, 0.0f, 0.0f}, 0.0f);
        nearStart = sim::carOrigin(*near);
        farStart = sim::carOrigin(*far);
    }
    // The game calls the blast makes in the frame, as the world counted them.
    uint32_t blastCallsThisFrame() const {
        // Two sources are added up: calls counted by name, and the force calls that each car
        // counts for itself. The player's own car is left out, because the forces that fly it are
        // not the blast's.
        uint32_t calls = 0;
        for (const char* name : {"GET_CLOSEST_CAR", "GET_CLOSEST_CHAR", "GET_CHAR_COORDINATES", "SWITCH_PED_TO_RAGDOLL",
                                 "APPLY_FORCE_TO_PED", "GET_CAR_COORDINATES", "GET_CAR_MASS", "TRIGGER_PTFX"}) {
            calls += sim::callsThisFrame(world, name);
        }
        for (const sim::Car& c : world.cars)
            if (c.exists && c.handle != car->handle) calls += c.forceCallCount;
        return calls;
    }
    // Total over the whole run, again without the player's car. It can be set against the blast's
    // own total.
    uint32_t worldCarPushes() const {
        uint32_t n = 0;
        for (const sim::Car& c : world.cars)
            if (c.exists && c.handle != car->handle) n += c.forceCallsTotal;
        return n;
    }
    // No one is excluded here: every push on an existing pedestrian is taken to be the blast's.
    uint32_t worldPedPushes() const {
        uint32_t n = 0;
        for (const sim::Ped& p : world.peds) n += p.exists ? p.pushes : 0;
        return n;
    }

    sim::Car* near = nullptr;
    sim::Car* far = nullptr;
    sim::Ped* under = nullptr;
    sim::Ped* away = nullptr;
    Vec3 nearStart;
    Vec3 farStart;
};

TEST_F(BlastInWorld, HoveringPushesTheCarBesideAndKnocksOverThePedestrianUnderTheJets) {
    start("[Thrusters]\nPopEffect=\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    uint32_t mostCalls = 0;
    bool ragdolledWhileDown = false;
    // The function at the end runs once per frame, which is what a per-frame maximum needs.
    run("hover-blast", 6.0f, events, {modeSometime("flies", kModeFlight, 0.7f, 1.2f)}, 1.0f / 60.0f, [&] {
        const uint32_t calls = blastCallsThisFrame();
        mostCalls = calls > mostCalls ? calls : mostCalls;
        // Remembered once seen, since the pedestrian may be back on their feet when the run ends.
        ragdolledWhileDown = ragdolledWhileDown || sim::pedMotionOf(world, *under).down;
    });
    const Vec3 moved = sim::carOrigin(*near) - nearStart;
    // A parked car stands on its brakes: the downwash shoves it a little.
    EXPECT_GT(std::sqrt(moved.x * moved.x + moved.y * moved.y), 0.05f) << "the car beside was shoved";
    // Several pushes, not a single one: the hover lasts for many intervals.
    EXPECT_GE(near->forceCallsTotal, 5u);
    EXPECT_GT(moved.x, 0.0f) << "away from the jets";
    const Vec3 still = sim::carOrigin(*far) - farStart;
    // The far car, 25 m away, must stay where it was and must not even have been asked to move.
    EXPECT_LT(std::sqrt(dot(still, still)), 0.01f);
    EXPECT_EQ(far->forceCallsTotal, 0u);
    EXPECT_TRUE(ragdolledWhileDown);
    EXPECT_GE(sim::pedMotionOf(world, *under).falls, 1u);
    EXPECT_EQ(away->ragdolls, 0u);
    EXPECT_LE(mostCalls, 12u);
    // A lower bound as well, so that a count stuck near zero cannot pass as a kept budget.
    EXPECT_GE(mostCalls, 4u);
    char nearHex[16];
    // Eight hexadecimal digits with leading zeros, the form in which the log writes the handle.
    std::snprintf(nearHex, sizeof nearHex, "%08X", near->handle);
    EXPECT_TRUE(logHas(std::string("Blast: first car pushed: car=") + nearHex));
    EXPECT_TRUE(logHas("Blast: first pedestrian knocked over: ped="));
    EXPECT_TRUE(logHas("Blast: ground dust (bang_dusty) under the lift jets, "));
    // The blast's own totals are the world's.
    EXPECT_EQ(processContext().blast.totalCars, worldCarPushes());
    EXPECT_EQ(processContext().blast.totalPeds, worldPedPushes());
}

// The number after `"key":` inside the status file's "blast" object.
int blastMember(const char* status, const char* key) {
    const char* blast = std::strstr(status, "\"blast\":{");
    if (!blast) return -1;
    const std::string pattern = std::string("\"") + key + "\":";
    const char* at = std::strstr(blast, pattern.c_str());
    return at ? std::atoi(at + pattern.size()) : -1;
}

TEST_F(BlastInWorld, TheStatusFileCountsWhatMovedInTheLastSecondAsTheWorldSawIt) {
    start();
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    // The world's own count of pushes since the blast's current second began,
    // and over its last whole second.
    uint32_t carsSince = 0, pedsSince = 0;
    uint32_t carsLastSecond = 0, pedsLastSecond = 0;
    uint32_t pedTotal = 0;
    float windowBefore = 0.0f;
    // Starts from the writes made so far, so that only those during this run are compared.
    uint32_t writesSeen = sim::pluginOutput().statusWrites;
    int compared = 0, nonZero = 0, rollovers = 0;
    run("blast-status", 6.0f, events, {}, 1.0f / 60.0f, [&] {
        uint32_t carsThisFrame = 0;
        for (const sim::Car& c : world.cars)
            if (c.exists && c.handle != car->handle) carsThisFrame += c.forceCallCount;
        const uint32_t pedNow = worldPedPushes();
        // Pedestrians have only a running total here, so the frame's share is the difference from
        // the frame before; cars bring a count for each frame.
        const uint32_t pedsThisFrame = pedNow - pedTotal;
        pedTotal = pedNow;
        const BlastState& blast = processContext().blast;
        // The window's time only falls when it starts again, for example from 0.98 to 0. The
        // finished sums are put aside before this frame's pushes are added, because those already
        // belong to the new second.
        if (blast.windowS < windowBefore) {  // a new second began with this frame's blast step
            carsLastSecond = carsSince;
            pedsLastSecond = pedsSince;
            carsSince = pedsSince = 0;
            ++rollovers;
        }
        carsSince += carsThisFrame;
        pedsSince += pedsThisFrame;
        // Updated before the early return below, so that no restart of the window is missed.
        windowBefore = blast.windowS;
        if (sim::pluginOutput().statusWrites != writesSeen) {
            writesSeen = sim::pluginOutput().statusWrites;
            // The first restart may close a second that was only partly counted. From the second
            // one on, the stored sums cover a whole window.
            if (rollovers < 2) return;  // the world's count began within a second
            EXPECT_EQ(blastMember(sim::pluginOutput().status, "cars"), static_cast<int>(carsLastSecond));
            EXPECT_EQ(blastMember(sim::pluginOutput().status, "peds"), static_cast<int>(pedsLastSecond));
            ++compared;
            nonZero += carsLastSecond > 0 ? 1 : 0;
        }
    });
    EXPECT_GE(compared, 4);
    // Zero on both sides would agree as well, so some of the compared seconds must contain pushes.
    EXPECT_GE(nonZero, 2);
}

}  // namespace
