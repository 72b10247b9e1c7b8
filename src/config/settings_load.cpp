#include "config/settings_load.h"

#include "config/bindings.h"
#include "config/nozzle_settings.h"
#include "config/settings_catalogue.h"
#include "config/settings_dump.h"
#include "base/platform_services.h"
#include "base/text.h"

namespace {

constexpr uint32_t kSummaryLineBytes = 160;

constexpr const char* kBackendDirectLine =
    "Physics backend 'direct' is not built into this version; using the native backend";

void logLine(const PlatformServices& platform, const char* text) {
    if (platform.log) platform.log(text);
}

void storeDefault(const SettingDef& def, void* field) {
    switch (def.type) {
        case SettingType::Bool:
            *static_cast<bool*>(field) = def.intDefault != 0;
            break;
        case SettingType::Int:
        case SettingType::Keyword:
            *static_cast<int32_t*>(field) = def.intDefault;
            break;
        case SettingType::Real:
            *static_cast<float*>(field) = def.realDefault[0];
            break;
        case SettingType::Text:
            TextBuilder(static_cast<char*>(field), def.textCapacity).append(def.textDefault);
            break;
        case SettingType::Vector:
            *static_cast<Vec3*>(field) = Vec3{def.realDefault[0], def.realDefault[1], def.realDefault[2]};
            break;
        case SettingType::Nozzles:
            break;  // readNozzleSettings resets them itself
    }
}

SettingRead peekSetting(const SettingsReader& reader, const SettingDef& def, void* field) {
    switch (def.type) {
        case SettingType::Bool:
            return peekBoolSetting(reader, def.section, def.key, static_cast<bool*>(field));
        case SettingType::Int:
            return peekIntSetting(reader, def.section, def.key, static_cast<int32_t*>(field), def.intMin,
                                  def.intMax);
        case SettingType::Real:
            return peekRealSetting(reader, def.section, def.key, static_cast<float*>(field), def.realMin,
                                   def.realMax);
        case SettingType::Text:
            return peekTextSetting(reader, def.section, def.key, static_cast<char*>(field), def.textCapacity);
        case SettingType::Vector:
            return peekVectorSetting(reader, def.section, def.key, static_cast<Vec3*>(field), def.realMin,
                                     def.realMax);
        case SettingType::Keyword:
            return peekKeywordSetting(reader, def.section, def.key, static_cast<int32_t*>(field), def.words,
                                      def.wordCount);
        case SettingType::Nozzles:
            break;
    }
    return SettingRead::kMissing;
}

void readSetting(SettingsReader& reader, const SettingDef& def, Settings& settings) {
    if (def.type == SettingType::Nozzles) {
        readNozzleSettings(reader, *static_cast<Nozzle(*)[kNozzleCount]>(def.field(settings)));
        return;
    }
    void* field = def.field(settings);
    if (def.derivedFrom >= 0) {
        // The default is what the file gives the source key; reading it again
        // here changes no counter (the source's own read counts).
        const SettingDef& source = kSettingCatalogue[def.derivedFrom];
        storeDefault(source, field);
        peekSetting(reader, source, field);
    } else {
        storeDefault(def, field);
    }
    countSettingRead(reader, def.section, def.key, peekSetting(reader, def, field));
}

void logSummary(const SettingsLoadState& state, bool reload, const PlatformServices& platform) {
    const SettingsLoadStats& stats = state.reader.stats;
    char line[kSummaryLineBytes];
    TextBuilder text(line, kSummaryLineBytes);
    text.append(reload ? "Config reloaded" : "Config loaded");
    text.append(state.fileAbsent ? " (Skyvette.ini absent; defaults): " : " from Skyvette.ini: ");
    text.appendSigned(stats.entries).append(" keys, ");
    text.appendSigned(stats.defaulted).append(" defaulted, ");
    text.appendSigned(stats.invalid).append(" invalid");
    if (stats.invalid > 0) text.append(" (last: ").append(stats.lastInvalid).append(")");
    if (stats.duplicates > 0) text.append(", ").appendSigned(stats.duplicates).append(" duplicate");
    if (state.unboundInputs > 0) {
        text.append(", ").appendSigned(state.unboundInputs).append(" reserved input(s) unbound");
    }
    logLine(platform, line);
}

// Step 1: the file into the buffer; false when it is absent or unreadable.
bool readFileIntoBuffer(SettingsReader& reader, const PlatformServices& platform, uint32_t* length) {
    if (!platform.readSettingsFile) return false;
    const int32_t count = platform.readSettingsFile(reader.buffer, static_cast<int32_t>(kSettingsBufferBytes));
    if (count < 0) return false;
    // Never trust the count beyond what the buffer holds.
    *length = static_cast<uint32_t>(count) > kSettingsBufferBytes - 1 ? kSettingsBufferBytes - 1
                                                                      : static_cast<uint32_t>(count);
    return true;
}

}  // namespace

void resetSettingsLoadState(SettingsLoadState& state) {
    resetSettingsReader(state.reader);
    state.overrides = ApiOverrides{};
    state.loaded = false;
    state.loadCount = 0;
    state.fileAbsent = false;
    state.unboundInputs = 0;
}

void readSettingsCatalogue(SettingsReader& reader, Settings& settings) {
    for (const SettingDef& def : kSettingCatalogue) readSetting(reader, def, settings);
}

void loadSettingsFile(SettingsLoadState& state, Settings& settings, const PlatformServices& platform,
                      bool reload) {
    // 1-2. Read and parse; an absent file leaves no entries, so every key
    // takes its default.
    uint32_t length = 0;
    state.fileAbsent = !readFileIntoBuffer(state.reader, platform, &length);
    if (state.fileAbsent) {
        resetSettingsReader(state.reader);
    } else {
        parseSettingsBuffer(state.reader, length);
    }
    // 3. Every catalogue key.
    readSettingsCatalogue(state.reader, settings);
    // 4. Reserved inputs out of the bindings.
    state.unboundInputs = validateBindings(settings, platform.log);
    // 5. Commands outlive the file.
    applyApiOverrides(state.overrides, settings);
    // 6.
    state.loaded = true;
    // 7.
    logSummary(state, reload, platform);
    // 8. The dump, on the first load only.
    if (state.loadCount == 0 && settings.debug.log && settings.debug.logNatives) {
        logSettingsDump(settings, platform.log);
    }
    // 9.
    if (equalsIgnoreCase(settings.physics.backend, "direct") && settings.debug.log) {
        logLine(platform, kBackendDirectLine);
    }
    ++state.loadCount;
}
