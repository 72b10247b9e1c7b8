// The input log line ([Debug] LogInputs): every 0.5 s of frame time while the
// player drives, one line with the game's control values, the last snapshot
// and the frame's axes:
//
//   IN dt=0.0167 ctl 30=0 31=0 ... 111=0 keys=4 pad=256 lx=0 ly=0 lt=0 rt=0 axes steer=0.00 lean=0.00 thr=0.00 brk=0.00 hover=0
#pragma once

#include <cstdint>

#include "input/control_state.h"
#include "input/frame_input.h"

struct PlatformServices;
struct Settings;
struct TextBuilder;

constexpr int kInputLogControlCount = 10;
// The game control ids the line shows, in order.
inline constexpr int32_t kInputLogControlIds[kInputLogControlCount] = {30, 31, 32, 33, 40, 41, 44, 45, 110, 111};
constexpr float kInputLogPeriodS = 0.5f;  // [s] of frame time between two lines
constexpr uint32_t kInputLogLineCapacity = 320;

// Counts the period down by dt [s]; true when the line is due (the countdown restarts).
bool inputLogLineDue(FrameInput& frame, float dtS);

// The line. controlValues holds GET_CONTROL_VALUE for each id of
// kInputLogControlIds; null prints "-1" for every id (natives not ready or
// group "controls" missing).
void composeInputLogLine(TextBuilder& line, float dtS, const int32_t* controlValues, const ControlState& controls,
                         const FrameControls& frameControls);
