// The text primitive: one line of literal text drawn by the game this frame.
// Used by the hint upkeep and the systems panel.
#pragma once

#include <cstdint>

struct NativeAccess;

struct TextColour {
    uint8_t red, green, blue, alpha;
};

struct TextStyle {
    float scaleX;       // game text scale, width
    float scaleY;       // game text scale, height
    int32_t font;       // game font number ([Hud] Font)
    TextColour colour;
    bool centred;       // centred on x instead of starting at x
};

// Draws `text` at (x, y), fractions of the screen with y downward:
// SET_TEXT_FONT, SET_TEXT_SCALE, SET_TEXT_COLOUR, SET_TEXT_EDGE(1, 0, 0, 0, 255),
// SET_TEXT_CENTRE(1) when centred, then
// DISPLAY_TEXT_WITH_LITERAL_STRING(x, y, "STRING", text).
// Each call is skipped when its native is not resolved.
void drawText(NativeAccess& natives, float x, float y, const char* text, const TextStyle& style);
