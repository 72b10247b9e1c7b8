/*
 * Maps a one-bit group mask to its log name through a table generated from the enum's own list, so
 * both share one order.
 */
#include "natives/feature_group.h"

namespace {

const char* const kFeatureGroupNames[] = {
#define SKYVETTE_FEATURE_GROUP_NAME(id, name) name,
    SKYVETTE_FEATURE_GROUPS(SKYVETTE_FEATURE_GROUP_NAME)
#undef SKYVETTE_FEATURE_GROUP_NAME
};

}  // namespace

const char* featureGroupName(uint32_t mask) {
    const bool singleBit = mask != 0 && (mask & (mask - 1)) == 0;
    if (!singleBit) return "?";
    // Mask 8 gives bit 3, "ground".
    uint32_t bit = 0;
    while ((mask >> bit) != 1u) ++bit;
    if (bit >= static_cast<uint32_t>(FeatureGroup::Count)) return "?";
    return kFeatureGroupNames[bit];
}
