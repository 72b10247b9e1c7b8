/*
 * Resolves the plug-in's native tables against a fake script hook and checks the addresses, the
 * counts, the log lines and which feature groups stay available. Each test first takes natives out
 * of the fake's name or hash look-up, then calls the resolve functions, then reads the
 * NativeAccess they filled and the lines captureLog gathered. The fake is reached through one
 * global pointer that the fixture sets and clears around each test. The main table has to be
 * resolved before any group counts as available, so the tests of the other tables that expect an
 * available group resolve it first.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "natives/native_access.h"
#include "natives/native_resolve.h"

namespace {

// A script hook double: every native is known by name and by hash unless the
// test takes it out of one or both. Addresses tell the two look-ups apart.
struct FakeHook {
    // The two sets are separate so that a test can fail one look-up alone: a name in here but no
    // hash in the other forces the fall-back to the hash.
    std::set<std::string> unknownNames;
    std::set<uint32_t> unknownHashes;
    // Both counters go up before the look-up decides, so failed queries count too.
    int nameQueries = 0;
    int hashQueries = 0;
    std::vector<std::string> log;
};

// The look-ups and the log sink are plain functions with no room for a context argument, so they
// find the current fake here. Outside a running test it is null, and calling them would
// dereference it.
FakeHook* hook = nullptr;

// The top hex digit of an address tells which look-up gave it: 1 for names, 2 for hashes. Both
// fakes mask their value to the lower 28 bits to keep that digit intact.
constexpr uintptr_t kByNameBase = 0x10000000;
constexpr uintptr_t kByHashBase = 0x20000000;

void* fakeByName(const char* name) {
    ++hook->nameQueries;
    if (hook->unknownNames.count(name) != 0) return nullptr;
    uint32_t hash = 0;
    // A simple hash of the fake's own, only to spread the addresses; it plays no part in the
    // by-hash look-up.
    for (const char* c = name; *c != 0; ++c) hash = hash * 31 + static_cast<uint8_t>(*c);
    return reinterpret_cast<void*>(kByNameBase | (hash & 0x0FFFFFF0u));
}

void* fakeByHash(uint32_t hash) {
    ++hook->hashQueries;
    if (hook->unknownHashes.count(hash) != 0) return nullptr;
    // Drops the top digit of the hash and puts 2 in its place, so the expected addresses can be
    // written down from the hash: 0x0FF84497 becomes 0x2FF84497. The base also keeps the result
    // from ever being null, which would read as missing.
    return reinterpret_cast<void*>(kByHashBase | (hash & 0x0FFFFFFFu));
}

void captureLog(const char* line) { hook->log.push_back(line); }

const std::vector<std::string> kNoLines;

class NativeResolveTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the log is empty and no table is
    // resolved at this point.
    void SetUp() override { hook = &fake; }
    void TearDown() override { hook = nullptr; }

    // Neither look-up knows the native.
    void removeNative(const NativeSlot& slot) {
        // Both entries are needed; with the name alone gone, the native would still be found by
        // its hash.
        fake.unknownNames.insert(slot.name);
        fake.unknownHashes.insert(slot.hash);
    }
    // Only the by-hash look-up knows it.
    void hideName(const NativeSlot& slot) { fake.unknownNames.insert(slot.name); }

    void resolveMainAndSummary(bool logNatives) {
        // This call does not write the summary; that takes the second one. Tests of the other
        // tables use it alone and, with nothing missing and logNatives off, start from an empty
        // log.
        resolveMainNatives(natives, resolvers, logNatives, captureLog);
        logMainNativeSummary(natives, captureLog);
    }

    FakeHook fake;
    NativeResolvers resolvers{fakeByName, fakeByHash};
    NativeAccess natives;
};

TEST_F(NativeResolveTest, FullTableWithLogNativesOffLogsOnlyTheSummary) {
    resolveMainAndSummary(false);

    EXPECT_EQ(fake.log, std::vector<std::string>{"Natives: 76/76 resolved (0 by hash)"});
    EXPECT_TRUE(natives.main.resolution.resolved);
    EXPECT_EQ(natives.main.resolution.missingGroups, 0u);
    for (uint32_t i = 0; i < kMainNativeCount; ++i) {
        // The top digit is 1 for each entry, so all addresses came from the name look-up.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(natives.main.addresses[i]) & 0xF0000000u, kByNameBase);
    }
    EXPECT_EQ(fake.hashQueries, 0) << "names first";
}

TEST_F(NativeResolveTest, BuildWithoutThreadIdNativeSwitchesOffIdentityOnly) {
    removeNative(nativeSlot(MainNative::GET_ID_OF_THIS_THREAD));

    resolveMainAndSummary(false);

    const std::vector<std::string> expected = {
        "native GET_ID_OF_THIS_THREAD=0x00000000 group=identity MISSING",
        "feature group 'identity' disabled: a native is missing; everything else is unaffected",
        "Natives: 75/76 resolved (0 by hash)",
    };
    EXPECT_EQ(fake.log, expected);
    EXPECT_EQ(natives.main.resolution.missingCount, 1u);
    EXPECT_EQ(natives.main.resolution.missingGroups, featureGroupMask(FeatureGroup::Identity));
    EXPECT_FALSE(isNativeResolved(natives, MainNative::GET_ID_OF_THIS_THREAD));
    EXPECT_FALSE(isGroupAvailable(natives, FeatureGroup::Identity));
    // Runs over all groups, including those of tables not resolved yet: once the main table is
    // done, a group stays available until one of its natives is found missing.
    for (uint32_t g = 0; g < static_cast<uint32_t>(FeatureGroup::Count); ++g) {
        if (g == static_cast<uint32_t>(FeatureGroup::Identity)) continue;
        EXPECT_TRUE(isGroupAvailable(natives, static_cast<FeatureGroup>(g))) << featureGroupName(1u << g);
    }
}

TEST_F(NativeResolveTest, NativeFoundOnlyByHashIsCountedAndLoggedOnlyWithLogNatives) {
    struct Case {
        bool logNatives;
        size_t lines;  // entry lines plus the summary
    };
    for (const Case c : {Case{false, 1}, Case{true, kMainNativeCount + 1}}) {
        SCOPED_TRACE(c.logNatives ? "LogNatives on" : "LogNatives off");
        // Assigned in place, so the global pointer still points at this object.
        fake = FakeHook{};
        // The main table is resolved only once per NativeAccess; without a fresh one the second
        // round would do nothing and log no entry lines.
        natives = NativeAccess{};
        hideName(nativeSlot(MainNative::GET_CAR_MODEL));

        resolveMainAndSummary(c.logNatives);

        ASSERT_EQ(fake.log.size(), c.lines);
        EXPECT_EQ(fake.log.back(), "Natives: 76/76 resolved (1 by hash)");
        EXPECT_EQ(natives.main.resolution.byHashCount, 1u);
        EXPECT_EQ(natives.main.resolution.missingCount, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(resolvedAddress(natives, MainNative::GET_CAR_MODEL)),
                  kByHashBase | 0x0FF84497u);
        if (c.logNatives) {
            // With LogNatives on there is one line per entry in table order, so the enum value is
            // also the index of the line.
            EXPECT_EQ(fake.log[static_cast<uint32_t>(MainNative::GET_CAR_MODEL)],
                      "native GET_CAR_MODEL=0x2FF84497 group=core (by hash)");
        }
    }
}

TEST_F(NativeResolveTest, LogNativesOnWritesOneLinePerEntryInTableOrder) {
    resolveMainAndSummary(true);

    ASSERT_EQ(fake.log.size(), kMainNativeCount + 1);
    for (uint32_t i = 0; i < kMainNativeCount; ++i) {
        const std::string prefix = std::string("native ") + kMainNatives[i].name + "=0x1";
        // rfind with position 0 tests only the start of the line, and the 1 after "0x" shows that
        // the entry was found by name.
        EXPECT_EQ(fake.log[i].rfind(prefix, 0), 0u) << fake.log[i];
    }
    // The last 25 characters are exactly this text, so a native found by name carries no remark
    // after its group.
    EXPECT_EQ(fake.log[0].substr(fake.log[0].size() - 25), " group=building-proximity");
}

TEST_F(NativeResolveTest, MissingGroupsGetOneLineEachFromBitZeroUpwards) {
    // Table order: core (13...), hint (51, 53), seat (74); two of them in hint.
    removeNative(nativeSlot(MainNative::PRINT_HELP));
    // The natives are removed out of table order on purpose: the entry lines must follow the table
    // and the group lines the group bits, whatever the order here. Two of the four are in hint,
    // which still gets one line.
    removeNative(nativeSlot(MainNative::IS_CHAR_SITTING_IN_CAR));
    removeNative(nativeSlot(MainNative::CLEAR_HELP));
    removeNative(nativeSlot(MainNative::GET_CAR_MODEL));

    resolveMainAndSummary(false);

    const std::vector<std::string> expected = {
        "native GET_CAR_MODEL=0x00000000 group=core MISSING",
        "native CLEAR_HELP=0x00000000 group=hint MISSING",
        "native PRINT_HELP=0x00000000 group=hint MISSING",
        "native IS_CHAR_SITTING_IN_CAR=0x00000000 group=seat MISSING",
        "feature group 'core' disabled: a native is missing; everything else is unaffected",
        "feature group 'hint' disabled: a native is missing; everything else is unaffected",
        "feature group 'seat' disabled: a native is missing; everything else is unaffected",
        "Natives: 72/76 resolved (0 by hash)",
    };
    EXPECT_EQ(fake.log, expected);
    EXPECT_FALSE(isGroupAvailable(natives, FeatureGroup::Core));
    EXPECT_TRUE(isGroupAvailable(natives, FeatureGroup::Frame));
}

TEST_F(NativeResolveTest, WithoutTheByHashLookUpOnlyNamesAreTried) {
    hideName(nativeSlot(MainNative::GET_CAR_MODEL));
    resolvers.byHash = nullptr;

    resolveMainAndSummary(false);

    // A null look-up is skipped, so the hidden name has no fall-back and its whole group goes off.
    EXPECT_EQ(fake.hashQueries, 0);
    EXPECT_EQ(natives.main.resolution.byHashCount, 0u);
    EXPECT_FALSE(isGroupAvailable(natives, FeatureGroup::Core));
    EXPECT_EQ(fake.log.back(), "Natives: 75/76 resolved (0 by hash)");
}

TEST_F(NativeResolveTest, WithoutTheByNameLookUpEveryEntryIsAskedByHash) {
    resolvers.byName = nullptr;

    resolveMainAndSummary(false);

    EXPECT_EQ(fake.hashQueries, static_cast<int>(kMainNativeCount));
    EXPECT_EQ(fake.log, std::vector<std::string>{"Natives: 76/76 resolved (76 by hash)"});
}

TEST_F(NativeResolveTest, NoLookUpAnswersAndEveryGroupGoesOff) {
    resolvers = NativeResolvers{};

    resolveMainAndSummary(false);

    // 76 entry lines, one line per group used by the main table (29), the summary.
    ASSERT_EQ(fake.log.size(), 76u + 29u + 1u);
    EXPECT_EQ(fake.log[76], "feature group 'core' disabled: a native is missing; everything else is unaffected");
    // The 29 group lines take indexes 76 to 104, so this is the last of them and the summary
    // follows at 105.
    EXPECT_EQ(fake.log[76 + 28],
              "feature group 'unfreeze' disabled: a native is missing; everything else is unaffected");
    EXPECT_EQ(fake.log.back(), "Natives: 0/76 resolved (0 by hash)");
    EXPECT_FALSE(isGroupAvailable(natives, FeatureGroup::Core));
    // Tells that the pass has run, not that anything was found; it is true here with 0 of 76.
    EXPECT_TRUE(natives.main.resolution.resolved);
}

TEST_F(NativeResolveTest, TheMainTableIsResolvedOnlyOnce) {
    resolveMainNatives(natives, resolvers, true, captureLog);
    const int queries = fake.nameQueries;
    fake.log.clear();
    // Taken out after the first pass, so a second look-up would show up as a missing native as
    // well as in the query count.
    removeNative(nativeSlot(MainNative::GET_CAR_MODEL));

    resolveMainNatives(natives, resolvers, true, captureLog);

    EXPECT_EQ(fake.nameQueries, queries);
    EXPECT_EQ(fake.log, kNoLines);
    EXPECT_TRUE(isNativeResolved(natives, MainNative::GET_CAR_MODEL));
}

TEST_F(NativeResolveTest, NoGroupIsAvailableBeforeTheMainTableIsResolved) {
    EXPECT_FALSE(isGroupAvailable(natives, FeatureGroup::Core));
    resolveBlastNatives(natives, resolvers, false, captureLog);
    // The blast table is complete here, yet its group stays unavailable because the main table has
    // not been resolved.
    EXPECT_FALSE(isGroupAvailable(natives, FeatureGroup::Blast));
}

TEST_F(NativeResolveTest, BlastTableLogsItsSummaryThenItsGroupLine) {
    resolveMainNatives(natives, resolvers, false, captureLog);
    removeNative(nativeSlot(BlastNative::GET_CLOSEST_CHAR));

    resolveBlastNatives(natives, resolvers, false, captureLog);

    const std::vector<std::string> expected = {
        "native GET_CLOSEST_CHAR=0x00000000 group=blast MISSING",
        "Blast natives: 4/5 resolved (0 by hash)",
        "feature group 'blast' disabled: a native is missing; everything else is unaffected",
    };
    // The main pass logged nothing, so these lines are all from the blast table. Its summary comes
    // before the group line, the reverse of the main table.
    EXPECT_EQ(fake.log, expected);
    EXPECT_TRUE(natives.blast.resolution.resolved);
    EXPECT_EQ(natives.blast.resolution.missingCount, 1u);
    EXPECT_FALSE(isGroupAvailable(natives, FeatureGroup::Blast));
    EXPECT_TRUE(isGroupAvailable(natives, FeatureGroup::Core));
}

TEST_F(NativeResolveTest, BlastTableIsResolvedAtMostOnce) {
    resolveMainNatives(natives, resolvers, false, captureLog);
    hideName(nativeSlot(BlastNative::GET_CHAR_COORDINATES));

    resolveBlastNatives(natives, resolvers, true, captureLog);
    resolveBlastNatives(natives, resolvers, true, captureLog);

    // Five entry lines and one summary; a second pass that did its work again would make twelve.
    ASSERT_EQ(fake.log.size(), 6u);
    EXPECT_EQ(fake.log[2], "native GET_CHAR_COORDINATES=0x2B5C06E6 group=blast (by hash)");
    EXPECT_EQ(fake.log[5], "Blast natives: 5/5 resolved (1 by hash)");
    EXPECT_TRUE(isGroupAvailable(natives, FeatureGroup::Blast));
}

TEST_F(NativeResolveTest, M1TableLinesCarryNoGroup) {
    resolveMainNatives(natives, resolvers, false, captureLog);
    removeNative(nativeSlot(M1Native::CREATE_CAR));
    hideName(nativeSlot(M1Native::FREEZE_CAR_POSITION));

    resolveM1Natives(natives, resolvers, true, captureLog);

    // Seventeen entry lines and the summary leave no room for a group line, although the missing
    // native does switch the M1 group off below.
    ASSERT_EQ(fake.log.size(), kM1NativeCount + 1);
    EXPECT_EQ(fake.log[static_cast<uint32_t>(M1Native::CREATE_CAR)],
              "M1 native CREATE_CAR=0x00000000 MISSING");
    EXPECT_EQ(fake.log[static_cast<uint32_t>(M1Native::FREEZE_CAR_POSITION)],
              "M1 native FREEZE_CAR_POSITION=0x295C4C52 (by hash)");
    EXPECT_EQ(fake.log.back(), "M1 natives: 16/17 resolved (1 by hash)");
    EXPECT_FALSE(isGroupAvailable(natives, FeatureGroup::M1));
}

TEST_F(NativeResolveTest, BoardingTableIsSilentAndKeepsItsCounts) {
    resolveMainNatives(natives, resolvers, false, captureLog);
    removeNative(nativeSlot(BoardingNative::TASK_STAND_STILL));
    removeNative(nativeSlot(BoardingNative::GET_PLAYER_GROUP));
    hideName(nativeSlot(BoardingNative::GET_CAR_HEADING));

    // Takes no log function, so the counts are the only trace of the two missing natives and the
    // one found by hash.
    resolveBoardingNatives(natives, resolvers);

    EXPECT_EQ(fake.log, kNoLines);
    EXPECT_EQ(natives.boarding.resolution.missingCount, 2u);
    EXPECT_EQ(natives.boarding.resolution.byHashCount, 1u);
    EXPECT_EQ(natives.boarding.resolution.missingGroups, 0u);
    EXPECT_FALSE(isNativeResolved(natives, BoardingNative::TASK_STAND_STILL));
    EXPECT_TRUE(isNativeResolved(natives, BoardingNative::GET_CAR_HEADING));
    EXPECT_EQ(natives.main.resolution.missingGroups, 0u) << "boarding switches no group off";
}

}  // namespace
