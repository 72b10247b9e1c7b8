// The record the overlay module draws the panel from: the address of one is
// passed to its setOverlay export every frame. Its layout is shared with that
// module and must not change: little-endian, 7176 bytes.
#pragma once

#include <cstdint>

struct PanelList;

constexpr uint32_t kOverlayMaxItems = 128;
constexpr uint32_t kOverlayTextBytes = 32;  // 31 characters and a zero
constexpr uint32_t kOverlayFrameBytes = 7176;

enum OverlayItemKind : uint8_t { kOverlayRect = 1, kOverlayText = 2 };

struct OverlayItem {
    uint8_t kind;        // OverlayItemKind
    uint8_t centred;     // text: 1 centred on x, 0 starting at x
    uint8_t reserved[2]; // 0
    uint32_t colour;     // 0xAARRGGBB
    float x, y;          // rectangle: its left and top edges; text: its anchor and top
    float w, h;          // rectangle: its size; text: its estimated width and 0.055 x scaleY
    char text[kOverlayTextBytes];  // a zero byte for rectangles
};
static_assert(sizeof(OverlayItem) == 56, "the overlay item is 56 bytes");

struct OverlayFrame {
    uint32_t size;   // kOverlayFrameBytes
    uint32_t count;  // items used, 0 ... 128
    OverlayItem items[kOverlayMaxItems];
};
static_assert(sizeof(OverlayFrame) == kOverlayFrameBytes, "the overlay frame is 7176 bytes");

// An empty frame: the overlay module draws nothing.
void clearOverlayFrame(OverlayFrame& frame);

// The list in its order, one item each, with the texts' widths estimated at
// [Hud] CharWidth `charWidth`.
void convertToOverlay(const PanelList& list, float charWidth, OverlayFrame& frame);
