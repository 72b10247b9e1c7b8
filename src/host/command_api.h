// The tick's side of the command API: running the queued commands on the
// script thread, and composing and publishing the state word.
#pragma once

#include <cstdint>

struct MainContext;

// Tick step 10: up to eight queued commands, oldest first. `timeRunning` is
// false on a paused or time-stopped tick (refusals then show no message).
void runQueuedApiCommands(MainContext& context, bool timeRunning);

// One command (1 ... 26) with its whole effect.
void runApiCommand(MainContext& context, int32_t command, bool timeRunning);

// Tick step 26, the stopped path and the settings load: composes the state
// word from the session or the settings and publishes it for SV_GetState.
void publishStateWord(MainContext& context);

// SV_GetState and SV_Command, for the module's exports (any thread).
int32_t getStateText(char* buffer, int32_t capacity);
int32_t queueCommandText(const char* text);
