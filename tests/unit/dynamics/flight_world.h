// A small rigid-body world for the flight controller's tests: one car over
// flat ground, moved by exactly what applyForces pushes, with gravity and a
// ground that stops the car and stands it back on its wheels. The car is
// sampled into a CarKinematics each frame the way the frame update does,
// and the controllers run in the frame update's order.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dynamics/apply_forces.h"
#include "dynamics/flight.h"
#include "dynamics/flight_frame.h"
#include "dynamics/flight_messages.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/force_sink.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"
#include "dynamics/stunts.h"
#include "support/controllers_in_world.h"

namespace flight_test {

constexpr float kGravity = 9.8f;
constexpr float kPi = 3.14159265f;

// Rotates v about the unit axis by angle [rad] (Rodrigues).
inline Vec3 rotateAbout(const Vec3& v, const Vec3& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0f - c));
}

// Axes of a car with heading yawDeg (0 = nose along world +y, positive
// turns left), then pitched (nose up) and rolled (right side down).
inline CarAxes makeAxes(float yawDeg, float pitchDeg = 0.0f, float rollDeg = 0.0f) {
    CarAxes axes;
    const float rad = kPi / 180.0f;
    auto turn = [&](const Vec3& axis, float deg) {
        axes.right = rotateAbout(axes.right, axis, deg * rad);
        axes.forward = rotateAbout(axes.forward, axis, deg * rad);
        axes.up = rotateAbout(axes.up, axis, deg * rad);
    };
    turn({0.0f, 0.0f, 1.0f}, yawDeg);
    turn(axes.right, pitchDeg);
    turn(axes.forward, rollDeg);
    return axes;
}

struct ToyCar {
    Vec3 position;          // [m] world; z is the car's underside
    CarAxes axes;
    Vec3 velocity;          // [m/s] world
    Vec3 angularVelocity;   // [rad/s] car frame
    float groundZ = 0.0f;   // [m]
    bool groundKnown = true;
    bool onGround() const { return position.z <= groundZ + 0.02f; }
};

// Builds the frame's sample from the toy car, as sampleKinematics would.
inline CarKinematics sampleToyCar(const ToyCar& car, float dt) {
    CarKinematics k;
    k.valid = true;
    k.dt = dt;
    k.position = car.position;
    k.axes = car.axes;
    k.worldVelocity = car.velocity;
    k.localVelocity = toCarFrame(car.axes, car.velocity);
    k.angularVelocity = car.angularVelocity;
    k.angularSpeed = vectorLength(car.angularVelocity);
    k.speed = vectorLength(car.velocity);
    k.planarSpeed = std::sqrt(k.localVelocity.x * k.localVelocity.x + k.localVelocity.y * k.localVelocity.y);
    k.inAir = !car.onGround();
    k.onAllWheels = car.onGround() && car.axes.up.z > 0.95f;
    k.groundValid = car.groundKnown;
    k.groundZ = car.groundZ;
    k.height = car.groundKnown ? car.position.z - car.groundZ : 0.0f;
    return k;
}

using controllers_in_world::armedFlightInputs;

struct FlightWorld {
    Settings settings;
    ToyCar car;
    FlightState state;
    GasTank gas;
    ForceAccumulator forces;
    FlightEvents events;         // this frame's events
    FlightControls controls;     // held from frame to frame
    FlightMessageState messageState;
    CapturingForceSink capture;
    ForceResult lastResult;

    // Inputs held from frame to frame.
    bool armed = true;
    bool flightPermitted = true;
    bool tricksAllowed = true;
    bool manualTricksAllowed = true;
    bool boostHeld = false;
    bool dash = false;
    bool helixHeld = false;
    bool gasExempt = false;
    bool jumpHeld = false;
    bool refireHeld = false;
    float holdFraction = -1.0f;

    // Requests of the next frame only.
    std::vector<JumpEvent> jumpEvents;
    bool lbPress = false;
    int32_t stepDowns = 0;
    std::function<void(FlightWorld&, FlightInputs&)> beforeStep;  // stunt starts etc., before flightStep
    std::function<void(FlightWorld&, FlightInputs&)> afterStep;   // after flightStep (trick events, spins)

    // What the frame's events amounted to since the last clear.
    std::vector<std::string> messages;
    std::vector<std::string> logLines;
    float time = 0.0f;  // [s]

    CarKinematics kinematics;

    FlightInputs makeInputs() {
        FlightInputs in = armedFlightInputs(kinematics, settings, events, gas, forces);
        in.controls = controls;
        in.armed = armed;
        in.flightPermitted = flightPermitted;
        in.tricksAllowed = tricksAllowed;
        in.manualTricksAllowed = manualTricksAllowed;
        in.boostHeld = boostHeld;
        in.dash = dash;
        in.helixHeld = helixHeld;
        in.gasExempt = gasExempt;
        in.holdFraction = holdFraction;
        in.jumpHeld = jumpHeld;
        in.refireHeld = refireHeld;
        in.lbPress = lbPress;
        in.stepDowns = stepDowns;
        return in;
    }

    // One frame: sample, the controllers, applyForces, the world.
    void step(float dt) {
        events = FlightEvents{};
        kinematics = sampleToyCar(car, dt);
        beginGasFrame(gas, settings);
        FlightInputs in = makeInputs();
        if (beforeStep) beforeStep(*this, in);
        FlightFrameRequests requests;
        requests.jumps = jumpEvents.data();
        requests.jumpCount = static_cast<int32_t>(jumpEvents.size());
        runFlightFrame(state, in, requests);
        if (afterStep) afterStep(*this, in);
        jumpEvents.clear();
        lbPress = false;
        stepDowns = 0;
        regenerate(gas, settings, kinematics.inAir, kinematics.speed, dt);
        report(dt);
        applyAndMove(dt);
        time += dt;
    }

    void report(float dt) {
        FlightReporter reporter{
            [](void* context, const char* text) { static_cast<FlightWorld*>(context)->messages.push_back(text); },
            [](void* context, const char* text) { static_cast<FlightWorld*>(context)->logLines.push_back(text); },
            this};
        reportFlightEvents(events, state.mode, messageState, reporter, settings, dt);
    }

    void applyAndMove(float dt) {
        clearCapturedPushes(capture);
        const ForceSink sink = capturingForceSink(capture);
        forces.verticalSpeedMps = car.velocity.z;
        lastResult = applyForces(forces, settings, car.axes, &sink);
        car.velocity += toWorldFrame(car.axes, lastResult.appliedLinearDv);
        car.angularVelocity += lastResult.appliedAngularDv;
        move(dt);
    }

    void move(float dt) {
        car.velocity.z -= kGravity * dt;
        car.position += car.velocity * dt;
        const Vec3 spin = toWorldFrame(car.axes, car.angularVelocity);
        const float rate = vectorLength(spin);
        if (rate > 1e-6f) {
            const Vec3 axis = spin * (1.0f / rate);
            car.axes.right = rotateAbout(car.axes.right, axis, rate * dt);
            car.axes.forward = rotateAbout(car.axes.forward, axis, rate * dt);
            car.axes.up = rotateAbout(car.axes.up, axis, rate * dt);
        }
        if (car.position.z < car.groundZ) {
            car.position.z = car.groundZ;
            if (car.velocity.z < 0.0f) car.velocity.z = 0.0f;
            // The wheels stand a car back up that lands right side up.
            if (car.axes.up.z > 0.3f) standUpright();
        }
        if (car.onGround()) {
            car.velocity.x *= 0.995f;
            car.velocity.y *= 0.995f;
        }
    }

    void standUpright() {
        Vec3 nose{car.axes.forward.x, car.axes.forward.y, 0.0f};
        if (vectorLength(nose) < 0.1f) nose = {0.0f, 1.0f, 0.0f};
        car.axes.forward = normalise(nose);
        car.axes.up = {0.0f, 0.0f, 1.0f};
        car.axes.right = cross(car.axes.forward, car.axes.up);
        car.angularVelocity.x = 0.0f;
        car.angularVelocity.y = 0.0f;
    }

    // Runs frames until `done` or seconds pass; returns true when done.
    bool runUntil(float seconds, float dt, const std::function<bool(const FlightWorld&)>& done) {
        const int frames = static_cast<int>(std::ceil(seconds / dt));
        for (int i = 0; i < frames; ++i) {
            step(dt);
            if (done(*this)) return true;
        }
        return false;
    }

    void run(float seconds, float dt) {
        runUntil(seconds, dt, [](const FlightWorld&) { return false; });
    }

    // A tap of the jump button (fires on its release).
    void tapJump(uint32_t heldMs = 100) { jumpEvents.push_back({kJumpPress, heldMs, false}); }
    void doubleTapJump() { jumpEvents.push_back({kJumpDoubleTap, 100, false}); }

    bool logged(const std::string& line) const {
        for (const std::string& l : logLines) {
            if (l == line) return true;
        }
        return false;
    }
    bool shown(const std::string& text) const {
        for (const std::string& m : messages) {
            if (m == text) return true;
        }
        return false;
    }
};

}  // namespace flight_test
