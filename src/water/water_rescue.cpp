#include "water/water_rescue.h"

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/attitude.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/vehicle_frame.h"
#include "input/control_state.h"

namespace {

// The rescue's own tuning; fixed for the life of the process.
constexpr float kLiftDepthM = 0.45f;          // [m] water above the car's floor that starts a lift
constexpr float kLiftDepthAllWheelsM = 0.8f;  // [m] ... when all wheels touch
constexpr float kButtonLiftDepthM = 0.2f;     // [m] a button press lifts from this depth
constexpr float kCatchToPopDepthM = 0.3f;     // [m] a catch that splashes down this deep lifts instead
constexpr float kTimeBeforeLiftS = 0.15f;     // [s] in water before a lift
constexpr float kLiftClimbMps = 4.0f;         // [m/s]
constexpr float kLiftHeightM = 1.2f;          // [m] above the water
constexpr float kCarClearanceM = 0.4f;        // [m] the car's floor below its origin
constexpr float kCarryClearanceM = 2.5f;      // [m] above ground or water, plus the car clearance
constexpr float kCarryTopSpeedMps = 14.0f;
constexpr float kCarryAccelMps2 = 6.0f;       // also the hover helper's horizontal limit
constexpr float kCarryBrakeMps2 = 4.5f;
constexpr float kLiftMaxG = 2.2f;
constexpr float kTiltMaxDeg = 20.0f;
constexpr float kYawRateMaxRadS = 1.6f;
constexpr float kSetDownSinkMps = 2.5f;
constexpr float kInlandStepM = 2.5f;
constexpr float kLargestCarryM = 300.0f;
constexpr float kFallbackTargetM = 200.0f;    // [m] toward the world's origin when nothing dry was found
constexpr float kCatchMaxImpactMps = 14.0f;
constexpr float kKidsSpeedFactor = 0.6f;
constexpr float kLiftGas = 8.0f;
constexpr float kRescueGasPerS = 4.0f;
constexpr float kSpeedUpGasPerS = 6.0f;
constexpr float kProbeFromAboveM = 30.0f;     // ground is asked from this far above the point
constexpr float kWaterProbeAboveM = 2.0f;     // water is asked this far above the point
constexpr float kDryAboveWaterM = 0.3f;       // ground this far above the water is dry
constexpr float kCandidateMaxRiseM = 15.0f;   // [m] above the reference height
constexpr float kRingRadiiM[4] = {5.0f, 10.0f, 16.0f, 24.0f};
constexpr float kLookAheadPeriodS = 0.25f;
constexpr float kResearchPeriodS = 1.5f;
constexpr float kCatchProbePeriodS = 0.1f;
constexpr float kRightingGiveUpS = 4.0f;
constexpr float kHandOffEndS = 0.5f;          // [s] out of water before a hand-off ends
constexpr float kLiftStallS = 3.0f;           // [s] a lift that gains no height this long is too weak
constexpr float kLiftProgressM = 0.25f;       // [m] height a lift must gain to count as progress
constexpr float kTippedUpZ = 0.5f;            // up.z below which a lifted car is righted first
constexpr float kSpareDecelG = (kLiftMaxG - 1.0f) * 0.8f * 2.0f;  // [g] twice the cushion's spare lift

const char* const kPhaseNames[] = {"IDLE", "CATCH", "RIGHT", "POP", "CARRY", "SETDOWN", "FLOAT", "HANDOFF"};

// What one frame reads, taken from the view and the game's answers.
struct RescueInputs {
    const CarKinematics* car = nullptr;
    const Settings* settings = nullptr;
    bool inWater = false;
    bool driving = false;          // the player drives and [Features] Thrusters is on
    bool inputAllowed = false;     // the frame is not gated and no exit is in progress
    bool armed = false;            // armed and arming permitted
    bool kidsDrive = false;
    bool missionCar = false;
    bool modeFlight = false;
    bool modeLandingOrCatch = false;
    bool buttonEvent = false;      // a Skyvette-button event this frame
    bool doubleTap = false;        // a double-tapped one
    bool mayFly = false;           // the player can be handed the car flying
    GasTank* gas = nullptr;
    ForceAccumulator* forces = nullptr;
    const RescueProbes* probes = nullptr;
};

RescueInputs rescueInputs(const VehicleFrameView& view, const WaterRescueGame& game, ForceAccumulator* forces) {
    RescueInputs in;
    in.car = &view.car;
    in.settings = &view.settings;
    in.inWater = game.inWater;
    in.driving = view.driving && view.settings.features.thrusters;
    in.inputAllowed = !view.hudSuppressed && !view.exitInProgress;
    in.armed = view.armed && view.permitted;
    in.kidsDrive = view.kidsDrive;
    in.missionCar = game.missionCar;
    in.modeFlight = view.flight.mode == kModeFlight;
    in.modeLandingOrCatch = view.flight.mode == kModeLanding || view.flight.mode == kModeCatch;
    const auto& buttons = view.controls.buttonEvents;
    in.buttonEvent = buttons.count > 0 || view.controls.jumpOnPress;
    for (int32_t i = 0; i < buttons.count && i < kControlEventCapacity; ++i) {
        if ((buttons.marks[i] & kEventDoubleTap) != 0) in.doubleTap = true;
    }
    in.gas = game.gas;
    in.forces = forces;
    in.probes = game.probes;
    // A hand-off starts the player's flight: without it, or without gas for
    // it, the car would only fall back into the water.
    const bool flightPermitted = view.settings.features.flight && view.permitted && in.driving && !view.exitInProgress;
    in.mayFly = flightPermitted && in.armed && !in.kidsDrive && (game.gas == nullptr || isGasUsable(*game.gas));
    return in;
}

// One frame's working set: the inputs, the probes left and the outcome.
struct RescueFrame {
    WaterRescueState& state;
    const RescueInputs& in;
    WaterRescueResult& out;
    const CarKinematics& car;
    int32_t probesLeft = kRescueProbesPerFrame;
    float factor = 1.0f;     // the speed factor: slower in Kids Drive
    bool available = false;
    float depthM = 0.0f;     // [m] water above the car's floor
};

bool probeWater(RescueFrame& f, const Vec3& at, float* z) {
    if (f.probesLeft <= 0 || f.in.probes == nullptr || f.in.probes->waterHeight == nullptr) return false;
    --f.probesLeft;
    ++f.out.probesUsed;
    return f.in.probes->waterHeight(f.in.probes->context, at, z) && std::isfinite(*z);
}

// The ground under (x, y), asked from 30 m above `aboveZ`.
bool probeGround(RescueFrame& f, float x, float y, float aboveZ, float* z) {
    if (f.probesLeft <= 0 || f.in.probes == nullptr || f.in.probes->groundHeight == nullptr) return false;
    --f.probesLeft;
    ++f.out.probesUsed;
    return f.in.probes->groundHeight(f.in.probes->context, Vec3{x, y, aboveZ + kProbeFromAboveM}, z) &&
           std::isfinite(*z);
}

bool probeRoadNode(RescueFrame& f, int32_t nth, Vec3* node) {
    if (f.probesLeft <= 0 || f.in.probes == nullptr || f.in.probes->roadNode == nullptr) return false;
    --f.probesLeft;
    ++f.out.probesUsed;
    return f.in.probes->roadNode(f.in.probes->context, f.car.position, nth, node) && allFinite(*node);
}

void setPhase(RescueFrame& f, int32_t phase) {
    f.state.phase = phase;
    f.state.phaseTimeS = 0.0f;
}

void say(RescueFrame& f, const char* text) {
    if (text != nullptr) f.out.message.set(text);
}

void resetSearch(WaterRescueState& state) {
    state.searchIndex = 0;
    state.best = RescueCandidate{};
}

float headingRad(const CarKinematics& car) { return std::atan2(car.axes.forward.y, car.axes.forward.x); }

// The reference the candidates are measured from: the water under the car, else the car.
float referenceZ(const RescueFrame& f) { return f.state.waterKnown ? f.state.waterZ : f.car.position.z; }

// Ground at (x, y), dry and not too high: true with its height.
bool dryGroundAt(RescueFrame& f, float x, float y, float* groundZ) {
    float ground = 0.0f;
    if (!probeGround(f, x, y, f.car.position.z, &ground)) return false;
    float water = 0.0f;
    const bool wet = probeWater(f, Vec3{x, y, ground + kWaterProbeAboveM}, &water) && ground < water + kDryAboveWaterM;
    if (wet || ground > referenceZ(f) + kCandidateMaxRiseM) return false;
    *groundZ = ground;
    return true;
}

float horizontalDistance(const CarKinematics& car, float x, float y) {
    return vectorLength(Vec3{x - car.position.x, y - car.position.y, 0.0f});
}

void takeTarget(RescueFrame& f, float x, float y, float z, bool weak) {
    RescueTarget& target = f.state.target;
    const float distance = horizontalDistance(f.car, x, y);
    // A nearer target already known stays.
    if (target.found && horizontalDistance(f.car, target.x, target.y) < distance) return;
    target = RescueTarget{x, y, z, true, weak, distance};
}

// 1. The ring search: 32 points on 4 rings around the car, the cheapest dry one kept.
void ringSearch(RescueFrame& f) {
    WaterRescueState& s = f.state;
    const float heading = headingRad(f.car);
    while (s.searchIndex < kSearchRingCandidates && f.probesLeft >= 2) {
        const int32_t ring = s.searchIndex / 8;
        const float radius = kRingRadiiM[ring];
        const float angle = heading + static_cast<float>(s.searchIndex % 8) * 45.0f * kRadPerDeg;
        const float x = f.car.position.x + radius * std::cos(angle);
        const float y = f.car.position.y + radius * std::sin(angle);
        float ground = 0.0f;
        if (dryGroundAt(f, x, y, &ground)) {
            const float cost = std::fmax(ground - (referenceZ(f) + 4.0f), 0.0f) * 3.0f + radius;
            if (!s.best.found || cost < s.best.cost) s.best = RescueCandidate{cost, x, y, ground, radius, true};
        }
        ++s.searchIndex;
        // A ring that found something as cheap as it is far ends the search.
        if (s.searchIndex % 8 == 0 && s.best.found && s.best.cost <= radius + 0.5f) {
            s.searchIndex = kSearchRingCandidates;
        }
    }
}

// 2. The kept candidate moved 2.5 m further inland when that is as good.
bool refine(RescueFrame& f) {
    if (f.probesLeft < 2) return false;
    RescueCandidate& best = f.state.best;
    Vec3 away = normalise(Vec3{best.x - f.car.position.x, best.y - f.car.position.y, 0.0f});
    const float x = best.x + away.x * kInlandStepM;
    const float y = best.y + away.y * kInlandStepM;
    float ground = 0.0f;
    if (dryGroundAt(f, x, y, &ground) && std::fabs(ground - best.groundZ) < 1.0f) {
        best.x = x;
        best.y = y;
        best.groundZ = ground;
    }
    takeTarget(f, best.x, best.y, best.groundZ, false);
    return true;
}

// 3. The four closest road nodes, when nothing on the rings was dry.
void roadNodeSearch(RescueFrame& f) {
    WaterRescueState& s = f.state;
    while (s.searchIndex >= kSearchRoadFirst && s.searchIndex < kSearchRoadFirst + 4 && f.probesLeft >= 3) {
        Vec3 node;
        if (probeRoadNode(f, s.searchIndex - kSearchRoadFirst + 1, &node)) {
            float ground = 0.0f;
            if (dryGroundAt(f, node.x, node.y, &ground) && std::fabs(ground - node.z) <= 2.0f) {
                const float cost = horizontalDistance(f.car, node.x, node.y);
                if (!s.best.found || cost < s.best.cost) s.best = RescueCandidate{cost, node.x, node.y, ground, 0.0f, true};
            }
        }
        ++s.searchIndex;
    }
    if (s.searchIndex == kSearchRoadFirst + 4) {
        if (s.best.found) takeTarget(f, s.best.x, s.best.y, s.best.groundZ, true);
        s.searchIndex = kSearchDone;
    }
}

// Resumable: continues until the frame's probes are used.
void searchStep(RescueFrame& f) {
    WaterRescueState& s = f.state;
    if (s.searchIndex == kSearchDone) return;
    if (s.searchIndex < kSearchRingCandidates) ringSearch(f);
    if (s.searchIndex == kSearchRingCandidates) {
        if (!s.best.found) {
            s.searchIndex = kSearchRoadFirst;
        } else if (refine(f)) {
            s.searchIndex = kSearchDone;
        }
    }
    if (s.searchIndex >= kSearchRoadFirst && s.searchIndex < kSearchDone) roadNodeSearch(f);
}

GuidedHoverResult hover(RescueFrame& f, float climbMps, float accelX, float accelY, float headingTarget, bool steer) {
    const GuidedHoverTuning tuning{kCarryAccelMps2, kLiftMaxG, kTiltMaxDeg, kYawRateMaxRadS};
    const GuidedHoverResult result = guidedHover(tuning, f.car, *f.in.settings, *f.in.forces, climbMps,
                                                 headingTarget, 1.0f, accelX, accelY, steer);
    f.out.liftShare = result.liftShare;
    f.out.pushShare = result.pushShare;
    return result;
}

void useGas(RescueFrame& f, float ratePerS) {
    if (f.in.gas != nullptr) takeAtRate(*f.in.gas, ratePerS, f.car.dt);
}

float heightAboveWater(const RescueFrame& f) { return f.car.position.z - f.state.waterZ; }

// The climb rate that holds the carry height above the water, within +-2 m/s.
float holdAboveWaterMps(const RescueFrame& f) {
    const float target = f.state.waterZ + kCarryClearanceM + kCarClearanceM;
    return clampFloat(1.5f * (target - f.car.position.z), -2.0f, 2.0f);
}

void enterHandOff(RescueFrame& f, const char* message) {
    setPhase(f, kRescueHandOff);
    f.state.outOfWaterS = 0.0f;
    f.state.handOffs += 1;
    f.out.handOff = true;
    say(f, message);
}

void enterCarry(RescueFrame& f) {
    setPhase(f, kRescueCarry);
    f.state.researchTimerS = kResearchPeriodS;
    f.state.lookAheadTimerS = 0.0f;
    f.state.obstacleZ = -1e9f;
}

// The lift out of the water; its progress is watched from here on.
void startPop(RescueFrame& f) {
    setPhase(f, kRescuePop);
    f.state.liftBestM = -1e9f;
    f.state.liftStallS = 0.0f;
}

// Out of the water: righting first when the car lies tipped.
void enterLift(RescueFrame& f) {
    if (f.car.axes.up.z < kTippedUpZ) {
        setPhase(f, kRescueRight);
    } else {
        startPop(f);
    }
}

// The car fell back into the water during the carry or the set-down: lifted
// again, the target and the search kept.
bool backInTheWater(RescueFrame& f) {
    if (!f.in.inWater || !(f.depthM > kCatchToPopDepthM)) return false;
    enterLift(f);
    say(f, f.in.kidsDrive ? rescue_text::kKidsShort : rescue_text::kLifting);
    return true;
}

// The rescue cannot help the car here: it floats, and the automatic lift
// waits for a tap of the button (or for the car to leave the water).
void floatHeld(RescueFrame& f) {
    f.state.autoLiftHeld = true;
    f.state.floats += 1;
}

bool hoverHandOffOn(const RescueFrame& f) {
    return f.in.settings->features.flight && f.in.settings->water.hoverAfterRescue;
}

// Nothing dry was found: a weak target 200 m from the car toward the world's
// origin, at the height of the water, searched again on the way there.
void takeFallback(RescueFrame& f) {
    WaterRescueState& s = f.state;
    const Vec3 toOrigin = normalise(Vec3{-f.car.position.x, -f.car.position.y, 0.0f});
    const float x = f.car.position.x + toOrigin.x * kFallbackTargetM;
    const float y = f.car.position.y + toOrigin.y * kFallbackTargetM;
    s.target = RescueTarget{x, y, s.waterKnown ? s.waterZ : f.car.position.z, true, true,
                            horizontalDistance(f.car, x, y)};
    s.target.fallback = true;
}

// The fallback reached and nothing dry on the way: the player flies the car
// on, or, when he cannot, it goes down onto the water to float.
void fallbackReached(RescueFrame& f) {
    WaterRescueState& s = f.state;
    // Back in the water, the car floats: another carry would only end the same way.
    s.autoLiftHeld = true;
    if (f.in.mayFly) {
        enterHandOff(f, rescue_text::kNoDryGround);
        return;
    }
    setPhase(f, kRescueSetDown);
    s.onWheelsS = 0.0f;
    s.setDownToRefuel = true;
    s.floats += 1;
    say(f, rescue_text::kNoDryGroundFloat);
}

// A catch or a lift that is complete moves on: a hovering hand-off, or the
// carry once the search has found its target (or its fallback).
void afterLift(RescueFrame& f) {
    if (hoverHandOffOn(f) && f.available && !f.in.missionCar && f.in.mayFly) {
        enterHandOff(f, rescue_text::kHoverHandOff);
        return;
    }
    WaterRescueState& s = f.state;
    if (s.searchIndex != kSearchDone) return;
    if (!s.target.found) takeFallback(f);
    s.target.distanceM = horizontalDistance(f.car, s.target.x, s.target.y);
    // Only a road node can lie that far; one the player cannot fly to is carried to.
    if (s.target.distanceM > kLargestCarryM && f.in.mayFly) {
        enterHandOff(f, rescue_text::kNoDryGround);
        return;
    }
    enterCarry(f);
    if (!f.in.kidsDrive) say(f, rescue_text::kToDryGround);
}

// ---- Phases ----

void liftOut(RescueFrame& f) {
    if (f.in.gas != nullptr) takeOnce(*f.in.gas, std::fmin(kLiftGas, f.in.gas->amount));
    f.out.liftStarted = true;
    f.state.rescuesStarted += 1;
    f.state.autoLiftHeld = false;
    f.state.target = RescueTarget{};  // a new lift looks for its ground from where the car is now
    resetSearch(f.state);
    enterLift(f);
    say(f, f.in.kidsDrive ? rescue_text::kKidsShort : rescue_text::kLifting);
}

// A falling car: is its splash point water, and is there room to brake?
void predictFall(RescueFrame& f) {
    WaterRescueState& s = f.state;
    const CarKinematics& car = f.car;
    const float vz = car.worldVelocity.z;
    const float h = car.position.z - kCarClearanceM - s.waterZ;
    if (!(h > 0.0f)) return;
    const float impact = std::sqrt(2.0f * kGravity * h + vz * vz);
    const float fallTimeS = (impact + vz) / kGravity;
    const float x = car.position.x + car.worldVelocity.x * fallTimeS;
    const float y = car.position.y + car.worldVelocity.y * fallTimeS;
    float water = 0.0f;
    if (!probeWater(f, Vec3{x, y, s.waterZ + kWaterProbeAboveM}, &water)) return;
    float ground = 0.0f;
    const bool groundFound = probeGround(f, x, y, water, &ground);
    const bool deepWater = !groundFound || ground < water - 1.0f;
    const float brakingRoomM = vz * vz / (kSpareDecelG * kGravity) + 1.0f - 0.15f * vz;
    if (deepWater && impact <= kCatchMaxImpactMps && h <= brakingRoomM) {
        setPhase(f, kRescueCatch);
        s.catches += 1;
        resetSearch(s);
        say(f, f.in.kidsDrive ? rescue_text::kKidsShort : rescue_text::kCatching);
    }
}

void idleOrFloat(RescueFrame& f) {
    WaterRescueState& s = f.state;
    const CarKinematics& car = f.car;
    const float liftDepth = car.onAllWheels ? kLiftDepthAllWheelsM : kLiftDepthM;
    // 1.
    if (f.in.inWater && f.depthM >= liftDepth) {
        s.inWaterS += car.dt;
    } else {
        s.inWaterS = 0.0f;
        if (s.phase == kRescueFloat && !f.in.inWater) {
            setPhase(f, kRescueIdle);
            s.target = RescueTarget{};
        }
        // On its wheels on dry ground the car is out of that trouble.
        if (!f.in.inWater && car.onAllWheels && !car.inAir) s.autoLiftHeld = false;
    }
    // 2. A lift: automatic, or on the button.
    const bool afterDelay = s.inWaterS > kTimeBeforeLiftS;
    const bool automatic =
        f.in.settings->water.rescue == 1 && f.in.inputAllowed && !f.in.missionCar && !s.autoLiftHeld;
    // A tap lifts a floating or tipped car out at once, from any depth above
    // 0.2 m; a car upright on its wheels in shallow water (a ford) hops on
    // it instead, and is lifted by it only as deep as the automatic lift.
    const bool carried = !car.onAllWheels || car.axes.up.z < kTippedUpZ;
    const bool onButton = f.in.buttonEvent && f.in.inWater && f.depthM > kButtonLiftDepthM && (carried || afterDelay);
    if (f.available && s.reliftCooldownS <= 0.0f && ((afterDelay && automatic) || onButton)) {
        if (onButton) f.out.buttonTaken = true;
        liftOut(f);
        return;
    }
    // 3.
    if (s.phase == kRescueIdle && afterDelay) {
        setPhase(f, kRescueFloat);
        s.floats += 1;
        say(f, f.in.settings->water.rescue == 2 || s.autoLiftHeld ? rescue_text::kFloatTap
               : f.in.missionCar              ? rescue_text::kFloatMission
                                              : rescue_text::kFloatArm);
        return;
    }
    // 4. A fall toward water is caught before the splash.
    if (s.phase != kRescueIdle || f.in.inWater) return;
    if (!car.inAir) {
        s.airborneS = 0.0f;
        return;
    }
    s.airborneS += car.dt;
    const bool mayCatch = f.in.settings->water.rescue == 1 && f.available && f.in.inputAllowed && !f.in.missionCar &&
                          !f.in.modeFlight && (f.in.gas == nullptr || isGasUsable(*f.in.gas));
    if (!mayCatch || s.airborneS <= 0.2f || car.worldVelocity.z >= -1.0f || !s.waterKnown) return;
    if (s.catchProbeTimerS > 0.0f || f.probesLeft < 2) return;
    s.catchProbeTimerS = kCatchProbePeriodS;
    predictFall(f);
}

// A lift that gains no height for a while cannot raise the car (its pushes
// are too weak for it): the car floats and the player has it again.
bool liftStalled(RescueFrame& f, float above) {
    WaterRescueState& s = f.state;
    if (!(above < kLiftHeightM - 0.1f)) return false;
    if (above > s.liftBestM + kLiftProgressM) {
        s.liftBestM = above;
        s.liftStallS = 0.0f;
        return false;
    }
    s.liftStallS += f.car.dt;
    if (s.liftStallS <= kLiftStallS) return false;
    setPhase(f, kRescueFloat);
    floatHeld(f);
    say(f, rescue_text::kLiftTooWeak);
    return true;
}

void catchOrPop(RescueFrame& f) {
    WaterRescueState& s = f.state;
    const CarKinematics& car = f.car;
    const float above = heightAboveWater(f);
    if (s.phase == kRescuePop && liftStalled(f, above)) return;
    float climb = 0.0f;
    float brake = 0.0f;
    if (s.phase == kRescuePop) {
        climb = above < kLiftHeightM ? kLiftClimbMps * f.factor : holdAboveWaterMps(f);
        brake = -1.25f;
    } else {
        climb = -std::sqrt(kSpareDecelG * kGravity * std::fmax(above - 1.0f, 0.0f));
        if (above < 1.6f) climb = std::fmax(climb, holdAboveWaterMps(f));
        brake = -1.0f / 3.0f;
    }
    hover(f, climb, brake * car.worldVelocity.x, brake * car.worldVelocity.y, headingRad(car), false);
    useGas(f, kRescueGasPerS);
    searchStep(f);
    if (s.phase == kRescueCatch && f.in.inWater && f.depthM > kCatchToPopDepthM) {
        startPop(f);
        return;
    }
    const bool complete = s.phase == kRescuePop
                              ? above >= kLiftHeightM - 0.1f
                              : above > 0.5f && std::fabs(car.worldVelocity.z) <= 1.0f && s.phaseTimeS > 0.3f;
    if (complete) afterLift(f);
}

void righting(RescueFrame& f) {
    const Settings& settings = *f.in.settings;
    const CarKinematics& car = f.car;
    const AttitudeChange level = attitudeCouple(car, 0.0f, 0.0f, settings.flight.attKp, settings.flight.attKd);
    const float yaw = -0.5f * car.angularVelocity.z * std::fmin(1.0f, settings.flight.yawGain * car.dt);
    addAngular(*f.in.forces, level.pitchRadS, level.rollRadS, yaw);
    useGas(f, kRescueGasPerS);
    searchStep(f);
    if (car.axes.up.z > 0.8f || f.state.phaseTimeS > kRightingGiveUpS) startPop(f);
}

// Every 0.25 s: the highest ground or water a little ahead along the carry.
void lookAhead(RescueFrame& f, const Vec3& direction, float distance) {
    WaterRescueState& s = f.state;
    s.lookAheadTimerS -= f.car.dt;
    if (s.lookAheadTimerS > 0.0f || f.probesLeft < 2) return;
    s.lookAheadTimerS = kLookAheadPeriodS;
    const float reach = std::fmin(0.8f * f.car.speed + 6.0f, distance);
    const float x = f.car.position.x + direction.x * reach;
    const float y = f.car.position.y + direction.y * reach;
    float ground = 0.0f;
    float water = 0.0f;
    const bool groundFound = probeGround(f, x, y, f.car.position.z, &ground);
    const bool waterFound = probeWater(f, Vec3{x, y, f.car.position.z + kWaterProbeAboveM}, &water);
    float highest = -1e9f;
    if (groundFound) highest = ground;
    if (waterFound) highest = std::fmax(highest, water);
    s.obstacleZ = highest;
}

void carry(RescueFrame& f) {
    WaterRescueState& s = f.state;
    const CarKinematics& car = f.car;
    if (backInTheWater(f)) return;
    // 1.
    const Vec3 toTarget{s.target.x - car.position.x, s.target.y - car.position.y, 0.0f};
    const float distance = vectorLength(toTarget);
    const Vec3 direction = normalise(toTarget);
    s.target.distanceM = distance;
    // 2.
    lookAhead(f, direction, distance);
    // 3.
    float floor = std::fmax(s.obstacleZ, s.target.z);
    if (s.waterKnown) floor = std::fmax(floor, s.waterZ);
    const float altitude = floor + kCarryClearanceM + kCarClearanceM;
    const float climb = clampFloat(1.5f * (altitude - car.position.z), -3.0f, 5.0f * f.factor);
    // 4.
    const Vec3 velocity{car.worldVelocity.x, car.worldVelocity.y, 0.0f};
    const float closing = dot(velocity, direction);
    const float cruise = f.factor * (distance / 2.5f < 5.0f ? 5.0f : std::fmin(kCarryTopSpeedMps, distance / 2.5f));
    const float brakingLimit = std::sqrt(1.4f * kCarryBrakeMps2 *
                                         std::fmax(distance - 0.3f - 0.6f * std::fmax(closing, 0.0f), 0.0f));
    float wanted = std::fmin(cruise, brakingLimit);
    if (car.position.z < s.obstacleZ + 0.8f) wanted = std::fmin(wanted, 1.0f);
    const float heading = std::atan2(direction.y, direction.x);
    Vec3 accel;
    bool steer = true;
    if (distance < 4.0f) {
        accel = Vec3{0.9f * toTarget.x - 1.9f * velocity.x, 0.9f * toTarget.y - 1.9f * velocity.y, 0.0f};
        steer = false;
    } else {
        float along = (wanted - closing) / 0.6f;
        const Vec3 sideways = velocity - direction * closing;
        const float headingError = std::fabs(std::remainder(heading - headingRad(car), kTwoPi));
        if (headingError > 0.6f && along > 0.0f) {
            // The car turns before it speeds up toward the target; braking a
            // motion away from the target is not held back.
            const float braking = std::fmin(along, std::fmax(-closing, 0.0f) / 0.6f);
            along = braking + 0.1f * (along - braking);
        }
        accel = direction * along - sideways * (1.0f / 0.6f);
    }
    const GuidedHoverResult pushed = hover(f, climb, accel.x, accel.y, heading, steer);
    // 5.
    useGas(f, kRescueGasPerS + kSpeedUpGasPerS * pushed.pushShare);
    // 6. A weak target far away, and the fallback all the way, is looked for again now and then.
    if (s.target.weak && (distance > 30.0f || s.target.fallback)) {
        s.researchTimerS -= car.dt;
        if (s.researchTimerS <= 0.0f) {
            s.researchTimerS = kResearchPeriodS;
            resetSearch(s);
        }
    }
    searchStep(f);
    // A search that ended with nothing (again) heads for the fallback.
    if (s.searchIndex == kSearchDone && !s.target.found) takeFallback(f);
    // Arrived above the target at the carry height.
    const Vec3 hoverPoint{s.target.x, s.target.y, s.target.z + kCarryClearanceM + kCarClearanceM};
    if (s.searchIndex == kSearchDone && distance < 1.5f && vectorLength(hoverPoint - car.position) < 2.0f) {
        if (s.target.fallback) {
            fallbackReached(f);
            return;
        }
        setPhase(f, kRescueSetDown);
        s.onWheelsS = 0.0f;
        s.setDownToRefuel = false;
    }
}

void setDown(RescueFrame& f) {
    WaterRescueState& s = f.state;
    const CarKinematics& car = f.car;
    const Vec3 accel{(s.target.x - car.position.x) * 1.2f - 2.0f * car.worldVelocity.x,
                     (s.target.y - car.position.y) * 1.2f - 2.0f * car.worldVelocity.y, 0.0f};
    const float groundZ = car.groundValid ? car.groundZ : s.target.z;
    const float floorZ = s.setDownToRefuel && s.waterKnown ? s.waterZ : groundZ;
    const bool high = car.inAir && car.position.z - kCarClearanceM - floorZ > 1.2f;
    const float climb = high ? -kSetDownSinkMps * f.factor : -1.0f;
    if (s.setDownToRefuel && f.in.inWater) {
        setPhase(f, kRescueFloat);
        return;
    }
    if (!s.setDownToRefuel && backInTheWater(f)) return;
    hover(f, climb, accel.x, accel.y, headingRad(car), false);
    useGas(f, kRescueGasPerS);
    if (!s.setDownToRefuel && s.waterKnown && car.groundValid && s.waterZ > car.groundZ + kDryAboveWaterM) {
        // The ground under the car is not dry after all: a new search at once,
        // from here. The carry holds its course meanwhile and takes what the
        // search finds, or its fallback.
        enterCarry(f);
        s.target.found = false;
        resetSearch(s);
        searchStep(f);
        return;
    }
    s.onWheelsS = car.onAllWheels && !car.inAir ? s.onWheelsS + car.dt : 0.0f;
    if (s.onWheelsS > 0.25f) {
        setPhase(f, kRescueIdle);
        s.reliftCooldownS = 1.0f;
        s.target = RescueTarget{};
        f.out.rescued = true;
        say(f, rescue_text::kRescued);
    }
}

void handOff(RescueFrame& f) {
    WaterRescueState& s = f.state;
    const CarKinematics& car = f.car;
    if (f.in.inWater) {
        s.outOfWaterS = 0.0f;
        // A car in the water that the player is not flying is the rescue's
        // again: it floats or is lifted by the rules of a car in water.
        if (!f.in.modeFlight) {
            setPhase(f, kRescueIdle);
            s.target = RescueTarget{};
            idleOrFloat(f);
        }
        return;
    }
    s.outOfWaterS += car.dt;
    if (s.outOfWaterS <= kHandOffEndS) return;
    setPhase(f, kRescueIdle);
    // A flight that comes down over water is carried ashore once more.
    const bool overWater = s.waterKnown && car.groundValid && car.groundZ < s.waterZ - 0.5f &&
                           car.position.z - s.waterZ < 4.0f;
    if (f.in.settings->water.rescue == 1 && !f.in.missionCar && f.in.modeLandingOrCatch && overWater && f.available) {
        startPop(f);
        resetSearch(s);
        s.target = RescueTarget{};
        say(f, rescue_text::kLandingOverWater);
    }
}

void hudText(RescueFrame& f) {
    TextBuilder hud = f.out.hud.builder();
    switch (f.state.phase) {
        case kRescueCatch: hud.append("WATER RESCUE  CATCH"); break;
        case kRescueRight: hud.append("WATER RESCUE  RIGHTING"); break;
        case kRescuePop: hud.append("WATER RESCUE  LIFT"); break;
        case kRescueCarry:
            hud.append("WATER RESCUE  CARRY ").appendUnsigned(static_cast<uint64_t>(std::lround(std::fmax(f.state.target.distanceM, 0.0f))));
            hud.append(" m");
            break;
        case kRescueSetDown: hud.append("WATER RESCUE  SET DOWN"); break;
        case kRescueFloat: hud.append("WATER  FLOATING"); break;
        case kRescueHandOff: hud.append("WATER  YOU FLY"); break;
        default: break;
    }
}

bool activePhase(int32_t phase) {
    return phase == kRescueCatch || phase == kRescueRight || phase == kRescuePop || phase == kRescueCarry ||
           phase == kRescueSetDown;
}

}  // namespace

const char* rescuePhaseName(int32_t phase) {
    return phase >= kRescueIdle && phase <= kRescueHandOff ? kPhaseNames[phase] : kPhaseNames[kRescueIdle];
}

void waterRescueStep(WaterRescueState& state, const VehicleFrameView& view, const WaterRescueGame& game,
                     VehicleFrameOutcome& outcome, WaterRescueResult& result) {
    result = WaterRescueResult{};
    const RescueInputs inputs = rescueInputs(view, game, outcome.forces);
    RescueFrame f{state, inputs, result, *inputs.car};
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    f.factor = inputs.kidsDrive ? kKidsSpeedFactor : 1.0f;
    state.phaseTimeS += car.dt;
    state.reliftCooldownS = std::fmax(0.0f, state.reliftCooldownS - car.dt);
    state.catchProbeTimerS = std::fmax(0.0f, state.catchProbeTimerS - car.dt);

    // Availability: a mission does not block a rescue; Kids Drive only without [Rules] KidsFlight.
    f.available = settings.water.rescue != 0 && inputs.driving && inputs.armed &&
                  (!inputs.kidsDrive || settings.rules.kidsFlight);
    if (!f.available) {
        // A resting car may go on floating; everything that moves it stops.
        if (state.phase != kRescueIdle && state.phase != kRescueFloat) setPhase(f, kRescueIdle);
        resetSearch(state);
    }
    // Drowning is forbidden while a rescue is possible, except for a mission car.
    if (f.available && !inputs.missionCar) {
        if (!state.drowningForbidden) {
            result.drowning = 0;
            state.drowningForbidden = true;
        }
    } else if (state.drowningForbidden) {
        result.drowning = 1;
        state.drowningForbidden = false;
    }
    // The water under the car; a falling car is also asked at the pace of
    // the catch prediction, which needs the water below it.
    const bool fallWatch =
        state.phase == kRescueIdle && car.inAir && !inputs.modeFlight && state.catchProbeTimerS <= 0.0f;
    if (inputs.inWater || inputs.modeLandingOrCatch || state.phase != kRescueIdle || fallWatch) {
        float water = 0.0f;
        state.waterKnown =
            probeWater(f, Vec3{car.position.x, car.position.y, car.position.z + kWaterProbeAboveM}, &water);
        if (state.waterKnown) state.waterZ = water;
    }
    f.depthM = inputs.inWater && state.waterKnown ? state.waterZ - (car.position.z - kCarClearanceM) : 0.0f;
    if (!inputs.inputAllowed) f.depthM = 0.0f;

    // The player takes over a rescue in the air with a double tap.
    const bool takeOverPhase = state.phase == kRescueCatch || state.phase == kRescuePop ||
                               state.phase == kRescueCarry || state.phase == kRescueSetDown;
    if (takeOverPhase && inputs.doubleTap && inputs.armed && !inputs.inWater && !inputs.kidsDrive && inputs.mayFly) {
        enterHandOff(f, rescue_text::kYouFly);
        result.buttonTaken = true;  // the tap that hands the car over is not also the flight's drop
    }

    if (settings.water.rescue == 0) {
        setPhase(f, kRescueIdle);  // switched off: no rescue, no floating messages
    } else if (f.available || state.phase == kRescueFloat || state.phase == kRescueIdle) {
        switch (state.phase) {
            case kRescueIdle:
            case kRescueFloat: idleOrFloat(f); break;
            case kRescueCatch:
            case kRescuePop: catchOrPop(f); break;
            case kRescueRight: righting(f); break;
            case kRescueCarry: carry(f); break;
            case kRescueSetDown: setDown(f); break;
            case kRescueHandOff: handOff(f); break;
            default: setPhase(f, kRescueIdle); break;
        }
    }
    outcome.rescueOwnsFrame = activePhase(state.phase);
    outcome.buttonTaken = outcome.buttonTaken || result.buttonTaken;
    outcome.rescueLiftStarted = result.liftStarted;
    hudText(f);
}
