/*
 * Paces and formats the input log line: inputLogLineDue keeps its countdown in the caller's
 * FrameInput, while composeInputLogLine only appends text and leaves that countdown alone.
 */
#include "input/input_log.h"

#include "base/text.h"

bool inputLogLineDue(FrameInput& frame, float dtS) {
    frame.logCountdownS -= dtS;
    if (frame.logCountdownS > 0.0f) return false;
    // Restarting from the full period discards the overshoot: with dt 0.2 the countdown runs 0.5,
    // 0.3, 0.1, -0.1, so a line is due on the third call, after 0.6 s.
    frame.logCountdownS = kInputLogPeriodS;
    return true;
}

void composeInputLogLine(TextBuilder& line, float dtS, const int32_t* controlValues, const ControlState& controls,
                         const FrameControls& frameControls) {
    line.append("IN dt=").appendReal(dtS, 4).append(" ctl");
    for (int i = 0; i < kInputLogControlCount; ++i) {
        line.appendChar(' ').appendSigned(kInputLogControlIds[i]).appendChar('=');
        // A non-null array must hold kInputLogControlCount values in the order of the ids.
        line.appendSigned(controlValues != nullptr ? controlValues[i] : -1);
    }
    // The last snapshot (all zero until one was fed).
    const InputSnapshot last = controls.hasLast ? controls.last : InputSnapshot{};
    line.append(" keys=").appendUnsigned(last.keys);
    line.append(" pad=").appendUnsigned(last.buttons);
    line.append(" lx=").appendSigned(last.leftX);
    line.append(" ly=").appendSigned(last.leftY);
    line.append(" lt=").appendUnsigned(last.leftTrigger);
    line.append(" rt=").appendUnsigned(last.rightTrigger);
    line.append(" axes steer=").appendReal(frameControls.steer, 2);
    line.append(" lean=").appendReal(frameControls.lean, 2);
    line.append(" thr=").appendReal(frameControls.throttle, 2);
    line.append(" brk=").appendReal(frameControls.brake, 2);
    line.append(" hover=").appendChar(frameControls.hover ? '1' : '0');
}
