/*
 * Feeds angularRunawayGuardStep one made-up frame after another and checks when it zeroes the
 * requested turn, what it returns and which text it leaves. The fixture keeps one guard, car
 * sample and accumulator for a whole test, so consecutive frame() calls build up the guard's
 * counts and timers. Two routes lead to a trip: a fast spin while a couple is asked, and an
 * airborne car whose rate changes against the couple applied last. The log goes through the
 * services record into the lines list, while the warning text is kept apart from it.
 */
#include "dynamics/runaway_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"
#include "host/platform_services.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The log slot takes a plain function that carries no data of its own, so captureLog finds the
// running test's list through this pointer. It is null outside SetUp and TearDown, and captureLog
// does not check it.
std::vector<std::string>* logged = nullptr;
void captureLog(const char* text) { logged->push_back(text); }

class RunawayGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        logged = &lines;
        services.log = captureLog;
    }
    void TearDown() override { logged = nullptr; }

    // One frame spinning about yaw at `rateRadS`, with a yaw couple asked.
    bool frame(float rateRadS, bool coupleAsked = true, bool inAir = false, float commandedRadS = 0.0f) {
        kinematics.dt = kDt;
        kinematics.inAir = inAir;
        kinematics.angularVelocity = {0.0f, 0.0f, rateRadS};
        kinematics.angularSpeed = rateRadS < 0.0f ? -rateRadS : rateRadS;
        // The request is written again before each step because the guard zeroes angularDv in
        // place. A z of 0.5 after the step therefore means the couple passed, and 0 means it was
        // held back.
        forces.angularDv = coupleAsked ? Vec3{0.0f, 0.0f, 0.5f} : Vec3{};
        return angularRunawayGuardStep(guard, kinematics, forces, &services, warning, commandedRadS);
    }
    // Frames at `rateRadS` with the couple still zeroed.
    int framesUntilCouplesReturn(float rateRadS) {
        int framesOff = 0;
        // The cap ends the loop with 1000 if the couples never come back, so the caller's check
        // fails instead of the test hanging.
        while (framesOff < 1000) {
            frame(rateRadS);
            if (forces.angularDv.z != 0.0f) break;
            ++framesOff;
        }
        return framesOff;
    }

    AngularRunawayGuard guard;
    CarKinematics kinematics;
    ForceAccumulator forces;
    PlatformServices services{};
    RunawayWarning warning;
    std::vector<std::string> lines;
};

TEST_F(RunawayGuardTest, SpinningAtTwentyFiveTripsOnTheThirdFrameAndLogsOnce) {
    EXPECT_FALSE(frame(25.0f));
    EXPECT_EQ(forces.angularDv.z, 0.5f);
    EXPECT_FALSE(frame(25.0f));
    // The step returns true on the tripping frame alone; later frames with the couples still off
    // return false.
    EXPECT_TRUE(frame(25.0f));
    EXPECT_EQ(forces.angularDv.z, 0.0f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "Angular runaway: spinning (spin 25.0 rad/s); couples off for 2 s. Check the T2 yaw "
              "gain sign and InertiaK2");
    EXPECT_STREQ(warning.c_str(), lines[0].c_str());
}

TEST_F(RunawayGuardTest, CouplesStayOffForTwoSecondsOnceTheSpinHasStopped) {
    for (int i = 0; i < 3; ++i) frame(25.0f);
    // Tripped with 2 s, the tripping frame took one dt.
    EXPECT_NEAR(framesUntilCouplesReturn(5.0f), 119, 1);
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(RunawayGuardTest, CouplesStayOffLongerWhileTheCarKeepsSpinning) {
    for (int i = 0; i < 3; ++i) frame(25.0f);
    // 600 frames are 10 s, five times the 2 s of the first trip, so the couples can only stay off
    // because the time is renewed while the spin lasts.
    for (int i = 0; i < 600; ++i) {
        EXPECT_FALSE(frame(25.0f));
        ASSERT_EQ(forces.angularDv.z, 0.0f) << "frame " << i;
    }
    // The floor is half a second, and the frame that renews it may already have taken its own dt.
    EXPECT_GE(guard.couplesOffS, 0.5f - kDt);
    // Spin over: the remaining half second runs out.
    EXPECT_NEAR(framesUntilCouplesReturn(3.0f), 30, 1);
    // It logged only the first trip.
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(RunawayGuardTest, FastSpinningWithoutACoupleAskedIsNotARunaway) {
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(frame(25.0f, false));
    EXPECT_TRUE(lines.empty());
}

TEST_F(RunawayGuardTest, ASlowerFrameRestartsTheSpinCount) {
    frame(25.0f);
    frame(25.0f);
    // Two fast frames count to 2 and the 19 rad/s frame clears that. The next two reach 2 again,
    // so only the third fast frame after the slow one trips.
    frame(19.0f);
    frame(25.0f);
    EXPECT_FALSE(frame(25.0f));
    EXPECT_TRUE(frame(25.0f));
}

// A stunt that asks for 30 rad/s turns the car that fast; only a car turning
// well beyond what it asked for is spinning away.
TEST_F(RunawayGuardTest, TheLimitStaysAboveTheTurnTheStuntsAskFor) {
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(frame(33.0f, true, true, 30.0f));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(forces.angularDv.z, 0.5f);
    frame(45.0f, true, true, 30.0f);
    frame(45.0f, true, true, 30.0f);
    EXPECT_TRUE(frame(45.0f, true, true, 30.0f));
    // A slow stunt leaves the usual limit.
    guard = AngularRunawayGuard{};
    frame(25.0f, true, true, 8.0f);
    frame(25.0f, true, true, 8.0f);
    EXPECT_TRUE(frame(25.0f, true, true, 8.0f));
}

TEST_F(RunawayGuardTest, TurningAgainstTheCoupleInTheAirTripsOnTheSecondFrame) {
    // Last frame's couple asked +2 rad/s of yaw; the car's rate fell instead.
    forces.last.appliedAngularDv = {0.0f, 0.0f, 2.0f};
    // This frame sets the starting rate of 0. The next two each lower the yaw rate by 1.5 rad/s
    // while the couple was +2, which makes the two opposing frames. At 3 rad/s the spin limit
    // plays no part.
    frame(0.0f, true, true);
    EXPECT_FALSE(frame(-1.5f, true, true));
    EXPECT_TRUE(frame(-3.0f, true, true));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "Angular runaway: the car turned against the couple (spin 3.0 rad/s); couples off "
              "for 2 s. Check the T2 yaw gain sign and InertiaK2");
}

TEST_F(RunawayGuardTest, TheAgainstTestNeedsTwoAirborneFramesAndAFirmCouple) {
    struct Case {
        bool airborne;
        Vec3 applied;
    };
    const Case cases[] = {
        {false, {0, 0, 2.0f}},   // on the ground
        {true, {0, 0, 0.9f}},    // |d|^2 below 1
    };
    for (const Case& c : cases) {
        AngularRunawayGuard fresh;
        // A new guard for each case keeps counts from the case before out of this one.
        guard = fresh;
        lines.clear();
        forces.last.appliedAngularDv = c.applied;
        frame(0.0f, true, c.airborne);
        frame(-1.5f, true, c.airborne);
        EXPECT_FALSE(frame(-3.0f, true, c.airborne));
        EXPECT_EQ(guard.againstFrames, 0);
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(RunawayGuardTest, AChangeAlongTheCoupleIsNotAgainstIt) {
    forces.last.appliedAngularDv = {0.0f, 0.0f, 2.0f};
    frame(0.0f, true, true);
    // The rate climbs by 1.5 rad/s a frame, the same way as the couple, so the opposing count
    // stays at 0.
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(frame(1.5f * i, true, true));
    EXPECT_EQ(guard.againstFrames, 0);
}

TEST_F(RunawayGuardTest, WithoutALogSlotTheLineIsStillKept) {
    services.log = nullptr;
    for (int i = 0; i < 3; ++i) frame(30.0f);
    EXPECT_TRUE(lines.empty());
    EXPECT_STREQ(warning.c_str(),
                 "Angular runaway: spinning (spin 30.0 rad/s); couples off for 2 s. Check the T2 "
                 "yaw gain sign and InertiaK2");
    guard = AngularRunawayGuard{};
    for (int i = 0; i < 3; ++i) angularRunawayGuardStep(guard, kinematics, forces, nullptr, warning);
}

}  // namespace
