/*
 * Checks the mapping from a feature group's bit mask to its printed name. One test compares a
 * table of masks with expected names, where zero, several bits at once and a bit without a group
 * all give "?". The other walks the bits below Count and compares the names in pairs.
 */
#include <gtest/gtest.h>

#include "natives/feature_group.h"

namespace {

struct GroupNameCase {
    uint32_t mask;
    const char* name;
};

TEST(FeatureGroupName, NamesASingleBitAndMarksEveryOtherMask) {
    const GroupNameCase cases[] = {
        {featureGroupMask(FeatureGroup::Core), "core"},
        {featureGroupMask(FeatureGroup::WingRead), "wingread"},
        {featureGroupMask(FeatureGroup::M1), "m1"},
        {featureGroupMask(FeatureGroup::Blast), "blast"},
        {featureGroupMask(FeatureGroup::Identity), "identity"},
        {featureGroupMask(FeatureGroup::BuildingProximity), "building-proximity"},
        {featureGroupMask(FeatureGroup::HudInfo), "hud-info"},
        {featureGroupMask(FeatureGroup::Unfreeze), "unfreeze"},
        {1u << 30, "unfreeze"},
        {0u, "?"},
        {0x3u, "?"},
        {featureGroupMask(FeatureGroup::Hud) | featureGroupMask(FeatureGroup::Panel), "?"},
        {1u << 31, "?"},
        {0xFFFFFFFFu, "?"},
    };
    for (const GroupNameCase& c : cases) {
        EXPECT_STREQ(featureGroupName(c.mask), c.name) << "mask 0x" << std::hex << c.mask;
    }
}

TEST(FeatureGroupName, EveryGroupHasItsOwnName) {
    const uint32_t count = static_cast<uint32_t>(FeatureGroup::Count);
    for (uint32_t a = 0; a < count; ++a) {
        EXPECT_STRNE(featureGroupName(1u << a), "?") << "bit " << a;
        // Starting at a + 1 compares each pair once and never a name with itself, which would
        // fail.
        for (uint32_t b = a + 1; b < count; ++b) {
            EXPECT_STRNE(featureGroupName(1u << a), featureGroupName(1u << b)) << a << " " << b;
        }
    }
}

}  // namespace
