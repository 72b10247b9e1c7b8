#include "sim/scenario/label_layout.h"

#include <cmath>

namespace sim {
namespace {

// [px] how far beyond its clearance a label may go, nearest first; labels
// farther than the first ring get a leader line.
const float kRings[] = {3.0f, 12.0f, 24.0f, 38.0f, 56.0f, 80.0f, 110.0f, 150.0f, 200.0f};
constexpr int kDirections = 16;
constexpr float kPi = 3.14159265f;

bool inside(const LabelLayout& layout, const LabelBox& box) {
    return box.x >= layout.left && box.y >= layout.top && box.x + box.w <= layout.right &&
           box.y + box.h <= layout.bottom;
}

bool isFree(const LabelLayout& layout, const LabelBox& box) {
    for (uint32_t i = 0; i < layout.count; ++i)
        if (labelBoxesOverlap(layout.taken[i], box)) return false;
    return true;
}

// The box beside the point at `distance` in direction (dx, dy): the side of
// the box facing the point touches the circle of that radius.
LabelBox boxAt(const LabelRequest& r, float distance, float dx, float dy) {
    const float px = r.x + dx * distance;
    const float py = r.y + dy * distance;
    LabelBox box{0.0f, 0.0f, r.w, r.h, false};
    box.x = dx > 0.3f ? px : dx < -0.3f ? px - r.w : px - r.w * 0.5f;
    box.y = dy > 0.3f ? py : dy < -0.3f ? py - r.h : py - r.h * 0.5f;
    return box;
}

}  // namespace

bool labelBoxesOverlap(const LabelBox& a, const LabelBox& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool blockLabelArea(LabelLayout& layout, const LabelBox& area) {
    if (layout.count >= kMaxLabelBoxes) return false;
    layout.taken[layout.count++] = area;
    return true;
}

bool placeLabel(LabelLayout& layout, const LabelRequest& request, LabelBox& box) {
    if (layout.count >= kMaxLabelBoxes) return false;
    for (uint32_t ring = 0; ring < sizeof kRings / sizeof kRings[0]; ++ring) {
        for (int d = 0; d < kDirections; ++d) {
            // Upper right first (where a reader looks for a label), then round.
            const float angle = -kPi / 4.0f + static_cast<float>((d % 2 == 0 ? d / 2 : -(d + 1) / 2)) * (2.0f * kPi / kDirections);
            const LabelBox candidate = boxAt(request, request.clearance + kRings[ring], std::cos(angle), std::sin(angle));
            if (!inside(layout, candidate) || !isFree(layout, candidate)) continue;
            box = candidate;
            box.away = ring > 1;
            layout.taken[layout.count++] = box;
            return true;
        }
    }
    return false;
}

}  // namespace sim
