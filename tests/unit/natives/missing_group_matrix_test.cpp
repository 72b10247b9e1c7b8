// Each feature group missing alone: the simulated game withholds exactly the
// natives of one group (taken from the plug-in's own tables), and the plug-in
// plays a short drive (a hop, a flight, a drop). Whatever is missing, the
// plug-in names the group, keeps ticking, never calls a withheld native, and
// everything that does not need the group still works.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dynamics/flight_state.h"
#include "host/context.h"
#include "natives/feature_group.h"
#include "natives/native_tables.h"
#include "sim/native_table.h"
#include "support/sim_plugin.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The natives of every table that belong to `group`.
std::vector<const char*> nativesOf(FeatureGroup group) {
    std::vector<const char*> names;
    const uint32_t mask = featureGroupMask(group);
    for (const NativeSlot& slot : kMainNatives)
        if (slot.group == mask) names.push_back(slot.name);
    for (const NativeSlot& slot : kBlastNatives)
        if (slot.group == mask) names.push_back(slot.name);
    for (const NativeSlot& slot : kM1Natives)
        if (slot.group == mask) names.push_back(slot.name);
    return names;
}

struct DriveOutcome {
    float hopRiseM = 0.0f;      // [m] highest the car rose above its start
    bool flew = false;          // the flight mode was FLIGHT at some frame
    uint32_t ticks = 0;         // the plug-in's running ticks
    bool statusWritten = false; // a status file came out at the end
};

// The drive: a hop at 1 s, a double tap into flight at 4 s, a drop at 7 s.
DriveOutcome drive(sim::World& world, sim::Car* car) {
    DriveOutcome out;
    const float startZ = sim::carOrigin(*car).z;
    auto tapAt = [&](int frame, int at) {
        if (frame == at) world.devices.keyDown[static_cast<uint8_t>('E')] = true;
        if (frame == at + 5) world.devices.keyDown[static_cast<uint8_t>('E')] = false;
    };
    for (int frame = 0; frame < 600; ++frame) {
        tapAt(frame, 60);
        tapAt(frame, 240);
        tapAt(frame, 252);
        tapAt(frame, 420);
        tapAt(frame, 432);
        sim::runGameFrame(kDt);
        if (frame < 200) out.hopRiseM = std::max(out.hopRiseM, sim::carOrigin(*car).z - startZ);
        out.flew = out.flew || processContext().session.flight.mode == kModeFlight;
    }
    out.ticks = processContext().tick.stats.ticks;
    out.statusWritten = sim::pluginStatusContains("\"inCar\":true");
    return out;
}

// Groups whose absence takes the drive itself away, and why.
struct Needed {
    FeatureGroup group;
    bool hops;   // the hop still happens without the group
    bool flies;  // the flight still starts without the group
};
const Needed kNeeded[] = {
    {FeatureGroup::Core, false, false},   // the plug-in stays idle
    {FeatureGroup::Frame, false, false},  // no car sample: no forces
    {FeatureGroup::Force, false, false},  // no push
};

TEST(MissingGroupMatrix, EachGroupMissingAloneIsNamedAndNothingElseStops) {
    for (uint32_t index = 0; index < static_cast<uint32_t>(FeatureGroup::Count); ++index) {
        const FeatureGroup group = static_cast<FeatureGroup>(index);
        const char* name = featureGroupName(featureGroupMask(group));
        SCOPED_TRACE(name);
        const std::vector<const char*> withheld = nativesOf(group);
        ASSERT_FALSE(withheld.empty());

        sim::World world;
        sim::Car* car = sim_plugin::worldWithPlayerInCar(world);
        for (const char* native : withheld) {
            ASSERT_TRUE(sim::setNativeAvailability(world, native, sim::NativeAvailability::Missing)) << native;
        }
        sim_plugin::GameFolder folder("missing-group");
        folder.write("Skyvette.ini", std::string(sim_plugin::kRunSettings) + "[Debug]\nLog=1\nLogNatives=0\n");
        ASSERT_TRUE(sim::startPlugin(world, folder.c_str()));
        const DriveOutcome out = drive(world, car);
        sim::stopPlugin();

        // The group's line.
        const std::string line =
            std::string("feature group '") + name + "' disabled: a native is missing; everything else is unaffected";
        const bool resolvedLater = group == FeatureGroup::M1;  // the harness resolves its table when it first runs
        if (!resolvedLater) {
            EXPECT_EQ(sim_plugin::countLogLines(line), 1u);
        }
        // It keeps ticking (or, without a core native, stays idle saying so).
        if (group == FeatureGroup::Core) {
            EXPECT_EQ(sim_plugin::countLogLines("A core native is missing: Skyvette stays idle"), 1u);
        } else {
            EXPECT_GE(out.ticks, 590u);
            EXPECT_TRUE(out.statusWritten);
        }
        // Never a withheld native.
        for (const char* native : withheld) EXPECT_EQ(sim::callsTotal(world, native), 0u) << native;
        EXPECT_EQ(world.diag.misuseCount, 0u) << world.diag.misuse[0].c_str();
        // Everything that does not need the group.
        const Needed* needed = std::find_if(std::begin(kNeeded), std::end(kNeeded),
                                            [&](const Needed& n) { return n.group == group; });
        const bool hops = needed == std::end(kNeeded) || needed->hops;
        const bool flies = needed == std::end(kNeeded) || needed->flies;
        if (hops) {
            EXPECT_GT(out.hopRiseM, 1.0f);
        } else {
            EXPECT_LT(out.hopRiseM, 0.5f);
        }
        EXPECT_EQ(out.flew, flies);
    }
}

}  // namespace
