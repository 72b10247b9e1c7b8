// Attitude helpers every controller uses to tilt and turn the car: the
// attitude couple toward a bank and pitch, the level hold with a yaw rate,
// the guided hover of the water rescue, and the trick button's manual rates
// and push. Angles: positive pitch raises the nose, positive bank lowers the
// right side, positive yaw turns left.
#pragma once

#include "dynamics/flight_state.h"

struct CarKinematics;
struct ForceAccumulator;
struct Settings;

// The stick with [Flight] StickExpo applied: (1 - e) v + e v^3, e in 0 ... 1.
inline float shapedStick(float value, float expo) { return (1.0f - expo) * value + expo * value * value * value; }
float stickExpo(const Settings& settings);

// The horizontal part of a world vector.
inline Vec3 horizontal(const Vec3& v) { return {v.x, v.y, 0.0f}; }

// Largest angular change the attitude helpers add in one frame, per second
// of frame time [rad/s per s].
constexpr float kAttitudeMaxRadSPerS = 40.0f;

struct AttitudeChange {
    float pitchRadS = 0.0f;  // [rad/s] to add about the car's x
    float rollRadS = 0.0f;   // [rad/s] to add about the car's y
};

// The pitch and roll changes that turn the car's up axis toward world up
// tilted by pitchDeg about the heading's right and then bankDeg about the
// tilted heading, with stiffness kp and damping kd.
AttitudeChange attitudeCouple(const CarKinematics& car, float bankDeg, float pitchDeg, float kp,
                              float kd);

// Scales (pitch, roll, yaw) together down to kAttitudeMaxRadSPerS * dt and
// adds them (the adder drops non-finite values).
void addLimitedAngular(ForceAccumulator& forces, float pitchRadS, float rollRadS, float yawRadS,
                       float dt);

// The stick owns the yaw unless a spin is turning the car.
bool stickOwnsYaw(const FlightState& state);

// Holds the car level and tracks yawRateRadS (when the stick owns the yaw).
void levelHold(const FlightState& state, FlightInputs& inputs, float yawRateRadS);

struct GuidedHoverTuning {
    float accelLimitMps2 = 0.0f;  // [m/s^2] largest horizontal acceleration
    float liftMaxG = 0.0f;        // [g] largest lift
    float tiltMaxDeg = 0.0f;      // [deg] largest bank or pitch
    float yawRateMaxRadS = 0.0f;  // [rad/s] largest yaw rate
};

struct GuidedHoverResult {
    float liftShare = 0.0f;  // 0 ... 1
    float pushShare = 0.0f;  // 0 ... 1
    bool turning = false;    // the heading is still being turned toward
};

// Hovers the car toward a climb rate, a horizontal acceleration (world x, y
// [m/s^2]) and, with steerToHeading, a heading [rad, atan2 of the horizontal
// forward]; authority 0 ... 1 scales the acceleration and yaw limits.
GuidedHoverResult guidedHover(const GuidedHoverTuning& tuning, const CarKinematics& car,
                              const Settings& settings, ForceAccumulator& forces,
                              float targetClimbMps, float targetHeadingRad, float authority,
                              float desiredAccelXMps2, float desiredAccelYMps2, bool steerToHeading);

// The trick button's rate control: the stick sets pitch and roll rates,
// the yaw rate is brought to 0 while the stick owns it; then manualPush.
void manualRates(FlightState& state, FlightInputs& inputs);

// Pushes along the car's horizontal nose with the stick's forward share of
// [Flight] ManualPush.
void manualPush(FlightState& state, FlightInputs& inputs);
