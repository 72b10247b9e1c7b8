// Feature groups: every native of the main, blast and test-harness tables
// belongs to exactly one. A native that no resolver finds switches off its
// group's feature and nothing else; a feature tests its own group before it
// does anything.
#pragma once

#include <cstdint>

// Bit n of a group mask stands for the n-th entry (identifier, name in log lines).
#define SKYVETTE_FEATURE_GROUPS(X)                \
    X(Core, "core")                               \
    X(Frame, "frame")                             \
    X(Force, "force")                             \
    X(Ground, "ground")                           \
    X(Wing, "wing")                               \
    X(WingRead, "wingread")                       \
    X(Jets, "jets")                               \
    X(Puffs, "puffs")                             \
    X(Lights, "lights")                           \
    X(Hud, "hud")                                 \
    X(Messages, "messages")                       \
    X(Hint, "hint")                               \
    X(PadInfo, "padinfo")                         \
    X(Controls, "controls")                       \
    X(DriveBy, "driveby")                         \
    X(State, "state")                             \
    X(Phone, "phone")                             \
    X(Proofs, "proofs")                           \
    X(Quaternion, "quaternion")                   \
    X(Sound, "sound")                             \
    X(Info, "info")                               \
    X(M1, "m1")                                   \
    X(Blast, "blast")                             \
    X(Water, "water")                             \
    X(Identity, "identity")                       \
    X(Camera, "camera")                           \
    X(BuildingProximity, "building-proximity")    \
    X(Panel, "panel")                             \
    X(HudInfo, "hud-info")                        \
    X(Seat, "seat")                               \
    X(Unfreeze, "unfreeze")

// The bit index of a group.
enum class FeatureGroup : uint32_t {
#define SKYVETTE_FEATURE_GROUP_ID(id, name) id,
    SKYVETTE_FEATURE_GROUPS(SKYVETTE_FEATURE_GROUP_ID)
#undef SKYVETTE_FEATURE_GROUP_ID
    Count
};

static_assert(static_cast<uint32_t>(FeatureGroup::Count) == 31, "bit 31 stays unused");

constexpr uint32_t featureGroupMask(FeatureGroup group) {
    return 1u << static_cast<uint32_t>(group);
}

// The name of the one group a mask stands for; "?" for a mask that is 0,
// has several bits or has bit 31.
const char* featureGroupName(uint32_t mask);
