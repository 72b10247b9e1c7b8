// What a player reads first at each start: the banner's date and time, and a
// few lines in plain words saying what works (the game and its commands, the
// car, the controls, the sound, the companion modules) before the detail
// (the settings dump and the natives' lines, which the ready step writes
// after them).
#pragma once

struct MainContext;

// "Started 2026-05-03 14:02:11 (local time)", after the banner; nothing when
// the platform has no clock for it.
void logStartDateTime(const MainContext& context);

// The ready step's plain summary, once the main table is resolved (also
// when a core native is missing: then it says that Skyvette cannot run).
void logStartSummary(MainContext& context);
