/*
 * Checks how buildModelHashList turns the model name and the comma-separated extra names into the
 * parallel arrays of names and hashes in the settings record. Hashing and logging come in as
 * callbacks, so a simple byte sum replaces the game's hash and the lines land in gLines. The
 * result depends on the record's model and debug fields, which therefore have to be set before the
 * call.
 */
#include "config/model_hashes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "base/text.h"

namespace {

std::vector<std::string> gLines;
void collect(const char* text) { gLines.emplace_back(text); }

// A stand-in for GET_HASH_KEY: the sum of the bytes, shifted by the context.
uint32_t fakeHash(void* context, const char* name) {
    // The start value comes from the caller's variable, so a result that contains it proves the
    // context pointer was passed through.
    uint32_t hash = *static_cast<uint32_t*>(context);
    for (const char* p = name; *p; ++p) hash += static_cast<unsigned char>(*p);
    return hash;
}

std::vector<std::string> names(const ModelHashList& list) {
    std::vector<std::string> result;
    for (int32_t i = 0; i < list.count; ++i) result.emplace_back(list.names[i]);
    return result;
}

TEST(ModelHashList, TakesTheModelNameAndTheFirstThreeExtraNames) {
    Settings settings;
    // Six extra names, with blanks and a tab around some of them: they are trimmed, and the list
    // is full after the model name and three more.
    TextBuilder(settings.model.extraNames, sizeof settings.model.extraNames).append(" one ,\ttwo,three , four,five,six");
    uint32_t base = 0xABC00000;
    gLines.clear();
    buildModelHashList(settings, &fakeHash, &base, &collect);
    EXPECT_EQ(names(settings.modelHashes), (std::vector<std::string>{"skyvette", "one", "two", "three"}));
    // The letters add up to 111 + 110 + 101 = 322, or 0x142, which gives the ABC00142 in the log
    // line below.
    EXPECT_EQ(settings.modelHashes.hashes[1], base + 'o' + 'n' + 'e');
    ASSERT_EQ(gLines.size(), 4u);
    EXPECT_EQ(gLines[1], "Model one hash=ABC00142");
}

TEST(ModelHashList, SkipsAnEmptyNameAndEmptyItems) {
    Settings settings;
    // With an empty model name the first extra name moves up to index 0; no gap is left.
    settings.model.name[0] = 0;
    TextBuilder(settings.model.extraNames, sizeof settings.model.extraNames).append(",, first , \t ,second,");
    uint32_t base = 0;
    buildModelHashList(settings, &fakeHash, &base, nullptr);
    EXPECT_EQ(names(settings.modelHashes), (std::vector<std::string>{"first", "second"}));
}

TEST(ModelHashList, CutsLongNamesTo31Characters) {
    Settings settings;
    const std::string longName(40, 'x');
    TextBuilder(settings.model.extraNames, sizeof settings.model.extraNames).append(longName.c_str());
    uint32_t base = 0;
    buildModelHashList(settings, &fakeHash, &base, nullptr);
    // The default model name takes index 0, so the long name is at index 1.
    ASSERT_EQ(settings.modelHashes.count, 2);
    EXPECT_EQ(std::string(settings.modelHashes.names[1]), longName.substr(0, 31));
}

TEST(ModelHashList, HashIsZeroWithoutTheNative) {
    Settings settings;
    gLines.clear();
    // Without a hash function the name is still listed and logged, with hash 0.
    buildModelHashList(settings, nullptr, nullptr, &collect);
    ASSERT_EQ(settings.modelHashes.count, 1);
    EXPECT_EQ(settings.modelHashes.hashes[0], 0u);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "Model skyvette hash=00000000");
}

TEST(ModelHashList, LogsOnlyWithTheDebugLog) {
    Settings settings;
    settings.debug.log = false;
    uint32_t base = 1;
    gLines.clear();
    buildModelHashList(settings, &fakeHash, &base, &collect);
    EXPECT_TRUE(gLines.empty());
    // Switching off the log must not switch off the hashing.
    EXPECT_NE(settings.modelHashes.hashes[0], 0u);
}

TEST(ModelHashList, RebuildingReplacesTheOldList) {
    Settings settings;
    TextBuilder(settings.model.extraNames, sizeof settings.model.extraNames).append("a,b,c");
    uint32_t base = 0;
    buildModelHashList(settings, &fakeHash, &base, nullptr);
    EXPECT_EQ(settings.modelHashes.count, 4);
    settings.model.extraNames[0] = 0;
    buildModelHashList(settings, &fakeHash, &base, nullptr);
    EXPECT_EQ(settings.modelHashes.count, 1);
    // The slot that held "a" is cleared, not merely left out of the count, so no old hash remains
    // there.
    EXPECT_EQ(settings.modelHashes.hashes[1], 0u);
}

}  // namespace
