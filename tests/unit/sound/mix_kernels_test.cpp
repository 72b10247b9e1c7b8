// The mixer's four-frames-at-a-time loops against their frame-by-frame
// reference versions over random samples, positions, steps and block
// splits: the same sound in the bus (the low-pass's prefix scan rounds
// differently, within a few units in the last place), the same output
// samples bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "sound/mix_kernels.h"

namespace {

// Two silent channels of 256 frames each. The longest run here is 133 frames, so there is room
// after each run for a stray write to show.
struct Bus {
    std::vector<float> left = std::vector<float>(256, 0.0f);
    std::vector<float> right = std::vector<float>(256, 0.0f);
};

// Walks the length of a, so b must be at least as long. Two empty vectors give 0, which lets the
// zero-frame cases pass.
float largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) largest = std::fmax(largest, std::fabs(a[i] - b[i]));
    return largest;
}

TEST(MixKernels, AMonoRunSoundsLikeItsFrameByFrameReference) {
    std::mt19937 random(2024);
    // With a start near sample 17.6, the last frame of the longest and fastest run stands near
    // 17.6 + 132 x 3.7 = 506, far from the end of the data.
    std::vector<int16_t> data(4096);
    for (int16_t& sample : data) sample = static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random));
    const double steps[] = {1.0, 0.5, 0.93, 1.07, 1.99, 2.0, 3.7, 0.05};
    const float coefficients[] = {1.0f, 0.9f, 0.3f, 0.02f};
    for (const double ratio : steps) {
        for (const float c : coefficients) {
            // The counts cover no work at all (0), less than one group of four (1, 3), whole
            // groups (4, 128) and groups with frames left over (5, 63, 133).
            for (const uint32_t count : {0u, 1u, 3u, 4u, 5u, 63u, 128u, 133u}) {
                SCOPED_TRACE(testing::Message() << "step " << ratio << " c " << c << " frames " << count);
                // Steps are 32.32 fixed point: the upper half counts samples, the lower half
                // fractions. 0.5 becomes 0x80000000 and 1.0 becomes 0x100000000.
                const uint64_t step = static_cast<uint64_t>(ratio * 4294967296.0);
                // Sample 17 plus a fraction of about 0.618, so the run begins between two samples.
                const uint64_t position = (uint64_t{17} << 32) | 0x9E3779B9u;
                // Runs shorter than 100 frames all end at frame 100: 5 frames start at 95, 63
                // frames at 37.
                const uint32_t first = count < 100 ? 100 - count : 0;  // a run that starts inside the block
                const GainRamp ramp{0.2f, 0.003f, 0.7f, -0.002f};
                Bus simd;
                Bus plain;
                // The left bus starts with a slope, so a kernel that overwrites instead of adding
                // is off by up to 0.13 at frame 132, beyond the 0.05 limit. The right bus stays at
                // zero for the checks of untouched frames below.
                for (uint32_t i = 0; i < 256; ++i) simd.left[i] = plain.left[i] = 0.001f * static_cast<float>(i);
                // Each version carries its own filter state, updated in place. Both start from the
                // same value, and the ends are compared because the next block would continue from
                // there.
                float simdFilter = 1234.0f;
                float plainFilter = 1234.0f;
                mixMonoRun(data.data(), position, step, first, count, c, simdFilter, ramp, simd.left.data(),
                           simd.right.data());
                mix_reference::mixMonoRun(data.data(), position, step, first, count, c, plainFilter, ramp,
                                          plain.left.data(), plain.right.data());
                // Samples of up to 32768 through gains of up to ~1.
                EXPECT_LT(largestDifference(simd.left, plain.left), 0.05f);
                EXPECT_LT(largestDifference(simd.right, plain.right), 0.05f);
                EXPECT_NEAR(simdFilter, plainFilter, 0.05f);
                // Frames outside the run are untouched.
                for (uint32_t i = 0; i < first; ++i) EXPECT_EQ(simd.right[i], 0.0f) << i;
                for (uint32_t i = first + count; i < 256; ++i) EXPECT_EQ(simd.right[i], 0.0f) << i;
            }
        }
    }
}

TEST(MixKernels, LowPassAndGainRampsMatchTheirReferences) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-30000.0f, 30000.0f);
    for (const uint32_t count : {0u, 2u, 4u, 7u, 128u, 255u}) {
        for (const float c : {1.0f, 0.5f, 0.01f}) {
            SCOPED_TRACE(testing::Message() << "frames " << count << " c " << c);
            std::vector<float> x(count);
            for (float& v : x) v = level(random);
            // The low-pass works in place, so each version gets its own copy and x keeps the
            // unfiltered input for the ramp test below.
            std::vector<float> simd = x;
            std::vector<float> plain = x;
            float simdState = -500.0f;
            float plainState = -500.0f;
            lowPassBlock(simd.data(), count, c, simdState);
            mix_reference::lowPassBlock(plain.data(), count, c, plainState);
            EXPECT_LT(largestDifference(simd, plain), 0.05f);
            EXPECT_NEAR(simdState, plainState, 0.05f);

            Bus simdBus;
            Bus plainBus;
            // Both versions read the same two inputs, x and the reference's filtered block. The
            // low-pass's rounding differences therefore stay out of this comparison, and the buses
            // can be held to exact equality.
            addRampedFrames(x.data(), plain.data(), count, 0.1f, 0.001f, 0.9f, -0.003f, simdBus.left.data(),
                            simdBus.right.data());
            mix_reference::addRampedFrames(x.data(), plain.data(), count, 0.1f, 0.001f, 0.9f, -0.003f,
                                           plainBus.left.data(), plainBus.right.data());
            // The whole 256-frame bus is compared, so a write past count fails too.
            EXPECT_EQ(simdBus.left, plainBus.left);
            EXPECT_EQ(simdBus.right, plainBus.right);
        }
    }
}

TEST(MixKernels, TheMasterStageClipsAndReportsItsPeakLikeItsReference) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> left = {0.1f, -0.5f, 0.95f, -1.7f, nan, 3.0f, 0.0f, -0.89f, 0.91f, 12.0f, -0.2f};
    std::vector<float> right = {-0.3f, 0.899f, nan, 0.0f, 2.5f, -0.95f, 1.0f, 0.3f, -4.0f, 0.5f, 0.6f};
    const uint32_t count = static_cast<uint32_t>(left.size());
    // The 12 stands at frame 9, among the three frames left over after two groups of four, and the
    // NaNs at frames 2 and 4 must not hide it or become the peak.
    EXPECT_EQ(busPeak(left.data(), right.data(), count), 12.0f);
    EXPECT_EQ(busPeak(left.data(), right.data(), count), mix_reference::busPeak(left.data(), right.data(), count));
    std::vector<float> simdLeft = left, simdRight = right, plainLeft = left, plainRight = right;
    const float simdPeak = limitAndClip(simdLeft.data(), simdRight.data(), count, 1.0f, -0.01f);
    const float plainPeak = mix_reference::limitAndClip(plainLeft.data(), plainRight.data(), count, 1.0f, -0.01f);
    EXPECT_NEAR(simdPeak, plainPeak, 1e-6f);
    // The peak is measured after clipping: even the input of 12 comes out below 1. A NaN peak
    // would fail here as well.
    EXPECT_LT(simdPeak, 1.0f);
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // NaN stays NaN (the output step makes it silence); the rest within rounding.
        EXPECT_EQ(std::isnan(simdLeft[i]), std::isnan(plainLeft[i]));
        EXPECT_EQ(std::isnan(simdRight[i]), std::isnan(plainRight[i]));
        // EXPECT_NEAR fails when a value is NaN, so those frames are covered by the isnan
        // comparison alone.
        if (!std::isnan(plainLeft[i])) {
            EXPECT_NEAR(simdLeft[i], plainLeft[i], 1e-6f);
        }
        if (!std::isnan(plainRight[i])) {
            EXPECT_NEAR(simdRight[i], plainRight[i], 1e-6f);
        }
    }
}

TEST(MixKernels, OutputSamplesAreExactlyTheReferences) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> left = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, nan, inf, -inf, 0.999999f, -0.00001f,
                                     1e-9f};
    // Reversing the list puts the special values at other places within a group of four. The 13
    // frames also leave one over after three groups.
    std::vector<float> right(left.rbegin(), left.rend());
    const uint32_t count = static_cast<uint32_t>(left.size());
    // The 7 is a marker: a sample that only one version leaves unwritten shows up as a difference.
    std::vector<int16_t> simd(2 * count, 7), plain(2 * count, 7);
    busToPcm(left.data(), right.data(), count, simd.data());
    mix_reference::busToPcm(left.data(), right.data(), count, plain.data());
    EXPECT_EQ(simd, plain);
    // Output is interleaved, left at 2 x i and right at 2 x i + 1. Full scale is 32767 both ways,
    // so -1.0 gives -32767, and only values beyond it reach the clamp at -32768.
    EXPECT_EQ(simd[2 * 3], 32767);
    EXPECT_EQ(simd[2 * 4], -32767);
    EXPECT_EQ(simd[2 * 6], -32768);
    EXPECT_EQ(simd[2 * 7], 0);  // NaN is silence
    EXPECT_EQ(simd[2 * 9], -32768);
}

}  // namespace
