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
    const char* rescueText = nullptr; // the water rescue's HUD text while a rescue runs; null or "" none
    bool wallRiding = false;          // the ground assists hold the car on a wall
    float downforceG = 0.0f;          // [g] the ground assists' downforce
    bool drifting = false;            // a ground drift or pivot runs
    bool donut = false;               // a donut runs
    bool turning = false;             // a step turn or a stand turn runs
};

// The status text that beats the others: the rescue's text, else "WALL RIDE"
// while the car rides a wall. A drift also shows while the turn control
// (the frame's hover: handbrake, RB, the hover key) is held on the ground.
void fillPanelView(PanelView& panel, const VehicleFrameView& view, const PanelViewExtras& extras);
