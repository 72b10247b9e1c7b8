// A built-in scenario played through the plug-in in-process, with every
// output in one folder, which is the run's game folder:
//   Skyvette.ini          the settings the plug-in read
//   Skyvette.log          what it logged
//   Skyvette.status.json  its last status file (once it writes one)
//   track.csv, track.svg  the car's track and a picture of height, speed, mode and the live jets
//   moment.svg            with a moment asked for: the car, its nozzles, the blast from above
//   sound.wav             what the plug-in played, mixed offline at 48 kHz with the camera as the listener
// The world is set up afresh and the plug-in starts afresh (attach handler,
// InitializeASI) before the timeline runs; at its end the hook destroys the
// script thread, as a game does when it quits.
#pragma once

#include <cstdint>

#include "sim/scenario/builtin_scenarios.h"
#include "sim/scenario/run_summary.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/track.h"
#include "base/text.h"

namespace sim {

constexpr const char kTrackCsvName[] = "track.csv";
constexpr const char kTrackSvgName[] = "track.svg";
constexpr const char kSoundWavName[] = "sound.wav";
constexpr uint32_t kRunSettingsBytes = 49152;  // what the plug-in reads of a settings file

struct ScenarioRunOptions {
    const char* outputFolder = nullptr;
    // The Skyvette.ini to write, as composeRunSettings made it; null: the
    // scenario's own settings.
    const char* settingsText = nullptr;
    bool timingGiven = false;  // run at `timing` instead of the scenario's frame timing
    FrameTiming timing;
    float momentS = -1.0f;     // [s] draw moment.svg at the first frame ending at or after this; below 0 none
    const char* soundFolder = nullptr;  // the sound pack; null: the folder's "Skyvette/sfx/"
    // Moments [s] whose screen is pictured instead of the scenario's own
    // (screenTimesGiven with a count of 0: none).
    bool screenTimesGiven = false;
    const float* screenTimes = nullptr;
    uint32_t screenTimeCount = 0;
    // Called after each frame's tick and pictures, with the scenario time at
    // the frame's end, while the plug-in still runs; null: none.
    void (*afterFrame)(void* context, const World& world, float timeS) = nullptr;
    void* afterFrameContext = nullptr;
};

constexpr uint32_t kMaxScreenPictures = 32;

// One pictured screen: the first frame that ended at or after its moment.
struct ScreenPicture {
    float atS = 0.0f;          // [s] the moment asked for
    float frameEndS = 0.0f;    // [s] the end of the frame pictured
    FixedText<48> fileName;    // "screen-05.50s.svg", in the output folder
    const char* name = nullptr;  // what the scenario says the screen shows then; null when it says nothing
    bool written = false;      // the file was written whole
};

struct ScenarioRun {
    bool started = false;       // the folder was prepared and the plug-in started in it
    bool trackWritten = false;  // track.csv and track.svg were written whole
    bool momentWritten = false;  // moment.svg was written whole
    float momentAtS = -1.0f;     // [s] the moment it shows
    bool soundWritten = false;   // sound.wav was written whole
    uint32_t soundSounds = 0;    // sounds of the pack the offline engine loaded
    ScenarioResult result;
    ScreenPicture screens[kMaxScreenPictures];
    uint32_t screenCount = 0;
    // The run in figures (run_summary.h), from the track, the log, the last
    // status file and the settings the plug-in read.
    RunSummary summary;
};

// "screen-" + the moment with two decimals, zero-padded to two integer digits, + ".svg".
void screenPictureName(float atS, TextBuilder& name);

// Runs the scenario; the track's samples live in `track` (caller-owned; a
// run of d seconds at f frames per second needs d * f samples). False when
// the folder or its settings file could not be prepared.
bool runPluginScenario(World& world, const BuiltinScenario& scenario, const ScenarioRunOptions& options,
                       TrackRecorder& track, ScenarioRun& run);

// Deletes what an earlier run left in the folder under the names above (the
// log would otherwise grow by the new run); other files stay.
void clearRunOutputs(const char* folder);

// The settings of a run given a modder's file: the file as it is, except that
// the line of each key the scenario needs that the file sets to another value
// is replaced by the scenario's value (with a comment giving the file's), and
// followed by each key the scenario needs that the file does not set, in a
// section of its own with a comment saying why. Every other line, and so
// every line number, stays. `notes` gets one line ("\n"-ended) per key forced
// ("forced [Rules] ArmedOnEnter=0 over the file's 1 (line 12): why") and per
// key added ("added [Rules] ...: why").
void composeRunSettings(const char* givenText, const BuiltinScenario& scenario, TextBuilder& settings,
                        TextBuilder& notes);

}  // namespace sim
