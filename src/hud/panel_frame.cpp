/*
 * Flattens the frame's vehicle view and the session's extra records into the one PanelView that
 * the panel draws from. The fill starts from defaults, so nothing carries over from the previous
 * frame, and then copies or derives each value without changing its inputs. The rescue text is
 * passed on as a pointer, so it must stay valid for as long as the panel view is read.
 */
#include "hud/panel_frame.h"

#include "config/settings.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/vehicle_frame.h"
#include "input/control_state.h"

namespace {
constexpr float kMpsToKmh = 3.6f;
constexpr char kWallRideText[] = "WALL RIDE";
}  // namespace

void fillPanelView(PanelView& panel, const VehicleFrameView& view, const PanelViewExtras& extras) {
    const FlightState& flight = view.flight;
    panel = PanelView{};
    panel.armed = view.armed;
    panel.kidsDrive = view.kidsDrive && view.driving;
    panel.chauffeur = !view.driving;
    panel.landingAfterDisarm = extras.landingAfterDisarm;
    panel.mode = flight.mode;
    panel.maneuverPhase = flight.maneuver;
    panel.flipDirection = flight.flip.direction;
    panel.airDrift = view.settings.flight.airDrift;
    panel.hoverHeld = view.controls.hover;
    panel.inAir = view.car.inAir;
    // Ground mode alone is not enough: the car can be airborne in that mode, and a held turn
    // control must not show as a drift then.
    const bool onGround = flight.mode == kModeGround && !view.car.inAir;
    panel.drifting = extras.drifting || (view.armed && onGround && view.controls.hover);
    panel.donut = extras.donut;
    panel.spinning = flight.spin.running;
    panel.helix = flight.helix.running;
    // Disarmed gives -1 rather than 0, because 0 would read as a hold that has just begun.
    panel.charge = view.armed ? view.controls.charge : -1.0f;
    panel.autoCatchArmed = flight.autoCatchArmed;
    panel.diving = flight.diving;
    panel.pullingOut = flight.pullOutStarted;
    // A flight the held jump started stays up while the jump is held.
    panel.holdHover = flight.mode == kModeFlight && flight.heldJumpFlight != 0 && view.controls.buttonHeld;
    panel.turning = extras.turning;
    panel.exiting = view.exitInProgress;
    // An empty rescue text counts as none, so the wall ride can still show; with neither, the
    // pointer keeps the null from the reset.
    if (extras.rescueText != nullptr && extras.rescueText[0] != 0) {
        panel.overrideText = extras.rescueText;
    } else if (extras.wallRiding) {
        panel.overrideText = kWallRideText;
    }
    panel.downforceG = extras.downforceG;
    panel.wingMode = extras.wingMode;
    panel.wingAngle = extras.wingAngleDeg;
    // Infinite gas shows a full tank whatever amount is stored.
    panel.gas = view.gas.infinite ? kGasFull : view.gas.amount;
    panel.refilling = view.gas.locked;
    panel.boosting = flight.boosting;
    panel.crazyDownforce = view.settings.downforce.mode == kDownforceCrazy;
    panel.padPrompts = view.usesPad;
    panel.switchPlatform = view.switchPlatform;
    panel.speedKmh = kMpsToKmh * view.car.speed;
}
