/*
 * Takes Skyvette.ini from raw bytes to filled-in settings: read and decode, parse, read the
 * catalogue, check the bindings, lay the API overrides on top, then log the outcome.
 * loadSettingsFile joins two halves that can also be called apart: readSettingsFileBytes fills the
 * reader's buffer, and applySettingsFileBytes parses that buffer and writes the settings.
 * SettingsLoadState carries the buffer, the counters and the flags between them, so both halves
 * need the same state and must run in that order. The catalogue drives the types: a SettingDef
 * tells which field to write, how to parse it and what its default is.
 */
#include "config/settings_load.h"

#include "config/bindings.h"
#include "config/input_names.h"
#include "config/nozzle_settings.h"
#include "config/settings_catalogue.h"
#include "config/settings_dump.h"
#include "base/platform_services.h"
#include "base/text.h"

namespace {

// logSummary and logNulLines both build their line in a stack buffer of this size.
constexpr uint32_t kSummaryLineBytes = 160;

// Said after the summary when the file is longer than the reader uses.
constexpr const char* kFileCutLine = "Skyvette.ini is longer than 49151 bytes: the rest is ignored";
// Chosen when the cut went through a line with text on it; a cut at a line's end, or one that
// loses only blanks, gives the shorter message above.
constexpr const char* kFileCutLineDropped =
    "Skyvette.ini is longer than 49151 bytes: the rest is ignored, and the line cut there is not used";

// Only reported: the load leaves the configured backend name in the settings as it is.
constexpr const char* kBackendDirectLine =
    "Physics backend 'direct' is not built into this version; using the native backend";

// The log slot may be empty, in which case the line is dropped.
void logLine(const PlatformServices& platform, const char* text) {
    if (platform.log) platform.log(text);
}

// `field` is untyped, so def.type must be the true type of what it points to. A Keyword default is
// an index into the setting's word list, and a Real uses just the first of the three realDefault
// numbers that a Vector takes whole.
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
    // Missing, empty and numeric values are all settled here; only text that is no integer goes on
    // to the names. That is why the lookup below cannot come back null or empty.
    const SettingRead asNumber = peekIntSetting(reader, def.section, def.key, field, def.intMin, def.intMax);
    if (asNumber != SettingRead::kInvalid) return asNumber;
    const char* value = lookupSetting(reader, def.section, def.key);
    const int32_t named = def.input == SettingInput::Key ? keyCodeFromName(value) : padMaskFromNames(value);
    // A negative result means the text names no key or button. `field` is left alone then, so the
    // default stored earlier stays in force.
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
            // Key codes and pad masks are catalogued as Int too; def.input is what tells them from
            // plain numbers.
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
    // Reached for Nozzles, which readSetting hands to readNozzleSettings before it gets here.
    return SettingRead::kMissing;
}

namespace {

void readSetting(SettingsReader& reader, const SettingDef& def, Settings& settings) {
    if (def.type == SettingType::Nozzles) {
        // For this type the catalogue's field is the whole array of kNozzleCount nozzles, hence
        // the pointer to an array.
        readNozzleSettings(reader, *static_cast<Nozzle(*)[kNozzleCount]>(def.field(settings)));
        return;
    }
    void* field = def.field(settings);
    // A negative index means the setting has a fixed default. Otherwise three layers are written
    // in turn: the source's default, the file's value for the source, the file's value for this
    // key. With a source default of 5 and 8 in the file, a missing key ends up as 8; if the key
    // itself says 3, it ends up as 3.
    if (def.derivedFrom >= 0) {
        // The default is what the file gives the source key; reading it again
        // here changes no counter (the source's own read counts).
        const SettingDef& source = kSettingCatalogue[def.derivedFrom];
        // The source's type decides how `field` is written, so a derived setting must have the
        // same type as its source. Only one step is followed: a source that is itself derived
        // contributes its own fixed default.
        storeDefault(source, field);
        peekCatalogueSetting(reader, source, field);
    } else {
        storeDefault(def, field);
    }
    // Counted once per setting, by its own key. A setting that took its source's value still
    // counts as defaulted when its own key is missing.
    countSettingRead(reader, def.section, def.key, peekCatalogueSetting(reader, def, field));
}

// Gives, for example, "Config loaded from Skyvette.ini: 12 keys, 30 defaulted, 1 invalid (last:
// Debug.Log)". The first number counts the entries stored from the file, known to the catalogue or
// not, so it need not add up with the second.
void logSummary(const SettingsLoadState& state, bool reload, const PlatformServices& platform) {
    const SettingsLoadStats& stats = state.reader.stats;
    char line[kSummaryLineBytes];
    TextBuilder text(line, kSummaryLineBytes);
    text.append(reload ? "Config reloaded" : "Config loaded");
    if (!state.fileAbsent) {
        text.append(" from Skyvette.ini: ");
    } else if (settingsFileGone(state.readFailure)) {
        // A missing file and a folder in its place are ordinary cases and are worded as such; the
        // other failures say that the file could not be read.
        text.append(" (Skyvette.ini ").append(settingsFileFailureText(state.readFailure)).append("; defaults): ");
    } else {
        text.append(" (Skyvette.ini could not be read: ").append(settingsFileFailureText(state.readFailure));
        text.append("; defaults): ");
    }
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

// "Skyvette.ini line 12 holds a NUL byte: the line is not used", or with
// more than one such line how many more.
void logNulLines(const SettingsLoadStats& stats, const PlatformServices& platform) {
    char line[kSummaryLineBytes];
    TextBuilder text(line, kSummaryLineBytes);
    // Callers check nulLines first: with no such line there is no first line number to print.
    text.append("Skyvette.ini line ").appendSigned(stats.firstNulLine);
    if (stats.nulLines == 1) {
        text.append(" holds a NUL byte: the line is not used");
    } else {
        text.append(" and ").appendSigned(stats.nulLines - 1).append(" more lines hold NUL bytes: they are not used");
    }
    logLine(platform, line);
}

// A count the platform answered, as a failure (0 when bytes were read).
int32_t failureOf(int32_t count) {
    // Zero is a success: an empty file was read and has no entries, which is not the same as an
    // absent one.
    if (count >= 0) return 0;
    // kSettingsFileReadFailed is the lowest failure code taken at its word; anything below it is
    // treated as an absent file.
    return count < kSettingsFileReadFailed ? kSettingsFileAbsent : count;
}

// Step 1: the file into the buffer, decoded to UTF-8; 0, or why nothing was read.
int32_t readFileIntoBuffer(SettingsLoadState& state, const PlatformServices& platform, uint32_t* length,
                           uint32_t* checksum) {
    SettingsReader& reader = state.reader;
    state.fileEncoding = SettingsEncoding::kUtf8;
    if (!platform.readSettingsFile) return kSettingsFileAbsent;
    // This overwrites the text that the entries of the previous parse point into, so no setting
    // may be looked up until the buffer has been parsed again.
    int32_t count = platform.readSettingsFile(reader.buffer, static_cast<int32_t>(kSettingsReadCapacity));
    if (count < 0) return failureOf(count);
    const char* bytes = reader.buffer;
    state.fileEncoding = detectSettingsEncoding(reader.buffer, static_cast<uint32_t>(count));
    if (isUtf16(state.fileEncoding)) {
        // Two bytes a character: read again, whole up to the text's limit.
        count = platform.readSettingsFile(state.wideBytes, static_cast<int32_t>(kSettingsWideReadCapacity));
        if (count < 0) return failureOf(count);
        // Replaced between the two reads: taken as unreadable this time.
        if (detectSettingsEncoding(state.wideBytes, static_cast<uint32_t>(count)) != state.fileEncoding) {
            return kSettingsFileReadFailed;
        }
        bytes = state.wideBytes;
    }
    const uint32_t rawLength = static_cast<uint32_t>(count) < kSettingsWideReadCapacity - 1
                                   ? static_cast<uint32_t>(count)
                                   : kSettingsWideReadCapacity - 1;
    // FNV-1a over the file's own bytes: cheap next to the parse, and a
    // changed byte changes it.
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < rawLength; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 16777619u;
    }
    *checksum = hash;
    if (!isUtf16(state.fileEncoding)) {
        // Never trust the count beyond what the buffer holds; a count past
        // the used bytes tells the parse that the file goes on.
        *length = rawLength > kSettingsUsedBytes + 1 ? kSettingsUsedBytes + 1 : rawLength;
        return 0;
    }
    // The decoded text replaces the raw bytes of the first read in reader.buffer, which is
    // possible because the source is now wideBytes.
    bool cut = false;
    *length = utf16ToUtf8(reinterpret_cast<const uint8_t*>(bytes), rawLength,
                          state.fileEncoding == SettingsEncoding::kUtf16Be, reader.buffer, kSettingsUsedBytes + 1, &cut);
    if (cut) {
        // The text goes on: blanks up to the used bytes and one past them
        // let the parse drop the line the cut shortened, as for UTF-8.
        while (*length < kSettingsUsedBytes + 1) reader.buffer[(*length)++] = ' ';
    }
    reader.buffer[*length] = 0;
    return 0;
}

}  // namespace

// Clears deferFirstDump as well, so a caller that wants the dump to wait must set it after this
// call and before the first load.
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
    state.readFailure = 0;
    state.fileEncoding = SettingsEncoding::kUtf8;
    state.deferFirstDump = false;
    state.dumpPending = false;
}

// The flag is cleared before writing, so a second call does nothing. The dump shows `settings` as
// they are now, including changes made since the load.
void logPendingSettingsDump(SettingsLoadState& state, const Settings& settings, const PlatformServices& platform) {
    if (!state.dumpPending) return;
    state.dumpPending = false;
    logSettingsDump(settings, platform.log);
}

// The counters add up over this pass and are zeroed by the parse, so run it once per parse; a
// second pass would count the defaulted and invalid keys twice.
void readSettingsCatalogue(SettingsReader& reader, Settings& settings) {
    for (const SettingDef& def : kSettingCatalogue) readSetting(reader, def, settings);
}

// Leaves the settings untouched, so the caller can still decide what a failure or an unchanged
// checksum should mean. On failure both outputs are 0.
bool readSettingsFileBytes(SettingsLoadState& state, const PlatformServices& platform, uint32_t* length,
                           uint32_t* checksum) {
    *length = 0;
    *checksum = 0;
    state.readFailure = readFileIntoBuffer(state, platform, length, checksum);
    if (state.readFailure == 0) return true;
    *length = 0;
    *checksum = 0;
    return false;
}

bool settingsFileGone(int32_t failure) {
    return failure == kSettingsFileAbsent || failure == kSettingsFileIsFolder;
}

const char* settingsFileFailureText(int32_t failure) {
    switch (failure) {
        case kSettingsFileIsFolder: return "is a folder";
        case kSettingsFileHeld: return "another program holds it open";
        case kSettingsFileDenied: return "access denied";
        case kSettingsFileReadFailed: return "a read failed";
        default: return "absent";
    }
}

// The order matters: the catalogue pass writes defaults and file values over the settings, so the
// overrides must follow it, and the summary needs the counts from the parse, the catalogue and the
// bindings.
void applySettingsFileBytes(SettingsLoadState& state, Settings& settings, const PlatformServices& platform,
                            bool reload, bool absent, uint32_t length, uint32_t checksum) {
    // 1-2. Parse; an absent file leaves no entries, so every key takes its
    // default.
    state.fileAbsent = absent;
    state.fileChecksum = absent ? 0 : checksum;
    state.fileLength = absent ? 0 : length;
    if (absent) {
        // Without this the entries of an earlier load would still be found and would pass for the
        // file's content.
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
    if (state.reader.stats.nulLines > 0) logNulLines(state.reader.stats, platform);
    // 8. The dump, on the first load only.
    if (state.loadCount == 0 && settings.debug.log && settings.debug.logNatives) {
        if (state.deferFirstDump) {
            state.dumpPending = true;
        } else {
            logSettingsDump(settings, platform.log);
        }
    }
    // 9.
    if (equalsIgnoreCase(settings.physics.backend, "direct") && settings.debug.log) {
        logLine(platform, kBackendDirectLine);
    }
    // Raised last, because the dump check above needs to see 0 during the first load.
    ++state.loadCount;
}

// Any failed read counts as absent here, even a file that another program holds for a moment, and
// the settings fall back to defaults. A caller that would rather keep the settings in force can
// call the two halves itself and look at readFailure in between.
void loadSettingsFile(SettingsLoadState& state, Settings& settings, const PlatformServices& platform,
                      bool reload) {
    uint32_t length = 0;
    uint32_t checksum = 0;
    const bool read = readSettingsFileBytes(state, platform, &length, &checksum);
    applySettingsFileBytes(state, settings, platform, reload, !read, length, checksum);
}
