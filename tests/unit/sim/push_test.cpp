// APPLY_FORCE_TO_CAR as the plug-in's force path assumes it: a velocity
// change in the car's frame, and a turn of (offset × push) / InertiaK2 about
// the centre of mass at [Physics] ComOffset.
#include <cmath>

#include "sim/sim_math.h"
#include "unit/sim/sim_test_support.h"

namespace {

using simtest::NativeCall;
using simtest::near3;

// Pushes a car in free air through the native and compares its linear and angular velocity with
// values worked out by hand. A push takes effect in the next physics step, so the tests push, run
// a frame and then read. That frame also adds gravity, so the expected velocities carry one
// gravity step of kDt, which has to match the frame length of runFrames. Turning is expected from
// the arm between the offset and kComOffset, crossed with the push and divided per axis by
// kInertiaK2.
constexpr float kDt = 1.0f / 60.0f;
// Offsets count from the car's origin, so a push given this offset has no arm and causes no turn.
const Vec3 kComOffset{0.0f, 0.0f, -0.3f};     // the default [Physics] ComOffset
// Squared radii of gyration [m²] about x (pitch), y (roll) and z (yaw). The Arms table repeats
// them as literals, so a change here needs one there too.
const Vec3 kInertiaK2{1.66f, 0.45f, 1.87f};  // the default [Physics] InertiaK2

// Force and offset are both in the car frame. The integers around them are the native's remaining
// arguments and must keep this order.
void push(uint32_t car, const Vec3& force, const Vec3& offset) {
    NativeCall()
        .handle(car)
        .integer(1)
        .vector(force.x, force.y, force.z)
        .vector(offset.x, offset.y, offset.z)
        .integer(0)
        .integer(1)
        .integer(1)
        .integer(1)
        .call("APPLY_FORCE_TO_CAR");
}

// Reads the velocity back through the native, in the car frame if local is true and in the world
// frame otherwise.
Vec3 speedVector(uint32_t car, bool local) {
    Vec3 v{-1.0f, -1.0f, -1.0f};
    NativeCall().handle(car).address(&v).integer(local ? 1 : 0).call("GET_CAR_SPEED_VECTOR");
    return v;
}

class CarPush : public simtest::SimWorldTest {};

struct LinearCase {
    float headingDeg;
    Vec3 pushCarFrame;     // [m/s]
    Vec3 expectedWorld;    // [m/s]
};

class LinearPush : public CarPush, public ::testing::WithParamInterface<LinearCase> {};

TEST_P(LinearPush, ChangesTheVelocityByThePushTurnedIntoTheWorldAndTheCarFliesOnWithIt) {
    const LinearCase c = GetParam();
    sim::Car* car = carInTheAir(c.headingDeg);
    const Vec3 start = sim::carOrigin(*car);
    push(car->handle, c.pushCarFrame, kComOffset);
    EXPECT_TRUE(near3(car->velocity, {}, 1e-6f)) << "the push waits for the game's next physics step";

    runFrames(1);
    // One frame of gravity, about 0.16 m/s downwards, which the falling car gains along with the
    // push.
    const Vec3 gravityStep{0.0f, 0.0f, -sim::kGravityMps2 * kDt};
    EXPECT_TRUE(near3(speedVector(car->handle, false), c.expectedWorld + gravityStep, 0.01f));
    // Gravity acts in the world frame, so it is turned into the car frame before it is added to
    // the push.
    EXPECT_TRUE(near3(speedVector(car->handle, true), c.pushCarFrame + sim::rotateInverse(car->orientation, gravityStep), 0.01f));
    EXPECT_TRUE(near3(sim::bodyAngularVelocity(*car), {}, 1e-4f)) << "a push at the centre of mass does not turn";

    // With the frame above this makes 60 frames, one second: the start plus the pushed velocity
    // times 1 s, less g/2, about 4.9 m of fall.
    runFrames(59);
    const Vec3 expected = start + c.expectedWorld + Vec3{0.0f, 0.0f, -0.5f * sim::kGravityMps2};
    EXPECT_TRUE(near3(sim::carOrigin(*car), expected, 0.05f)) << "after one second of free flight";
}

// Headings turn anticlockwise from north. At 90 forward is -x, so 5 ahead becomes -5 in x; at -90
// forward is +x; at 180 the car's right is -x, so 2 to the right becomes -2. The up part is the
// same in both frames.
INSTANTIATE_TEST_SUITE_P(Headings, LinearPush,
                         ::testing::Values(LinearCase{0.0f, {0.0f, 5.0f, 0.0f}, {0.0f, 5.0f, 0.0f}},
                                           LinearCase{90.0f, {0.0f, 5.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}},
                                           LinearCase{-90.0f, {0.0f, 3.0f, 1.0f}, {3.0f, 0.0f, 1.0f}},
                                           LinearCase{180.0f, {2.0f, 0.0f, 4.0f}, {-2.0f, 0.0f, 4.0f}}));

struct TurnCase {
    const char* name;
    Vec3 push;    // [m/s] car frame
    Vec3 offset;  // [m] car frame, from the origin
    Vec3 expectedRate;  // [rad/s] car frame: x pitch, y roll, z yaw
};

class OffsetPush : public CarPush, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(OffsetPush, TurnsTheCarByTheArmCrossThePushOverTheSquaredRadiiOfGyration) {
    const TurnCase c = GetParam();
    sim::Car* car = carInTheAir();
    push(car->handle, c.push, c.offset);
    runFrames(1);
    EXPECT_TRUE(near3(sim::bodyAngularVelocity(*car), c.expectedRate, 2e-3f));
    EXPECT_TRUE(near3(car->velocity, c.push + Vec3{0, 0, -sim::kGravityMps2 * kDt}, 0.01f))
        << "the push moves the centre of mass by its full size wherever it acts (the car faced north)";
}

// The arm is offset minus kComOffset. At the nose it is (0, 2, 0), and crossed with a push of (1,
// 0, 0) gives (0, 0, -2), so yaw is -2 / 1.87 = -1.07 rad/s, a turn to the right. Above the centre
// 0.7 - (-0.3) gives an arm of 1, so roll is 1 / 0.45 = 2.22 rad/s.
INSTANTIATE_TEST_SUITE_P(
    Arms, OffsetPush,
    ::testing::Values(TurnCase{"forward at ComOffset", {0, 1, 0}, kComOffset, {0, 0, 0}},
                      TurnCase{"sideways at ComOffset", {1, 0, 0}, kComOffset, {0, 0, 0}},
                      TurnCase{"sideways at the nose", {1, 0, 0}, {0, 2, -0.3f}, {0, 0, -2.0f / 1.87f}},
                      TurnCase{"up at the nose", {0, 0, 1}, {0, 2, -0.3f}, {2.0f / 1.66f, 0, 0}},
                      TurnCase{"up at the right side", {0, 0, 1}, {1, 0, -0.3f}, {0, -1.0f / 0.45f, 0}},
                      TurnCase{"sideways above the centre", {1, 0, 0}, {0, 0, 0.7f}, {0, 1.0f / 0.45f, 0}}),
    [](const ::testing::TestParamInfo<TurnCase>& info) {
        std::string name = info.param.name;
        // GoogleTest does not accept spaces in test names.
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// The couple the force path issues for a yaw request of 1 rad/s with the
// default InertiaK2 and [Physics] CoupleArm 1: N = K·ω, Q = |N| / 2, force
// p·Q at ComOffset ± r.
TEST_F(CarPush, TheDefaultCarAnswersACoupleWithTheRequestedRateAndNoLinearChange) {
    sim::Car* car = carInTheAir();
    // 1.87 · 1 / 2 = 0.935 m/s for each push. At arms of +1 and -1 the opposite pushes both turn
    // left, 1.87 in sum, which over K2 of 1.87 gives 1 rad/s, while their linear parts cancel.
    const float q = kInertiaK2.z * 1.0f / 2.0f;
    push(car->handle, {0, q, 0}, kComOffset + Vec3{1, 0, 0});
    push(car->handle, {0, -q, 0}, kComOffset - Vec3{1, 0, 0});
    runFrames(1);
    EXPECT_TRUE(near3(sim::bodyAngularVelocity(*car), {0, 0, 1.0f}, 2e-3f)) << "a yaw gain of 1";
    EXPECT_TRUE(near3(sim::localVelocity(*car), sim::rotateInverse(car->orientation, {0, 0, -sim::kGravityMps2 * kDt}), 1e-3f));

    const float headingBefore = sim::headingOf(*car);
    runSeconds(0.5f);
    // Half a second at 1 rad/s is 28.6 degrees; heading grows to the left and starts near 0, so no
    // wrap-around disturbs the difference.
    EXPECT_NEAR(sim::headingOf(*car) - headingBefore, 0.5f * 180.0f / sim::kPi, 1.0f) << "it keeps turning left";
}

TEST_F(CarPush, AFrozenCarAndAPushThatIsNotFiniteLeaveTheCarAlone) {
    sim::Car* car = carInTheAir();
    NativeCall().handle(car->handle).integer(1).call("FREEZE_CAR_POSITION");
    push(car->handle, {0, 5, 0}, kComOffset);
    runFrames(10);
    EXPECT_TRUE(near3(car->velocity, {}, 1e-6f));
    EXPECT_EQ(world().diag.misuseCount, 0u) << "pushing a frozen car is allowed, it just does nothing";

    NativeCall().handle(car->handle).integer(0).call("FREEZE_CAR_POSITION");
    push(car->handle, {NAN, 0, 0}, kComOffset);
    push(car->handle, {0, 0, 0}, {INFINITY, 0, 0});
    runFrames(1);
    // Gravity alone shows that the push made while frozen was dropped, not kept until the car was
    // released.
    EXPECT_TRUE(near3(car->velocity, {0, 0, -sim::kGravityMps2 * kDt}, 1e-3f));
    // All three pushes count as ignored, but just the two non-finite ones count as misuse.
    EXPECT_EQ(car->pushesIgnored, 3u);
    EXPECT_EQ(world().diag.misuseCount, 2u);
}

TEST_F(CarPush, EveryCallIsRecordedForTheFrameInWhichItWasMade) {
    sim::Car* car = carInTheAir();
    push(car->handle, {0, 1, 0}, kComOffset);
    push(car->handle, {0, 0, 2}, kComOffset);
    ASSERT_EQ(car->forceCallCount, 2u);
    EXPECT_TRUE(near3(car->forceCalls[1].force, {0, 0, 2}, 0.0f));
    EXPECT_EQ(car->forceCalls[1].flags[1], 1);
    EXPECT_EQ(sim::callsThisFrame(world(), "APPLY_FORCE_TO_CAR"), 2u);
    runFrames(1);
    // The per-frame list empties when the frame ends; the total carries on.
    EXPECT_EQ(car->forceCallCount, 0u);
    EXPECT_EQ(car->forceCallsTotal, 2u);
}

// The game's frame time varies; the sub-stepped physics gives the same flight
// at any frame rate.
TEST_F(CarPush, TheSameFlightComesOutAtAnyFrameRate) {
    // Frame times alternate between the two entries, so the last row runs 10 ms and 50 ms frames
    // in turn. Each row adds up to 1.5 s, after 45, 216 and 50 frames, which makes the end points
    // comparable.
    const float schedules[][2] = {{1.0f / 30.0f, 1.0f / 30.0f}, {1.0f / 144.0f, 1.0f / 144.0f}, {0.01f, 0.05f}};
    Vec3 ends[3];
    for (int s = 0; s < 3; ++s) {
        // Called again by hand so that each schedule starts from the fixture's initial state.
        SetUp();
        sim::Car* car = carInTheAir(30.0f);
        // The arm of 0.5 m ahead of the centre of mass pitches and yaws the car as well, so the
        // turning is stepped at each rate too.
        push(car->handle, {1, 10, 8}, {0, 0.5f, -0.3f});
        float t = 0.0f;
        // The small slack keeps a rounding error in the summed time from adding one more frame.
        for (int frame = 0; t < 1.5f - 1e-4f; ++frame) {
            const float dt = schedules[s][frame % 2];
            sim::stepWorld(world(), dt);
            t += dt;
        }
        ends[s] = sim::carOrigin(*car);
    }
    EXPECT_TRUE(near3(ends[1], ends[0], 0.03f));
    EXPECT_TRUE(near3(ends[2], ends[0], 0.03f));
}

}  // namespace
