/*
 * Feeds hand-built flight events to reportFlightEvents and compares the exact texts that come out.
 * The reporter has two outputs, messages for the player and lines for the log, and both end up in
 * a Captured record reached through the reporter's context pointer. FlightMessageState carries the
 * repeat limit from call to call, so the table tests take a fresh one for each row, while the
 * repeat test keeps a single one across its frames.
 */
#include "dynamics/flight_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"

namespace {

struct Captured {
    std::vector<std::string> messages;
    std::vector<std::string> lines;
};

// The reporter holds a plain pointer to the record, so the record must outlive it. The lambdas
// capture nothing and find the record through the context argument; push_back copies the text, so
// the caller's buffer may change afterwards.
FlightReporter reporterFor(Captured& captured) {
    return FlightReporter{
        [](void* context, const char* text) { static_cast<Captured*>(context)->messages.push_back(text); },
        [](void* context, const char* text) { static_cast<Captured*>(context)->lines.push_back(text); },
        &captured};
}

FlightEvents flightOff(const char* reason, bool gasEmpty = false, bool heldJump = false) {
    FlightEvents events;
    events.flightOff = true;
    events.reason = reason;
    events.gasEmpty = gasEmpty;
    events.heldJump = heldJump;
    return events;
}

TEST(FlightMessages, EachEventGivesItsMessageAndLogLine) {
    struct Case {
        const char* what;
        FlightEvents events;
        int32_t mode;
        std::vector<std::string> messages;
        std::vector<std::string> lines;
    };
    FlightEvents on;
    on.flightOn = true;
    FlightEvents onHeld = on;
    onHeld.heldJump = true;
    FlightEvents landed;
    landed.landed = true;
    FlightEvents hop;
    hop.hop = true;
    FlightEvents burst;
    burst.burst = true;
    FlightEvents kick;
    // A kick-flip raises both flags and so logs two lines, the kick-flip first and the flip
    // second.
    kick.kickFlip = true;
    kick.flip = true;
    kick.flipDirection = kFlipRollLeft;
    FlightEvents flip;
    flip.flip = true;
    flip.flipDirection = kFlipFront;
    FlightEvents oddFlip;
    oddFlip.flip = true;
    // 9 stands for a direction without a name; the log then says "none".
    oddFlip.flipDirection = 9;
    FlightEvents righting;
    righting.selfRighting = true;
    FlightEvents noGas;
    noGas.notEnoughGas = true;
    // The mode is part of the input: the same landed event logs "Landed" on the ground and nothing
    // in flight. A held jump mutes the player's message but keeps the log line, and a null reason
    // is logged as "?".
    const Case cases[] = {
        {"flight on", on, kModeFlight, {"Flight ON - double tap to DROP"}, {"Flight ON"}},
        {"flight on, held jump", onHeld, kModeFlight, {}, {"Flight ON (held jump)"}},
        {"drop", flightOff("drop"), kModeFreefall, {"DROP - auto catch armed"}, {"Flight OFF: drop"}},
        {"gas empty", flightOff("gas empty", true), kModeLanding, {"Gas empty - landing"}, {"Flight OFF: gas empty"}},
        {"not allowed", flightOff("not allowed"), kModeLanding, {"Flight OFF - landing"}, {"Flight OFF: not allowed"}},
        {"jump released", flightOff("jump released", false, true), kModeFreefall, {}, {"Flight OFF: jump released"}},
        {"no reason", flightOff(nullptr), kModeLanding, {"Flight OFF - landing"}, {"Flight OFF: ?"}},
        {"landed", landed, kModeGround, {}, {"Landed"}},
        {"landed, not on the ground", landed, kModeFlight, {}, {}},
        {"hop", hop, kModeHop, {}, {"Hop"}},
        {"burst", burst, kModeFlight, {}, {"Burst"}},
        {"kick-flip", kick, kModeHop, {}, {"Kick-flip ROLL LEFT", "Flip ROLL LEFT"}},
        {"flip", flip, kModeFlight, {}, {"Flip FRONT FLIP"}},
        {"flip, unknown direction", oddFlip, kModeFlight, {}, {"Flip none"}},
        {"self-righting", righting, kModeGround, {"Self-righting"}, {"Self-righting"}},
        {"not enough gas", noGas, kModeGround, {"Not enough gas"}, {"Refused: not enough gas"}},
    };
    // The expected lines need debug.log on, which the default settings provide.
    Settings settings;
    for (const Case& c : cases) {
        Captured captured;
        FlightMessageState state;
        reportFlightEvents(c.events, c.mode, state, reporterFor(captured), settings, 1.0f / 60.0f);
        EXPECT_EQ(captured.messages, c.messages) << c.what;
        EXPECT_EQ(captured.lines, c.lines) << c.what;
    }
}

TEST(FlightMessages, SpinLinesNameTheAngleAndSide) {
    struct Case {
        float angle, direction;
        const char* line;
    };
    // 3.14159 rad is 179.9998 degrees, so the angle has to be rounded; cutting off the fraction
    // would print 179. A positive direction reads as right, and zero falls to the left.
    const Case cases[] = {
        {3.14159f, 1.0f, "Spin 180 right"},
        {6.28318f, -1.0f, "Spin 360 left"},
        {9.42478f, 1.0f, "Spin 540 right"},
        {3.14159f, 0.0f, "Spin 180 left"},
    };
    Settings settings;
    for (const Case& c : cases) {
        FlightEvents events;
        events.spin = true;
        events.spinAngleRad = c.angle;
        events.spinDirection = c.direction;
        Captured captured;
        FlightMessageState state;
        reportFlightEvents(events, kModeFlight, state, reporterFor(captured), settings, 0.016f);
        // Stops the test here if no line came, since the next check reads the first element.
        ASSERT_EQ(captured.lines.size(), 1u);
        EXPECT_EQ(captured.lines[0], c.line);
    }
}

// The event is raised in all 25 frames, which span 2.4 s from first to last, so the limit has to
// let it through three times. The state and the record must live outside the loop for the limit to
// work.
TEST(FlightMessages, NotEnoughGasShowsAtMostOnceASecond) {
    Settings settings;
    Captured captured;
    FlightMessageState state;
    FlightEvents events;
    events.notEnoughGas = true;
    const float dt = 0.1f;
    int shown = 0;
    for (int frame = 0; frame < 25; ++frame) {
        const size_t before = captured.messages.size();
        reportFlightEvents(events, kModeGround, state, reporterFor(captured), settings, dt);
        if (captured.messages.size() > before) ++shown;
    }
    // At 0 s, about 1 s and about 2 s.
    EXPECT_EQ(shown, 3);
    // The log line is held back together with the message; otherwise there would be 25 lines.
    EXPECT_EQ(captured.lines.size(), 3u);
}

TEST(FlightMessages, LogLinesNeedDebugLogButMessagesDoNot) {
    Settings settings;
    settings.debug.log = false;
    Captured captured;
    FlightMessageState state;
    FlightEvents events;
    events.flightOn = true;
    // A hop gives a log line and no message, so with logging off it must leave no trace at all.
    events.hop = true;
    reportFlightEvents(events, kModeFlight, state, reporterFor(captured), settings, 0.016f);
    EXPECT_EQ(captured.messages, std::vector<std::string>{"Flight ON - double tap to DROP"});
    EXPECT_TRUE(captured.lines.empty());
}

TEST(FlightMessages, AReporterWithoutFunctionsIsSafe) {
    Settings settings;
    FlightMessageState state;
    FlightEvents events;
    events.flightOn = true;
    events.notEnoughGas = true;
    // Both events have a message and a log line, so both null functions would be called if they
    // weren't checked. Getting past this call is the whole test.
    reportFlightEvents(events, kModeFlight, state, FlightReporter{nullptr, nullptr, nullptr}, settings, 0.016f);
    SUCCEED();
}

}  // namespace
