/*
 * Checks how a car's axes, turn rate, height and validity are worked out from game readings. The
 * first groups call axesFromOffsets, measureAngularVelocity, groundProbeDue and updateGround
 * directly with chosen values. The last group runs sampleKinematics as a whole against fake
 * natives, which answer from one FakeCar reached through a global pointer, so the fixture has to
 * set that pointer and fill the address table before the first sample. KinematicsMemory carries
 * the probe result and the learned ride height from call to call, so the order of calls within a
 * test matters.
 */
#include "dynamics/kinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "config/settings.h"
#include "base/numeric.h"
#include "natives/call_record.h"
#include "natives/native_access.h"
#include "natives/native_tables.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// One frame at 60 frames per second. Rates become angles by multiplying with it: 2 rad/s is a turn
// of about 0.033 rad.
constexpr float kDt = 1.0f / 60.0f;

// The tolerance holds for each component on its own. A tolerance of zero asks for equal values,
// and a NaN component fails at any tolerance.
void expectVecNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Rodrigues: v turned by `angle` [rad] about the unit axis.
Vec3 rotate(const Vec3& v, const Vec3& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The axis must have unit length, or the part of v along it comes out scaled. A quarter turn
    // of (1, 0, 0) about (0, 0, 1) has c = 0 and s = 1 and leaves the cross product (0, 1, 0), so
    // positive angles turn counterclockwise seen from the tip of the axis.
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0f - c));
}

// The car turned about one of its own axes (0 right, 1 forward, 2 up).
CarAxes turned(const CarAxes& axes, int carAxis, float angle) {
    // The axis is taken from the pose before the turn and is the same for all three rotations, so
    // it stays fixed itself. Any index other than 0 or 1 means up.
    const Vec3 axis = carAxis == 0 ? axes.right : carAxis == 1 ? axes.forward : axes.up;
    return CarAxes{rotate(axes.right, axis, angle), rotate(axes.forward, axis, angle),
                   rotate(axes.up, axis, angle)};
}

// A pose with some yaw, pitch and roll in it.
CarAxes tiltedPose() { return turned(turned(turned(CarAxes{}, 2, 0.6f), 0, 0.2f), 1, -0.3f); }

// ---- Axes from the four offsets ----

TEST(AxesFromOffsets, RecoversTheCarsAxesFromItsOffsetPoints) {
    const CarAxes pose = tiltedPose();
    const Vec3 origin{100.0f, -20.0f, 5.0f};
    // Each reading is a world point one unit from the origin along a car axis, so the origin has
    // to cancel out. Floats near 100 lie about 7.6e-6 apart, which a tolerance of 1e-5 only just
    // covers; a much larger origin would need a looser one.
    const CarAxes axes =
        axesFromOffsets(origin, origin + pose.right, origin + pose.forward, origin + pose.up);
    expectVecNear(axes.right, pose.right, 1e-5f);
    expectVecNear(axes.forward, pose.forward, 1e-5f);
    expectVecNear(axes.up, pose.up, 1e-5f);
}

TEST(AxesFromOffsets, DegenerateReadingsGiveTheWorldAxes) {
    const Vec3 o{1.0f, 2.0f, 3.0f};
    struct Case {
        Vec3 right, forward, up;
    };
    const Case cases[] = {
        {o + Vec3{1, 0, 0}, o + Vec3{0, 0.4f, 0}, o + Vec3{0, 0, 1}},  // forward too short
        {o + Vec3{1, 0, 0}, o + Vec3{0, 1, 0}, o + Vec3{0, 0, 0.3f}},  // up too short
        {o, o, o},                                                      // nothing read
        {o + Vec3{1, 0, 0}, Vec3{kNaN, 0, 0}, o + Vec3{0, 0, 1}},      // broken reading
    };
    for (const Case& c : cases) {
        const CarAxes axes = axesFromOffsets(o, c.right, c.forward, c.up);
        // Zero tolerance: the fallback is the world axes themselves, right along x, forward along
        // y and up along z, with no rounding left in them.
        expectVecNear(axes.right, {1, 0, 0}, 0.0f);
        expectVecNear(axes.forward, {0, 1, 0}, 0.0f);
        expectVecNear(axes.up, {0, 0, 1}, 0.0f);
    }
}

TEST(AxesFromOffsets, AnUpReadingAlongForwardFallsBackOnTheRightReading) {
    const Vec3 o{};
    // The up reading is about 0.91 long, but only 0.1 of it is perpendicular to forward, so
    // forward crossed with up has a length of just 0.1 and fixes the right axis poorly. The right
    // reading (1, 0, 0) serves instead, and crossed with forward it gives up (0, 0, 1).
    const CarAxes axes = axesFromOffsets(o, {1, 0, 0}, {0, 1, 0}, {0, 0.9f, 0.1f});
    expectVecNear(axes.right, {1, 0, 0}, 1e-6f);
    expectVecNear(axes.up, {0, 0, 1}, 1e-6f);
}

TEST(AxesFromOffsets, ScaledOrSkewedReadingsStillGiveOrthonormalAxes) {
    const Vec3 o{};
    // The readings are about 2.0, 1.5 and 0.81 long and not perpendicular: right and forward have
    // a dot product of 0.15, right and up 0.2. Only unit length and right angles are checked
    // below, not which reading keeps its direction.
    const CarAxes axes = axesFromOffsets(o, {2.0f, 0.1f, 0.0f}, {0.0f, 1.5f, 0.1f}, {0.1f, 0.0f, 0.8f});
    EXPECT_NEAR(vectorLength(axes.right), 1.0f, 1e-5f);
    EXPECT_NEAR(vectorLength(axes.forward), 1.0f, 1e-5f);
    EXPECT_NEAR(vectorLength(axes.up), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(axes.right, axes.forward), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(axes.right, axes.up), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(axes.forward, axes.up), 0.0f, 1e-5f);
}

// ---- Angular velocity from successive axes ----

TEST(MeasureAngularVelocity, TurnsAboutEachCarAxisGiveTheirRateWithTheRightSign) {
    struct Case {
        int carAxis;
        float rateRadS;
        Vec3 expected;
    };
    // The fastest case, 40 rad/s, turns 0.667 rad in one frame. Taking the sine for the angle
    // would give 0.618 rad, or 37.1 rad/s, far outside the tolerance of 0.082, so the large case
    // proves that the true angle is recovered.
    const Case cases[] = {
        {0, 2.0f, {2.0f, 0, 0}},   {0, -1.5f, {-1.5f, 0, 0}}, {1, 3.0f, {0, 3.0f, 0}},
        {2, 1.0f, {0, 0, 1.0f}},   {2, -6.0f, {0, 0, -6.0f}}, {1, 40.0f, {0, 40.0f, 0}},
    };
    // The start is tilted so that car axes and world axes differ. A rate expressed in the world
    // frame would spread over several components and miss the expected vectors.
    const CarAxes start = tiltedPose();
    for (const Case& c : cases) {
        CarKinematics k;
        measureAngularVelocity(start, turned(start, c.carAxis, c.rateRadS * kDt), kDt, k);
        expectVecNear(k.angularVelocity, c.expected, 2e-3f * (1.0f + std::fabs(c.rateRadS)));
        EXPECT_NEAR(k.angularSpeed, std::fabs(c.rateRadS), 2e-3f * (1.0f + std::fabs(c.rateRadS)));
    }
}

TEST(MeasureAngularVelocity, SignsFollowTheCarsConventions) {
    const CarAxes level;
    CarKinematics k;
    // Nose up is positive pitch.
    CarAxes noseUp = turned(level, 0, 0.05f);
    // Confirms that the pose itself is nose up before the sign of the rate is judged: turning (0,
    // 1, 0) by 0.05 about the right axis gives z = sin 0.05.
    ASSERT_GT(noseUp.forward.z, 0.0f);
    measureAngularVelocity(level, noseUp, kDt, k);
    EXPECT_GT(k.angularVelocity.x, 0.0f);
    // Turning left seen from above is positive yaw.
    CarAxes left = turned(level, 2, 0.05f);
    // The same guard for yaw: the forward axis moves to x = -sin 0.05, towards negative x.
    ASSERT_LT(left.forward.x, 0.0f);
    measureAngularVelocity(level, left, kDt, k);
    EXPECT_GT(k.angularVelocity.z, 0.0f);
}

TEST(MeasureAngularVelocity, ATeleportReportsNoRateButItsSpeed) {
    CarKinematics k;
    // Starts from a stale rate, so the zeros checked below must have been written by the call and
    // not merely left alone.
    k.angularVelocity = {1, 1, 1};
    measureAngularVelocity(CarAxes{}, turned(CarAxes{}, 2, 1.5707963f), kDt, k);
    expectVecNear(k.angularVelocity, {0, 0, 0}, 0.0f);
    // A quarter turn in one frame is 1.5708 * 60, about 94 rad/s. The vector is zeroed but the
    // speed is kept, so a reader can still tell a teleport from a car that does not turn.
    EXPECT_GT(k.angularSpeed, 60.0f);
    EXPECT_NEAR(k.angularSpeed, 1.5707963f / kDt, 0.5f);
}

TEST(MeasureAngularVelocity, NoTimeNoTurnOrBrokenAxesGiveZero) {
    const CarAxes start = tiltedPose();
    CarAxes broken = start;
    broken.up = {kNaN, 0, 0};
    struct Case {
        CarAxes current;
        float dt;
    };
    // A turn of 0.1 rad over 1e-6 s would read as 100000 rad/s, and over 0 s it would divide by
    // zero. A NaN frame time makes every ordered comparison false, so a plain "dt below limit"
    // test would let it through.
    const Case cases[] = {{turned(start, 2, 0.1f), 1e-6f}, {turned(start, 2, 0.1f), 0.0f},
                          {start, kDt}, {broken, kDt}, {turned(start, 0, 0.1f), kNaN}};
    for (const Case& c : cases) {
        CarKinematics k;
        k.angularVelocity = {1, 1, 1};
        k.angularSpeed = 5.0f;
        measureAngularVelocity(start, c.current, c.dt, k);
        expectVecNear(k.angularVelocity, {0, 0, 0}, 0.0f);
        // Unlike after a teleport, the speed is cleared as well, since there is no usable
        // measurement to report.
        EXPECT_EQ(k.angularSpeed, 0.0f);
    }
}

// ---- Ground probe and height ----

TEST(GroundProbe, RunsAtTheProbeRateOnTheGroundAndEveryFrameInTheAir) {
    Settings settings;
    settings.flight.groundProbeHz = 4.0f;
    KinematicsMemory memory;
    int probes = 0;
    // Sixty frames are one second. At 4 Hz a probe is due about every 15 frames, so near frames 0,
    // 15, 30 and 45.
    for (int frame = 0; frame < 60; ++frame) {
        if (groundProbeDue(memory, settings, kDt, false)) {
            ++probes;
            // The caller has to report success. Left false, the memory would ask for a retry on
            // each following frame and the count would far exceed 4.
            memory.lastProbeOk = true;
        }
    }
    EXPECT_EQ(probes, 4);
    probes = 0;
    // The bool adds 0 or 1. In the air the interval is ignored, so all ten frames count.
    for (int frame = 0; frame < 10; ++frame) probes += groundProbeDue(memory, settings, kDt, true);
    EXPECT_EQ(probes, 10);
}

TEST(GroundProbe, AFailedProbeIsRetriedNextFrame) {
    Settings settings;
    KinematicsMemory memory;
    EXPECT_TRUE(groundProbeDue(memory, settings, kDt, false));
    // Hardly any of the interval has passed, so it is the reported failure alone that makes the
    // next call due. Once success is reported, the call after that has to wait again.
    memory.lastProbeOk = false;
    EXPECT_TRUE(groundProbeDue(memory, settings, kDt, false));
    memory.lastProbeOk = true;
    EXPECT_FALSE(groundProbeDue(memory, settings, kDt, false));
}

TEST(GroundProbe, RunsAtLeastTwiceASecond) {
    Settings settings;
    settings.flight.groundProbeHz = 0.1f;  // below the floor of 0.5 Hz
    KinematicsMemory memory;
    // Holding the last probe as good keeps retries out of the count, leaving only the interval to
    // decide.
    memory.lastProbeOk = true;
    int probes = 0;
    // The floor of 0.5 Hz means one probe every 2 s, hence 2 in these 4 s. An unlimited 0.1 Hz
    // would space them 10 s apart and could not reach 2.
    for (int frame = 0; frame < 240; ++frame) probes += groundProbeDue(memory, settings, kDt, false);
    EXPECT_EQ(probes, 2);
}

class GroundUpdateTest : public ::testing::Test {
protected:
    // Replaces the whole record but leaves the memory alone, so whatever a later update still
    // knows about the ground or the ride height must come from the memory.
    void standAt(float z) {
        k = CarKinematics{};
        k.position = {0, 0, z};
        k.onAllWheels = true;
    }
    KinematicsMemory memory;
    CarKinematics k;
};

TEST_F(GroundUpdateTest, TheFirstRideHeightIsTakenAtOnceThenFollowedSlowly) {
    standAt(10.6f);
    // The two flags say that a probe ran this frame and that it found ground. The raw height is
    // 10.6 - 10.0 = 0.6, taken whole as the first ride height, which leaves a height of 0.
    updateGround(memory, true, true, 10.0f, k);
    EXPECT_TRUE(k.groundValid);
    EXPECT_TRUE(memory.rideHeightLearned);
    EXPECT_NEAR(memory.rideHeightM, 0.6f, 1e-5f);
    EXPECT_NEAR(k.height, 0.0f, 1e-5f);

    standAt(10.8f);
    updateGround(memory, false, false, 0.0f, k);  // between probes: last ground reused
    EXPECT_TRUE(k.groundValid);
    // The raw height is now 10.8 - 10.0 = 0.8. The learned value moves by 5 percent of the 0.2
    // gap, to 0.61, and the height becomes 0.8 - 0.61 = 0.19.
    EXPECT_NEAR(memory.rideHeightM, 0.6f + 0.2f * 0.05f, 1e-5f);
    EXPECT_NEAR(k.height, 0.8f - memory.rideHeightM, 1e-5f);
}

TEST_F(GroundUpdateTest, TheRideHeightIsLearnedOnlyStandingLevelOnAllWheelsAtAPlausibleHeight) {
    struct Case {
        bool onAllWheels;
        float upZ;
        float rawM;
    };
    // Each case breaks one condition and keeps the others: a wheel off the ground, a tilt of about
    // 32 degrees (cosine 0.85), a raw height too small, and one too large.
    const Case cases[] = {{false, 1.0f, 0.6f}, {true, 0.85f, 0.6f}, {true, 1.0f, 0.05f},
                          {true, 1.0f, 2.5f}};
    for (const Case& c : cases) {
        KinematicsMemory fresh;
        standAt(c.rawM);
        k.onAllWheels = c.onAllWheels;
        // The y component makes up the rest of a unit vector, about 0.53 for an upZ of 0.85.
        k.axes.up = {0.0f, std::sqrt(1.0f - c.upZ * c.upZ), c.upZ};
        updateGround(fresh, true, true, 0.0f, k);
        EXPECT_FALSE(fresh.rideHeightLearned);
        // With nothing learned there is nothing to subtract, so the raw height is passed on
        // unchanged.
        EXPECT_NEAR(k.height, c.rawM, 1e-6f);
    }
}

TEST_F(GroundUpdateTest, AFailedProbeLeavesTheGroundUnknownAndKeepsTheLastGoodHeight) {
    standAt(5.5f);
    // This good probe stores the ground at 5.0 for the failed one that follows.
    updateGround(memory, true, true, 5.0f, k);
    standAt(30.0f);
    k.inAir = true;
    k.onAllWheels = false;
    updateGround(memory, true, false, 0.0f, k);
    EXPECT_FALSE(k.groundValid);
    // Not 30 - 5: an old ground level must not produce a height once a probe has failed. The level
    // itself stays readable in groundZ, with groundValid false as the warning.
    EXPECT_EQ(k.height, 0.0f);
    EXPECT_EQ(k.groundZ, 5.0f);
}

// ---- sampleKinematics against a game double ----

// One car the fake natives describe.
struct FakeCar {
    // Lies 0.6 above groundZ, so the first sample of a standing car learns a ride height of 0.6 m.
    Vec3 position{50.0f, 60.0f, 10.6f};
    CarAxes axes;
    Vec3 localVelocity;
    Vec3 worldVelocity;
    bool inAir = false;
    bool onAllWheels = true;
    bool groundFound = true;
    float groundZ = 10.0f;
    int groundProbes = 0;
    Vec3 lastProbePoint;
    // Recorded by the speed vector fake only.
    uint32_t handleSeen = 0;
};
// A native receives nothing but its call record, so the fakes find their car through this pointer.
// They do not check it for null; it is set only between SetUp and TearDown of
// SampleKinematicsTest.
FakeCar* car = nullptr;

// Float arguments travel as raw bits in the low 32 bits of a slot, so they are copied and not
// converted: 1.0f arrives as 0x3F800000, which a numeric cast would turn into 1065353216.
float slotFloat(NativeArgSlot slot) {
    const uint32_t bits = static_cast<uint32_t>(slot);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
float* slotFloatPointer(NativeArgSlot slot) { return reinterpret_cast<float*>(slot); }

// Does not write through the output pointer. It leaves the target and the three values in the
// record, and the calling side has to copy them across after the native returns. A nonzero third
// argument selects the velocity in the car's frame.
void fakeSpeedVector(NativeCallRecord* record) {
    car->handleSeen = static_cast<uint32_t>(record->arguments[0]);
    const Vec3& v = record->arguments[2] != 0 ? car->localVelocity : car->worldVelocity;
    record->vectorCount = 1;
    record->vectorTargets[0] = slotFloatPointer(record->arguments[1]);
    record->vectorScratch[0][0] = v.x;
    record->vectorScratch[0][1] = v.y;
    record->vectorScratch[0][2] = v.z;
}
void fakeOffset(NativeCallRecord* record) {
    const Vec3 offset{slotFloat(record->arguments[1]), slotFloat(record->arguments[2]),
                      slotFloat(record->arguments[3])};
    // An offset of (0, 1, 0) comes back as the position plus the forward axis. Unlike the speed
    // vector, the three results go straight to the addresses in slots 4 to 6.
    const Vec3 world = car->position + toWorldFrame(car->axes, offset);
    *slotFloatPointer(record->arguments[4]) = world.x;
    *slotFloatPointer(record->arguments[5]) = world.y;
    *slotFloatPointer(record->arguments[6]) = world.z;
}
// The result overwrites slot 0, which held the first argument until then.
void fakeInAir(NativeCallRecord* record) { record->arguments[0] = car->inAir ? 1 : 0; }
void fakeOnAllWheels(NativeCallRecord* record) { record->arguments[0] = car->onAllWheels ? 1 : 0; }
void fakeGroundZ(NativeCallRecord* record) {
    ++car->groundProbes;
    car->lastProbePoint = {slotFloat(record->arguments[0]), slotFloat(record->arguments[1]),
                           slotFloat(record->arguments[2])};
    // On a miss the output keeps whatever the caller stored there, so the caller must prepare it
    // to recognise that nothing was found.
    if (car->groundFound) *slotFloatPointer(record->arguments[3]) = car->groundZ;
}

class SampleKinematicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        car = &fake;
        natives.main.resolution.resolved = true;
        resolve(MainNative::GET_CAR_SPEED_VECTOR, fakeSpeedVector);
        resolve(MainNative::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, fakeOffset);
        resolve(MainNative::IS_CAR_IN_AIR_PROPER, fakeInAir);
        resolve(MainNative::IS_VEHICLE_ON_ALL_WHEELS, fakeOnAllWheels);
        resolve(MainNative::GET_GROUND_Z_FOR_3D_COORD, fakeGroundZ);
    }
    void TearDown() override { car = nullptr; }
    // The table is indexed by the numeric native id, and a null entry stands for a native that is
    // not available.
    void resolve(MainNative id, NativeFunction function) {
        natives.main.addresses[static_cast<uint32_t>(id)] = reinterpret_cast<void*>(function);
    }
    void unresolve(MainNative id) { natives.main.addresses[static_cast<uint32_t>(id)] = nullptr; }
    // Uses the same memory each time, so a second call in a test acts as the next frame.
    CarKinematics sample() { return sampleKinematics(natives, kCar, kDt, settings, memory); }

    static constexpr uint32_t kCar = 0x00ABCDEFu;
    FakeCar fake;
    NativeAccess natives;
    Settings settings;
    KinematicsMemory memory;
};

TEST_F(SampleKinematicsTest, AKnownPoseAndMotionGiveTheRecord) {
    fake.axes = tiltedPose();
    fake.localVelocity = {1.0f, 12.0f, -0.5f};
    fake.worldVelocity = toWorldFrame(fake.axes, fake.localVelocity);

    const CarKinematics k = sample();
    EXPECT_TRUE(k.valid);
    EXPECT_EQ(fake.handleSeen, kCar);
    EXPECT_FLOAT_EQ(k.dt, kDt);
    expectVecNear(k.position, fake.position, 1e-5f);
    expectVecNear(k.axes.right, fake.axes.right, 1e-4f);
    expectVecNear(k.axes.forward, fake.axes.forward, 1e-4f);
    expectVecNear(k.axes.up, fake.axes.up, 1e-4f);
    expectVecNear(k.localVelocity, fake.localVelocity, 1e-6f);
    expectVecNear(k.worldVelocity, fake.worldVelocity, 1e-6f);
    EXPECT_NEAR(k.speed, vectorLength(fake.localVelocity), 1e-4f);
    // Only the right and forward components count, sqrt(145) or about 12.04; the -0.5 along up
    // enters the full speed, about 12.05.
    EXPECT_NEAR(k.planarSpeed, std::sqrt(1.0f + 144.0f), 1e-4f);
    EXPECT_FALSE(k.inAir);
    EXPECT_TRUE(k.onAllWheels);
    // The first frame has no previous axes.
    EXPECT_EQ(k.angularSpeed, 0.0f);
    // The probe starts a metre above the car.
    EXPECT_EQ(fake.groundProbes, 1);
    expectVecNear(fake.lastProbePoint, fake.position + Vec3{0, 0, 1}, 1e-5f);
    EXPECT_TRUE(k.groundValid);
    EXPECT_FLOAT_EQ(k.groundZ, 10.0f);
}

TEST_F(SampleKinematicsTest, SuccessiveFramesGiveTheTurnRate) {
    fake.axes = tiltedPose();
    sample();
    fake.axes = turned(fake.axes, 2, 2.0f * kDt);
    fake.axes = turned(fake.axes, 0, -0.5f * kDt);
    const CarKinematics k = sample();
    // The two turns are made one after the other and do not commute, which leaves roughly 0.008
    // rad/s about the forward axis. The tolerance of 0.02 covers that.
    expectVecNear(k.angularVelocity, {-0.5f, 0.0f, 2.0f}, 0.02f);
}

TEST_F(SampleKinematicsTest, ATeleportedCarReportsNoRateAndASpeedAboveSixty) {
    sample();
    fake.position = {900.0f, -300.0f, 40.0f};
    // A turn of 2.5 rad within one frame amounts to 150 rad/s.
    fake.axes = turned(CarAxes{}, 2, 2.5f);
    const CarKinematics k = sample();
    expectVecNear(k.angularVelocity, {0, 0, 0}, 0.0f);
    EXPECT_GT(k.angularSpeed, 60.0f);
}

TEST_F(SampleKinematicsTest, TheHeightIsAboveTheGroundLessTheLearnedRideHeight) {
    sample();  // standing: learns 0.6 m
    fake.position.z += 3.0f;
    fake.inAir = true;
    fake.onAllWheels = false;
    const CarKinematics k = sample();
    // The car is at 13.6 over ground at 10.0; less the learned 0.6 that leaves 3.0.
    EXPECT_NEAR(k.height, 3.0f, 1e-4f);
    EXPECT_EQ(fake.groundProbes, 2);  // every frame in the air
}

TEST_F(SampleKinematicsTest, WithoutTheSpeedNativeTheVelocitiesStayZero) {
    unresolve(MainNative::GET_CAR_SPEED_VECTOR);
    // The car does move, so zeros in the record can only come from the native being absent.
    fake.worldVelocity = {5, 5, 5};
    const CarKinematics k = sample();
    EXPECT_TRUE(k.valid);
    expectVecNear(k.worldVelocity, {0, 0, 0}, 0.0f);
    EXPECT_EQ(k.speed, 0.0f);
}

TEST_F(SampleKinematicsTest, WithoutGroundTheHeightIsZeroAndTheGroundUnknown) {
    const bool withNative[] = {true, false};
    for (bool resolved : withNative) {
        // Fresh memory for each round, so that no ground level from an earlier sample can stand in
        // for the missing one.
        KinematicsMemory fresh;
        fake.groundFound = false;
        if (!resolved) unresolve(MainNative::GET_GROUND_Z_FOR_3D_COORD);
        const CarKinematics k = sampleKinematics(natives, kCar, kDt, settings, fresh);
        EXPECT_FALSE(k.groundValid);
        EXPECT_EQ(k.height, 0.0f);
    }
}

TEST_F(SampleKinematicsTest, ABrokenPositionOrVelocityMakesTheSampleInvalid) {
    fake.position.x = kNaN;
    EXPECT_FALSE(sample().valid);
    // Each fault is repaired before the next is set, so every invalid sample has a single cause.
    fake.position.x = 1.0f;
    fake.worldVelocity.z = kNaN;
    EXPECT_FALSE(sample().valid);
    fake.worldVelocity.z = 0.0f;
    fake.localVelocity.y = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(sample().valid);
}

TEST(EmptyKinematics, HoldsWorldAxesAndTheFrameTime) {
    // The record is marked invalid yet still holds usable axes and the frame time, so reading it
    // yields no zero-length directions.
    const CarKinematics k = emptyKinematics(0.02f);
    EXPECT_FALSE(k.valid);
    EXPECT_FLOAT_EQ(k.dt, 0.02f);
    expectVecNear(k.axes.up, {0, 0, 1}, 0.0f);
    expectVecNear(k.axes.forward, {0, 1, 0}, 0.0f);
}

}  // namespace
