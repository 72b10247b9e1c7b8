#include "config/settings_load.h"

#include "config/bindings.h"
#include "config/input_names.h"
#include "config/nozzle_settings.h"
#include "config/settings_catalogue.h"
#include "config/settings_dump.h"
#include "base/platform_services.h"
#include "base/text.h"

namespace {

constexpr uint32_t kSummaryLineBytes = 160;

// Said after the summary when the file is longer than the reader uses.
constexpr const char* kFileCutLine = "Skyvette.ini is longer than 49151 bytes: the rest is ignored";
constexpr const char* kFileCutLineDropped =
    "Skyvette.ini is longer than 49151 bytes: the rest is ignored, and the line cut there is not used";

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

// A key code or a pad mask: a number reads as every integer does, anything
// else as names.
SettingRead peekInputSetting(const SettingsReader& reader, const SettingDef& def, int32_t* field) {
    const SettingRead asNumber = peekIntSetting(reader, def.section, def.key, field, def.intMin, def.intMax);
    if (asNumber != SettingRead::kInvalid) return asNumber;
    const char* value = lookupSetting(reader, def.section, def.key);
    const int32_t named = def.input == SettingInput::Key ? keyCodeFromName(value) : padMaskFromNames(value);
    if (named < 0) return SettingRead::kInvalid;
    *field = named;
    return SettingRead::kUsed;
}

}  // namespace

SettingRead peekCatalogueSetting(const SettingsReader& reader, const SettingDef& def, void* field) {
    switch (def.type) {
        case SettingType::Bool:
            return peekBoolSetting(reader, def.section, def.key, static_cast<bool*>(field));
        case SettingType::Int:
            if (def.input != SettingInput::None) return peekInputSetting(reader, def, static_cast<int32_t*>(field));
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

namespace {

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
        peekCatalogueSetting(reader, source, field);
    } else {
        storeDefault(def, field);
    }
    countSettingRead(reader, def.section, def.key, peekCatalogueSetting(reader, def, field));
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
    const int32_t count = platform.readSettingsFile(reader.buffer, static_cast<int32_t>(kSettingsReadCapacity));
    if (count < 0) return false;
    // Never trust the count beyond what the buffer holds; a count past the
    // used bytes tells the parse that the file goes on.
    *length = static_cast<uint32_t>(count) > kSettingsUsedBytes + 1 ? kSettingsUsedBytes + 1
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
    state.fileEverRead = false;
    state.unboundInputs = 0;
    state.fileChecksum = 0;
    state.fileLength = 0;
}

void readSettingsCatalogue(SettingsReader& reader, Settings& settings) {
    for (const SettingDef& def : kSettingCatalogue) readSetting(reader, def, settings);
}

bool readSettingsFileBytes(SettingsLoadState& state, const PlatformServices& platform, uint32_t* length,
                           uint32_t* checksum) {
    *length = 0;
    *checksum = 0;
    if (!readFileIntoBuffer(state.reader, platform, length)) return false;
    // FNV-1a: cheap next to the parse, and a changed byte changes it.
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < *length; ++i) {
        hash ^= static_cast<unsigned char>(state.reader.buffer[i]);
        hash *= 16777619u;
    }
    *checksum = hash;
    return true;
}

void applySettingsFileBytes(SettingsLoadState& state, Settings& settings, const PlatformServices& platform,
                            bool reload, bool absent, uint32_t length, uint32_t checksum) {
    // 1-2. Parse; an absent file leaves no entries, so every key takes its
    // default.
    state.fileAbsent = absent;
    state.fileChecksum = absent ? 0 : checksum;
    state.fileLength = absent ? 0 : length;
    if (absent) {
        resetSettingsReader(state.reader);
    } else {
        state.fileEverRead = true;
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
    if (state.reader.stats.fileCut) {
        logLine(platform, state.reader.stats.cutLines > 0 ? kFileCutLineDropped : kFileCutLine);
    }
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

void loadSettingsFile(SettingsLoadState& state, Settings& settings, const PlatformServices& platform,
                      bool reload) {
    uint32_t length = 0;
    uint32_t checksum = 0;
    const bool read = readSettingsFileBytes(state, platform, &length, &checksum);
    applySettingsFileBytes(state, settings, platform, reload, !read, length, checksum);
}
