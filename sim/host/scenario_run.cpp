#include "sim/host/scenario_run.h"

#include <cstdio>

#include "config/settings_reader.h"
#include "sim/host/plugin_host.h"
#include "sim/host/posix_files.h"
#include "sim/host/track_files.h"

namespace sim {
namespace {

constexpr uint32_t kPathBytes = 4096;

const char* const kRunOutputNames[] = {
    "Skyvette.log", "Skyvette.log.old", "Skyvette.status.json", "Skyvette.status.json.tmp", kTrackCsvName,
    kTrackSvgName,
};

void composePath(TextBuilder& path, const char* folder, const char* name) {
    path.append(folder);
    if (path.length > 0 && path.data[path.length - 1] != '/') path.appendChar('/');
    path.append(name);
}

// Booleans written differently ("0", "off", "false") are the same value.
bool sameValue(const SettingsReader& reader, const RequiredSetting& required, const char* value) {
    if (equalsIgnoreCase(value, required.value)) return true;
    bool given = false;
    if (peekBoolSetting(reader, required.section, required.key, &given) != SettingRead::kUsed) return false;
    return given == (equalsIgnoreCase(required.value, "1") || equalsIgnoreCase(required.value, "true") ||
                     equalsIgnoreCase(required.value, "on") || equalsIgnoreCase(required.value, "yes"));
}

void noteSetting(TextBuilder& notes, const char* what, const RequiredSetting& required) {
    notes.append(what).append(" [").append(required.section).append("] ").append(required.key).appendChar('=');
    notes.append(required.value).append(": ").append(required.why).appendChar('\n');
}

}  // namespace

void clearRunOutputs(const char* folder) {
    for (const char* name : kRunOutputNames) {
        char buffer[kPathBytes];
        TextBuilder path(buffer, sizeof buffer);
        composePath(path, folder, name);
        std::remove(path.c_str());
    }
}

void composeRunSettings(const char* givenText, const BuiltinScenario& scenario, TextBuilder& settings,
                        TextBuilder& notes) {
    // The plug-in's own reader decides what the file sets (62 KB: not on the stack).
    static SettingsReader reader;
    const char* given = givenText ? givenText : "";
    parseSettingsText(reader, given, textLength(given));
    settings.append(given);
    const bool endsInNewline = settings.length == 0 || settings.endsWith("\n");
    if (!endsInNewline) settings.append("\r\n");
    for (uint32_t i = 0; i < scenario.requiredCount; ++i) {
        const RequiredSetting& required = scenario.required[i];
        const char* value = lookupSetting(reader, required.section, required.key);
        if (value) {
            if (!sameValue(reader, required, value)) noteSetting(notes, "kept the file's value, the scenario wants", required);
            continue;
        }
        settings.append("; added by skyvette sim: ").append(required.why).append("\r\n");
        settings.appendChar('[').append(required.section).append("]\r\n");
        settings.append(required.key).appendChar('=').append(required.value).append("\r\n");
        noteSetting(notes, "added", required);
    }
}

bool runPluginScenario(World& world, const BuiltinScenario& scenario, const ScenarioRunOptions& options,
                       TrackRecorder& track, ScenarioRun& run) {
    run = ScenarioRun{};
    const char* folder = options.outputFolder;
    if (!folder || !makeFolders(folder)) return false;
    clearRunOutputs(folder);
    if (!writeGameFile(folder, "Skyvette.ini", options.settingsText ? options.settingsText : scenario.settings)) {
        return false;
    }
    setUpScenarioWorld(world, scenario);
    if (!startPlugin(world, folder)) return false;
    run.started = true;

    Scenario timeline = scenario.scenario;
    if (options.timingGiven) timeline.timing = options.timing;
    track.count = 0;
    track.dropped = 0;
    runScenario(world, timeline, pluginScenarioHooks(), &track, run.result);
    destroyPluginThread();
    stopPlugin();

    char csv[kPathBytes];
    char svg[kPathBytes];
    char title[128];
    TextBuilder csvPath(csv, sizeof csv);
    TextBuilder svgPath(svg, sizeof svg);
    composePath(csvPath, folder, kTrackCsvName);
    composePath(svgPath, folder, kTrackSvgName);
    TextBuilder(title, sizeof title).append("Skyvette in the simulated game: ").append(scenario.name);
    run.trackWritten = writeTrackFiles(track, pluginModeNames(), title, csv, svg);
    return true;
}

}  // namespace sim
