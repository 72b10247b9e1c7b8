// Spin flicks: the left stick and the two steer keys. Two flicks the same
// way, each quicker than the flick limit, started within the window, ask for
// a spin that way.
#include "config/settings.h"
#include "input/gesture_trackers.h"

namespace {

// The keys' limits are tighter than the stick's: a key press is a cleaner flick.
constexpr uint32_t kKeyFlickLimitMs = 160;
constexpr uint32_t kKeyFlickWindowMs = 300;

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

void startFlick(FlickState& flick, int32_t direction, uint32_t nowMs) {
    flick.inFlick = true;
    flick.direction = direction;
    flick.startMs = nowMs;
}

// A key press starts a flick, its release ends it.
int32_t stepKeyFlick(KeyFlickState& keys, const TrackerInput& input, uint32_t flickLimitMs, uint32_t windowMs) {
    const Edge right = stepEdge(keys.right, inputKey(input, kKeySlotSteerRight));
    const Edge left = stepEdge(keys.left, inputKey(input, kKeySlotSteerLeft));
    int32_t spin = 0;
    FlickState& flick = keys.flick;
    if (flick.inFlick && ((right == Edge::Release && flick.direction > 0) ||
                          (left == Edge::Release && flick.direction < 0))) {
        spin = completeFlick(flick, input.timeMs, flickLimitMs, windowMs);
    }
    if (right == Edge::Press) startFlick(flick, +1, input.timeMs);
    if (left == Edge::Press) startFlick(flick, -1, input.timeMs);
    return spin;
}

void requestSpin(ControlState& state, const TrackerInput& input, int32_t direction, uint32_t source) {
    state.pending.spin = direction;
    // On the keyboard the hover key stands in for the pad's RB, which is both
    // hover and the acro modifier.
    state.pending.spinAcro = input.axes.acro || inputKey(input, kKeySlotHover);
    state.pending.source = source;
}

}  // namespace

int32_t completeFlick(FlickState& flick, uint32_t endMs, uint32_t flickLimitMs, uint32_t windowMs) {
    flick.inFlick = false;
    if (elapsedMs(flick.startMs, endMs) > flickLimitMs) {
        // Too slow: not a flick, and the earlier flick is forgotten too.
        flick.hasPrevious = false;
        return 0;
    }
    if (flick.hasPrevious && flick.previousDirection == flick.direction &&
        elapsedMs(flick.previousStartMs, flick.startMs) <= windowMs) {
        flick.hasPrevious = false;
        return flick.direction;
    }
    flick.hasPrevious = true;
    flick.previousDirection = flick.direction;
    flick.previousStartMs = flick.startMs;
    return 0;
}

int32_t stepAxisFlick(FlickState& flick, float value, uint32_t nowMs, float startAt, float centre,
                      uint32_t flickLimitMs, uint32_t windowMs) {
    const float magnitude = std::fabs(value);
    if (!flick.armed) {
        // A stick already pushed when the tracker was cleared must come back first.
        if (magnitude < centre) flick.armed = true;
        return 0;
    }
    if (!flick.inFlick) {
        if (magnitude >= startAt) startFlick(flick, value < 0.0f ? -1 : +1, nowMs);
        return 0;
    }
    return magnitude < centre ? completeFlick(flick, nowMs, flickLimitMs, windowMs) : 0;
}

void clearSpinTrackers(ControlState& state) {
    state.spinStick = FlickState{};
    state.spinKeys = KeyFlickState{};
}

void trackSpins(ControlState& state, const TrackerInput& input, const Settings& settings) {
    const Settings::SpinSettings& spin = settings.spin;
    // With spins on the aerial button, schemes 2 and 3 own the spins.
    if (!spin.enabled || (spin.onAerial && settings.input.aerialScheme > 1)) return;
    if (input.onGround || input.cancel) return;
    const uint32_t flickLimitMs = static_cast<uint32_t>(spin.flickMs);
    const uint32_t windowMs = static_cast<uint32_t>(spin.windowMs);
    const int32_t stickSpin =
        stepAxisFlick(state.spinStick, input.stickX, input.timeMs, spin.stick, spin.centre, flickLimitMs, windowMs);
    if (stickSpin != 0) requestSpin(state, input, stickSpin, kSourcePad);
    if (!spin.keyboard) return;
    const int32_t keySpin = stepKeyFlick(state.spinKeys, input, smaller(flickLimitMs, kKeyFlickLimitMs),
                                         smaller(windowMs, kKeyFlickWindowMs));
    if (keySpin != 0) requestSpin(state, input, keySpin, kSourceKeyboard);
}
