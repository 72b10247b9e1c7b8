/*
 * Turns the car's state and the settings into a short list of control hints, and such a list into
 * one line of text. buildControlHints tests its rules in a fixed order and the first that fits
 * fills the list, so special states such as Kids Drive or a disarmed car hide the normal driving
 * and flying hints. When none of them applies, the aerial settings pick one of four scheme
 * functions, which then choose by mode and by ground or air. They append through HintWriter and
 * name keys through one GlyphSet. The hints hold pointers to string constants, which lets lists be
 * compared by address and outlive the call that built them.
 */
#include "hud/controls_line.h"

#include "base/text.h"
#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "hud/panel_view.h"

namespace {

// The key and button names of each role, by platform.
struct GlyphSet {
    // The tables below fill these fields by position, so a new or moved field has to change in all
    // three of them.
    const char* main;     // the Skyvette button
    const char* action;   // boost, flip
    const char* wing;
    const char* stick;
    const char* descend;
    const char* climb;
    const char* turn;     // drift, catch
    const char* trick;
    const char* arm;
};

constexpr GlyphSet kKeyboardGlyphs = {"E", "R", "U", "A/D", "S", "W", "SPACE", "Q", "K"};
// The empty wing name is never shown, because each WING hint is added only for the keyboard. Turn
// and trick share RB here, while the keyboard has SPACE and Q.
constexpr GlyphSet kPadGlyphs = {"LB", "A", "", "LS", "LT", "RT", "RB", "RB", "R3"};
constexpr GlyphSet kSwitchGlyphs = {"L", "B", "", "LS", "ZL", "ZR", "R", "R", "RS"};

const GlyphSet& glyphsFor(ControlPlatform platform) {
    switch (platform) {
        case ControlPlatform::Pad: return kPadGlyphs;
        case ControlPlatform::Switch: return kSwitchGlyphs;
        // Breaks out to the final return, so a value outside the enum gets the keyboard names too.
        case ControlPlatform::Keyboard: break;
    }
    return kKeyboardGlyphs;
}

constexpr const char* kEntrySeparator = "   ";
constexpr float kMpsToKmh = 3.6f;

// Appends to a list owned by the caller. It does not reset the count, so the list has to be
// emptied before the first entry.
struct HintWriter {
    ControlHintList& list;

    void add(const char* glyph1, const char* glyph2, char separator, bool hold, const char* action) {
        // Keeps the write below inside the array. The fullest branches at present add four
        // entries, so one more still fits, and later ones would vanish silently.
        if (list.count >= kMaxControlHints) return;
        ControlHint& hint = list.entries[list.count++];
        hint.glyph1 = glyph1;
        hint.glyph2 = glyph2;
        // The count follows from glyph2 alone. All six fields are written, so nothing stays behind
        // from an earlier use of the slot.
        hint.glyphCount = glyph2 != nullptr ? 2 : 1;
        hint.separator = separator;
        hint.hold = hold;
        hint.action = action;
    }
    void one(const char* glyph, const char* action, bool hold = false) { add(glyph, nullptr, ' ', hold, action); }
    // Passes the same pointer as both names with a blank between them, which reads as a double
    // tap: "E E".
    void twice(const char* glyph, const char* action) { add(glyph, glyph, ' ', false, action); }
    void pair(const char* a, char separator, const char* b, const char* action, bool hold = false) {
        add(a, b, separator, hold, action);
    }
};

// A hop counts as off the ground even while inAir is false, so the air hints show from its start.
// The callers test flight and landing first, so this only separates the remaining modes.
bool isGround(const PanelView& view) { return !view.inAir && view.mode != kModeHop; }

// A drift or spin of the car on the ground by turning in place: "AA" / "DD" on
// the keyboard, the stick twice on a pad.
void spinEntry(HintWriter& out, const GlyphSet& g, bool keyboard) {
    if (keyboard) {
        out.pair("AA", '/', "DD", "SPIN");
    } else {
        out.twice(g.stick, "SPIN");
    }
}

// Rule 8: the aerial button with scheme 1.
void aerialSchemeOne(HintWriter& out, const PanelView& view, const Settings& settings, const GlyphSet& g,
                     bool keyboard, bool spiral, bool spin) {
    if (view.mode == kModeFlight) {
        out.one(g.main, "CLIMB");
        out.one(g.action, "FLIP");
        // FLIP and BOOST share one button here: a tap flips and a hold boosts.
        out.one(g.action, "BOOST", true);
        out.twice(g.trick, "DROP");
    } else if (view.mode == kModeLanding) {
        out.one(g.climb, "DRIVE OFF");
        out.twice(g.main, "FLY");
    } else if (!isGround(view)) {
        out.twice(g.main, "HOVER");
        out.one(g.action, "FLIP");
        out.one(g.action, "BOOST", true);
        if (spiral) out.twice(g.action, "SPIRAL");
    } else {
        out.one(g.main, "HOP");
        out.twice(g.main, "FLY");
        out.one(g.turn, "DRIFT");
        // The fourth ground slot holds one entry at most: kick-flips win over the spin, and the
        // keyboard's WING shows only when neither applies.
        if (settings.input.groundRBTricks) {
            out.twice(g.trick, "KICKFLIP");
        } else if (spin && !settings.spin.requireRB) {
            spinEntry(out, g, keyboard);
        } else if (keyboard) {
            out.one(g.wing, "WING");
        }
    }
}

// Rule 9: the aerial button with scheme 2, or 3 without [Flight] LBClimb.
void aerialSchemeTwo(HintWriter& out, const PanelView& view, const Settings& settings, const GlyphSet& g,
                     bool keyboard, bool spiral, bool spin) {
    // The keyboard gets the word AIM rather than its stick name "A/D" for flips; the ground spin
    // further down does use "A/D".
    const char* aim = keyboard ? "AIM" : g.stick;
    if (view.mode == kModeFlight) {
        out.pair(g.main, '/', g.descend, "UP/DOWN");
        out.pair(g.action, '+', aim, "FLIP");
        // Shown as a tap, unlike in scheme 1, since the flip here is the button together with a
        // direction.
        out.one(g.action, "BOOST");
        out.twice(g.trick, "DROP");
    } else if (view.mode == kModeLanding) {
        out.one(g.climb, "DRIVE OFF");
        out.twice(g.main, "FLY");
    } else if (!isGround(view)) {
        out.twice(g.main, "HOVER");
        out.pair(g.action, '+', aim, "FLIP");
        out.one(g.action, "BOOST");
        if (spiral) out.twice(g.action, "SPIRAL");
    } else {
        out.one(g.main, "HOP");
        out.twice(g.main, "FLY");
        out.one(g.turn, "DRIFT");
        const bool aerialGround = settings.input.aerialGround;
        if (settings.input.groundRBTricks) {
            out.twice(g.trick, "KICKFLIP");
        } else if (aerialGround) {
            if (spin && settings.spin.onAerial) {
                out.pair(g.action, '+', keyboard ? "A/D" : g.stick, "SPIN");
            } else {
                out.one(g.action, "BOOST");
            }
        } else if (keyboard) {
            out.one(g.wing, "WING");
        }
    }
}

// Rule 10: the aerial button with scheme 3 and [Flight] LBClimb.
void aerialSchemeThree(HintWriter& out, const PanelView& view, const Settings& settings, const GlyphSet& g,
                       bool spin) {
    if (view.mode == kModeFlight) {
        // With holdHover letting go of the main button is what drops the car, so the double-tap
        // DROP and the UP/DOWN pair are left out.
        if (view.holdHover) {
            out.one(g.main, "LET GO: DROP");
        } else {
            out.pair(g.main, '/', g.descend, "UP/DOWN", true);
            out.twice(g.main, "DROP");
        }
        out.one(g.action, "BOOST", true);
        out.one(g.trick, "TRICKS", true);
    } else if (view.mode == kModeLanding) {
        out.one(g.climb, "DRIVE OFF");
        out.twice(g.main, "HOVER");
    } else if (!isGround(view)) {
        out.twice(g.main, "HOVER");
        out.one(g.action, "BOOST", true);
        out.one(g.trick, "TRICKS", true);
        if (spin) out.twice(g.action, "180");
    } else {
        out.one(g.main, "JUMP");
        out.twice(g.main, "HOVER");
        // The speed setting is scaled by 3.6 to match speedKmh: a setting of 2 gives 7.2, so 5
        // km/h shows TURN and 8 km/h shows DRIFT. A standTurnDeg of 0 always gives DRIFT.
        const bool standing = view.speedKmh < kMpsToKmh * settings.drift.standstillSpeed &&
                              settings.drift.standTurnDeg > 0.0f;
        out.one(g.turn, standing ? "TURN" : "DRIFT", true);
        if (spin && settings.spin.onAerial) {
            // With the spin on this button but aerialGround off, the slot stays empty; the BOOST
            // branch is not tried.
            if (settings.input.aerialGround) out.twice(g.action, "180");
        } else if (settings.input.aerialGround) {
            out.one(g.action, "BOOST", true);
        }
    }
}

// Rule 11: no aerial scheme in use.
void plainScheme(HintWriter& out, const PanelView& view, const Settings& settings, const GlyphSet& g,
                 bool keyboard, bool spin) {
    const char* rot = view.airDrift ? "DRIFT" : "ROTATE";
    // The label and the way of pressing change together: DRIFT is a tap, ROTATE a hold.
    const bool rotHeld = !view.airDrift;
    if (view.mode == kModeFlight) {
        out.pair(g.climb, '/', g.descend, "UP/DOWN");
        out.one(g.trick, rot, rotHeld);
        out.twice(g.trick, "TRICK");
        out.twice(g.main, "DROP");
    } else if (view.mode == kModeLanding) {
        out.one(g.climb, "DRIVE OFF");
        out.twice(g.main, "FLY");
    } else if (!isGround(view)) {
        out.twice(g.main, "HOVER");
        out.twice(g.trick, "TRICK");
        out.one(g.main, "BOOST", true);
        out.one(g.trick, rot, rotHeld);
    } else {
        out.one(g.main, settings.hop.catchHover ? "HOP / HOVER" : "HOP");
        out.twice(g.main, "FLY");
        out.one(g.turn, "DRIFT");
        if (spin) {
            spinEntry(out, g, keyboard);
        } else if (keyboard) {
            out.one(g.wing, "WING");
        }
    }
}

}  // namespace

// The Switch flag is tested first, so it wins even when padPrompts is set as well.
ControlPlatform controlPlatform(const PanelView& view) {
    if (view.switchPlatform) return ControlPlatform::Switch;
    return view.padPrompts ? ControlPlatform::Pad : ControlPlatform::Keyboard;
}

void buildControlHints(const PanelView& view, const Settings& settings, ControlHintList& list) {
    // Comes before any return, so a reused list ends up empty when a rule shows nothing.
    list.count = 0;
    HintWriter out{list};
    const ControlPlatform platform = controlPlatform(view);
    const GlyphSet& g = glyphsFor(platform);
    const bool keyboard = platform == ControlPlatform::Keyboard;
    const bool aerial = settings.pad.aerial != 0;
    const bool spiral = aerial && settings.helix.enabled;
    const bool spin = settings.spin.enabled;

    // 1.
    if (view.chauffeur || view.exiting) return;
    // 2.
    if (view.kidsDrive) {
        // Tested ahead of the general disarmed rule: a disarmed car in Kids Drive shows no hints,
        // not even SYSTEMS ON.
        if (!view.armed) return;
        // The main button is named for climbing only when lbClimb is on and rtInAir is off;
        // otherwise the climb control is. The HEIGHT hint of rule 7 makes the same choice.
        if (settings.flight.lbClimb && !settings.flight.rtInAir) {
            out.twice(g.main, "HOVER");
            out.one(g.main, "CLIMB", true);
        } else {
            out.twice(g.main, "FLY");
            out.one(g.climb, "CLIMB");
        }
        out.one(g.descend, "DESCEND");
        return;
    }
    // 3.
    if (!view.armed) {
        if (keyboard) {
            out.one(g.arm, "SYSTEMS ON");
        } else {
            out.pair(g.main, '+', g.arm, "SYSTEMS ON", true);
        }
        return;
    }
    // 4.
    if (hasOverrideText(view)) {
        out.twice(g.main, "TAKE FLIGHT");
        return;
    }
    // 5.
    if (view.helix) {
        out.one(g.action, "RELEASE: FREE FALL");
        return;
    }
    // 6.
    if (view.mode == kModeFreefall || view.mode == kModeCatch) {
        out.one(g.turn, "CATCH", true);
        out.twice(g.main, settings.input.airLB ? "HOVER" : "FLY");
        if (settings.flight.rtKeepsFlying && settings.flight.rtInAir) out.one(g.climb, "FLY ON");
        return;
    }
    // 7.
    if (view.maneuverPhase == kManeuverFlip || view.maneuverPhase == kManeuverLevel) {
        if (keyboard) {
            out.one(g.trick, "+ AIM TAKE OVER", true);
            out.one(g.turn, "LEVEL");
        } else {
            out.one(g.trick, "+ STICK TAKE OVER", true);
        }
        if (settings.flight.lbClimb && !settings.flight.rtInAir) {
            out.pair(g.main, '/', g.descend, "HEIGHT", true);
        } else {
            out.pair(g.climb, '/', g.descend, "HEIGHT");
        }
        return;
    }
    // 8. to 10.
    const int32_t scheme = settings.input.aerialScheme;
    // Both settings are needed. If either is off, or the scheme is not 1, 2 or 3, control falls
    // through to the plain hints.
    if (settings.input.airLB && aerial) {
        if (scheme == 1) {
            aerialSchemeOne(out, view, settings, g, keyboard, spiral, spin);
            return;
        }
        // Scheme 3 without lbClimb takes the scheme 2 hints, so the test for 3 below is reached
        // only with lbClimb on.
        if (scheme == 2 || (scheme == 3 && !settings.flight.lbClimb)) {
            aerialSchemeTwo(out, view, settings, g, keyboard, spiral, spin);
            return;
        }
        if (scheme == 3) {
            aerialSchemeThree(out, view, settings, g, spin);
            return;
        }
    }
    // 11.
    plainScheme(out, view, settings, g, keyboard, spin);
}

bool sameControlHints(const ControlHintList& a, const ControlHintList& b) {
    if (a.count != b.count) return false;
    for (int32_t i = 0; i < a.count && i < kMaxControlHints; ++i) {
        const ControlHint& x = a.entries[i];
        const ControlHint& y = b.entries[i];
        // Compares addresses, not characters. Equal wording from two separate literals may
        // therefore count as different, and a text built at run time in a reused buffer could
        // change unnoticed.
        if (x.glyph1 != y.glyph1 || x.glyph2 != y.glyph2 || x.glyphCount != y.glyphCount ||
            x.separator != y.separator || x.hold != y.hold || x.action != y.action) {
            return false;
        }
    }
    return true;
}

const char* composeControlsLine(const ControlHintList& list, char* buffer, uint32_t size) {
    // The one case where the result is not the caller's buffer: a constant empty string comes back
    // instead.
    if (buffer == nullptr || size == 0) return "";
    TextBuilder line(buffer, size);
    for (int32_t i = 0; i < list.count; ++i) {
        const ControlHint& hint = list.entries[i];
        if (i > 0) line.append(kEntrySeparator);
        if (hint.hold) line.append("HOLD ");
        line.append(hint.glyph1);
        if (hint.glyphCount == 2) {
            if (hint.separator == ' ') {
                line.appendChar(' ');
            } else {
                // Builds the joint as a terminated string: '+' becomes " + ", so the pad's arming
                // hint reads "HOLD LB + R3 SYSTEMS ON".
                char joint[4] = {' ', hint.separator, ' ', 0};
                line.append(joint);
            }
            line.append(hint.glyph2);
        }
        line.appendChar(' ');
        line.append(hint.action);
    }
    return buffer;
}

const char* composeControlsLine(const PanelView& view, const Settings& settings, char* buffer, uint32_t size) {
    // The list can be local because the line is copied into the buffer before it goes away.
    ControlHintList list;
    buildControlHints(view, settings, list);
    return composeControlsLine(list, buffer, size);
}
