/*
 * Holds the static native tables against literal values and general rules without calling a
 * native. The first test picks single slots by enumerator and compares name, hash and group. The
 * other two walk `kTables`, so one loop body covers four separate arrays. They share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "natives/native_tables.h"

namespace {

struct TableView {
    // Besides naming the table in failure messages, the label selects the group rule:
    // EveryEntryIsComplete compares it with "boarding", so changing that text changes which check
    // runs.
    const char* label;
    const NativeSlot* slots;
    uint32_t count;
};

// The two walking tests see just the tables listed here; a new table needs a row to be covered.
const TableView kTables[] = {
    {"main", kMainNatives, kMainNativeCount},
    {"blast", kBlastNatives, kBlastNativeCount},
    {"m1", kM1Natives, kM1NativeCount},
    {"boarding", kBoardingNatives, kBoardingNativeCount},
};

struct PlacedNative {
    const NativeSlot& slot;
    const char* name;
    uint32_t hash;
    uint32_t group;
};

TEST(NativeTables, EnumeratorsNameTheirOwnEntries) {
    const PlacedNative cases[] = {
        {nativeSlot(MainNative::IS_AREA_OCCUPIED), "IS_AREA_OCCUPIED", 0x5BE1238D,
         featureGroupMask(FeatureGroup::BuildingProximity)},
        {nativeSlot(MainNative::GET_ID_OF_THIS_THREAD), "GET_ID_OF_THIS_THREAD", 0x051A131D,
         featureGroupMask(FeatureGroup::Identity)},
        {nativeSlot(MainNative::GET_CAR_MODEL), "GET_CAR_MODEL", 0x5FF84497,
         featureGroupMask(FeatureGroup::Core)},
        {nativeSlot(MainNative::APPLY_FORCE_TO_CAR), "APPLY_FORCE_TO_CAR", 0x434611A3,
         featureGroupMask(FeatureGroup::Force)},
        {nativeSlot(MainNative::FREEZE_CAR_POSITION), "FREEZE_CAR_POSITION", 0x295C4C52,
         featureGroupMask(FeatureGroup::Unfreeze)},
        {nativeSlot(BlastNative::GET_CLOSEST_CAR), "GET_CLOSEST_CAR", 0x2CB303F8,
         featureGroupMask(FeatureGroup::Blast)},
        {nativeSlot(BlastNative::APPLY_FORCE_TO_PED), "APPLY_FORCE_TO_PED", 0x7305301D,
         featureGroupMask(FeatureGroup::Blast)},
        {nativeSlot(M1Native::IS_MODEL_IN_CDIMAGE), "IS_MODEL_IN_CDIMAGE", 0x771C2838,
         featureGroupMask(FeatureGroup::M1)},
        {nativeSlot(M1Native::SET_CHAR_HEADING), "SET_CHAR_HEADING", 0x46B5523B,
         featureGroupMask(FeatureGroup::M1)},
        {nativeSlot(BoardingNative::GET_PLAYER_ID), "GET_PLAYER_ID", 0x62E319C6, 0},
        {nativeSlot(BoardingNative::IS_AREA_OCCUPIED), "IS_AREA_OCCUPIED", 0x5BE1238D, 0},
    };
    for (const PlacedNative& c : cases) {
        EXPECT_STREQ(c.slot.name, c.name);
        EXPECT_EQ(c.slot.hash, c.hash) << c.name;
        EXPECT_EQ(c.slot.group, c.group) << c.name;
    }
    // The loop above still passes when an entry is inserted at the same place in both enum and
    // table, as each name then still matches its slot. Pinning the number catches that: one
    // insertion ahead of GET_CAR_MODEL would turn 21 into 22.
    EXPECT_EQ(static_cast<uint32_t>(MainNative::GET_CAR_MODEL), 21u);
    EXPECT_EQ(static_cast<uint32_t>(MainNative::APPLY_FORCE_TO_CAR), 31u);
    EXPECT_EQ(static_cast<uint32_t>(MainNative::FREEZE_CAR_POSITION), 75u);
    EXPECT_EQ(static_cast<uint32_t>(BoardingNative::IS_AREA_OCCUPIED), 55u);
}

TEST(NativeTables, EveryEntryIsComplete) {
    for (const TableView& table : kTables) {
        const bool grouped = std::strcmp(table.label, "boarding") != 0;
        for (uint32_t i = 0; i < table.count; ++i) {
            const NativeSlot& slot = table.slots[i];
            SCOPED_TRACE(std::string(table.label) + " " + slot.name);
            EXPECT_NE(slot.hash, 0u);
            if (grouped) {
                EXPECT_NE(std::strcmp(featureGroupName(slot.group), "?"), 0) << "one group bit";
            } else {
                EXPECT_EQ(slot.group, 0u);
            }
            // `strspn` gives the length of the leading run of allowed letters, so it equals the
            // full length only if each letter is allowed: "iiXf" gives 2 against 4. A native
            // without arguments passes with 0 on both sides.
            const size_t letters = std::strlen(slot.arguments);
            EXPECT_LE(letters, 32u);
            EXPECT_EQ(std::strspn(slot.arguments, "ibfsIFV"), letters) << slot.arguments;
        }
    }
}

TEST(NativeTables, ANameStandsOnceInATableAndCarriesOneHashEverywhere) {
    // These two maps outlive the table loop and so compare across tables, while `seen` starts
    // afresh for each one. IS_AREA_OCCUPIED may therefore stand in both main and boarding,
    // provided its hash is the same.
    std::map<std::string, uint32_t> hashByName;
    std::map<uint32_t, std::string> nameByHash;
    for (const TableView& table : kTables) {
        std::map<std::string, int> seen;
        for (uint32_t i = 0; i < table.count; ++i) {
            const NativeSlot& slot = table.slots[i];
            EXPECT_EQ(++seen[slot.name], 1) << table.label << " " << slot.name;
            // `emplace` leaves an existing entry alone and returns it, so a repeated name is
            // compared with the hash first recorded; a new name is compared with itself and
            // passes.
            auto known = hashByName.emplace(slot.name, slot.hash);
            EXPECT_EQ(known.first->second, slot.hash) << slot.name;
            auto owner = nameByHash.emplace(slot.hash, slot.name);
            EXPECT_EQ(owner.first->second, slot.name) << "hash shared by two natives";
        }
    }
}

}  // namespace
