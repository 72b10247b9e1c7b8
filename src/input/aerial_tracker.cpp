// The aerial schemes ([Pad] Aerial not 0): the pad's aerial button and the
// Trick key, each classified by [Input] AerialScheme.
//   1  hold and push the stick: a trick; hold without a push: an aerial hold
//   2  press with the stick pushed: a trick (a dash on a quick second press);
//      a short press without the stick: a boost tap; steer flicks while held: a spin
//   3  a double press: a spin toward the side steered during the first press
#include "config/settings.h"
#include "input/gesture_trackers.h"

namespace {

constexpr int32_t kNoSide = 2;  // scheme 3: no side was steered during the first press

uint32_t secondsToMs(float seconds) { return static_cast<uint32_t>(seconds * 1000.0f + 0.5f); }

bool spinsOnAerial(const Settings& settings) { return settings.spin.enabled && settings.spin.onAerial; }

uint32_t requestSource(uint32_t eventSource) { return eventSource == kSourceKeyboard ? kSourceKeyboard : kSourcePad; }

// Scheme 1, while held and the gesture is open.
void holdSchemeOne(ControlState& state, AerialState& aerial, const TrackerInput& input, const Settings& settings,
                   uint32_t source) {
    if (!aerial.gestureOpen) return;
    const float steer = input.axes.steer;
    const float lean = input.axes.lean;
    if (largerMagnitude(steer, lean) >= settings.input.doubleTapFlipStick) {
        aerial.gestureOpen = false;
        queueTrickEvent(state, input.timeMs, steer, lean, source);
        return;
    }
    if (elapsedMs(aerial.pressMs, input.timeMs) < static_cast<uint32_t>(settings.input.aerialGestureMs)) return;
    aerial.gestureOpen = false;
    // Hold results only count in the air.
    if (input.onGround) return;
    if (aerial.doublePress) {
        state.pending.aerial.doublePressHold = true;
    } else {
        state.pending.aerial.hold = true;
    }
    state.pending.source = requestSource(source);
}

// Scheme 2, at the press.
void pressSchemeTwo(ControlState& state, AerialState& aerial, const TrackerInput& input, const Settings& settings,
                    uint32_t source) {
    const float steer = input.axes.steer;
    const float lean = input.axes.lean;
    if (largerMagnitude(steer, lean) < settings.input.doubleTapFlipStick) return;
    aerial.stickUsed = true;
    AerialResults& results = state.pending.aerial;
    if (aerial.doublePress) {
        results.dash = true;
        results.dashEndMs = input.timeMs + secondsToMs(settings.boost.dashS);
        results.dashSteer = steer;
        results.dashLean = lean;
        state.pending.source = requestSource(source);
        return;
    }
    // The stick's dominant axis: a roll either way, or a flip by the lean.
    if (std::fabs(steer) >= std::fabs(lean)) {
        queueTrickEvent(state, input.timeMs, steer < 0.0f ? -1.0f : 1.0f, 0.0f, source);
    } else {
        queueTrickEvent(state, input.timeMs, 0.0f, lean, source);
    }
}

// Scheme 2, while held: stick use and steer flicks.
void holdSchemeTwo(ControlState& state, AerialState& aerial, const TrackerInput& input, const Settings& settings,
                   uint32_t source) {
    const float threshold = settings.input.doubleTapFlipStick;
    if (largerMagnitude(input.axes.steer, input.axes.lean) >= threshold) aerial.stickUsed = true;
    if (!spinsOnAerial(settings)) return;
    const int32_t spin = stepAxisFlick(aerial.flick, input.axes.steer, input.timeMs, threshold, settings.spin.centre,
                                       static_cast<uint32_t>(settings.spin.flickMs),
                                       static_cast<uint32_t>(settings.spin.windowMs));
    if (spin == 0) return;
    state.pending.aerial.spin = spin;
    state.pending.aerial.spinFromPair = false;
    state.pending.source = requestSource(source);
}

// Scheme 2, at the release: a short press without the stick is a boost tap.
void releaseSchemeTwo(ControlState& state, AerialState& aerial, const TrackerInput& input, const Settings& settings,
                      uint32_t source) {
    aerial.flick.inFlick = false;
    if (aerial.stickUsed || settings.boost.tapS <= 0.0f) return;
    if (elapsedMs(aerial.pressMs, input.timeMs) >= static_cast<uint32_t>(settings.input.aerialGestureMs)) return;
    state.pending.aerial.boostTap = true;
    state.pending.aerial.boostTapEndMs = input.timeMs + secondsToMs(settings.boost.tapS);
    state.pending.source = requestSource(source);
}

// Scheme 3, at the press: the second press of a pair asks for the spin.
void pressSchemeThree(ControlState& state, AerialState& aerial, const Settings& settings, uint32_t source) {
    if (aerial.pairOpen && aerial.doublePress) {
        aerial.pairOpen = false;
        if (!spinsOnAerial(settings)) return;
        state.pending.aerial.spin = aerial.firstPressSide;
        state.pending.aerial.spinFromPair = true;
        state.pending.source = requestSource(source);
        return;
    }
    aerial.pairOpen = true;
    aerial.firstPressSide = kNoSide;
}

// Scheme 3, while the first press of a pair is held: the first side steered.
void holdSchemeThree(AerialState& aerial, const TrackerInput& input, const Settings& settings) {
    if (!aerial.pairOpen || aerial.firstPressSide != kNoSide) return;
    const float steer = input.axes.steer;
    if (std::fabs(steer) > settings.spin.centre) aerial.firstPressSide = steer < 0.0f ? -1 : +1;
}

void trackAerialSource(ControlState& state, AerialState& aerial, bool held, const TrackerInput& input,
                       const Settings& settings, uint32_t source) {
    const Edge edge = stepEdge(aerial.edge, held);
    const int32_t scheme = settings.input.aerialScheme;
    if (edge == Edge::Press) {
        // On the ground a press counts only with [Input] AerialGround.
        aerial.live = !input.onGround || settings.input.aerialGround;
        if (!aerial.live) return;
        aerial.doublePress = aerial.hasPreviousPress &&
                             elapsedMs(aerial.previousPressMs, input.timeMs) <=
                                 static_cast<uint32_t>(settings.input.doubleTapMs);
        aerial.hasPreviousPress = true;
        aerial.previousPressMs = input.timeMs;
        aerial.pressMs = input.timeMs;
        aerial.gestureOpen = true;
        aerial.stickUsed = false;
        if (scheme == 2) pressSchemeTwo(state, aerial, input, settings, source);
        if (scheme == 3) pressSchemeThree(state, aerial, settings, source);
    }
    if (!aerial.live) return;
    if (edge == Edge::Release) {
        aerial.live = false;
        if (scheme == 2) releaseSchemeTwo(state, aerial, input, settings, source);
        return;
    }
    if (!aerial.edge.down) return;
    if (scheme == 1) holdSchemeOne(state, aerial, input, settings, source);
    if (scheme == 2) holdSchemeTwo(state, aerial, input, settings, source);
    if (scheme == 3) holdSchemeThree(aerial, input, settings);
}

}  // namespace

void clearAerialTrackers(ControlState& state) {
    state.aerialPad = AerialState{};
    state.aerialKey = AerialState{};
}

void trackAerial(ControlState& state, const TrackerInput& input, const Settings& settings) {
    if (settings.pad.aerial == 0 || input.cancel) return;
    trackAerialSource(state, state.aerialPad, inputPad(input, settings.pad.aerial), input, settings, kSourcePadTrick);
    trackAerialSource(state, state.aerialKey, inputKey(input, kKeySlotTrick), input, settings, kSourceKeyboard);
}
