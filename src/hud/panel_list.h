// The systems panel as one list of drawing primitives (rectangles and texts),
// built from scratch every frame into fixed buffers. The list is drawn either
// by the overlay module (converted to an OverlayFrame) or by the plug-in with
// DRAW_RECT and the text natives; neither is this file's business.
#pragma once

#include <cstdint>

#include "hud/draw_text.h"

enum PanelPrimitiveKind : uint8_t { kPanelRect = 0, kPanelText = 1 };

enum PanelLayer : uint8_t {
    kLayerBackground = 0,
    kLayerControls = 1,  // the controls row
    kLayerContent = 2,
};

// Coordinates are fractions of the screen, y downward.
struct PanelPrimitive {
    uint8_t kind = kPanelRect;    // PanelPrimitiveKind
    uint8_t centred = 0;          // text: 1 when x is the text's centre, 0 its left edge
    uint8_t layer = kLayerContent;  // PanelLayer
    float x = 0.0f, y = 0.0f;     // rectangle: its centre; text: x as above, y its top
    float w = 0.0f, h = 0.0f;     // rectangle size
    float scaleX = 0.0f, scaleY = 0.0f;  // text scale as the game's text natives take it
    TextColour colour{0, 0, 0, 0};
    const char* text = nullptr;   // a constant text or one in the list's pool
};

constexpr uint32_t kPanelMaxPrimitives = 128;
constexpr uint32_t kPanelTextPoolBytes = 512;
constexpr uint32_t kPanelTextUnitsCacheEntries = 64;

// The width units of the constant texts the panel measures again and again
// (key names, actions), by their address; never for texts in the pool,
// whose bytes change at the same address.
struct PanelTextUnitsCache {
    const char* text[kPanelTextUnitsCacheEntries] = {};
    float units[kPanelTextUnitsCacheEntries] = {};
};

struct PanelList {
    PanelPrimitive items[kPanelMaxPrimitives];
    uint32_t count = 0;
    char pool[kPanelTextPoolBytes] = {};  // texts built this frame (the bar values)
    uint32_t poolUsed = 0;                // bytes of the pool in use, terminators included
    uint8_t layer = kLayerContent;        // layer of the primitives added next
    PanelTextUnitsCache constantUnits;    // outlives the frame: the texts are constants
};

void clearPanelList(PanelList& list);

// A rectangle given by its left and top edges; refused (false) when the list
// is full, the size is not above 0 or the alpha is 0.
bool addPanelRect(PanelList& list, float left, float top, float w, float h, TextColour colour);
// A text with its anchor; refused when the list is full or the text is empty.
bool addPanelText(PanelList& list, float x, float y, const char* text, float scaleX, float scaleY, TextColour colour,
                  bool centred);
// Copies `text` into the pool; null when the pool lacks room.
const char* poolPanelText(PanelList& list, const char* text);

// The panel's text width estimate: 0.45 for a blank; 0.5 for "+", "-", ".",
// "/", "1", ":" and "I"; 1.25 for "M" and "W"; 1.1 for "%"; 1 otherwise.
float panelTextUnits(const char* text);
// Width on screen: units x 0.039 x scaleX x [Hud] CharWidth.
float panelTextWidth(const char* text, float scaleX, float charWidth);
// The same for a constant text (a literal, or an entry of a constant
// table), its units measured once and kept in the cache.
float constantTextWidth(PanelTextUnitsCache& cache, const char* text, float scaleX, float charWidth);
constexpr float kPanelTextWidthPerUnit = 0.039f;
constexpr float kPanelTextHeightPerScale = 0.055f;  // a text's height is this x its scaleY
