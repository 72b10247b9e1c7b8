/*
 * Appends rectangles and texts to one fixed array in call order, stamping each with the list's
 * current layer, and estimates text widths from per-character units. A frame starts with
 * clearPanelList. Text primitives keep only a pointer, so a string built in a temporary buffer
 * goes through poolPanelText first; if the pool is full, its null result makes addPanelText refuse
 * the text.
 */
#include "hud/panel_list.h"

#include "base/text.h"

void clearPanelList(PanelList& list) {
    list.count = 0;
    list.poolUsed = 0;
    list.layer = kLayerContent;
}

bool addPanelRect(PanelList& list, float left, float top, float w, float h, TextColour colour) {
    // Also refuses NaN sizes.
    if (list.count >= kPanelMaxPrimitives || !(w > 0.0f) || !(h > 0.0f) || colour.alpha == 0) return false;
    PanelPrimitive& p = list.items[list.count++];
    // The slot may still hold an earlier frame's primitive, so fields this kind does not set are
    // reset.
    p = PanelPrimitive{};
    p.kind = kPanelRect;
    p.layer = list.layer;
    // Edges become a centre: left 0.40 with width 0.20 gives x 0.50.
    p.x = left + w * 0.5f;
    p.y = top + h * 0.5f;
    p.w = w;
    p.h = h;
    p.colour = colour;
    return true;
}

bool addPanelText(PanelList& list, float x, float y, const char* text, float scaleX, float scaleY, TextColour colour,
                  bool centred) {
    if (list.count >= kPanelMaxPrimitives || text == nullptr || text[0] == 0) return false;
    PanelPrimitive& p = list.items[list.count++];
    p = PanelPrimitive{};
    p.kind = kPanelText;
    p.centred = centred ? 1 : 0;
    p.layer = list.layer;
    p.x = x;
    p.y = y;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    p.colour = colour;
    p.text = text;
    return true;
}

const char* poolPanelText(PanelList& list, const char* text) {
    if (text == nullptr) return nullptr;
    // The terminator counts: "85%" needs 4 bytes, which fits with 508 in use but not with 509.
    const uint32_t bytes = textLength(text, kPanelTextPoolBytes) + 1;
    if (list.poolUsed + bytes > kPanelTextPoolBytes) return nullptr;
    char* copy = list.pool + list.poolUsed;
    for (uint32_t i = 0; i + 1 < bytes; ++i) copy[i] = text[i];
    copy[bytes - 1] = 0;
    list.poolUsed += bytes;
    return copy;
}

float panelTextUnits(const char* text) {
    // For example, "100%" gives 0.5 + 1 + 1 + 1.1 = 3.6 units.
    float units = 0.0f;
    for (const char* c = text; c != nullptr && *c != 0; ++c) {
        switch (*c) {
            case ' ': units += 0.45f; break;
            case '+': case '-': case '.': case '/': case '1': case ':': case 'I': units += 0.5f; break;
            case 'M': case 'W': units += 1.25f; break;
            case '%': units += 1.1f; break;
            default: units += 1.0f; break;
        }
    }
    return units;
}

float panelTextWidth(const char* text, float scaleX, float charWidth) {
    return panelTextUnits(text) * kPanelTextWidthPerUnit * scaleX * charWidth;
}

float constantTextWidth(PanelTextUnitsCache& cache, const char* text, float scaleX, float charWidth) {
    if (text == nullptr) return 0.0f;
    // The address picks the entry; a colliding text takes its place.
    const uint32_t entry = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(text) >> 2) % kPanelTextUnitsCacheEntries);
    // Addresses 256 bytes apart share an entry; a collision costs only a new measurement, because
    // text and units are replaced together.
    if (cache.text[entry] != text) {
        cache.text[entry] = text;
        cache.units[entry] = panelTextUnits(text);
    }
    // Scale and character width are applied after the lookup, so one entry serves every size.
    return cache.units[entry] * kPanelTextWidthPerUnit * scaleX * charWidth;
}
