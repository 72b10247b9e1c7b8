/*
 * Handles a car in trouble: in water, close to buildings, frozen in place or lying on its roof.
 * Each public frame function gathers conditions from the context and the view, lets a step
 * function decide, and then carries out the result with native calls. The answers about water and
 * mission cars are asked once and shared by the rescue and the building guard. The unfreeze work
 * is split in two, and unfreezeCaptureFrame must run before unfreezeGuardFrame, which reads what
 * it stored. Righting depends on the session's quaternion convention, which is settled once and
 * then kept.
 */
#include "vehicle/trouble_frames.h"

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/building_guard.h"
#include "dynamics/flight.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"
#include "dynamics/righting.h"
#include "dynamics/unfreeze.h"
#include "dynamics/vehicle_frame.h"
#include "harness/test_harness.h"
#include "natives/native_call.h"
#include "natives/native_probes.h"
#include "vehicle/car_session.h"
#include "vehicle/vehicle_context.h"
#include "vehicle/vehicle_update.h"
#include "water/water_rescue.h"

namespace {

// The log-and-store of an event: kept as the last event, logged with [Debug] Log.
void reportEvent(VehicleContext& context, const char* text) {
    context.lastEvent.set(text);
    logDiagnostic(context, text);
}

// ---- Water rescue ----

bool rescueWater(void* c, const Vec3& at, float* z) {
    // The void pointer is the VehicleContext that waterRescueFrame puts into the probes. No group
    // check is needed here, since that function returns early unless the Water group is ready.
    return waterHeightAt(static_cast<VehicleContext*>(c)->natives, at, z);
}
bool rescueGround(void* c, const Vec3& from, float* z) {
    VehicleContext& context = *static_cast<VehicleContext*>(c);
    // Ground heights belong to another group than the water's, so it is checked here; false tells
    // the rescue that no height was found.
    return nativeGroupReady(context, FeatureGroup::Ground) && groundHeightAt(context.natives, from, z);
}
bool rescueRoadNode(void* c, const Vec3& near, int32_t nth, Vec3* node) {
    return nearestRoadNode(static_cast<VehicleContext*>(c)->natives, near, nth, node);
}

void applyDrowning(VehicleContext& context, int32_t permission) {
    // A negative permission means no change this frame. 0 forbids drowning and marks the change, 1
    // allows it and clears the mark.
    if (permission < 0) return;
    CarSession& session = context.session;
    callNative<MainNative::SET_CAR_ALLOWED_TO_DROWN>(context.natives, session.car, permission == 1);
    // Forbidding is the change; allowing again gives it back.
    session.changes.drowningChanged = permission == 0;
}

// IS_CAR_IN_WATER and IS_CAR_A_MISSION_CAR for this frame, asked at most once.
// Whether the car is a mission car hardly ever changes: it is asked again
// once a second, and every frame while the car is in water or a rescue runs.
// A car high in the air that was dry last frame is asked every other frame:
// it cannot be deep in water one frame later without touching it first.
const CarWaterAnswers& askWater(VehicleContext& context) {
    CarWaterAnswers& water = context.vehicle.water;
    // The second caller in a frame gets the stored answers. Nothing here clears the asked flag, so
    // the record has to be fresh at the start of each frame.
    if (water.asked) return water;
    CarSession& session = context.session;
    CarWaterMemory& memory = session.waterMemory;
    const uint32_t car = session.car;
    const CarKinematics& sample = context.vehicle.kinematics;
    const bool rescueRuns = session.water.phase != kRescueIdle;
    // A car last seen in water or in a running rescue never qualifies, so it is asked about every
    // frame.
    const bool highAndDry = sample.inAir && sample.height > 2.0f && !memory.inWater && !rescueRuns;
    water.asked = true;
    // The flag flips while the car stays high and dry: the first such frame skips the question,
    // the second asks, the third skips. On any other frame it falls to false and the question is
    // asked.
    memory.skippedWaterCheck = highAndDry && !memory.skippedWaterCheck;
    // On a skipped frame the remembered answer stands, and it is false, since only a dry car can
    // be skipped.
    if (!memory.skippedWaterCheck) memory.inWater = callNative<MainNative::IS_CAR_IN_WATER>(context.natives, car);
    water.inWater = memory.inWater;
    memory.missionCarRecheckS -= sample.dt;
    // The timer runs down by the sample's frame time and starts again after each question,
    // including those forced by water or a rescue.
    if (memory.missionCarRecheckS <= 0.0f || water.inWater || rescueRuns) {
        memory.missionCar = callNative<MainNative::IS_CAR_A_MISSION_CAR>(context.natives, car);
        memory.missionCarRecheckS = kMissionCarRecheckS;
    }
    water.missionCar = memory.missionCar;
    return water;
}

// ---- Quaternion convention ----

CarAxes axesOfCar(VehicleContext& context) {
    const CarKinematics& sample = context.vehicle.kinematics;
    // The frame's sample is used when it is valid; the native calls below are only the fallback.
    if (sample.valid) return sample.axes;
    Vec3 points[4];
    // The car's origin, then a point one unit along each of its own axes; the four world positions
    // together give the axes.
    const Vec3 offsets[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        callNative<MainNative::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS>(context.natives, context.session.car, offsets[i].x,
                                                                     offsets[i].y, offsets[i].z, &points[i].x,
                                                                     &points[i].y, &points[i].z);
    }
    return axesFromOffsets(points[0], points[1], points[2], points[3]);
}

void setUpright(VehicleContext& context, const Vec3& forward, int32_t convention) {
    // Without the Quaternion group the car is left as it is.
    if (!nativeGroupReady(context, FeatureGroup::Quaternion)) return;
    const Quaternion q = uprightKeepingHeading(forward, convention);
    callNative<MainNative::SET_VEHICLE_QUATERNION>(context.natives, context.session.car, q.x, q.y, q.z, q.w);
}

void lastResortRighting(VehicleContext& context) {
    // Asked at once instead of waiting for the timer, as the answer decides how the car may be
    // turned.
    checkQuaternionConvention(context);
    QuaternionCheck& check = context.session.quaternion;
    const int32_t convention = check.convention;
    // Read before the car is turned, since the heading to keep comes from its present attitude.
    const Vec3 forward = axesOfCar(context).forward;
    if (convention == kConventionSame || convention == kConventionConjugate) {
        setUpright(context, forward, convention);
        reportEvent(context, lastResortLine(convention));
        return;
    }
    if (convention == kConventionUnconfirmed && check.sameOrConjugate) {
        // A car flat on its roof is a half turn, the same in both conventions.
        // Set as the same convention, the car stands upright either way, with
        // its heading or its mirror image; upright, the next frame's check
        // tells the two apart and mends the heading.
        setUpright(context, forward, kConventionSame);
        check.verifyPending = true;
        // The heading from before the turn is kept for verifyLastResort, because the car's own
        // heading may by then be the mirror image.
        check.keptForward = forward;
        reportEvent(context, righting_text::kLastResortUndecided);
        return;
    }
    // Reached when the convention is a different one, or undecided with no hint that it is the
    // same or the conjugate. The car is not turned then; only the line is reported.
    reportEvent(context, lastResortLine(convention));
}

// The frame after a last resort set without a decided convention.
void verifyLastResort(VehicleContext& context) {
    QuaternionCheck& check = context.session.quaternion;
    // Cleared first, so the check after a last resort happens once, whatever it finds.
    check.verifyPending = false;
    checkQuaternionConvention(context);
    // Only the conjugate case needs mending: the car was set as if the conventions were the same,
    // so in that case the heading is already right.
    if (check.convention == kConventionConjugate) setUpright(context, check.keptForward, kConventionConjugate);
    // Still undecided, the heading was north or south, which both conventions keep.
    reportEvent(context, check.convention == kConventionDifferent ? righting_text::kLastResortDiffers
                                                                   : righting_text::kLastResortDone);
}

// ---- Unfreeze ----

UnfreezeConditions unfreezeConditions(const VehicleContext& context, const VehicleFrameView& view) {
    // Built anew by both the capture and the guard, so each sees the conditions as they stand at
    // its own point in the frame.
    UnfreezeConditions c;
    c.enabled = context.settings.rules.unfreeze && context.tick.ready;
    c.groupAvailable = nativeGroupReady(context, FeatureGroup::Unfreeze);
    c.driving = view.driving;
    // The M1 self-test freezes the car for its jets stages: that freeze is its own.
    c.harnessRunning = context.harness.m1.test.state == kM1TestRunning;
    c.onMission = context.tick.missionFlag;
    c.missionJustEnded = context.tick.missionEnded;
    c.exitInProgress = view.exitInProgress;
    c.controlLost = context.tick.pause.controlLost;
    c.controlsTaken = view.controlsTaken;
    c.forcesActive = view.forcesActive;
    c.boosting = view.flight.boosting;
    return c;
}

}  // namespace

// Runs one step of the rescue, then applies its result in order: shares of the lift and push,
// drowning, engine, message and the change to flight.
void waterRescueFrame(VehicleContext& context, const VehicleFrameView& view) {
    if (!nativeGroupReady(context, FeatureGroup::Water)) return;
    CarSession& session = context.session;
    VehicleFrameOutcome& outcome = context.vehicle.outcome;
    // The probes, and the game record that points to them, live on the stack and serve only the
    // step call below.
    const RescueProbes probes{&rescueWater, &rescueGround, &rescueRoadNode, &context};
    WaterRescueGame game;
    const CarWaterAnswers& water = askWater(context);
    game.inWater = water.inWater;
    game.missionCar = water.missionCar;
    game.gas = &session.gas;
    game.probes = &probes;
    WaterRescueResult& result = context.vehicle.rescue;
    waterRescueStep(session.water, view, game, outcome, result);
    // The shares are copied only when the rescue owns the frame; otherwise the outcome keeps its
    // own values.
    if (outcome.rescueOwnsFrame) {
        outcome.rescueLiftShare = result.liftShare;
        outcome.rescuePushShare = result.pushShare;
    }
    applyDrowning(context, result.drowning);
    if (result.rescued) callNative<MainNative::SET_CAR_ENGINE_ON>(context.natives, session.car, true, true);
    if (!result.message.empty()) {
        // The player reads what the rescue does; the log keeps it.
        show(context, result.message.c_str());
        logText(context, result.message.c_str());
        context.lastEvent.set(result.message.c_str());
    }
    // The rescue passes the car to the flight controller only when the flight feature is on and
    // this frame's sample of the car is valid.
    if (result.handOff && context.settings.features.flight && view.car.valid) {
        enterFlight(session.flight, view.car, outcome.flightEvents, false);
        // Raises the altitude to hold to at least the car's present height, so the flight does not
        // begin by sinking: a hold of 40 with the car at 52 becomes 52, while a hold of 60 stays.
        session.flight.holdAltitude = std::fmax(session.flight.holdAltitude, view.car.position.z);
    }
}

// Righting is held back during an exit and in every rescue phase but idle and hand-off, so the two
// do not turn the car against each other.
bool rightingSuppressed(const VehicleContext& context) {
    const int32_t phase = context.session.water.phase;
    return context.session.exitInProgress || (phase != kRescueIdle && phase != kRescueHandOff);
}

void buildingGuardFrame(VehicleContext& context, const VehicleFrameView& view) {
    CarSession& session = context.session;
    const bool ready = context.tick.ready;
    // The tick's readiness is tested first, so the groups are not asked about before the natives
    // are ready.
    const bool groupsOk = ready && isGroupAvailable(context.natives, FeatureGroup::State) &&
                          isGroupAvailable(context.natives, FeatureGroup::Water);
    const bool mayGrant = view.armed && view.driving && view.controlsTaken && !view.kidsDrive &&
                          !context.tick.missionFlag && groupsOk && context.settings.obstacle.buildingProximity;
    // The water questions only when everything else grants (the rescue has
    // usually asked them this frame already).
    const bool inOrMission = mayGrant && (askWater(context).inWater || askWater(context).missionCar);
    struct AreaContext {
        NativeAccess* natives;
    } area{&context.natives};
    // The lambda captures nothing and can therefore serve as a plain function pointer; the natives
    // reach it through the void pointer. Both area and query are locals, so the guard may use them
    // only during its step.
    const AreaQuery query{[](void* c, const Vec3& low, const Vec3& high) {
                              return callNative<MainNative::IS_AREA_OCCUPIED>(
                                  *static_cast<AreaContext*>(c)->natives, low.x, low.y, low.z, high.x, high.y,
                                  high.z, true, false, false, false, false);
                          },
                          &area};
    BuildingGuardInputs in;
    in.settings = &view.settings;
    in.car = &view.car;
    in.flightMode = view.flight.mode;
    in.maneuverRunning = view.flight.maneuver != kManeuverNone;
    in.controls = &view.controls;
    in.lbActionPending = view.controls.lbPress;
    // The guard may act only when all the conditions hold and the car is neither in water nor a
    // mission car.
    in.grant = mayGrant && !inOrMission;
    in.carHandle = session.car;
    in.nowMs = view.nowMs;
    // A null query tells the step that the area cannot be asked about. The step is called even
    // then, and also without a grant, so the guard sees every frame this function runs.
    in.query = ready && isGroupAvailable(context.natives, FeatureGroup::BuildingProximity) ? &query : nullptr;
    in.forces = context.vehicle.outcome.forces;
    buildingGuardStep(context.buildingGuard, in);
}

// Stores in the frame's record whether a push was asked for and the speed captured, for
// unfreezeGuardFrame later in the same frame. The outcome's forces must be set by then, as the
// pointer is followed without a check.
void unfreezeCaptureFrame(VehicleContext& context, const VehicleFrameView& view) {
    VehicleFrame& frame = context.vehicle;
    const UnfreezeConditions conditions = unfreezeConditions(context, view);
    frame.unfreezePushAsked = unfreezePushAsked(conditions, *frame.outcome.forces);
    frame.unfreezeCapturedMps = unfreezePushCapture(context.session.unfreeze, conditions, view.car,
                                                    *frame.outcome.forces);
}

void unfreezeGuardFrame(VehicleContext& context, const VehicleFrameView& view) {
    VehicleFrame& frame = context.vehicle;
    CarSession& session = context.session;
    const UnfreezeConditions conditions = unfreezeConditions(context, view);
    // With no pushes made the applied change of speed is taken as zero, so whatever the result
    // record holds is not counted as a push.
    const Vec3 applied = frame.outcome.forceResult.pushes > 0 ? frame.outcome.forceResult.appliedLinearDv : Vec3{};
    const UnfreezeRelease release = unfreezeGuardStep(session.unfreeze, conditions, view.car, frame.unfreezePushAsked,
                                                      applied, frame.unfreezeCapturedMps, session.forces);
    // On most paths the guard only updates its state; the car is unfrozen and the event reported
    // only on a release.
    if (!release.release) return;
    callNative<MainNative::FREEZE_CAR_POSITION>(context.natives, session.car, false);
    reportEvent(context, release.line.c_str());
}

// Compares the quaternion worked out from the car's axes with the one the game reports. Once a
// convention is decided, later calls return at once, so calling it often is cheap.
void checkQuaternionConvention(VehicleContext& context) {
    CarSession& session = context.session;
    QuaternionCheck& check = session.quaternion;
    if (session.car == 0 || check.convention != kConventionUnconfirmed) return;
    if (!nativeGroupReady(context, FeatureGroup::Quaternion) || !nativeGroupReady(context, FeatureGroup::Frame)) {
        return;
    }
    // Restarted only after the groups proved ready. While they are not, the timer stays run down
    // and rightingFrame tries again on the next frame.
    check.checkTimerS = kConventionCheckPeriodS;
    const Quaternion qa = quaternionFromAxes(axesOfCar(context));
    Quaternion qn{0.0f, 0.0f, 0.0f, 1.0f};
    callNative<MainNative::GET_VEHICLE_QUATERNION>(context.natives, session.car, &qn.x, &qn.y, &qn.z, &qn.w);
    // The squared length goes along with the quaternion, so the decision can take its size into
    // account: (0, 0, 0.6, 0.8) gives 0.36 + 0.64 = 1, a proper rotation.
    const float lengthSquared = qn.x * qn.x + qn.y * qn.y + qn.z * qn.z + qn.w * qn.w;
    const ConventionVerdict verdict = decideConvention(qa, qn, lengthSquared);
    check.convention = verdict.convention;
    check.sameOrConjugate = verdict.sameOrConjugate;
    // The verdict is stored before this test, so the log setting changes only what is written and
    // never the decision.
    if (!context.settings.debug.log) return;
    FixedText<256> line;
    TextBuilder text = line.builder();
    formatConventionLine(qn, qa, verdict, text);
    if (!line.empty()) logText(context, line.c_str());
}

// The order matters: an earlier last resort is verified first and a new one is carried out at the
// end, so its check falls in the next call, when the car's new attitude can be read.
void rightingFrame(VehicleContext& context, const VehicleFrameView& view) {
    QuaternionCheck& check = context.session.quaternion;
    if (check.verifyPending) verifyLastResort(context);
    if (check.convention == kConventionUnconfirmed) {
        // The timer runs only while the convention is undecided, so the periodic check ends by
        // itself once there is an answer.
        check.checkTimerS -= view.dt;
        if (check.checkTimerS <= 0.0f) checkQuaternionConvention(context);
    }
    if (context.vehicle.outcome.flightEvents.lastResortRequest) lastResortRighting(context);
}
