// What the controls table says the defaults do, in the simulated world: a
// hold of the Skyvette button hops like a tap until [Hop] ChargeMs is set,
// and a quick double tap of a steer key in the air spins only with
// [Spin] Enabled.
#include <cmath>

#include "unit/flight_scenarios/scenario_support.h"

namespace {

using namespace scenario;

class DefaultControls : public FlightScenario {
protected:
    // [m] the highest the car's origin rose above its start after pressing
    // the Skyvette button for `holdS`.
    float hopPeak(float holdS) {
        std::vector<sim::TimelineEvent> events;
        tap(events, 0.5f, kKeyButton, holdS);
        const float startZ = origin().z;
        float peak = 0.0f;
        run("hop", 3.0f, events, {}, 1.0f / 60.0f, [&] { peak = std::fmax(peak, origin().z - startZ); });
        return peak;
    }
};

float headingDeg(const Vec3& forward) { return std::atan2(forward.y, forward.x) * 57.29578f; }

TEST_F(DefaultControls, AHoldOfTheSkyvetteButtonHopsLikeATapByDefault) {
    start();
    const float tapped = hopPeak(0.08f);
    for (int i = 0; i < 60; ++i) frame(1.0f / 60.0f);
    const float held = hopPeak(0.6f);
    ASSERT_GT(tapped, 1.5f);
    EXPECT_NEAR(held, tapped, 0.02f * tapped);
}

TEST_F(DefaultControls, WithChargeMsAHoldHopsHigherThanATap) {
    start("[Hop]\nChargeMs=800\n");
    const float tapped = hopPeak(0.08f);
    for (int i = 0; i < 60; ++i) frame(1.0f / 60.0f);
    const float held = hopPeak(0.9f);
    EXPECT_GT(held, 1.05f * tapped);
}

struct SpinCase {
    const char* name;
    const char* settings;
    bool spins;
};

class DoubleTapSteer : public FlightScenario, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(DoubleTapSteer, SpinsOnlyWhenSpinsAreOn) {
    const SpinCase& c = GetParam();
    start(c.settings);
    // Flying: a double tap at 0.5 s, then the two quick taps at 3 s.
    std::vector<sim::TimelineEvent> events;
    tap(events, 0.5f, kKeyButton);
    tap(events, 0.75f, kKeyButton);
    tap(events, 3.0f, kKeyRight, 0.06f);
    tap(events, 3.2f, kKeyRight, 0.06f);
    float before = 0.0f;
    run(c.name, 6.0f, events, {modeSometime("flies", kModeFlight, 1.0f, 2.9f)}, 1.0f / 60.0f, [&] {
        if (at(2.9f)) before = headingDeg(forward());
    });
    float turned = std::fabs(headingDeg(forward()) - before);
    if (turned > 180.0f) turned = 360.0f - turned;
    if (c.spins) {
        EXPECT_GT(turned, 150.0f) << c.name;
    } else {
        EXPECT_LT(turned, 20.0f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Defaults, DoubleTapSteer,
                         ::testing::Values(SpinCase{"defaults", "", false},
                                           SpinCase{"spin_on", "[Spin]\nEnabled=on\n", true}),
                         [](const ::testing::TestParamInfo<SpinCase>& info) { return std::string(info.param.name); });

}  // namespace
