/*
 * Seats a pedestrian in a passenger seat of a standing car, working through a fixed chain of
 * phases from clearing his task to checking the seat. All state lives in one BoardingState, which
 * prepareBoardingAdapter has to fill before the other calls do anything with it.
 * boardingValidation turns a new request serial into an armed request or a refusal text.
 * boardingStep, called per tick, admits the armed request once its conditions hold and then drives
 * the attempt. Each driven tick re-reads the world in evaluate, does the current phase's work in
 * runPhase, and then stays, moves to the next phase or ends in finish.
 */
#include "boarding/boarding.h"

#include <cmath>

#include "config/settings.h"
#include "natives/native_call.h"

namespace {

// The limits in their order, and what each bounds [ms].
constexpr uint32_t kTimingLimitsMs[kBoardingTimingLimits] = {
    8000,   // 0 the walk to the door-side point
    4000,   // 1 the door's sweep becoming free
    10000,  // 2 the door opening
    20000,  // 3 the animation loading and playing
    1500,   // 4 the seat taking the pedestrian
    500,    // 5 settling before the door shuts
    3000,   // 6 the door shutting
    600,    // 7 the final check of the seat
    500,    // 8 clearing the pedestrian's own task
    10000,  // 9 the door command retries of one phase, together
};
constexpr uint32_t kRetryLimitMs = 3000;  // a command without effect is re-issued after this
constexpr int32_t kAttemptLimit = 4;      // at most this many re-issued commands per phase
// Serves both door phases: the door counts as open from a ratio of 0.98 and as shut at 1 - 0.98 =
// 0.02 or below, so neither phase waits for an exact 1 or 0.
constexpr float kDoorOpenRatio = 0.98f;
constexpr float kAnimDoneRatio = 0.99f;
// Multiplies the route's approachM when evaluate works out how far from the door-side point a
// pedestrian has to be to count as clear of the door's swing.
constexpr float kSweepFactor = 2.0f;

constexpr const char kAnimDictionary[] = "veh@low";
const BoardingRouteSet kPassengerSideSet = {kAnimDictionary, "get_in_ps", 0.0f, 0.25f, -90.0f};
const BoardingRouteSet kDriverSideSet = {kAnimDictionary, "get_in_ds", 0.10f, 0.08f, -90.0f};

// The door-side point of each passenger seat's door, car axes [m]: x to the
// right, y forward, z up.
struct DoorPoint {
    // The sign of x also tells the side of the car: doorSidePoint reads it to decide which way is
    // outward.
    float x, y, z;
};
// Indexed by seat: 0 is front right, 1 rear left, 2 rear right. The order has to agree with
// boardingDoorOfSeat, which gives these seats doors 1, 2 and 3; otherwise the pedestrian walks to
// one door while another opens.
const DoorPoint kDoorPoints[3] = {{1.35f, 0.35f, 0.0f}, {-1.35f, -0.75f, 0.0f}, {1.35f, -0.75f, 0.0f}};

constexpr float kStationaryMps = 0.5f;  // the car counts as standing below this
constexpr int32_t kDoorLocked = 2;      // lock states from this on keep the door shut
constexpr int32_t kTaskFinished = 7;    // GET_SCRIPT_TASK_STATUS: the task is no longer running
constexpr int32_t kWalkMoveState = 2;
constexpr int32_t kStandStillMs = 10000;
constexpr float kAnimSpeed = 8.0f;
constexpr float kAreaHalfM = 0.4f;      // [m] half the side of the box the door sweeps
constexpr float kDoorSweepM = 1.0f;     // [m] reach of a side door's swing from its door-side point

// These texts land in the validation's refusal field and, with debug logging on, in the log. The
// field also carries kArmed after an acceptance, so a text in it does not by itself mean that the
// request was refused; `accepted` tells that.
constexpr const char* const kRefusalDisabled = "validation-or-exclusive-disabled";
constexpr const char* const kRefusalGate = "safety-gate";
constexpr const char* const kRefusalCarMismatch = "car-mismatch";
constexpr const char* const kRefusalCapacity = "capacity-must-be-3";
constexpr const char* const kRefusalAttemptActive = "attempt-active";
constexpr const char* const kRefusalAdapter = "adapter-refused";
constexpr const char* const kRefusalExpired = "cancelled-or-expired";
constexpr const char* const kArmed = "armed-awaiting-guarded-admission";

// Indexed by the phase number, like the limit table below. A phase added or moved has to change
// both tables in step, and since advanceAttempt goes on with phase + 1, the numbering is also the
// order of execution.
const char* const kPhaseNames[] = {"idle",      "clear", "route",  "area",   "door-open", "animation",
                                   "seat",      "settle", "door-shut", "verify", "done"};
// The timing limit of each running phase.
constexpr uint32_t kPhaseLimit[] = {0, 8, 0, 1, 2, 3, 4, 5, 6, 7};

void logLine(BoardingLog log, const char* text) {
    if (log) log(text);
}

// The clock for every time in an attempt. Times are unsigned and compared by subtraction, which
// stays right when the counter wraps: a start of 0xFFFFFF00 and a now of 0x00000100 give 0x200,
// that is 512 ms. Comparing two stamps directly would break there.
uint32_t gameTimer(NativeAccess& natives) {
    uint32_t ms = 0;
    callNative<BoardingNative::GET_GAME_TIMER>(natives, &ms);
    return ms;
}

// Idle and done both count as not running. A finished attempt keeps its result, pedestrian, car
// and seat in the state until the next request is armed or the state is reset.
bool running(const BoardingAttempt& attempt) {
    return attempt.phase != kBoardingIdle && attempt.phase != kBoardingDone;
}

Vec3 doorSidePoint(const BoardingState& b, NativeAccess& natives, uint32_t car, int32_t seat) {
    // A seat outside 0..2 falls back to seat 0's point, matching the fallback to door 1 in
    // boardingDoorOfSeat, and keeps the index inside the table.
    const DoorPoint& door = kDoorPoints[seat >= 0 && seat < 3 ? seat : 0];
    // A positive offset moves the point away from the car on either side. With 0.10, the left
    // door's x of -1.35 becomes -1.45 and a right door's 1.35 becomes 1.45.
    const float outward = door.x < 0.0f ? -b.route.doorOffsetM : b.route.doorOffsetM;
    Vec3 point{};
    callNative<BoardingNative::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS>(natives, car, door.x + outward, door.y, door.z,
                                                                     &point.x, &point.y, &point.z);
    return point;
}

// Height is left out on purpose of the measure: a pedestrian's position and the door-side point
// can differ in z although he stands at the door. Points 3 m and 4 m apart in x and y are 5 m
// apart here, whatever their z.
float horizontalDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

Vec3 pedPosition(NativeAccess& natives, uint32_t ped) {
    Vec3 p{};
    callNative<BoardingNative::GET_CHAR_COORDINATES>(natives, ped, &p.x, &p.y, &p.z);
    return p;
}

// True when the seat's occupant is this very pedestrian and he is also reported as sitting in the
// car. The test for a non-zero occupant keeps an empty seat from matching a pedestrian handle of
// 0.
bool seatedExactly(NativeAccess& natives, uint32_t ped, uint32_t car, int32_t seat) {
    uint32_t occupant = 0;
    callNative<BoardingNative::GET_CHAR_IN_CAR_PASSENGER_SEAT>(natives, car, seat, &occupant);
    return occupant != 0 && occupant == ped && callNative<BoardingNative::IS_CHAR_SITTING_IN_CAR>(natives, ped, car);
}

// Every condition of the attempt, read afresh.
BoardingEvaluation evaluate(const BoardingState& b, NativeAccess& natives, uint32_t ped, uint32_t car, int32_t seat) {
    BoardingEvaluation e;
    const int32_t door = boardingDoorOfSeat(seat);
    callNative<BoardingNative::GET_DOOR_ANGLE_RATIO>(natives, car, door, &e.actualRatio);
    e.seatFree = callNative<BoardingNative::IS_CAR_PASSENGER_SEAT_FREE>(natives, car, seat);
    e.seatedExact = seatedExactly(natives, ped, car, seat);
    const float fromDoor = horizontalDistance(pedPosition(natives, ped), doorSidePoint(b, natives, car, seat));
    // A pedestrian already in the seat counts as outside the sweep. Anyone else has to be farther
    // from the door-side point than the swing plus a margin: an approachM of 0.25 gives 1.0 + 2.0
    // * 0.25 = 1.5 m.
    e.outsideSweep = e.seatedExact || fromDoor > kDoorSweepM + b.sweepFactor * b.route.approachM;
    e.closeSafe = e.seatedExact && e.outsideSweep;

    // The checks run in stages, each entered only while the earlier ones hold, so the car's speed
    // and lock are not asked for before both the pedestrian and the car are known to exist and be
    // alive.
    bool valid = callNative<BoardingNative::DOES_CHAR_EXIST>(natives, ped) &&
                 !callNative<BoardingNative::IS_CHAR_DEAD>(natives, ped) &&
                 callNative<BoardingNative::DOES_VEHICLE_EXIST>(natives, car) &&
                 !callNative<BoardingNative::IS_CAR_DEAD>(natives, car);
    if (valid) {
        float speed = 0.0f;
        int32_t lock = 0;
        callNative<BoardingNative::GET_CAR_SPEED>(natives, car, &speed);
        callNative<BoardingNative::GET_CAR_DOOR_LOCK_STATUS>(natives, car, &lock);
        // The car has to stand on all its wheels, out of water, with the door usable. The last
        // condition lets the seat be either free or taken by this pedestrian: another occupant
        // ends the attempt, while the pedestrian's own arrival does not.
        valid = !callNative<BoardingNative::IS_CAR_IN_WATER>(natives, car) &&
                callNative<BoardingNative::IS_VEHICLE_ON_ALL_WHEELS>(natives, car) && speed < kStationaryMps &&
                lock < kDoorLocked && !callNative<BoardingNative::IS_CAR_DOOR_DAMAGED>(natives, car, door) &&
                (e.seatFree || e.seatedExact);
    }
    // These conditions concern a pedestrian still on his way in. Once he sits in the seat they are
    // skipped, because being in a car is then the wanted outcome and the phases after it still
    // need a valid evaluation.
    if (valid && !e.seatedExact) {
        const bool elsewhere = callNative<BoardingNative::IS_CHAR_IN_ANY_CAR>(natives, ped) &&
                               !callNative<BoardingNative::IS_CHAR_IN_CAR>(natives, ped, car);
        valid = callNative<BoardingNative::IS_CHAR_VISIBLE>(natives, ped) &&
                !callNative<BoardingNative::IS_PED_IN_COMBAT>(natives, ped) &&
                !callNative<BoardingNative::IS_PED_ATTACHED_TO_ANY_CAR>(natives, ped) &&
                !callNative<BoardingNative::IS_CHAR_GETTING_IN_TO_A_CAR>(natives, ped) && !elsewhere;
    }
    // Last come the player and the game: a mission, a faded-out screen, an open pause menu or lost
    // player control makes the evaluation invalid, which cancels a running attempt and keeps an
    // armed one waiting.
    if (valid) {
        const int32_t id = callNative<BoardingNative::GET_PLAYER_ID>(natives);
        const int32_t player = callNative<BoardingNative::CONVERT_INT_TO_PLAYERINDEX>(natives, id);
        valid = callNative<BoardingNative::IS_PLAYER_PLAYING>(natives, player) &&
                callNative<BoardingNative::IS_PLAYER_CONTROL_ON>(natives, player) &&
                !callNative<BoardingNative::GET_MISSION_FLAG>(natives) &&
                !callNative<BoardingNative::IS_SCREEN_FADED_OUT>(natives) &&
                !callNative<BoardingNative::IS_PAUSE_MENU_ACTIVE>(natives);
    }
    e.intentValid = valid;
    return e;
}

// `how` brings its own spaces around the words, as in "Boarding STEP door-open done after 1240
// ms".
void logStep(BoardingLog log, bool debug, const char* what, int32_t phase, const char* how, uint32_t ms) {
    if (!debug) return;
    char line[160];
    TextBuilder text(line, sizeof line);
    text.append("Boarding ").append(what).append(" ").append(kPhaseNames[phase]).append(how);
    text.appendUnsigned(ms).append(" ms");
    logLine(log, line);
}

// Every phase starts with its own clock, a fresh retry budget and no command issued. Clearing
// commandIssued is what makes runPhase send the new phase's command on its next call.
void enterPhase(BoardingAttempt& attempt, int32_t phase, uint32_t now) {
    attempt.phase = phase;
    attempt.phaseMs = now;
    attempt.retryMs = now;
    attempt.retries = 0;
    attempt.commandIssued = false;
}

// The attempt ends: the request it served is consumed.
void finish(BoardingState& b, int32_t result, uint32_t now, bool debug, BoardingLog log) {
    BoardingAttempt& attempt = b.attempt;
    // Kept before the phase is overwritten with done below, since the log text names the phase in
    // which the attempt ended.
    const int32_t phase = attempt.phase;
    attempt.result = result;
    if (debug) {
        char line[160];
        TextBuilder text(line, sizeof line);
        text.append("Boarding RESULT ");
        if (result == kBoardingResultSeated) {
            text.append("seated");
        } else if (result == kBoardingResultCancelled) {
            text.append("cancelled in ").append(kPhaseNames[phase]);
        } else {
            text.append("failed in ").append(kPhaseNames[phase]).append(": its time limit ran out");
        }
        text.append(" ped=").appendUnsigned(attempt.ped).append(" car=").appendUnsigned(attempt.car);
        text.append(" seat=").appendSigned(attempt.seat).append(" after ").appendUnsigned(now - attempt.startMs);
        text.append(" ms");
        logLine(log, line);
    }
    // Only the phase changes here; pedestrian, car and seat stay, and boardingStep reads them for
    // a last snapshot. openedDoor stays as well, so after a failure the caller can still learn
    // from boardingOpenedDoor which door was left open.
    attempt.phase = kBoardingDone;
    b.validation.consumed = true;
    b.validation.armed = false;
}

// One phase's work for this tick; true when it is complete.
bool runPhase(BoardingState& b, NativeAccess& natives, uint32_t now) {
    BoardingAttempt& a = b.attempt;
    const int32_t door = boardingDoorOfSeat(a.seat);
    // The flag is set before the work, so a phase's one-time command goes out on its first tick
    // and later ticks merely check or retry. boardingStep clears the flag again to make an
    // interrupted walk restart.
    const bool first = !a.commandIssued;
    a.commandIssued = true;
    // A retry needs three things: 3000 ms since the last command, fewer than 4 retries so far, and
    // less than 10000 ms spent in the phase. For a door that does not open, retries fall due at
    // about 3000, 6000 and 9000 ms; the next, at 12000, is past the limit.
    const bool retryDue = now - a.retryMs >= b.retryLimitMs && a.retries < b.attemptLimit &&
                          now - a.phaseMs < b.timingLimitsMs[9];
    switch (a.phase) {
        case kBoardingClear:
            callNative<BoardingNative::CLEAR_CHAR_TASKS>(natives, a.ped);
            return true;
        case kBoardingRoute: {
            const Vec3 target = doorSidePoint(b, natives, a.car, a.seat);
            int32_t status = kTaskFinished;
            // Asked only after a walk has been sent. On the first tick there is no walk of this
            // phase whose status could mean anything.
            if (!first) callNative<BoardingNative::GET_SCRIPT_TASK_STATUS>(natives, a.ped, 0, &status);
            // Arrival is tested before a new walk is considered, so a pedestrian who already
            // stands close enough goes straight on. He is told to stand first and then turned
            // relative to the car's heading, ready for the animation.
            if (horizontalDistance(pedPosition(natives, a.ped), target) <= b.route.approachM) {
                float carHeading = 0.0f;
                callNative<BoardingNative::GET_CAR_HEADING>(natives, a.car, &carHeading);
                callNative<BoardingNative::TASK_STAND_STILL>(natives, a.ped, kStandStillMs);
                callNative<BoardingNative::SET_CHAR_HEADING>(natives, a.ped, carHeading + b.route.headingDeg);
                return true;
            }
            // A walk that ended short of the point goes out again.
            if (first || (status == kTaskFinished && a.retries < b.attemptLimit)) {
                if (!first) ++a.retries;
                // The search for the ground starts 1 m above the door-side point. The point's own
                // height is the starting value and stays in use if the lookup writes nothing.
                float groundZ = target.z;
                callNative<BoardingNative::GET_GROUND_Z_FOR_3D_COORD>(natives, target.x, target.y, target.z + 1.0f,
                                                                       &groundZ);
                callNative<BoardingNative::TASK_GO_STRAIGHT_TO_COORD>(natives, a.ped, target.x, target.y, groundZ,
                                                                       kWalkMoveState,
                                                                       static_cast<int32_t>(b.timingLimitsMs[0]));
            }
            return false;
        }
        case kBoardingArea: {
            const Vec3 p = doorSidePoint(b, natives, a.car, a.seat);
            // The box is 0.8 m by 0.8 m around the door-side point, from 0.2 to 1.8 m above it,
            // along the world's axes rather than the car's. While it is occupied the phase just
            // waits, until its 4000 ms run out.
            return !callNative<BoardingNative::IS_AREA_OCCUPIED>(natives, p.x - kAreaHalfM, p.y - kAreaHalfM, p.z + 0.2f,
                                                                  p.x + kAreaHalfM, p.y + kAreaHalfM, p.z + 1.8f,
                                                                  true, false, false, true, false);
        }
        case kBoardingDoorOpen:
            if (first) {
                callNative<BoardingNative::OPEN_CAR_DOOR>(natives, a.car, door);
                // Noted as soon as the command is sent, not when the door is seen open, so that an
                // attempt ending in between still tells which door it touched.
                a.openedDoor = door;
            } else if (retryDue) {
                ++a.retries;
                a.retryMs = now;
                callNative<BoardingNative::CONTROL_CAR_DOOR>(natives, a.car, door, 0, 1.0f);
            }
            // The ratio was read by evaluate earlier in this tick, before the command above, so a
            // door opened now is noticed on a later tick.
            return b.evaluation.actualRatio >= b.doorOpenRatio;
        case kBoardingAnim:
            // While the animation is not playing, its dictionary is requested every tick and the
            // task goes out once it has loaded. An animation that stops before the mark is
            // therefore started again, within the phase's 20000 ms.
            if (!callNative<BoardingNative::IS_CHAR_PLAYING_ANIM>(natives, a.ped, b.route.animDictionary, b.route.animName)) {
                callNative<BoardingNative::REQUEST_ANIMS>(natives, b.route.animDictionary);
                if (callNative<BoardingNative::HAVE_ANIMS_LOADED>(natives, b.route.animDictionary)) {
                    callNative<BoardingNative::TASK_PLAY_ANIM_WITH_FLAGS>(natives, a.ped, b.route.animName,
                                                                           b.route.animDictionary, kAnimSpeed, 0, 0);
                }
                return false;
            } else {
                float t = 0.0f;
                callNative<BoardingNative::GET_CHAR_ANIM_CURRENT_TIME>(natives, a.ped, b.route.animDictionary,
                                                                        b.route.animName, &t);
                return t >= b.animDoneRatio;
            }
        case kBoardingSeat:
            if (first) callNative<BoardingNative::WARP_CHAR_INTO_CAR_AS_PASSENGER>(natives, a.ped, a.car, a.seat);
            return seatedExactly(natives, a.ped, a.car, a.seat);
        case kBoardingSettle:
            return b.evaluation.closeSafe;
        case kBoardingDoorShut:
            if (first) {
                callNative<BoardingNative::SHUT_CAR_DOOR>(natives, a.car, door);
            } else if (retryDue) {
                ++a.retries;
                a.retryMs = now;
                callNative<BoardingNative::CONTROL_CAR_DOOR>(natives, a.car, door, 0, 0.0f);
            }
            // With doorOpenRatio at 0.98 the door is shut at a ratio of 0.02 or less. Then
            // openedDoor goes back to -1, meaning that the attempt holds no door any more.
            if (b.evaluation.actualRatio > 1.0f - b.doorOpenRatio) return false;
            a.openedDoor = -1;
            return true;
        case kBoardingVerify:
            return seatedExactly(natives, a.ped, a.car, a.seat);
        default:
            return false;
    }
}

void advanceAttempt(BoardingState& b, NativeAccess& natives, uint32_t now, bool debug, BoardingLog log) {
    BoardingAttempt& a = b.attempt;
    // Evaluated before the phase works, so no command goes out in a tick whose conditions fail,
    // and the phases can use this tick's door ratio and seat checks.
    b.evaluation = evaluate(b, natives, a.ped, a.car, a.seat);
    if (!b.evaluation.intentValid) {
        finish(b, kBoardingResultCancelled, now, debug, log);
        return;
    }
    // Each tick finishes at most one phase: the next reads the world after
    // the game has acted on the last command.
    if (runPhase(b, natives, now)) {
        logStep(log, debug, "STEP", a.phase, " done after ", now - a.phaseMs);
        if (a.phase == kBoardingVerify) {
            finish(b, kBoardingResultSeated, now, debug, log);
            return;
        }
        enterPhase(a, a.phase + 1, now);
        return;
    }
    // The limit is tested after the phase's work, so a phase that completes in a late tick still
    // counts as done. The comparison is strict: the seat phase still waits at 1500 ms and fails at
    // 1501.
    if (now - a.phaseMs > b.timingLimitsMs[kPhaseLimit[a.phase]]) {
        logStep(log, debug, "STEP", a.phase, " failed: its time limit ran out after ", now - a.phaseMs);
        // The phase number is added to the result, so a timeout also says where it happened.
        finish(b, kBoardingResultTimedOut + a.phase, now, debug, log);
    }
}

// The adapter takes the armed request: it names a pedestrian it can board.
bool adapterAccepts(const BoardingState& b, NativeAccess& natives, uint32_t ped, uint32_t car, int32_t seat) {
    if (!b.exists || b.inert) return false;
    // Seat 0 is open to every request; seats 1 and 2 also need rearPlacement, read from the copy
    // made when the adapter was prepared.
    if (seat < 0 || seat > 2 || (seat > 0 && !b.rearPlacement)) return false;
    return ped != 0 && callNative<BoardingNative::DOES_CHAR_EXIST>(natives, ped) &&
           !callNative<BoardingNative::IS_CHAR_DEAD>(natives, ped) &&
           !callNative<BoardingNative::IS_CHAR_IN_ANY_CAR>(natives, ped) &&
           callNative<BoardingNative::IS_CAR_PASSENGER_SEAT_FREE>(natives, car, seat);
}

// Sums up a request as one number: 2 for an inert adapter, 3 for no car or no passenger places, 4
// for a seat out of range, 5 for a missing pedestrian. Otherwise it is 1 when the seat is free or
// holds this pedestrian, and 0 when someone else has it. It reads capacity and lastSeatedExact, so
// seatSnapshot has to run first.
int32_t gateValue(const BoardingState& b, NativeAccess& natives, uint32_t ped, uint32_t car, int32_t seat) {
    if (b.inert) return 2;
    if (car == 0 || b.validation.capacity <= 0) return 3;
    if (seat < 0 || seat >= b.validation.capacity) return 4;
    if (ped == 0 || !callNative<BoardingNative::DOES_CHAR_EXIST>(natives, ped)) return 5;
    const bool free = callNative<BoardingNative::IS_CAR_PASSENGER_SEAT_FREE>(natives, car, seat);
    return free != b.validation.lastSeatedExact ? 1 : 0;
}

void appendRequest(TextBuilder& text, const BoardingValidation& v, const Settings& settings) {
    text.append("capacity=").appendSigned(v.capacity);
    text.append(" ped=").appendSigned(settings.boarding.ped).append(" car=").appendSigned(settings.boarding.car);
    text.append(" seat=").appendSigned(settings.boarding.seat).append(" model=").appendUnsigned(v.model);
}

}  // namespace

// Seats 0, 1 and 2 give doors 1, 2 and 3; every other seat gives door 1. Door 0 is not returned
// for any seat.
int32_t boardingDoorOfSeat(int32_t seat) { return seat >= 0 && seat <= 2 ? seat + 1 : 1; }

bool boardingValidationRunning(const BoardingState& boarding, const Settings& settings) {
    return boarding.exists && running(boarding.attempt) && settings.boarding.validation;
}

bool boardingAttemptRunning(const BoardingState& boarding) { return running(boarding.attempt); }

int32_t boardingOpenedDoor(const BoardingState& boarding) { return boarding.attempt.openedDoor; }

void boardingDoorGivenBack(BoardingState& boarding) { boarding.attempt.openedDoor = -1; }

void resetBoardingAdapter(BoardingState& boarding) { boarding = BoardingState{}; }

void prepareBoardingAdapter(BoardingState& b, const NativeAccess& natives, const Settings& settings) {
    // Starts from an empty state, so preparing again drops a running attempt, an armed request and
    // the remembered serial.
    b = BoardingState{};
    b.exists = true;
    b.missingCount = natives.boarding.resolution.missingCount;
    // A single missing native makes the adapter inert: boardingStep then returns at once and
    // adapterAccepts refuses.
    b.inert = !natives.boarding.resolution.resolved || b.missingCount > 0;
    TextBuilder missing = b.missingNatives.builder();
    // Collects the names as a comma-separated list. Names that no longer fit the field are
    // dropped, while missingCount still holds the full number.
    for (uint32_t i = 0; i < kBoardingNativeCount; ++i) {
        if (natives.boarding.addresses[i]) continue;
        if (missing.length > 0) missing.append(", ");
        missing.append(kBoardingNatives[i].name);
    }
    b.routeMode = settings.boarding.validation ? 1 : 0;
    b.route = settings.boarding.validation ? kDriverSideSet : kPassengerSideSet;
    // The limits and ratios are copied into the state, and the phases read these copies rather
    // than the constants.
    for (uint32_t i = 0; i < kBoardingTimingLimits; ++i) b.timingLimitsMs[i] = kTimingLimitsMs[i];
    b.retryLimitMs = kRetryLimitMs;
    b.attemptLimit = kAttemptLimit;
    b.doorOpenRatio = kDoorOpenRatio;
    b.animDoneRatio = kAnimDoneRatio;
    b.sweepFactor = kSweepFactor;
    b.exclusiveWriter = settings.boarding.exclusiveWriter;
    b.rearPlacement = settings.boarding.rearPlacement;
}

void seatSnapshot(BoardingState& b, NativeAccess& natives, uint32_t ped, uint32_t car, int32_t seat) {
    BoardingValidation& v = b.validation;
    // Cleared before the test for a car, so a request without one cannot pass the capacity check
    // with the previous car's value. The door ratio and the seated flag keep their old values in
    // that case; gateValue returns before reading the flag when the car is 0.
    v.capacity = 0;
    v.model = 0;
    if (car == 0) return;
    // An inert adapter still reads what its resolved natives can tell.
    callNative<BoardingNative::GET_MAXIMUM_NUMBER_OF_PASSENGERS>(natives, car, &v.capacity);
    callNative<BoardingNative::GET_CAR_MODEL>(natives, car, &v.model);
    callNative<BoardingNative::GET_DOOR_ANGLE_RATIO>(natives, car, boardingDoorOfSeat(seat), &v.lastDoorRatio);
    v.lastSeatedExact = ped != 0 && seatedExactly(natives, ped, car, seat);
}

bool boardingSeatsLine(BoardingState& b, NativeAccess& natives, uint32_t car, TextBuilder& line) {
    if (!b.exists || b.inert || car == 0) return false;
    int32_t places = 0;
    callNative<BoardingNative::GET_MAXIMUM_NUMBER_OF_PASSENGERS>(natives, car, &places);
    // Not just printed: the count also replaces the validation's capacity.
    b.validation.capacity = places;
    line.append("Seats: ").appendSigned(places).append(places == 1 ? " passenger place" : " passenger places");
    line.append(" (native)");
    return true;
}

void boardingValidation(BoardingState& b, NativeAccess& natives, const Settings& settings, const BoardingGate& gate,
                        BoardingLog log) {
    BoardingValidation& v = b.validation;
    const int32_t serial = settings.boarding.requestSerial;
    // A request is handled once per serial. The serial has to be positive and different from the
    // last one, not larger: after 5, a 3 counts as new.
    if (!b.exists || serial <= 0 || serial == v.lastSerial) return;
    // Stored before any check, so a refused request is not tried again on the next call; it takes
    // a new serial.
    v.lastSerial = serial;
    const uint32_t ped = static_cast<uint32_t>(settings.boarding.ped);
    const uint32_t car = static_cast<uint32_t>(settings.boarding.car);
    const int32_t seat = settings.boarding.seat;
    const bool debug = settings.debug.log;
    char line[220];
    // 1. and 2.
    seatSnapshot(b, natives, ped, car, seat);
    if (debug) {
        TextBuilder text(line, sizeof line);
        text.append("Boarding BEFORE ARM ");
        appendRequest(text, v, settings);
        logLine(log, line);
    }
    // 3. The first refusal that matches.
    const bool gateOpen = gate.currentCar != 0 && gate.playerDrives && gate.onGround && !gate.kidsDrive &&
                          !gate.exitInProgress && !gate.carOwnedElsewhere;
    // Null means accepted. The tests go from settings to gate to car to adapter and stop at the
    // first that fails, so only one reason is reported.
    const char* refusal = nullptr;
    if (!settings.boarding.validation || !settings.boarding.exclusiveWriter) {
        refusal = kRefusalDisabled;
    } else if (!gateOpen) {
        refusal = kRefusalGate;
    } else if (car != gate.currentCar) {
        refusal = kRefusalCarMismatch;
    } else if (v.capacity != 3) {
        refusal = kRefusalCapacity;
    } else if (running(b.attempt)) {
        refusal = kRefusalAttemptActive;
    } else if (!adapterAccepts(b, natives, ped, car, seat)) {
        refusal = kRefusalAdapter;
    }
    // 4.
    v.accepted = refusal == nullptr;
    if (v.accepted) {
        // Arming copies the request, so boardingStep can later tell whether the settings still ask
        // for the same thing. The old attempt can be replaced here because a running one was
        // refused above.
        v.armed = true;
        v.consumed = false;
        v.armedPed = ped;
        v.armedCar = car;
        v.armedSeat = seat;
        v.armedMs = gameTimer(natives);
        b.attempt = BoardingAttempt{};
        refusal = kArmed;
    }
    v.refusal.set(refusal);
    // Reported only; the decision above does not depend on it.
    b.gate = gateValue(b, natives, ped, car, seat);
    // 5.
    if (debug) {
        TextBuilder text(line, sizeof line);
        text.append("Boarding TEST_VALIDATION ");
        appendRequest(text, v, settings);
        text.append(" gate=").appendSigned(b.gate).append(" reason=").append(refusal);
        logLine(log, line);
    }
}

void boardingStep(BoardingState& b, NativeAccess& natives, const Settings& settings, uint32_t currentCar, bool paused,
                  BoardingLog log) {
    if (!b.exists || b.inert) return;
    BoardingAttempt& a = b.attempt;
    BoardingValidation& v = b.validation;
    const bool debug = settings.debug.log;
    // Switched off (by a reload): what runs stops here and what is armed is
    // never admitted.
    if (!settings.boarding.validation || !settings.boarding.exclusiveWriter) {
        if (running(a)) finish(b, kBoardingResultCancelled, gameTimer(natives), debug, log);
        if (v.armed) {
            v.armed = false;
            v.refusal.set(kRefusalExpired);
        }
        return;
    }
    // Held where it is: nothing advances, and its walk goes out again later.
    if (paused) {
        // The order to stand goes out once per hold, on its first paused tick. Clearing
        // commandIssued during the walk makes the next unpaused tick send the walk again as a
        // first command, without using up a retry.
        if (running(a) && !b.held) {
            callNative<BoardingNative::TASK_STAND_STILL>(natives, a.ped, kStandStillMs);
            if (a.phase == kBoardingRoute) a.commandIssued = false;
        }
        b.held = true;
        return;
    }
    b.held = false;
    // Idle without an armed request: nothing to read.
    if (!running(a) && !v.armed) return;
    const uint32_t now = gameTimer(natives);
    // The player, his group and the car he uses.
    const int32_t id = callNative<BoardingNative::GET_PLAYER_ID>(natives);
    const int32_t player = callNative<BoardingNative::CONVERT_INT_TO_PLAYERINDEX>(natives, id);
    uint32_t character = 0, group = 0, used = 0;
    callNative<BoardingNative::GET_PLAYER_CHAR>(natives, player, &character);
    callNative<BoardingNative::GET_PLAYER_GROUP>(natives, player, &group);
    if (character != 0) callNative<BoardingNative::GET_CAR_CHAR_IS_USING>(natives, character, &used);
    // A change of player or car ends what was running.
    if (running(a) && (character != b.lastPlayerChar || currentCar != b.lastCar)) {
        finish(b, kBoardingResultCancelled, now, debug, log);
    }
    b.lastPlayerChar = character;
    b.lastCar = currentCar;
    if (!running(a) && v.armed) {
        const bool matches = v.armedCar == currentCar && used == currentCar &&
                             v.armedPed == static_cast<uint32_t>(settings.boarding.ped) &&
                             v.armedCar == static_cast<uint32_t>(settings.boarding.car) &&
                             v.armedSeat == settings.boarding.seat;
        // A request that is too old or no longer matches the settings and the car is dropped for
        // good. One whose conditions merely fail at the moment stays armed and is evaluated again
        // next tick, until the window closes.
        if (now - v.armedMs > kBoardingArmedWindowMs || !matches) {
            v.armed = false;
            v.refusal.set(kRefusalExpired);
        } else if ((b.evaluation = evaluate(b, natives, v.armedPed, v.armedCar, v.armedSeat)).intentValid) {
            // Admission. A member of the player's group is a passenger of the
            // game's own behaviour: the exclusive writer takes it over.
            a = BoardingAttempt{};
            a.inPlayerGroup = group != 0 && callNative<BoardingNative::IS_GROUP_MEMBER>(natives, v.armedPed, group);
            a.ped = v.armedPed;
            a.car = v.armedCar;
            a.seat = v.armedSeat;
            a.startMs = now;
            enterPhase(a, kBoardingClear, now);
            v.armed = false;
        }
    }
    if (running(a)) {
        // Also reached in the tick of admission: the clear phase runs at once, and the walk starts
        // on the next tick.
        advanceAttempt(b, natives, now, debug, log);
        // Refreshes the capacity, door ratio and seated flag when the attempt ended in this very
        // tick, so the validation shows how the seat was left.
        if (!running(a)) seatSnapshot(b, natives, a.ped, a.car, a.seat);
    }
}
