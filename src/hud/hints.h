// The controls hint: explains the car's controls once per car session, as one
// of the game's help texts (a GXT label printed with PRINT_HELP) or, when the
// game lacks the label, as three literal lines drawn by the plug-in. Also
// serves the hint that "hint:show" asks for.
//
// Callers:
//   tick, stopped path and menu-gated ticks   clearHintAndDropPending
//   tick, after the control check             serveHintRequest
//   tick without a car session; panel step    hintUpkeep
//   per-frame vehicle update, hint step       sessionHintStep
//   car session start                         beginSessionHint
//   arming changes, Kids Drive                clearHint
//   "hint:show" command                       requestHint
#pragma once

#include <cstdint>

#include "hud/hud_state.h"

struct NativeAccess;
struct Settings;

// Writes one log line; the HUD calls it only with [Debug] Log on. The
// platform's log slot fits; may be null.
using HudLogFunction = void (*)(const char* text);

enum class HintResult : int32_t {
    Nothing = 0,  // no hint shown
    Gxt = 1,      // the game's help text for the label is shown
    Literal = 2,  // the literal lines are drawn
};

// What the caller knows about the game when a hint is decided.
struct HintConditions {
    bool platformIsSwitch;    // [Platform] Force 2, or 0 on the Switch platform
    bool hintGroupAvailable;  // natives ready and group "hint" available
    bool hudGroupAvailable;   // natives ready and group "hud" available
};

// When a label is remembered and IS_THIS_HELP_MESSAGE_BEING_DISPLAYED(label),
// CLEAR_HELP(); always forgets the label and the literal text and sets the
// hint time left to 0.
void clearHint(HudState& hud, NativeAccess& natives);

// Chooses the hint text by platform (Switch when the caller says so, else pad when
// IS_USING_CONTROLLER, else keyboard) and variant, and shows it as the GXT
// label or the literal lines, as [Hud] HintMode allows. Shows nothing unless
// [Features] Hint is on or `askedFor`.
HintResult decideHint(HudState& hud, NativeAccess& natives, const Settings& settings,
                      const HintConditions& conditions, bool askedFor);

// The tick's view of a frame for the asked-for hint.
struct HintRequestFrame {
    HintConditions conditions;
    bool gated;            // control lost, a menu gates, the menu latch is set or neutral release is pending
    bool kidsDriveActive;  // Kids Drive is on this frame
    // The open car session's hint-pending flag while the player drives its car
    // (GET_DRIVER_OF_CAR); null without a session or from a passenger seat.
    bool* sessionHintPending;
};

// Serves a pending "hint:show" request (nothing happens without one). While
// gated the hint is cleared and the request kept. Otherwise the request is
// taken: refused under Kids Drive without [Rules] KidsFlight, handed to the
// session's next frame while the player drives the car, else decided at once.
void serveHintRequest(HudState& hud, NativeAccess& natives, const Settings& settings,
                      const HintRequestFrame& frame, HudLogFunction log);

// The vehicle update's view of a frame for the once-per-session hint.
struct SessionHintFrame {
    HintConditions conditions;
    bool hudSuppressed;    // the frame is gated or neutral release is pending
    bool driving;          // the player drives the car
    bool carSampled;       // the car sample was taken this frame
    bool kidsDriveActive;  // Kids Drive is on this frame
};

// The once-per-session hint decision. On a suppressed frame the current hint
// is cleared and the decision waits. Otherwise, while `sessionHintPending`,
// the player drives and the car was sampled, the hint is decided once (as
// asked for when "hint:show" handed it over) and the outcome logged.
void sessionHintStep(HudState& hud, NativeAccess& natives, const Settings& settings,
                     const SessionHintFrame& frame, bool& sessionHintPending, HudLogFunction log);

// Counts the hint time down by `dt` [s] and clears the hint when it runs out
// (or has run out with a hint still remembered). While it lasts and a literal
// hint is remembered, draws its three lines when `draw` is true.
void hintUpkeep(HudState& hud, NativeAccess& natives, const Settings& settings, float dt, bool draw);

// Clears a hint the plug-in is showing and drops the pending once-per-session
// decision (`sessionHintPending` may be null without a session).
void clearHintAndDropPending(HudState& hud, NativeAccess& natives, bool* sessionHintPending);

// A new car session: its hint is still to be decided, not on request.
inline void beginSessionHint(HudState& hud, bool& sessionHintPending) {
    sessionHintPending = true;
    hud.hintAskedFor = false;
}

// "hint:show": the tick serves the request at its next running tick.
inline void requestHint(HudState& hud) { hud.hintRequested = true; }
