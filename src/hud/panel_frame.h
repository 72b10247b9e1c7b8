// The panel's view of a vehicle frame: the PanelView filled from the frame's
// read-only view and the few records of the session that the view does not
// carry (the wing, the ground assists and tricks, the water rescue).
#pragma once

#include <cstdint>

#include "hud/panel_view.h"

struct VehicleFrameView;

struct PanelViewExtras {
    int32_t wingMode = 0;             // WingMode in force (AUTO while disarmed)
    float wingAngleDeg = 0.0f;        // [deg] the wing's current angle
    bool landingAfterDisarm = false;  // the session's disarmed-in-flight flag
    const char* overrideText = nullptr;  // the water rescue's HUD text, else "WALL RIDE", else null
    float downforceG = 0.0f;          // [g] the ground assists' downforce
    bool drifting = false;            // a ground drift runs, or the turn control is held
    bool donut = false;               // a donut runs
    bool turning = false;             // a step turn or a stand turn runs
};

void fillPanelView(PanelView& panel, const VehicleFrameView& view, const PanelViewExtras& extras);
