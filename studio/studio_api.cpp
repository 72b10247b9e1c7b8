// The studio page's one door into the plug-in's code: plain C functions that
// the page's script calls (studio/web/studio.js), each answering with a JSON
// text or a number. Everything behind them is the code the host tools run:
// the settings checker of `skyvette check-ini`, the generated Skyvette.ini, the
// built-in scenarios played through the plug-in in the simulated game
// (sim::runPluginScenario, as `skyvette sim NAME --ini FILE` plays them), the
// offline mixer and the synthesized sound pack. Files live in the page's
// in-memory file system: the pack in /studio/sfx/, each run's game folder
// in /studio/runs/NAME/.
//
// The texts a function returns stay valid until the next call of the same
// function.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "build_version.h"
#include "config/settings_ini.h"
#include "lint/ini_check.h"
#include "sfx/sfx_synth.h"
#include "sim/host/offline_audio.h"
#include "sim/host/plugin_host.h"
#include "sim/host/scenario_run.h"
#include "sim/scenario/compare_svg.h"
#include "sim/scenario/run_summary.h"
#include "sim/scenario/builtin_scenarios.h"
#include "sim/screen_svg.h"
#include "sim/world.h"
#include "sound/sound_def.h"

namespace {

constexpr char kPackFolder[] = "/studio/sfx/";
constexpr char kRunsFolder[] = "/studio/runs/";
constexpr float kHudStepS = 0.05f;  // [s] the scrubber's pictures of the HUD: 20 a second

// ---- JSON --------------------------------------------------------------

void appendJsonString(std::string& out, const char* text, size_t length) {
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}
void appendJsonString(std::string& out, const char* text) { appendJsonString(out, text ? text : "", text ? std::strlen(text) : 0); }

// A finite number with up to `decimals` decimals; null when not finite.
void appendJsonNumber(std::string& out, double value, int decimals = 4) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char number[48];
    std::snprintf(number, sizeof number, "%.*f", decimals, value);
    // Trailing zeros make the texts longer and say nothing.
    char* end = number + std::strlen(number);
    if (std::strchr(number, '.')) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    out.append(number, end);
}

void appendKey(std::string& out, const char* key) {
    if (!out.empty() && out.back() != '{' && out.back() != '[') out += ',';
    appendJsonString(out, key);
    out += ':';
}

// ---- Folders -----------------------------------------------------------

bool makeFolder(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (::mkdir(path.substr(0, i).c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// ---- The linter's findings ---------------------------------------------

// The page's names of the kinds (a class of the finding's box).
const char* findingKindName(IniFindingKind kind) {
    static const char* const kNames[] = {"unknown-section", "unknown-key", "key-before-section", "out-of-range",
                                         "invalid", "duplicate", "reserved-binding", "encoding", "not-a-setting",
                                         "value-cut"};
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(IniFindingKind::Count), "a name per kind");
    const size_t index = static_cast<size_t>(kind);
    return index < static_cast<size_t>(IniFindingKind::Count) ? kNames[index] : "?";
}

// ---- A run -------------------------------------------------------------

// The run's pictures of the HUD for the scrubber.
struct RunWatch {
    float nextHudS = 0.0f;            // [s] the next moment the HUD is pictured
    std::vector<float> hudTimes;      // [s] frame end of each picture
    std::vector<std::string> hudSvgs;
};

RunWatch gWatch;

void appendSvg(void* context, const char* bytes, uint32_t length) {
    static_cast<std::string*>(context)->append(bytes, length);
}

void watchFrame(void* context, const sim::World& world, float timeS) {
    RunWatch& watch = *static_cast<RunWatch*>(context);
    if (timeS + 1e-4f < watch.nextHudS) return;
    watch.nextHudS = kHudStepS * static_cast<float>(watch.hudTimes.size() + 1);
    // The caption of the scenario's own pictures, so a moment's picture and
    // the scrubber's of the same frame are the same.
    std::string svg;
    char caption[64];
    std::snprintf(caption, sizeof caption, "skyvette sim: the screen at %.2f s", timeS);
    sim::writeScreenSvg(world.screen, caption, sim::TextSink{&svg, appendSvg});
    watch.hudTimes.push_back(timeS);
    watch.hudSvgs.push_back(std::move(svg));
}

// A run's track and summary, kept for the compare picture.
struct KeptRun {
    std::vector<sim::TrackSample> samples;
    sim::TrackRecorder track;
    sim::RunSummary summary;
    std::string scenario;
};
std::map<std::string, std::unique_ptr<KeptRun>> gKept;  // by the run's game folder

std::string gText;           // the last JSON answer
std::string gRunText;        // the last run's JSON
std::vector<int16_t> gSound; // the last run's sound, stereo 48 kHz
std::string gDefaultIni;

// One figure of a run's summary for the page: its key and label (those of
// the tools' summary), its text, and its number for sorting and checks
// (null when the run has none).
void appendFigure(std::string& out, const char* key, const char* label, const std::string& text, double value) {
    if (out.back() != '[') out += ',';
    out += '{';
    appendKey(out, "key"); appendJsonString(out, key);
    appendKey(out, "label"); appendJsonString(out, label);
    appendKey(out, "text"); appendJsonString(out, text.c_str());
    appendKey(out, "value"); appendJsonNumber(out, value, 3);
    out += '}';
}

// The figure's number: what it measures, in its unit; NaN when the run has none.
double figureValue(const sim::RunSummary& summary, sim::SummaryFigure figure) {
    switch (figure) {
        case sim::SummaryFigure::PeakHeight: return summary.peakHeightM;
        case sim::SummaryFigure::TopSpeed: return summary.topSpeedMps;
        case sim::SummaryFigure::AirTime: return summary.airS;
        case sim::SummaryFigure::TimeToHover:
            return summary.flightFromS >= 0.0f && summary.hoverFromS >= 0.0f ? summary.hoverFromS - summary.flightFromS : NAN;
        case sim::SummaryFigure::GasUsed: return summary.gasKnown ? summary.gasUsedPct : NAN;
        case sim::SummaryFigure::Landings: return summary.landingCount;
        case sim::SummaryFigure::Rescues: return summary.rescueCount;
        case sim::SummaryFigure::Settings: return summary.settingsKnown ? summary.settingsDiffering : NAN;
        case sim::SummaryFigure::Count: break;
    }
    return NAN;
}

// The run's summary as `skyvette sim` prints it: {figures: [...], settings: [...], settingsMore}.
void appendSummary(std::string& out, const sim::RunSummary& summary) {
    out += "{\"figures\":[";
    for (uint32_t i = 0; i < sim::kSummaryFigureCount; ++i) {
        const auto figure = static_cast<sim::SummaryFigure>(i);
        char text[512];
        TextBuilder figureText(text, sizeof text);
        sim::appendSummaryFigure(summary, figure, figureText);
        appendFigure(out, sim::summaryFigureKey(figure), sim::summaryFigureLabel(figure), text, figureValue(summary, figure));
    }
    out += "],\"settings\":[";
    const uint32_t listed = std::min(summary.settingsDiffering, sim::kSummarySettings);
    for (uint32_t i = 0; i < listed; ++i) {
        if (i) out += ',';
        appendJsonString(out, summary.settings[i].c_str());
    }
    out += "],\"settingsMore\":";
    appendJsonNumber(out, summary.settingsDiffering - listed, 0);
    out += '}';
}

void appendTrack(std::string& out, const sim::TrackRecorder& track) {
    struct Column {
        const char* name;
        int decimals;
        double (*value)(const sim::TrackSample&);
    };
    static const Column kColumns[] = {
        {"t", 4, [](const sim::TrackSample& s) { return double(s.timeS); }},
        {"height", 3, [](const sim::TrackSample& s) { return double(s.heightM); }},
        {"speed", 3, [](const sim::TrackSample& s) { return double(s.speedMps); }},
        {"mode", 0, [](const sim::TrackSample& s) { return double(s.mode); }},
        {"x", 2, [](const sim::TrackSample& s) { return double(s.position.x); }},
        {"y", 2, [](const sim::TrackSample& s) { return double(s.position.y); }},
        {"z", 2, [](const sim::TrackSample& s) { return double(s.position.z); }},
        {"inAir", 0, [](const sim::TrackSample& s) { return s.inAir ? 1.0 : 0.0; }},
        {"jets", 0, [](const sim::TrackSample& s) { return double(s.liveLoops); }},
        {"gas", 2, [](const sim::TrackSample& s) { return double(s.gasPct); }},
        {"rescue", 0, [](const sim::TrackSample& s) { return s.rescuePhase < 0 ? NAN : double(s.rescuePhase); }},
    };
    out += '{';
    for (const Column& column : kColumns) {
        appendKey(out, column.name);
        out += '[';
        for (uint32_t i = 0; i < track.count; ++i) {
            if (i) out += ',';
            appendJsonNumber(out, column.value(track.samples[i]), column.decimals);
        }
        out += ']';
    }
    out += '}';
}

const char* stopName(sim::ScenarioStop stop) {
    switch (stop) {
        case sim::ScenarioStop::Completed: return "completed";
        case sim::ScenarioStop::NoCar: return "no car to follow";
        case sim::ScenarioStop::EventsOutOfOrder: return "timeline out of order";
        case sim::ScenarioStop::TooManyChecks: return "too many checks";
    }
    return "?";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* studio_version() { return SKYVETTE_VERSION_TEXT; }

// The complete default Skyvette.ini, as `skyvette gen-ini` writes it.
EMSCRIPTEN_KEEPALIVE const char* studio_default_ini() {
    if (gDefaultIni.empty()) {
        std::vector<char> buffer(kSettingsIniMaxBytes + 2);
        TextBuilder text(buffer.data(), static_cast<uint32_t>(buffer.size()));
        writeDefaultSettingsIni(text);
        gDefaultIni.assign(text.c_str(), text.length);
    }
    return gDefaultIni.c_str();
}

// [{name, summary, durationS, screens: [s...], settings}] for every built-in scenario.
EMSCRIPTEN_KEEPALIVE const char* studio_scenarios() {
    gText = "[";
    for (uint32_t i = 0; i < sim::builtinScenarioCount(); ++i) {
        const sim::BuiltinScenario& s = sim::builtinScenario(i);
        if (i) gText += ',';
        gText += '{';
        appendKey(gText, "name"); appendJsonString(gText, s.name);
        appendKey(gText, "summary"); appendJsonString(gText, s.summary);
        appendKey(gText, "durationS"); appendJsonNumber(gText, s.scenario.durationS, 2);
        appendKey(gText, "screens");
        gText += '[';
        for (uint32_t j = 0; j < s.screenTimeCount; ++j) {
            if (j) gText += ',';
            appendJsonNumber(gText, s.screenTimes[j], 2);
        }
        gText += ']';
        appendKey(gText, "settings"); appendJsonString(gText, s.settings);
        gText += '}';
    }
    gText += ']';
    return gText.c_str();
}

// What the linter (`skyvette check-ini`) finds in `bytes`, read as the file
// `name`: {findings: [{line, kind, text}], summary, pluginLines}. A finding's
// line is 0 when it is about the whole file; pluginLines are what the
// plug-in's first load of the bytes logs.
EMSCRIPTEN_KEEPALIVE const char* studio_check_ini(const char* name, const char* bytes, int length) {
    const char* fileName = name && *name ? name : "Skyvette.ini";
    const IniCheck check = checkIniText(fileName, std::string(bytes ? bytes : "", bytes && length > 0 ? size_t(length) : 0));
    gText = "{\"findings\":[";
    for (size_t i = 0; i < check.findings.size(); ++i) {
        const IniFinding& finding = check.findings[i];
        if (i) gText += ',';
        gText += '{';
        appendKey(gText, "line"); appendJsonNumber(gText, finding.line, 0);
        appendKey(gText, "kind"); appendJsonString(gText, findingKindName(finding.kind));
        appendKey(gText, "text"); appendJsonString(gText, finding.text.c_str());
        gText += '}';
    }
    gText += ']';
    appendKey(gText, "summary"); appendJsonString(gText, check.summary.c_str());
    appendKey(gText, "pluginLines");
    gText += '[';
    for (size_t i = 0; i < check.pluginLines.size(); ++i) {
        if (i) gText += ',';
        appendJsonString(gText, check.pluginLines[i].c_str());
    }
    gText += "]}";
    return gText.c_str();
}

// Synthesizes the sound pack into /studio/sfx/ (once); the number of sounds written.
EMSCRIPTEN_KEEPALIVE int studio_synthesize_pack() {
    static int written = -1;
    if (written >= 0) return written;
    if (!makeFolder(kPackFolder)) return 0;
    written = 0;
    for (uint32_t index = 0; index < kSoundBankRows; ++index) {
        const std::string bytes = sfx::encodeWav(sfx::synthesize(index));
        const std::string path = std::string(kPackFolder) + kSoundBank[index].file;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) continue;
        const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (std::fclose(file) == 0 && whole) ++written;
    }
    return written;
}

// [{name, file}] for every row of the sound bank; the files are in /studio/sfx/.
EMSCRIPTEN_KEEPALIVE const char* studio_pack() {
    gText = "[";
    for (uint32_t index = 0; index < kSoundBankRows; ++index) {
        if (index) gText += ',';
        gText += '{';
        appendKey(gText, "name"); appendJsonString(gText, kSoundBank[index].name);
        appendKey(gText, "file"); appendJsonString(gText, kSoundBank[index].file);
        gText += '}';
    }
    gText += ']';
    return gText.c_str();
}

// Plays the scenario through the plug-in with `iniText` as the modder's
// Skyvette.ini (the keys the scenario needs added, as `skyvette sim NAME
// --ini FILE` does) in the game folder /studio/runs/`folder`/, at `fps`
// frames a second (0: the scenario's own timing; below 0: frame times at
// random between 20 and 144 a second, as --varying-fps). The result as JSON;
// its sound through studio_sound_*, its HUD through studio_hud_*.
EMSCRIPTEN_KEEPALIVE const char* studio_run(const char* scenarioName, const char* iniText, const char* folder, float fps) {
    gRunText.clear();
    const sim::BuiltinScenario* scenario = sim::findBuiltinScenario(scenarioName ? scenarioName : "");
    if (!scenario) {
        gRunText = "{\"error\":";
        appendJsonString(gRunText, (std::string("no scenario '") + (scenarioName ? scenarioName : "") + "'").c_str());
        gRunText += '}';
        return gRunText.c_str();
    }
    studio_synthesize_pack();

    // The settings of the run, as the tool composes them.
    const std::string given = iniText ? iniText : "";
    std::vector<char> composed(given.size() + 8192);
    char notes[4096];
    TextBuilder settings(composed.data(), static_cast<uint32_t>(composed.size()));
    TextBuilder noteText(notes, sizeof notes);
    sim::composeRunSettings(given.c_str(), *scenario, settings, noteText);

    const std::string runFolder = std::string(kRunsFolder) + (folder && *folder ? folder : "run");
    makeFolder(runFolder);
    sim::ScenarioRunOptions options;
    options.outputFolder = runFolder.c_str();
    options.settingsText = settings.c_str();
    options.soundFolder = kPackFolder;
    gWatch = RunWatch{};
    options.afterFrame = watchFrame;
    options.afterFrameContext = &gWatch;
    sim::FrameTiming timing = scenario->scenario.timing;
    if (fps > 0.0f) {
        timing = sim::FrameTiming{};
        timing.fixedDtS = 1.0f / std::min(std::max(fps, 10.0f), 500.0f);  // the tool's --fps range
    } else if (fps < 0.0f) {
        timing = sim::FrameTiming{};
        timing.mode = sim::FrameTimingMode::Random;
    }
    options.timingGiven = true;
    options.timing = timing;

    // One sample per frame: the shortest frame the timing gives.
    float shortest = timing.mode == sim::FrameTimingMode::Random ? timing.minDtS : timing.fixedDtS;
    for (uint32_t i = 0; timing.mode == sim::FrameTimingMode::Pattern && i < timing.patternCount; ++i) {
        shortest = std::min(shortest, timing.pattern[i]);
    }
    // The run's track and summary stay for the compare picture (one run per folder).
    auto kept = std::make_unique<KeptRun>();
    kept->samples.resize(static_cast<size_t>(scenario->scenario.durationS / shortest) + 64);
    sim::TrackRecorder& track = kept->track;
    track.samples = kept->samples.data();
    track.capacity = static_cast<uint32_t>(kept->samples.size());
    auto world = std::make_unique<sim::World>();
    auto run = std::make_unique<sim::ScenarioRun>();
    const bool prepared = sim::runPluginScenario(*world, *scenario, options, track, *run);
    kept->summary = run->summary;
    kept->scenario = scenario->name;
    gKept[runFolder] = std::move(kept);

    const sim::OfflineAudio& audio = sim::offlineAudio();
    gSound.assign(sim::offlineCapture(), sim::offlineCapture() + size_t(audio.framesCaptured) * 2);

    std::string& out = gRunText;
    out = "{";
    appendKey(out, "scenario"); appendJsonString(out, scenario->name);
    appendKey(out, "prepared"); out += prepared ? "true" : "false";
    if (!prepared) {
        appendKey(out, "error"); appendJsonString(out, "the run's game folder could not be prepared");
        out += '}';
        return out.c_str();
    }
    const sim::ScenarioResult& result = run->result;
    appendKey(out, "frames"); appendJsonNumber(out, result.frames, 0);
    appendKey(out, "endS"); appendJsonNumber(out, result.endS, 3);
    appendKey(out, "stop"); appendJsonString(out, stopName(result.stop));
    appendKey(out, "passed"); out += result.passed ? "true" : "false";
    appendKey(out, "folder"); appendJsonString(out, runFolder.c_str());
    appendKey(out, "notes"); appendJsonString(out, noteText.c_str());
    appendKey(out, "checks");
    out += '[';
    for (uint32_t i = 0; i < scenario->scenario.checkCount; ++i) {
        char line[256];
        TextBuilder text(line, sizeof line);
        sim::describeCheck(scenario->scenario, result, i, text);
        if (i) out += ',';
        out += "{\"passed\":";
        out += result.checks[i].passed || result.checks[i].skipped ? "true" : "false";
        out += ",\"text\":";
        appendJsonString(out, line);
        out += '}';
    }
    out += ']';
    const sim::PluginOutput& plugin = sim::pluginOutput();
    appendKey(out, "log"); appendJsonString(out, plugin.logText, plugin.logBytes);
    appendKey(out, "logDropped"); appendJsonNumber(out, plugin.logDropped, 0);
    appendKey(out, "status"); appendJsonString(out, plugin.status, plugin.statusLength);
    const sim::ModeNames modes = sim::pluginModeNames();
    appendKey(out, "modeNames");
    out += '[';
    for (uint32_t i = 0; i < modes.count; ++i) {
        if (i) out += ',';
        appendJsonString(out, modes.names[i]);
    }
    out += ']';
    appendKey(out, "track"); appendTrack(out, track);
    appendKey(out, "rescuePhases");
    out += '[';
    for (uint32_t i = 0; i < track.rescuePhaseCount; ++i) {
        if (i) out += ',';
        appendJsonString(out, track.rescuePhases[i].c_str());
    }
    out += ']';
    appendKey(out, "screens");
    out += '[';
    for (uint32_t i = 0; i < run->screenCount; ++i) {
        const sim::ScreenPicture& picture = run->screens[i];
        if (i) out += ',';
        out += '{';
        appendKey(out, "atS"); appendJsonNumber(out, picture.atS, 2);
        appendKey(out, "frameEndS"); appendJsonNumber(out, picture.frameEndS, 3);
        appendKey(out, "written"); out += picture.written ? "true" : "false";
        appendKey(out, "file"); appendJsonString(out, (runFolder + "/" + picture.fileName.c_str()).c_str());
        out += '}';
    }
    out += ']';
    appendKey(out, "summary"); appendSummary(out, run->summary);
    appendKey(out, "sound");
    out += '{';
    appendKey(out, "frames"); appendJsonNumber(out, audio.framesCaptured, 0);
    appendKey(out, "rateHz"); appendJsonNumber(out, sim::kOfflineRateHz, 0);
    appendKey(out, "sounds"); appendJsonNumber(out, run->soundSounds, 0);
    // [s] scenario time of the first frame (the engine starts at the plug-in's first ticks).
    appendKey(out, "startS"); appendJsonNumber(out, audio.startNowMs / 1000.0, 3);
    out += '}';
    appendKey(out, "hudCount"); appendJsonNumber(out, static_cast<double>(gWatch.hudSvgs.size()), 0);
    out += '}';
    return out.c_str();
}

// The picture `skyvette sim --compare` draws of the last runs in the folders
// `a` and `b` (named by the labels): both tracks overlaid and the two
// summaries side by side, as SVG; "" unless both ran the same scenario.
EMSCRIPTEN_KEEPALIVE const char* studio_compare_svg(const char* a, const char* labelA, const char* b, const char* labelB) {
    gText.clear();
    const auto runA = gKept.find(std::string(kRunsFolder) + (a ? a : ""));
    const auto runB = gKept.find(std::string(kRunsFolder) + (b ? b : ""));
    if (runA == gKept.end() || runB == gKept.end() || runA->second->scenario != runB->second->scenario) return "";
    const sim::CompareRun runs[2] = {{"A", labelA ? labelA : "A", &runA->second->track, &runA->second->summary},
                                     {"B", labelB ? labelB : "B", &runB->second->track, &runB->second->summary}};
    const std::string title = "Skyvette in the simulated game: " + runA->second->scenario;
    sim::writeCompareSvg(runs[0], runs[1], sim::pluginModeNames(), title.c_str(), sim::TextSink{&gText, appendSvg});
    return gText.c_str();
}

// The last run's sound: stereo frames, interleaved left and right, 16-bit.
EMSCRIPTEN_KEEPALIVE const int16_t* studio_sound_samples() { return gSound.data(); }
EMSCRIPTEN_KEEPALIVE int studio_sound_frames() { return static_cast<int>(gSound.size() / 2); }

// The last run's pictures of the HUD, one every kHudStepS of game time.
EMSCRIPTEN_KEEPALIVE int studio_hud_count() { return static_cast<int>(gWatch.hudSvgs.size()); }
EMSCRIPTEN_KEEPALIVE float studio_hud_time(int index) {
    return index >= 0 && index < studio_hud_count() ? gWatch.hudTimes[size_t(index)] : -1.0f;
}
EMSCRIPTEN_KEEPALIVE const char* studio_hud_svg(int index) {
    return index >= 0 && index < studio_hud_count() ? gWatch.hudSvgs[size_t(index)].c_str() : "";
}

}  // extern "C"
