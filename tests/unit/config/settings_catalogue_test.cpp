/*
 * Checks the Settings record as it is built, with no file read, and the catalogue that describes
 * its keys. A key's position ties the tables together: the kSetting_ constants index
 * kSettingCatalogue, and kSettingDescriptions is read at the same index. A key added or moved must
 * therefore keep its place in all of them.
 */
#include "config/settings_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(SettingsDefaults, DefaultRecordHoldsTheShippedValues) {
    const Settings settings;
    EXPECT_STREQ(settings.model.name, "skyvette");
    EXPECT_STREQ(settings.model.extraNames, "");
    EXPECT_EQ(settings.keys.arm, 75);
    EXPECT_EQ(settings.pad.button, 0x0100);
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 8.0f);
    EXPECT_EQ(settings.rules.kids, -1);
    EXPECT_TRUE(settings.flight.rtRearm);
    EXPECT_FALSE(settings.catch_.auto_);
    EXPECT_EQ(settings.downforce.mode, kDownforceCrazy);
    EXPECT_EQ(settings.hud.style, kHudStyleText);
    EXPECT_FLOAT_EQ(settings.physics.comOffset.z, -0.3f);
    EXPECT_FLOAT_EQ(settings.debug.teleportTo.x, 930.0f);
    EXPECT_EQ(settings.modelHashes.count, 0);
}

// Both sides are read from the record, so a new default for a source key fails here until the key
// derived from it gets the same one.
TEST(SettingsDefaults, DerivedKeysDefaultToTheirSourcesDefault) {
    const Settings settings;
    EXPECT_FLOAT_EQ(settings.flight.burstCooldown, settings.hop.cooldown);
    EXPECT_FLOAT_EQ(settings.flight.backPitchDeg, settings.flight.pitchDeg);
    EXPECT_EQ(settings.hop.catchHover, settings.flight.jumpHover);
}

TEST(SettingsDefaults, NozzleTableHoldsTenNozzlesWithUnitDirections) {
    const Settings settings;
    EXPECT_FLOAT_EQ(settings.nozzles[0].position.x, -0.355f);
    EXPECT_EQ(settings.nozzles[0].type, kNozzleBoost);
    EXPECT_EQ(settings.nozzles[4].type, kNozzleLift);
    EXPECT_EQ(settings.nozzles[9].type, kNozzleLateral);
    EXPECT_FLOAT_EQ(settings.nozzles[9].direction.x, 1.0f);
    for (const Nozzle& nozzle : settings.nozzles) {
        // The dot product of a vector with itself is its squared length, which is 1 just when the
        // length is 1.
        EXPECT_FLOAT_EQ(dot(nozzle.direction, nozzle.direction), 1.0f);
        EXPECT_FALSE(nozzle.hasRotation);
    }
}

TEST(SettingsCatalogue, EveryEntryIsUniqueDescribedAndPointsIntoTheRecord) {
    Settings settings;
    const char* begin = reinterpret_cast<const char*>(&settings);
    std::set<std::string> names;
    for (const SettingDef& def : kSettingCatalogue) {
        const std::string name = std::string(def.section) + "." + def.key;
        // This comparison minds case, while findSettingDef does not. Two names that differ only in
        // case pass here but fail in KeepsTheReadingOrder, where the lookup can return just one of
        // them.
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        // The index comes from the entry's address, so the loop must take def by reference; a copy
        // would lie outside the table.
        const SettingDescription& description = kSettingDescriptions[&def - kSettingCatalogue];
        ASSERT_NE(description.description, nullptr) << name;
        EXPECT_GT(std::strlen(description.description), 5u) << name;
        EXPECT_EQ(description.rotationDescription != nullptr, def.type == SettingType::Nozzles) << name;
        const char* field = static_cast<const char*>(def.field(settings));
        // The accessor must give an address inside the very record it was passed.
        EXPECT_GE(field, begin) << name;
        EXPECT_LT(field, begin + sizeof(Settings)) << name;
    }
    // Every line of the catalogue is one entry of the table, the nozzle block included.
    EXPECT_EQ(names.size(), static_cast<size_t>(kSettingCount));
}

TEST(SettingsCatalogue, KeepsTheReadingOrder) {
    EXPECT_STREQ(kSettingCatalogue[0].section, "Model");
    EXPECT_STREQ(kSettingCatalogue[0].key, "Name");
    // Each key is found at its own place, so the reader walks the file's order
    // (the nozzle block is read by its own reader).
    for (int i = 0; i < kSettingCount; ++i) {
        if (i == kSetting_nozzles) continue;
        EXPECT_EQ(findSettingDef(kSettingCatalogue[i].section, kSettingCatalogue[i].key), &kSettingCatalogue[i])
            << kSettingCatalogue[i].section << "." << kSettingCatalogue[i].key;
    }
    EXPECT_EQ(kSetting_nozzles - 1, kSetting_thrusters_lightColour);  // nozzles follow LightColour
    EXPECT_EQ(kSettingCatalogue[kSetting_flight_burstCooldown].derivedFrom, kSetting_hop_cooldown);
    // The source is read after the key derived from it: on reaching BurstCooldown in file order,
    // the reader has not yet come to the hop cooldown.
    EXPECT_GT(static_cast<int>(kSetting_hop_cooldown), static_cast<int>(kSetting_flight_burstCooldown));
}

// Section and key both ignore case, and an unknown key gives null even in a known section.
TEST(SettingsCatalogue, FindsKeysRegardlessOfCase) {
    const SettingDef* def = findSettingDef("flight", "CLIMBSPEED");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def, &kSettingCatalogue[kSetting_flight_climbSpeed]);
    EXPECT_EQ(findSettingDef("Flight", "NoSuchKey"), nullptr);
}

}  // namespace
