/*
 * Connects the jet, trail, pop and blast steps to the game's natives. Small functions taking an
 * untyped context pointer wrap the natives and are handed to the steps as tables, built afresh for
 * each call. Starting or stopping a looping effect also updates the ledger in session.changes, so
 * the effects' own state and the ledger have to move together. Within a frame runJetsAndBlast
 * comes first and fills the outcome, and the pops and the summary follow. When the session or the
 * driving ends, closeSessionEffects runs ahead of the ledger's give-back.
 */
#include "vehicle/effects_frame.h"

#include <cmath>

#include "base/platform_services.h"
#include "effects/effects_view.h"
#include "natives/native_call.h"
#include "vehicle/car_session.h"
#include "vehicle/harness_frame.h"
#include "vehicle/vehicle_context.h"
#include "vehicle/vehicle_update.h"

namespace {

// GET_CLOSEST_CAR's search flags in and out of a mission.
constexpr int32_t kClosestCarFlagsMission = 69;
constexpr int32_t kClosestCarFlags = 71;
constexpr int32_t kRagdollMinMs = 1000;
constexpr int32_t kRagdollMaxMs = 3000;
constexpr float kBlastPushOffsetZ = 0.2f;  // [m] a little above the pushed car's origin

// The cast is unchecked: the pointer has to be the &context that effectLog, effectCalls and
// blastWorld put first in their tables. Any other object passed here is undefined behaviour.
VehicleContext& contextOf(void* c) { return *static_cast<VehicleContext*>(c); }

void logLine(void* c, const char* text) { logText(contextOf(c), text); }

EffectLog effectLog(VehicleContext& context) { return EffectLog{&context, logLine}; }

// ---- the effect natives ----

uint32_t startOnCar(void* c, const char* effect, const Vec3& o, const Vec3& r, float scale) {
    VehicleContext& context = contextOf(c);
    const uint32_t handle = static_cast<uint32_t>(callNative<MainNative::START_PTFX_ON_VEH>(
        context.natives, effect, context.session.car, o.x, o.y, o.z, r.x, r.y, r.z, scale));
    // Recorded right after the native call, so that an effect still running when the driver leaves
    // or the session ends can be found and stopped through its handle.
    recordLoopedEffect(context.session.changes, handle);
    return handle;
}

void stopEffect(void* c, uint32_t handle) {
    VehicleContext& context = contextOf(c);
    callNative<MainNative::STOP_PTFX>(context.natives, handle);
    // Forgotten once stopped; a handle left in the ledger would be stopped a second time at the
    // next give-back.
    forgetLoopedEffect(context.session.changes, handle);
}

bool triggerEffect(void* c, const char* effect, const Vec3& at, const Vec3& r, float scale) {
    // A triggered effect gives back only success or failure, no handle, so there is nothing to
    // enter in the ledger.
    return callNative<MainNative::TRIGGER_PTFX>(contextOf(c).natives, effect, at.x, at.y, at.z, r.x, r.y, r.z, scale);
}

void drawLight(void* c, const Vec3& at, const Vec3& colour, float range, float intensity) {
    // The casts cut the fraction off each colour component: 254.9 goes out as 254.
    callNative<MainNative::DRAW_LIGHT_WITH_RANGE>(contextOf(c).natives, at.x, at.y, at.z, static_cast<int32_t>(colour.x),
                                                  static_cast<int32_t>(colour.y), static_cast<int32_t>(colour.z), range,
                                                  intensity);
}

bool hourOfDay(void* c, int32_t* hour) {
    int32_t h = -1;
    int32_t m = -1;
    callNative<MainNative::GET_TIME_OF_DAY>(contextOf(c).natives, &h, &m);
    // The -1 survives if the native writes nothing; the function then returns false and leaves
    // *hour untouched. Midnight, hour 0, passes as a valid answer.
    if (h < 0) return false;
    *hour = h;
    return true;
}

EffectCalls effectCalls(VehicleContext& context) {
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
    // The ped handle counts only when the native reports a find; otherwise the answer is 0,
    // whatever was written to it.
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
    // NaN marks a mass the native never wrote, which a starting value of 0 would hide. Every
    // ordered comparison with NaN is false, so a plain "mass > x" test fails for it.
    float mass = std::nanf("");
    callNative<MainNative::GET_CAR_MASS>(contextOf(c).natives, car, &mass);
    return mass;
}

// The change in world axes (the second flag 0), a little above the origin.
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

// The entries are matched by position. carPosition and pedPosition share a signature, as do
// pushCar and pushPed, so swapping either pair would still compile.
BlastWorld blastWorld(VehicleContext& context) {
    return BlastWorld{&context, closestCar, closestPed, carPosition, pedPosition, carMass,
                      pushCar,  ragdoll,    pushPed,    triggerDust};
}

EffectsGame effectsGame(const VehicleContext& context) {
    EffectsGame game;
    game.jetsAvailable = nativeGroupReady(context, FeatureGroup::Jets);
    game.puffsAvailable = nativeGroupReady(context, FeatureGroup::Puffs);
    game.lightsAvailable = nativeGroupReady(context, FeatureGroup::Lights);
    game.infoAvailable = nativeGroupReady(context, FeatureGroup::Info);
    // Two conditions: the blast natives have a resolution of their own besides the feature group.
    game.blastResolved = context.natives.blast.resolution.resolved && nativeGroupReady(context, FeatureGroup::Blast);
    game.nativesReady = context.tick.ready;
    game.carSampled = context.vehicle.carSampled;
    game.inMission = context.tick.missionFlag;
    game.playerCharacter = context.tick.player.character;
    return game;
}

bool anyEffectRunning(const EffectsState& effects) { return liveJetCount(effects) > 0 || liveTrailCount(effects) > 0; }

}  // namespace

void runJetsAndBlast(VehicleContext& context, const VehicleFrameView& view) {
    CarSession& session = context.session;
    VehicleFrameOutcome& outcome = context.vehicle.outcome;
    const EffectsGame game = effectsGame(context);
    EffectsFrame frame = effectsFrameFromView(view, outcome, session.ventTimerS, game);
    harnessShowsJets(context, frame);  // the M1 test's jets on the frozen car
    // Counted down after the frame was built, so this frame still sees the time left before the
    // step. Clamped at zero: 0.01 s left with a dt of 0.03 s gives 0, not -0.02.
    session.ventTimerS = session.ventTimerS > view.dt ? session.ventTimerS - view.dt : 0.0f;
    static_assert(kFrameJets == kNozzleCount, "one demand per nozzle");
    // With starts not allowed the outcome gets zero for every nozzle, even where the frame still
    // carries a demand.
    for (int32_t n = 0; n < kNozzleCount; ++n) outcome.jetDemands[n] = frame.allowStarts ? frame.demands[n].demand : 0.0f;
    const EffectCalls calls = effectCalls(context);
    const EffectLog log = effectLog(context);
    // Disarmed, the forces off or an exit under way: nothing loops on the car.
    if (!frame.allowStarts && anyEffectRunning(session.effects)) {
        // Reached only while a jet or trail is live, so a disarmed car with nothing running skips
        // it. The false says that the session goes on.
        stopAllEffects(session.effects, context.settings, frame.jetsAvailable, false, calls, log);
    }
    if (frame.allowStarts) jetsStep(session.effects, context.effectChecks, frame, calls, log);
    // Runs whether or not starts are allowed, unlike jetsStep.
    blastStep(context.blast, blastInputFromView(view, frame, game), blastWorld(context), outcome, log);
    // The dust counts join the effect summaries.
    session.effects.session.dustFailures += context.blast.dustFailures;
    // The same failures go into both the session's and the window's totals, then the blast's
    // counter is cleared so that they are added once: 2 failures raise each total by 2.
    session.effects.window.dustFailures += context.blast.dustFailures;
    context.blast.dustAttempts = 0;
    context.blast.dustFailures = 0;
}

void runPopsAndJetSummary(VehicleContext& context, const VehicleFrameView& view) {
    CarSession& session = context.session;
    // Availability is read again here and the frame rebuilt from the view, as nothing is kept from
    // runJetsAndBlast's local frame.
    const EffectsFrame frame = effectsPlaceFromView(view, effectsGame(context));
    popsStep(session.effects, context.effectChecks, frame, view.flight.popTimerS, effectCalls(context),
             effectLog(context));
    jetSummaryStep(session.effects, context.settings, view.dt, effectLog(context));
}

void closeSessionEffects(VehicleContext& context, bool endOfSession) {
    // The false stands where runJetsAndBlast passes jetsAvailable: the stops in the game are left
    // to giveBackCarChanges, which works from the handles still in the ledger. Both endCarSession
    // and driverLost therefore call it after this.
    stopAllEffects(context.session.effects, context.settings, false, endOfSession, effectCalls(context),
                   effectLog(context));
}
