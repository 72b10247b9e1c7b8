// Passenger boarding: a guarded adapter that can take over one pedestrian's
// boarding of the current car (walk to the door, open it, play the get-in
// animation, sit, shut the door) and a validation request that asks it to
// board one named pedestrian into one named seat and reports each step.
//
// Both stay off unless the settings ask ([Boarding] Validation and
// ExclusiveWriter); the adapter never acts on its own initiative. Everything
// runs on the script thread through the boarding native table; when any of
// its natives is missing the adapter stays inert.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "natives/native_access.h"

struct Settings;

using BoardingLog = void (*)(const char* text);

constexpr uint32_t kBoardingTimingLimits = 10;
constexpr uint32_t kBoardingMissingTextBytes = 160;
constexpr uint32_t kBoardingRefusalBytes = 40;
constexpr uint32_t kBoardingArmedWindowMs = 59999;  // an armed request is admitted within 60 s or not at all

// The phases of an attempt; 0 and 10 are idle.
enum BoardingPhase : int32_t {
    kBoardingIdle = 0,
    kBoardingClear = 1,     // the pedestrian's own task is cleared
    kBoardingRoute = 2,     // it walks to the door-side point
    kBoardingArea = 3,      // the door's sweep must be free
    kBoardingDoorOpen = 4,  // the door opens
    kBoardingAnim = 5,      // the get-in animation loads and plays
    kBoardingSeat = 6,      // the pedestrian is placed in the seat
    kBoardingSettle = 7,    // seated and outside the door's sweep
    kBoardingDoorShut = 8,  // the door shuts
    kBoardingVerify = 9,    // seated exactly in the requested seat
    kBoardingDone = 10,
};

// What an attempt ended with: 0 none yet, 1 seated, 2 cancelled (the
// request's intent no longer held), 10 + phase when that phase's time limit
// ran out.
constexpr int32_t kBoardingResultNone = 0;
constexpr int32_t kBoardingResultSeated = 1;
constexpr int32_t kBoardingResultCancelled = 2;
constexpr int32_t kBoardingResultTimedOut = 10;

// The route and animation set, chosen when the adapter is prepared.
struct BoardingRouteSet {
    const char* animDictionary;
    const char* animName;
    float doorOffsetM;   // [m] outward from the door, car axes
    float approachM;     // [m] a walk ends this close to the door-side point
    float headingDeg;    // [deg] the pedestrian's heading relative to the car's
};

// The last evaluation of the request's conditions.
struct BoardingEvaluation {
    float actualRatio = 0.0f;  // the seat's door, as read
    bool outsideSweep = false; // the pedestrian is clear of the door's swing
    bool closeSafe = false;    // the door may shut
    bool seatFree = false;
    bool seatedExact = false;  // the pedestrian sits in exactly the requested seat
    bool intentValid = false;  // pedestrian, car, seat, player and game still allow the attempt
};

struct BoardingAttempt {
    uint32_t ped = 0;
    uint32_t car = 0;
    int32_t seat = 0;          // 0..2
    int32_t phase = kBoardingIdle;
    uint32_t startMs = 0;      // game timer at the attempt's start
    uint32_t phaseMs = 0;      // game timer at the phase's start
    uint32_t retryMs = 0;      // game timer of the last command retry in this phase
    int32_t retries = 0;       // commands re-issued in this phase
    bool commandIssued = false;  // this phase's first command went out
    bool inPlayerGroup = false;  // the pedestrian was a member of the player's group when admitted
    int32_t openedDoor = -1;     // the door this attempt opened and has not seen shut again; -1 none
    int32_t result = kBoardingResultNone;
};

// The validation request of [Boarding] RequestSerial.
struct BoardingValidation {
    int32_t lastSerial = 0;    // the last serial handled
    bool accepted = false;     // the last request was armed
    bool armed = false;        // armed and not yet admitted, expired or cancelled
    uint32_t armedPed = 0;
    uint32_t armedCar = 0;
    int32_t armedSeat = 0;
    uint32_t armedMs = 0;      // game timer when armed
    int32_t capacity = 0;      // GET_MAXIMUM_NUMBER_OF_PASSENGERS
    uint32_t model = 0;        // GET_CAR_MODEL
    float lastDoorRatio = 0.0f;
    bool lastSeatedExact = false;
    bool consumed = false;     // an attempt ran for the request
    FixedText<kBoardingRefusalBytes> refusal;
};

struct BoardingState {
    bool exists = false;       // prepared by the ready step
    bool inert = false;        // a boarding native is missing
    uint32_t missingCount = 0;
    FixedText<kBoardingMissingTextBytes> missingNatives;  // their names, cut at the capacity
    int32_t routeMode = 0;     // 0 passenger-side set, 1 driver-side set
    BoardingRouteSet route{};
    uint32_t timingLimitsMs[kBoardingTimingLimits] = {};
    uint32_t retryLimitMs = 0;
    int32_t attemptLimit = 0;
    float doorOpenRatio = 0.0f;  // a door at or above this counts open (and at or below 1 - it shut)
    float animDoneRatio = 0.0f;  // an animation at or past this counts played
    float sweepFactor = 0.0f;    // a pedestrian farther than this × approach from the door is clear of it
    bool exclusiveWriter = false;
    bool rearPlacement = false;
    bool held = false;           // the game is paused: the pedestrian is held
    uint32_t lastPlayerChar = 0;
    uint32_t lastCar = 0;
    int32_t gate = -1;           // the gate value of the last request
    BoardingAttempt attempt;
    BoardingEvaluation evaluation;
    BoardingValidation validation;
};

// What the plug-in's car session tells the gate.
struct BoardingGate {
    uint32_t currentCar = 0;  // the supported car held, 0 without one
    bool playerDrives = false;
    bool onGround = false;    // the flight mode is GROUND: no flight or hop moves the car while a passenger boards
    bool kidsDrive = false;
    bool exitInProgress = false;
    bool carOwnedElsewhere = false;  // a calibration or a replay drives the car
};

// Tick step 2 before the ready step: the record's defaults.
void resetBoardingAdapter(BoardingState& boarding);

// Ready step, after the boarding table is resolved.
void prepareBoardingAdapter(BoardingState& boarding, const NativeAccess& natives, const Settings& settings);

// A new [Boarding] RequestSerial, once per tick while a car session is open.
void boardingValidation(BoardingState& boarding, NativeAccess& natives, const Settings& settings,
                        const BoardingGate& gate, BoardingLog log);

// Once per tick: admission of the armed request and the running attempt.
// While paused the pedestrian is held where it is. With [Boarding]
// Validation or ExclusiveWriter off (a reload may switch them off at any
// time) a running attempt is cancelled and an armed request dropped, so
// that nothing more is done to the pedestrian or the car.
void boardingStep(BoardingState& boarding, NativeAccess& natives, const Settings& settings, uint32_t currentCar,
                  bool paused, BoardingLog log);

// Capacity, model, the requested seat's door ratio and exact seating.
void seatSnapshot(BoardingState& boarding, NativeAccess& natives, uint32_t ped, uint32_t car, int32_t seat);

// The car's passenger places as the adapter reads them, for the line of a
// car session's start: "Seats: <n> passenger place(s) (native)". False (and
// nothing asked) without a working adapter.
bool boardingSeatsLine(BoardingState& boarding, NativeAccess& natives, uint32_t car, TextBuilder& line);

// The door of a passenger seat: 0 front right, 1 rear left, 2 rear right.
int32_t boardingDoorOfSeat(int32_t seat);

// A validation runs: the adapter exists, its phase is neither 0 nor 10 and
// [Boarding] Validation is on.
bool boardingValidationRunning(const BoardingState& boarding, const Settings& settings);

// An attempt runs (its phase is neither 0 nor 10).
bool boardingAttemptRunning(const BoardingState& boarding);

// The door the attempt opened and has not shut (-1 none): the car's change
// until it is shut. Once the attempt has ended, whoever shuts it for the
// attempt says so with boardingDoorGivenBack.
int32_t boardingOpenedDoor(const BoardingState& boarding);
void boardingDoorGivenBack(BoardingState& boarding);
