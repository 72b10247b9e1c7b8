// The frame as the scripts see it (frame time, pause, time stop, clocks) and
// the player's devices as inputs of the world.
#include "sim/sim_math.h"
#include "unit/sim/sim_test_support.h"

namespace {

using simtest::NativeCall;

class FrameClock : public simtest::SimWorldTest {
protected:
    float frameTime() {
        // Starts at a value no frame can have, so a native that leaves the out value alone cannot
        // pass for the 0 that the pause and time-stop tests expect.
        float dt = -1.0f;
        NativeCall().address(&dt).call("GET_FRAME_TIME");
        return dt;
    }
    int32_t gameTimer() {
        int32_t ms = -1;
        NativeCall().address(&ms).call("GET_GAME_TIMER");
        return ms;
    }
};

TEST_F(FrameClock, TheFrameTimeIsTheStepJustTakenAndTheGameTimerAddsItUp) {
    sim::stepWorld(world(), 0.016f);
    EXPECT_FLOAT_EQ(frameTime(), 0.016f);
    sim::stepWorld(world(), 0.05f);
    EXPECT_FLOAT_EQ(frameTime(), 0.05f);
    // The timer is the sum of both steps in whole milliseconds, 16 + 50 = 66, which also requires
    // that it starts from 0 in a fresh world.
    EXPECT_EQ(gameTimer(), 66);
}

TEST_F(FrameClock, ThePauseMenuStopsTheGameButNotTheWallClock) {
    sim::Car* car = sim::spawnCar(world(), "skyvette", {0, 0, 0}, 0);
    // High above the ground the car is falling, so a single world step slipping through the pause
    // would move it and fail the comparison with zero tolerance below.
    sim::placeCar(*car, {0, 0, 50}, sim::headingQuat(0));
    runFrames(6);
    const int32_t timer = gameTimer();
    const double wall = world().frame.realTimeMs;
    const Vec3 where = sim::carOrigin(*car);
    world().frame.pauseMenu = true;
    runFrames(30);
    EXPECT_TRUE(NativeCall().call("IS_PAUSE_MENU_ACTIVE").truth());
    EXPECT_EQ(frameTime(), 0.0f);
    EXPECT_EQ(gameTimer(), timer);
    EXPECT_TRUE(simtest::near3(sim::carOrigin(*car), where, 0.0f));
    // The wall clock goes on through the paused frames: 30 frames of 1/60 s are 500 ms.
    EXPECT_NEAR(world().frame.realTimeMs - wall, 500.0, 0.5);
    world().frame.pauseMenu = false;
    runFrames(1);
    EXPECT_GT(frameTime(), 0.0f);
}

TEST_F(FrameClock, ATimeScaleOfZeroStopsTimeAndOtherScalesStretchIt) {
    world().frame.timeScale = 0.0f;
    runFrames(1);
    EXPECT_EQ(frameTime(), 0.0f);
    // A frame time of 0 alone does not mean a pause: with the time scale at 0 the menu native must
    // still answer no.
    EXPECT_FALSE(NativeCall().call("IS_PAUSE_MENU_ACTIVE").truth());
    world().frame.timeScale = 0.5f;
    sim::stepWorld(world(), 0.02f);
    // The frame time is the step multiplied by the scale: 0.02 s * 0.5 = 0.01 s.
    EXPECT_FLOAT_EQ(frameTime(), 0.01f);
}

TEST_F(FrameClock, TheClockOfTheDayRunsWithGameTimeAndWrapsAtMidnight) {
    world().frame.hour = 23;
    world().frame.minute = 59;
    // These 2.1 s must carry the clock over exactly one minute: 23:59 becomes 0:00, and one minute
    // more would read 0:01.
    runSeconds(2.1f);
    int32_t hour = -1, minute = -1;
    NativeCall().address(&hour).address(&minute).call("GET_TIME_OF_DAY");
    EXPECT_EQ(hour, 0);
    EXPECT_EQ(minute, 0);
}

TEST_F(FrameClock, FlagsAndFixedAnswersOfTheFrame) {
    world().frame.screenFadedOut = true;
    world().frame.missionFlag = true;
    EXPECT_TRUE(NativeCall().call("IS_SCREEN_FADED_OUT").truth());
    EXPECT_TRUE(NativeCall().call("GET_MISSION_FLAG").truth());
    EXPECT_FALSE(NativeCall().call("IS_MOBILE_PHONE_CALL_ONGOING").truth());
    int32_t width = 0, height = 0;
    NativeCall().address(&width).address(&height).call("GET_SCREEN_RESOLUTION");
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(NativeCall().integer(25).call("GET_PROFILE_SETTING").integerResult(), 10);
    // Unlike the fixed answers above, the thread id is read from the world's frame, so a test can
    // choose it.
    world().frame.scriptThreadId = 77;
    EXPECT_EQ(NativeCall().call("GET_ID_OF_THIS_THREAD").integerResult(), 77);
}

TEST_F(FrameClock, TheChaseCameraSitsBehindThePlayersCar) {
    sim::Car* car = sim::spawnPlayerInCar(world(), "skyvette", {0, 0, 0}, 90.0f);
    runFrames(1);
    // Each preset is the opposite of the expected answer: root has to be overwritten with 0 and
    // game with a handle that is not 0.
    uint32_t root = 99, game = 0;
    NativeCall().address(&root).call("GET_ROOT_CAM");
    NativeCall().address(&game).call("GET_GAME_CAM");
    EXPECT_EQ(root, 0u) << "no scripted camera";
    ASSERT_NE(game, 0u);
    Vec3 position{}, rotation{};
    NativeCall().handle(game).address(&position.x).address(&position.y).address(&position.z).call("GET_CAM_POS");
    NativeCall().handle(game).address(&rotation.x).address(&rotation.y).address(&rotation.z).call("GET_CAM_ROT");
    EXPECT_GT(position.x - sim::carOrigin(*car).x, 5.0f) << "behind a car facing west is east of it";
    EXPECT_NEAR(rotation.z, 90.0f, 0.01f);
    // A handle that names no camera is counted as a misuse. The count of exactly 1 also shows that
    // the valid camera calls above added none.
    NativeCall().handle(0x1234).address(&position.x).address(&position.y).address(&position.z).call("GET_CAM_POS");
    EXPECT_EQ(world().diag.misuseCount, 1u);
}

class Devices : public simtest::SimWorldTest {
protected:
    int32_t control(int32_t id) { return NativeCall().integer(0).integer(id).call("GET_CONTROL_VALUE").integerResult(); }
    bool pressed(int32_t id) { return NativeCall().integer(0).integer(id).call("IS_CONTROL_PRESSED").truth(); }
    bool usingController() { return NativeCall().call("IS_USING_CONTROLLER").truth(); }
};

TEST_F(Devices, KeysReachTheGamesControlsOnlyWhileTheGameHasTheFocus) {
    world().devices.keyDown[static_cast<uint8_t>('W')] = true;
    runFrames(1);
    EXPECT_EQ(control(sim::kControlAccelerate), 255);
    EXPECT_TRUE(pressed(sim::kControlAccelerate));
    world().devices.foreground = sim::Foreground::OtherWindow;
    runFrames(1);
    EXPECT_EQ(control(sim::kControlAccelerate), 0);
    // This reads the device state directly, not the controls, so losing the focus must not release
    // the key there.
    EXPECT_TRUE(sim::isKeyDown(world().devices, 'W')) << "the key itself is still down for whoever asks";
}

TEST_F(Devices, ThePadDrivesTheControlsAndMarksThePlayerAsUsingAController) {
    world().devices.pads[0].connected = true;
    // A trigger value arrives unscaled as the control's value. 100 is less than half of 255, so
    // the control has a value without counting as pressed, while the key in the test above gives
    // 255 and both.
    sim::setPadTriggers(world().devices, 0, 0, 100);
    // One stick axis feeds two one-sided controls: full left gives 255 on steer left and leaves
    // steer right at 0.
    sim::setPadSticks(world().devices, 0, -32767, 0, 0, 0);
    runFrames(1);
    EXPECT_EQ(control(sim::kControlAccelerate), 100);
    EXPECT_FALSE(pressed(sim::kControlAccelerate)) << "pressed from above half";
    EXPECT_EQ(control(sim::kControlSteerLeft), 255);
    EXPECT_EQ(control(sim::kControlSteerRight), 0);
    EXPECT_TRUE(usingController());

    // The pad stays connected from here on. Bringing its triggers and sticks to rest and holding a
    // key is enough to end the controller state, so that state follows use and not connection.
    sim::setPadTriggers(world().devices, 0, 0, 0);
    sim::setPadSticks(world().devices, 0, 0, 0, 0, 0);
    world().devices.keyDown[static_cast<uint8_t>('S')] = true;
    runFrames(1);
    EXPECT_FALSE(usingController());
    EXPECT_EQ(NativeCall().integer(0).integer(200).call("GET_CONTROL_VALUE").integerResult(), 0);
    EXPECT_EQ(world().diag.misuseCount, 1u) << "control id out of range";
}

TEST_F(Devices, APadAnswersLikeXInputGetState) {
    sim::PadState pad;
    EXPECT_EQ(sim::readPad(world().devices, 0, &pad), sim::kPadNotConnected);
    world().devices.pads[1].connected = true;
    sim::setPadButtons(world().devices, 1, 0x0100);
    ASSERT_EQ(sim::readPad(world().devices, 1, &pad), 0u);
    EXPECT_EQ(pad.buttons, 0x0100);
    // XInput callers compare packet numbers to see whether the state has changed, so releasing the
    // button must produce a different number.
    const uint32_t packet = pad.packet;
    sim::setPadButtons(world().devices, 1, 0);
    sim::readPad(world().devices, 1, &pad);
    EXPECT_NE(pad.packet, packet);
    // XInput knows four pads, 0 to 3. Index 4 is one past the last and gets the same answer as a
    // pad that is not connected.
    EXPECT_EQ(sim::readPad(world().devices, 4, &pad), sim::kPadNotConnected);
}

TEST_F(Devices, ManualControlsLeaveTheDevicesOutOfTheGame) {
    // In manual mode a frame keeps the control values the test has written. Without it the held W
    // would put 255 on accelerate, as in the focus test.
    world().controls.manual = true;
    world().controls.value[sim::kControlBrake] = 200;
    world().devices.keyDown[static_cast<uint8_t>('W')] = true;
    runFrames(1);
    EXPECT_EQ(control(sim::kControlBrake), 200);
    EXPECT_EQ(control(sim::kControlAccelerate), 0);
}

}  // namespace
