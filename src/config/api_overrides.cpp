/*
 * Copies the overrides that are set into the settings record, using a table that pairs each
 * override member with a catalogue entry. The loop skips negative values and passes the others to
 * a helper, which finds the target through the entry's field accessor and writes it by the entry's
 * type.
 */
#include "config/api_overrides.h"

#include "config/settings_catalogue.h"
#include "config/settings_values.h"

namespace {

struct OverrideBinding {
    int32_t ApiOverrides::*value;
    SettingId setting;
};

// In the order the load applies them.
constexpr OverrideBinding kOverrideBindings[] = {
    {&ApiOverrides::armedOnEnter, kSetting_rules_armedOnEnter},
    {&ApiOverrides::wingMode, kSetting_wing_startMode},
    {&ApiOverrides::blast, kSetting_blast_enabled},
    {&ApiOverrides::stick, kSetting_downforce_surfaceStick},
    {&ApiOverrides::hud, kSetting_hud_show},
    {&ApiOverrides::water, kSetting_water_rescue},
    {&ApiOverrides::downforce, kSetting_downforce_mode},
};

void applyOverride(int32_t value, const SettingDef& def, Settings& settings) {
    void* field = def.field(settings);
    switch (def.type) {
        case SettingType::Bool:
            *static_cast<bool*>(field) = value != 0;
            break;
        case SettingType::Int:
            *static_cast<int32_t*>(field) = clampSettingInteger(value, def.intMin, def.intMax);
            break;
        // A keyword field holds a word index, so its upper bound is the word count less one: with
        // two words, 5 is stored as 1.
        case SettingType::Keyword:
            *static_cast<int32_t*>(field) = clampSettingInteger(value, 0, def.wordCount - 1);
            break;
        default:
            break;  // no override targets another type
    }
}

}  // namespace

void applyApiOverrides(const ApiOverrides& overrides, Settings& settings) {
    for (const OverrideBinding& binding : kOverrideBindings) {
        const int32_t value = overrides.*binding.value;
        // Zero is a real value that can switch a setting off, so only negatives count as unset.
        if (value >= 0) applyOverride(value, kSettingCatalogue[binding.setting], settings);
    }
}
