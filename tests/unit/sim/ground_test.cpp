// The ground, water, building and road answers of the test ground, asked
// through the natives, right at the edges of each piece.
#include "unit/sim/sim_test_support.h"

namespace {

using simtest::NativeCall;

// It lies far below every surface in the table, whose lowest is the lake bed at -6, so an
// untouched out value cannot be mistaken for a height.
constexpr float kPreset = -10000.0f;  // what the plug-in presets the ground height to

class GroundAnswers : public simtest::SimWorldTest {
protected:
    // GET_GROUND_Z_FOR_3D_COORD with the out value preset.
    float groundZ(float x, float y, float z) {
        float height = kPreset;
        NativeCall().vector(x, y, z).address(&height).call("GET_GROUND_Z_FOR_3D_COORD");
        return height;
    }
    // Presets the caller's variable before asking, so a miss can be told from an answer both by
    // the result and by the height still being kPreset.
    bool waterHeight(float x, float y, float* height) {
        *height = kPreset;
        return NativeCall().vector(x, y, 10.0f).address(height).call("GET_WATER_HEIGHT_NO_WAVES").truth();
    }
    // The box is given by two opposite corners. By default only buildings are asked for, so a test
    // about cars has to pass both flags.
    bool occupied(const Vec3& a, const Vec3& b, int buildings = 1, int vehicles = 0) {
        return NativeCall()
            .vector(a.x, a.y, a.z)
            .vector(b.x, b.y, b.z)
            .integer(buildings)
            .integer(vehicles)
            .integer(0)
            .integer(0)
            .integer(0)
            .call("IS_AREA_OCCUPIED")
            .truth();
    }
};

struct GroundCase {
    // Printed when a case fails, because the generated test names are only indexes.
    const char* where;
    Vec3 point;
    float expected;  // kPreset when the game says nothing
};

class GroundHeight : public GroundAnswers, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(GroundHeight, IsTheHighestSurfaceAtOrBelowThePoint) {
    const GroundCase c = GetParam();
    EXPECT_FLOAT_EQ(groundZ(c.point.x, c.point.y, c.point.z), c.expected) << c.where;
    // Finding no ground is an ordinary answer: the cases that expect kPreset must not be counted
    // as misuse either.
    EXPECT_EQ(world().diag.misuseCount, 0u);
}

// Edges belong to the piece: the roof still answers at x = -20 but not at -19.99. The ramp climbs
// 3 over the 20 from y = 40 to 60, so its middle at y = 50 is 10 * 0.15 = 1.5. The plane goes on
// beneath the building, where z = 10 finds 0, but not beneath the ramp, where z = 1 is under the
// surface at 1.5 and finds nothing. Over the lake the bed replaces the plane, so the answer there
// is -6 and not 0.
INSTANTIATE_TEST_SUITE_P(
    TestGround, GroundHeight,
    ::testing::Values(GroundCase{"open plane", {10, 10, 5}, 0.0f},
                      GroundCase{"exactly on the plane", {10, 10, 0}, 0.0f},
                      GroundCase{"just under the plane", {10, 10, -0.01f}, kPreset},
                      GroundCase{"building roof", {-30, 0, 30}, 25.0f},
                      GroundCase{"roof edge", {-20, 10, 30}, 25.0f},
                      GroundCase{"just off the roof edge", {-19.99f, 0, 30}, 0.0f},
                      GroundCase{"exactly at roof height", {-30, 0, 25}, 25.0f},
                      GroundCase{"inside the building", {-30, 0, 10}, 0.0f},
                      GroundCase{"top of the wall", {20.25f, 0, 5}, 4.0f},
                      GroundCase{"ramp foot", {0, 40, 5}, 0.0f},
                      GroundCase{"ramp middle", {0, 50, 5}, 1.5f},
                      GroundCase{"ramp top edge", {0, 60, 5}, 3.0f},
                      GroundCase{"just past the ramp top", {0, 60.01f, 5}, 0.0f},
                      GroundCase{"ramp side edge", {4, 50, 5}, 1.5f},
                      GroundCase{"under the ramp surface", {0, 50, 1}, kPreset},
                      GroundCase{"lake bed", {100, 0, 5}, -6.0f},
                      GroundCase{"lake shore, inside the edge", {60, 0, 5}, -6.0f},
                      GroundCase{"lake shore, outside the edge", {59.99f, 0, 5}, 0.0f}),
    [](const ::testing::TestParamInfo<GroundCase>& info) { return std::to_string(info.index); });

TEST_F(GroundAnswers, WaterIsReportedOverTheLakeIncludingItsEdgeAndNowhereElse) {
    // Needs no initial value, since waterHeight presets it before each call.
    float height;
    EXPECT_TRUE(waterHeight(100, 0, &height));
    EXPECT_FLOAT_EQ(height, -0.3f);
    EXPECT_TRUE(waterHeight(60, -50, &height)) << "the corner belongs to the lake";
    EXPECT_FLOAT_EQ(height, -0.3f);
    EXPECT_FALSE(waterHeight(59.99f, 0, &height));
    EXPECT_FLOAT_EQ(height, kPreset) << "no water: the out value is left alone";
    // The north edge is at y = 50, so 0.01 beyond it is dry.
    EXPECT_FALSE(waterHeight(100, 50.01f, &height));
}

TEST_F(GroundAnswers, ABoxIsOccupiedOnlyWhenItOverlapsABuildingNotWhenItTouches) {
    // Here the edge does not count, unlike in the ground heights: the box ends at x = -40, exactly
    // on the west face, and is free, while reaching 0.01 further in makes it occupied.
    EXPECT_FALSE(occupied({-50, -5, 1}, {-40, 5, 2})) << "touching the west face";
    EXPECT_TRUE(occupied({-50, -5, 1}, {-39.99f, 5, 2}));
    EXPECT_FALSE(occupied({-30, -5, 25}, {-25, 5, 27})) << "resting on the roof";
    EXPECT_TRUE(occupied({-30, -5, 24.99f}, {-25, 5, 27}));
    EXPECT_TRUE(occupied({-39.99f, 5, 2}, {-50, -5, 1})) << "corners in any order";
    EXPECT_TRUE(occupied({19, -1, 1}, {21, 1, 2})) << "walls count as buildings";
    EXPECT_FALSE(occupied({-50, -5, 1}, {-30, 5, 2}, 0)) << "buildings not asked for";
    EXPECT_FALSE(occupied({0, 30, 1}, {5, 35, 2})) << "open ground";
}

TEST_F(GroundAnswers, CarsOccupyTheirBodyBoxWhenVehiclesAreAskedFor) {
    sim::spawnCar(world(), "taxi", {0, 100, 0}, 0);
    EXPECT_TRUE(occupied({-0.5f, 99, 0.5f}, {0.5f, 101, 1}, 0, 1));
    // The same box over the same taxi, asked for buildings only, shows that the vehicle flag alone
    // made the answer above true.
    EXPECT_FALSE(occupied({-0.5f, 99, 0.5f}, {0.5f, 101, 1}, 1, 0));
    EXPECT_FALSE(occupied({1.0f, 99, 0.5f}, {2, 101, 1}, 0, 1)) << "beside the body";
}

TEST_F(GroundAnswers, AnAreaCornerThatIsNotFiniteIsRefusedAndReported) {
    // Comparisons with NaN are false, so an overlap computed from such a corner would mean
    // nothing. The call answers no and leaves one entry in the misuse count.
    EXPECT_FALSE(occupied({NAN, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(world().diag.misuseCount, 1u);
}

TEST_F(GroundAnswers, RoadNodesComeNearestFirst) {
    // Preset away from the origin, because the first node expected is the origin itself.
    Vec3 node{-1, -1, -1};
    NativeCall first;
    first.vector(3, 10, 0).integer(1).address(&node.x).address(&node.y).address(&node.z);
    ASSERT_TRUE(first.call("GET_NTH_CLOSEST_CAR_NODE").truth());
    EXPECT_TRUE(simtest::near3(node, {0, 0, 0}, 0.0f));
    NativeCall second;
    // The index counts from 1. From (3, 10) the node at (0, 0) is about 10.4 away and the one at
    // (0, 25) about 15.3, so they come first and second.
    second.vector(3, 10, 0).integer(2).address(&node.x).address(&node.y).address(&node.z);
    ASSERT_TRUE(second.call("GET_NTH_CLOSEST_CAR_NODE").truth());
    EXPECT_TRUE(simtest::near3(node, {0, 25, 0}, 0.0f));
    NativeCall beyond;
    beyond.vector(3, 10, 0).integer(31).address(&node.x).address(&node.y).address(&node.z);
    EXPECT_FALSE(beyond.call("GET_NTH_CLOSEST_CAR_NODE").truth()) << "the test ground has 30 nodes";
    // A failed query leaves the out values alone: node still holds the second answer.
    EXPECT_TRUE(simtest::near3(node, {0, 25, 0}, 0.0f));
}

}  // namespace
