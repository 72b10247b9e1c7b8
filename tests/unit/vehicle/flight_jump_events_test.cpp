/*
 * Checks how one frame's button requests become the jump events of the flight controller. Each
 * test fills a FrameControls by hand, passes it with the settings to jumpEventsFromControls, and
 * compares the returned count and the entries written to the caller's array. A press that fires in
 * this frame comes before the queued requests, which are read by their marks.
 */
#include "vehicle/flight_jump_events.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "input/control_state.h"

namespace {

ControlEvent buttonEvent(uint32_t pressMs, uint32_t heldMs) { return ControlEvent{pressMs, heldMs, 0, 0, 0, 0, 0}; }

TEST(JumpEventsFromControls, MapsTheFramesButtonRequestsInOrder) {
    struct Case {
        const char* what;
        bool jumpOnPressSetting;
        bool firedNow;
        uint8_t marks;
        int32_t expectedKinds[2];
        int32_t expectedCount;
    };
    // The fired mark alone does not make a request a release: with the setting off the same mark
    // still yields kJumpPress, and a double-tap mark outranks it.
    const Case cases[] = {
        {"a tap fires at its release", false, false, 0, {kJumpPress}, 1},
        {"the second tap of a pair", false, false, kEventDoubleTap, {kJumpDoubleTap}, 1},
        {"the release of a press that fired", true, false, kEventFiredOnPress, {kJumpRelease}, 1},
        {"a press fired now, then its quick release", true, true, kEventFiredOnPress, {kJumpPress, kJumpRelease}, 2},
        {"only marked by ground priority: fires at release", false, false, kEventFiredOnPress, {kJumpPress}, 1},
        {"a fired press that pairs is a double tap", true, false, kEventFiredOnPress | kEventDoubleTap,
         {kJumpDoubleTap}, 1},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.hop.jumpOnPress = c.jumpOnPressSetting;
        FrameControls controls;
        controls.jumpOnPress = c.firedNow;
        pushControlEvent(controls.buttonEvents, buttonEvent(1000, 150), c.marks);
        JumpEvent events[kJumpEventCapacity];
        const int32_t count = jumpEventsFromControls(controls, settings, events);
        ASSERT_EQ(count, c.expectedCount) << c.what;
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(events[i].kind, c.expectedKinds[i]) << c.what << " #" << i;
        // The queued request comes last, so its 150 ms must arrive here, while a press fired now
        // sits at index 0 with no hold time yet.
        const JumpEvent& last = events[count - 1];
        EXPECT_EQ(last.heldMs, 150u) << c.what;
        if (c.firedNow) {
            EXPECT_TRUE(events[0].stillHeld) << c.what;
            EXPECT_EQ(events[0].heldMs, 0u) << c.what;
        }
    }
}

TEST(JumpEventsFromControls, AnEmptyFrameHasNone) {
    Settings settings;
    FrameControls controls;
    JumpEvent events[kJumpEventCapacity];
    EXPECT_EQ(jumpEventsFromControls(controls, settings, events), 0);
}

TEST(JumpEventsFromControls, AFullListAndAFiredPressFit) {
    Settings settings;
    FrameControls controls;
    controls.jumpOnPress = true;
    for (uint32_t i = 0; i < 4; ++i) pushControlEvent(controls.buttonEvents, buttonEvent(100 * i, 50), 0);
    controls.buttonEvents.count = 7;  // a count beyond the list is not trusted
    JumpEvent events[kJumpEventCapacity];
    // The result must equal the length of the output array, so the fired press and the list
    // together fill it without running over.
    EXPECT_EQ(jumpEventsFromControls(controls, settings, events), kJumpEventCapacity);
}

}  // namespace
