/*
 * Turns the queued and synchronous input samples of one frame into the record the vehicle update
 * acts on. runFrameInputStep drains the queue into the frame's batch and notes activity and the
 * exit input. It then resets the trackers when gated, feeds them one replay snapshot, or feeds
 * them the batch followed by the frame sample. takeFrameControls has to come after it: it moves
 * the pending record out and adds axes, charge and look-up climb from the tracker state just
 * advanced.
 */
#include "input/frame_input.h"

#include <cmath>

#include "config/settings.h"
#include "base/platform_services.h"
#include "input/input_axes.h"
#include "input/input_texts.h"

namespace {

// A game control moving less than this leaves the axis to the plug-in's own input.
constexpr float kGameAxisOverride = 0.02f;

// Drained samples; none while the poller idles, and never more than the batch holds.
int32_t drainBatch(FrameInput& frame, const PlatformServices& services, const Settings& settings) {
    // Zeroed before the early return, so a platform without a drain function leaves an empty batch
    // and not the previous frame's samples.
    frame.batchCount = 0;
    if (services.drainInputSamples == nullptr) return 0;
    int32_t count = services.drainInputSamples(frame.batch, kInputBatchCapacity);
    // The queue is drained before this test, so with polling off its leftovers are thrown away
    // instead of reaching the trackers later.
    if (settings.input.pollMs <= 0 || count < 0) count = 0;
    if (count > kInputBatchCapacity) count = kInputBatchCapacity;
    frame.batchCount = count;
    return count;
}

bool takeFrameSample(const PlatformServices& services, const Settings& settings, InputSnapshot* out) {
    *out = InputSnapshot{};
    // False when the service is missing or returns 0; callers then keep the sample out of the
    // activity test and the trackers.
    return services.sampleInputNow != nullptr && services.sampleInputNow(out, &settings) != 0;
}

bool isBlockActive(const GameControlBlock& block, const Settings& settings) {
    // A block that was not read counts as idle, whatever its fields hold.
    if (!block.valid) return false;
    if (block.handbrake) return true;
    const float deadzone = settings.controls.deadzone;
    const int32_t values[] = {block.steerLeft, block.steerRight, block.leanForward,
                              block.leanBack,  block.throttle,   block.brake};
    for (const int32_t value : values) {
        if (normaliseGameControl(value, deadzone) > 0.0f) return true;
    }
    return false;
}

// The pad's button bits count only while padValid is set; the key is tested either way.
bool holdsExit(const InputSnapshot& sample) {
    return keyHeld(sample, kKeySlotExit) || (sample.padValid != 0 && (sample.buttons & kPadY) != 0);
}

// 3. Activity and 4. exit held over the drained samples and the frame sample.
void scanSamples(FrameInput& frame, const InputSnapshot* frameSample, const Settings& settings,
                 const GameControlBlock& block) {
    frame.active = isBlockActive(block, settings);
    frame.exitHeld = false;
    for (int32_t i = 0; i < frame.batchCount; ++i) {
        frame.active = frame.active || isActiveSample(frame.batch[i], settings);
        // One sample is enough, so a press that began and ended between two frames is still seen
        // through the batch.
        frame.exitHeld = frame.exitHeld || holdsExit(frame.batch[i]);
    }
    if (frameSample == nullptr) return;
    frame.active = frame.active || isActiveSample(*frameSample, settings);
    frame.exitHeld = frame.exitHeld || holdsExit(*frameSample);
}

// Joins two one-sided controls into a signed axis: 0.75 against 0.25 after the deadzone gives 0.5,
// and equal values cancel to 0.
float gameAxis(int32_t positive, int32_t negative, float deadzone) {
    return normaliseGameControl(positive, deadzone) - normaliseGameControl(negative, deadzone);
}

// The choice is all or nothing, without blending: a game value of 0.01 yields the own value, while
// 0.5 wins even over an own value of 1.
float preferGame(float gameValue, float ownValue) {
    return std::fabs(gameValue) > kGameAxisOverride ? gameValue : ownValue;
}

}  // namespace

void runFrameInputStep(ControlState& controls, FrameInput& frame, const PlatformServices& services,
                       const Settings& settings, uint32_t frameTimeMs, const GameControlBlock& block,
                       const FrameInputGates& gates, bool& neutralReleaseRequired, const ReplayHook* replay) {
    // 1. The queued samples.
    drainBatch(frame, services, settings);
    // 2. One synchronous sample.
    InputSnapshot frameSample;
    // Taken after the drain and fed after the batch, so that the trackers see it last.
    const bool haveFrameSample = takeFrameSample(services, settings, &frameSample);
    // 3. Activity. 4. Exit held.
    scanSamples(frame, haveFrameSample ? &frameSample : nullptr, settings, block);
    // 5. Gated: nothing reaches the trackers; neutral release clears on the
    //    first quiet frame once no menu is open.
    if (gates.gated) {
        if (replay != nullptr && replay->abort != nullptr) replay->abort(replay->context, kReplayAbortGated);
        resetControls(controls);
        frame.batchCount = 0;
        // Without a frame sample a quiet frame is not proven, so the flag stays set. Clearing it
        // does not open the current frame, which still feeds nothing.
        if (!gates.menuGatesTick && !frame.active && haveFrameSample) neutralReleaseRequired = false;
        return;
    }
    // 6. A replay may take the frame over; else the samples in time order.
    InputSnapshot synthetic = {};
    // A takeover keeps the real samples from the trackers, but activity and exit held were already
    // scanned from them, so the player can still be seen asking to leave.
    if (replay != nullptr && replay->offerFrame != nullptr &&
        replay->offerFrame(replay->context, frameTimeMs, &synthetic)) {
        synthetic.timeMs = frameTimeMs;
        feedControlSnapshot(controls, synthetic, settings);
        return;
    }
    for (int32_t i = 0; i < frame.batchCount; ++i) feedControlSnapshot(controls, frame.batch[i], settings);
    if (!haveFrameSample) return;
    frameSample.timeMs = frameTimeMs;
    feedControlSnapshot(controls, frameSample, settings);
}

void mergeFrameAxes(const InputSnapshot* last, const Settings& settings, const GameControlBlock& block,
                    FrameControls& controls) {
    const InputAxes own = last != nullptr ? axesFromSnapshot(*last, settings) : InputAxes{};
    const float deadzone = settings.controls.deadzone;
    InputAxes game = {};
    if (block.valid) {
        game.steer = gameAxis(block.steerRight, block.steerLeft, deadzone);
        game.lean = gameAxis(block.leanForward, block.leanBack, deadzone);
        game.throttle = normaliseGameControl(block.throttle, deadzone);
        game.brake = normaliseGameControl(block.brake, deadzone);
        game.hover = block.handbrake;
    }
    InputAxes merged = own;
    // Source 0 has no fallback: an invalid block leaves every axis at 0 and hover off.
    if (settings.controls.source == 0) {
        merged = game;
    } else if (settings.controls.source != 1) {
        // Each axis is chosen by itself, so steering may come from the game while throttle comes
        // from the own input. An invalid block is all zero here and leaves the own values
        // standing.
        merged.steer = preferGame(game.steer, own.steer);
        merged.lean = preferGame(game.lean, own.lean);
        merged.throttle = preferGame(game.throttle, own.throttle);
        merged.brake = preferGame(game.brake, own.brake);
        merged.hover = game.hover || own.hover;
    }
    controls.steer = merged.steer;
    controls.lean = merged.lean;
    controls.throttle = merged.throttle;
    controls.brake = merged.brake;
    controls.hover = merged.hover;
}

namespace {

// (now - press) / [Hop] ChargeMs of the Skyvette-button press under way (the
// longer one when both sources are held); -1 when none or charging is off.
float chargeFraction(const ControlState& controls, const Settings& settings) {
    if (settings.hop.chargeMs < 1) return -1.0f;
    // Starting at -1 tells no press from a press that began at the last snapshot, which has a
    // charge of 0.
    int32_t heldMs = -1;
    const ButtonState* buttons[] = {&controls.buttonKey, &controls.buttonPad};
    for (const ButtonState* button : buttons) {
        if (!button->edge.down || button->consumed) continue;
        // The unsigned difference survives the wrap of the millisecond counter: a press at
        // 4294967290 and a last time of 10 give 16. A press later than the last time turns
        // negative and is clamped to 0.
        const int32_t since = static_cast<int32_t>(controls.lastTimeMs - button->pressMs);
        const int32_t clamped = since > 0 ? since : 0;
        if (clamped > heldMs) heldMs = clamped;
    }
    if (heldMs < 0) return -1.0f;
    const float fraction = static_cast<float>(heldMs) / static_cast<float>(settings.hop.chargeMs);
    // With a ChargeMs of 400, 100 ms gives 0.25 and 600 ms is capped at 1.
    return fraction > 1.0f ? 1.0f : fraction;
}

bool lookUpClimb(const ControlState& controls, const Settings& settings) {
    if (!settings.flight.lookUpClimb || !controls.hasLast || controls.last.padValid == 0) return false;
    // Compares the raw stick value, without a deadzone: a LookUpMin of 0.5 needs at least 16384.
    return static_cast<float>(controls.last.rightY) >= 32767.0f * settings.flight.lookUpMin;
}

}  // namespace

void takeFrameControls(ControlState& controls, const Settings& settings, const GameControlBlock& block,
                       FrameControls* out) {
    // Must run before the copy, because it marks the events inside the pending record.
    markButtonDoubleTaps(controls, settings);
    FrameControls taken = controls.pending;
    // Only the output is emptied; the trackers keep their state, so a press can span several
    // frames.
    controls.pending = FrameControls{};
    mergeFrameAxes(controls.hasLast ? &controls.last : nullptr, settings, block, taken);
    taken.lookUpClimb = lookUpClimb(controls, settings);
    taken.charge = chargeFraction(controls, settings);
    if (out != nullptr) *out = taken;
}

void runNeutralReleaseWait(ControlState& controls, FrameInput& frame, const PlatformServices& services,
                           const Settings& settings, bool menuGatesTick, bool& neutralReleaseRequired) {
    // Returns before the queue is touched, so the flag, the trackers and the samples all stay as
    // they are.
    if (menuGatesTick) return;
    InputSnapshot sample;
    // A sample that could not be taken counts as neutral, which leaves the decision to the queued
    // ones.
    bool neutral = !(takeFrameSample(services, settings, &sample) && isActiveSample(sample, settings));
    const int32_t count = drainBatch(frame, services, settings);
    for (int32_t i = 0; i < count; ++i) neutral = neutral && !isActiveSample(frame.batch[i], settings);
    frame.batchCount = 0;
    if (neutral) neutralReleaseRequired = false;
    resetControls(controls);
}

// The batch serves only as scratch space here; its count is zeroed so that nobody takes the
// dropped samples for this frame's input.
void discardInputSamples(FrameInput& frame, const PlatformServices& services) {
    if (services.drainInputSamples != nullptr) services.drainInputSamples(frame.batch, kInputBatchCapacity);
    frame.batchCount = 0;
}
