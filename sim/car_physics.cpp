#include "sim/car_physics.h"

#include <cmath>

namespace sim {
namespace {

constexpr float kAirDensity = 1.2f;      // [kg/m³]
constexpr float kWaterDensity = 1000.0f;  // [kg/m³]
constexpr float kWaterDragPerS = 1.2f;    // horizontal velocity lost per second when fully under water
constexpr float kWaterHeaveDragPerS = 4.0f;  // vertical: about half the critical damping of the float
constexpr float kWaterSpinDragPerS = 2.0f;
constexpr float kContactSlop = 0.005f;    // [m] penetration left alone so resting contacts persist
constexpr float kContactBias = 0.2f;      // share of the remaining penetration removed per sub-step
constexpr float kMaxSeparationMps = 3.0f;
constexpr int kContactIterations = 6;
constexpr uint32_t kMaxContacts = 64;
constexpr float kInWaterFraction = 0.1f;  // submerged share at which the car counts as in water

struct Contact {
    Vec3 point;
    Vec3 normal;  // out of the surface, towards the car
    float depth;
    float normalImpulse;  // accumulated over the iterations
    Vec3 frictionImpulse; // accumulated over the iterations, within bodyFriction × normalImpulse
    float targetSpeed;    // [m/s] separation speed the impulse aims for
};

// The body's mass properties in world axes.
struct MassFrame {
    float mass;
    Vec3 inertiaBody;  // [kg m²] principal moments
    Quat orientation;
};

Vec3 applyInverseInertia(const MassFrame& m, const Vec3& worldVector) {
    const Vec3 local = rotateInverse(m.orientation, worldVector);
    return rotate(m.orientation, divComponents(local, m.inertiaBody));
}

MassFrame massFrameOf(const Car& car) {
    return {car.params.massKg, car.params.gyrationSq * car.params.massKg, car.orientation};
}

Vec3 pointVelocity(const Car& car, const Vec3& point) {
    return car.velocity + cross(car.angularVelocity, point - car.comPosition);
}

// Forces gathered over a sub-step [N] and moments about the centre of mass [N m], world axes.
struct Wrench {
    Vec3 force;
    Vec3 torque;
};

void addForceAt(Wrench& w, const Car& car, const Vec3& force, const Vec3& point) {
    w.force += force;
    w.torque += cross(point - car.comPosition, force);
}

Vec3 wheelMount(const CarParams& p, uint32_t wheel) {
    const float x = (wheel % 2 == 0) ? -p.wheelHalfTrack : p.wheelHalfTrack;
    const float y = (wheel < 2) ? p.wheelHalfBase : -p.wheelHalfBase;
    return {x, y, p.wheelMountZ};
}

float saturate(float value, float limit) { return clampf(value, -limit, limit); }

// Spring and damper along the suspension, tyre forces in the ground plane.
void wheelForces(const Terrain& terrain, Car& car, const DriveInput& drive, Wrench& wrench) {
    const CarParams& p = car.params;
    const float omega = 2.0f * kPi * p.suspensionHz;
    const float cornerMass = p.massKg * 0.25f;
    const float stiffness = cornerMass * omega * omega;
    const float damping = 2.0f * p.suspensionDamping * std::sqrt(stiffness * cornerMass);
    const float reach = p.suspensionRest + p.wheelRadius;
    const Vec3 up = carUp(car);
    const Vec3 forward = carForward(car);
    const float forwardSpeed = dot(car.velocity, forward);
    const float speed = length(car.velocity);
    const float steerRad = -car.steer * p.maxSteerDeg * kPi / 180.0f / (1.0f + speed / 20.0f);
    // The contacts first: an axle's two springs share the roll (below).
    Vec3 mounts[kWheelCount];
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        WheelContact& wheel = car.wheels[i];
        mounts[i] = carToWorld(car, wheelMount(p, i));
        RayHit hit;
        wheel.touching = raycast(terrain, mounts[i], mounts[i] - up * reach, &hit);
        wheel.compression = wheel.touching ? reach * (1.0f - hit.fraction) : 0.0f;
        wheel.loadN = 0.0f;
        if (!wheel.touching) continue;
        wheel.point = hit.point;
        wheel.normal = hit.normal;
    }
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        WheelContact& wheel = car.wheels[i];
        if (!wheel.touching) continue;
        const Vec3 mount = mounts[i];
        const RayHit hit{1.0f - wheel.compression / reach, wheel.point, wheel.normal};
        const float compressionRate = -dot(pointVelocity(car, mount), up);
        const float bump = std::fmax(wheel.compression - p.bumpStopTravel, 0.0f) * p.bumpStopStiffness;
        // With both wheels of the axle down, part of their difference in
        // travel is given back: the car leans into a hard corner as a road
        // car does instead of cornering flat.
        const WheelContact& partner = car.wheels[i ^ 1u];
        const float roll =
            partner.touching ? -p.rollSoftening * 0.5f * (wheel.compression - partner.compression) : 0.0f;
        const float load =
            std::fmax(0.0f, stiffness * (wheel.compression + bump + roll) + damping * compressionRate);
        wheel.loadN = load;
        addForceAt(wrench, car, up * load, hit.point);

        const bool front = i < 2;
        const Vec3 heading = front ? rotate(axisAngleQuat(up, steerRad), forward) : forward;
        const Vec3 along = normalized(heading - hit.normal * dot(heading, hit.normal));
        const Vec3 side = cross(along, hit.normal);
        const Vec3 v = pointVelocity(car, hit.point);
        const float slipLong = dot(v, along) / p.tyreSlipMps;
        const float slipSide = dot(v, side) / p.tyreSlipMps;
        const float normalLoad = std::fmin(load, 4.0f * cornerMass * kGravityMps2);
        const float grip = p.tyreGrip * normalLoad;

        float longitudinal = -p.rollingResistance * normalLoad * saturate(slipLong, 1.0f);
        const bool reversing = !drive.parked && drive.brake > 0.05f && forwardSpeed < 0.5f;
        if (car.engineOn) {
            if (reversing) {
                const float fade = std::fmax(0.0f, 1.0f + forwardSpeed / p.reverseSpeedMps);
                longitudinal -= drive.brake * 0.5f * p.driveAccel * cornerMass * fade;
            } else {
                const float fade = std::fmax(0.0f, 1.0f - forwardSpeed / p.topSpeedMps);
                longitudinal += drive.throttle * p.driveAccel * cornerMass * fade;
            }
        }
        float braking = drive.parked ? 1.0f : reversing ? 0.0f : drive.brake;
        float sideGrip = grip;
        if (drive.handbrake && !front) {
            braking = 1.0f;
            sideGrip *= 0.45f;
        }
        longitudinal -= braking * grip * saturate(slipLong, 1.0f);
        float lateral = -sideGrip * saturate(slipSide, 1.0f);
        const float total = std::sqrt(longitudinal * longitudinal + lateral * lateral);
        if (total > grip && total > 0.0f) {
            longitudinal *= grip / total;
            lateral *= grip / total;
        }
        addForceAt(wrench, car, along * longitudinal + side * lateral, hit.point);
    }
}

// The body as four vertical columns; each carries a quarter of the buoyant
// volume, in the share that lies under the surface.
void waterForces(const Terrain& terrain, Car& car, Wrench& wrench) {
    const CarParams& p = car.params;
    const Vec3 e = p.bodyHalfExtents;
    const float volume = p.buoyantVolumeM3 * (1.0f - car.floodFraction);
    float fractionSum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0) ? -e.x : e.x;
        const float y = (i < 2) ? e.y : -e.y;
        Vec3 lower = carToWorld(car, p.bodyCentre + Vec3{x, y, -e.z});
        Vec3 upper = carToWorld(car, p.bodyCentre + Vec3{x, y, e.z});
        if (lower.z > upper.z) {
            const Vec3 t = lower;
            lower = upper;
            upper = t;
        }
        float surface;
        if (!waterSurface(terrain, lower.x, lower.y, &surface)) continue;
        const float span = std::fmax(upper.z - lower.z, 0.3f);
        const float fraction = clampf((surface - lower.z) / span, 0.0f, 1.0f);
        if (fraction <= 0.0f) continue;
        fractionSum += fraction;
        const Vec3 centre = lower + (upper - lower) * (0.5f * fraction);
        addForceAt(wrench, car, Vec3{0.0f, 0.0f, kWaterDensity * kGravityMps2 * volume * 0.25f * fraction}, centre);
    }
    car.submergedFraction = fractionSum * 0.25f;
    car.inWater = car.submergedFraction >= kInWaterFraction;
    const float drag = -p.massKg * car.submergedFraction;
    wrench.force += Vec3{car.velocity.x * kWaterDragPerS, car.velocity.y * kWaterDragPerS,
                         car.velocity.z * kWaterHeaveDragPerS} * drag;
}

void addContact(Contact* contacts, uint32_t* count, const Vec3& point, const Penetration& pen) {
    if (*count >= kMaxContacts) return;
    contacts[(*count)++] = {point, pen.normal, pen.depth, 0.0f, Vec3{}, 0.0f};
}

// Points of the body box that can touch the world: its corners and the
// midpoints of its edges.
void gatherBodyContacts(const Terrain& terrain, const Car& car, Contact* contacts, uint32_t* count) {
    const CarParams& p = car.params;
    const Vec3 e = p.bodyHalfExtents;
    for (int ix = -1; ix <= 1; ++ix)
        for (int iy = -1; iy <= 1; ++iy)
            for (int iz = -1; iz <= 1; ++iz) {
                if ((ix == 0) + (iy == 0) + (iz == 0) > 1) continue;  // corners and edge midpoints only
                const float lift = (iy != 0 && iz < 0) ? p.endLift : 0.0f;
                const Vec3 point = carToWorld(car, p.bodyCentre + Vec3{e.x * ix, e.y * iy, e.z * iz + lift});
                Penetration pen;
                if (pointPenetration(terrain, point, &pen)) addContact(contacts, count, point, pen);
            }
}

// A box edge that cuts into the side of the car between its sample points:
// the vertical edges of each box, at the height of the car's centre.
void gatherBoxEdgeContacts(const Terrain& terrain, const Car& car, Contact* contacts, uint32_t* count) {
    const CarParams& p = car.params;
    const Vec3 e = p.bodyHalfExtents;
    const Vec3 centre = carToWorld(car, p.bodyCentre);
    for (uint32_t b = 0; b < terrain.boxCount; ++b) {
        const SolidBox& box = terrain.boxes[b];
        const float z = clampf(centre.z, box.low.z, box.high.z);
        const float xs[2] = {box.low.x, box.high.x};
        const float ys[2] = {box.low.y, box.high.y};
        for (float x : xs)
            for (float y : ys) {
                const Vec3 local = rotateInverse(car.orientation, Vec3{x, y, z} - centre);
                const float depths[3] = {e.x - std::fabs(local.x), e.y - std::fabs(local.y), e.z - std::fabs(local.z)};
                if (depths[0] <= 0.0f || depths[1] <= 0.0f || depths[2] <= 0.0f) continue;
                // The car leaves along its own face nearest to the edge, so the
                // world pushes it the opposite way.
                int axis = 0;
                if (depths[1] < depths[axis]) axis = 1;
                if (depths[2] < depths[axis]) axis = 2;
                Vec3 faceNormal{};
                if (axis == 0) faceNormal.x = local.x > 0.0f ? 1.0f : -1.0f;
                if (axis == 1) faceNormal.y = local.y > 0.0f ? 1.0f : -1.0f;
                if (axis == 2) faceNormal.z = local.z > 0.0f ? 1.0f : -1.0f;
                const Penetration pen{depths[axis], -rotate(car.orientation, faceNormal)};
                addContact(contacts, count, Vec3{x, y, z}, pen);
            }
    }
}

float effectiveMass(const MassFrame& m, const Vec3& r, const Vec3& direction) {
    const Vec3 angular = cross(applyInverseInertia(m, cross(r, direction)), r);
    return 1.0f / (1.0f / m.mass + dot(direction, angular));
}

void applyImpulse(Car& car, const MassFrame& m, const Vec3& r, const Vec3& impulse) {
    car.velocity += impulse * (1.0f / m.mass);
    car.angularVelocity += applyInverseInertia(m, cross(r, impulse));
}

// Sequential impulses: each contact stops the body from moving into the
// surface, pushes a deep penetration out, and resists sliding.
void solveContacts(Car& car, Contact* contacts, uint32_t count, float stepS) {
    const MassFrame m = massFrameOf(car);
    for (uint32_t i = 0; i < count; ++i) {
        Contact& c = contacts[i];
        const float approach = dot(pointVelocity(car, c.point), c.normal);
        const float bounce = approach < -1.0f ? -car.params.bodyRestitution * approach : 0.0f;
        const float pushOut = std::fmin(kContactBias * std::fmax(c.depth - kContactSlop, 0.0f) / stepS, kMaxSeparationMps);
        c.targetSpeed = std::fmax(bounce, pushOut);
    }
    for (int iteration = 0; iteration < kContactIterations; ++iteration) {
        for (uint32_t i = 0; i < count; ++i) {
            Contact& c = contacts[i];
            const Vec3 r = c.point - car.comPosition;
            const float normalSpeed = dot(pointVelocity(car, c.point), c.normal);
            const float total = std::fmax(c.normalImpulse + (c.targetSpeed - normalSpeed) * effectiveMass(m, r, c.normal), 0.0f);
            const float change = total - c.normalImpulse;
            c.normalImpulse = total;
            applyImpulse(car, m, r, c.normal * change);

            const Vec3 v = pointVelocity(car, c.point);
            const Vec3 sliding = v - c.normal * dot(v, c.normal);
            const float slideSpeed = length(sliding);
            if (slideSpeed < 1e-6f) continue;
            const Vec3 direction = sliding * (1.0f / slideSpeed);
            // The impulse summed over the iterations stays inside the friction cone.
            Vec3 wanted = c.frictionImpulse - direction * (slideSpeed * effectiveMass(m, r, direction));
            const float limit = car.params.bodyFriction * c.normalImpulse;
            const float size = length(wanted);
            if (size > limit) wanted = wanted * (limit / size);
            applyImpulse(car, m, r, wanted - c.frictionImpulse);
            c.frictionImpulse = wanted;
        }
    }
}

void integrate(Car& car, float stepS) {
    car.comPosition += car.velocity * stepS;
    const Vec3 w = car.angularVelocity;
    const Quat spin{w.x, w.y, w.z, 0.0f};
    const Quat dq = spin * car.orientation;
    Quat q = car.orientation;
    q.x += 0.5f * stepS * dq.x;
    q.y += 0.5f * stepS * dq.y;
    q.z += 0.5f * stepS * dq.z;
    q.w += 0.5f * stepS * dq.w;
    car.orientation = normalized(q);
}

// Euler's equations in the body frame, with the gyroscopic term.
void applyWrench(Car& car, const Wrench& wrench, float stepS) {
    const MassFrame m = massFrameOf(car);
    car.velocity += wrench.force * (stepS / m.mass);
    const Vec3 wBody = rotateInverse(car.orientation, car.angularVelocity);
    const Vec3 torqueBody = rotateInverse(car.orientation, wrench.torque);
    const Vec3 gyroscopic = cross(wBody, mulComponents(m.inertiaBody, wBody));
    const Vec3 wNew = wBody + divComponents(torqueBody - gyroscopic, m.inertiaBody) * stepS;
    car.angularVelocity = rotate(car.orientation, wNew);
    const float damping = car.params.angularAirDamping + kWaterSpinDragPerS * car.submergedFraction;
    car.angularVelocity = car.angularVelocity * std::fmax(0.0f, 1.0f - damping * stepS);
}

void updateContactFlags(Car& car, bool bodyTouching) {
    uint32_t touching = 0;
    for (const WheelContact& wheel : car.wheels) touching += wheel.touching ? 1 : 0;
    car.bodyTouching = bodyTouching;
    car.onAllWheels = touching == kWheelCount;
    car.inAir = touching == 0 && !bodyTouching;
}

}  // namespace

void stepCarBody(const Terrain& terrain, Car& car, const DriveInput& drive, float stepS) {
    if (car.frozen) {
        car.velocity = {};
        car.angularVelocity = {};
        return;
    }
    Wrench wrench;
    wrench.force.z -= car.params.massKg * kGravityMps2;
    const float speed = length(car.velocity);
    wrench.force += car.velocity * (-0.5f * kAirDensity * car.params.dragAreaM2 * speed);
    wheelForces(terrain, car, drive, wrench);
    waterForces(terrain, car, wrench);
    applyWrench(car, wrench, stepS);

    Contact contacts[kMaxContacts];
    uint32_t count = 0;
    gatherBodyContacts(terrain, car, contacts, &count);
    gatherBoxEdgeContacts(terrain, car, contacts, &count);
    solveContacts(car, contacts, count, stepS);
    integrate(car, stepS);
    updateContactFlags(car, count > 0);
}

void refreshCarContacts(const Terrain& terrain, Car& car) {
    Wrench ignored;
    const DriveInput idle;
    wheelForces(terrain, car, idle, ignored);
    waterForces(terrain, car, ignored);
    Contact contacts[kMaxContacts];
    uint32_t count = 0;
    gatherBodyContacts(terrain, car, contacts, &count);
    updateContactFlags(car, count > 0);
}

}  // namespace sim
