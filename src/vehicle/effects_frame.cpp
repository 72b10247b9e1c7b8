#include "vehicle/effects_frame.h"

#include <cmath>

#include "host/context.h"
#include "natives/native_call.h"

namespace {

// GET_CLOSEST_CAR's search flags in and out of a mission.
constexpr int32_t kClosestCarFlagsMission = 69;
constexpr int32_t kClosestCarFlags = 71;
constexpr int32_t kRagdollMinMs = 1000;
constexpr int32_t kRagdollMaxMs = 3000;
constexpr float kBlastPushOffsetZ = 0.2f;  // [m] a little above the pushed car's origin

MainContext& contextOf(void* c) { return *static_cast<MainContext*>(c); }

void logLine(void* c, const char* text) { logText(contextOf(c), text); }

EffectLog effectLog(MainContext& context) { return EffectLog{&context, logLine}; }

// ---- the effect natives ----

uint32_t startOnCar(void* c, const char* effect, const Vec3& o, const Vec3& r, float scale) {
    MainContext& context = contextOf(c);
    const int32_t handle = callNative<MainNative::START_PTFX_ON_VEH>(context.natives, effect, context.session.car,
                                                                      o.x, o.y, o.z, r.x, r.y, r.z, scale);
    return static_cast<uint32_t>(handle);
}

void stopEffect(void* c, uint32_t handle) { callNative<MainNative::STOP_PTFX>(contextOf(c).natives, handle); }

bool triggerEffect(void* c, const char* effect, const Vec3& at, const Vec3& r, float scale) {
    return callNative<MainNative::TRIGGER_PTFX>(contextOf(c).natives, effect, at.x, at.y, at.z, r.x, r.y, r.z, scale);
}

void drawLight(void* c, const Vec3& at, const Vec3& colour, float range, float intensity) {
    callNative<MainNative::DRAW_LIGHT_WITH_RANGE>(contextOf(c).natives, at.x, at.y, at.z, static_cast<int32_t>(colour.x),
                                                  static_cast<int32_t>(colour.y), static_cast<int32_t>(colour.z), range,
                                                  intensity);
}

bool hourOfDay(void* c, int32_t* hour) {
    int32_t h = -1;
    int32_t m = -1;
    callNative<MainNative::GET_TIME_OF_DAY>(contextOf(c).natives, &h, &m);
    if (h < 0) return false;
    *hour = h;
    return true;
}

EffectCalls effectCalls(MainContext& context) {
    return EffectCalls{&context, startOnCar, stopEffect, triggerEffect, drawLight, hourOfDay};
}

// ---- the blast natives ----

uint32_t closestCar(void* c, const Vec3& at, float radius, bool inMission) {
    const int32_t flags = inMission ? kClosestCarFlagsMission : kClosestCarFlags;
    return static_cast<uint32_t>(
        callNative<BlastNative::GET_CLOSEST_CAR>(contextOf(c).natives, at.x, at.y, at.z, radius, false, flags));
}

uint32_t closestPed(void* c, const Vec3& at, float radius) {
    uint32_t ped = 0;
    if (!callNative<BlastNative::GET_CLOSEST_CHAR>(contextOf(c).natives, at.x, at.y, at.z, radius, true, false, &ped)) {
        return 0;
    }
    return ped;
}

Vec3 carPosition(void* c, uint32_t car) {
    Vec3 p;
    callNative<MainNative::GET_CAR_COORDINATES>(contextOf(c).natives, car, &p.x, &p.y, &p.z);
    return p;
}

Vec3 pedPosition(void* c, uint32_t ped) {
    Vec3 p;
    callNative<BlastNative::GET_CHAR_COORDINATES>(contextOf(c).natives, ped, &p.x, &p.y, &p.z);
    return p;
}

float carMass(void* c, uint32_t car) {
    float mass = std::nanf("");
    callNative<MainNative::GET_CAR_MASS>(contextOf(c).natives, car, &mass);
    return mass;
}

void pushCar(void* c, uint32_t car, const Vec3& v) {
    callNative<MainNative::APPLY_FORCE_TO_CAR>(contextOf(c).natives, car, 1, v.x, v.y, v.z, 0.0f, 0.0f,
                                               kBlastPushOffsetZ, 0, 0, 0, 1);
}

void ragdoll(void* c, uint32_t ped) {
    callNative<BlastNative::SWITCH_PED_TO_RAGDOLL>(contextOf(c).natives, ped, kRagdollMinMs, kRagdollMaxMs, false,
                                                   false, false, false);
}

void pushPed(void* c, uint32_t ped, const Vec3& v) {
    callNative<BlastNative::APPLY_FORCE_TO_PED>(contextOf(c).natives, ped, 1, v.x, v.y, v.z, 0.0f, 0.0f, 0.0f, 0, 0,
                                                0, 1);
}

bool triggerDust(void* c, const char* effect, const Vec3& at) {
    return callNative<MainNative::TRIGGER_PTFX>(contextOf(c).natives, effect, at.x, at.y, at.z, 0.0f, 0.0f, 0.0f, 1.0f);
}

BlastWorld blastWorld(MainContext& context) {
    return BlastWorld{&context, closestCar, closestPed, carPosition, pedPosition, carMass,
                      pushCar,  ragdoll,    pushPed,    triggerDust};
}

// ---- the frame's records ----

bool isFlyingMode(int32_t mode) { return mode == kModeFlight || mode == kModeLanding || mode == kModeCatch; }

EffectsFrame effectsFrame(MainContext& context, float dt) {
    const VehicleFrame& vehicle = context.vehicle;
    const CarSession& session = context.session;
    EffectsFrame frame;
    frame.settings = &context.settings;
    frame.dt = dt;
    frame.position = vehicle.kinematics.position;
    frame.axes = vehicle.kinematics.axes;
    frame.speedMps = vehicle.kinematics.speed;
    frame.groundValid = vehicle.kinematics.groundValid;
    frame.groundZ = vehicle.kinematics.groundZ;
    frame.carValid = vehicle.kinematics.valid;
    frame.switchPlatform = isSwitchPlatform(context);
    frame.allowStarts = session.armed && session.driving && vehicle.forcesActive && !session.exitInProgress;
    frame.jetsAvailable = nativeGroupReady(context, FeatureGroup::Jets);
    frame.puffsAvailable = nativeGroupReady(context, FeatureGroup::Puffs);
    frame.lightsAvailable = nativeGroupReady(context, FeatureGroup::Lights);
    frame.inputs = jetInputsOfFrame(context, dt);
    nozzleDemands(context.settings.nozzles, context.settings.physics.comOffset, frame.inputs, frame.demands);
    return frame;
}

BlastFrameInput blastInput(MainContext& context, const EffectsFrame& frame) {
    const CarSession& session = context.session;
    const FlightState& flight = session.flight;
    BlastFrameInput in;
    in.settings = &context.settings;
    in.dt = frame.dt;
    in.carValid = frame.carValid;
    in.position = frame.position;
    in.axes = frame.axes;
    in.groundValid = frame.groundValid;
    in.groundZ = frame.groundZ;
    for (int32_t n = 0; n < kNozzleCount; ++n) in.demands[n] = frame.demands[n];
    in.playerCar = session.car;
    in.playerCharacter = session.playerCharacter;
    in.allowed = context.tick.ready && session.armed && session.driving && context.vehicle.carSampled &&
                 context.vehicle.forcesActive && !session.kidsDrive && !session.exitInProgress;
    in.nativesResolved = context.natives.blast.resolution.resolved && nativeGroupReady(context, FeatureGroup::Blast);
    in.inMission = session.onMission;
    in.massLookups = nativeGroupReady(context, FeatureGroup::Info);
    in.dustAllowed = frame.puffsAvailable && context.settings.features.vapor;
    in.dustByMode = flight.mode != kModeGround || flight.maneuver != kManeuverNone || flight.autoCatchArmed;
    in.switchPlatform = frame.switchPlatform;
    return in;
}

bool anyEffectRunning(const EffectsState& effects) { return liveJetCount(effects) > 0 || liveTrailCount(effects) > 0; }

}  // namespace

JetInputs jetInputsOfFrame(const MainContext& context, float dt) {
    const CarSession& session = context.session;
    const FlightState& flight = session.flight;
    const ForceResult& applied = context.vehicle.forceResult;
    const Settings& settings = context.settings;
    JetInputs in;
    const bool manoeuvre = flight.maneuver != kManeuverNone || flight.spin.running;
    in.flying = flight.mode != kModeGround || manoeuvre;
    // The water rescue and the ground tricks add their shares here once they are built.
    if (flight.boosting || in.flying) {
        in.boostShare = flight.boosting ? 1.0f : flight.thrustShare;
        in.liftShare = flight.throttleDisplay;
        in.angularDv = applied.appliedAngularDv;
        if (isFlyingMode(flight.mode) && settings.flight.airDrift) in.lateralShare = applied.appliedLinearDv.x;
        in.coupleRefS = dt;
    }
    if (session.ventTimerS > 0.0f) {
        in.forcedMask = kAllNozzlesMask;
        in.forcedDemand = kVentDemand;
        in.forcedReason = kJetReasonVent;
    }
    return in;
}

void runJetsAndBlast(MainContext& context, float dt) {
    CarSession& session = context.session;
    const EffectsFrame frame = effectsFrame(context, dt);
    session.ventTimerS = session.ventTimerS > dt ? session.ventTimerS - dt : 0.0f;
    const EffectCalls calls = effectCalls(context);
    const EffectLog log = effectLog(context);
    // Disarmed, forces off or an exit under way: nothing loops on the car.
    if (!frame.allowStarts && anyEffectRunning(session.effects)) {
        stopAllEffects(session.effects, context.settings, frame.jetsAvailable, false, calls, log);
    }
    if (frame.allowStarts) jetsStep(session.effects, context.effectChecks, frame, calls, log);
    const BlastFrameInput blast = blastInput(context, frame);
    blastStep(context.blast, blast, blastWorld(context), log);
    // The dust counts join the effect summaries.
    session.effects.session.dustFailures += context.blast.dustFailures;
    session.effects.window.dustFailures += context.blast.dustFailures;
    context.blast.dustAttempts = 0;
    context.blast.dustFailures = 0;
}

void runPopsAndJetSummary(MainContext& context, float dt) {
    CarSession& session = context.session;
    const EffectsFrame frame = effectsFrame(context, dt);
    popsStep(session.effects, context.effectChecks, frame, session.flight.popTimerS, effectCalls(context),
             effectLog(context));
    jetSummaryStep(session.effects, context.settings, dt, effectLog(context));
}

void stopSessionEffects(MainContext& context, bool carExists, bool endOfSession) {
    const bool callGame = carExists && nativeGroupReady(context, FeatureGroup::Jets);
    stopAllEffects(context.session.effects, context.settings, callGame, endOfSession, effectCalls(context),
                   effectLog(context));
}

void verifyEffectNames(MainContext& context) {
    const EffectLog log = effectLog(context);
    verifyEffectSettings(context.effectChecks, context.settings, log);
    verifyBlastSettings(context.blast, context.settings, log);
}
