// The HUD's own state: the last messages shown, how long the current message
// and hint stay on screen, which hint is shown, and the hint request that the
// "hint:show" command raises. One lives in the main context for the whole
// process; it is used on the game's script thread only.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "hud/overlay_frame.h"
#include "hud/panel_list.h"

struct HintText;

constexpr uint32_t kMessageRingSize = 4;
constexpr uint32_t kMessageCapacity = 96;  // 95 characters and the terminator
constexpr uint32_t kPanelLineBytes = 96;      // the TEXT style's first two lines
constexpr uint32_t kControlsLineBytes = 160;  // its third, the controls line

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

    // The systems panel.
    float totalSeconds = 0.0f;        // [s] HUD time, grows by dt every panel step, never reset
    bool overlayHoldsFrame = false;   // the overlay module accepted the last frame sent
    FixedText<kPanelLineBytes> textLines[2];   // TEXT style lines 1 and 2
    FixedText<kControlsLineBytes> controlsLine;  // TEXT style line 3
    PanelList panel;                  // this frame's PANEL primitives
    OverlayFrame overlay;             // this frame's record for the overlay module
};
