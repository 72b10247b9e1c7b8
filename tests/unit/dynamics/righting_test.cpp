/*
 * Tests how a stranded car is put back on its wheels, in two halves. The first checks the rotation
 * math: axes become a quaternion, that quaternion is compared with the one the game reports to
 * settle the sign convention, and the verdict decides how an upright quaternion is built and which
 * line is logged. The second drives rightingStep frame by frame through RightingRig, whose car
 * stays exactly as the test poses it, so the start delay, the timeout and the ending can be seen
 * without physics.
 */
#include "dynamics/righting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "flight_world.h"

namespace {

using flight_test::makeAxes;

constexpr float kDt = 1.0f / 60.0f;

// For a unit quaternion the conjugate is the inverse rotation, so applying this twice gives q
// back. The tests use it to play a game that reports turns with the opposite sign.
Quaternion conjugateOf(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// The world vector v turned by q (q v q*).
Vec3 rotate(const Quaternion& q, const Vec3& v) {
    // Expands q v q* into two cross products, which holds only for a unit q. Each term uses q's
    // components in pairs, so q and -q turn v alike.
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

// ---- The quaternion of the car's axes ----

TEST(QuaternionFromAxes, CarriesTheWorldAxesOntoTheCarsForEveryBranchOfTheConversion) {
    struct Case {
        const char* what;
        float yawDeg, pitchDeg, rollDeg;
    };
    // Three of the poses are half turns with w at or near 0, each with a different dominant
    // component: heading south is a turn about z, on its roof about y, and upside down facing
    // south about x. A conversion that divides by w alone would break on them.
    const Case cases[] = {
        {"level", 0, 0, 0},             {"heading west", 90, 0, 0},     {"heading south", 180, 0, 0},
        {"on its roof", 0, 0, 180},     {"on its side", 30, 0, 90},     {"nose down", -45, -70, 10},
        {"upside down, south", 180, 0, 179},
    };
    for (const Case& c : cases) {
        const CarAxes axes = makeAxes(c.yawDeg, c.pitchDeg, c.rollDeg);
        const Quaternion q = quaternionFromAxes(axes);
        // Checked first because rotate() below is only a rotation for unit length. The sign of q
        // is left open, since both signs describe the same pose.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f) << c.what;
        const Vec3 right = rotate(q, {1, 0, 0});
        const Vec3 forward = rotate(q, {0, 1, 0});
        const Vec3 up = rotate(q, {0, 0, 1});
        EXPECT_NEAR(vectorLength(right - axes.right), 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(vectorLength(forward - axes.forward), 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(vectorLength(up - axes.up), 0.0f, 1e-3f) << c.what;
    }
}

// ---- The convention check ----

TEST(QuaternionConvention, DecidesFromTheGamesAnswerAndTheAxes) {
    // Tilted and turned poses separate the conventions, a level one cannot. For a pure 40 degree
    // heading, q·q is 1 but q against its conjugate gives cos 40, about 0.77. Level at heading 0
    // is the identity, which is its own conjugate, so both dots are 1.
    const Quaternion tilted = quaternionFromAxes(makeAxes(40, 15, 25));
    const Quaternion level = quaternionFromAxes(makeAxes(0));
    const Quaternion turned = quaternionFromAxes(makeAxes(40));
    const Quaternion swapped{tilted.w, tilted.x, tilted.y, tilted.z};
    // A half turn has w = 0, so its conjugate is just its negation and thus the same rotation.
    // Even with a 35 degree heading this pose cannot tell the conventions apart.
    const Quaternion onItsRoof = quaternionFromAxes(makeAxes(35, 0, 180));
    const Quaternion onItsRoofSwapped{onItsRoof.w, onItsRoof.x, onItsRoof.y, onItsRoof.z};
    const float nan = std::nanf("");
    // sameOrConjugate is expected true only where the verdict stays open because both conventions
    // fit. It is false once one convention is settled, and also for the not-a-number answer, which
    // is undecided for lack of a usable reading.
    struct Case {
        const char* what;
        Quaternion axes, native;
        float lengthSquared;
        int32_t expected;
        bool sameOrConjugate = false;
    };
    // The squared length is passed separately, so a value of 1.3 must reject even identical
    // components. The identity against the tilted car gives its w, about 0.90, for both dots, and
    // that must not count as a match. The negated case needs the dots compared by magnitude.
    const Case cases[] = {
        {"same convention, tilted car", tilted, tilted, 1.0f, kConventionSame},
        {"the negated quaternion is the same rotation", tilted, Quaternion{-tilted.x, -tilted.y, -tilted.z, -tilted.w},
         1.0f, kConventionSame},
        {"conjugate convention", tilted, conjugateOf(tilted), 1.0f, kConventionConjugate},
        {"level car: both conventions look alike", level, level, 1.0f, kConventionUnconfirmed, true},
        {"level car, conjugate: still undecided", level, conjugateOf(level), 1.0f, kConventionUnconfirmed, true},
        {"flat on its roof, a half turn: undecided", onItsRoof, onItsRoof, 1.0f, kConventionUnconfirmed, true},
        {"flat on its roof, conjugate: undecided", onItsRoof, conjugateOf(onItsRoof), 1.0f, kConventionUnconfirmed,
         true},
        {"flat on its roof, components in another order", onItsRoof, onItsRoofSwapped, 1.0f, kConventionDifferent},
        {"level but turned: the heading tells them apart", turned, turned, 1.0f, kConventionSame},
        {"level, turned, conjugate", turned, conjugateOf(turned), 1.0f, kConventionConjugate},
        {"components in another order", tilted, swapped, 1.0f, kConventionDifferent},
        {"not a unit quaternion", tilted, tilted, 1.3f, kConventionDifferent},
        {"the missing native's identity on a tilted car", tilted, Quaternion{}, 1.0f, kConventionDifferent},
        {"a native that answers not a number", tilted, Quaternion{nan, 0, 0, 1}, nan, kConventionUnconfirmed},
    };
    for (const Case& c : cases) {
        const ConventionVerdict verdict = decideConvention(c.axes, c.native, c.lengthSquared);
        EXPECT_EQ(verdict.convention, c.expected) << c.what;
        EXPECT_EQ(verdict.sameOrConjugate, c.sameOrConjugate) << c.what;
    }
}

TEST(QuaternionConvention, TheLogLineNamesBothQuaternionsTheDotsAndTheVerdict) {
    const Quaternion qa{0.0f, 0.0f, 0.5f, 0.866f};
    const Quaternion qn = conjugateOf(qa);
    // Filled in by hand so the text is tested apart from the decision, yet the numbers agree with
    // qa and qn: 0.866² - 0.5² is 0.5 for the plain dot, and 0.866² + 0.5² is 1 for the conjugate.
    const ConventionVerdict verdict{kConventionConjugate, 0.5f, 1.0f};
    FixedText<256> line;
    TextBuilder out = line.builder();
    formatConventionLine(qn, qa, verdict, out);
    EXPECT_STREQ(line.c_str(),
                 "Quaternion check: native=(0.000,0.000,-0.500,0.866) axes=(0.000,0.000,0.500,0.866) "
                 "|dot|=0.500 |dot conj|=1.000 conjugate convention (heading sign flipped for the last resort)");
    FixedText<256> undecided;
    TextBuilder none = undecided.builder();
    // A default verdict must leave the buffer empty, so an undecided check yields no line.
    formatConventionLine(qn, qa, ConventionVerdict{}, none);
    EXPECT_TRUE(undecided.empty());
}

TEST(LastResort, StandsTheCarUprightWithItsHeadingKeptInEitherConvention) {
    for (float yaw : {0.0f, 35.0f, 120.0f, -150.0f}) {
        // The 20 degree pitch still leaves the nose a clear horizontal direction to take the
        // heading from. The roll turns about the nose and so does not change it.
        const CarAxes tipped = makeAxes(yaw, 20, 100);  // on its side, nose a little up
        const Quaternion same = uprightKeepingHeading(tipped.forward, kConventionSame);
        const Quaternion conj = uprightKeepingHeading(tipped.forward, kConventionConjugate);
        // The game in the conjugate convention turns the passed quaternion back.
        for (const Quaternion& carRotation : {same, conjugateOf(conj)}) {
            const Vec3 up = rotate(carRotation, {0, 0, 1});
            const Vec3 forward = rotate(carRotation, {0, 1, 0});
            EXPECT_NEAR(up.z, 1.0f, 1e-4f) << yaw;
            // Heading is 0 along world +y and grows to the left: a nose along -x gives atan2(1,
            // 0), which is 90 degrees.
            const float heading = std::atan2(-forward.x, forward.y) * kDegPerRad;
            const float kept = std::atan2(-tipped.forward.x, tipped.forward.y) * kDegPerRad;
            // remainder() wraps the difference, so headings of 179.99 and -179.99 count as 0.02
            // degrees apart, not 359.98.
            EXPECT_NEAR(std::remainder(heading - kept, 360.0f), 0.0f, 0.05f) << yaw;
        }
    }
    EXPECT_STREQ(lastResortLine(kConventionSame), righting_text::kLastResortDone);
    EXPECT_STREQ(lastResortLine(kConventionConjugate), righting_text::kLastResortDone);
    EXPECT_STREQ(lastResortLine(kConventionDifferent), righting_text::kLastResortDiffers);
    EXPECT_STREQ(lastResortLine(kConventionUnconfirmed), righting_text::kLastResortUnconfirmed);
}

// ---- The righting start and phase ----

struct RightingRig {
    // State, forces and gas last as long as the rig and nothing applies or clears the forces, so a
    // test can read after its loop what an earlier frame requested. Use a new rig for each case.
    Settings settings;
    FlightState state;
    FlightEvents events;
    ForceAccumulator forces;
    GasTank gas;
    CarKinematics car;

    RightingRig() {
        car.valid = true;
        car.dt = kDt;
        car.axes = makeAxes(0, 0, 180);  // on its roof
    }
    void frame(bool suppressed = false) {
        // Events are cleared before the step, so a flag describes this frame alone. Tests that
        // care whether something ever happened must collect it inside their loop.
        events = FlightEvents{};
        FlightInputs in;
        in.car = &car;
        in.settings = &settings;
        in.events = &events;
        in.gas = &gas;
        in.forces = &forces;
        in.armed = true;
        rightingStep(state, in, suppressed);
    }
};

TEST(Righting, ACarOnItsRoofAtStandstillPopsUpAfterTheDelayOnce) {
    RightingRig rig;
    rig.settings.flips.rightingDelay = 1.0f;
    int starts = 0;
    int startFrame = -1;
    for (int i = 0; i < 120; ++i) {
        // The loop covers 2 s, twice the delay. The car stays on its roof after the start, so a
        // righting that fired again while already running would show up as a second start.
        rig.frame();
        if (rig.events.selfRighting) {
            ++starts;
            startFrame = i;
        }
    }
    EXPECT_EQ(starts, 1);
    // Frame i ends at (i + 1) * kDt, so a 1 s delay is due at i = 59. The 1.5 frame tolerance
    // allows for sixty rounded additions of 1/60 landing just beside 1.
    EXPECT_NEAR(static_cast<float>(startFrame + 1) * kDt, 1.0f, 1.5f * kDt);
    EXPECT_EQ(rig.state.maneuver, kManeuverRighting);
    EXPECT_FLOAT_EQ(rig.forces.upwardRequestMps, rig.settings.flips.rightingUpDv);
    // With the car exactly upside down, its up axis is opposite to world up and their cross
    // product gives almost no roll direction. The couple must still be non-zero here.
    EXPECT_NE(rig.forces.angularDv.y, 0.0f);  // the levelling couple rolls it over
}

TEST(Righting, NeverStartsWhileMovingUprightOrSuppressed) {
    struct Case {
        const char* what;
        CarAxes axes;
        float planarSpeed;
        bool suppressed;
    };
    const Case cases[] = {
        {"on its roof but sliding", makeAxes(0, 0, 180), 4.0f, false},
        {"tilted 50 degrees: still on its wheels", makeAxes(0, 0, 50), 0.0f, false},
        {"on its roof while the frame suppresses righting", makeAxes(0, 0, 180), 0.0f, true},
    };
    for (const Case& c : cases) {
        RightingRig rig;
        rig.car.axes = c.axes;
        rig.car.planarSpeed = c.planarSpeed;
        // Runs 4 s at the default delay. The timer must still read zero afterwards, so time spent
        // in a barred condition earns no credit towards a later start.
        for (int i = 0; i < 240; ++i) rig.frame(c.suppressed);
        EXPECT_EQ(rig.state.maneuver, kManeuverNone) << c.what;
        EXPECT_FLOAT_EQ(rig.state.rightingTimerS, 0.0f) << c.what;
    }
}

TEST(Righting, ATimedOutRightingAsksForTheLastResortOnlyWhenItIsOn) {
    for (bool lastResort : {true, false}) {
        RightingRig rig;
        rig.settings.flips.lastResortQuaternion = lastResort;
        rig.settings.flips.rightingTimeout = 1.0f;
        bool asked = false;
        float startedAt = -1.0f;
        float endedAt = -1.0f;
        for (int i = 0; i < 300; ++i) {
            // The end of a righting is seen as a change of maneuver across one frame, so the old
            // value has to be read before the step.
            const int32_t before = rig.state.maneuver;
            rig.frame();  // the car never turns: a stuck car
            asked |= rig.events.lastResortRequest;
            // The car is still on its roof after the timeout and may start again within the 5 s,
            // so only the first start and the first end are kept.
            if (rig.events.selfRighting && startedAt < 0.0f) startedAt = static_cast<float>(i) * kDt;
            if (before == kManeuverRighting && rig.state.maneuver == kManeuverNone && endedAt < 0.0f) {
                endedAt = static_cast<float>(i) * kDt;
            }
        }
        EXPECT_EQ(asked, lastResort);
        // Stops here if no end was seen, since the -1 marker would make the duration below
        // meaningless.
        ASSERT_GE(endedAt, 0.0f);
        EXPECT_NEAR(endedAt - startedAt, 1.0f, 2.0f * kDt);
    }
}

TEST(Righting, EndsOnceTheCarStandsOnItsWheels) {
    RightingRig rig;
    // These 1.5 s must cover the default delay plus the 0.3 s minimum age, because the single
    // frame after the car is set level has to end the righting.
    for (int i = 0; i < 90; ++i) rig.frame();
    ASSERT_EQ(rig.state.maneuver, kManeuverRighting);
    rig.car.axes = makeAxes(0);
    rig.frame();
    EXPECT_EQ(rig.state.maneuver, kManeuverNone);  // older than 0.3 s, on the ground, upright
}

}  // namespace
