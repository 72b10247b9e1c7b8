// The HUD's own state: the last messages shown, how long the current message
// and hint stay on screen, which hint is shown, and the hint request that the
// "hint:show" command raises. One lives in the main context for the whole
// process; it is used on the game's script thread only.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "hud/controls_line.h"
#include "hud/overlay_frame.h"
#include "hud/panel_list.h"

struct HintText;

constexpr uint32_t kMessageRingSize = 4;
constexpr uint32_t kMessageCapacity = 96;  // 95 characters and the terminator
constexpr uint32_t kPanelLineBytes = 96;      // the TEXT style's first two lines
constexpr uint32_t kControlsLineBytes = 160;  // its third, the controls line

// What the TEXT style's first two lines show, as they show it: while it
// stays the same the lines are not written again.
struct PanelTextKey {
    bool valid = false;  // the lines were written for this key
    bool chauffeur = false, kidsDrive = false, armed = false, landingAfterDisarm = false;
    bool refilling = false, crazyDownforce = false, downforceShown = false;
    const char* statusWord = nullptr;
    const char* wingWord = nullptr;
    int64_t cells = 0, gas = 0, wingAngle = 0, downforceTenths = 0;

    bool operator==(const PanelTextKey& other) const {
        return valid == other.valid && chauffeur == other.chauffeur && kidsDrive == other.kidsDrive &&
               armed == other.armed && landingAfterDisarm == other.landingAfterDisarm &&
               refilling == other.refilling && crazyDownforce == other.crazyDownforce &&
               downforceShown == other.downforceShown && statusWord == other.statusWord &&
               wingWord == other.wingWord && cells == other.cells && gas == other.gas &&
               wingAngle == other.wingAngle && downforceTenths == other.downforceTenths;
    }
};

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
    PanelTextKey textLinesKey;                 // what lines 1 and 2 were written for
    FixedText<kControlsLineBytes> controlsLine;  // TEXT style line 3
    ControlHintList controlsLineHints;         // the hints line 3 was written from
    bool controlsLineWritten = false;
    PanelList panel;                  // this frame's PANEL primitives
    OverlayFrame overlay;             // this frame's record for the overlay module
};
