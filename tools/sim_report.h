// The parts of `skyvette sim`'s output that a modder reads: the run's
// summary and its checks, and the run with two settings files side by side
// (`--compare A.ini B.ini`).
#pragma once

#include <cstddef>
#include <string>

#include "sim/host/scenario_run.h"

// The summary of the run, then its checks in short: one line for each that
// failed or was skipped, and the verdict. Returns the exit code: 0 when every
// check passed, else 1.
int printSummaryAndChecks(const sim::BuiltinScenario& scenario, const sim::ScenarioRun& run);

// Makes the settings a run reads from a modder's file (printing what it
// forced or added); false, having said why, when the file cannot be read.
using SettingsComposer = bool (*)(const char* path, const sim::BuiltinScenario& scenario, std::string& settings);

struct CompareRequest {
    const sim::BuiltinScenario* scenario;
    sim::ScenarioRunOptions options;  // as for one run; the folder and settings are the compare's
    size_t trackSamples;              // samples each run's track needs
    const char* iniFiles[2];          // A and B
    std::string outputFolder;         // holds a/, b/ and compare.svg
    SettingsComposer compose;
};

constexpr const char kCompareSvgName[] = "compare.svg";

// Runs the scenario with each file into its own folder (outputFolder/a and
// /b), writes compare.svg beside them and prints both summaries side by side
// and both runs' checks. Returns the exit code: 0 when both runs passed every
// check, 1 when a check failed or a file could not be read or written.
int runCompare(const CompareRequest& request);
