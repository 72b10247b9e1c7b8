/*
 * Runs the watch that notices a car being pushed without moving and asks for it to be unfrozen.
 * The rig's frame() plays one game frame in fixed order: put the push into a new accumulator, ask
 * whether a push was wanted, let the watch capture it, then give the guard step what is left. The
 * watch lives as long as the rig, so still time and cooldown build up over the frames. A mission's
 * end takes a shorter route and releases without a push.
 */
#include "dynamics/unfreeze.h"

#include <gtest/gtest.h>

#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct WatchRig {
    UnfreezeWatch watch;
    UnfreezeConditions conditions;
    CarKinematics car;
    ForceAccumulator forces;

    // Starts from a driven car in which nothing prevents a release, so a test needs to change just
    // one flag to see its effect.
    WatchRig() {
        conditions.enabled = true;
        conditions.groupAvailable = true;
        conditions.driving = true;
        conditions.controlsTaken = true;
        conditions.forcesActive = true;
        car.valid = true;
        car.dt = kDt;
        car.position = {5.0f, 5.0f, 0.5f};
    }
    // One frame that asks for (and, when not captured, applies) a push of `pushMps` straight up.
    UnfreezeRelease frame(float pushMps) {
        // A new accumulator each frame keeps pushes from adding up. Boosting follows the push, so
        // the conditions and the forces tell the same story.
        forces = ForceAccumulator{};
        if (pushMps > 0.0f) {
            addLinearLocal(forces, 0.0f, 0.0f, pushMps);
            conditions.boosting = true;
        } else {
            conditions.boosting = false;
        }
        // Must come before the capture, which takes the push out of the accumulator; asked
        // afterwards, the answer would be no.
        const bool asked = unfreezePushAsked(conditions, forces);
        const float captured = unfreezePushCapture(watch, conditions, car, forces);
        // Read after the capture, so a captured push is not also counted as applied.
        const Vec3 applied = forces.linearDv;  // what applyForces would issue
        return unfreezeGuardStep(watch, conditions, car, asked, applied, captured, forces);
    }
};

TEST(Unfreeze, ACarPushedEveryFrameThatNeverMovesIsReleasedOnceWithItsLine) {
    WatchRig rig;
    int releaseFrame = -1;
    int releases = 0;
    FixedText<160> line;
    for (int i = 1; i <= 60; ++i) {
        const UnfreezeRelease r = rig.frame(0.5f);
        if (r.release) {
            ++releases;
            releaseFrame = i;
            line.set(r.line.c_str());
        }
    }
    EXPECT_EQ(releases, 1);  // then the 5 s cooldown
    // The still time counts from the second frame and reaches 0.3 s 18 frames on.
    EXPECT_EQ(releaseFrame, 19);
    // The 9.0 is the sum of the pushes over the still time: 18 frames of 0.5 m/s.
    EXPECT_STREQ(line.c_str(), "Unfreeze: a 9.0 m/s push in 0.3 s and the car did not move: FREEZE_CAR_POSITION false");
}

TEST(Unfreeze, PushesOnAStillCarAreTakenBackFromTheSecondFrame) {
    WatchRig rig;
    rig.frame(0.5f);
    EXPECT_GT(rig.forces.linearDv.z, 0.0f);  // the first frame's push goes out
    // frame() begins with an empty accumulator and adds 0.5, so a zero here means this frame's own
    // push was captured.
    rig.frame(0.5f);
    EXPECT_FLOAT_EQ(rig.forces.linearDv.z, 0.0f);  // captured instead of sent
}

TEST(Unfreeze, NeverReleasesAGentlyPushedMovingOrUnwatchedCar) {
    struct Case {
        const char* what;
        float push;
        void (*set)(WatchRig&, int frame);
    };
    // Each row's function runs before every frame. The creeping car moves every 10 frames, about
    // 0.17 s, so its still time starts over before reaching 0.3 s.
    const Case cases[] = {
        {"pushes below 0.1 m/s", 0.09f, [](WatchRig&, int) {}},
        {"a car that creeps 0.01 m now and then", 0.5f,
         [](WatchRig& r, int i) { if (i % 10 == 0) r.car.position.x += 0.01f; }},
        {"the key off", 0.5f, [](WatchRig& r, int) { r.conditions.enabled = false; }},
        {"on a mission", 0.5f, [](WatchRig& r, int) { r.conditions.onMission = true; }},
        {"in the air", 0.5f, [](WatchRig& r, int) { r.car.inAir = true; }},
        {"the harness runs", 0.5f, [](WatchRig& r, int) { r.conditions.harnessRunning = true; }},
    };
    for (const Case& c : cases) {
        WatchRig rig;
        // 180 frames are 3 s, ten times the still time a release needs.
        for (int i = 1; i <= 180; ++i) {
            c.set(rig, i);
            EXPECT_FALSE(rig.frame(c.push).release) << c.what << " frame " << i;
        }
    }
}

TEST(Unfreeze, AMissionEndReleasesAtOnceOnlyWithTheKeyOn) {
    for (bool enabled : {true, false}) {
        WatchRig rig;
        rig.conditions.enabled = enabled;
        rig.conditions.missionJustEnded = true;
        rig.car.inAir = true;  // whatever the car does
        const UnfreezeRelease r = rig.frame(0.0f);
        EXPECT_EQ(r.release, enabled);
        EXPECT_EQ(r.missionEnd, enabled);
        if (enabled) {
            EXPECT_STREQ(r.line.c_str(), unfreeze_text::kMissionEnded);
        }
        // This release sets a cooldown of 2 s, shorter than the 5 s after a stuck car. With the
        // key off nothing happens, so no cooldown starts either.
        EXPECT_FLOAT_EQ(rig.watch.cooldownS, enabled ? 2.0f : 0.0f);
    }
}

}  // namespace
