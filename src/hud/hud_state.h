// The HUD's own state: the last messages shown, how long the current message
// and hint stay on screen, which hint is shown, and the hint request that the
// "hint:show" command raises. One lives in the main context for the whole
// process; it is used on the game's script thread only.
#pragma once

#include <cstdint>

#include "base/text.h"

struct HintText;

constexpr uint32_t kMessageRingSize = 4;
constexpr uint32_t kMessageCapacity = 96;  // 95 characters and the terminator

struct HudState {
    // The last four messages, written round-robin: message n goes to entry
    // n % kMessageRingSize, so the ring never empties once filled.
    FixedText<kMessageCapacity> messages[kMessageRingSize];
    uint32_t messageCount = 0;          // messages shown since start-up
    float messageSecondsLeft = 0.0f;    // [s] set by every message, counted down by the panel
    float hintSecondsLeft = 0.0f;       // [s] the shown hint stays this much longer
    const char* hintLabel = nullptr;    // GXT label shown through PRINT_HELP; null = none
    const HintText* literalHint = nullptr;  // hint whose literal lines are drawn; null = none
    bool hintAskedFor = false;   // the session's pending hint decision came from "hint:show"
    bool hintRequested = false;  // "hint:show" waits for the tick to serve it
};
