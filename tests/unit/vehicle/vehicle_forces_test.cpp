// The force path of the vehicle update in the simulated world: what a
// controller asks of the frame's accumulator reaches the car through the
// update's one force application, within the per-frame budgets, as at most
// three pushes, and never as a non-finite value.
//
// The car hangs in the air, disarmed (no controller of its own runs), and the
// test stands in for a controller: before a tick it adds to the session's
// accumulator what a controller would add during that tick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dynamics/force_accumulator.h"
#include "base/numeric.h"
#include "sim/sim_math.h"
#include "vehicle_world.h"

namespace {

using namespace vehicle_world;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kGravity = 9.8f;
constexpr int kRequestFrame = 30;  // frames after the start, the car settled in its fall

class VehicleForces : public VehicleWorld {
protected:
    void SetUp() override {
        VehicleWorld::SetUp();
        useSettings("[Rules]\nArmedOnEnter=0\n");
    }
    // Lifts the car high up before the run; it falls freely meanwhile.
    void hangCarHigh() {
        sim::placeCar(*car, Vec3{0.0f, 0.0f, 60.0f}, sim::headingQuat(0.0f));
        car->velocity = Vec3{};
        car->angularVelocity = Vec3{};
    }

    // What the car's motion did across the world step after the frame of the
    // request: the change of the centre's velocity less gravity, and of the
    // angular velocity in the car frame.
    struct Response {
        Vec3 dvMps;
        Vec3 dwRadS;
        uint32_t calls = 0;  // APPLY_FORCE_TO_CAR calls of the request's frame
    };
    Response requestOnce(const std::function<void(ForceAccumulator&)>& request) {
        Response response;
        Vec3 v0, w0;
        int frame = 0;
        each = [&](float) {
            ++frame;
            if (frame == kRequestFrame) {
                v0 = car->velocity;
                w0 = sim::bodyAngularVelocity(*car);
                request(context().session.forces);
            } else if (frame == kRequestFrame + 1) {
                response.dvMps = car->velocity - v0 + Vec3{0.0f, 0.0f, kGravity * kDt};
                response.dwRadS = sim::bodyAngularVelocity(*car) - w0;
            }
        };
        hangCarHigh();
        run("request", (kRequestFrame + 5) * kDt, {});
        response.calls = frames.at(kRequestFrame - 1).forceCalls;
        return response;
    }
};

struct LinearCase {
    const char* what;
    Vec3 requestMps;  // car frame
    Vec3 expectedMps;
    bool clamped;
};

TEST_F(VehicleForces, LinearRequestArrivesWithinThePerFrameBudget) {
    const LinearCase cases[] = {
        {"up 2 m/s", {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 2.0f}, false},
        {"forward 1.5 m/s", {0.0f, 1.5f, 0.0f}, {0.0f, 1.5f, 0.0f}, false},
        {"5 m/s cut to the 3 m/s budget", {0.0f, 3.0f, 4.0f}, {0.0f, 1.8f, 2.4f}, true},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const Response r = requestOnce([&](ForceAccumulator& forces) {
            addLinearLocal(forces, c.requestMps.x, c.requestMps.y, c.requestMps.z);
        });
        EXPECT_NEAR(r.dvMps.x, c.expectedMps.x, 0.03f);
        EXPECT_NEAR(r.dvMps.y, c.expectedMps.y, 0.03f);
        EXPECT_NEAR(r.dvMps.z, c.expectedMps.z, 0.03f);
        EXPECT_LT(vectorLength(r.dwRadS), 0.01f);
        EXPECT_EQ(r.calls, 1u);
        EXPECT_EQ(context().session.forces.last.clamped, false);  // the later frames asked nothing
    }
}

TEST_F(VehicleForces, UpwardRequestIsServedOverSeveralFrames) {
    start();
    int frame = 0;
    float before = 0.0f;
    each = [&](float) {
        ++frame;
        if (frame == kRequestFrame) {
            before = car->velocity.z;
            requestUpwardSpeed(context().session.forces, 7.0f);
        }
    };
    hangCarHigh();
    run("upward", (kRequestFrame + 10) * kDt, {});
    // 7 m/s up from a fall of about -5 m/s: four frames of the 3 m/s budget.
    EXPECT_LT(before, -4.0f);
    int pushingFrames = 0;
    for (int i = kRequestFrame - 1; i < kRequestFrame + 9; ++i) pushingFrames += frames[i].forceCalls > 0 ? 1 : 0;
    EXPECT_GE(pushingFrames, 4);
    EXPECT_LE(pushingFrames, 5);
    EXPECT_NEAR(car->velocity.z, 7.0f - kGravity * kDt * 5.0f, 1.0f);
}

struct CoupleCase {
    const char* what;
    Vec3 requestRadS;  // car frame: x pitch, y roll, z yaw
};

TEST_F(VehicleForces, CoupleTurnsTheCarAboutTheAskedAxisWithoutMovingItsCentre) {
    const CoupleCase cases[] = {
        {"pitch", {1.2f, 0.0f, 0.0f}},
        {"roll", {0.0f, -0.8f, 0.0f}},
        {"yaw", {0.0f, 0.0f, 1.5f}},
        {"pitch and yaw", {0.5f, 0.0f, -0.7f}},
    };
    for (const CoupleCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const Response r = requestOnce([&](ForceAccumulator& forces) {
            addAngular(forces, c.requestRadS.x, c.requestRadS.y, c.requestRadS.z);
        });
        EXPECT_NEAR(r.dwRadS.x, c.requestRadS.x, 0.03f);
        EXPECT_NEAR(r.dwRadS.y, c.requestRadS.y, 0.03f);
        EXPECT_NEAR(r.dwRadS.z, c.requestRadS.z, 0.03f);
        EXPECT_LT(vectorLength(r.dvMps), 0.02f);  // the two pushes cancel at the centre
        EXPECT_EQ(r.calls, 2u);
    }
}

struct NonFiniteCase {
    const char* what;
    std::function<void(ForceAccumulator&)> poison;
};

TEST_F(VehicleForces, NonFiniteRequestNeverReachesTheGame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const NonFiniteCase cases[] = {
        {"through the adders", [=](ForceAccumulator& f) {
             addLinearLocal(f, nan, 1.0f, 0.0f);
             addAngular(f, 0.0f, inf, 0.0f);
             addLinearWorld(f, Vec3{0.0f, -inf, 0.0f}, CarAxes{});
             requestUpwardSpeed(f, nan);
         }},
        {"a linear sum written past the adders", [=](ForceAccumulator& f) { f.linearDv = Vec3{nan, 0.0f, 1.0f}; }},
        {"an angular sum written past the adders", [=](ForceAccumulator& f) { f.angularDv = Vec3{0.0f, inf, 0.0f}; }},
        {"an upward request written past the adders", [=](ForceAccumulator& f) {
             f.upwardRequestMps = nan;
             f.upwardFramesLeft = kUpwardRequestFrames;
         }},
        {"a carry-over written past the adders", [=](ForceAccumulator& f) { f.carryOverDv = Vec3{inf, 0.0f, 0.0f}; }},
    };
    for (const NonFiniteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const Response r = requestOnce(c.poison);
        EXPECT_EQ(r.calls, 0u);
        EXPECT_EQ(car->pushesIgnored, 0u);  // no push the game had to throw away
        EXPECT_TRUE(allFinite(car->velocity));
        EXPECT_TRUE(allFinite(car->angularVelocity));
        for (const FrameRecord& f : frames) EXPECT_EQ(f.forceCalls, 0u) << f.t;
    }
}

TEST_F(VehicleForces, AtMostThreeCallsPerFrameWhileEveryControllerAsks) {
    useSettings("[Flight]\nAirDrift=1\n");
    std::vector<sim::TimelineEvent> events;
    tapKey(events, 0.5f, kKeyButton);
    tapKey(events, 0.7f, kKeyButton);  // flight
    events.push_back(sim::padSticks(1.2f, 0, 1.0f, 0.8f, 0.0f, 0.0f));
    events.push_back(sim::padTriggers(1.2f, 0, 0.0f, 1.0f));
    // On top of the flight's own pushes, a controller asks for more than the budgets.
    each = [&](float t) {
        if (t < 1.3f) return;
        ForceAccumulator& forces = context().session.forces;
        addLinearLocal(forces, 4.0f, 4.0f, 4.0f);
        addAngular(forces, 6.0f, -6.0f, 6.0f);
    };
    run("busy flight", 3.0f, events, {modeCheck("flying", kModeFlight, 0.7f, 1.0f)});
    uint32_t most = 0;
    for (const FrameRecord& f : frames) {
        EXPECT_LE(f.forceCalls, 3u) << f.t;
        if (f.forceCalls > most) most = f.forceCalls;
    }
    EXPECT_EQ(most, 3u);
    EXPECT_LE(context().tick.stats.forceCallsMax, 3u);
    EXPECT_TRUE(context().session.forces.last.clamped);
}

}  // namespace
