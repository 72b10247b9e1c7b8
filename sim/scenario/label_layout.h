// Places the labels of a picture so that none covers another or a marker
// and none runs off the picture: each label is tried at growing distances
// and all around the point it names, and takes the first place that is
// free. A label placed away from its point gets a leader line from the
// caller (`LabelBox::away`).
//
//   sim::LabelLayout layout{0, 30, 720, 720};
//   sim::blockLabelArea(layout, circleBox);            // a marker no label may cover
//   sim::LabelBox box;
//   if (sim::placeLabel(layout, {x, y, 6, width, height}, box)) ...draw the text in box
#pragma once

#include <cstdint>

namespace sim {

constexpr uint32_t kMaxLabelBoxes = 160;  // labels and blocked areas together

struct LabelBox {
    float x, y, w, h;  // [px] top left corner and size
    bool away;         // placed beyond the nearest ring: draw a leader line
};

struct LabelLayout {
    float left, top, right, bottom;  // [px] the area every label stays in
    LabelBox taken[kMaxLabelBoxes] = {};
    uint32_t count = 0;
};

struct LabelRequest {
    float x, y;        // [px] the point the label names
    float clearance;   // [px] room to keep around the point (a marker's radius)
    float w, h;        // [px] the label's size
};

// Marks an area no label may cover (a marker); false when the layout is full.
bool blockLabelArea(LabelLayout& layout, const LabelBox& area);

// The first free place for the label near its point, taken in the layout;
// false when there is none (or the layout is full): the label is left out.
bool placeLabel(LabelLayout& layout, const LabelRequest& request, LabelBox& box);

bool labelBoxesOverlap(const LabelBox& a, const LabelBox& b);

}  // namespace sim
