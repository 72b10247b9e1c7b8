/*
 * Plays a built-in scenario through the plug-in and leaves its results in a folder: log, status,
 * track, pictures and sound. The tick hooks are nested: the screen capture calls the moment hook,
 * which calls the host's tick, so pictures are taken after the plug-in has run for that frame.
 * Results are gathered in ScenarioRun, and the summary is made before the plug-in is stopped
 * because it needs the live settings. Separately, composeRunSettings merges a user's settings with
 * the values a scenario requires and notes what it changed.
 */
#include "sim/host/scenario_run.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/settings_reader.h"
#include "config/settings_values.h"
#include "effects/jets.h"
#include "host/context.h"
#include "sim/host/moment_svg.h"
#include "sim/host/offline_audio.h"
#include "sim/host/plugin_host.h"
#include "sim/host/host_files.h"
#include "sim/host/track_files.h"
#include "sim/screen_svg.h"

namespace sim {
namespace {

constexpr uint32_t kPathBytes = 4096;

// Removed before a run, so that a file found afterwards comes from that run. Skyvette.ini is not
// in the list; it is written anew instead.
const char* const kRunOutputNames[] = {
    "Skyvette.log", "Skyvette.log.old", "Skyvette.status.json", "Skyvette.status.json.tmp", kTrackCsvName,
    kTrackSvgName, kMomentSvgName, kSoundWavName,
};

// Expects an empty builder, since the slash test looks at the last character written so far.
void composePath(TextBuilder& path, const char* folder, const char* name) {
    path.append(folder);
    if (path.length > 0 && path.data[path.length - 1] != '/') path.appendChar('/');
    path.append(name);
}

// The picture's lanes: the ten nozzles' jet exits and the two trails' places.
const char* const kLaneNames[] = {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "trail 0", "trail 1"};
// Static because the recorder keeps a pointer to it: the points must still be there when the track
// files are written after setLanes has returned. A later call overwrites them for an earlier
// recorder too.
Vec3 gLanePoints[kNozzleCount + 2];

void setLanes(TrackRecorder& track, const Settings& settings) {
    for (int32_t group = 0; group < 2; ++group) {
        Vec3 position;
        Vec3 direction;
        int32_t count = 0;
        for (int32_t n = 0; n < kNozzleCount; ++n) {
            // Stands before the type test, so a nozzle has its lane whichever group it belongs to.
            gLanePoints[n] = jetExitPoint(settings.nozzles[n], settings);
            if (settings.nozzles[n].type != group) continue;
            position += settings.nozzles[n].position;
            direction += settings.nozzles[n].direction;
            ++count;
        }
        // Averages the group: with five nozzles the share is 0.2. The trail starts at the mean
        // position, moved by the jet exit offset along the mean direction, which is not brought
        // back to unit length. An empty group gets a share of 0, which avoids the division and
        // puts its trail at the origin.
        const float share = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
        gLanePoints[kNozzleCount + group] = position * share + direction * (share * settings.thrusters.jetExitOffset);
    }
    track.lanePoints = gLanePoints;
    track.laneNames = kLaneNames;
    track.laneCount = kNozzleCount + 2;
}

// The run's hooks with the moment's picture after the plug-in's tick.
struct MomentHooks {
    ScenarioHooks host;
    const char* folder;
    const char* name;
    float momentS;
    float timeS = 0.0f;
    ScenarioRun* run;
};

void momentTick(void* context, World& world, float frameS) {
    MomentHooks& hooks = *static_cast<MomentHooks*>(context);
    hooks.host.tick(hooks.host.context, world, frameS);
    hooks.timeS += frameS;
    // A negative momentS asks for no picture, and a momentAtS of 0 or more means it was already
    // taken. The 1e-5 absorbs rounding in the summed frame times: for a moment at 2 s, a sum of
    // 1.999995 s already counts.
    if (hooks.momentS < 0.0f || hooks.run->momentAtS >= 0.0f || hooks.timeS + 1e-5f < hooks.momentS) return;
    char path[kPathBytes];
    TextBuilder text(path, sizeof path);
    composePath(text, hooks.folder, kMomentSvgName);
    char title[96];
    TextBuilder(title, sizeof title).append("Skyvette in the simulated game: ").append(hooks.name);
    // Set before the write, so a picture that fails is not tried again on the next frame.
    hooks.run->momentAtS = hooks.timeS;
    hooks.run->momentWritten = writeMomentSvg(world, hooks.timeS, title, path);
}


// The same value written differently: "0", "off" and "false" for a truth
// value, "0x4000" and "16384" for a number.
bool sameValue(const SettingsReader& reader, const RequiredSetting& required, const char* value) {
    if (equalsIgnoreCase(value, required.value)) return true;
    int64_t given = 0;
    int64_t wanted = 0;
    // Two integers settle the matter by value, as with "0x4000" and "16384". The truth-value
    // reading below is reached when at least one side is no integer, as with "off" against "0".
    if (parseSettingInteger(value, &given) && parseSettingInteger(required.value, &wanted)) return given == wanted;
    bool givenBool = false;
    bool wantedBool = false;
    // Reads the file's entry through the reader by section and key, not from value, so it judges
    // the entry as the settings reader does.
    if (peekBoolSetting(reader, required.section, required.key, &givenBool) != SettingRead::kUsed) return false;
    return parseSettingBool(required.value, &wantedBool) && givenBool == wantedBool;
}

void noteSetting(TextBuilder& notes, const char* what, const RequiredSetting& required) {
    notes.append(what).append(" [").append(required.section).append("] ").append(required.key).appendChar('=');
    notes.append(required.value).append(": ").append(required.why).appendChar('\n');
}

// A key the file sets otherwise: where its line is in the file (the
// reader's texts point into its copy of the file, at the same offsets).
struct ForcedLine {
    uint32_t start;  // the line's first byte
    uint32_t end;    // its LF, or the end of the text
    uint32_t number; // 1 for the first line
    const RequiredSetting* required;
    const char* value;  // what the file has
};

ForcedLine forcedLine(const SettingsReader& reader, const char* given, uint32_t length, const char* value,
                      const RequiredSetting& required) {
    // The offset in the reader's copy is used as an offset in the given text. For "[A]\nk=1\n"
    // with the value at 6, the line starts at 4, ends at 7 and is number 2, one line feed lying
    // before it.
    const uint32_t at = static_cast<uint32_t>(value - reader.buffer);
    ForcedLine line{at, at, 1, &required, value};
    while (line.start > 0 && given[line.start - 1] != '\n') --line.start;
    while (line.end < length && given[line.end] != '\n') ++line.end;
    for (uint32_t i = 0; i < line.start; ++i) line.number += given[i] == '\n';
    return line;
}

// Pictures the screen at the asked moments, after the plug-in's tick of the
// first frame that ends at or after each.
struct ScreenCapture {
    ScenarioHooks inner;
    const char* folder;
    ScenarioRun* run;
    float clockS = 0.0f;   // [s] scenario time at the start of the frame being ticked
    uint32_t next = 0;     // first picture not yet taken
    void (*afterFrame)(void* context, const World& world, float timeS) = nullptr;
    void* afterFrameContext = nullptr;
};

bool writeScreenFile(const char* path, const Screen& screen, const char* caption) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    struct Target {
        std::FILE* file;
        bool failed;
    } target{file, false};
    // A sink is a plain function with a context, so the lambda captures nothing and finds its file
    // through Target. After one short write the failure sticks and later pieces are skipped.
    const TextSink sink{&target, [](void* context, const char* bytes, uint32_t length) {
                            Target& t = *static_cast<Target*>(context);
                            if (!t.failed && std::fwrite(bytes, 1, length, t.file) != length) t.failed = true;
                        }};
    writeScreenSvg(screen, caption, sink);
    // The file is closed whether or not a write failed; buffered bytes may fail to go out only
    // here, so the result counts.
    const bool closed = std::fclose(file) == 0;
    return closed && !target.failed;
}

void captureTick(void* context, World& world, float frameS) {
    ScreenCapture& capture = *static_cast<ScreenCapture*>(context);
    // The inner tick comes first, so the picture shows what the plug-in drew in this frame.
    if (capture.inner.tick) capture.inner.tick(capture.inner.context, world, frameS);
    capture.clockS += frameS;
    ScenarioRun& run = *capture.run;
    // A loop, as one frame can cover several moments: a frame ending at 0.033 s takes those at
    // 0.02 and 0.03. It looks no further than the next picture, which works because planScreens
    // sorted them.
    while (capture.next < run.screenCount && run.screens[capture.next].atS <= capture.clockS + 1e-4f) {
        // The index moves on before the write, so a failed picture stays marked as not written and
        // is not repeated.
        ScreenPicture& picture = run.screens[capture.next++];
        picture.frameEndS = capture.clockS;
        char path[kPathBytes];
        TextBuilder pathText(path, sizeof path);
        composePath(pathText, capture.folder, picture.fileName.c_str());
        char caption[160];
        TextBuilder text(caption, sizeof caption);
        text.append("skyvette sim: the screen at ").appendReal(capture.clockS, 2).append(" s");
        if (picture.name) text.append(": ").append(picture.name);
        picture.written = writeScreenFile(path, world.screen, caption);
    }
    if (capture.afterFrame) capture.afterFrame(capture.afterFrameContext, world, capture.clockS);
}

// This and the forwarders below pass the inner hooks' own context on, not the capture. A hook that
// is not set answers as if nothing were there: -1, false, 0, NaN or null.
int32_t captureFlightMode(void* c) {
    const ScenarioHooks& inner = static_cast<ScreenCapture*>(c)->inner;
    return inner.flightMode ? inner.flightMode(inner.context) : -1;
}
bool captureLogContains(void* c, const char* text) {
    const ScenarioHooks& inner = static_cast<ScreenCapture*>(c)->inner;
    return inner.logContains && inner.logContains(inner.context, text);
}
uint32_t captureLogCount(void* c, const char* text) {
    const ScenarioHooks& inner = static_cast<ScreenCapture*>(c)->inner;
    return inner.logCount ? inner.logCount(inner.context, text) : 0;
}
bool captureStatusContains(void* c, const char* text) {
    const ScenarioHooks& inner = static_cast<ScreenCapture*>(c)->inner;
    return inner.statusContains && inner.statusContains(inner.context, text);
}
float captureGasPercent(void* c) {
    const ScenarioHooks& inner = static_cast<ScreenCapture*>(c)->inner;
    return inner.gasPercent ? inner.gasPercent(inner.context) : NAN;
}
const char* captureRescuePhase(void* c) {
    const ScenarioHooks& inner = static_cast<ScreenCapture*>(c)->inner;
    return inner.rescuePhase ? inner.rescuePhase(inner.context) : nullptr;
}

// The moments in time order, each once, at most kMaxScreenPictures.
void planScreens(const float* times, const char* const* names, uint32_t count, ScenarioRun& run) {
    run.screenCount = 0;
    for (uint32_t i = 0; i < count && run.screenCount < kMaxScreenPictures; ++i) {
        const float t = times[i];
        // Written as a negation so that NaN is turned away along with negative times.
        if (!(t >= 0.0f)) continue;
        uint32_t at = run.screenCount;
        bool duplicate = false;
        // Equality is exact, and the first mention of a moment wins together with its name.
        for (uint32_t j = 0; j < run.screenCount; ++j) duplicate |= run.screens[j].atS == t;
        if (duplicate) continue;
        // Insertion from the back: 5, 2, 5 becomes 2, 5. The limit counts moments in the order
        // given, so beyond it a later entry is left out even if its time is earlier.
        while (at > 0 && run.screens[at - 1].atS > t) {
            run.screens[at] = run.screens[at - 1];
            --at;
        }
        run.screens[at] = ScreenPicture{};
        run.screens[at].atS = t;
        run.screens[at].name = names ? names[i] : nullptr;
        TextBuilder name = run.screens[at].fileName.builder();
        screenPictureName(t, name);
        ++run.screenCount;
    }
}

}  // namespace

// 3.5 gives "screen-03.50s.svg" and 12.25 gives "screen-12.25s.svg"; the padding keeps names in
// time order up to 100 s. clearRunOutputs finds old pictures by this prefix and ending, so change
// them together.
void screenPictureName(float atS, TextBuilder& name) {
    name.append("screen-");
    if (atS < 10.0f) name.appendChar('0');
    name.appendReal(atS, 2).append("s.svg");
}

void clearRunOutputs(const char* folder) {
    for (const char* name : kRunOutputNames) {
        char buffer[kPathBytes];
        TextBuilder path(buffer, sizeof buffer);
        composePath(path, folder, name);
        // The result is ignored, as a file that is not there is the usual case.
        std::remove(path.c_str());
    }
    // The screen pictures of an earlier run, which may have asked for other moments.
    std::error_code error;
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const bool picture = name.rfind("screen-", 0) == 0 &&
                             (name.size() > 4 && (name.compare(name.size() - 4, 4, ".svg") == 0 ||
                                                  name.compare(name.size() - 4, 4, ".png") == 0));
        if (picture) std::filesystem::remove(entry.path(), error);
    }
}

void composeRunSettings(const char* givenText, const BuiltinScenario& scenario, TextBuilder& settings,
                        TextBuilder& notes) {
    // The plug-in's own reader decides what the file sets (62 KB: not on the stack).
    static SettingsReader reader;
    const char* given = givenText ? givenText : "";
    const uint32_t length = textLength(given);
    parseSettingsText(reader, given, length);

    // The keys the file sets otherwise, in file order: each such line is
    // replaced by the scenario's value, since the first line of a key is
    // the one the plug-in reads.
    constexpr uint32_t kMaxForced = 16;
    ForcedLine forced[kMaxForced];
    uint32_t forcedCount = 0;
    for (uint32_t i = 0; i < scenario.requiredCount && forcedCount < kMaxForced; ++i) {
        const RequiredSetting& required = scenario.required[i];
        const char* value = lookupSetting(reader, required.section, required.key);
        // A key the file lacks is left to the last loop, and one with an equal value written
        // differently keeps the user's line.
        if (!value || sameValue(reader, required, value)) continue;
        const ForcedLine line = forcedLine(reader, given, length, value, required);
        uint32_t at = forcedCount++;
        // Kept sorted by position, because the copy below walks through the given text once from
        // front to back.
        while (at > 0 && forced[at - 1].start > line.start) {
            forced[at] = forced[at - 1];
            --at;
        }
        forced[at] = line;
    }
    // How much of the given text has been dealt with. For "[A]\r\nk=1\r\n" with k forced to 0, the
    // first 5 bytes are copied, the new line and its CR are written, and copying resumes at the
    // old LF, so line endings survive.
    uint32_t copied = 0;
    for (uint32_t i = 0; i < forcedCount; ++i) {
        const ForcedLine& line = forced[i];
        settings.appendBytes(given + copied, line.start - copied);
        settings.append(line.required->key).appendChar('=').append(line.required->value);
        const bool empty = line.value[0] == 0;
        settings.append(" ; forced by skyvette sim (the file has ").append(empty ? "an empty value" : line.value).append("): ");
        settings.append(line.required->why);
        if (line.end > line.start && given[line.end - 1] == '\r') settings.appendChar('\r');
        copied = line.end;
        notes.append("forced [").append(line.required->section).append("] ").append(line.required->key).appendChar('=');
        notes.append(line.required->value).append(" over the file's ").append(empty ? "empty value" : line.value).append(" (line ");
        notes.appendUnsigned(line.number).append("): ").append(line.required->why).appendChar('\n');
    }
    settings.appendBytes(given + copied, length - copied);

    // Without this, a file whose last line has no line feed would have the first added comment
    // joined to that line.
    const bool endsInNewline = settings.length == 0 || settings.endsWith("\n");
    if (!endsInNewline) settings.append("\r\n");
    for (uint32_t i = 0; i < scenario.requiredCount; ++i) {
        const RequiredSetting& required = scenario.required[i];
        // Asks about the file as given, so a key forced above or already right is not added a
        // second time.
        if (lookupSetting(reader, required.section, required.key)) continue;
        settings.append("; added by skyvette sim: ").append(required.why).append("\r\n");
        // The section is named again for an added key, since the text may have ended inside
        // another section.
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
    // Comes before startPlugin, which takes the world's real time as the zero of the plug-in's
    // clock.
    setUpScenarioWorld(world, scenario);
    PluginHostOptions host;
    host.soundFolder = options.soundFolder;
    if (!startPlugin(world, folder, host)) return false;
    run.started = true;

    // Works on a copy, so timing given in the options leaves the built-in scenario unchanged.
    Scenario timeline = scenario.scenario;
    if (options.timingGiven) timeline.timing = options.timing;
    track.count = 0;
    track.dropped = 0;
    // Needs the settings in the process context, so it stands between startPlugin, whose
    // InitializeASI call runs the start-up, and stopPlugin, which resets that context.
    setLanes(track, processContext().settings);
    MomentHooks moment{pluginScenarioHooks(), folder, scenario.name, options.momentS, 0.0f, &run};
    // Replaces the context and tick alone. The host's other hooks ignore their context, so
    // pointing it at moment does not disturb them.
    ScenarioHooks momentHooks = moment.host;
    momentHooks.context = &moment;
    momentHooks.tick = momentTick;
    // Times given with a count of 0 mean no pictures at all; the scenario's own list is not used
    // then.
    if (options.screenTimesGiven) {
        planScreens(options.screenTimes, nullptr, options.screenTimeCount, run);
    } else {
        planScreens(scenario.screenTimes, scenario.screenNames, scenario.screenTimeCount, run);
    }
    ScreenCapture capture{momentHooks, folder, &run};
    capture.afterFrame = options.afterFrame;
    capture.afterFrameContext = options.afterFrameContext;
    ScenarioHooks hooks;
    hooks.context = &capture;
    hooks.tick = captureTick;
    hooks.flightMode = captureFlightMode;
    hooks.logContains = captureLogContains;
    hooks.logCount = captureLogCount;
    hooks.statusContains = captureStatusContains;
    hooks.gasPercent = captureGasPercent;
    hooks.rescuePhase = captureRescuePhase;
    runScenario(world, timeline, hooks, &track, run.result);
    // Before the output is read, so lines logged while the thread is destroyed are part of the
    // summary.
    destroyPluginThread();
    char wav[kPathBytes];
    TextBuilder wavPath(wav, sizeof wav);
    composePath(wavPath, folder, kSoundWavName);
    run.soundSounds = offlineAudio().loadedSounds;
    run.soundWritten = writeOfflineWav(wavPath.c_str());
    const PluginOutput& output = pluginOutput();
    // Reads the live settings, and therefore has to come before stopPlugin.
    summarizeRun(RunSummaryInput{&track, output.logText, output.status, &processContext().settings}, run.summary);
    stopPlugin();

    char csv[kPathBytes];
    char svg[kPathBytes];
    char title[128];
    TextBuilder csvPath(csv, sizeof csv);
    TextBuilder svgPath(svg, sizeof svg);
    composePath(csvPath, folder, kTrackCsvName);
    composePath(svgPath, folder, kTrackSvgName);
    TextBuilder(title, sizeof title).append("Skyvette in the simulated game: ").append(scenario.name);
    // Can follow the stop, as it draws on the recorder and the static lane points.
    run.trackWritten = writeTrackFiles(track, pluginModeNames(), title, csv, svg);
    // True means the scenario was played. Whether the sound, track and pictures could be written
    // is told by their own flags in run.
    return true;
}

}  // namespace sim
