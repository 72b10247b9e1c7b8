/*
 * Holds the fixed list of known builds and two linear searches: one picks a build from its main
 * module's header values, the other picks that build's expected code bytes from a set. Both give
 * null when nothing matches.
 */
#include "gameaudio/game_builds.h"

// The values fill the descriptor by position, so their order must follow its fields. Signature i
// is paired with bytes[i] of the data entry, and a length may not pass 128; the longest here is
// 116.
const GameBuildDescriptor kGameBuilds[kGameBuildCount] = {
    {"CE 1.2.0.59", 0x63D3E735u, 0x01BE6400u, 0x0115D9A0u, 0x0115DC74u, 0x00894E60u, 0x0115DCE6u,
     {
         {0x0098BA60u, 48, "car settings lookup by game name"},
         {0x0098CBA0u, 21, "game name = model info + 0x60"},
         {0x00894E60u, 107, "engine alloc/free/GetGameObject"},
         {0x00899740u, 116, "metadata binary search"},
         {0x008997C0u, 29, "metadata lookup by name"},
         {0x0089947Cu, 76, "loader: table from the engine allocator"},
         {0x0099398Du, 34, "entity init retried while settings are null"},
     }},
    {"1.0.8.0", 0x57C6FB75u, 0x018B2000u, 0x010F1970u, 0x010F1C44u, 0x00799830u, 0x010F1CB6u,
     {
         {0x008263F0u, 48, "car settings lookup by game name"},
         {0x008242B0u, 21, "game name = model info + 0x60"},
         {0x00799800u, 93, "engine GetGameObject/alloc/free"},
         {0x007ABC70u, 108, "metadata binary search"},
         {0x007AC160u, 30, "metadata lookup by name"},
         {0x007ABE9Eu, 81, "loader: table from the engine allocator"},
         {0x0083514Bu, 34, "entity init retried while settings are null"},
     }},
};

const GameBuildDescriptor* findGameBuild(uint32_t timeStamp, uint32_t imageSize) {
    for (const GameBuildDescriptor& build : kGameBuilds) {
        if (build.timeStamp == timeStamp && build.imageSize == imageSize) return &build;
    }
    return nullptr;
}

const SignatureBytesEntry* findSignatureBytes(const SignatureSet& set, const GameBuildDescriptor& build) {
    for (uint32_t i = 0; i < set.count; ++i) {
        const SignatureBytesEntry& entry = set.entries[i];
        // The empty first entry cannot match, because both builds have a time stamp other than 0.
        // The result points into the set's own array.
        if (entry.timeStamp == build.timeStamp && entry.imageSize == build.imageSize) return &entry;
    }
    return nullptr;
}
