// What the frame update tells the systems panel each frame: the car's
// systems, its manoeuvre, gas, wing and downforce, and which names the
// controls go by. Filled by the frame update's HUD step, read by the panel
// and the controls line; nothing here reaches the game.
#pragma once

#include <cstdint>

struct PanelView {
    bool armed = false;               // the systems are armed
    bool kidsDrive = false;           // Kids Drive is active and the player drives
    bool chauffeur = false;           // the player is in the car but not driving it
    bool landingAfterDisarm = false;  // switched off in the air, not landed yet
    int32_t mode = 0;                 // FlightMode
    int32_t maneuverPhase = 0;        // ManeuverPhase: 1 flip rotating, 2 levelling, 3 righting
    int32_t flipDirection = 0;        // FlipDirection: 1 roll left, 2 roll right, 3 front, 4 back
    bool airDrift = false;            // [Flight] AirDrift
    bool hoverHeld = false;           // the frame's hover control
    bool inAir = false;               // the car sample's inAir
    bool drifting = false;            // a ground drift runs, or the turn control is held
    bool donut = false;               // a donut runs
    bool spinning = false;            // a flat spin runs
    bool helix = false;               // a helix runs
    float charge = -1.0f;             // jump hold fraction while armed; -1 none or not armed
    bool autoCatchArmed = false;      // the automatic catch is armed
    bool diving = false;              // a dive is active
    bool pullingOut = false;          // a dive pull-out has started
    bool holdHover = false;           // the jump button holds the car hovering
    bool turning = false;             // a step turn or a continuous stand turn runs
    bool exiting = false;             // the exit rule is in progress
    const char* overrideText = nullptr;  // beats the status word (rescue text, "WALL RIDE"); null or "" none
    float downforceG = 0.0f;          // [g] the ground assists' downforce
    int32_t wingMode = 0;             // WingMode: 0 AUTO, 1 DOWN, 2 BRAKE, 3 STOW
    float wingAngle = 0.0f;           // [deg] the wing's current angle
    float gas = 100.0f;               // the gas tank, 0 ... 100
    bool refilling = false;           // the tank ran dry and refills before it may be used
    bool boosting = false;            // a boost is active
    bool crazyDownforce = false;      // [Downforce] Mode is CRAZY
    bool padPrompts = false;          // the controls go by pad names (the input-prompt cache)
    bool switchPlatform = false;      // the Switch platform is in force
    float speedKmh = 0.0f;            // [km/h] 3.6 x the sample's speed
};

inline bool hasOverrideText(const PanelView& view) {
    return view.overrideText != nullptr && view.overrideText[0] != 0;
}
