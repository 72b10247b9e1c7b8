/*
 * Reads the nozzle table from the settings file and turns nozzles back into text for other code.
 * Loading runs in three passes over the array: defaults, then the main values, then the rotations.
 * Reading and writing build their key names with the same function, so the two spellings agree.
 */
#include "config/nozzle_settings.h"

#include "config/settings_reader.h"
#include "config/settings_values.h"
#include "base/text.h"

namespace {

constexpr const char* kNozzleSection = "Nozzles";
constexpr uint32_t kNozzleKeyBytes = 8;  // "T10Rot" and the terminator

void readNozzle(SettingsReader& reader, int index, Nozzle& nozzle) {
    char key[kNozzleKeyBytes];
    TextBuilder keyText(key, kNozzleKeyBytes);
    appendNozzleKey(keyText, index, false);
    const char* value = lookupSetting(reader, kNozzleSection, key);
    // Null means the key is absent, which is counted here. An empty string is a present key and
    // skips the parser, so it is not marked invalid.
    if (!value) {
        countSettingRead(reader, kNozzleSection, key, SettingRead::kMissing);
    } else if (value[0] != 0 && !parseNozzleValue(value, &nozzle)) {
        markSettingInvalid(reader, kNozzleSection, key);
    }
}

void readNozzleRotation(SettingsReader& reader, int index, Nozzle& nozzle) {
    char key[kNozzleKeyBytes];
    TextBuilder keyText(key, kNozzleKeyBytes);
    appendNozzleKey(keyText, index, true);
    const SettingRead outcome =
        peekVectorSetting(reader, kNozzleSection, key, &nozzle.rotationDeg, 0.0f, 0.0f, false);
    // Set only when a vector was really taken, so a missing or unusable rotation leaves the flag
    // false from the defaults pass.
    if (outcome == SettingRead::kUsed) nozzle.hasRotation = true;
    countSettingRead(reader, kNozzleSection, key, outcome);
}

void appendTriple(TextBuilder& text, const Vec3& value) {
    text.appendReal(value.x, 3).appendChar(',').appendReal(value.y, 3).appendChar(',').appendReal(value.z, 3);
}

}  // namespace

void readNozzleSettings(SettingsReader& reader, Nozzle (&nozzles)[kNozzleCount]) {
    // Copying whole defaults also clears a rotation flag left by an earlier load.
    for (int i = 0; i < kNozzleCount; ++i) nozzles[i] = kDefaultNozzles[i];
    for (int i = 0; i < kNozzleCount; ++i) readNozzle(reader, i, nozzles[i]);
    for (int i = 0; i < kNozzleCount; ++i) readNozzleRotation(reader, i, nozzles[i]);
}

void appendNozzleKey(TextBuilder& text, int index, bool rotation) {
    // Indexes start at 0 and key names at 1: index 9 with rotation gives "T10Rot".
    text.appendChar('T').appendUnsigned(static_cast<uint64_t>(index + 1));
    if (rotation) text.append("Rot");
}

void appendNozzleValue(TextBuilder& text, const Nozzle& nozzle) {
    appendTriple(text, nozzle.position);
    text.appendChar(',');
    appendTriple(text, nozzle.direction);
    text.appendChar(',');
    // The range test must come before the word lookup, which would otherwise read outside the
    // array.
    const bool known = nozzle.type >= 0 && nozzle.type < 3;
    text.append(known ? kNozzleTypeWords[nozzle.type] : "?");
}
