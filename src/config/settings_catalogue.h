// The settings catalogue as a table: one SettingDef per line of
// settings_catalogue.def, in reading order. The reader, the settings dump and
// the generated Skyvette.ini all walk this one table.
#pragma once

#include <cstdint>

#include "config/settings.h"

enum class SettingType : uint8_t {
    Bool,
    Int,
    Real,
    Text,
    Vector,
    Keyword,
    Nozzles,  // [Nozzles] T1 ... T10 and T1Rot ... T10Rot, one entry for all twenty keys
};

// One index per catalogue entry: kSetting_<section field>_<key field>.
enum SettingId : int32_t {
#define SV_SECTION_BEGIN(S, s)
#define SV_SECTION_END(S, s)
#define SV_BOOL(S, s, K, k, def, desc) kSetting_##s##_##k,
#define SV_INT(S, s, K, k, def, lo, hi, desc) kSetting_##s##_##k,
#define SV_REAL(S, s, K, k, def, lo, hi, desc) kSetting_##s##_##k,
#define SV_TEXT(S, s, K, k, maxLength, def, desc) kSetting_##s##_##k,
#define SV_VEC(S, s, K, k, x, y, z, lo, hi, desc) kSetting_##s##_##k,
#define SV_KEYWORD(S, s, K, k, words, def, desc) kSetting_##s##_##k,
#define SV_BOOL_FROM(S, s, K, k, fromSection, fromKey, desc) kSetting_##s##_##k,
#define SV_REAL_FROM(S, s, K, k, lo, hi, fromSection, fromKey, desc) kSetting_##s##_##k,
#define SV_NOZZLES(S, s, desc, rotationDesc) kSetting_##s,
#include "config/settings_catalogue.def"
#include "config/settings_catalogue_end.h"
    kSettingCount
};

// What an integer key's number stands for. Such a key also takes names
// (config/input_names.h): `Arm = K`, `[Pad] Button = LB`.
enum class SettingInput : uint8_t {
    None,
    Key,         // a Windows virtual-key code: every integer of [Keys]
    PadButtons,  // an XInput button mask: [Pad] Button, Hover, SystemsClick and Aerial
};

struct SettingDef {
    const char* section;  // section name as written in the file, without brackets
    const char* key;      // key name; for Nozzles the prefix "T"
    SettingType type;
    SettingInput input;     // Int: a key code or pad buttons, which may be named
    uint16_t fieldOffset;   // [bytes] where in Settings the field the key fills lies
    uint16_t textCapacity;  // Text: maximum length + 1 (the field's size)

    int32_t intDefault;  // Bool (0 or 1), Int, Keyword (word index)
    int32_t intMin;      // Int range, inclusive
    int32_t intMax;
    float realDefault[3];  // Real uses [0]; Vector x, y, z
    float realMin;         // Real range, and Vector range for each component
    float realMax;
    const char* textDefault;  // Text
    const char* const* words;  // Keyword
    int16_t wordCount;
    // The key whose value, as read from this file, is this key's default
    // (SettingId), or -1 for a fixed default.
    int16_t derivedFrom;

    // The field the key fills.
    void* field(Settings& settings) const { return reinterpret_cast<char*>(&settings) + fieldOffset; }
};

extern const SettingDef kSettingCatalogue[kSettingCount];

// What the generated Skyvette.ini says about each key, in catalogue order.
// Apart from the catalogue so that the plug-in, which never writes an ini,
// does not carry the texts (config/settings_descriptions.cpp).
struct SettingDescription {
    const char* description;          // one line for the generated Skyvette.ini
    const char* rotationDescription;  // Nozzles: the line for T1Rot ... T10Rot
};

extern const SettingDescription kSettingDescriptions[kSettingCount];

// Read-only access to a def's field.
inline const void* settingField(const SettingDef& def, const Settings& settings) {
    return reinterpret_cast<const char*>(&settings) + def.fieldOffset;
}

// The entry for `[section] key` (case-insensitive), or null. Nozzle keys are
// not found here: they share the one Nozzles entry.
const SettingDef* findSettingDef(const char* section, const char* key);
