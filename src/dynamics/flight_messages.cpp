/*
 * Reports one frame's flight events as HUD messages and log lines. Each call wraps the reporter's
 * callbacks in a Report, which drops log text while logging is off and skips a null callback. The
 * events are then tested independently, so one frame can produce several lines. Only the two
 * refusal countdowns in FlightMessageState carry over between calls, so the function must run once
 * per frame.
 */
#include "dynamics/flight_messages.h"

#include "config/settings.h"
#include "base/text.h"

namespace {

using namespace flight_text;

struct Report {
    const FlightReporter& reporter;
    bool logOn;

    void show(const char* text) const {
        if (reporter.showMessage != nullptr) reporter.showMessage(reporter.context, text);
    }
    void log(const char* text) const {
        if (logOn && reporter.log != nullptr) reporter.log(reporter.context, text);
    }
    void log(const char* prefix, const char* rest) const {
        FixedText<96> line;
        line.builder().append(prefix).append(rest);
        log(line.c_str());
    }
};

const char* flightOffMessage(const FlightEvents& events, int32_t mode) {
    // An empty tank wins over the mode, so its message shows even if the car ends the frame in
    // FREEFALL.
    if (events.gasEmpty) return kGasEmptyMessage;
    if (mode == kModeFreefall) return kDropMessage;
    return kFlightOffMessage;
}

// "540" above 450 degrees, "360" above 270, else "180"; then the side.
void logSpin(const Report& report, const FlightEvents& events) {
    // The thresholds lie midway between the nominal angles, so rounding cannot change the label: 2
    // pi is about 6.28, above 4.71 but not 7.85, and gives "360".
    const float angle = events.spinAngleRad;
    FixedText<32> line;
    line.builder()
        .append(kSpinLog)
        .append(angle > 7.853982f ? "540" : angle > 4.712389f ? "360" : "180")
        .append(events.spinDirection < 1.0f ? " left" : " right");
    report.log(line.c_str());
}

}  // namespace

void reportFlightEvents(const FlightEvents& events, int32_t mode, FlightMessageState& messages,
                        const FlightReporter& reporter, const Settings& settings, float dt) {
    const Report report{reporter, settings.debug.log};
    if (messages.notEnoughGasHoldS > 0.0f) messages.notEnoughGasHoldS -= dt;
    if (messages.switchedOffHoldS > 0.0f) messages.switchedOffHoldS -= dt;
    if (events.flightOn) {
        // A flight from a held jump stays off the HUD but is still logged.
        if (!events.heldJump) report.show(kFlightOnMessage);
        report.log(events.heldJump ? kFlightOnHeldLog : kFlightOnLog);
    }
    if (events.flightOff) {
        if (!events.heldJump) report.show(flightOffMessage(events, mode));
        report.log(kFlightOffLog, events.reason != nullptr ? events.reason : kNoReason);
    }
    if (events.landed && mode == kModeGround) report.log(kLandedLog);
    if (events.hop) report.log(kHopLog);
    if (events.burst) report.log(kBurstLog);
    // beginKickFlip raises both flip flags, so a kick-flip logs this line and the next.
    if (events.kickFlip) report.log(kKickFlipLog, flipDirectionName(events.flipDirection));
    if (events.flip) report.log(kFlipLog, flipDirectionName(events.flipDirection));
    if (events.spin) logSpin(report, events);
    if (events.selfRighting) {
        report.show(kSelfRighting);
        report.log(kSelfRighting);
    }
    // The countdown starts at 0, so the first refusal shows at once; repeats within the next
    // second are dropped from the log too.
    if (events.notEnoughGas && messages.notEnoughGasHoldS <= 0.0f) {
        report.show(kNotEnoughGasMessage);
        report.log(kNotEnoughGasLog);
        messages.notEnoughGasHoldS = kNotEnoughGasRepeatS;
    }
    if (events.flightSwitchedOff && messages.switchedOffHoldS <= 0.0f) {
        report.show(kSwitchedOffMessage);
        report.log(kSwitchedOffLog);
        messages.switchedOffHoldS = kNotEnoughGasRepeatS;
    }
}
