// The whole plug-in at 30, 60 and 144 frames per second: the hop height,
// the hold altitude and a roll's full turn come out alike.
#include "unit/flight_scenarios/scenario_support.h"

namespace {

using namespace scenario;

constexpr float kTwoPi = 6.28318531f;
constexpr float kRates[] = {30.0f, 60.0f, 144.0f};

struct Figures {
    float hopRiseM = 0.0f;
    float holdM = 0.0f;     // height above the start, 6 s after the double tap
    float rollTurns = 0.0f;
};

class FrameRateScenario : public FlightScenario {
protected:
    float hopRise(float dt) {
        start();
        std::vector<sim::TimelineEvent> events;
        tap(events, 0.5f, kKeyButton, 0.1f);
        const float startZ = origin().z;
        float peak = 0.0f;
        run("rate-hop", 3.0f, events, {modeAtEnd("lands", kModeGround)}, dt,
            [&] { peak = std::fmax(peak, origin().z - startZ); });
        return peak;
    }
    // Without the first hop, so that the hold is the 2.5 m of a standstill
    // start (and without the fans pressing the standing car down).
    float hold(float dt) {
        start("[Hop]\nUpDv=0\nForwardDv=0\n[Features]\nDownforce=0\n");
        std::vector<sim::TimelineEvent> events;
        tap(events, 0.5f, kKeyButton, 0.1f);
        tap(events, 0.8f, kKeyButton, 0.1f);
        const float startZ = origin().z;
        run("rate-hold", 7.0f, events, {modeAtEnd("flies", kModeFlight)}, dt);
        return origin().z - startZ;
    }
    float roll(float dt) {
        start();
        std::vector<sim::TimelineEvent> events;
        tap(events, 0.5f, kKeyButton, 0.1f);
        tap(events, 0.8f, kKeyButton, 0.1f);
        events.push_back(sim::keyDown(1.5f, kKeyThrottle));
        events.push_back(sim::keyUp(2.5f, kKeyThrottle));
        tap(events, 6.0f, kKeyTrick, 0.1f);
        float turned = 0.0f;
        run("rate-roll", 10.0f, events, {logged("rolls", "Flip ROLL RIGHT")}, dt, [&] {
            if (flight().maneuver != kManeuverNone) turned += carRates().y * dt;
        });
        return turned / kTwoPi;
    }
    void restart() {
        TearDown();
        SetUp();
    }
};

void expectAlike(const float (&values)[3], float tolerance, const char* what) {
    float low = values[0];
    float high = values[0];
    for (float v : values) {
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    }
    EXPECT_LE(high / low, 1.0f + tolerance) << what << ": " << values[0] << " at 30, " << values[1] << " at 60, "
                                           << values[2] << " at 144 fps";
}

TEST_F(FrameRateScenario, TheHoldAltitudeAndTheRollAgreeWithin5Percent) {
    float holds[3];
    float rolls[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) restart();
        holds[i] = hold(1.0f / kRates[i]);
        restart();
        rolls[i] = roll(1.0f / kRates[i]);
        EXPECT_NEAR(holds[i], 2.5f, 0.05f * 2.5f) << kRates[i] << " fps";
        EXPECT_NEAR(rolls[i], 1.0f, 0.05f) << kRates[i] << " fps";
    }
    expectAlike(holds, 0.05f, "hold altitude");
    expectAlike(rolls, 0.05f, "roll");
    std::printf("hold at 30, 60, 144 fps: %.3f %.3f %.3f m; roll: %.3f %.3f %.3f turns\n", holds[0], holds[1],
                holds[2], rolls[0], rolls[1], rolls[2]);
}

// The upward request ends once the frame's sampled vertical speed reaches
// UpDv, and that sample carries the last step's gravity: the car leaves at
// about UpDv + g dt, so the hop is higher at low frame rates. The rule
// stays; this case allows 8 %.
TEST_F(FrameRateScenario, TheHopHeightAgreesWithin8Percent) {
    float rises[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) restart();
        const float dt = 1.0f / kRates[i];
        rises[i] = hopRise(dt);
        const float launch = 7.5f + 9.8f * dt;
        EXPECT_NEAR(rises[i], launch * launch / 19.6f, 0.04f * rises[i]) << kRates[i] << " fps";
    }
    expectAlike(rises, 0.08f, "hop height");
    std::printf("hop height at 30, 60, 144 fps: %.3f %.3f %.3f m\n", rises[0], rises[1], rises[2]);
}

}  // namespace
