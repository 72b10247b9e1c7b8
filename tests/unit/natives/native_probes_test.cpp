/*
 * Checks the three world probes for ground height, water height and nearest road node, which turn
 * a raw native answer into success or failure. SetUp installs probeNative for each native; a test
 * sets fake.answer, calls the probe, then checks the returned bool and the output. A refused
 * answer must leave the caller's output as it was, so outputs start with recognisable values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "natives/native_call.h"
#include "natives/native_probes.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// How the game answers a probe: its result and, when it writes them, the
// values of its out-arguments.
struct ProbeAnswer {
    bool result;
    // False imitates a game that returns without touching the out-values, leaving whatever the
    // probe put there beforehand.
    bool writes;
    float values[3];
};

struct ProbeGame {
    ProbeAnswer answer;
    NativeCallRecord seen;
    float presetSeen = 0.0f;  // what the first out-value held before the game wrote
};

ProbeGame* game = nullptr;

// The reverse of packing a float into a slot: the bits are copied, not converted as a number.
float slotFloat(NativeArgSlot slot) {
    const uint32_t bits = static_cast<uint32_t>(slot);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Out-values start at argument slot `firstOut`.
template <uint32_t firstOut, uint32_t outCount>
void probeNative(NativeCallRecord* record) {
    game->seen = *record;
    // Read before the answer is written, because the write below would overwrite the preset.
    game->presetSeen = *reinterpret_cast<float*>(record->arguments[firstOut]);
    if (game->answer.writes) {
        for (uint32_t i = 0; i < outCount; ++i) {
            *reinterpret_cast<float*>(record->arguments[firstOut + i]) = game->answer.values[i];
        }
    }
    record->result[0] = game->answer.result ? 1u : 0u;
}

class NativeProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = &fake;
        // The template numbers follow the argument order. Ground and water take x, y, z in slots 0
        // to 2 and one out-height in slot 3; the road node has n in slot 3, so its three outputs
        // start at slot 4.
        setNative(MainNative::GET_GROUND_Z_FOR_3D_COORD, &probeNative<3, 1>);
        setNative(MainNative::GET_WATER_HEIGHT_NO_WAVES, &probeNative<3, 1>);
        setNative(MainNative::GET_NTH_CLOSEST_CAR_NODE, &probeNative<4, 3>);
    }
    void TearDown() override { game = nullptr; }

    void setNative(MainNative id, NativeFunction function) {
        natives.main.addresses[static_cast<uint32_t>(id)] = reinterpret_cast<void*>(function);
    }

    ProbeGame fake;
    NativeAccess natives;
    const Vec3 point = {12.0f, -340.5f, 25.0f};
};

struct ProbeCase {
    const char* label;
    ProbeAnswer answer;
    bool accepted;
};

// The limit is strict: -8999 passes and -9000 does not. With no result to consult, the probe
// presets -10000, so a height the game never wrote falls below the limit and is refused.
TEST_F(NativeProbeTest, GroundHeightAcceptsOnlyAFiniteHeightAboveMinus9000) {
    // GET_GROUND_Z_FOR_3D_COORD has no result of its own: only the height counts.
    const ProbeCase cases[] = {
        {"ground", {false, true, {18.25f}}, true},
        {"deep but real", {false, true, {-8999.0f}}, true},
        {"no ground", {false, false, {}}, false},
        {"at the limit", {false, true, {-9000.0f}}, false},
        {"far below", {false, true, {-9500.0f}}, false},
        {"not a number", {false, true, {kNaN}}, false},
        {"infinite", {false, true, {kInf}}, false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The result is false in all of these cases, even the accepted ones, so a probe that
        // relied on it would fail here.
        fake.answer = c.answer;
        float ground = 7.0f;

        EXPECT_EQ(groundHeightAt(natives, point, &ground), c.accepted);

        EXPECT_EQ(fake.presetSeen, -10000.0f);
        // Refused cases compare with 7, so NaN never becomes the expected value; NaN equals
        // nothing, not even itself.
        EXPECT_EQ(ground, c.accepted ? c.answer.values[0] : 7.0f) << "written only on success";
    }
    // `seen` holds the last case's call, which serves for all of them because the point does not
    // change.
    EXPECT_EQ(fake.seen.argumentCount, 4u);
    EXPECT_EQ(slotFloat(fake.seen.arguments[0]), 12.0f);
    EXPECT_EQ(slotFloat(fake.seen.arguments[1]), -340.5f);
    EXPECT_EQ(slotFloat(fake.seen.arguments[2]), 25.0f);
}

// Unlike the ground probe there is no lower limit: -9500 is accepted when the game answers true. A
// true answer with nothing written must still be refused, so the result alone is not enough.
TEST_F(NativeProbeTest, WaterHeightNeedsTrueAndAFiniteHeight) {
    const ProbeCase cases[] = {
        {"water", {true, true, {3.5f}}, true},
        {"water far below", {true, true, {-9500.0f}}, true},
        {"no water", {false, true, {3.5f}}, false},
        {"true but unwritten", {true, false, {}}, false},
        {"not a number", {true, true, {kNaN}}, false},
        {"infinite", {true, true, {-kInf}}, false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.label);
        fake.answer = c.answer;
        float water = 7.0f;

        EXPECT_EQ(waterHeightAt(natives, point, &water), c.accepted);

        EXPECT_EQ(water, c.accepted ? c.answer.values[0] : 7.0f);
    }
}

// One bad coordinate refuses the whole node, and no part of it may reach the caller.
TEST_F(NativeProbeTest, RoadNodeNeedsTrueAndThreeFiniteCoordinates) {
    const ProbeCase cases[] = {
        {"node", {true, true, {100.0f, -20.0f, 4.5f}}, true},
        {"no node", {false, true, {100.0f, -20.0f, 4.5f}}, false},
        {"true but unwritten", {true, false, {}}, false},
        {"x not a number", {true, true, {kNaN, -20.0f, 4.5f}}, false},
        {"z infinite", {true, true, {100.0f, -20.0f, kInf}}, false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.label);
        fake.answer = c.answer;
        // Three different values let the checks below notice a partly written or shuffled node.
        Vec3 node = {1.0f, 2.0f, 3.0f};

        EXPECT_EQ(nearestRoadNode(natives, point, 3, &node), c.accepted);

        if (c.accepted) {
            EXPECT_EQ(node.x, c.answer.values[0]);
            EXPECT_EQ(node.y, c.answer.values[1]);
            EXPECT_EQ(node.z, c.answer.values[2]);
        } else {
            EXPECT_EQ(node.x, 1.0f);
            EXPECT_EQ(node.z, 3.0f);
        }
    }
    EXPECT_EQ(fake.seen.argumentCount, 7u);
    // The slot must hold plain 3; passed as a float it would hold 0x40400000.
    EXPECT_EQ(fake.seen.arguments[3], 3u) << "n as an integer";
}

TEST_F(NativeProbeTest, UnresolvedProbesFailAndLeaveTheOutputs) {
    // Replaces the access set up by the fixture, dropping the three installed addresses so that
    // each probe finds its native unresolved.
    natives = NativeAccess{};
    float ground = 7.0f;
    float water = 7.0f;
    Vec3 node = {1.0f, 2.0f, 3.0f};

    EXPECT_FALSE(groundHeightAt(natives, point, &ground));
    EXPECT_FALSE(waterHeightAt(natives, point, &water));
    EXPECT_FALSE(nearestRoadNode(natives, point, 1, &node));

    EXPECT_EQ(ground, 7.0f);
    EXPECT_EQ(water, 7.0f);
    EXPECT_EQ(node.y, 2.0f);
    EXPECT_EQ(natives.nativeCallsThisTick, 0u);
}

}  // namespace
