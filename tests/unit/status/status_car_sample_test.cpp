// The status file reports the frame's car sample and the boot door's
// read-back while the player drives the Skyvette in the simulated world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sim/native_table.h"
#include "support/json_check.h"
#include "support/sim_plugin.h"

namespace {

constexpr float kFrameS = 1.0f / 60.0f;

class StatusCarSample : public ::testing::Test {
protected:
    void SetUp() override { car = sim_plugin::worldWithPlayerInCar(world); }
    void TearDown() override {
        sim::stopPlugin();
        EXPECT_EQ(world.diag.misuseCount, 0u) << world.diag.misuse[0].c_str();
    }
    void start() {
        folder.write("Skyvette.ini", sim_plugin::kRunSettings);
        ASSERT_TRUE(sim::startPlugin(world, folder.c_str()));
    }
    // Frames with the car held rolling forward at `speedMps`; the status
    // file written last, parsed.
    json_check::Parsed rollFor(int frames, float speedMps) {
        for (int i = 0; i < frames; ++i) {
            car->velocity = Vec3{0.0f, speedMps, 0.0f};
            sim::runGameFrame(kFrameS);
        }
        return json_check::parse(folder.read("Skyvette.status.json"));
    }
    static double number(const json_check::Parsed& status, const std::string& path) {
        return std::atof(status.value(path).c_str());
    }
    // Component i of a triple member rendered "[x,y,z]".
    static double component(const json_check::Parsed& status, const std::string& path, int i) {
        std::string text = status.value(path);
        size_t at = 1;
        for (int k = 0; k < i; ++k) at = text.find(',', at) + 1;
        return std::atof(text.c_str() + at);
    }

    sim::World world;
    sim::Car* car = nullptr;
    sim_plugin::GameFolder folder{"status-car"};
};

TEST_F(StatusCarSample, ReportsSpeedVelocityPositionAndAttitudeOfTheCar) {
    start();
    const json_check::Parsed status = rollFor(150, 10.0f);
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.value("inCar"), "true");
    // 10 m/s is 36 km/h; the world's own step moves it a little within the frame.
    EXPECT_NEAR(number(status, "speedKmh"), 36.0, 0.5);
    EXPECT_NEAR(component(status, "vLocal", 1), 10.0, 0.2);
    EXPECT_NEAR(component(status, "vLocal", 0), 0.0, 0.2);
    // The file is written once a second: the car is now up to 10 m further on.
    const Vec3 origin = sim::carOrigin(*car);
    EXPECT_NEAR(component(status, "pos", 0), origin.x, 0.5);
    EXPECT_LE(component(status, "pos", 1), origin.y + 0.5);
    EXPECT_GE(component(status, "pos", 1), origin.y - 10.5);
    EXPECT_GT(component(status, "pos", 1), 10.0) << "the car rolled forward before the last write";
    EXPECT_NEAR(number(status, "upZ"), 1.0, 0.01);
    EXPECT_NEAR(number(status, "height"), 0.0, 0.2) << "the ride height is learned on the wheels";
    EXPECT_EQ(status.value("onGround"), "true");
    EXPECT_EQ(status.value("door_ratio"), "0.0") << "the shut boot door as read back";
}

TEST_F(StatusCarSample, DoorRatioIsNullUntilTheGameAnswersARead) {
    ASSERT_TRUE(sim::setNativeAvailability(world, "GET_DOOR_ANGLE_RATIO", sim::NativeAvailability::Missing));
    start();
    const json_check::Parsed status = rollFor(150, 0.0f);
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.value("door_ratio"), "null");
    EXPECT_EQ(status.value("wing.readback"), "0.0");
}

TEST_F(StatusCarSample, OnFootTheCarMembersStayZero) {
    sim::resetWorld(world);
    sim::buildTestGround(world);
    start();
    const json_check::Parsed status = rollFor(150, 0.0f);
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.value("inCar"), "false");
    EXPECT_EQ(status.value("speedKmh"), "0.0");
    EXPECT_EQ(status.value("pos"), "[0.0,0.0,0.0]");
    EXPECT_EQ(status.value("onGround"), "false");
    EXPECT_EQ(status.value("door_ratio"), "null");
}

}  // namespace
