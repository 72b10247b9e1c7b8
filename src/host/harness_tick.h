// The tick's glue of the M1 self-test: the native calls of the spawn, the
// warp and the teleport, and the automatic test's observations and requests.
#pragma once

struct MainContext;

// Load step 13: the harness takes its settings and logs its lines.
void harnessSettingsLoaded(MainContext& context);

// Tick step 23: spawning, warping, teleporting and one tick of the automatic
// test. Does nothing while every harness switch is off.
void runHarnessTick(MainContext& context);

// The tick tells the replay driver why no frame of the car runs: a running
// replay stops with the reason ("no-current-supported-car", "pause-or-fade",
// "time-stopped").
void replayInterrupted(MainContext& context, const char* reason);
