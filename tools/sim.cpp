// `skyvette sim SCENARIO`: plays a built-in scenario of the simulated game
// through the plug-in in-process and leaves what it wrote, the car's track and
// a picture of the track in an output folder, which it prints. With
// `--ini FILE` the run reads a modder's Skyvette.ini, so a change to it can be
// seen without the game.
//
//   skyvette sim demo
//   skyvette sim demo --ini ~/Games/Helm/Skyvette.ini --out /tmp/tuned
//   skyvette sim hop --fps 30
//   skyvette sim blast --moment 3.5    also moment.svg: the car, its nozzles and the blast from above
//   skyvette sim panel --screens 1,3.5,6
//   skyvette sim demo --compare Skyvette.ini tuned.ini   both runs in one picture, compare.svg
//   skyvette sim --list
//
// Each moment of --screens (or of the scenario's own list) becomes a picture
// of the screen as the plug-in drew it in that frame, screen-SS.SSs.svg, and a
// PNG copy of it when rsvg-convert is installed. Beside sound.wav goes its
// spectrogram, sound.png, when sox is installed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/settings_encoding.h"
#include "lint/ini_encoding.h"
#include "sim/host/moment_svg.h"
#include "sim/host/scenario_run.h"
#include "sim/scenario/builtin_scenarios.h"
#include "sim/world.h"
#include "sim_report.h"
#include "sound_spectrogram.h"
#include "tool_command.h"
#include "tool_files.h"

namespace {

// Turns a command line into one in-process run of a built-in scenario and a report on it. runSim
// drives it: it parses the words into SimArguments, finds the scenario, composes settings when an
// ini file is given, picks the frame timing, sizes the track buffer from that timing and hands it
// all to sim::runPluginScenario. The print functions then report from the finished run and the
// output folder. The exit status is 0 for passed checks or --list, 1 when reading, preparing or a
// check fails, and 2 for bad usage or an unknown scenario.
constexpr float kMinFps = 10.0f;
constexpr float kMaxFps = 500.0f;

struct SimArguments {
    const char* scenario = nullptr;
    std::string outputFolder;  // default skyvette-sim/<scenario>
    const char* iniFile = nullptr;
    float fps = 0.0f;          // 0: the scenario's own timing
    bool varying = false;      // frame times at random between 20 and 144 fps
    uint32_t seed = 1;
    bool list = false;
    float momentS = -1.0f;     // [s] when moment.svg shows the car from above; below 0 none
    std::string soundFolder;   // the sound pack the offline engine loads
    bool screensGiven = false;
    std::vector<float> screens;  // [s] moments to picture
    const char* compare[2] = {};  // --compare A.ini B.ini
};

// The pack the host build synthesizes (build/host/sfx).
#ifdef SKYVETTE_HOST_SFX_DIR
constexpr const char kBuiltSoundPack[] = SKYVETTE_HOST_SFX_DIR;
#else
constexpr const char kBuiltSoundPack[] = "";
#endif

// "T1,T2,...": seconds from 0 on; false on anything else.
bool parseScreenTimes(const char* text, std::vector<float>& times) {
    times.clear();
    if (*text == 0) return true;  // --screens "": no pictures
    const char* at = text;
    while (true) {
        char* end = nullptr;
        const float t = std::strtof(at, &end);
        // strtof leaves end at the start when it finds no number, as after a trailing comma.
        // Writing the range test as a negation also turns down NaN, which fails every comparison.
        if (end == at || !(t >= 0.0f && t < 1e6f)) return false;
        times.push_back(t);
        if (*end == 0) return true;
        if (*end != ',') return false;
        // For "1.5,3" the first pass stores 1.5 and stops at the comma; the second starts at "3",
        // stores it and returns at the terminator.
        at = end + 1;
    }
}

constexpr const char kName[] = "sim";

// A number and nothing after it (strtof alone would read "30fps" as 30).
bool parseNumber(const char* text, float* value) {
    char* end = nullptr;
    *value = std::strtof(text, &end);
    return end != text && *end == 0;
}

bool isWholeNumber(const char* text) {
    if (!*text) return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

bool optionError(const char* message) {
    toolUsageError(kName, message);
    return false;
}

// False after saying on the standard error what is wrong.
bool parseArguments(int argc, char** argv, SimArguments& args) {
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = nullptr;
        const auto take = [&](const char* what) { return (value = takeOptionValue(kName, argc, argv, &i, what)); };
        if (a == "--list") {
            args.list = true;
        } else if (a == "--out") {
            if (!take("the output folder")) return false;
            args.outputFolder = value;
        } else if (a == "--ini") {
            if (!take("the Skyvette.ini to run with")) return false;
            args.iniFile = value;
        } else if (a == "--fps") {
            if (!take("frames per second")) return false;
            if (!parseNumber(value, &args.fps) || !(args.fps >= kMinFps && args.fps <= kMaxFps)) {
                char message[96];
                std::snprintf(message, sizeof message, "--fps takes a number from %.0f to %.0f", kMinFps, kMaxFps);
                return optionError(message);
            }
        } else if (a == "--screens") {
            if (!take("moments in seconds, as 1.5,3,7.25")) return false;
            args.screensGiven = true;
            if (!parseScreenTimes(value, args.screens)) {
                return optionError("--screens takes moments in seconds, as 1.5,3,7.25");
            }
        } else if (a == "--moment") {
            if (!take("a time in seconds")) return false;
            if (!parseNumber(value, &args.momentS) || !(args.momentS >= 0.0f)) {
                return optionError("--moment takes a time in seconds, 0 or more");
            }
        } else if (a == "--compare") {
            if (!take("two Skyvette.ini files, A and B")) return false;
            args.compare[0] = value;
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
                return optionError("--compare needs a value: a second Skyvette.ini file (B)");
            }
            args.compare[1] = argv[++i];
        } else if (a == "--sfx") {
            if (!take("a sound folder")) return false;
            args.soundFolder = value;
        } else if (a == "--varying-fps") {
            args.varying = true;
            if (i + 1 < argc && isWholeNumber(argv[i + 1])) {
                args.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return optionError(("unknown option " + a).c_str());
        } else if (!args.scenario) {
            args.scenario = argv[i];
        } else {
            return optionError(("give one SCENARIO, not also " + a).c_str());
        }
    }
    if (args.fps > 0.0f && args.varying) return optionError("give --fps or --varying-fps, not both");
    if (args.compare[0] && args.iniFile) return optionError("--compare runs its two files; leave out --ini");
    if (!args.list && !args.scenario) return optionError("give a SCENARIO (skyvette sim --list names them)");
    return true;
}

// One scenario a line, in columns: name, length of game time, what it shows.
void listScenarios(FILE* out) {
    int nameWidth = 0;
    for (uint32_t i = 0; i < sim::builtinScenarioCount(); ++i) {
        nameWidth = std::max(nameWidth, static_cast<int>(std::strlen(sim::builtinScenario(i).name)));
    }
    for (uint32_t i = 0; i < sim::builtinScenarioCount(); ++i) {
        const sim::BuiltinScenario& s = sim::builtinScenario(i);
        std::fprintf(out, "%-*s  %5.1f s  %s\n", nameWidth, s.name, s.scenario.durationS, s.summary);
    }
}

// The given file with the keys the scenario needs; false when unreadable.
bool settingsFromFile(const char* path, const sim::BuiltinScenario& scenario, std::string& settings) {
    std::string given;
    std::string error;
    if (!readWholeFile(path, &given, &error)) {
        std::fprintf(stderr, "skyvette sim: cannot read %s: %s\n", path, error.c_str());
        return false;
    }
    // A UTF-16 file (a Windows editor's "Unicode") is read as the plug-in
    // reads it, as its UTF-8 text: its NUL bytes would end the text at once.
    const SettingsEncoding encoding = detectSettingsEncoding(given.data(), static_cast<uint32_t>(given.size()));
    if (isUtf16(encoding)) {
        given = iniTextOf(given);
        std::printf("settings: %s is %s text, read as the plug-in reads it; the run's Skyvette.ini holds it as UTF-8\n",
                    path, settingsEncodingName(encoding));
    }
    std::vector<char> composed(given.size() + 4096);
    char notes[2048];
    TextBuilder out(composed.data(), static_cast<uint32_t>(composed.size()));
    TextBuilder noteText(notes, sizeof notes);
    sim::composeRunSettings(given.c_str(), scenario, out, noteText);
    settings.assign(out.c_str(), out.length);
    for (const char* line = notes; *line;) {
        const char* end = std::strchr(line, '\n');
        std::printf("settings: %.*s\n", static_cast<int>(end - line), line);
        line = end + 1;
    }
    if (settings.size() >= sim::kRunSettingsBytes) {
        std::printf("settings: the file is longer than the %u bytes the plug-in reads; the rest is not read\n",
                    sim::kRunSettingsBytes - 1);
    }
    return true;
}

// Precedence is --fps, then --varying-fps, then the scenario's own timing, so --fps wins when both
// options are given. --fps 50 becomes a fixed step of 1 / 50 = 0.02 s.
sim::FrameTiming timingFor(const SimArguments& args, const sim::BuiltinScenario& scenario) {
    sim::FrameTiming timing = scenario.scenario.timing;
    if (args.fps > 0.0f) {
        // Starting from a default FrameTiming drops the scenario's own mode and pattern instead of
        // mixing them with the option.
        timing = sim::FrameTiming{};
        timing.fixedDtS = 1.0f / args.fps;
    } else if (args.varying) {
        timing = sim::FrameTiming{};
        timing.mode = sim::FrameTimingMode::Random;
        timing.seed = args.seed;
    }
    return timing;
}

// The shortest frame the timing can give [s], to size the track.
float shortestFrame(const sim::FrameTiming& timing) {
    switch (timing.mode) {
        case sim::FrameTimingMode::Fixed: return timing.fixedDtS;
        case sim::FrameTimingMode::Random: return timing.minDtS;
        case sim::FrameTimingMode::Pattern: {
            float shortest = timing.fixedDtS;
            for (uint32_t i = 0; i < timing.patternCount; ++i) shortest = std::min(shortest, timing.pattern[i]);
            return shortest;
        }
    }
    return timing.fixedDtS;
}

#ifdef _WIN32
// Asks the program itself: a `where` can answer yes without finding it.
bool haveSvgConverter() { return std::system("rsvg-convert --version >nul 2>&1") == 0; }

// A PNG beside the SVG, by rsvg-convert; false when it did not make one.
bool convertToPng(const std::string& svgPath, const std::string& pngPath) {
    const std::string command = "rsvg-convert -o \"" + pngPath + "\" \"" + svgPath + "\" 2>nul";
    return std::system(command.c_str()) == 0;
}
#else
bool haveSvgConverter() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

// A PNG beside the SVG, by rsvg-convert; false when it did not make one.
bool convertToPng(const std::string& svgPath, const std::string& pngPath) {
    const std::string command = "rsvg-convert -o '" + pngPath + "' '" + svgPath + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}
#endif

void printScreens(const std::string& folder, const sim::ScenarioRun& run) {
    if (run.screenCount == 0) return;
    const bool png = haveSvgConverter();
    std::printf("screens (the plug-in's HUD as the simulated game recorded it%s):\n",
                png ? "; PNG copies by rsvg-convert" : "; no PNG copies: rsvg-convert is not installed");
    for (uint32_t i = 0; i < run.screenCount; ++i) {
        const sim::ScreenPicture& p = run.screens[i];
        if (!p.written) {
            std::printf("  %-22s not written (the run ended at %.2f s or the file failed)\n", p.fileName.c_str(),
                        run.result.endS);
            continue;
        }
        std::string name = p.fileName.c_str();
        if (png) {
            const std::string pngName = name.substr(0, name.size() - 4) + ".png";
            if (convertToPng(folder + "/" + name, folder + "/" + pngName)) name += ", " + pngName;
        }
        std::printf("  %-22s the screen at %.2f s%s%s\n", name.c_str(), p.frameEndS, p.name ? ": " : "",
                    p.name ? p.name : "");
    }
}

void printOutputs(const std::string& folder) {
    std::error_code ignored;
    const std::string absolute = std::filesystem::absolute(folder, ignored).lexically_normal().string();
    std::printf("outputs in %s:\n", absolute.c_str());
    const char* const kOutputs[][2] = {
        {"Skyvette.ini", "the settings the plug-in read"},
        {"Skyvette.log", "what the plug-in logged"},
        {"Skyvette.status.json", "its last status file"},
        {sim::kTrackCsvName, "the car's track: time, position, velocity, height, flight mode"},
        {sim::kTrackSvgName, "a picture of height, speed, flight mode and the live jets over time"},
        {sim::kMomentSvgName, "the car, its nozzles with their demand and the blast, from above"},
        {sim::kSoundWavName, "what the plug-in played, heard from the game's camera (48 kHz stereo)"},
        {kSoundSpectrogramName, "its spectrogram (by sox): time across, frequency up, brighter is louder"},
    };
    for (const auto& output : kOutputs) {
        if (std::filesystem::exists(folder + "/" + output[0], ignored)) std::printf("  %-22s %s\n", output[0], output[1]);
    }
}

int runSim(int argc, char** argv) {
    SimArguments args;
    if (!parseArguments(argc, argv, args)) return 2;
    if (args.list) {
        listScenarios(stdout);
        return 0;
    }
    const sim::BuiltinScenario* scenario = sim::findBuiltinScenario(args.scenario);
    if (!scenario) {
        // A wrong argument: the list that answers it goes with it, to the standard error.
        std::fprintf(stderr, "skyvette sim: no scenario '%s'; these are built in:\n", args.scenario);
        listScenarios(stderr);
        return 2;
    }
    if (args.outputFolder.empty()) {
        args.outputFolder = std::string("skyvette-sim/") + scenario->name + (args.compare[0] ? "-compare" : "");
    }
    // The game folder's own pack when it has one, else the one the build made.
    std::error_code noPack;
    if (args.soundFolder.empty() && !std::filesystem::exists(args.outputFolder + "/Skyvette/sfx", noPack)) {
        args.soundFolder = kBuiltSoundPack;
    }

    std::string settings;
    // A file that cannot be read is a run that could not start: 2, as for every command.
    if (args.iniFile && !settingsFromFile(args.iniFile, *scenario, settings)) return 2;
    sim::ScenarioRunOptions options;
    options.outputFolder = args.outputFolder.c_str();
    options.settingsText = args.iniFile ? settings.c_str() : nullptr;
    options.timing = timingFor(args, *scenario);
    options.timingGiven = true;
    options.momentS = args.momentS;
    options.soundFolder = args.soundFolder.empty() ? nullptr : args.soundFolder.c_str();
    options.screenTimesGiven = args.screensGiven;
    options.screenTimes = args.screens.data();
    options.screenTimeCount = static_cast<uint32_t>(args.screens.size());

    const size_t samples = static_cast<size_t>(scenario->scenario.durationS / shortestFrame(options.timing)) + 64;
    if (args.compare[0]) {
        return runCompare(CompareRequest{scenario, options, samples, {args.compare[0], args.compare[1]},
                                         args.outputFolder, settingsFromFile});
    }
    std::vector<sim::TrackSample> storage(samples);
    sim::TrackRecorder track{storage.data(), static_cast<uint32_t>(storage.size()), 0, 0};
    auto world = std::make_unique<sim::World>();
    auto run = std::make_unique<sim::ScenarioRun>();
    if (!sim::runPluginScenario(*world, *scenario, options, track, *run)) {
        std::fprintf(stderr, "skyvette sim: cannot prepare the output folder %s\n", args.outputFolder.c_str());
        return 1;
    }

    const sim::ScenarioResult& result = run->result;
    std::printf("scenario %s: %u frames, %.2f s of game time\n", scenario->name, result.frames, result.endS);
    char effects[1024];
    TextBuilder effectsLine(effects, sizeof effects);
    sim::describeEffectRecord(*world, effectsLine);
    std::printf("%s\n", effects);
    if (args.momentS >= 0.0f) {
        if (run->momentAtS < 0.0f) {
            std::printf("moment %.2f s: the run ended before it\n", args.momentS);
        } else if (!run->momentWritten) {
            std::printf("moment.svg could not be written\n");
        }
    }
    const std::string spectrogram = writeSoundSpectrogram(args.outputFolder, scenario->name, run->soundWritten);
    printOutputs(args.outputFolder);
    if (!spectrogram.empty()) std::printf("%s\n", spectrogram.c_str());
    if (run->soundWritten) {
        std::error_code ignored;
        const std::string wav = std::filesystem::absolute(args.outputFolder + "/" + sim::kSoundWavName, ignored)
                                    .lexically_normal()
                                    .string();
        std::printf("sound: %s (%u of 50 sounds loaded%s%s)\n", wav.c_str(), run->soundSounds,
                    args.soundFolder.empty() ? "" : " from ", args.soundFolder.c_str());
    } else {
        std::printf("sound.wav could not be written\n");
    }
    printScreens(args.outputFolder, *run);
    if (!run->trackWritten) std::printf("the track files could not be written\n");
    return printSummaryAndChecks(*scenario, *run);
}

constexpr const char kHelp[] =
    "Plays a built-in scenario of the simulated game (a car, a player at the\n"
    "pad, a timeline of his inputs) through the plug-in, without the game, and\n"
    "prints a folder with what the run left, a summary of how the car flew\n"
    "(peak height, top speed, air time, time to hover, gas used, landings,\n"
    "rescues, the settings that differ from the defaults) and the checks that\n"
    "did not pass:\n"
    "\n"
    "  Skyvette.ini           the settings the plug-in read\n"
    "  Skyvette.log           what the plug-in logged\n"
    "  Skyvette.status.json   its last status file\n"
    "  track.csv              the car's track: time, position, velocity, height, flight mode\n"
    "  track.svg              height, speed, flight mode and the live jets over time (a web browser opens it)\n"
    "  sound.wav              what the plug-in played, heard from the game's camera (48 kHz stereo)\n"
    "  sound.png              its spectrogram, when sox is installed: time across, frequency up,\n"
    "                         brighter is louder\n"
    "  moment.svg             with --moment: the car, its nozzles' demands and the blast, from above\n"
    "  screen-SS.SSs.svg      the screen as the player saw it at the scenario's moments or --screens\n"
    "                         (and a .png copy when rsvg-convert is installed)\n"
    "  compare.svg            with --compare: both runs' tracks and summaries in one picture\n"
    "\n"
    "options:\n"
    "  --list                 name the built-in scenarios, with their length and what they show\n"
    "  --out DIR              the output folder (default skyvette-sim/SCENARIO)\n"
    "  --ini FILE             run with your Skyvette.ini; in a copy the few keys the scenario\n"
    "                         needs are forced in their lines or added, and the output says which\n"
    "  --compare A.ini B.ini  run with each file (into DIR/a and DIR/b) and write DIR/compare.svg;\n"
    "                         not with --ini (default DIR skyvette-sim/SCENARIO-compare)\n"
    "  --fps N                a fixed frame rate, 10 to 500 (default: the scenario's own)\n"
    "  --varying-fps [SEED]   frame times at random between 20 and 144 fps (SEED a whole number)\n"
    "  --moment S             also write moment.svg at S seconds\n"
    "  --screens T1,T2,...    picture the screen at these moments [s] instead of the scenario's\n"
    "  --sfx DIR              the sound folder to hear (default: the output folder's Skyvette/sfx,\n"
    "                         else the pack the build made)\n"
    "\n"
    "exit code: 0 every check passed, 1 a check failed or an output could not\n"
    "be written, 2 a wrong argument, an unknown scenario or a FILE that cannot be read\n";

const ToolCommandRegistration registration{
    {kName, "SCENARIO [--out DIR] [--ini FILE | --compare A.ini B.ini] [--fps N | --varying-fps [SEED]] "
            "[--moment S] [--sfx DIR] [--screens T1,T2,...] | --list",
     "play a built-in scenario of the simulated game through the plug-in; prints the folder with its log, "
     "status file, track (CSV), pictures (SVG) and sound (WAV), and a summary of how the car flew",
     kHelp, &runSim}};

}  // namespace
