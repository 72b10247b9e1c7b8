/*
 * Expands the settings catalogue into one constant table and finds entries in it by section and
 * key name. Each row starts as a neutral SettingDef from makeDef and is passed by value through
 * small helpers that fill in the members its type needs, so the calls nest inside one initialiser.
 * Rows come out in catalogue order, the same order that numbers SettingId, which is what lets a
 * SettingId index the table directly.
 */
#include "config/settings_catalogue.h"

#include <cstddef>

#include "base/text.h"

namespace {

// The size is deduced from the array itself, so a word list passed as a plain pointer does not
// compile. kSpinModeWords gives 3.
template <uint32_t N>
constexpr int32_t wordCountOf(const char* const (&)[N]) {
    return static_cast<int32_t>(N);
}

// Sets what all types share and leaves the rest neutral; the final -1 marks a fixed default. The
// offset is narrowed to 16 bits, which the static_assert on sizeof(Settings) covers.
constexpr SettingDef makeDef(const char* section, const char* key, SettingType type, size_t fieldOffset) {
    SettingDef def{section, key, type, SettingInput::None, static_cast<uint16_t>(fieldOffset), 0, 0, 0, 0,
                   {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, "", nullptr, 0, -1};
    return def;
}

constexpr bool sameName(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at the end of `a`, so this also catches a prefix:
    // "Key" against "Keys" compares the terminator with 's' and gives false.
    return *a == *b;
}

// The integers of [Keys] are key codes; four of [Pad] are button masks (its
// others are times and counts).
constexpr SettingInput inputOf(const char* section, const char* key) {
    if (sameName(section, "Keys")) return SettingInput::Key;
    if (sameName(section, "Pad") && (sameName(key, "Button") || sameName(key, "Hover") ||
                                     sameName(key, "SystemsClick") || sameName(key, "Aerial"))) {
        return SettingInput::PadButtons;
    }
    return SettingInput::None;
}

constexpr SettingDef withInput(SettingDef def) {
    def.input = inputOf(def.section, def.key);
    return def;
}

constexpr SettingDef withInts(SettingDef def, int32_t value, int32_t minimum, int32_t maximum) {
    def.intDefault = value;
    def.intMin = minimum;
    def.intMax = maximum;
    return def;
}

constexpr SettingDef withReals(SettingDef def, float x, float y, float z, float minimum,
                               float maximum) {
    def.realDefault[0] = x;
    def.realDefault[1] = y;
    def.realDefault[2] = z;
    def.realMin = minimum;
    def.realMax = maximum;
    return def;
}

constexpr SettingDef withText(SettingDef def, const char* value, uint32_t capacity) {
    def.textDefault = value;
    def.textCapacity = static_cast<uint16_t>(capacity);
    return def;
}

constexpr SettingDef withWords(SettingDef def, const char* const* words, int32_t count,
                               int32_t index) {
    def.words = words;
    def.wordCount = static_cast<int16_t>(count);
    def.intDefault = index;
    return def;
}

// The source may stand later in the catalogue, because only its index is stored.
constexpr SettingDef derived(SettingDef def, SettingId source) {
    def.derivedFrom = static_cast<int16_t>(source);
    return def;
}

// Offsets and text sizes are kept in 16 bits.
static_assert(sizeof(Settings) <= 0xFFFF, "every field's offset fits the catalogue's 16 bits");

#define SV_FIELD(s, k) offsetof(Settings, s.k)

}  // namespace

// Each catalogue line must expand to exactly one row here and one enumerator in SettingId, or
// later indexes point at the wrong entries. Bool rows carry 0 or 1 with the range 0 to 1.
const SettingDef kSettingCatalogue[kSettingCount] = {
#define SV_SECTION_BEGIN(S, s)
#define SV_SECTION_END(S, s)
#define SV_BOOL(S, s, K, k, def, desc) \
    withInts(makeDef(#S, #K, SettingType::Bool, SV_FIELD(s, k)), (def) ? 1 : 0, 0, 1),
#define SV_INT(S, s, K, k, def, lo, hi, desc) \
    withInput(withInts(makeDef(#S, #K, SettingType::Int, SV_FIELD(s, k)), def, lo, hi)),
#define SV_REAL(S, s, K, k, def, lo, hi, desc) \
    withReals(makeDef(#S, #K, SettingType::Real, SV_FIELD(s, k)), def, 0.0f, 0.0f, lo, hi),
#define SV_TEXT(S, s, K, k, maxLength, def, desc) \
    withText(makeDef(#S, #K, SettingType::Text, SV_FIELD(s, k)), def, (maxLength) + 1),
#define SV_VEC(S, s, K, k, x, y, z, lo, hi, desc) \
    withReals(makeDef(#S, #K, SettingType::Vector, SV_FIELD(s, k)), x, y, z, lo, hi),
#define SV_KEYWORD(S, s, K, k, words, def, desc) \
    withWords(makeDef(#S, #K, SettingType::Keyword, SV_FIELD(s, k)), words, wordCountOf(words), def),
#define SV_BOOL_FROM(S, s, K, k, fromSection, fromKey, desc)                                          \
    derived(withInts(makeDef(#S, #K, SettingType::Bool, SV_FIELD(s, k)), settings_defaults::s##_##k ? 1 : 0, 0, 1), \
            kSetting_##fromSection##_##fromKey),
#define SV_REAL_FROM(S, s, K, k, lo, hi, fromSection, fromKey, desc)                                  \
    derived(withReals(makeDef(#S, #K, SettingType::Real, SV_FIELD(s, k)), settings_defaults::s##_##k, 0.0f, 0.0f, \
                      lo, hi),                                                                        \
            kSetting_##fromSection##_##fromKey),
#define SV_NOZZLES(S, s, desc, rotationDesc) makeDef(#S, "T", SettingType::Nozzles, offsetof(Settings, s)),
#include "config/settings_catalogue.def"
#include "config/settings_catalogue_end.h"
};

const SettingDef* findSettingDef(const char* section, const char* key) {
    for (const SettingDef& def : kSettingCatalogue) {
        // The Nozzles entry holds only the prefix "T" as its key, so matching it would accept a
        // key named plain T.
        if (def.type == SettingType::Nozzles) continue;
        if (equalsIgnoreCase(def.section, section) && equalsIgnoreCase(def.key, key)) return &def;
    }
    return nullptr;
}
