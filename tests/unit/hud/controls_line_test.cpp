// The controls line: the entries each situation gets on each platform, as
// the TEXT style composes them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "hud/controls_line.h"
#include "hud/panel_view.h"

namespace {

// The platform decides how each control is spelled in the line. The same double press that flies
// reads E E on the keyboard, LB LB on a pad and L L on the Switch.
enum class Platform { Keyboard, Pad, Switch };

// Gives each case an armed car, so the systems-off lines appear only when a case disarms it.
// Keyboard has no flag of its own: it is what remains when padPrompts and switchPlatform are both
// false.
PanelView viewOn(Platform platform) {
    PanelView view;
    view.armed = true;
    view.charge = -1.0f;
    view.padPrompts = platform == Platform::Pad;
    view.switchPlatform = platform == Platform::Switch;
    return view;
}

// Switches off the options that would add or rename entries, so a row shows only what its own
// setUp turns on. Settings not named here keep their defaults, so changing a default elsewhere can
// still alter an expected line.
Settings plainSettings() {
    Settings s;
    s.pad.aerial = 0;
    s.hop.catchHover = false;
    s.spin.enabled = false;
    s.input.airLB = false;
    return s;
}

// One row of the table. setUp runs after viewOn and plainSettings have filled the objects, so it
// has to state only the differences from an armed car on the ground.
struct LineCase {
    const char* name;
    Platform platform;
    std::function<void(PanelView&, Settings&)> setUp;
    // The whole text, with three spaces between entries. An empty string means the situation shows
    // no entries.
    const char* line;
};

void disarm(PanelView& v, Settings&) { v.armed = false; }
void onGround(PanelView&, Settings&) {}
void onGroundWithSpin(PanelView&, Settings& s) { s.spin.enabled = true; }
// Sets the mode and inAir together. Lambdas that need flight plus another option call this and add
// their own change before or after it.
void inFlight(PanelView& v, Settings&) { v.mode = kModeFlight; v.inAir = true; }
void kidsDrive(PanelView& v, Settings&) { v.kidsDrive = true; }
// Expects an empty line and not the SYSTEMS ON entry, which pins that Kids Drive is decided before
// the disarmed state.
void kidsDriveOff(PanelView& v, Settings&) { v.kidsDrive = true; v.armed = false; }
// Shared start for the three scheme 3 rows. The later two call it and then undo parts: one clears
// holdHover to get plain flight, the other puts the car back on the ground.
void aerialHoldHover(PanelView& v, Settings& s) {
    s.input.airLB = true;
    s.pad.aerial = 1;
    s.input.aerialScheme = 3;
    s.flight.lbClimb = true;
    v.mode = kModeFlight;
    v.inAir = true;
    v.holdHover = true;
}

// Rows compare complete lines, so a wrong order, a missing entry or changed spacing fails as
// surely as a wrong word. A new situation needs its own row for each platform where its entries
// differ.
const LineCase kLines[] = {
    {"systems off, keyboard", Platform::Keyboard, disarm, "K SYSTEMS ON"},
    {"systems off, pad", Platform::Pad, disarm, "HOLD LB + R3 SYSTEMS ON"},
    {"systems off, Switch", Platform::Switch, disarm, "HOLD L + RS SYSTEMS ON"},
    {"ground, keyboard", Platform::Keyboard, onGround, "E HOP   E E FLY   SPACE DRIFT   U WING"},
    {"ground, pad (no wing key)", Platform::Pad, onGround, "LB HOP   LB LB FLY   RB DRIFT"},
    {"ground with spins, keyboard", Platform::Keyboard, onGroundWithSpin,
     "E HOP   E E FLY   SPACE DRIFT   AA / DD SPIN"},
    {"ground with spins, Switch", Platform::Switch, onGroundWithSpin, "L HOP   L L FLY   R DRIFT   LS LS SPIN"},
    {"ground, catch to hover", Platform::Keyboard, [](PanelView&, Settings& s) { s.hop.catchHover = true; },
     "E HOP / HOVER   E E FLY   SPACE DRIFT   U WING"},
    {"flight, keyboard", Platform::Keyboard, inFlight, "W / S UP/DOWN   HOLD Q ROTATE   Q Q TRICK   E E DROP"},
    {"flight, pad", Platform::Pad, inFlight, "RT / LT UP/DOWN   HOLD RB ROTATE   RB RB TRICK   LB LB DROP"},
    {"flight with air drift, Switch", Platform::Switch,
     [](PanelView& v, Settings& s) { inFlight(v, s); v.airDrift = true; },
     "ZR / ZL UP/DOWN   R DRIFT   R R TRICK   L L DROP"},
    {"in the air after a hop", Platform::Keyboard,
     [](PanelView& v, Settings&) { v.mode = kModeHop; v.inAir = true; },
     "E E HOVER   Q Q TRICK   HOLD E BOOST   HOLD Q ROTATE"},
    {"landing, pad", Platform::Pad, [](PanelView& v, Settings&) { v.mode = kModeLanding; }, "RT DRIVE OFF   LB LB FLY"},
    {"free fall, keyboard", Platform::Keyboard, [](PanelView& v, Settings&) { v.mode = kModeFreefall; v.inAir = true; },
     "HOLD SPACE CATCH   E E FLY"},
    {"catch with the trigger flying on, pad", Platform::Pad,
     [](PanelView& v, Settings& s) { v.mode = kModeCatch; s.input.airLB = true; s.flight.rtKeepsFlying = true; },
     "HOLD RB CATCH   LB LB HOVER   RT FLY ON"},
    {"flip turning, keyboard", Platform::Keyboard, [](PanelView& v, Settings&) { v.maneuverPhase = kManeuverFlip; },
     "HOLD Q + AIM TAKE OVER   SPACE LEVEL   W / S HEIGHT"},
    {"levelling, pad", Platform::Pad, [](PanelView& v, Settings&) { v.maneuverPhase = kManeuverLevel; },
     "HOLD RB + STICK TAKE OVER   RT / LT HEIGHT"},
    {"helix", Platform::Keyboard, [](PanelView& v, Settings&) { v.helix = true; }, "R RELEASE: FREE FALL"},
    {"rescue text", Platform::Pad, [](PanelView& v, Settings&) { v.overrideText = "RESCUE"; }, "LB LB TAKE FLIGHT"},
    {"Kids Drive, keyboard", Platform::Keyboard, kidsDrive, "E E FLY   W CLIMB   S DESCEND"},
    {"Kids Drive, pad", Platform::Pad, kidsDrive, "LB LB FLY   RT CLIMB   LT DESCEND"},
    {"Kids Drive climbing on the button, Switch", Platform::Switch,
     [](PanelView& v, Settings& s) { v.kidsDrive = true; s.flight.lbClimb = true; s.flight.rtInAir = false; },
     "L L HOVER   HOLD L CLIMB   ZL DESCEND"},
    {"Kids Drive, systems off", Platform::Pad, kidsDriveOff, ""},
    {"chauffeur", Platform::Keyboard, [](PanelView& v, Settings&) { v.chauffeur = true; }, ""},
    {"exit in progress", Platform::Pad, [](PanelView& v, Settings&) { v.exiting = true; }, ""},
    {"aerial scheme 3, the jump holds a hover, Switch", Platform::Switch, aerialHoldHover,
     "L LET GO: DROP   HOLD B BOOST   HOLD R TRICKS"},
    {"aerial scheme 3 flight, keyboard", Platform::Keyboard,
     [](PanelView& v, Settings& s) { aerialHoldHover(v, s); v.holdHover = false; },
     "HOLD E / S UP/DOWN   E E DROP   HOLD R BOOST   HOLD Q TRICKS"},
    {"aerial scheme 3 standing turn, pad", Platform::Pad,
     [](PanelView& v, Settings& s) {
         // The helper leaves the car in flight, so both the mode and inAir must be set back for a
         // ground line. holdHover stays true here and must not bring the hover entries back.
         aerialHoldHover(v, s);
         v.mode = kModeGround;
         v.inAir = false;
         s.drift.standstillSpeed = 2.0f;
         s.drift.standTurnDeg = 90.0f;
         s.spin.enabled = true;
         s.spin.onAerial = true;
         s.input.aerialGround = true;
         // 5 km/h is about 1.39 m/s, which is under the standstill limit of 2.0 when that is read
         // in metres per second. Compared directly with the km/h figure, the car would be over it.
         v.speedKmh = 5.0f;
     },
     "LB JUMP   LB LB HOVER   HOLD RB TURN   A A 180"},
    {"aerial scheme 1 flight, keyboard", Platform::Keyboard,
     [](PanelView& v, Settings& s) { s.input.airLB = true; s.pad.aerial = 1; s.input.aerialScheme = 1; inFlight(v, s); },
     "E CLIMB   R FLIP   HOLD R BOOST   Q Q DROP"},
    {"aerial scheme 1 ground with kick-flips, pad", Platform::Pad,
     [](PanelView&, Settings& s) { s.input.airLB = true; s.pad.aerial = 1; s.input.aerialScheme = 1; s.input.groundRBTricks = true; },
     "LB HOP   LB LB FLY   RB DRIFT   RB RB KICKFLIP"},
    {"aerial scheme 2 flight, pad", Platform::Pad,
     [](PanelView& v, Settings& s) { s.input.airLB = true; s.pad.aerial = 1; s.input.aerialScheme = 2; inFlight(v, s); },
     "LB / LT UP/DOWN   A + LS FLIP   A BOOST   RB RB DROP"},
    {"aerial scheme 2 hovering with the spiral, keyboard", Platform::Keyboard,
     [](PanelView& v, Settings& s) {
         // helix.enabled is the setting that offers R R SPIRAL while hovering. The separate view
         // flag v.helix means the helix is running and replaces the line with the release entry.
         s.input.airLB = true; s.pad.aerial = 1; s.input.aerialScheme = 2; s.helix.enabled = true;
         v.mode = kModeHop; v.inAir = true;
     },
     "E E HOVER   R + AIM FLIP   R BOOST   R R SPIRAL"},
    {"aerial scheme 2 ground spin on the button, keyboard", Platform::Keyboard,
     [](PanelView&, Settings& s) {
         s.input.airLB = true; s.pad.aerial = 1; s.input.aerialScheme = 2;
         // With the spin moved to the aerial button, the entry reads R + A/D SPIN, where the plain
         // spin row above has AA / DD SPIN.
         s.spin.enabled = true; s.spin.onAerial = true; s.input.aerialGround = true;
     },
     "E HOP   E E FLY   SPACE DRIFT   R + A/D SPIN"},
};

TEST(ControlsLine, EachSituationAndPlatformComposesItsLine) {
    for (const LineCase& c : kLines) {
        // View and settings are built anew for each row, so nothing a setUp changed can leak into
        // the next one.
        PanelView view = viewOn(c.platform);
        Settings settings = plainSettings();
        c.setUp(view, settings);
        // The longest expected line has about 60 characters, so no row is cut short here;
        // truncation has its own test below.
        char line[160];
        // EXPECT_STREQ tells a null pointer from an empty string, so the rows without entries also
        // require a real empty text to be returned.
        EXPECT_STREQ(composeControlsLine(view, settings, line, sizeof line), c.line) << c.name;
    }
}

TEST(ControlsLine, AtMostFiveEntries) {
    // Rule 8's hovering line with every extra has four; a sixth would never
    // come from the rules, but the list itself refuses it.
    PanelView view = viewOn(Platform::Keyboard);
    // Plain ground on the keyboard gives HOP, FLY, DRIFT and WING, which are the four entries
    // counted below.
    Settings settings = plainSettings();
    ControlHintList list;
    buildControlHints(view, settings, list);
    EXPECT_EQ(list.count, 4);
    // Entry 1 is E E FLY: two glyphs for a double press, joined by a space.
    EXPECT_EQ(list.entries[1].glyphCount, 2);
    EXPECT_EQ(list.entries[1].separator, ' ');
}

TEST(ControlsLine, StopsAtTheBufferSize) {
    PanelView view = viewOn(Platform::Pad);
    view.mode = kModeFlight;
    view.inAir = true;
    Settings settings = plainSettings();
    // RT / LT UP/DOWN takes 15 characters, and the terminator fills the 16th. The three entries
    // that would follow must be left out without writing past the end.
    char line[16];
    EXPECT_STREQ(composeControlsLine(view, settings, line, sizeof line), "RT / LT UP/DOWN");
    // One byte has room for the terminator alone, so the result must be an empty string.
    char tiny[1];
    EXPECT_STREQ(composeControlsLine(view, settings, tiny, sizeof tiny), "");
}

}  // namespace
