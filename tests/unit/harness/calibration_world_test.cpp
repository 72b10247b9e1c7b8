// The force calibration in the simulated world: its numbers are held to what
// the world knows about its car (the push gain, the centre of mass, the
// squared radii of gyration).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness/calibration.h"
#include "unit/vehicle/vehicle_world.h"

namespace {

using vehicle_world::gLog;
using vehicle_world::LogLine;
using vehicle_world::VehicleWorld;

// The number after `key` in the first log line that starts with `prefix`.
float numberAfter(const std::string& prefix, const std::string& key) {
    for (const LogLine& line : gLog) {
        if (line.text.rfind(prefix, 0) != 0) continue;
        const size_t at = line.text.find(key);
        // A line with the right prefix but without the key is passed over, so the number may come
        // from a later line that shares the prefix.
        if (at == std::string::npos) continue;
        // strtof stops at the first character that cannot belong to a number, so units after the
        // value do no harm. The key has to reach right up to the number, which is why callers
        // include the "=" sign.
        return std::strtof(line.text.c_str() + at + key.size(), nullptr);
    }
    // ADD_FAILURE marks the test as failed but lets it go on, which suits a helper that must
    // return a value.
    ADD_FAILURE() << "no line " << prefix << " with " << key;
    return 0.0f;
}

// Gives the first match in log order, or an empty string if there is none. Searching that empty
// string for text gives npos, so a missing line also fails the checks that expect some text in it.
std::string lineStarting(const std::string& prefix) {
    for (const LogLine& line : gLog)
        if (line.text.rfind(prefix, 0) == 0) return line.text;
    return "";
}

class CalibrationWorld : public VehicleWorld {
protected:
    void runCalibration(float seconds = 4.0f) {
        // The settings have to be in place before run plays the frames, as they are what asks for
        // the calibration.
        useSettings("[Debug]\nCalibrate=1\n");
        run("calibration", seconds, {});
    }
    const CalibrationState& calibration() { return context().harness.calibration; }
};

TEST_F(CalibrationWorld, DefaultCarReadsItsTruth) {
    runCalibration();
    ASSERT_EQ(calibration().step, kCalibrationFinished);
    EXPECT_TRUE(calibration().measured);
    // A gain is the measured change over the requested one, so 1.0 means that the push arrived in
    // full.
    EXPECT_NEAR(calibration().forwardGain, 1.0f, 0.02f);
    EXPECT_NEAR(calibration().rollPerDv, 0.0f, 0.02f);
    EXPECT_NEAR(calibration().yawGain, 1.0f, 0.05f);
    EXPECT_NEAR(calibration().suggestedInertiaZ, car->params.gyrationSq.z, 0.1f * car->params.gyrationSq.z);
    // The lines as the log has them.
    EXPECT_NE(lineStarting("CAL forward: +1.000 m/s car +Y at ComOffset; v_local before=("), "");
    EXPECT_NE(lineStarting("CAL launch: +5 m/s world up; v_world before=("), "");
    EXPECT_NE(lineStarting("CAL lateral: +1 m/s car +X at ComOffset; v_world=("), "");
    EXPECT_NE(lineStarting("CAL yaw: request +1.000 rad/s; yaw rate before="), "");
    EXPECT_NEAR(numberAfter("CAL forward: after 1 frame", " dVy="), 1.0f, 0.02f);
    EXPECT_NE(lineStarting("CAL forward: after 1 frame")
                  .find(" (expect 1.000 +-0.05)"),
              std::string::npos);
    EXPECT_NE(lineStarting("CAL lateral: roll rate after=")
                  .find(" rad/s per 1 m/s (0 = ComOffset right; >0 = COM is lower than ComOffset.z)"),
              std::string::npos);
    const std::string summary = lineStarting("CAL summary: forwardGain=");
    EXPECT_NE(summary.find(" mass via scaleByMass ok=yes"), std::string::npos) << summary;
    // An empty summary would pass this check too; the "ok=yes" check above is what proves that the
    // line exists.
    EXPECT_EQ(summary.find("YAW SIGN INVERTED"), std::string::npos) << summary;
    EXPECT_NEAR(numberAfter("CAL summary:", "forwardGain="), 1.0f, 0.02f);
    EXPECT_FALSE(context().harness.calibration.aborted);
}

TEST_F(CalibrationWorld, LowerCentreOfMassRollsPositiveAndTheInertiaIsFound) {
    // The real centre of mass 0.25 m below [Physics] ComOffset, the real yaw
    // inertia 30 % above InertiaK2 z.
    car->params.comOffset.z = -0.55f;
    // 1.87 x 1.3 = 2.431, so a calibration that just repeated 1.87 would miss the 10 % tolerance
    // below.
    car->params.gyrationSq.z = 1.87f * 1.3f;
    runCalibration();
    ASSERT_TRUE(calibration().measured);
    // A 1 m/s sideways push applied 0.25 m above the real centre of mass also turns the car, at
    // lever arm x speed / squared radius of gyration.
    const float expectedRoll = 0.25f / car->params.gyrationSq.y;  // (dz x 1 m/s) / k²(roll)
    EXPECT_GT(calibration().rollPerDv, 0.1f);
    EXPECT_NEAR(calibration().rollPerDv, expectedRoll, 0.1f * expectedRoll);
    EXPECT_NEAR(calibration().suggestedInertiaZ, car->params.gyrationSq.z, 0.1f * car->params.gyrationSq.z);
    // The same figure is read back from the log, since that is where a user finds the value to
    // copy.
    EXPECT_NEAR(numberAfter("CAL yaw: after 1 frame", "suggested InertiaK2.z="), car->params.gyrationSq.z,
                0.1f * car->params.gyrationSq.z);
}

TEST_F(CalibrationWorld, PushGainOffIsFlaggedForChecking) {
    // The +1 m/s forward push now shows as 0.8 m/s, outside the 1.000 +-0.05 that the log states.
    // The run still counts as measured; only the verdict in the summary changes.
    car->params.pushGain = 0.8f;
    runCalibration();
    ASSERT_TRUE(calibration().measured);
    EXPECT_NEAR(calibration().forwardGain, 0.8f, 0.02f);
    EXPECT_NE(lineStarting("CAL summary:").find(" mass via scaleByMass ok=CHECK"), std::string::npos);
}

TEST_F(CalibrationWorld, InvertedYawAnswerAddsTheWarning) {
    car->params.yawAnswerInverted = true;
    runCalibration();
    ASSERT_TRUE(calibration().measured);
    // A request of +1 rad/s is answered with about -1 rad/s, so the gain keeps its size and loses
    // only its sign.
    EXPECT_LT(calibration().yawGain, -0.9f);
    const std::string summary = lineStarting("CAL summary:");
    EXPECT_NE(summary.find(" YAW SIGN INVERTED: the couples turn the car the wrong way, do not fly or flip"),
              std::string::npos)
        << summary;
}

TEST_F(CalibrationWorld, ACarThatCannotLeaveTheGroundAborts) {
    // Pushes barely reach the car: the launch cannot lift it.
    car->params.pushGain = 0.05f;
    // The +5 m/s launch arrives as 5 x 0.05 = 0.25 m/s, which under normal gravity lifts a body by
    // only about 3 mm.
    runCalibration();
    EXPECT_TRUE(calibration().aborted);
    EXPECT_EQ(VehicleWorld::countLines("CAL aborted: the car did not leave the ground"), 1u);
    EXPECT_EQ(lineStarting("CAL summary:"), "");
}

TEST_F(CalibrationWorld, StaysIdleWithoutTheSetting) {
    // No useSettings call comes first, so this also holds the fixture's own settings to leaving
    // the calibration off.
    run("no calibration", 1.0f, {});
    EXPECT_EQ(calibration().step, kCalibrationIdle);
    EXPECT_EQ(lineStarting("CAL "), "");
}

TEST_F(CalibrationWorld, LeavingTheCarAbortsARunningCalibration) {
    useSettings("[Debug]\nCalibrate=1\n");
    // The player gets out before the car has even settled.
    each = [this](float t) {
        // The two guards keep the unseating from being asked for again once an exit has begun or
        // the seat is empty.
        if (t > 0.15f && world.player.exitProgressS < 0.0f && car->driver != 0) sim::unseatPed(world, sim::findPed(world, car->driver));
    };
    run("left", 1.0f, {});
    EXPECT_EQ(VehicleWorld::countLines("CAL aborted: left the car"), 1u);
    // Leaving the car puts the step back to idle, whereas stopCalibration leaves it at finished. A
    // new run may start from either.
    EXPECT_EQ(calibration().step, kCalibrationIdle);
}

}  // namespace
