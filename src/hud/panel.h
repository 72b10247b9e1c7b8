// The systems panel: what the car's systems are doing and the controls that
// apply now, in one of two styles ([Hud] Style). TEXT is three lines drawn
// with the game's text natives. PANEL is a box of bars, tags and key caps,
// built once per frame as a PanelList and then handed to the overlay module
// (setOverlay) or drawn by the plug-in with DRAW_RECT and the text natives.
// The panel step also keeps the HUD clocks and runs the hint upkeep.
#pragma once

#include <cstdint>

#include "hud/draw_text.h"
#include "hud/hud_state.h"
#include "hud/panel_view.h"

struct NativeAccess;
struct Settings;
struct ControlHintList;

// What the frame update knows about the game this frame.
struct PanelFrame {
    float dt = 0.0f;                // [s]
    bool hudAvailable = false;      // natives ready and group "hud" available
    bool panelAvailable = false;    // natives ready and group "panel" available
    bool gameMessageShown = false;  // IS_MESSAGE_BEING_DISPLAYED, with [Hud] YieldToMessages (PANEL only)
    float aspect = 0.0f;            // screen width / height; 0 when unknown
};

// Built from the settings for one panel.
struct PanelLayout {
    float centreX = 0.5f;        // [Hud] PanelX
    float bottom = 0.975f;       // [Hud] PanelBottom
    float scale = 1.0f;          // [Hud] PanelScale
    float charWidth = 1.0f;      // [Hud] CharWidth
    float aspect = 16.0f / 9.0f; // screen width / height
    float clearLeftH = 0.0f;     // [Hud] PanelClearLeftH, screen heights
    float compactBottom = 0.845f;  // [Hud] CompactBottom
    int32_t backgroundAlpha = 150; // [Hud] PanelAlpha
    bool messageActive = false;  // a message is on screen and the panel yields to it
    bool blinkOn = false;        // the blink phase of the refill colour
    bool continuousBars = false; // bars as one fill each instead of segments
};

// The one word for what the car does now ("READY", "FLYING", "DRIFT", ...).
const char* statusWord(const PanelView& view);
// The state's accent colour (alpha 235).
TextColour accentColour(const PanelView& view);

// The layout for this frame, as the PANEL style fills it.
PanelLayout panelLayoutFor(const HudState& hud, const Settings& settings, const PanelFrame& frame);

// Empties `list` and builds the panel into it.
void buildPanel(PanelList& list, const PanelLayout& layout, const PanelView& view, const Settings& settings);

// Draws the list: rectangles of layer 0, 1, 2 with DRAW_RECT (with `opaque`,
// a translucent rectangle is blended over the background colour and drawn
// opaque), then texts of layer 1, 0, 2 with drawText in `font`.
void drawPanelList(NativeAccess& natives, const PanelList& list, int32_t font, bool opaque);

// The TEXT style's three lines into hud.textLines (the third is the
// controls line; empty when there are no entries).
void composePanelTextLines(HudState& hud, const PanelView& view, const Settings& settings);

// One frame of the panel (see the header comment); called by the frame
// update in every frame it does not gate.
void panelStep(HudState& hud, NativeAccess& natives, const Settings& settings, const PanelView& view,
               const PanelFrame& frame);

// Sends the overlay module an empty frame when it holds one.
void withdrawOverlay(HudState& hud, NativeAccess& natives);
