/*
 * Joins three test tools to the vehicle's frame and session: the force calibration, the M1
 * automatic test and the input replay. Their state lives in context.harness; the functions here
 * hand them the frame's values and carry what they want into the controls, the outcome, the boot
 * door and the jets. Calibration and replay leave text in line buffers, which are logged and
 * emptied after the calls that may fill them. The M1 test leaves requests instead, and these count
 * only while its state is kM1TestRunning. The session serial raised at entry goes into both views
 * the replay is given.
 */
#include "vehicle/harness_frame.h"

#include "base/platform_services.h"
#include "config/settings.h"
#include "dynamics/flight.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "effects/jets.h"
#include "effects/nozzle_demand.h"
#include "harness/test_harness.h"
#include "input/control_state.h"
#include "input/frame_input.h"
#include "natives/native_call.h"
#include "vehicle/car_session.h"
#include "vehicle/vehicle_context.h"
#include "vehicle/vehicle_update.h"

namespace {

// Drains the buffer that calibrationStep fills. The loop is bounded by the count and by the
// capacity, so a count above the capacity cannot read past the array.
void logCalibrationLines(VehicleContext& context, CalibrationState& calibration) {
    for (int32_t i = 0; i < calibration.lineCount && i < kCalibrationLineCapacity; ++i) {
        const CalibrationLine& line = calibration.lines[i];
        if (line.diagnostic) {
            logDiagnostic(context, line.text.c_str());
        } else {
            logText(context, line.text.c_str());
        }
    }
    // Emptying the buffer here is what keeps a line from being logged again on the next frame.
    calibration.lineCount = 0;
}

}  // namespace

void startCalibrationOnEntry(VehicleContext& context) {
    // Counted whether or not a calibration starts, because the replay is given this serial as its
    // session number.
    ++context.harness.sessionSerial;
    if (context.settings.debug.calibrate != 0) startCalibration(context.harness.calibration);
}

void abortCalibrationOnExit(VehicleContext& context) {
    CalibrationState& calibration = context.harness.calibration;
    if (calibrationRunning(calibration)) logText(context, calibration_text::kLeftCar);
    // The reset comes after the running check and its log line, since it wipes the state they
    // read. It also clears a finished or idle record, so the next session starts from the
    // defaults.
    calibration = CalibrationState{};
}

void calibrationFrame(VehicleContext& context, const VehicleFrameView& view) {
    CalibrationState& calibration = context.harness.calibration;
    if (!calibrationRunning(calibration)) return;
    if (!view.driving || !view.forcesActive || view.kidsDrive) return;
    // The M1 test holding a frozen car does not let it drive.
    const M1Harness& m1 = context.harness.m1;
    // Only a test that is both running and holding the forces stops the calibration; a stale
    // holdForces request from an ended test does not count.
    if (m1.test.state == kM1TestRunning && m1.requests.holdForces) return;
    VehicleFrameOutcome& outcome = context.vehicle.outcome;
    calibrationStep(calibration, view, outcome);
    logCalibrationLines(context, calibration);
    // Tested after calibrationStep, which is handed this outcome, so the flag speaks for the
    // present frame.
    if (outcome.calibrationDrove && view.exitInProgress && isAirborneMode(context.session.flight.mode)) {
        endFlight(context.session.flight, outcome.flightEvents, kModeLanding, flight_reason::kExit);
    }
}

namespace {

// The plug-in input behind the frame's controls, by the names the cancel
// line uses; null when the player pressed none.
const char* pressedInput(const FrameControls& controls) {
    // The order of the tests decides the name when several inputs come together: arming and
    // boosting in the same frame reports "arm".
    if (controls.systemsToggles > 0) return "arm";
    if (controls.wingModePresses > 0) return "wing mode";
    if (controls.trickEvents.count > 0 || controls.groundTrickEvents.count > 0 || controls.spin != 0) return "trick";
    if (controls.lbPress || controls.stepDowns > 0) return "boost";
    // Zero already counts as a hop, so a charge that has just begun is seen; a negative charge
    // means there is none.
    if (controls.charge >= 0.0f) return "hop";
    if (controls.buttonEvents.count > 0 || controls.jumpOnPress || controls.buttonHeld) return "Skyvette button";
    return nullptr;
}

constexpr uint32_t kHarnessTapMs = 80;  // [ms] the harness's taps are this short

}  // namespace

void harnessSeesControls(VehicleContext& context, uint32_t now) {
    M1Harness& harness = context.harness.m1;
    if (harness.test.state != kM1TestRunning) return;
    FrameControls& controls = context.vehicle.controls;
    // This look at the controls has to come before the test's own requests are added below, or the
    // test would take its own arm, hop or trick for the player's and cancel itself.
    if (const char* input = pressedInput(controls)) {
        // The first input's name is kept; later presses do not overwrite it. The early return
        // leaves the test's requests undelivered and still set.
        if (!harness.cancelInput) harness.cancelInput = input;
        return;
    }
    M1Requests& requests = harness.requests;
    ControlEvent event{};
    // The tap is written as one already finished: with now at 5000 it was pressed at 4920 and held
    // for 80 ms, so it ends exactly at now. The subtraction is unsigned and wraps just after the
    // clock's zero.
    event.pressMs = now - kHarnessTapMs;
    event.heldMs = kHarnessTapMs;
    event.source = kSourceKeyboard;
    if (requests.arm) ++controls.systemsToggles;
    if (requests.hop) pushControlEvent(controls.buttonEvents, event);
    if (requests.trick) {
        ControlEvent trick{};
        trick.pressMs = now;
        trick.lean = 1.0f;  // a forward flip
        trick.source = kSourceKeyboard;
        pushControlEvent(controls.trickEvents, trick);
    }
    // Cleared once delivered, so that one request gives one press and not one on every frame.
    requests.arm = requests.hop = requests.trick = false;
}

// The two native groups are checked separately, so the door can be driven without being read, or
// read without being driven.
bool harnessWingSweep(VehicleContext& context, const VehicleFrameView& view) {
    M1Harness& harness = context.harness.m1;
    if (harness.test.state != kM1TestRunning || !harness.requests.wingSweep) return false;
    if (nativeGroupReady(context, FeatureGroup::Wing)) {
        callNative<MainNative::CONTROL_CAR_DOOR>(context.natives, view.carHandle, kWingDoor, 0, harness.requests.wingCommand);
        // Recorded in the session's changes only when the door call was really made.
        context.session.changes.wingDoorDriven = true;
    }
    if (nativeGroupReady(context, FeatureGroup::WingRead)) {
        // The value starts at -1 and is stored only when the reading group is ready; otherwise
        // wingRead keeps its last reading.
        float ratio = -1.0f;
        callNative<MainNative::GET_DOOR_ANGLE_RATIO>(context.natives, view.carHandle, kWingDoor, &ratio);
        harness.wingRead = ratio;
    }
    // True even when neither group was ready: the sweep still owns the door, and the wing
    // controller must not run beside it.
    return true;
}

void harnessHoldsForces(VehicleContext& context) {
    const M1Harness& harness = context.harness.m1;
    if (harness.test.state == kM1TestRunning && harness.requests.holdForces) {
        // Only ever raised here, never lowered, so a hold set elsewhere in the frame's outcome
        // survives.
        context.vehicle.outcome.harnessHoldsForces = true;
    }
}

namespace {

// Called after each replay call that may add lines; like the calibration's drain it is bounded by
// the capacity and empties the buffer.
void logReplayLines(VehicleContext& context) {
    ReplayState& replay = context.harness.replay;
    for (int32_t i = 0; i < replay.lineCount && i < kReplayLineCapacity; ++i) logText(context, replay.lines[i].c_str());
    replay.lineCount = 0;
}

// Zero or a negative serial means no request. Any other serial that differs from the last one is
// new, even a smaller one: after 7, both 8 and 3 count and 7 does not.
bool newReplayRequest(const VehicleContext& context) {
    const int32_t serial = context.settings.replay.requestSerial;
    return serial > 0 && serial != context.harness.replay.lastSerial;
}

// Also false when the Water group is not ready, so false means "not known to be in water".
bool carInWater(VehicleContext& context, uint32_t car) {
    return nativeGroupReady(context, FeatureGroup::Water) && callNative<MainNative::IS_CAR_IN_WATER>(context.natives, car);
}

// Gathers in one record what the replay needs to accept or refuse a request. It makes several
// native calls, which is why replayFrameHook builds it only for a new request.
ReplayRequestView replayRequestView(VehicleContext& context) {
    const CarSession& session = context.session;
    NativeAccess& natives = context.natives;
    ReplayRequestView view;
    view.car = session.car;
    view.ped = context.tick.player.character;
    uint32_t model = 0;
    // Without a car the model stays 0 and the game is not asked.
    if (session.car != 0) callNative<MainNative::GET_CAR_MODEL>(natives, session.car, &model);
    view.carModel = model;
    const char* name = context.settings.replay.model;
    // An empty model name gives 0 instead of being hashed.
    view.requestModel = name[0] ? static_cast<uint32_t>(callNative<MainNative::GET_HASH_KEY>(natives, name)) : 0;
    view.session = context.harness.sessionSerial;
    view.driving = session.driving;
    view.armed = session.armed;
    const PauseState& pause = context.tick.pause;
    view.menuGated = pause.menuGated || pause.menuLatch || pause.neutralRelease;
    view.missionCar = nativeGroupReady(context, FeatureGroup::Water) &&
                      callNative<MainNative::IS_CAR_A_MISSION_CAR>(natives, session.car);
    view.exitInProgress = session.exitInProgress;
    view.kidsDrive = context.tick.kidsDrive;
    // Either tool is enough: a running M1 test or a running calibration marks the car as taken.
    view.harnessOwnsCar = context.harness.m1.test.state == kM1TestRunning || calibrationRunning(context.harness.calibration);
    view.inputSampling = context.platform.sampleInputNow != nullptr && context.platform.drainInputSamples != nullptr;
    view.nativesReady = nativeGroupReady(context, FeatureGroup::Force) && nativeGroupReady(context, FeatureGroup::Frame);
    view.inWater = carInWater(context, session.car);
    // Floating in the water waits for the player: no rescue acts on the car.
    view.rescueRunning = session.water.phase != kRescueIdle && session.water.phase != kRescueFloat;
    view.mode = session.flight.mode;
    // Infinite gas reads as full and, on the next line, as unlocked, whatever amount and lock the
    // tank itself holds.
    view.gasAmount = session.gas.infinite ? kGasFull : session.gas.amount;
    view.gasLocked = session.gas.locked && !session.gas.infinite;
    // A pointer into the context and not a copy, so it shows whatever the kinematics hold when it
    // is read.
    view.kinematics = &context.vehicle.kinematics;
    return view;
}

// Matches the hook's function type, so the context arrives as a void pointer; replayFrameHook put
// the VehicleContext there, and the cast relies on it.
bool offerReplayFrame(void* hookContext, uint32_t frameTimeMs, InputSnapshot* out) {
    VehicleContext& context = *static_cast<VehicleContext*>(hookContext);
    const bool taken = replayOfferFrame(context.harness.replay, frameTimeMs, context.frameInput.active, out);
    logReplayLines(context);
    return taken;
}

void abortReplay(void* hookContext, const char* reason) {
    VehicleContext& context = *static_cast<VehicleContext*>(hookContext);
    replayStop(context.harness.replay, reason);
    logReplayLines(context);
}

}  // namespace

void replayDriverOrControlLost(VehicleContext& context, bool inControl) {
    // Both are needed to go on: being in control but out of the driver's seat ends the replay too.
    if (inControl && context.session.driving) return;
    ReplayState& replay = context.harness.replay;
    replayStop(replay, replay_text::kDriverLost);
    replayCancelRequest(replay, context.settings, replay_text::kDriverLost);
    logReplayLines(context);
}

const ReplayHook* replayFrameHook(VehicleContext& context, uint32_t now) {
    ReplayState& replay = context.harness.replay;
    if (newReplayRequest(context)) {
        replayRequestStep(replay, context.settings, replayRequestView(context), now);
        logReplayLines(context);
    }
    // The hook is kept in the replay state because its address is returned and must outlive this
    // call. It is handed out whether or not a replay runs; replayOfferFrame's result says if the
    // frame was taken.
    replay.hook = ReplayHook{&context, offerReplayFrame, abortReplay};
    return &replay.hook;
}

void replayBookkeeping(VehicleContext& context, const VehicleFrameView& view) {
    ReplayState& replay = context.harness.replay;
    if (!replayRunning(replay)) return;
    ReplayFrameView frame{view.car};
    frame.mode = context.session.flight.mode;
    frame.kickFlip = context.vehicle.outcome.flightEvents.kickFlip;
    frame.rescueLift = context.vehicle.outcome.rescueLiftStarted;
    frame.inWater = carInWater(context, context.session.car);
    frame.session = context.harness.sessionSerial;
    frame.carHandle = context.session.car;
    const auto& request = context.settings.replay;
    // The request's settings are read afresh on every frame, so a change made while the replay
    // runs reaches replayFrameStep.
    frame.settingsScenario = request.scenario;
    frame.settingsCar = static_cast<uint32_t>(request.car);
    frame.settingsPed = static_cast<uint32_t>(request.ped);
    frame.settingsModel = request.model;
    // Both switches have to be on; losing either one clears the opt-in.
    frame.settingsOptIn = request.enabled && request.clearanceConfirmed;
    // (The sound cues report their gate mask here once they are built in.)
    frame.soundGates = 0;
    replayFrameStep(replay, frame, view.nowMs);
    logReplayLines(context);
}

void harnessShowsJets(VehicleContext& context, EffectsFrame& frame) {
    const M1Harness& harness = context.harness.m1;
    const uint32_t mask = harness.requests.jetMask;
    if (harness.test.state != kM1TestRunning || mask == 0) return;
    // The mask is added to bits already forced, while the demand and the reason replace what was
    // there.
    frame.inputs.forcedMask |= mask;
    frame.inputs.forcedDemand = 1.0f;
    frame.inputs.forcedReason = kJetReasonBoost;
    // The demands are worked out again from the changed inputs; without this call frame.demands
    // would not show the forced jets.
    nozzleDemands(context.settings.nozzles, context.settings.physics.comOffset, frame.inputs, frame.demands);
}
