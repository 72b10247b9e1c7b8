// What the frame's controls ask of the flight controller beyond the jump
// events: the sticks and triggers, the held modifiers and the held or timed
// requests of the aerial schemes.
#include "vehicle/pilot_inputs.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "input/input_snapshot.h"

namespace {

// A ControlState whose last snapshot holds these keys and pad buttons.
ControlState holding(uint32_t keys, uint16_t buttons) {
    // hasLast and padValid are set with the values so that the snapshot and its pad half count as
    // present. No edge is set, so these inputs are held but nothing is going down.
    ControlState controls;
    controls.hasLast = true;
    controls.last.keys = keys;
    controls.last.buttons = buttons;
    controls.last.padValid = 1;
    return controls;
}

TEST(PilotControls, SticksAndTriggersBecomeTheFlightControls) {
    Settings settings;
    FrameControls frame;
    frame.steer = 0.4f;
    frame.lean = -0.6f;
    frame.throttle = 0.3f;
    frame.brake = 0.8f;
    const FlightControls controls = pilotControls(frame, ControlState{}, settings);
    EXPECT_FLOAT_EQ(controls.stickX, 0.4f);
    EXPECT_FLOAT_EQ(controls.stickY, -0.6f);  // leaning back lifts the nose
    EXPECT_FLOAT_EQ(controls.climbTrigger, 0.3f);
    EXPECT_FLOAT_EQ(controls.descendTrigger, 0.8f);
    // Looking up to climb asks for the full 1.0 in place of the 0.3 from the throttle.
    frame.lookUpClimb = true;
    EXPECT_FLOAT_EQ(pilotControls(frame, ControlState{}, settings).climbTrigger, 1.0f);
}

struct ModifierCase {
    const char* what;
    bool rbManual;
    uint32_t keys;
    uint16_t buttons;
    bool frameHover;
    bool hover;
    bool trick;
};

TEST(PilotControls, OneButtonForHoverAndTricksMeansTheTricksWithManualTricks) {
    // Keys are a mask with one bit per slot. The pad's right shoulder raises both modifiers in the
    // third row; with manual tricks in the fourth it gives up hover although the frame still
    // reports it. The last row shows that the hover key is not affected by that setting.
    const ModifierCase cases[] = {
        {"hover key", false, 1u << kKeySlotHover, 0, true, true, false},
        {"acro key", false, 1u << kKeySlotAcro, 0, false, false, true},
        {"pad RB without manual tricks", false, 0, kPadRightShoulder, true, true, true},
        {"pad RB with manual tricks", true, 0, kPadRightShoulder, true, false, true},
        {"hover key with manual tricks", true, 1u << kKeySlotHover, 0, true, true, false},
    };
    for (const ModifierCase& c : cases) {
        Settings settings;
        settings.flight.rbManual = c.rbManual;
        FrameControls frame;
        frame.hover = c.frameHover;
        const FlightControls controls = pilotControls(frame, holding(c.keys, c.buttons), settings);
        EXPECT_EQ(controls.hoverHeld, c.hover) << c.what;
        EXPECT_EQ(controls.trickHeld, c.trick) << c.what;
    }
}

TEST(PilotRequests, AerialSchemeThreeBoostsWhileTheAerialInputIsHeld) {
    Settings settings;
    settings.pad.aerial = kPadA;
    settings.input.aerialScheme = 3;
    PilotMemory memory;
    FlightInputs in;
    // The frame carries no aerial event at all: scheme three looks only at whether the input is
    // down in the last snapshot, so the boost follows it call by call.
    fillPilotRequests(in, FrameControls{}, holding(0, kPadA), settings, 1000, memory);
    EXPECT_TRUE(in.boostHeld);
    fillPilotRequests(in, FrameControls{}, holding(0, 0), settings, 1016, memory);
    EXPECT_FALSE(in.boostHeld);
    // The keyboard's Trick key is the aerial input's keyboard source.
    fillPilotRequests(in, FrameControls{}, holding(1u << kKeySlotTrick, 0), settings, 1032, memory);
    EXPECT_TRUE(in.boostHeld);
    settings.pad.aerial = 0;  // no aerial button: no scheme
    fillPilotRequests(in, FrameControls{}, holding(1u << kKeySlotTrick, 0), settings, 1048, memory);
    EXPECT_FALSE(in.boostHeld);
}

TEST(PilotRequests, SchemeOneHoldsBoostAndTheDoublePressHoldTheHelixUntilRelease) {
    Settings settings;
    settings.pad.aerial = kPadA;
    settings.input.aerialScheme = 1;
    // The same memory has to go into each call, because it carries a hold reported in one frame
    // over to the next.
    PilotMemory memory;
    FlightInputs in;
    FrameControls hold;
    hold.aerial.hold = true;
    fillPilotRequests(in, hold, holding(0, kPadA), settings, 1000, memory);
    EXPECT_TRUE(in.boostHeld);
    EXPECT_FALSE(in.helixHeld);
    // The frame no longer reports the hold; the memory and the button still down in the snapshot
    // keep the boost going. The release ends it, and the helix below works the same way.
    fillPilotRequests(in, FrameControls{}, holding(0, kPadA), settings, 1016, memory);
    EXPECT_TRUE(in.boostHeld);  // reported once, lasts while held
    fillPilotRequests(in, FrameControls{}, holding(0, 0), settings, 1032, memory);
    EXPECT_FALSE(in.boostHeld);
    FrameControls doubleHold;
    doubleHold.aerial.doublePressHold = true;
    fillPilotRequests(in, doubleHold, holding(0, kPadA), settings, 2000, memory);
    EXPECT_TRUE(in.helixHeld);
    fillPilotRequests(in, FrameControls{}, holding(0, 0), settings, 2016, memory);
    EXPECT_FALSE(in.helixHeld);
}

TEST(PilotRequests, SchemeTwoBoostTapsAndDashesLastTheirTime) {
    Settings settings;
    settings.pad.aerial = kPadA;
    settings.input.aerialScheme = 2;
    PilotMemory memory;
    FlightInputs in;
    FrameControls tap;
    tap.aerial.boostTap = true;
    tap.aerial.boostTapEndMs = 1300;
    tap.aerial.dash = true;
    tap.aerial.dashEndMs = 1200;
    // The frame's view reads the dash before the flight inputs take it.
    EXPECT_TRUE(dashRuns(tap, memory, 1000));
    fillPilotRequests(in, tap, holding(0, 0), settings, 1000, memory);
    EXPECT_TRUE(in.boostHeld);
    EXPECT_TRUE(in.dash);
    EXPECT_TRUE(dashRuns(FrameControls{}, memory, 1199));
    fillPilotRequests(in, FrameControls{}, holding(0, 0), settings, 1199, memory);
    EXPECT_TRUE(in.dash);
    EXPECT_FALSE(dashRuns(FrameControls{}, memory, 1200));
    fillPilotRequests(in, FrameControls{}, holding(0, 0), settings, 1200, memory);
    EXPECT_FALSE(in.dash);
    EXPECT_TRUE(in.boostHeld);
    fillPilotRequests(in, FrameControls{}, holding(0, 0), settings, 1300, memory);
    EXPECT_FALSE(in.boostHeld);
    // The millisecond clock wraps: an end just past the wrap still lies ahead.
    tap.aerial.boostTapEndMs = 50;
    fillPilotRequests(in, tap, holding(0, 0), settings, 0xFFFFFFF0u, memory);
    EXPECT_TRUE(in.boostHeld);
}

TEST(PilotRequests, NoTimedRequestRunsBeforeOneWasMadeHoweverLongTheGameRuns) {
    Settings settings;
    settings.pad.aerial = kPadA;
    settings.input.aerialScheme = 2;
    // An end time of 0 cannot stand for no request: taken as a wrapped difference it lies 1 ms
    // ahead of 0xFFFFFFFF and also ahead of 0x80000001. These clock values catch a fresh memory
    // being mistaken for a running request.
    for (const uint32_t nowMs : {0u, 1000u, 0x80000001u, 0xFFFFFFFFu}) {
        PilotMemory memory;
        FlightInputs in;
        fillPilotRequests(in, FrameControls{}, holding(0, 0), settings, nowMs, memory);
        EXPECT_FALSE(in.boostHeld) << nowMs;
        EXPECT_FALSE(in.dash) << nowMs;
    }
}

TEST(PilotRequests, TheSkyvetteButtonGoingDownIsOneRefirePress) {
    Settings settings;
    PilotMemory memory;
    FlightInputs in;
    FrameControls frame;
    frame.charge = 0.25f;
    frame.stepDowns = 2;
    frame.lbPress = true;
    ControlState controls;
    // The return value reports a new press of the button, and a default ControlState has none.
    EXPECT_FALSE(fillPilotRequests(in, frame, controls, settings, 1000, memory));
    controls.buttonKey.edge.down = true;
    EXPECT_TRUE(fillPilotRequests(in, frame, controls, settings, 1016, memory));
    EXPECT_TRUE(in.jumpHeld);
    EXPECT_TRUE(in.refireHeld);
    EXPECT_FLOAT_EQ(in.holdFraction, 0.25f);
    EXPECT_EQ(in.stepDowns, 2);
    EXPECT_TRUE(in.lbPress);
    // The edge still says down, so only the memory of the previous call can tell that this press
    // was already counted.
    EXPECT_FALSE(fillPilotRequests(in, frame, controls, settings, 1032, memory));  // still held: no new press
    // A pad press the chord took is not the Skyvette button.
    controls.buttonKey.edge.down = false;
    controls.buttonPad.edge.down = true;
    // Consumed marks the pad press as already used, so it neither counts as a refire press nor
    // holds the jump.
    controls.buttonPad.consumed = true;
    EXPECT_FALSE(fillPilotRequests(in, frame, controls, settings, 1048, memory));
    EXPECT_FALSE(in.jumpHeld);
}

TEST(PilotRequests, AnAerialSpinWithoutASideSpinsRight) {
    EXPECT_EQ(aerialSpinDirection(-1), -1.0f);
    EXPECT_EQ(aerialSpinDirection(1), 1.0f);
    // Only -1 turns left; a value that names no side, like 2, falls to the right.
    EXPECT_EQ(aerialSpinDirection(2), 1.0f);
}

}  // namespace
