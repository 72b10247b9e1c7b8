// Hops, flight starts, climbing and descending, boost and burst, the drop
// with its catch, and the landings, played on the keyboard in the simulated
// world.
#include "unit/flight_scenarios/scenario_support.h"

namespace {

using namespace scenario;

TEST_F(FlightScenario, ATapHopsAndTheCarLandsBack) {
    start();
    std::vector<sim::TimelineEvent> events;
    tap(events, 0.5f, kKeyButton);
    float peak = 0.0f;
    const float startZ = origin().z;
    run("hop", 3.0f, events,
        {modeSometime("hops", kModeHop, 0.5f, 0.8f), logged("logs the hop", "Hop"),
         modeAtEnd("back on the ground", kModeGround), logged("logs the landing", "Landed")},
        1.0f / 60.0f, [&] { peak = std::fmax(peak, origin().z - startZ); });
    EXPECT_NEAR(peak, 3.0f, 0.2f);  // UpDv 7.5 m/s: 2.87 m, plus the frame's gravity at 60 fps
}

TEST_F(FlightScenario, AChargedJumpGoesHigherTheLongerTheButtonIsHeld) {
    float peaks[2] = {};
    const float holds[2] = {0.1f, 1.2f};
    for (int i = 0; i < 2; ++i) {
        if (i > 0) {
            TearDown();
            SetUp();
        }
        start("[Hop]\nChargeMs=1000\nMinUpDv=4\n");
        std::vector<sim::TimelineEvent> events;
        tap(events, 0.5f, kKeyButton, holds[i]);
        const float startZ = origin().z;
        run(i == 0 ? "charged-jump-short" : "charged-jump-long", 4.0f, events,
            {modeSometime("hops", kModeHop, 0.5f, 2.0f), modeAtEnd("lands", kModeGround)}, 1.0f / 60.0f,
            [&] { peaks[i] = std::fmax(peaks[i], origin().z - startZ); });
    }
    // A 0.1 s hold charges 10 %: about 4.35 m/s; held past the charge time: 7.5 m/s.
    EXPECT_LT(peaks[0], 1.5f);
    EXPECT_NEAR(peaks[1], 3.0f, 0.25f);
}

TEST_F(FlightScenario, ADoubleTapFromAStandstillFliesAndHoldsAboveTheStart) {
    start();
    std::vector<sim::TimelineEvent> events;
    tap(events, 0.5f, kKeyButton);
    tap(events, 0.75f, kKeyButton);
    run("double-tap", 8.0f, events,
        {modeSometime("flies", kModeFlight, 0.7f, 1.0f), logged("logs flight on", "Flight ON"),
         messageOnScreen("says how to drop", "Flight ON - double tap to DROP"),
         heightAlways("holds", 6.0f, 8.0f, 2.3f, 3.3f), modeAtEnd("still flying", kModeFlight)});
    // The first tap hops; the flight holds the top of that hop's rise,
    // about 2.9 m above the start.
    EXPECT_NEAR(flight().holdAltitude - (origin().z - 0.0f), 0.0f, 0.15f);
}

TEST_F(FlightScenario, AFlightStartedOnTheGroundHolds2Point5MetresUp) {
    // Without a hop (UpDv 0) the double tap starts flight from the standstill.
    // The fans' downforce would press the standing car lower than the ride
    // height the hold is measured from.
    start("[Hop]\nUpDv=0\nForwardDv=0\n[Features]\nDownforce=0\n");
    std::vector<sim::TimelineEvent> events;
    tap(events, 0.5f, kKeyButton);
    tap(events, 0.75f, kKeyButton);
    run("double-tap-standstill", 8.0f, events,
        {modeSometime("flies", kModeFlight, 0.7f, 1.0f), heightAlways("holds 2.5 m", 6.0f, 8.0f, 2.4f, 2.65f)});
}

}  // namespace

namespace {

using namespace scenario;

// Flying 3 m up after a double tap at 0.5 s, from about 1.5 s on.
void takeOff(std::vector<sim::TimelineEvent>& events) {
    tap(events, 0.5f, kKeyButton);
    tap(events, 0.75f, kKeyButton);
}

TEST_F(FlightScenario, TheClimbTriggerClimbsTheDescendTriggerSinksAndTheHoldCatchesUp) {
    start();
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    events.push_back(sim::keyDown(3.0f, kKeyThrottle));
    events.push_back(sim::keyUp(4.0f, kKeyThrottle));
    events.push_back(sim::keyDown(8.0f, kKeyBrake));
    events.push_back(sim::keyUp(8.5f, kKeyBrake));
    float climbPeak = 0.0f;
    float sinkPeak = 0.0f;
    float heldAfterClimb = 0.0f;
    run("climb-descend", 12.0f, events,
        {modeSometime("flies", kModeFlight, 0.7f, 1.0f), modeAtEnd("still flying", kModeFlight)}, 1.0f / 60.0f,
        [&] {
            const float vz = car->velocity.z;
            climbPeak = std::fmax(climbPeak, vz);
            sinkPeak = std::fmin(sinkPeak, vz);
            if (at(7.5f)) heldAfterClimb = origin().z;
        });
    // Full climb trigger: [Flight] ClimbSpeed 8 m/s; full descend: [Flight] DescendSpeed 8 m/s.
    EXPECT_GT(climbPeak, 6.0f);
    EXPECT_LT(sinkPeak, -4.0f);
    // The hold captured the height where the climb died out and kept it.
    EXPECT_GT(heldAfterClimb, 8.0f);
    EXPECT_NEAR(flight().holdAltitude, origin().z, 0.3f);
    EXPECT_LT(origin().z, heldAfterClimb - 1.5f);
}

TEST_F(FlightScenario, BoostAcceleratesAndABurstClimbs) {
    // The aerial scheme 3 holds the boost on the Trick key (R).
    start("[Pad]\nAerial=4096\n[Input]\nAerialScheme=3\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    events.push_back(sim::keyDown(3.0f, kKeyTrick));
    events.push_back(sim::keyUp(5.0f, kKeyTrick));
    tap(events, 7.0f, kKeyButton);
    float fastest = 0.0f;
    bool boosted = false;
    float holdBeforeBurst = 0.0f;
    run("boost-burst", 11.0f, events,
        {logged("logs the burst", "Burst", 7.0f, 7.3f), modeAtEnd("still flying", kModeFlight)}, 1.0f / 60.0f,
        [&] {
            fastest = std::fmax(fastest, std::sqrt(car->velocity.x * car->velocity.x + car->velocity.y * car->velocity.y));
            boosted = boosted || flight().boosting;
            if (scenarioTimeS < 6.99f) holdBeforeBurst = flight().holdAltitude;
        });
    EXPECT_TRUE(boosted);
    EXPECT_GT(fastest, 25.0f);  // [Boost] Accel 29.4 m/s^2 for 2 s, less the drag
    EXPECT_NEAR(flight().holdAltitude, holdBeforeBurst + 3.0f, 0.3f);  // [Flight] BurstClimb
    EXPECT_NEAR(origin().z, flight().holdAltitude, 0.4f);
}

TEST_F(FlightScenario, ADoubleTapInFlightDropsAndTheCatchLandsTheCar) {
    start();
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    events.push_back(sim::keyDown(2.0f, kKeyThrottle));
    events.push_back(sim::keyUp(5.0f, kKeyThrottle));
    tap(events, 8.0f, kKeyButton);
    tap(events, 8.25f, kKeyButton);
    float fastestSink = 0.0f;
    float sinkAtTouchdown = 0.0f;
    bool airborne = true;
    run("drop-catch", 16.0f, events,
        {modeSometime("drops", kModeFreefall, 8.3f, 8.6f), messageOnScreen("says drop", "DROP - auto catch armed"),
         logged("logs the drop", "Flight OFF: drop"), modeSometime("is caught", kModeCatch, 8.3f, 14.0f),
         logged("lands", "Landed", 8.3f, 16.0f), modeAtEnd("on the ground", kModeGround)},
        1.0f / 60.0f, [&] {
            fastestSink = std::fmax(fastestSink, -car->velocity.z);
            if (airborne && !car->inAir) sinkAtTouchdown = std::fmax(sinkAtTouchdown, -car->velocity.z);
            airborne = car->inAir;
        });
    EXPECT_GT(fastestSink, 8.0f);  // it fell freely first
    EXPECT_LT(sinkAtTouchdown, 3.5f);
}

TEST_F(FlightScenario, TheAutomaticCatchSoftensAHopsFall) {
    start("[Catch]\nAuto=1\n[Hop]\nUpDv=12\n");
    std::vector<sim::TimelineEvent> events;
    tap(events, 0.5f, kKeyButton);
    int armedFrames = 0;
    float gasWhenArmed = -1.0f;
    float gasWhileArmed = 100.0f;
    float fastestSink = 0.0f;
    float sinkAtTouchdown = 0.0f;
    bool airborne = false;
    run("auto-catch", 5.0f, events, {modeAtEnd("lands", kModeGround), logged("lands", "Landed")}, 1.0f / 60.0f,
        [&] {
            if (flight().autoCatchArmed) {
                if (gasWhenArmed < 0.0f) gasWhenArmed = gas().amount;
                gasWhileArmed = std::fmin(gasWhileArmed, gas().amount);
                ++armedFrames;
            }
            fastestSink = std::fmax(fastestSink, -car->velocity.z);
            if (airborne && !car->inAir) sinkAtTouchdown = std::fmax(sinkAtTouchdown, -car->velocity.z);
            airborne = car->inAir;
        });
    ASSERT_GT(armedFrames, 3);
    EXPECT_LT(gasWhileArmed, gasWhenArmed);  // [Catch] GasPerS while it holds the car
    EXPECT_GT(fastestSink, 6.0f);            // a 12 m/s hop falls faster than [Catch] MinSink
    EXPECT_LT(sinkAtTouchdown, 4.0f);
}

TEST_F(FlightScenario, AnEmptyTankLandsTheCarBySettling) {
    start("[Gas]\nFlightPerS=40\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    bool lockedSeen = false;
    run("gas-empty", 10.0f, events,
        {modeSometime("flies", kModeFlight, 0.7f, 1.0f), modeSometime("lands", kModeLanding, 1.0f, 4.0f),
         messageOnScreen("says gas empty", "Gas empty - landing"), logged("logs it", "Flight OFF: gas empty"),
         logged("lands", "Landed", 2.0f, 10.0f), modeAtEnd("on the ground", kModeGround)},
        1.0f / 60.0f, [&] { lockedSeen = lockedSeen || gas().locked; });
    EXPECT_TRUE(lockedSeen);
    EXPECT_TRUE(messageShown("Gas empty - landing"));
    // The tank locked when it ran dry; standing, it refills to [Gas] Unlock.
    EXPECT_FALSE(gas().locked);
}

TEST_F(FlightScenario, ALandingThatCannotSettleEndsAtItsTimeout) {
    // High up, the landing sinks at most 4 x LandSpeed; the timeout ends it in the air.
    start("[Flight]\nLandTimeout=2\nLandSettle=5\n[Gas]\nFlightPerS=40\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    events.push_back(sim::keyDown(1.2f, kKeyThrottle));
    events.push_back(sim::keyUp(2.2f, kKeyThrottle));
    float landedAtS = -1.0f;
    float landingSinceS = -1.0f;
    run("landing-timeout", 10.0f, events, {logged("lands", "Landed")}, 1.0f / 60.0f, [&] {
        const float now = scenarioTimeS;
        if (flight().mode == kModeLanding && landingSinceS < 0.0f) landingSinceS = now;
        if (flight().mode == kModeGround && landingSinceS >= 0.0f && landedAtS < 0.0f) landedAtS = now;
    });
    ASSERT_GE(landingSinceS, 0.0f);
    ASSERT_GE(landedAtS, 0.0f);
    EXPECT_GT(landedAtS - landingSinceS, 1.9f);
}

TEST_F(FlightScenario, AHopRefusedWithoutGasSaysSoOnce) {
    start("[Gas]\nHop=60\nRegenGround=0\n");
    std::vector<sim::TimelineEvent> events;
    tap(events, 0.5f, kKeyButton);   // 100 -> 40
    tap(events, 2.0f, kKeyButton);   // refused
    tap(events, 2.3f, kKeyButton);   // refused again within a second: no second message
    run("not-enough-gas", 3.5f, events,
        {messageOnScreen("says not enough gas", "Not enough gas", 2.0f, 2.3f),
         logged("logs the refusal", "Refused: not enough gas")});
    EXPECT_EQ(logCount("Refused: not enough gas"), 1u);
}

}  // namespace
