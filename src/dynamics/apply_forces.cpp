#include "dynamics/apply_forces.h"

#include "config/settings.h"
#include "base/numeric.h"

namespace {

// The limits of one frame, read once from [Physics].
struct ForceLimits {
    float maxDvMps;        // m: linear budget per frame [m/s]
    float minDvMps;        // pushes below this are not issued [m/s]
    float impulseGain;     // G, 0.3 ... 3: the game's answer to a unit push
    Vec3 inertiaK2;        // K [m^2], 0.05 ... 50 per axis: angular change to couple size
    float coupleArmM;      // L [m]: half the distance between the couple's pushes
    float maxCoupleDvMps;  // Mc: couple budget per frame [m/s]
    Vec3 comOffsetM;       // C [m] car frame: where the pushes are centred
};

ForceLimits readLimits(const Settings& settings) {
    const auto& physics = settings.physics;
    ForceLimits limits;
    limits.maxDvMps = physics.maxDvPerFrame;
    limits.minDvMps = physics.minDv;
    limits.impulseGain = clampFloat(physics.impulseGain, 0.3f, 3.0f);
    limits.inertiaK2 = {clampFloat(physics.inertiaK2.x, 0.05f, 50.0f),
                        clampFloat(physics.inertiaK2.y, 0.05f, 50.0f),
                        clampFloat(physics.inertiaK2.z, 0.05f, 50.0f)};
    limits.coupleArmM = physics.coupleArm;
    limits.maxCoupleDvMps = physics.maxCoupleDvPerFrame;
    limits.comOffsetM = physics.comOffset;
    return limits;
}

void finishUpwardRequest(ForceAccumulator& forces) {
    forces.upwardRequestMps = 0.0f;
    forces.upwardFramesLeft = 0;
}

// Step 2: adds what the linear budget leaves toward the upward request.
void serveUpwardRequest(ForceAccumulator& forces, const CarAxes& axes, float maxDvMps, Vec3& dv) {
    if (forces.upwardFramesLeft < 1) return;
    const Vec3 worldUp = worldUpInCarFrame(axes);
    const float shortfall = forces.upwardRequestMps - (dot(worldUp, dv) + forces.verticalSpeedMps);
    // A request that is not a number is dropped too: served, it would become a full-budget push.
    if (!(shortfall > 0.02f)) {
        finishUpwardRequest(forces);
        return;
    }
    const float budget = maxDvMps - vectorLength(dv);
    if (budget > 0.0f) {
        const float served = shortfall < budget ? shortfall : budget;
        dv += worldUp * served;
        if (served >= shortfall - 1e-4f) {
            finishUpwardRequest(forces);
            return;
        }
    }
    if (--forces.upwardFramesLeft <= 0) finishUpwardRequest(forces);
}

// Step 3: feeds the carry-over in as far as the linear budget allows.
void serveCarryOver(ForceAccumulator& forces, const CarAxes& axes, float maxDvMps, Vec3& dv) {
    Vec3 carry = toCarFrame(axes, forces.carryOverDv);
    const float carryLength = vectorLength(carry);
    if (!(carryLength > 1e-6f)) return;
    const float budget = maxDvMps - vectorLength(dv);
    if (!(budget > 0.0f)) return;
    carry = limitLength(carry, budget);
    dv += carry;
    forces.carryOverDv -= toWorldFrame(axes, carry);
    if (vectorLength(forces.carryOverDv) < 1e-4f) forces.carryOverDv = Vec3{};
}

// Step 5: two opposite pushes at C + r and C - r whose turning impulse is
// N = K * angular change, along the couple's axis n.
void issueCouple(const ForceLimits& limits, const Vec3& angularDv, const ForceSink* sink,
                 ForceResult& result) {
    const Vec3& k = limits.inertiaK2;
    Vec3 turn{k.x * angularDv.x, k.y * angularDv.y, k.z * angularDv.z};  // N
    const float arm = limits.coupleArmM;
    float pushDv = vectorLength(turn) / (2.0f * arm);  // Q
    if (pushDv > limits.maxCoupleDvMps) {
        turn = turn * (limits.maxCoupleDvMps / pushDv);
        pushDv = limits.maxCoupleDvMps;
        result.clamped = true;
    }
    // A zero couple would be two empty calls.
    if (!(pushDv >= limits.minDvMps) || !(pushDv > 0.0f) || !allFinite(turn)) return;
    if (sink == nullptr || sink->push == nullptr) return;

    const Vec3 axis = normalise(turn);  // n
    // The world axis least aligned with n gives a well-conditioned p normal to n.
    const float ax = axis.x < 0.0f ? -axis.x : axis.x;
    const float ay = axis.y < 0.0f ? -axis.y : axis.y;
    const float az = axis.z < 0.0f ? -axis.z : axis.z;
    Vec3 leastAligned{0.0f, 0.0f, 1.0f};
    if (ax <= ay && ax <= az) {
        leastAligned = {1.0f, 0.0f, 0.0f};
    } else if (ay <= az) {
        leastAligned = {0.0f, 1.0f, 0.0f};
    }
    const Vec3 pushDirection = normalise(cross(axis, leastAligned));  // p
    const Vec3 force = pushDirection * pushDv;                        // f
    const Vec3 lever = cross(pushDirection, axis) * arm;              // r, so r x f = L Q n
    sink->push(sink->context, force, limits.comOffsetM + lever);
    sink->push(sink->context, -force, limits.comOffsetM - lever);

    result.pushes += 2;
    result.appliedAngularDv = {turn.x / k.x, turn.y / k.y, turn.z / k.z};
    result.coupleForce = pushDv;
}

}  // namespace

ForceResult applyForces(ForceAccumulator& forces, const Settings& settings, const CarAxes& axes,
                        const ForceSink* sink) {
    const ForceLimits limits = readLimits(settings);

    // 1. The linear request within its budget.
    ForceResult result;
    Vec3 dv = forces.linearDv;
    if (vectorLength(dv) > limits.maxDvMps) {
        dv = limitLength(dv, limits.maxDvMps);
        result.clamped = true;
    }
    // 2. The upward request, 3. the carry-over, from what is left.
    serveUpwardRequest(forces, axes, limits.maxDvMps, dv);
    serveCarryOver(forces, axes, limits.maxDvMps, dv);

    // 4. One push at the centre of mass; an empty one is not worth a call.
    const float dvLength = vectorLength(dv);
    if (dvLength >= limits.minDvMps && dvLength > 0.0f && allFinite(dv) && sink != nullptr &&
        sink->push != nullptr) {
        sink->push(sink->context, dv * (1.0f / limits.impulseGain), limits.comOffsetM);
        result.pushes = 1;
        result.appliedLinearDv = dv;
    }

    // 5. The couple.
    issueCouple(limits, forces.angularDv, sink, result);

    // 6. Requests never outlive their frame.
    clearFrameRequests(forces);
    forces.last = result;
    forces.clamped = result.clamped;
    return result;
}
