/*
 * Pins down the edge cases of the small math helpers: vectors without a direction, non-finite
 * values, extreme time constants, and angles at the ends of their range.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Normalise, GivesAUnitVectorAlongTheInput) {
    const Vec3 n = normalise({3.0f, 0.0f, -4.0f});
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, -0.8f);
    EXPECT_FLOAT_EQ(vectorLength(n), 1.0f);
}

TEST(Normalise, VanishingOrBrokenVectorsBecomeZero) {
    // The limit is on the length: 1e-9 itself still counts as zero, and the third vector is about
    // 7.1e-10 long. Dividing the infinite one by its length would give NaN.
    const Vec3 cases[] = {{0.0f, 0.0f, 0.0f}, {1e-9f, 0.0f, 0.0f}, {5e-10f, 5e-10f, 0.0f},
                          {kNaN, 1.0f, 0.0f}, {kInf, 0.0f, 0.0f}};
    for (const Vec3& v : cases) {
        const Vec3 n = normalise(v);
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.y, 0.0f);
        EXPECT_EQ(n.z, 0.0f);
    }
    // Just above the limit still has a direction.
    EXPECT_NEAR(normalise({2e-9f, 0.0f, 0.0f}).x, 1.0f, 1e-6f);
}

TEST(AllFinite, RejectsAnyNonFiniteComponent) {
    // 3e38 is finite but its square overflows a float, so a check on the squared length would
    // wrongly reject it.
    EXPECT_TRUE(allFinite({1.0f, -2.0f, 3e38f}));
    EXPECT_FALSE(allFinite({kNaN, 0.0f, 0.0f}));
    EXPECT_FALSE(allFinite({0.0f, kInf, 0.0f}));
    EXPECT_FALSE(allFinite({0.0f, 0.0f, -kInf}));
}

TEST(SmoothingFactor, IsOneMinusTheDecayOfOneFrame) {
    EXPECT_NEAR(smoothingFactor(0.1f, 0.1f), 1.0f - std::exp(-1.0f), 1e-6f);
    EXPECT_NEAR(smoothingFactor(1.0f / 60.0f, 0.5f), 1.0f - std::exp(-1.0f / 30.0f), 1e-6f);
    EXPECT_EQ(smoothingFactor(0.0f, 1.0f), 0.0f);
}

TEST(SmoothingFactor, AVanishingTimeConstantJumpsToTheTarget) {
    struct Case {
        float dt, tau;
    };
    // Without a guard, 0 / 0 and the NaN inputs would make the factor NaN and spoil whatever is
    // being smoothed.
    const Case jumps[] = {{0.016f, 0.0f},  {0.0f, 0.0f},  {0.016f, 1e-6f},
                          {0.016f, kNaN},  {kNaN, 0.1f}};
    for (const Case& c : jumps) EXPECT_EQ(smoothingFactor(c.dt, c.tau), 1.0f) << c.dt << " " << c.tau;
}

TEST(SmoothingFactor, ANegativeTimeConstantCannotOverflow) {
    const float f = smoothingFactor(1.0f, -0.001f);
    EXPECT_TRUE(std::isfinite(f));
    // The exponent stops at 88, and e^88 is about 1.65e38, just within float range; the unlimited
    // value here would be 1000. Neighbouring floats of that size lie about 1e31 apart, hence the
    // huge tolerance.
    EXPECT_NEAR(f, 1.0f - std::exp(88.0f), 1e33f);
}

TEST(TiltDegrees, IsTheAngleOfTheUpAxisFromVertical) {
    EXPECT_FLOAT_EQ(tiltDegrees(1.0f), 0.0f);
    EXPECT_NEAR(tiltDegrees(0.0f), 90.0f, 1e-4f);
    EXPECT_NEAR(tiltDegrees(-1.0f), 180.0f, 1e-4f);
    EXPECT_NEAR(tiltDegrees(0.5f), 60.0f, 1e-4f);
    // Readings a little outside -1 ... 1 are clamped, not NaN.
    EXPECT_FLOAT_EQ(tiltDegrees(1.0001f), 0.0f);
    EXPECT_NEAR(tiltDegrees(-1.0001f), 180.0f, 1e-4f);
}

TEST(Atan2Rad, FollowsTheQuadrants) {
    // The arguments are y, then x, as in std::atan2.
    EXPECT_NEAR(atan2Rad(1.0f, 0.0f), 1.5707963f, 1e-6f);
    EXPECT_NEAR(atan2Rad(0.0f, -1.0f), 3.1415927f, 1e-6f);
    EXPECT_NEAR(atan2Rad(-1.0f, -1.0f), -2.3561945f, 1e-6f);
    EXPECT_EQ(atan2Rad(0.0f, 0.0f), 0.0f);
}

}  // namespace
