/*
 * Checks the two lookups behind a hint: hintVariantFor turns settings into a variant, and
 * hintTextFor turns that variant and a platform into a label with three lines of text. The first
 * two tests pin the mappings, and the last goes through each combination to check the texts
 * themselves.
 */
#include "hud/hint_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "config/settings.h"

namespace {

TEST(HintTexts, VariantFollowsTheAerialSchemeAndHoldClimb) {
    struct Case {
        int32_t aerialScheme;
        bool holdClimb;
        HintVariant variant;
    };
    // holdClimb matters only under scheme 3, where it moves the result from V10 to V11. Schemes 1
    // and 2 give V9 either way.
    const Case cases[] = {
        {1, false, HintVariant::V9},  {1, true, HintVariant::V9},   {2, false, HintVariant::V9},
        {2, true, HintVariant::V9},   {3, false, HintVariant::V10}, {3, true, HintVariant::V11},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.input.aerialScheme = c.aerialScheme;
        settings.hop.holdClimb = c.holdClimb;
        EXPECT_EQ(hintVariantFor(settings), c.variant) << c.aerialScheme << " " << c.holdClimb;
    }
}

TEST(HintTexts, EachVariantAndPlatformHasItsOwnLabel) {
    struct Case {
        HintVariant variant;
        HintPlatform platform;
        const char* label;
    };
    const Case cases[] = {
        {HintVariant::V9, HintPlatform::Keyboard, "SV_V9_KB"},   {HintVariant::V9, HintPlatform::Pad, "SV_V9_PAD"},
        {HintVariant::V9, HintPlatform::Switch, "SV_V9_JC"},     {HintVariant::V10, HintPlatform::Keyboard, "SV_V10_KB"},
        {HintVariant::V10, HintPlatform::Pad, "SV_V10_PAD"},     {HintVariant::V10, HintPlatform::Switch, "SV_V10_JC"},
        {HintVariant::V11, HintPlatform::Keyboard, "SV_V11_KB"}, {HintVariant::V11, HintPlatform::Pad, "SV_V11_PAD"},
        {HintVariant::V11, HintPlatform::Switch, "SV_V11_JC"},
    };
    for (const Case& c : cases) EXPECT_STREQ(hintTextFor(c.variant, c.platform).label, c.label);
}

TEST(HintTexts, NineDistinctThreeLineTextsThatNameThePlatformsArmControl) {
    const struct {
        HintPlatform platform;
        const char* armControl;
    } arms[] = {{HintPlatform::Switch, "hold L + click the right stick"},
                {HintPlatform::Keyboard, "K turns the systems on/off"},
                {HintPlatform::Pad, "hold LB + click R3"}};
    std::set<std::string> secondLines;
    // Casting the counter works only while the variants are numbered from zero without gaps and
    // Count stays last.
    for (int v = 0; v < static_cast<int>(HintVariant::Count); ++v) {
        for (const auto& arm : arms) {
            const HintText& text = hintTextFor(static_cast<HintVariant>(v), arm.platform);
            for (const char* line : text.lines) {
                // Must stop the test on null, because the strlen below would read through the
                // pointer.
                ASSERT_NE(line, nullptr) << text.label;
                EXPECT_GT(std::strlen(line), 40u) << text.label;
            }
            EXPECT_NE(std::strstr(text.lines[0], arm.armControl), nullptr) << text.label;
            secondLines.insert(text.lines[1]);
        }
    }
    // Three variants on three platforms make nine texts. Two combinations sharing a second line
    // would collapse in the set and leave eight.
    EXPECT_EQ(secondLines.size(), 9u);
}

}  // namespace
