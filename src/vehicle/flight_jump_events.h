// The frame's Skyvette-button requests as the flight controller's jump
// events (Part of the frame update's flight step): the press that fired at
// the press first, then each button event in order.
#pragma once

#include <cstdint>

#include "dynamics/flight_state.h"

struct FrameControls;
struct Settings;

// One fired press and the four button events of a frame at most.
constexpr int32_t kJumpEventCapacity = 5;

// Fills `events` (capacity kJumpEventCapacity) and returns their count:
// - the jump-on-press flag: a press that fired now, with the button still down;
// - a button event marked as a double tap: the double tap;
// - a button event whose press already fired ([Hop] JumpOnPress): its release;
// - any other button event (a tap or a hold let go, or a press only marked by
//   [Hop] GroundJumpPriority): the jump fires now, with the time it was held.
int32_t jumpEventsFromControls(const FrameControls& controls, const Settings& settings, JumpEvent* events);
