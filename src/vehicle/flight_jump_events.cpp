/*
 * Turns one frame's button input into an ordered list of jump events, leaving out whatever exceeds
 * the capacity.
 */
#include "vehicle/flight_jump_events.h"

#include "config/settings.h"
#include "input/control_state.h"

int32_t jumpEventsFromControls(const FrameControls& controls, const Settings& settings, JumpEvent* events) {
    int32_t count = 0;
    if (controls.jumpOnPress) events[count++] = JumpEvent{kJumpPress, 0, true};
    const ControlEventList<kControlEventCapacity>& list = controls.buttonEvents;
    const int32_t listed = list.count < 0 ? 0 : (list.count > kControlEventCapacity ? kControlEventCapacity : list.count);
    for (int32_t i = 0; i < listed && count < kJumpEventCapacity; ++i) {
        const uint8_t marks = list.marks[i];
        JumpEvent event{kJumpPress, list.events[i].heldMs, false};
        // The double tap is tested first, so it wins when both marks are set. A fired-on-press
        // mark without the setting stays a press.
        if (marks & kEventDoubleTap) {
            event.kind = kJumpDoubleTap;
        } else if ((marks & kEventFiredOnPress) && settings.hop.jumpOnPress) {
            event.kind = kJumpRelease;
        }
        events[count++] = event;
    }
    return count;
}
