// The flight's messages and log lines that the other scenarios do not show:
// the held-jump flight, flight no longer allowed, the exit, a 360 to the left.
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

}  // namespace
