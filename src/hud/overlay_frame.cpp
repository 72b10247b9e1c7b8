/*
 * Converts the panel's list into the fixed-size, pointer-free record that the overlay module
 * reads: texts are copied in and rectangles are given by their left and top edges.
 */
#include "hud/overlay_frame.h"

#include "hud/panel_list.h"

namespace {

uint32_t argb(const TextColour& c) {
    return (uint32_t{c.alpha} << 24) | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | uint32_t{c.blue};
}

}  // namespace

void clearOverlayFrame(OverlayFrame& frame) {
    frame.size = kOverlayFrameBytes;
    frame.count = 0;
}

void convertToOverlay(const PanelList& list, float charWidth, OverlayFrame& frame) {
    clearOverlayFrame(frame);
    // Primitives past the 128th are dropped.
    const uint32_t count = list.count < kOverlayMaxItems ? list.count : kOverlayMaxItems;
    for (uint32_t i = 0; i < count; ++i) {
        const PanelPrimitive& p = list.items[i];
        OverlayItem& item = frame.items[i];
        item = OverlayItem{};
        item.kind = p.kind == kPanelText ? kOverlayText : kOverlayRect;
        item.centred = p.centred;
        item.colour = argb(p.colour);
        if (p.kind == kPanelText) {
            item.x = p.x;
            item.y = p.y;
            item.w = panelTextWidth(p.text, p.scaleX, charWidth);
            item.h = kPanelTextHeightPerScale * p.scaleY;
            uint32_t n = 0;
            // Stops at 31 characters so the zero fits; a null text stays empty.
            for (; p.text != nullptr && p.text[n] != 0 && n + 1 < kOverlayTextBytes; ++n) item.text[n] = p.text[n];
            item.text[n] = 0;
        } else {
            // The list holds centres: x 0.5 with w 0.2 gives a left edge of 0.4.
            item.x = p.x - p.w * 0.5f;
            item.y = p.y - p.h * 0.5f;
            item.w = p.w;
            item.h = p.h;
        }
    }
    frame.count = count;
}
