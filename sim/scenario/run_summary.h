// What a modder wants to know after a run: how high and how fast the car
// went, how long it was in the air, how quickly a flight settled into a
// hover, how much gas it used, how hard it landed, what the water rescue
// did, and which settings were not at their defaults.
//
// The summary is worked out from what a run leaves behind: the car's track
// (with the gas level and the rescue phase the plug-in published each
// frame), the plug-in's log texts and last status file, and the settings it
// read. It touches no files, so any host of the simulated game can show it:
//
//   sim::RunSummary summary;
//   sim::summarizeRun(sim::RunSummaryInput{&track, output.logText, output.status, &settings}, summary);
//   sim::writeRunSummary(summary, sink);   // the lines `skyvette sim` prints
//
// Each figure also has a text of its own (appendSummaryFigure), the same one
// the printed summary and the compare picture's table show.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "sim/scenario/track.h"

struct Settings;

namespace sim {

struct RunSummaryInput {
    const TrackRecorder* track = nullptr;
    const char* logText = nullptr;     // the log's texts, one per line, each ending in '\n'; may be null
    const char* statusText = nullptr;  // the last status file; may be null
    const Settings* settings = nullptr;  // as the plug-in read them; null: none listed
};

enum class SummaryFigure : uint8_t {
    PeakHeight,
    TopSpeed,
    AirTime,
    TimeToHover,
    GasUsed,
    Landings,
    Rescues,
    Settings,
    Count
};
constexpr uint32_t kSummaryFigureCount = static_cast<uint32_t>(SummaryFigure::Count);

// Touching down after this long in the air counts as a landing [s]; shorter
// spells are the wheels skipping over a bump.
constexpr float kLandingMinAirS = 0.3f;
// A flight hovers once its vertical speed stays within this [m/s] ...
constexpr float kHoverVerticalMps = 0.5f;
// ... for this long [s].
constexpr float kHoverHoldS = 0.25f;

constexpr uint32_t kSummaryLandings = 12;
constexpr uint32_t kSummaryRescues = 6;
constexpr uint32_t kSummaryRescuePhases = 8;
constexpr uint32_t kSummarySettings = 48;
constexpr uint32_t kSummarySettingBytes = 128;

struct SummaryLanding {
    float atS;         // [s] the first frame back on the ground
    float downMps;     // [m/s] sinking speed in the last frame in the air
    float airS;        // [s] the spell in the air it ends
};

struct SummaryRescue {
    float fromS;       // [s] the first frame in a phase other than IDLE
    float toS;         // [s] the first frame back in IDLE, or the end of the run
    bool ended;        // back in IDLE before the run ended
    int8_t phases[kSummaryRescuePhases];  // the track's phase indexes in the order gone through
    uint32_t phaseCount;
    bool morePhases;   // went through more than kSummaryRescuePhases
};

struct RunSummary {
    uint32_t frames = 0;
    float durationS = 0.0f;   // [s] the track's last sample

    float peakHeightM = 0.0f;  // [m] above the car's rest height over the ground below
    float peakHeightAtS = 0.0f;
    float topSpeedMps = 0.0f;
    float topSpeedAtS = 0.0f;

    float airS = 0.0f;         // [s] frames with the car in the air
    uint32_t airSpells = 0;
    float longestAirS = 0.0f;
    float longestAirFromS = 0.0f;

    float flightFromS = -1.0f;  // [s] the first frame in FLIGHT; below 0 never
    float hoverFromS = -1.0f;   // [s] from then on it held its height; below 0 never

    bool gasKnown = false;     // the track carries the gas level
    float gasStartPct = 0.0f;
    float gasEndPct = 0.0f;
    float gasLowestPct = 0.0f;
    float gasLowestAtS = 0.0f;
    float gasUsedPct = 0.0f;   // the sum of every frame's drop (refills not counted)
    bool gasInfinite = false;  // [Gas] Infinite
    bool statusGasKnown = false;  // the last status file's "gas", when the track has none
    float statusGasPct = 0.0f;

    SummaryLanding landings[kSummaryLandings];
    uint32_t landingCount = 0;  // every landing, also those beyond the list

    SummaryRescue rescues[kSummaryRescues];
    uint32_t rescueCount = 0;   // every rescue, also those beyond the list
    uint32_t rescuedLines = 0;  // "Rescued" lines in the log
    // The phase names the indexes above refer to (the track's).
    FixedText<kRescuePhaseNameBytes> rescuePhases[kMaxRescuePhaseNames] = {};
    uint32_t rescuePhaseCount = 0;

    bool settingsKnown = false;
    FixedText<kSummarySettingBytes> settings[kSummarySettings] = {};  // "[Hop] UpDv=4 (default 6)"
    uint32_t settingsDiffering = 0;  // every one, also those beyond the list
};

void summarizeRun(const RunSummaryInput& input, RunSummary& summary);

// "peak height", "top speed", ...
const char* summaryFigureLabel(SummaryFigure figure);
// A short name for machines: "peak-height", "top-speed", ...
const char* summaryFigureKey(SummaryFigure figure);
// The figure as one line of text ("12.4 m at 9.20 s"); for Settings the
// count alone ("2 differ from the defaults"), the settings themselves are
// summary.settings.
void appendSummaryFigure(const RunSummary& summary, SummaryFigure figure, TextBuilder& out);

// The printed summary: "summary:", then one line per figure (two spaces,
// the label padded to 16, the figure), then one line per differing setting.
void writeRunSummary(const RunSummary& summary, const TextSink& sink);

}  // namespace sim
