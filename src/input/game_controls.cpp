/*
 * Reads the game's own controls through natives for two users: the block that is merged into the
 * frame's axes, and the values printed in the input log line. Both reads pass the same
 * availability check before their first native call.
 */
#include "input/game_controls.h"

#include "config/settings.h"
#include "base/platform_services.h"
#include "natives/native_call.h"
#include "base/text.h"

namespace {

constexpr int32_t kGamePad = 0;  // the game's controls are read for pad 0

bool controlsAvailable(const NativeAccess& natives, bool nativesReady) {
    return nativesReady && isGroupAvailable(natives, FeatureGroup::Controls);
}

int32_t controlValue(NativeAccess& natives, int32_t control) {
    return callNative<MainNative::GET_CONTROL_VALUE>(natives, kGamePad, control);
}

}  // namespace

GameControlBlock readGameControlBlock(NativeAccess& natives, bool nativesReady, const Settings& settings) {
    GameControlBlock block = {};
    // The zeroed block goes back with valid still false, which the frame input step treats as
    // idle.
    if (!controlsAvailable(natives, nativesReady)) return block;
    const Settings::ControlsSettings& controls = settings.controls;
    // The ids come from the settings, and the values stay raw; the deadzone is applied where the
    // block is used.
    block.steerLeft = controlValue(natives, controls.steerLeft);
    block.steerRight = controlValue(natives, controls.steerRight);
    block.leanForward = controlValue(natives, controls.leanForward);
    block.leanBack = controlValue(natives, controls.leanBack);
    block.throttle = controlValue(natives, controls.throttle);
    block.brake = controlValue(natives, controls.brake);
    block.handbrake = callNative<MainNative::IS_CONTROL_PRESSED>(natives, kGamePad, controls.handbrake);
    block.valid = true;
    return block;
}

bool readInputLogControls(NativeAccess& natives, bool nativesReady, int32_t values[kInputLogControlCount]) {
    if (!controlsAvailable(natives, nativesReady)) return false;
    for (int i = 0; i < kInputLogControlCount; ++i) values[i] = controlValue(natives, kInputLogControlIds[i]);
    return true;
}

void stepInputLogLine(FrameInput& frame, const PlatformServices& services, const Settings& settings,
                      NativeAccess& natives, bool nativesReady, float dtS, const ControlState& controls,
                      const FrameControls& frameControls) {
    // Comes before the log test so that the countdown also runs while logging is off. Natives are
    // called only for a line that will be written.
    if (!inputLogLineDue(frame, dtS)) return;
    if (!settings.debug.log || services.log == nullptr) return;
    int32_t values[kInputLogControlCount] = {};
    const bool haveValues = readInputLogControls(natives, nativesReady, values);
    char text[kInputLogLineCapacity];
    TextBuilder line(text, sizeof text);
    // Null tells the composer that nothing was read, so the zeros in the array are not passed off
    // as readings.
    composeInputLogLine(line, dtS, haveValues ? values : nullptr, controls, frameControls);
    services.log(line.c_str());
}
