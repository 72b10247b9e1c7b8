/*
 * Picks a target angle for the wing, turns the wing toward it at a limited rate and decides when
 * the door needs a new command. The frame's view is reduced to WingInputs, which wingStep takes
 * through target, slew, opening and send rule. WingState carries the angle, the cruise latch and
 * the timers between frames, so wingStep has to run once per frame with that frame's dt. No game
 * call is made here: the caller sends openingRatio when wingStep returns true.
 */
#include "dynamics/wing.h"

#include <cmath>

#include "config/settings.h"
#include "dynamics/kinematics.h"
#include "dynamics/vehicle_frame.h"
#include "base/numeric.h"
#include "input/control_state.h"

namespace {

constexpr const char* kWingModeNames[kWingModeCount] = {"AUTO", "DOWNFORCE", "AIRBRAKE", "STOWED"};
constexpr const char* kWingMessagePrefix = "Wing: ";
constexpr const char* kWingPassiveMessage = "Wing: passive Auto while the systems are off";

constexpr float kSendThreshold = 0.003f;  // opening change worth a door command
constexpr float kResendS = 1.0f;          // [s] a wing at rest is re-sent this often

bool isCornering(const WingInputs& inputs, const Settings& settings) {
    return inputs.slipMps > settings.wing.cornerSlip ||
           std::fabs(inputs.steer) > settings.wing.cornerSteer;
}

void holdCornerTimerDown(WingState& wing, float dt) {
    wing.cornerHoldS -= dt;
    if (wing.cornerHoldS < 0.0f) wing.cornerHoldS = 0.0f;
}

// AUTO: the cruise latch, then the first situation that applies.
float autoTargetDeg(WingState& wing, const WingInputs& inputs, const Settings& settings,
                    float dt) {
    const auto& config = settings.wing;
    const float halfBand = 0.5f * config.hysteresisKmh;
    // With a cruise speed of 100 and a hysteresis of 10 the latch sets above 105 km/h and clears
    // below 95; in between it keeps its state, so the wing does not flutter.
    if (inputs.speedKmh > config.cruiseKmh + halfBand) wing.cruiseLatched = true;
    if (inputs.speedKmh < config.cruiseKmh - halfBand) wing.cruiseLatched = false;

    if (inputs.flying) return config.flightDeg;
    // The speed carries no sign, so the forward speed is tested too: braking while rolling
    // backwards does not raise the airbrake.
    if (inputs.brake > 0.5f && inputs.forwardSpeedMps > 0.0f && inputs.speedKmh > config.brakeKmh) {
        return config.airbrakeDeg;
    }
    if (inputs.boosting) return config.boostDeg;
    if (wing.cruiseLatched) {
        // The corner angle holds while cornering and for CornerHold after it,
        // so a zero hold still shows it during the corner itself.
        const bool cornering = isCornering(inputs, settings);
        if (cornering) {
            wing.cornerHoldS = config.cornerHold;
        } else {
            holdCornerTimerDown(wing, dt);
        }
        return (cornering || wing.cornerHoldS > 0.0f) ? config.cornerDeg : config.cruiseDeg;
    }
    // Below cruise the corner hold still runs out. Flight, braking and boosting return earlier and
    // leave it standing.
    holdCornerTimerDown(wing, dt);
    return 0.0f;
}

// The fixed modes never reach autoTargetDeg, so the cruise latch and the corner hold wait
// unchanged until AUTO returns.
float targetDeg(WingState& wing, const WingInputs& inputs, const Settings& settings, float dt) {
    switch (inputs.mode) {
        case kWingBrake: return settings.wing.airbrakeDeg;
        case kWingStow: return 0.0f;
        case kWingDown: return settings.wing.downforceDeg;
        default: return autoTargetDeg(wing, inputs, settings, dt);
    }
}

}  // namespace

const char* wingModeName(int32_t mode) {
    if (mode < 0 || mode >= kWingModeCount) return kWingModeNames[kWingAuto];
    return kWingModeNames[mode];
}

int32_t nextWingMode(int32_t mode) {
    if (mode < 0 || mode >= kWingModeCount) return kWingAuto;
    return (mode + 1) % kWingModeCount;
}

void startWingSession(WingState& wing, const Settings& settings) {
    wing = WingState{};
    wing.mode = (settings.wing.startMode >= 0 && settings.wing.startMode < kWingModeCount)
                    ? settings.wing.startMode
                    : kWingAuto;
}

void cycleWingMode(WingState& wing, bool armed, FixedText<64>& message) {
    if (!armed) {
        message.set(kWingPassiveMessage);
        return;
    }
    wing.mode = nextWingMode(wing.mode);
    message.builder().append(kWingMessagePrefix).append(wingModeName(wing.mode));
}

WingInputs wingInputsFromKinematics(const CarKinematics& kinematics, int32_t mode) {
    WingInputs inputs;
    inputs.mode = mode;
    inputs.speedKmh = 3.6f * kinematics.speed;
    inputs.forwardSpeedMps = kinematics.localVelocity.y;
    inputs.slipMps = std::fabs(kinematics.localVelocity.x);
    return inputs;
}

bool wingStep(WingState& wing, const WingInputs& inputs, const Settings& settings, float dt) {
    const auto& config = settings.wing;
    // 1. Target by mode, 2. within the wing's travel.
    wing.targetDeg = clampFloat(targetDeg(wing, inputs, settings, dt), 0.0f, config.maxDeg);

    // 3. Slew.
    const float maxStepDeg = config.rateDegPerS * dt;
    const float toGo = wing.targetDeg - wing.angleDeg;
    // At 90 degrees per second and a dt of 0.02 s the wing turns at most 1.8 degrees; a smaller
    // remainder is taken whole, so it never overshoots.
    wing.angleDeg += clampFloat(toGo, -maxStepDeg, maxStepDeg);

    // 4. Opening.
    wing.sinceSendS += dt;
    // The floor of one degree keeps the division valid when the travel is set to zero.
    const float travel = config.maxDeg > 1.0f ? config.maxDeg : 1.0f;
    wing.openingRatio = clampFloat(wing.angleDeg / travel, 0.0f, 1.0f);

    // 5. Send rule.
    const bool send = config.sendEveryFrame ||
                      std::fabs(wing.openingRatio - wing.lastSentRatio) > kSendThreshold ||
                      wing.sinceSendS >= kResendS;
    if (send) {
        wing.sinceSendS = 0.0f;
        wing.lastSentRatio = wing.openingRatio;
    }
    return send;
}

bool wingReadBackDue(WingState& wing, float dt) {
    // The timer starts at zero, so a new session's first call is due at once.
    wing.readBackTimerS -= dt;
    if (wing.readBackTimerS > 0.0f) return false;
    wing.readBackTimerS = kWingReadBackS;
    return true;
}

void storeWingReadBack(WingState& wing, float ratio) {
    // A game that leaves the value unwritten or broken keeps the last reading.
    if (!std::isfinite(ratio)) return;
    wing.readBackRatio = ratio;
    wing.readBackTaken = true;
}

WingInputs wingInputsFromView(const VehicleFrameView& view, int32_t chosenMode) {
    // Disarming overrides the mode for this frame only; the player's choice in WingState is left
    // alone.
    WingInputs in = wingInputsFromKinematics(view.car, view.armed ? chosenMode : kWingAuto);
    in.steer = view.controls.steer;
    in.brake = view.controls.brake;
    in.boosting = view.flight.boosting;
    in.flying = isFlyingMode(view.flight.mode);
    return in;
}
