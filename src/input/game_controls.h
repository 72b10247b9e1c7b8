// The game's own controls, read with natives on the script thread for the
// frame's controls and the input log line.
#pragma once

#include <cstdint>

#include "input/control_state.h"
#include "input/frame_input.h"
#include "input/input_log.h"

struct NativeAccess;
struct PlatformServices;
struct Settings;

// GET_CONTROL_VALUE (pad 0) of the six [Controls] axes and IS_CONTROL_PRESSED
// (pad 0) of [Controls] Handbrake. Invalid (all zero) when the natives are
// not ready or the group "controls" is missing. The vehicle update calls it
// only while arming is permitted and [Controls] Source is not 1.
GameControlBlock readGameControlBlock(NativeAccess& natives, bool nativesReady, const Settings& settings);

// GET_CONTROL_VALUE (pad 0) of each id of kInputLogControlIds; false (and
// the values untouched) when the natives are not ready or the group is missing.
bool readInputLogControls(NativeAccess& natives, bool nativesReady, int32_t values[kInputLogControlCount]);

// The input log line step (the vehicle update calls it every frame while
// [Debug] LogInputs is on and the player drives): counts the period down and,
// when the line is due and [Debug] Log is on, reads the controls and logs it.
void stepInputLogLine(FrameInput& frame, const PlatformServices& services, const Settings& settings,
                      NativeAccess& natives, bool nativesReady, float dtS, const ControlState& controls,
                      const FrameControls& frameControls);
