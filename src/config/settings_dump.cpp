/*
 * Writes the current settings as text lines through a log callback supplied by the caller. The
 * dump walks the catalogue and reads each field through its offset, with the entry's type deciding
 * how the bytes are read and formatted. The same formatting serves callers that want a single
 * value without its name.
 */
#include "config/settings_dump.h"

#include "config/nozzle_settings.h"
#include "config/settings_catalogue.h"
#include "base/text.h"

namespace {

constexpr uint32_t kDumpLineBytes = 160;  // lines are cut at 159 characters

// `field` must point at the type that def.type names, since the casts are unchecked. Reals get
// four decimals and vector components three, so small differences can vanish from the dump.
void appendValue(TextBuilder& text, const SettingDef& def, const void* field) {
    switch (def.type) {
        case SettingType::Bool:
            text.appendChar(*static_cast<const bool*>(field) ? '1' : '0');
            break;
        case SettingType::Int:
            text.appendSigned(*static_cast<const int32_t*>(field));
            break;
        case SettingType::Real:
            text.appendReal(*static_cast<const float*>(field), 4);
            break;
        case SettingType::Text:
            text.append(static_cast<const char*>(field));
            break;
        case SettingType::Vector: {
            const Vec3& value = *static_cast<const Vec3*>(field);
            text.appendReal(value.x, 3).appendChar(',').appendReal(value.y, 3).appendChar(',');
            text.appendReal(value.z, 3);
            break;
        }
        case SettingType::Keyword: {
            const int32_t index = *static_cast<const int32_t*>(field);
            // An index outside the word list prints "?" instead of reading past the end of the
            // array.
            text.append(index >= 0 && index < def.wordCount ? def.words[index] : "?");
            break;
        }
        case SettingType::Nozzles:
            break;
    }
}

void logNozzles(const SettingDef& def, const Nozzle* nozzles, void (*log)(const char*)) {
    for (int i = 0; i < kNozzleCount; ++i) {
        char line[kDumpLineBytes];
        TextBuilder text(line, kDumpLineBytes);
        text.append(def.section).appendChar('.');
        appendNozzleKey(text, i, false);
        text.appendChar('=');
        appendNozzleValue(text, nozzles[i]);
        log(line);
    }
}

}  // namespace

void appendSettingValue(TextBuilder& text, const SettingDef& def, const Settings& settings) {
    appendValue(text, def, settingField(def, settings));
}

void logSettingsDump(const Settings& settings, void (*log)(const char* text)) {
    // Without a callback there is nowhere to send the lines, so nothing is formatted.
    if (!log) return;
    for (const SettingDef& def : kSettingCatalogue) {
        const void* field = settingField(def, settings);
        // One catalogue entry stands for ten nozzles, so it needs ten lines of its own.
        if (def.type == SettingType::Nozzles) {
            logNozzles(def, static_cast<const Nozzle*>(field), log);
            continue;
        }
        // The buffer lives for one pass of the loop, so a callback that keeps the text must copy
        // it.
        char line[kDumpLineBytes];
        TextBuilder text(line, kDumpLineBytes);
        text.append(def.section).appendChar('.').append(def.key).appendChar('=');
        appendValue(text, def, field);
        log(line);
    }
}
