/*
 * Plays scripted key presses in place of the player's input and judges from the car's flight modes
 * and motion whether the expected reaction came. replayRequestStep takes a request from the
 * settings, refuses it or fills the shared ReplayState and starts the run. While it runs,
 * replayOfferFrame supplies the synthetic keys, and replayFrameStep reads the car back, collects
 * bits in observed and decides between passed, failed and stopped. Scenarios 1 to 6 press keys on
 * a fixed timetable; scenario 7 moves through phases that advance on what was measured. Results
 * are reported through finish.
 */
#include "harness/replay.h"

#include <cmath>

#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/kinematics.h"
#include "input/input_snapshot.h"

namespace {

// Indexed by scenario, as sums of TransitionBit values; entry 0 is unused padding. Scenario 2
// needs 15 = hop 1 + flight 2 + landing 4 + landed 8; scenario 3 needs 784 = drop 16 + catch 256 +
// caught 512; scenario 5 needs 1088 = rescue lift 64 + out of water 1024; scenario 7 needs 30720,
// the top four bits. Renumbering the enum means recomputing these sums.
constexpr uint32_t kRequiredMasks[8] = {0, 1, 15, 784, 32, 1088, 128, 30720};
// [ms] from the start; scenario 1 has no deadline of its own and takes 3 s.
constexpr uint32_t kDeadlinesMs[8] = {0, 3000, 8000, 6000, 3000, 10000, 3000, 10800};
// The budget counts frames, not time: 720 frames last 12 s at 60 per second, so the 10.8 s
// deadline comes first there, while above about 67 frames per second the budget runs out before
// the deadline.
constexpr uint32_t kTravelFrameBudget = 720;  // frames of scenario 7 (10.8 s at 60 per second, and some)
constexpr uint32_t kTickGapMs = 250;          // [ms] two frames further apart than this: a tick was missed
constexpr uint32_t kTapMs = 80;               // [ms] a synthetic tap

constexpr float kStillMps = 0.5f;
// The z component of the car's up axis is the cosine of its tilt, so 0.95 admits a lean of up to
// about 18 degrees.
constexpr float kUprightZ = 0.95f;
constexpr float kStableFlightMps = 3.0f;
constexpr float kTravelGas = 70.0f;

// Evidence collected in ReplayState::observed over a run. A bit once set stays set until the next
// request resets the state, so a run passes on having seen the events, whatever the car does
// afterwards.
enum TransitionBit : uint32_t {
    kBitHop = 1u << 0,
    kBitFlight = 1u << 1,
    kBitLanding = 1u << 2,
    kBitLanded = 1u << 3,
    kBitDrop = 1u << 4,
    kBitMovingHop = 1u << 5,
    kBitRescueLift = 1u << 6,
    kBitKickFlip = 1u << 7,
    kBitCatch = 1u << 8,
    kBitCaught = 1u << 9,
    kBitOutOfWater = 1u << 10,
    kBitFirstSteady = 1u << 11,
    kBitForwardUp = 1u << 12,
    kBitReverseDown = 1u << 13,
    kBitHeading = 1u << 14,
};

// Travel phases.
enum TravelStage : uint32_t {
    // The phases run in this order, but a run that begins in flight enters at kTravelFirstSteady
    // and skips the take-off.
    kTravelTakeOff = 1,       // from the ground into flight
    kTravelFirstSteady = 2,
    kTravelForwardUp = 3,
    kTravelSecondSteady = 4,
    kTravelReverseDown = 5,
    kTravelTurn = 6,
    kTravelQuiet = 7,
    kTravelDone = 8,
};
// With the steady and quiet times, a run from flight takes at least 0.5 + 1 + 0.5 + 1 + 1 + 1 = 5
// s, and one from the ground over 0.4 s more. All phases at their limits would exceed the 10.8 s
// deadline, which then ends the run first.
constexpr uint32_t kTravelMoveMs = 1000;    // [ms] of each moving phase
constexpr uint32_t kTravelSteadyLimitMs = 3000;
constexpr float kTravelSteadyS = 0.5f;      // [s] slow enough for this long counts as steady
constexpr float kTravelSteadyMps = 2.0f;
constexpr float kTravelQuietS = 1.0f;
constexpr float kTravelMinForwardM = 1.0f, kTravelMinUpM = 0.3f;
constexpr float kTravelMinReverseM = 0.5f, kTravelMinDownM = 0.2f;
constexpr float kTravelMinTurnDeg = 5.0f, kTravelMinSteeredM = 0.3f;

const char* stateName(int32_t state) {
    switch (state) {
        case kReplayRunning: return "running";
        case kReplayPassed: return "passed";
        case kReplayFailed: return "failed";
        case kReplayRefused: return "refused";
        case kReplayStopped: return "stopped";
        default: return "idle";
    }
}

// When the list is full, the newest line takes over the last slot, so the final report of a run
// still gets a place at the cost of the line before it.
TextBuilder newLine(ReplayState& state) {
    if (state.lineCount >= kReplayLineCapacity) state.lineCount = kReplayLineCapacity - 1;
    return state.lines[state.lineCount++].builder();
}

void report(ReplayState& state) {
    TextBuilder text = newLine(state);
    text.append("REPLAY synthetic-input serial=").appendSigned(state.serial).append(" scenario=");
    text.appendSigned(state.scenario).append(" state=").append(stateName(state.state)).append(" reason=");
    text.append(state.reason).append(" observed=").appendUnsigned(state.observed).append(" required=");
    text.appendUnsigned(state.required).append(" frames=").appendUnsigned(state.frames).append(" soundGates=");
    text.appendUnsigned(state.soundGates).append(" physical-controller=UNVERIFIED");
}

void reportTravel(ReplayState& state) {
    const ReplayTravel& t = state.travel;
    TextBuilder text = newLine(state);
    text.append("REPLAY travel-measured serial=").appendSigned(state.serial).append(" stage=").appendUnsigned(t.stage);
    text.append(" forwardM=").appendReal(t.forwardM, 3).append(" upM=").appendReal(t.upM, 3);
    text.append(" reverseM=").appendReal(t.reverseM, 3).append(" downM=").appendReal(t.downM, 3);
    text.append(" turnDeg=").appendReal(t.turnDeg, 2).append(" turnForwardM=").appendReal(t.turnForwardM, 3);
    text.append(" turnLateralM=").appendReal(t.turnLateralM, 3).append(" finalQuietSeconds=");
    text.appendReal(t.quietSeconds, 3).append(" physical-controller=UNVERIFIED");
}

// Sets the result before reporting, because report prints state.state and state.reason. Scenario 7
// adds a second line with its distances, also when it was refused or broke off midway, so a
// failure shows how far the car got.
void finish(ReplayState& state, int32_t result, const char* reason) {
    state.state = result;
    state.reason = reason;
    report(state);
    if (state.scenario == 7) reportTravel(state);
}

bool standingStill(const ReplayRequestView& view, const CarKinematics& car) {
    return view.mode == kModeGround && !car.inAir && car.speed < kStillMps && car.axes.up.z >= kUprightZ;
}

// The height band is inclusive at both ends. Speed is the car's whole speed, so a steady climb or
// sink of 3 m/s or more is refused like forward motion.
bool stableFlight(const ReplayRequestView& view, const CarKinematics& car) {
    return view.mode == kModeFlight && car.height >= 15.0f && car.height <= 60.0f && car.speed < kStableFlightMps;
}

// The scenario's prerequisite failure, or null.
const char* prerequisiteFails(int32_t scenario, const Settings& settings, const ReplayRequestView& view) {
    // Dereferenced without a check: replayRequestStep refuses missing or invalid kinematics before
    // it calls this.
    const CarKinematics& car = *view.kinematics;
    if (scenario != 5 && (view.inWater || view.rescueRunning)) return "dry-scenario-required";
    switch (scenario) {
        case 1:
        case 2:
        case 6:
            return standingStill(view, car) ? nullptr : "stationary-upright-ground-required";
        case 3:
            return stableFlight(view, car) ? nullptr : "stable-flight-15-to-60m-required";
        case 4: {
            // The lower limit of 8 m/s equals the speed from which transitionBits grants
            // kBitMovingHop, the one bit scenario 4 waits for. Change the two together, or a car
            // that is accepted could hop without ever earning the bit.
            const bool ok = view.mode == kModeGround && !car.inAir && car.axes.up.z >= kUprightZ &&
                            car.speed >= 8.0f && car.speed <= 16.0f;
            return ok ? nullptr : "upright-ground-8-to-16mps-required";
        }
        case 5:
            if (!view.inWater) return "already-in-water-required";
            // The script itself presses the button that asks for the rescue, so the rescue must be
            // in manual mode and must not have begun already.
            return settings.water.rescue == 2 && !view.rescueRunning ? nullptr
                                                                     : "manual-mode-with-no-active-rescue-required";
        case 7:
            if (!standingStill(view, car) && !stableFlight(view, car)) {
                return "travel-stationary-ground-or-stable-flight-required";
            }
            // Checked on top of systemsAndGasReady, which covers only the first action; the travel
            // also has to fly through all its phases.
            return view.gasAmount >= kTravelGas ? nullptr : "travel-70-percent-gas-required";
        default:
            return "select-scenario-1-to-7";
    }
}

// The systems the scenario drives are switched on and the tank holds the gas
// of its first action; false when not.
bool systemsAndGasReady(int32_t scenario, const Settings& settings, const ReplayRequestView& view) {
    const bool flies = scenario == 2 || scenario == 3 || scenario == 5 || scenario == 7;
    if (flies && !settings.features.flight) return false;
    if (scenario == 6 && !settings.features.flips) return false;
    if (view.gasLocked) return false;
    // A travel that starts in flight does not hop, so it is not charged for one.
    const bool hopsFirst = scenario == 1 || scenario == 2 || scenario == 4 || (scenario == 7 && view.mode == kModeGround);
    float firstAction = 0.0f;
    if (hopsFirst) firstAction = settings.gas.hop;
    if (scenario == 6) firstAction = settings.gas.flip;
    // Scenarios 3 and 5 leave firstAction at 0; the first comparison still refuses them with an
    // empty tank.
    return view.gasAmount > 0.0f && view.gasAmount >= firstAction;
}

// The window is half open: a tap at 200 holds the key from 200 to 279 ms and releases it at 280.
// The two taps of a pair, 150 ms apart, therefore leave 70 ms with the key up, which makes them
// separate presses.
bool tapAt(uint32_t t, uint32_t at) { return t >= at && t < at + kTapMs; }

uint32_t keyBit(int slot) { return 1u << slot; }

// The synthetic keys of scenarios 1 to 6 at `t` ms into the run.
uint32_t scriptedKeys(int32_t scenario, uint32_t t) {
    switch (scenario) {
        case 1:
        case 4:
            return tapAt(t, 200) ? keyBit(kKeySlotButton) : 0;  // a hop
        case 2: {
            uint32_t keys = 0;
            if (tapAt(t, 200) || tapAt(t, 700) || tapAt(t, 850)) keys |= keyBit(kKeySlotButton);  // hop, then flight
            if (tapAt(t, 2500)) keys |= keyBit(kKeySlotArm);  // systems off in the air: the car lands
            return keys;
        }
        case 3:
            return tapAt(t, 200) || tapAt(t, 350) ? keyBit(kKeySlotButton) : 0;  // the drop; the catch is automatic
        case 5:
            return tapAt(t, 200) ? keyBit(kKeySlotButton) : 0;  // the manual rescue
        case 6:
            return tapAt(t, 200) || tapAt(t, 350) ? keyBit(kKeySlotAcro) : 0;  // a kick-flip
        default:
            return 0;
    }
}

float headingOf(const CarKinematics& car) { return std::atan2(car.axes.forward.y, car.axes.forward.x); }

// Brings a heading difference into -pi..pi, so that crossing the seam of atan2 does not look like
// a near full turn: from 3.0 to -3.0 rad the raw difference is -6.0, which becomes 0.283 rad,
// about 16 degrees.
float wrapAngle(float radians) {
    while (radians > 3.14159265f) radians -= 6.2831853f;
    while (radians < -3.14159265f) radians += 6.2831853f;
    return radians;
}

// The travel phase's keys; the phases move on in replayFrameStep.
uint32_t travelKeys(const ReplayState& state, uint32_t t) {
    const ReplayTravel& travel = state.travel;
    switch (travel.stage) {
        case kTravelTakeOff:
            // t counts from the start of the run, which is also the start of this phase, as the
            // take-off can only be the first one.
            return tapAt(t, 100) || tapAt(t, 250) ? keyBit(kKeySlotButton) : 0;
        case kTravelForwardUp:
            return keyBit(kKeySlotLeanForward) | keyBit(kKeySlotThrottle);
        case kTravelReverseDown:
            return keyBit(kKeySlotLeanBack) | keyBit(kKeySlotBrake);
        case kTravelTurn:
            return keyBit(kKeySlotSteerRight) | keyBit(kKeySlotLeanForward);
        case kTravelFirstSteady:
        case kTravelSecondSteady:
        case kTravelQuiet:
            return keyBit(kKeySlotHover);  // the hover holds the car still
        default:
            return 0;
    }
}

// Takes the car's present position and heading as the zero point from which displacement and the
// turn are measured. The steady timer restarts too, so calm time gathered in one phase does not
// count towards the next.
void beginPhase(ReplayTravel& travel, uint32_t stage, const CarKinematics& car, uint32_t nowMs) {
    travel.stage = stage;
    travel.phaseStartMs = nowMs;
    travel.phaseStart = car.position;
    travel.phaseHeadingRad = headingOf(car);
    travel.steadyS = 0.0f;
}

// Along and across the heading the phase began with [m].
void displacement(const ReplayTravel& travel, const CarKinematics& car, float* along, float* across, float* up) {
    const Vec3 d = car.position - travel.phaseStart;
    // Uses the heading stored at the phase's start, not the current one, so a turning car is still
    // measured along fixed axes. With a heading along +y (c = 0, s = 1), a move of (2, 3) gives 3
    // m along and 2 m to the right.
    const float c = std::cos(travel.phaseHeadingRad), s = std::sin(travel.phaseHeadingRad);
    *along = d.x * c + d.y * s;
    *across = d.x * s - d.y * c;  // right of the heading positive
    *up = d.z;
}

// Scenario 7's phases; returns a failure reason, or null while it goes on.
const char* travelStep(ReplayState& state, const ReplayFrameView& view, uint32_t nowMs, float dt) {
    ReplayTravel& travel = state.travel;
    const CarKinematics& car = view.car;
    const uint32_t inPhaseMs = nowMs - travel.phaseStartMs;
    if (!car.valid) return "travel-envelope-or-frame-lost";
    if (travel.stage == kTravelTakeOff) {
        // The two take-off taps end by 330 ms; waiting until past 400 ms keeps the second tap from
        // being cut off by the next phase's keys when flight begins early.
        if (view.mode == kModeFlight && inPhaseMs > 400) beginPhase(travel, kTravelFirstSteady, car, nowMs);
        else if (inPhaseMs > 3000) return "travel-flight-not-stable";
        return nullptr;
    }
    // From here on the car must stay in flight and off the ground: a single frame in another mode
    // ends the run, since the displacements would no longer measure flight.
    if (view.mode != kModeFlight) return "travel-flight-not-stable";
    if (!car.inAir) return "travel-clearance-lost";
    const bool steady = car.speed < kTravelSteadyMps;
    float along = 0.0f, across = 0.0f, up = 0.0f;
    displacement(travel, car, &along, &across, &up);
    switch (travel.stage) {
        case kTravelFirstSteady:
            // Any frame at 2 m/s or more resets the timer, so the half second has to be unbroken.
            // The measured phase that follows then starts from a nearly still car.
            travel.steadyS = steady ? travel.steadyS + dt : 0.0f;
            if (travel.steadyS >= kTravelSteadyS) {
                state.observed |= kBitFirstSteady;
                beginPhase(travel, kTravelForwardUp, car, nowMs);
            } else if (inPhaseMs > kTravelSteadyLimitMs) {
                return "travel-first-steady-or-reverse-clearance";
            }
            return nullptr;
        case kTravelForwardUp:
            // Stored on every frame, before the time check, so the travel report carries the
            // latest values even if the run ends early.
            travel.forwardM = along;
            travel.upM = up;
            if (inPhaseMs < kTravelMoveMs) return nullptr;
            // Judged once, on the first frame at or after 1000 ms, and both parts must hold: 1.4 m
            // forward with 0.25 m up fails.
            if (along < kTravelMinForwardM || up < kTravelMinUpM) return "travel-forward-up-not-measured";
            state.observed |= kBitForwardUp;
            beginPhase(travel, kTravelSecondSteady, car, nowMs);
            return nullptr;
        case kTravelSecondSteady:
            travel.steadyS = steady ? travel.steadyS + dt : 0.0f;
            if (travel.steadyS >= kTravelSteadyS) {
                // This phase sets no bit of its own. It counts all the same, because the reverse
                // phase and its bit can be reached only through it.
                beginPhase(travel, kTravelReverseDown, car, nowMs);
            } else if (inPhaseMs > kTravelSteadyLimitMs) {
                return "travel-second-steady-not-measured";
            }
            return nullptr;
        case kTravelReverseDown:
            // Negated so that moving backwards and sinking read as positive metres, comparable
            // with the positive minimums.
            travel.reverseM = -along;
            travel.downM = -up;
            // Tested on each frame ahead of the time check, so a descent that comes within 3 m of
            // the ground ends at once instead of running out its second.
            if (car.height < 3.0f) return "travel-first-steady-or-reverse-clearance";
            if (inPhaseMs < kTravelMoveMs) return nullptr;
            if (-along < kTravelMinReverseM || -up < kTravelMinDownM) return "travel-reverse-down-not-measured";
            state.observed |= kBitReverseDown;
            beginPhase(travel, kTravelTurn, car, nowMs);
            return nullptr;
        case kTravelTurn: {
            const float turn = wrapAngle(headingOf(car) - travel.phaseHeadingRad);
            // The absolute value lets a turn to either side count; only its size is judged.
            travel.turnDeg = (turn < 0.0f ? -turn : turn) * 57.2957795f;
            travel.turnForwardM = along;
            travel.turnLateralM = across;
            if (inPhaseMs < kTravelMoveMs) return nullptr;
            if (travel.turnDeg < kTravelMinTurnDeg) return "travel-heading-change-not-measured";
            // The straight-line distance in any horizontal direction: 0.2 m along and 0.25 m
            // across give 0.32 m and pass, though neither reaches 0.3 m alone.
            const float steered = std::sqrt(along * along + across * across);
            if (steered < kTravelMinSteeredM) return "travel-steered-displacement-not-measured";
            state.observed |= kBitHeading;
            beginPhase(travel, kTravelQuiet, car, nowMs);
            return nullptr;
        }
        case kTravelQuiet:
            // There is no limit for this phase; a car that does not calm down is ended by the
            // scenario's deadline or frame budget.
            travel.quietSeconds = steady ? travel.quietSeconds + dt : 0.0f;
            if (travel.quietSeconds >= kTravelQuietS) travel.stage = kTravelDone;
            return nullptr;
        default:
            return nullptr;
    }
}

// Compares the modes of two successive frame steps, so a step between modes that is not listed
// earns nothing, and an unchanged mode gives 0. A full drop earns its bits one by one: flight to
// freefall 16, freefall to catch 256, catch to flight 512, together 784.
uint32_t transitionBits(int32_t from, int32_t to, const ReplayFrameView& view, bool startedInWater) {
    uint32_t bits = 0;
    // A hop at 10 m/s gives 1 + 32 = 33, one at 7 m/s only 1.
    if (from == kModeGround && to == kModeHop) bits |= view.car.speed >= 8.0f ? kBitHop | kBitMovingHop : kBitHop;
    if (from == kModeHop && to == kModeFlight) bits |= kBitFlight;
    if (from == kModeFlight && to == kModeLanding) bits |= kBitLanding;
    if (from == kModeLanding && to == kModeGround) bits |= kBitLanded;
    if (from == kModeFlight && to == kModeFreefall) bits |= kBitDrop;
    if (from == kModeFreefall && to == kModeCatch) bits |= kBitCatch;
    if (from == kModeCatch && to != kModeFreefall && to != kModeCatch) bits |= kBitCaught;
    // Flight entered from a catch is the end of a drop, not a lift out of the water, and is left
    // out.
    if (startedInWater && to == kModeFlight && from != kModeFlight && from != kModeCatch) bits |= kBitRescueLift;
    return bits;
}

// The modes a scenario may show; another one stops it.
bool modeExpected(int32_t scenario, int32_t mode) {
    switch (scenario) {
        case 1:
        case 4:
        case 6:
            return mode == kModeGround || mode == kModeHop || mode == kModeLanding;
        case 3:
            return mode != kModeHop;
        default:
            return true;
    }
}

}  // namespace

// The range check guards the table index. A mask of 0 would count as fulfilled at once, so
// scenarios outside 1 to 7 must be refused before they run, as replayRequestStep does.
uint32_t replayRequiredMask(int32_t scenario) { return scenario >= 1 && scenario <= 7 ? kRequiredMasks[scenario] : 0; }

// Does nothing unless a run is in progress, so the result of a finished run is not overwritten by
// a late stop.
void replayStop(ReplayState& state, const char* reason) {
    if (!replayRunning(state)) return;
    finish(state, kReplayStopped, reason);
}

// Uses up a pending request without starting it and records it as refused, so replayRequestStep
// will not pick up the same serial later.
void replayCancelRequest(ReplayState& state, const Settings& settings, const char* reason) {
    const auto& request = settings.replay;
    if (request.requestSerial <= 0 || request.requestSerial == state.lastSerial) return;
    const int32_t lines = state.lineCount;
    state = ReplayState{};
    state.lineCount = lines;
    state.lastSerial = request.requestSerial;
    state.serial = request.requestSerial;
    state.scenario = request.scenario;
    state.required = replayRequiredMask(request.scenario);
    finish(state, kReplayRefused, reason);
}

void replayRequestStep(ReplayState& state, const Settings& settings, const ReplayRequestView& view, uint32_t nowMs) {
    const auto& request = settings.replay;
    // A request is recognised by its serial being positive and different from the last one; it
    // need not be larger. Repeated calls with unchanged settings therefore do nothing.
    if (request.requestSerial <= 0 || request.requestSerial == state.lastSerial) return;
    state.lastSerial = request.requestSerial;
    replayStop(state, "new-request-consumed-while-running");
    // The request's record, whatever its fate.
    const int32_t lines = state.lineCount;
    state = ReplayState{};
    // The reset has cleared the serial, so it is set again; this is what keeps a refused request
    // from being tried anew at each step.
    state.lastSerial = request.requestSerial;
    state.lineCount = lines;
    state.serial = request.requestSerial;
    state.scenario = request.scenario;
    state.required = replayRequiredMask(request.scenario);
    state.car = view.car;
    state.ped = view.ped;
    state.modelHash = view.carModel;
    state.session = view.session;
    state.model.set(request.model);
    // The first failing condition gives the reason, so the order matters: the kinematics are
    // checked before prerequisiteFails reads through the pointer, and the scenario's range before
    // anything that depends on its number.
    const char* refusal = nullptr;
    if (!request.enabled || !request.clearanceConfirmed) {
        refusal = "opt-in-or-clearance-missing";
    } else if (request.scenario < 1 || request.scenario > 7) {
        refusal = "select-scenario-1-to-7";
    } else if (view.harnessOwnsCar) {
        refusal = "other-harness-or-calibration";
    } else if (view.car == 0 || static_cast<uint32_t>(request.car) != view.car ||
               static_cast<uint32_t>(request.ped) != view.ped || view.requestModel == 0 ||
               view.requestModel != view.carModel) {
        // The settings must name the very car and pedestrian now in play, and the named model must
        // have a non-zero hash equal to the car's.
        refusal = "exact-identity-mismatch";
    } else if (view.missionCar) {
        refusal = "mission-car";
    } else if (!view.driving || !view.armed || view.menuGated || view.exitInProgress || view.kidsDrive) {
        refusal = "safety-or-driver-gate";
    } else if (!view.inputSampling) {
        refusal = "input-sampling-unavailable";
    } else if (request.scenario == 7 && settings.controls.source == 0) {
        // The travel steers with the synthetic keys' axes, which [Controls]
        // Source 0 replaces with the game's own controls.
        refusal = "physical-axis-source-required";
    } else if (!view.nativesReady || !view.kinematics || !view.kinematics->valid) {
        refusal = "required-native-missing";
    } else if (!systemsAndGasReady(request.scenario, settings, view)) {
        refusal = "systems-or-gas-prerequisite";
    } else {
        refusal = prerequisiteFails(request.scenario, settings, view);
    }
    if (refusal) {
        finish(state, kReplayRefused, refusal);
        return;
    }
    state.state = kReplayRunning;
    state.reason = "running-synthetic-input";
    state.startMs = nowMs;
    // The time of acceptance stands in for a previous frame, so the first replayFrameStep must
    // follow within 250 ms or the run stops with a tick gap.
    state.lastFrameMs = nowMs;
    // The first frame step compares against this mode, so a change between acceptance and that
    // frame is still noticed.
    state.previousMode = view.mode;
    // True for scenario 5 alone, since the prerequisites demand water there and refuse it
    // elsewhere; the water and rescue bits are gated on it.
    state.startedInWater = view.inWater;
    if (state.scenario == 7) {
        beginPhase(state.travel, view.mode == kModeFlight ? kTravelFirstSteady : kTravelTakeOff, *view.kinematics, nowMs);
    }
    report(state);
}

// Returns true when *out holds the synthetic input for this frame; on false *out is left
// untouched. Any input from the player stops the run at once and keeps control with him.
bool replayOfferFrame(ReplayState& state, uint32_t nowMs, bool physicalActive, InputSnapshot* out) {
    if (!replayRunning(state)) return false;
    if (physicalActive) {
        replayStop(state, "physical-input");
        return false;
    }
    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10
    // it gives 16 ms.
    const uint32_t t = nowMs - state.startMs;
    // The travel keys follow the phase last set by replayFrameStep, so a phase change shows in the
    // keys from the next offer on.
    const uint32_t keys = state.scenario == 7 ? travelKeys(state, t) : scriptedKeys(state.scenario, t);
    *out = InputSnapshot{};
    out->keys = keys;
    state.keys = keys;
    return true;
}

// Checks first that the run is still the one that was accepted, then gathers evidence, then
// decides. Interruptions end as stopped; a missed measurement, frame budget or deadline ends as
// failed.
void replayFrameStep(ReplayState& state, const ReplayFrameView& view, uint32_t nowMs) {
    if (!replayRunning(state)) return;
    const float dt = view.car.dt;
    ++state.frames;
    state.soundGates = view.soundGates;
    if (nowMs - state.lastFrameMs > kTickGapMs) {
        replayStop(state, "tick-gap");
        return;
    }
    state.lastFrameMs = nowMs;
    if (view.session != state.session || view.carHandle != state.car || view.settingsScenario != state.scenario) {
        replayStop(state, "identity-session-or-scenario-changed");
        return;
    }
    // A reload that withdraws the opt-in or names another car, pedestrian or
    // model ends the run it started.
    if (!view.settingsOptIn) {
        replayStop(state, "opt-in-or-clearance-missing");
        return;
    }
    if (view.settingsCar != state.car || view.settingsPed != state.ped ||
        !equalsIgnoreCase(view.settingsModel ? view.settingsModel : "", state.model.c_str())) {
        replayStop(state, "request-changed");
        return;
    }
    if (!view.car.valid) {
        replayStop(state, "invalid-frame");
        return;
    }
    // Scenario 3 drops a car that must be flying when the drop comes.
    if (state.scenario == 3 && state.previousMode != kModeFlight && (state.observed & kBitDrop) == 0) {
        // previousMode still holds the last frame's mode here, so the frame in which flight turns
        // into freefall passes this test and sets kBitDrop below. Leaving flight in any other way
        // is caught one frame later.
        replayStop(state, "flight-not-established-before-drop");
        return;
    }
    state.observed |= transitionBits(state.previousMode, view.mode, view, state.startedInWater);
    if (view.kickFlip) state.observed |= kBitKickFlip;
    if (state.startedInWater && view.rescueLift) state.observed |= kBitRescueLift;
    if (state.startedInWater && !view.inWater) state.observed |= kBitOutOfWater;
    // Must come after transitionBits, which needs the old mode; set earlier, no transition would
    // be seen.
    state.previousMode = view.mode;
    // Tested before the pass below, so a frame that completes the mask while showing a mode
    // foreign to the scenario stops the run instead of passing it.
    if (!modeExpected(state.scenario, view.mode)) {
        replayStop(state, "unexpected-mode");
        return;
    }
    if (state.scenario == 7) {
        if (const char* failure = travelStep(state, view, nowMs, dt)) {
            finish(state, kReplayFailed, failure);
            return;
        }
        // travelStep may have reached kTravelDone just above, so the pass falls in the same frame
        // in which the quiet second is complete.
        if (state.travel.stage == kTravelDone && (state.observed & state.required) == state.required) {
            finish(state, kReplayPassed, "travel-displacement-heading-steady-measured");
            return;
        }
        if (state.frames >= kTravelFrameBudget) {
            finish(state, kReplayFailed, "travel-frame-budget-exhausted");
            return;
        }
    } else if ((state.observed & state.required) == state.required) {
        finish(state, kReplayPassed, "required-transitions-observed");
        return;
    }
    // Comes last, so a run that completes its evidence on a frame past the deadline still passes.
    if (nowMs - state.startMs > kDeadlinesMs[state.scenario]) finish(state, kReplayFailed, "deadline-missing-transition");
}
