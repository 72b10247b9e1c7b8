// The blast over a small world of cars and pedestrians at fixed places: which
// points it probes, how hard it pushes with distance and mass, its interval,
// and its budget of game calls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/blast.h"

namespace {

// Frame counts in the tests below rest on this step: 29 frames are 0.4833 s, just short of a 0.5 s
// interval, and 61 frames are just over a second.
constexpr float kDt = 1.0f / 60.0f;

struct Thing {
    Thing(uint32_t h, Vec3 p, float mass = 1500.0f) : handle(h), position(p), massKg(mass) {}
    uint32_t handle;
    Vec3 position;
    float massKg;
    Vec3 pushed;     // sum of the changes received
    int ragdolls = 0;
};

// The blast's game: the nearest car or pedestrian within a radius, every
// call counted, the probe points kept.
struct BlastGame {
    std::vector<Thing> cars;
    std::vector<Thing> peds;
    // Each callback raises this once, so its growth over one step is the number of game calls that
    // step made.
    int calls = 0;
    std::vector<Vec3> carProbes;
    std::vector<float> carProbeRadii;
    // One entry per car probe: 69 when the probe came with the mission argument set, 71 when not.
    std::vector<int> carFlags;
    int dust = 0;

    static BlastGame& of(void* c) { return *static_cast<BlastGame*>(c); }
    // The limit shrinks to the best distance so far. A thing exactly at the radius still counts,
    // and of two equally near ones the later in the list wins. Null means nobody is in reach,
    // which the callbacks turn into handle 0, so no thing here may have handle 0.
    static Thing* nearest(std::vector<Thing>& things, const Vec3& at, float radius) {
        Thing* best = nullptr;
        float bestD = radius;
        for (Thing& t : things) {
            const float d = vectorLengthOf(t.position - at);
            if (d <= bestD) {
                bestD = d;
                best = &t;
            }
        }
        return best;
    }
    static float vectorLengthOf(const Vec3& v) { return std::sqrt(dot(v, v)); }
    // The pointer goes into the vector and holds only until the vector grows, so the callbacks use
    // it at once and keep nothing.
    Thing* find(std::vector<Thing>& things, uint32_t handle) {
        for (Thing& t : things)
            if (t.handle == handle) return &t;
        return nullptr;
    }

    // The callbacks capture nothing and reach this object through the context pointer. The table
    // must therefore not outlive the game it came from; `step` builds a new one for each call.
    BlastWorld world() {
        BlastWorld w;
        w.context = this;
        w.closestCar = [](void* c, const Vec3& at, float radius, bool mission) -> uint32_t {
            BlastGame& g = of(c);
            ++g.calls;
            g.carProbes.push_back(at);
            g.carProbeRadii.push_back(radius);
            g.carFlags.push_back(mission ? 69 : 71);
            Thing* t = nearest(g.cars, at, radius);
            return t ? t->handle : 0;
        };
        w.closestPed = [](void* c, const Vec3& at, float radius) -> uint32_t {
            BlastGame& g = of(c);
            ++g.calls;
            Thing* t = nearest(g.peds, at, radius);
            return t ? t->handle : 0;
        };
        w.carPosition = [](void* c, uint32_t h) {
            BlastGame& g = of(c);
            ++g.calls;
            Thing* t = g.find(g.cars, h);
            return t ? t->position : Vec3{};
        };
        w.pedPosition = [](void* c, uint32_t h) {
            BlastGame& g = of(c);
            ++g.calls;
            Thing* t = g.find(g.peds, h);
            return t ? t->position : Vec3{};
        };
        w.carMass = [](void* c, uint32_t h) {
            BlastGame& g = of(c);
            ++g.calls;
            Thing* t = g.find(g.cars, h);
            return t ? t->massKg : 0.0f;
        };
        w.pushCar = [](void* c, uint32_t h, const Vec3& v) {
            BlastGame& g = of(c);
            ++g.calls;
            // Pushes add up over the steps. A test that wants the change of one later blast has to
            // subtract the sum from before it.
            if (Thing* t = g.find(g.cars, h)) t->pushed += v;
        };
        w.ragdoll = [](void* c, uint32_t h) {
            BlastGame& g = of(c);
            ++g.calls;
            if (Thing* t = g.find(g.peds, h)) ++t->ragdolls;
        };
        w.pushPed = [](void* c, uint32_t h, const Vec3& v) {
            BlastGame& g = of(c);
            ++g.calls;
            if (Thing* t = g.find(g.peds, h)) t->pushed += v;
        };
        w.triggerDust = [](void* c, const char*, const Vec3&) {
            BlastGame& g = of(c);
            ++g.calls;
            ++g.dust;
            return true;
        };
        return w;
    }
};

// The player's car at (0, 0, 1) facing +y: the boost jets blow back along -y,
// the lift jets down.
class Blast : public ::testing::Test {
protected:
    // The input keeps a pointer to the fixture's settings, so a test can change `settings`
    // afterwards and the next step works with the new values.
    void SetUp() override {
        verifyBlastSettings(state, settings, log);
        in.settings = &settings;
        in.dt = kDt;
        in.carValid = true;
        in.position = {0, 0, 1};
        in.allowed = true;
        in.nativesResolved = true;
        in.massLookups = true;
        in.dustAllowed = true;
        in.dustByMode = true;
        in.playerCar = 1;
        in.playerCharacter = 2;
    }
    // Sets jets 0 to 3 and leaves the others as they were. A demand of 0 takes the boost jets out
    // again.
    void boost(float demand) {
        for (int n = 0; n < 4; ++n) in.demands[n] = {demand, kJetReasonBoost};
    }
    // Sets jets 4 to 7 and puts valid ground at the given height, because a lift ray is measured
    // down to the ground. Both stay set for the rest of the test.
    void lift(float demand, float groundZ = 0.0f) {
        for (int n = 4; n < 8; ++n) in.demands[n] = {demand, kJetReasonLift};
        in.groundValid = true;
        in.groundZ = groundZ;
    }
    // Runs one frame and returns how many game calls it made. The tests read 0 as "no blast in
    // this frame".
    int step(float dt = kDt) {
        in.dt = dt;
        const int before = game.calls;
        blastStep(state, in, game.world(), outcome, log);
        return game.calls - before;
    }

    Settings settings;
    BlastState state;
    BlastFrameInput in;
    BlastGame game;
    EffectLog log;
    VehicleFrameOutcome outcome;
};

// The samples lie 2, 5 and 9 m along the jet, and those beyond the range are dropped: 6 m keeps 2
// and 5. The probe widens with distance, for example 1.5 + 0.25 * 5 = 2.75 m at y = -2.1404 - 5 =
// -7.1404.
TEST_F(Blast, TheRangeDecidesWhichSamplesAlongTheJetAreProbed) {
    struct {
        float range;
        std::vector<float> distances;
    } cases[] = {{10.0f, {2, 5, 9}}, {6.0f, {2, 5}}, {4.0f, {2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        settings.blast.range = c.range;
        game = BlastGame{};
        // A fresh state makes each case a first blast, which fires at once instead of waiting for
        // the interval to pass.
        state = BlastState{};
        settings.blast.pedStrength = 0.0f;
        boost(1.0f);
        step();
        // Stops here on a wrong count, since the loop below reads the probes by index.
        ASSERT_EQ(game.carProbes.size(), c.distances.size());
        for (size_t i = 0; i < c.distances.size(); ++i) {
            // The boost ray starts at the mean boost nozzle, 2.14 m behind the origin.
            EXPECT_NEAR(game.carProbes[i].y, -2.1404f - c.distances[i], 0.01f);
            EXPECT_NEAR(game.carProbeRadii[i], 1.5f + 0.25f * c.distances[i], 1e-4f);
        }
    }
}

TEST_F(Blast, ALiftJetTooHighAboveTheGroundGivesNoRay) {
    settings.blast.range = 10.0f;
    // The nozzles are about 0.45 m below the origin, so the ground is 12 - 0.45 = 11.55 m away,
    // beyond the 10 m range.
    in.position = {0, 0, 12.0f};
    lift(1.0f);
    EXPECT_EQ(buildBlastRays(state, in), 0);
    in.position = {0, 0, 5.0f};
    // Four lift jets at full demand come together in one ray, which ends on the ground 5 - 0.4521
    // = 4.5479 m below.
    ASSERT_EQ(buildBlastRays(state, in), 1);
    EXPECT_TRUE(state.rays[0].groundHit);
    EXPECT_NEAR(state.rays[0].groundDistanceM, 5.0f - 0.4521f, 0.01f);
    EXPECT_FLOAT_EQ(state.rays[0].weight, 1.2f);
}

TEST_F(Blast, ItFiresOncePerIntervalWithTheRealTimeAsItsStep) {
    settings.blast.interval = 0.5f;
    settings.blast.carStrength = 2.0f;  // below the 3 m/s cap
    settings.blast.pedStrength = 0.0f;
    // About 2 m behind the nozzles the first push is near 0.5 * 2 * 0.8 * 1.03 = 0.82 m/s and the
    // second near 1.13 m/s. Both stay under the cap, so their ratio shows the time step alone.
    game.cars.emplace_back(10, Vec3{0, -4.1404f, 1});
    boost(1.0f);
    step();  // the first blast after an idle time takes the interval as its step
    const float first = std::sqrt(dot(game.cars[0].pushed, game.cars[0].pushed));
    EXPECT_GT(first, 0.0f);
    int frames = 0;
    int blasts = 0;
    while (frames < 29) {
        // One more than zero calls counts as a blast, whatever the calls were for.
        blasts += step() > 0 ? 1 : 0;
        ++frames;
    }
    EXPECT_EQ(blasts, 0) << "0.4833 s after the first: not yet";
    state.masses[0] = BlastMassEntry{};  // the mass is asked again; the push is what counts here
    const Vec3 before = game.cars[0].pushed;
    // 29 frames and this long one make 0.6833 s since the first blast, so the push should be
    // 0.6833 / 0.5 = 1.37 times the first.
    EXPECT_GT(step(0.2f), 0) << "0.68 s after the first";
    const Vec3 second = game.cars[0].pushed - before;
    // The step is the real 0.68 s (below 2e = 1 s), not the interval.
    EXPECT_NEAR(std::sqrt(dot(second, second)) / first, (29 * kDt + 0.2f) / 0.5f, 0.02f);
}

// Two blasts with an idle frame between them: the car must get the same change from the second as
// from the first.
TEST_F(Blast, AfterAnIdleFrameTheStepIsTheIntervalAgain) {
    settings.blast.interval = 0.5f;
    settings.blast.pedStrength = 0.0f;
    game.cars.emplace_back(10, Vec3{0, -4.1404f, 1});
    boost(1.0f);
    step();
    const float first = std::sqrt(dot(game.cars[0].pushed, game.cars[0].pushed));
    boost(0.0f);
    // No jet has any demand in this frame, so the time passes without a blast to spend it on.
    step(0.9f);  // idle: no ray
    boost(1.0f);
    state.masses[0] = BlastMassEntry{};
    const Vec3 before = game.cars[0].pushed;
    step(kDt);
    const Vec3 second = game.cars[0].pushed - before;
    EXPECT_NEAR(std::sqrt(dot(second, second)), first, 1e-3f);
}

// One car and the size of the velocity change that a single blast should give it; 0 stands for a
// car that is not pushed.
struct PushCase {
    const char* name;
    Vec3 carAt;
    float massKg;
    float expectedMps;  // |change|
};

TEST_F(Blast, CarsArePushedLessWithDistanceAndMass) {
    // Boost demand 1, Interval 0.15, CarStrength 18: S = 0.15 * 18 * (1 - D / 10).
    // On the ray's axis v = (0, -1, 0.25) * 1, |v| = 1.0308.
    const float y0 = -2.1404f;
    const float v = std::sqrt(1.0f + 0.0625f);
    // The strength before distance is 0.15 * 18 = 2.7. That gives 2.7 * 0.8 * 1.0308 = 2.23 m/s at
    // 2 m and 0.28 m/s at 9 m, and 0.14 m/s for 3000 kg, as 1500 kg is the mass with factor 1.
    // Taken at its word, a 20 kg answer would make the push 75 times as large.
    const PushCase cases[] = {
        {"2 m along the jet: 0.8 of the strength", {0, y0 - 2, 0.984f}, 1500.0f, 0.15f * 18 * 0.8f * v},
        {"9 m along the jet: 0.1", {0, y0 - 9, 0.984f}, 1500.0f, 0.15f * 18 * 0.1f * v},
        {"twice as heavy: half", {0, y0 - 9, 0.984f}, 3000.0f, 0.5f * 0.15f * 18 * 0.1f * v},
        {"a 20 kg answer counts as 1500 kg", {0, y0 - 9, 0.984f}, 20.0f, 0.15f * 18 * 0.1f * v},
        {"less than 0.5 m along the jet: left alone", {0, y0 - 0.3f, 0.984f}, 1500.0f, 0.0f},
        {"in front of the car: left alone", {0, 3.0f, 1}, 1500.0f, 0.0f},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        game = BlastGame{};
        // The same handle returns with another mass in the next case, so the masses remembered in
        // the state have to go as well.
        state = BlastState{};
        settings.blast.pedStrength = 0.0f;
        game.cars.emplace_back(10, c.carAt, c.massKg);
        boost(1.0f);
        // Just one step, so the sum of the pushes is the change from one blast.
        step();
        const Vec3 p = game.cars[0].pushed;
        EXPECT_NEAR(std::sqrt(dot(p, p)), c.expectedMps, 0.02f);
    }
}

// Being knocked over and a change of at least 0.8 m/s go together. The first two cases differ in
// strength alone, the first and third in place alone.
TEST_F(Blast, PedestriansAreKnockedOverOnlyByAStrongEnoughPush) {
    struct {
        const char* name;
        float pedStrength;
        Vec3 at;
        bool knocked;
    } cases[] = {
        {"near the jet", 20.0f, {0, -4.1404f, 1.4f}, true},
        {"too weak a push", 2.0f, {0, -4.1404f, 1.4f}, false},
        {"beside the car", 20.0f, {6, 0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game = BlastGame{};
        state = BlastState{};
        settings.blast.pedStrength = c.pedStrength;
        game.peds.emplace_back(20, c.at);
        boost(1.0f);
        step();
        EXPECT_EQ(game.peds[0].ragdolls, c.knocked ? 1 : 0);
        const Vec3 p = game.peds[0].pushed;
        // Checked in both directions: whoever fell got at least 0.8 m/s, and whoever stayed up got
        // less, or nothing.
        EXPECT_EQ(std::sqrt(dot(p, p)) >= 0.8f, c.knocked);
    }
}

TEST_F(Blast, UnderTheLiftJetsPedestriansWithinFiveMetresOfTheGroundPointGoOver) {
    struct {
        float x;
        bool knocked;
    } cases[] = {{1.0f, true}, {2.5f, true}, {5.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        game = BlastGame{};
        state = BlastState{};
        // The verification works on the state too, so the fresh state of each case needs it again;
        // `SetUp` ran it on the state just replaced.
        verifyBlastSettings(state, settings, log);
        in.position = {0, 0, 3.0f};
        lift(1.0f);
        // The ground point is below the mean lift nozzle, 0.51 m behind the origin.
        game.peds.emplace_back(20, Vec3{c.x, -0.51f, 0.0f});
        step();
        EXPECT_EQ(game.peds[0].ragdolls, c.knocked ? 1 : 0);
        if (c.knocked) {
            EXPECT_GT(game.peds[0].pushed.x, 0.0f) << "pushed away from the ground point";
        }
    }
    // The game is now that of the last case, in which the pedestrian 5.5 m away stays up: dust
    // rises even when nobody is knocked over.
    EXPECT_EQ(game.dust, 1) << "dust under the lift jets";
}

// In a mission the car is still pushed, by way of a probe with the mission argument set, while the
// pedestrian beside it stays untouched until `inMissions` is on.
TEST_F(Blast, InAMissionPedestriansAreLeftAloneUnlessAsked) {
    in.inMission = true;
    game.cars.emplace_back(10, Vec3{0, -4.1404f, 1});
    game.peds.emplace_back(20, Vec3{0.5f, -4.1404f, 1.4f});
    boost(1.0f);
    step();
    EXPECT_EQ(game.peds[0].ragdolls, 0);
    EXPECT_GT(game.cars[0].pushed.y, 0.0f - 10.0f);
    EXPECT_LT(game.cars[0].pushed.y, 0.0f);
    ASSERT_FALSE(game.carFlags.empty());
    EXPECT_EQ(game.carFlags[0], 69);
    settings.blast.inMissions = true;
    // The time since the last blast is put far past the interval and the count of seen pedestrians
    // back to none, so the next step can fire and take this pedestrian.
    state.sinceLastS = 60.0f;
    state.seenPedCount = 0;
    step(1.0f);
    EXPECT_EQ(game.peds[0].ragdolls, 1);
}

TEST_F(Blast, OneBlastMakesAtMostTwelveGameCallsAndPushesNoOneTwice) {
    // A crowd everywhere along every jet.
    uint32_t handle = 100;
    // Ten rows from y = -12 to 1.5 with four places each make 40 cars and 40 pedestrians. One
    // counter numbers both, so no handle occurs twice.
    for (float y = -12.0f; y <= 2.0f; y += 1.5f)
        for (float x = -3.0f; x <= 3.0f; x += 2.0f) {
            game.cars.emplace_back(handle++, Vec3{x, y, 0.5f});
            game.peds.emplace_back(handle++, Vec3{x + 0.5f, y, 1.2f});
        }
    in.position = {0, 0, 2.0f};
    boost(1.0f);
    lift(1.0f);
    // With the lateral jets added, the boost, lift and lateral groups all compete for the same
    // budget of calls.
    for (int n = 8; n < 10; ++n) in.demands[n] = {1.0f, kJetReasonLateral};
    int most = 0;
    // 240 frames are 4 s, which leaves room for at most three falls 1.5 s apart: at 0, 1.5 and 3
    // s.
    for (int i = 0; i < 240; ++i) {
        const int calls = step();
        most = calls > most ? calls : most;
    }
    EXPECT_LE(most, 12);
    // The lower bound shows that the crowd really strains the budget; with few calls made, the
    // limit of twelve would prove little.
    EXPECT_GT(most, 6);
    EXPECT_EQ(state.maxCalls, most);
    for (const Thing& ped : game.peds) EXPECT_LE(ped.ragdolls, 3) << "not switched again within 1.5 s";
}

TEST_F(Blast, TheFramesPushesAreHandedToTheSoundCuesAsImpacts) {
    game.cars.emplace_back(10, Vec3{0, -4.2f, 1.0f});
    game.peds.emplace_back(30, Vec3{0.6f, -4.1404f, 1.4f});
    boost(1.0f);
    step();
    // The car's impact comes first and the pedestrian's second, and the checks below read them by
    // that index.
    ASSERT_EQ(outcome.blastImpactCount, 2) << "one car and one pedestrian pushed";
    EXPECT_FALSE(outcome.blastImpacts[0].pedestrian);
    EXPECT_NEAR(outcome.blastImpacts[0].position.y, -4.2f, 1e-4f);
    const Vec3 pushed = game.cars[0].pushed;
    // The strength handed on is the size of the change the game received.
    EXPECT_NEAR(outcome.blastImpacts[0].strengthMps, std::sqrt(dot(pushed, pushed)), 1e-4f);
    EXPECT_TRUE(outcome.blastImpacts[1].pedestrian);
    step();  // no blast in this frame: its impacts are cleared
    EXPECT_EQ(outcome.blastImpactCount, 0);
}

TEST_F(Blast, TheWindowCountsBecomeTheLastSecondsCounts) {
    game.cars.emplace_back(10, Vec3{0, -4.1404f, 1});
    boost(1.0f);
    // An interval of 0.15 s is nine frames, so a second of 60 frames holds at least six blasts,
    // each pushing the one car. The extra frame closes the second.
    for (int i = 0; i < 61; ++i) step();
    EXPECT_EQ(state.lastSecondCars, static_cast<int32_t>(state.totalCars));
    EXPECT_GE(state.lastSecondCars, 6);
    resetBlast(state);
    EXPECT_EQ(state.lastSecondCars, 0);
    EXPECT_TRUE(state.idle);
}

// A car stands in the jet at full demand, so a blast would have someone to push; each case then
// takes away one condition.
TEST_F(Blast, NothingHappensWhenTheBlastMayNotAct) {
    game.cars.emplace_back(10, Vec3{0, -4.1404f, 1});
    boost(1.0f);
    const struct {
        const char* name;
        void (*change)(BlastFrameInput&, Settings&);
    } cases[] = {
        {"not allowed", [](BlastFrameInput& i, Settings&) { i.allowed = false; }},
        {"natives not resolved", [](BlastFrameInput& i, Settings&) { i.nativesResolved = false; }},
        {"blast off", [](BlastFrameInput&, Settings& s) { s.blast.enabled = false; }},
        {"no car sample", [](BlastFrameInput& i, Settings&) { i.carValid = false; }},
        {"no strength", [](BlastFrameInput&, Settings& s) { s.blast.carStrength = 0.0f; s.blast.pedStrength = 0.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlastFrameInput saved = in;
        const Settings savedSettings = settings;
        c.change(in, settings);
        game.calls = 0;
        // 30 frames are 0.5 s, more than three intervals of 0.15 s, so a blast that was merely
        // waiting would show up.
        for (int i = 0; i < 30; ++i) step();
        EXPECT_EQ(game.calls, 0);
        EXPECT_TRUE(state.idle);
        in = saved;
        // The input points to this same object, so copying the old values back is enough to undo
        // the case.
        settings = savedSettings;
    }
}

}  // namespace
