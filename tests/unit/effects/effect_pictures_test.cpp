// What `skyvette sim` draws of the effects: the live jets in the track
// picture, and the top-down picture of one moment of the blast scenario.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/host/moment_svg.h"
#include "sim/host/scenario_run.h"
#include "support/sim_plugin.h"

namespace {

// The search goes on one character after each hit, so overlapping hits are counted too.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(EffectPictures, TheBlastScenarioShowsItsJetsOverTimeAndItsMomentFromAbove) {
    sim::World world;
    sim_plugin::GameFolder folder{"pictures"};
    std::vector<sim::TrackSample> samples(2000);
    // The recorder writes into the vector's storage, which must keep its size and outlive the run.
    sim::TrackRecorder track{samples.data(), 2000, 0, 0};
    sim::ScenarioRun run;
    sim::ScenarioRunOptions options;
    options.outputFolder = folder.c_str();
    // Asks for the picture from above at 3 s, in the middle of the hover examined below.
    options.momentS = 3.0f;
    const sim::BuiltinScenario* scenario = sim::findBuiltinScenario("blast");
    ASSERT_NE(scenario, nullptr);
    ASSERT_TRUE(sim::runPluginScenario(world, *scenario, options, track, run));
    EXPECT_TRUE(run.result.passed);

    // The hover's lift jets T5 ... T8 on their lanes, the boost jets idle.
    uint32_t liftFrames = 0, boostFrames = 0;
    for (uint32_t i = 0; i < track.count; ++i) {
        const sim::TrackSample& s = track.samples[i];
        // Leaves out the take-off and the end of the run, so only the steady hover is counted.
        if (s.timeS < 2.5f || s.timeS > 4.5f) continue;
        // Bits 4 to 7 are the lanes of T5 to T8, and all four must be set: 0xF0 counts, 0x70 does
        // not. For the boost jets in bits 0 to 3 a single one is enough.
        liftFrames += (s.loopLanes & 0xF0u) == 0xF0u ? 1 : 0;
        boostFrames += (s.loopLanes & 0x0Fu) != 0 ? 1 : 0;
    }
    EXPECT_GT(liftFrames, 100u);
    EXPECT_EQ(boostFrames, 0u);
    const std::string trackSvg = folder.read(sim::kTrackSvgName);
    EXPECT_NE(trackSvg.find("live jets and trails"), std::string::npos);
    EXPECT_NE(trackSvg.find(">T10<"), std::string::npos);
    EXPECT_NE(trackSvg.find(">trail 1<"), std::string::npos);

    ASSERT_TRUE(run.momentWritten);
    // The picture is taken on a frame, which need not fall exactly on the time asked for.
    EXPECT_NEAR(run.momentAtS, 3.0f, 0.02f);
    const std::string moment = folder.read(sim::kMomentSvgName);
    EXPECT_EQ(moment.rfind("<svg", 0), 0u);
    // The closing tag at the very end shows that the picture was written in full.
    EXPECT_EQ(moment.substr(moment.size() - 7), "</svg>\n");
    EXPECT_EQ(count(moment, ">T"), 10u) << "every nozzle with its demand";
    // Only the start of the number is compared: T5 may have any demand that begins with "0.",
    // while T1 must read exactly 0.00.
    EXPECT_NE(moment.find(">T5 0."), std::string::npos);
    EXPECT_NE(moment.find(">T1 0.00<"), std::string::npos);
    EXPECT_NE(moment.find("stroke=\"#2980b9\""), std::string::npos) << "a blast ray";
    EXPECT_NE(moment.find("(pushed)"), std::string::npos);
    EXPECT_NE(moment.find("taxi<"), std::string::npos) << "the far car, not pushed";
    // A coordinate or demand that is not a number would be printed as "nan".
    EXPECT_EQ(moment.find("nan"), std::string::npos);
}

}  // namespace
