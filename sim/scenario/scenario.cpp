/*
 * Plays a scenario against the world one frame at a time and judges its checks at the end of each
 * frame. A frame applies the events that are due, steps the world, runs the tick hook, samples the
 * track and then measures every check, so a check sees what that frame's scripts did. Verdicts
 * gather in the caller's ScenarioResult, where the first decision on a check stands; finish
 * settles the undecided ones and the overall pass. A scenario that cannot start skips the frames
 * and goes straight to finish.
 */
#include "sim/scenario/scenario.h"

#include <cmath>

#include "sim/frame_step.h"

namespace sim {
namespace {

constexpr float kTimeSlack = 1e-5f;  // [s] frame times add up with float rounding

// A check's reading for one frame only; judge turns these into a verdict over the window.
struct Measure {
    bool ok;
    float value;  // the measured number, or 1/0 for a yes/no subject
};

Measure yesNo(bool ok) { return {ok, ok ? 1.0f : 0.0f}; }
// Both bounds are inclusive, and a NaN value fails.
Measure within(float value, const ScenarioCheck& c) { return {value >= c.low && value <= c.high, value}; }

bool messageShows(const Screen& screen, const char* fragment) {
    return screen.message.secondsLeft > 0.0f && textContains(screen.message.text.c_str(), fragment);
}

// With logCount a line must be new since the window opened: if two matching lines came before it,
// logLinesBefore is 2 and the check holds once the count is 3. AtEnd accepts a line from any time,
// and so does logContains alone, as it cannot tell when a line was written.
Measure logMeasure(const ScenarioCheck& c, const CheckOutcome& o, const ScenarioHooks& hooks) {
    if (!hooks.logCount) return yesNo(hooks.logContains && hooks.logContains(hooks.context, c.text));
    const uint32_t lines = hooks.logCount(hooks.context, c.text);
    return yesNo(c.when == CheckWhen::AtEnd ? lines > 0 : lines > o.logLinesBefore);
}

Measure measure(const ScenarioCheck& c, const CheckOutcome& o, World& world, const Car* car,
                const ScenarioResult& result, const ScenarioHooks& hooks, int32_t mode) {
    switch (c.subject) {
        case CheckSubject::FlightMode: return {mode == c.value, static_cast<float>(mode)};
        case CheckSubject::HeightAboveStart:
            return car ? within(carOrigin(*car).z - result.startPosition.z, c) : Measure{false, 0.0f};
        case CheckSubject::HeightAboveGround:
            return car ? within(heightAboveRest(world, *car), c) : Measure{false, 0.0f};
        case CheckSubject::Speed: return car ? within(length(car->velocity), c) : Measure{false, 0.0f};
        // A missing car fails the check even when the expected value is false.
        case CheckSubject::InAir: return yesNo(car && car->inAir == (c.value != 0));
        case CheckSubject::OnAllWheels: return yesNo(car && car->onAllWheels == (c.value != 0));
        case CheckSubject::ScreenText: return yesNo(findScreenText(world.screen, c.text) != nullptr);
        case CheckSubject::MessageText: return yesNo(messageShows(world.screen, c.text));
        case CheckSubject::LogText: return logMeasure(c, o, hooks);
        case CheckSubject::StatusText:
            return yesNo(hooks.statusContains && hooks.statusContains(hooks.context, c.text));
    }
    return {false, 0.0f};
}

bool answered(const ScenarioCheck& c, const ScenarioHooks& hooks) {
    switch (c.subject) {
        case CheckSubject::FlightMode: return hooks.flightMode != nullptr;
        case CheckSubject::LogText: return hooks.logContains != nullptr || hooks.logCount != nullptr;
        case CheckSubject::StatusText: return hooks.statusContains != nullptr;
        default: return true;
    }
}

// Decides a check as far as this frame, ending at `t`, allows.
void judge(CheckOutcome& o, const ScenarioCheck& c, float t, bool lastFrame, const Measure& m) {
    // Keeps the first verdict, and leaves skipped checks alone because they start out decided.
    if (o.decided) return;
    const bool inWindow = c.when == CheckWhen::AtEnd ? lastFrame
                                                     : (t >= c.fromS - kTimeSlack && t <= c.toS + kTimeSlack);
    if (!inWindow) {
        // Once the window is past, Sometime has failed and Always has passed, provided a frame
        // ended inside. With frames ending at 1.00 and 1.05, a window of 1.01 to 1.02 is never
        // reached, so even Always fails.
        if (c.when != CheckWhen::AtEnd && t > c.toS + kTimeSlack) {
            o.decided = true;
            o.passed = c.when == CheckWhen::Always && o.windowReached;
            o.atS = t;
        }
        return;
    }
    o.windowReached = true;
    o.lastValue = m.value;
    // Sometime is settled by its first good frame, Always by its first bad one; other frames in
    // the window leave the check open.
    const bool decidesNow = c.when == CheckWhen::AtEnd || (c.when == CheckWhen::Sometime ? m.ok : !m.ok);
    if (decidesNow) {
        o.decided = true;
        o.passed = m.ok;
        o.atS = t;
    }
}

// LogText checks with logCount: the matching lines so far, at the start and
// after every frame that ends before the check's window.
void countLinesBeforeWindows(const Scenario& scenario, const ScenarioHooks& hooks, float t, bool atStart,
                             ScenarioResult& result) {
    if (!hooks.logCount) return;
    for (uint32_t i = 0; i < scenario.checkCount; ++i) {
        const ScenarioCheck& c = scenario.checks[i];
        if (c.subject != CheckSubject::LogText || c.when == CheckWhen::AtEnd) continue;
        // The count is overwritten until a frame ends in the window, so the last one before it
        // stands. The call at the start ignores fromS, which gives a window opening at 0 a
        // baseline too.
        if (!atStart && t >= c.fromS - kTimeSlack) continue;
        result.checks[i].logLinesBefore = hooks.logCount(hooks.context, c.text);
    }
}

// Equal times are allowed and keep their array order. The runner only moves forward through the
// events, so an early one placed behind a later one would be applied late.
bool eventsInOrder(const Scenario& scenario) {
    for (uint32_t i = 1; i < scenario.eventCount; ++i)
        if (scenario.events[i].atS < scenario.events[i - 1].atS) return false;
    return true;
}

void finish(const Scenario& scenario, ScenarioResult& result) {
    bool all = result.stop == ScenarioStop::Completed;
    for (uint32_t i = 0; i < scenario.checkCount; ++i) {
        CheckOutcome& o = result.checks[i];
        // Reached when the run ends before the window does. An anytime() check that never held
        // fails here, while Always passes if it saw at least one frame; decided stays false, so no
        // time is reported.
        if (!o.decided) o.passed = scenario.checks[i].when == CheckWhen::Always && o.windowReached;
        all = all && (o.passed || o.skipped);
    }
    result.passed = all;
}

const char* subjectName(CheckSubject subject) {
    // Indexed by the enum's value, so the order must match CheckSubject; the same goes for
    // whenName and CheckWhen.
    static const char* const kNames[] = {"FlightMode", "HeightAboveStart", "HeightAboveGround", "Speed", "InAir",
                                         "OnAllWheels", "ScreenText", "MessageText", "LogText", "StatusText"};
    return kNames[static_cast<uint32_t>(subject)];
}

const char* whenName(CheckWhen when) {
    static const char* const kNames[] = {"Sometime", "Always", "AtEnd"};
    return kNames[static_cast<uint32_t>(when)];
}

}  // namespace

void runScenario(World& world, const Scenario& scenario, const ScenarioHooks& hooks, TrackRecorder* track,
                 ScenarioResult& result) {
    result = ScenarioResult{};
    if (scenario.checkCount > kMaxScenarioChecks) result.stop = ScenarioStop::TooManyChecks;
    else if (!eventsInOrder(scenario)) result.stop = ScenarioStop::EventsOutOfOrder;
    const Ped* player = playerPed(world);
    const Car* start = playerCar(world);
    if (!start && player) start = nearestCar(world, player->position);
    if (result.stop == ScenarioStop::Completed && !start) result.stop = ScenarioStop::NoCar;
    if (result.stop != ScenarioStop::Completed) {
        finish(scenario, result);
        return;
    }
    result.carHandle = start->handle;
    result.startPosition = carOrigin(*start);
    for (uint32_t i = 0; i < scenario.checkCount; ++i) {
        if (answered(scenario.checks[i], hooks)) continue;
        result.checks[i].skipped = true;
        result.checks[i].decided = true;
    }

    FrameClockState clock;
    uint32_t nextEvent = 0;
    float t = 0.0f;
    countLinesBeforeWindows(scenario, hooks, t, true, result);
    // The slack stops an extra frame when, say, sixty steps of 1/60 s add up to just under 1 s.
    // lastFrame below uses the same limit, so AtEnd checks are judged on exactly the frame that
    // ends the loop.
    while (t < scenario.durationS - kTimeSlack) {
        // Applies everything due by the frame's start. With 50 ms frames, a press at 1.21 and a
        // release at 1.24 both land before the frame starting at 1.25, so no frame runs with the
        // key down.
        while (nextEvent < scenario.eventCount && scenario.events[nextEvent].atS <= t + kTimeSlack)
            applyEvent(world, scenario.events[nextEvent++]);
        const float dt = nextFrameTime(scenario.timing, clock);
        stepWorld(world, dt);
        if (hooks.tick) hooks.tick(hooks.context, world, dt);
        t += dt;
        ++result.frames;
        const int32_t mode = hooks.flightMode ? hooks.flightMode(hooks.context) : -1;
        // The published state goes into the newest sample, so it is noted only if this frame added
        // one; otherwise it would overwrite an earlier frame's.
        if (track && recordTrackSample(*track, world, result.carHandle, t, mode)) {
            notePublishedState(*track, hooks.gasPercent ? hooks.gasPercent(hooks.context) : NAN,
                               hooks.rescuePhase ? hooks.rescuePhase(hooks.context) : nullptr);
        }
        // Looked up by handle every frame, since the car may be gone after the step; car checks
        // then measure as failed.
        const Car* car = findCar(world, result.carHandle);
        const bool lastFrame = t >= scenario.durationS - kTimeSlack;
        for (uint32_t i = 0; i < scenario.checkCount; ++i) {
            const ScenarioCheck& c = scenario.checks[i];
            judge(result.checks[i], c, t, lastFrame, measure(c, result.checks[i], world, car, result, hooks, mode));
        }
        countLinesBeforeWindows(scenario, hooks, t, false, result);
    }
    result.endS = t;
    finish(scenario, result);
}

void describeCheck(const Scenario& scenario, const ScenarioResult& result, uint32_t index, TextBuilder& out) {
    if (index >= scenario.checkCount || index >= kMaxScenarioChecks) return;
    const ScenarioCheck& c = scenario.checks[index];
    const CheckOutcome& o = result.checks[index];
    out.append(o.skipped ? "SKIP " : o.passed ? "PASS " : "FAIL ").append(c.label).append(" (").append(subjectName(c.subject));
    out.appendChar(' ').append(whenName(c.when));
    if (c.when != CheckWhen::AtEnd) out.appendChar(' ').appendReal(c.fromS, 2).append(" … ").appendReal(c.toS, 2).append(" s");
    out.append(")");
    if (o.skipped) {
        out.append(": nothing answers ").append(subjectName(c.subject));
        return;
    }
    // For a check that ran out its window, the time is that of the first frame after it. The last
    // value comes from the last frame judged, which for an early verdict is the deciding one.
    if (!o.windowReached) out.append(": window never reached");
    else if (o.decided) out.append(" at ").appendReal(o.atS, 2).append(" s");
    out.append(", last value ").appendReal(o.lastValue, 3);
}

}  // namespace sim
