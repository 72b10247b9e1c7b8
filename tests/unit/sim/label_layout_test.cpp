// Placing a picture's labels: a crowd of labels at one point all find a
// place, none on another or on a marker, all inside the picture; a label
// with no room left is left out rather than put on top of another.
#include <gtest/gtest.h>

#include <vector>

#include "sim/scenario/label_layout.h"

namespace {

// A box flush with an edge counts as inside, since all four comparisons allow equality. The layout
// holds its edges as left, top, right and bottom, while a box holds a corner and a size, so x + w
// and y + h give the far edges.
bool inside(const sim::LabelLayout& layout, const sim::LabelBox& box) {
    return box.x >= layout.left && box.y >= layout.top && box.x + box.w <= layout.right && box.y + box.h <= layout.bottom;
}

TEST(LabelLayout, ACrowdAtOnePointSpreadsOutWithoutCoveringItsMarkers) {
    sim::LabelLayout layout{0.0f, 30.0f, 720.0f, 720.0f};
    const sim::LabelBox marker{355.0f, 355.0f, 10.0f, 10.0f, false};
    // The marker spans 355 to 365 both ways, centred on the point the labels ask for. It has to be
    // blocked before the first label is placed, as placeLabel is given only the layout and the
    // request.
    ASSERT_TRUE(sim::blockLabelArea(layout, marker));
    std::vector<sim::LabelBox> placed;
    for (int i = 0; i < 12; ++i) {
        sim::LabelBox box;
        // Each request is the same, so only what the layout already holds can push a label further
        // out.
        ASSERT_TRUE(sim::placeLabel(layout, sim::LabelRequest{360.0f, 360.0f, 5.0f, 48.0f, 14.0f}, box)) << i;
        EXPECT_TRUE(inside(layout, box));
        EXPECT_FALSE(sim::labelBoxesOverlap(box, marker)) << i;
        // Comparing each box with those before it covers all 66 pairs of the twelve.
        for (const sim::LabelBox& other : placed) EXPECT_FALSE(sim::labelBoxesOverlap(box, other)) << i;
        placed.push_back(box);
    }
    EXPECT_FALSE(placed.front().away) << "the first sits beside its point";
    EXPECT_TRUE(placed.back().away) << "the last is far enough for a leader line";
}

struct CornerCase {
    const char* name;
    float x, y;
};

class LabelAtTheEdge : public ::testing::TestWithParam<CornerCase> {};

TEST_P(LabelAtTheEdge, StaysInsideThePicture) {
    sim::LabelLayout layout{0.0f, 30.0f, 720.0f, 720.0f};
    sim::LabelBox box;
    // A label 160 wide at x 720 has to end by 720, so its box can start no further right than 560.
    ASSERT_TRUE(sim::placeLabel(layout, sim::LabelRequest{GetParam().x, GetParam().y, 4.0f, 160.0f, 14.0f}, box));
    EXPECT_TRUE(inside(layout, box)) << box.x << "," << box.y;
}

INSTANTIATE_TEST_SUITE_P(Corners, LabelAtTheEdge,
                         ::testing::Values(CornerCase{"TopLeft", 0.0f, 30.0f}, CornerCase{"TopRight", 720.0f, 30.0f},
                                           CornerCase{"BottomLeft", 0.0f, 720.0f},
                                           CornerCase{"BottomRight", 720.0f, 720.0f},
                                           CornerCase{"NearTheRightEdge", 715.0f, 400.0f}),
                         [](const ::testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

TEST(LabelLayout, ALabelWithNoRoomLeftIsLeftOut) {
    // Room for two such labels, above and below the point.
    sim::LabelLayout layout{0.0f, 0.0f, 160.0f, 100.0f};
    // Two labels 40 high fit in the height of 100, but three would need 120. At 150 of the 160
    // width, no two fit side by side either.
    const sim::LabelRequest wide{80.0f, 50.0f, 0.0f, 150.0f, 40.0f};
    sim::LabelBox first, second, third;
    ASSERT_TRUE(sim::placeLabel(layout, wide, first));
    ASSERT_TRUE(sim::placeLabel(layout, wide, second));
    EXPECT_FALSE(sim::labelBoxesOverlap(first, second));
    EXPECT_FALSE(sim::placeLabel(layout, wide, third));
    EXPECT_EQ(layout.count, 2u) << "nothing taken for the label left out";
    EXPECT_FALSE(sim::placeLabel(layout, sim::LabelRequest{80.0f, 50.0f, 0.0f, 200.0f, 10.0f}, third))
        << "wider than the picture";
}

}  // namespace
