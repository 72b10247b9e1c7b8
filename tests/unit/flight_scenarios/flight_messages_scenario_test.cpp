// The flight's messages and log lines that the other scenarios do not show:
// the held-jump flight, flight no longer allowed, the exit, a 360 to the left,
// the drop by double tap, flight switched off.
#include "unit/flight_scenarios/scenario_support.h"

namespace {

using namespace scenario;

void takeOff(std::vector<sim::TimelineEvent>& events) {
    tap(events, 0.5f, kKeyButton);
    tap(events, 0.75f, kKeyButton);
}

TEST_F(FlightScenario, AHeldJumpHoversWithoutAMessageAndItsReleaseDrops) {
    start("[Hop]\nJumpOnPress=1\nChargeMs=500\nHoldHover=1\n");
    std::vector<sim::TimelineEvent> events;
    events.push_back(sim::keyDown(0.5f, kKeyButton));
    events.push_back(sim::keyUp(4.0f, kKeyButton));
    run("held-jump", 6.0f, events,
        {logged("hops at the press", "Hop", 0.5f, 0.6f), modeSometime("hovers", kModeFlight, 0.9f, 2.0f),
         logged("logs the held flight", "Flight ON (held jump)"),
         logged("logs the release", "Flight OFF: jump released", 4.0f, 4.2f),
         modeSometime("drops", kModeFreefall, 4.0f, 4.2f), modeAtEnd("lands", kModeGround)});
    // Neither the held flight nor its end shows a message.
    EXPECT_TRUE(newMessages().empty()) << newMessages().front();
}

TEST_F(FlightScenario, AMissionThatForbidsTheSystemsLandsTheFlight) {
    start("[Rules]\nAllowInMissions=0\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    events.push_back(sim::worldFlag(3.0f, sim::EventKind::MissionFlag, true));
    run("not-allowed", 9.0f, events,
        {modeSometime("lands", kModeLanding, 3.0f, 3.2f), logged("logs it", "Flight OFF: not allowed"),
         messageOnScreen("says it", "Flight OFF - landing", 3.0f, 3.5f), modeAtEnd("on the ground", kModeGround)});
}

TEST_F(FlightScenario, ExitPressedInFlightLandsTheCar) {
    start("[Rules]\nExitStops=1\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    events.push_back(sim::keyDown(3.0f, 'F'));
    events.push_back(sim::keyUp(3.2f, 'F'));
    run("exit", 6.0f, events,
        {logged("logs the exit", "Exit pressed: Skyvette inputs and forces stopped"),
         logged("lands for it", "Flight OFF: exit", 3.0f, 3.3f),
         messageOnScreen("says it", "Flight OFF - landing", 3.0f, 3.5f)});
}

TEST_F(FlightScenario, TheAcroModifierMakesASpinA360) {
    start("[Spin]\nEnabled=1\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    events.push_back(sim::keyDown(3.9f, kKeyAcro));
    tap(events, 4.0f, kKeyLeft, 0.06f);
    tap(events, 4.2f, kKeyLeft, 0.06f);
    events.push_back(sim::keyUp(4.4f, kKeyAcro));
    float turned = 0.0f;
    run("spin-360-left", 7.0f, events, {logged("logs the spin", "Spin 360 left", 4.2f, 4.4f)}, 1.0f / 60.0f, [&] {
        if (flight().spin.running) turned += carRates().z / 60.0f;
    });
    EXPECT_NEAR(turned, 6.28318f, 0.3f);
}

// What the car did around a double tap (or a single tap) in flight.
struct TapsInFlight {
    float zBeforeM = 0.0f;      // [m] just before the first tap
    float gasBefore = 0.0f;     // [units] likewise
    float dropAtS = -1.0f;      // [s] the frame the car dropped; -1 none
    float zAtDropM = 0.0f;      // [m] the car's height then
    float gasAtDrop = 0.0f;     // [units] the tank then
    float peakAfterDropM = -1e9f;  // [m] highest after the drop
    float peakM = -1e9f;        // [m] highest from the first tap on
    float burstAtS = -1.0f;     // [s] the frame that logged "Burst"
};

class TapsInFlightScenario : public FlightScenario {
protected:
    TapsInFlight fly(const char* name, bool doubleTap) {
        start();
        std::vector<sim::TimelineEvent> events;
        takeOff(events);
        tap(events, 4.0f, kKeyButton);
        if (doubleTap) tap(events, 4.25f, kKeyButton);
        TapsInFlight seen;
        run(name, 6.0f, events, {modeSometime("flies", kModeFlight, 1.0f, 4.0f)}, 1.0f / 60.0f, [&] {
            const float z = origin().z;
            if (scenarioTimeS < 4.0f) {
                seen.zBeforeM = z;
                seen.gasBefore = gas().amount;
                return;
            }
            seen.peakM = std::fmax(seen.peakM, z);
            if (seen.burstAtS < 0.0f && logHas("Burst")) seen.burstAtS = scenarioTimeS;
            if (seen.dropAtS < 0.0f && flight().mode == kModeFreefall) {
                seen.dropAtS = scenarioTimeS;
                seen.zAtDropM = z;
                seen.gasAtDrop = gas().amount;
            }
            if (seen.dropAtS >= 0.0f) seen.peakAfterDropM = std::fmax(seen.peakAfterDropM, z);
        });
        return seen;
    }
};

// A double tap in flight drops the car; its first tap's burst is taken back,
// so the car falls from the drop on instead of climbing on, and pays no burst.
TEST_F(TapsInFlightScenario, ADoubleTapDropsAtOnceAndTakesTheBurstBack) {
    const TapsInFlight seen = fly("double-tap-drop", true);
    ASSERT_GT(seen.dropAtS, 4.25f);
    EXPECT_TRUE(logHas("Flight OFF: drop"));
    EXPECT_TRUE(messageShown("DROP - auto catch armed"));
    // From the drop on the car only falls.
    EXPECT_LT(seen.peakAfterDropM, seen.zAtDropM + 0.05f);
    // What it rose came between the two taps (the burst climbed for 0.25 s);
    // a burst left running would carry it about 1.2 m higher.
    EXPECT_LT(seen.peakM - seen.zBeforeM, 1.6f);
    // The burst's 8 units are back; only the flight's own gas was used.
    EXPECT_GT(seen.gasAtDrop, seen.gasBefore - 0.5f * 4.0f - 0.1f);
}

// A single tap in flight is a burst at its release, as before: the car climbs
// at once and the burst takes its gas.
TEST_F(TapsInFlightScenario, ASingleTapBurstsAtOnce) {
    const TapsInFlight seen = fly("single-tap-burst", false);
    EXPECT_LT(seen.dropAtS, 0.0f);
    EXPECT_GE(seen.burstAtS, 4.08f - 0.01f);
    EXPECT_LT(seen.burstAtS, 4.08f + 0.02f);
    EXPECT_GT(seen.peakM - seen.zBeforeM, 2.0f);
    EXPECT_LT(gas().amount, seen.gasBefore - 8.0f + 0.5f);
}

// With [Features] Flight=0 a double tap hops and says that flight is off,
// not that the tank is empty.
TEST_F(FlightScenario, WithFlightSwitchedOffADoubleTapSaysSo) {
    start("[Features]\nFlight=0\n");
    std::vector<sim::TimelineEvent> events;
    takeOff(events);
    run("flight-switched-off", 3.0f, events,
        {logged("hops", "Hop", 0.5f, 0.7f), logged("logs the refusal", "Refused: flight is switched off", 0.75f, 0.9f),
         messageOnScreen("says it", "Flight is switched off", 0.75f, 1.0f), modeAtEnd("on the ground", kModeGround)});
    EXPECT_FALSE(messageShown("Not enough gas"));
    EXPECT_FALSE(logHas("Refused: not enough gas"));
    EXPECT_GT(gas().amount, 80.0f);
}

}  // namespace
