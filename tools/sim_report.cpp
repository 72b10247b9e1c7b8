/*
 * Turns finished scenario runs into console text and an exit code, for one run or for two runs of
 * the same scenario with different settings. The single path prints the summary, then the check
 * lines, whose failure count feeds the verdict. The comparison composes both settings texts, runs
 * A and then B into separate folders, draws one picture from both tracks and summaries, and prints
 * figures and checks. Both runs' data stays in two CompareSide objects until the end, because the
 * picture and the printing read it through pointers.
 */
#include "sim_report.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "sim/host/track_files.h"
#include "sim/scenario/compare_svg.h"
#include "sim/world.h"
#include "sound_spectrogram.h"

namespace {

void printToStdout(void*, const char* bytes, uint32_t length) { std::fwrite(bytes, 1, length, stdout); }

struct ComparePicture {
    const sim::CompareRun* runs;
    const char* title;
};

// The sink writer passes its context back untyped, so it must be the address of a live
// ComparePicture whose runs points at two entries, A first.
void drawCompare(void* context, const sim::TextSink& sink) {
    const ComparePicture& picture = *static_cast<const ComparePicture*>(context);
    sim::writeCompareSvg(picture.runs[0], picture.runs[1], sim::pluginModeNames(), picture.title, sink);
}

// Takes the error_code overload, so a failure yields an empty string instead of an exception.
// Normalising is purely textual: in /w, "out/../x/a" becomes "/w/x/a".
std::string absolute(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

// Failed and skipped checks, one line each; the number that failed.
uint32_t printCheckLines(const sim::BuiltinScenario& scenario, const sim::ScenarioResult& result, const char* indent) {
    uint32_t failed = 0;
    for (uint32_t i = 0; i < scenario.scenario.checkCount; ++i) {
        const sim::CheckOutcome& check = result.checks[i];
        // A skipped check gets a line but is not counted: with one failed and one skipped check,
        // two lines print and 1 is returned.
        failed += !check.passed && !check.skipped;
        if (check.passed && !check.skipped) continue;
        char line[256];
        TextBuilder text(line, sizeof line);
        sim::describeCheck(scenario.scenario, result, i, text);
        std::printf("%s%s\n", indent, line);
    }
    return failed;
}

// The wording follows result.passed, not failed; the count is only printed, so it must come from
// printCheckLines for the same result.
void printVerdict(const sim::BuiltinScenario& scenario, const sim::ScenarioResult& result, uint32_t failed,
                  const char* prefix) {
    if (result.stop != sim::ScenarioStop::Completed) std::printf("%sthe scenario stopped early\n", prefix);
    if (result.passed) {
        std::printf("%sall %u checks passed\n", prefix, scenario.scenario.checkCount);
    } else {
        std::printf("%s%u of %u checks failed\n", prefix, failed, scenario.scenario.checkCount);
    }
}

// Each figure with A's text on its first line and B's under it.
void printSideBySide(const sim::RunSummary* const (&summaries)[2]) {
    std::printf("summary (A above, B below):\n");
    for (uint32_t i = 0; i < sim::kSummaryFigureCount; ++i) {
        const sim::SummaryFigure figure = static_cast<sim::SummaryFigure>(i);
        for (int k = 0; k < 2; ++k) {
            char line[1024];
            TextBuilder text(line, sizeof line);
            sim::appendSummaryFigure(*summaries[k], figure, text);
            // Two spaces, the 16-column label, the letter and a space make 20 columns, which is
            // the indent of the settings lines below. B's empty label is still padded, so both
            // texts line up.
            std::printf("  %-16s%c %s\n", k == 0 ? sim::summaryFigureLabel(figure) : "", 'A' + k, line);
            // Only the Settings figure has a list. The count can exceed what is stored, so it is
            // capped at kSummarySettings before it indexes settings.
            const uint32_t listed = figure != sim::SummaryFigure::Settings ? 0
                                    : summaries[k]->settingsDiffering < sim::kSummarySettings
                                        ? summaries[k]->settingsDiffering
                                        : sim::kSummarySettings;
            for (uint32_t s = 0; s < listed; ++s) std::printf("%20s%s\n", "", summaries[k]->settings[s].c_str());
        }
    }
}

// What one run needs and leaves behind. track points into samples, so samples must keep its size
// and outlive every use of track.
struct CompareSide {
    std::unique_ptr<sim::World> world = std::make_unique<sim::World>();
    std::unique_ptr<sim::ScenarioRun> run = std::make_unique<sim::ScenarioRun>();
    std::vector<sim::TrackSample> samples;
    sim::TrackRecorder track;
    std::string folder;
    std::string settings;
};

}  // namespace

int printSummaryAndChecks(const sim::BuiltinScenario& scenario, const sim::ScenarioRun& run) {
    sim::writeRunSummary(run.summary, sim::TextSink{nullptr, printToStdout});
    std::printf("checks:\n");
    const uint32_t failed = printCheckLines(scenario, run.result, "  ");
    printVerdict(scenario, run.result, failed, "");
    return run.result.passed ? 0 : 1;
}

int runCompare(const CompareRequest& request) {
    const sim::BuiltinScenario& scenario = *request.scenario;
    CompareSide sides[2];
    const char* const names[2] = {"A", "B"};
    const char* const folders[2] = {"a", "b"};
    // Both files are read before either run, so that a file that cannot be
    // read costs no run.
    for (int k = 0; k < 2; ++k) {
        std::printf("%s: %s\n", names[k], request.iniFiles[k]);
        // compose has already printed the reason, so only the exit code 2 is left to give.
        if (!request.compose(request.iniFiles[k], scenario, sides[k].settings)) return 2;
    }
    for (int k = 0; k < 2; ++k) {
        CompareSide& side = sides[k];
        side.folder = request.outputFolder + "/" + folders[k];
        // Sized before data() is taken; resizing later could move the buffer and leave
        // track.samples dangling.
        side.samples.resize(request.trackSamples);
        side.track.samples = side.samples.data();
        side.track.capacity = static_cast<uint32_t>(side.samples.size());
        // A fresh copy for each side, so A and B differ only in folder and settings. The two
        // c_str() pointers stay valid because side outlives the run.
        sim::ScenarioRunOptions options = request.options;
        options.outputFolder = side.folder.c_str();
        options.settingsText = side.settings.c_str();
        if (!sim::runPluginScenario(*side.world, scenario, options, side.track, *side.run)) {
            std::fprintf(stderr, "skyvette sim: cannot prepare the output folder %s\n", side.folder.c_str());
            return 1;
        }
        std::printf("run %s: %u frames, %.2f s of game time; outputs in %s\n", names[k], side.run->result.frames,
                    side.run->result.endS, absolute(side.folder).c_str());
        // A missing spectrogram only adds a line to the output; it doesn't change the exit code.
        const std::string spectrogram = writeSoundSpectrogram(side.folder, scenario.name, side.run->soundWritten);
        if (!spectrogram.empty()) std::printf("run %s: %s\n", names[k], spectrogram.c_str());
    }

    const sim::CompareRun runs[2] = {
        {names[0], request.iniFiles[0], &sides[0].track, &sides[0].run->summary},
        {names[1], request.iniFiles[1], &sides[1].track, &sides[1].run->summary},
    };
    char title[160];
    TextBuilder(title, sizeof title).append("Skyvette in the simulated game: ").append(scenario.name).append(", A and B");
    const std::string picture = request.outputFolder + "/" + kCompareSvgName;
    ComparePicture drawing{runs, title};
    // A failure is remembered rather than returned at once, so the figures and checks of both runs
    // still print.
    const bool written = sim::writeSinkFile(picture.c_str(), drawCompare, &drawing);

    const sim::RunSummary* const summaries[2] = {&sides[0].run->summary, &sides[1].run->summary};
    printSideBySide(summaries);
    if (written) {
        std::printf("picture: %s (both tracks over time and the figures side by side)\n", absolute(picture).c_str());
    } else {
        std::printf("%s could not be written\n", absolute(picture).c_str());
    }
    std::printf("checks:\n");
    bool passed = true;
    for (int k = 0; k < 2; ++k) {
        const sim::ScenarioResult& result = sides[k].run->result;
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%s: ", names[k]);
        char indent[8];
        std::snprintf(indent, sizeof indent, "  %s: ", names[k]);
        const uint32_t failed = printCheckLines(scenario, result, indent);
        printVerdict(scenario, result, failed, prefix);
        // Both sides are reported even when A failed; one failing side is enough to clear passed.
        passed = passed && result.passed;
    }
    return passed && written ? 0 : 1;
}
