// The player's controls: the gesture tracker record (ControlState), advanced
// once per InputSnapshot in time order, and the FrameControls record that one
// frame's snapshots amount to.
//
// Every input is tracked with a released-since flag: a press counts only when
// the same input was seen released since the last resetControls, so a key or
// button held through a reset (entering the car, a menu) must be released
// once before it does anything.
#pragma once

#include <cstdint>

#include "input/input_snapshot.h"

struct Settings;

constexpr int kControlEventCapacity = 4;      // button and trick events per frame
constexpr int kGroundTrickEventCapacity = 2;  // ground trick events per frame

// Source words of events and requests.
enum ControlSource : uint32_t {
    kSourceKeyboard = 0,
    kSourcePad = 1,
    kSourcePadTrick = 0x10000,  // trick and ground trick events from the pad
};

// One button release or trick gesture; 28 bytes of fields in this order.
struct ControlEvent {
    uint32_t pressMs;    // [ms, nowMs] when the press began
    uint32_t heldMs;     // [ms] how long it was held, never negative; 0 for tricks
    float peakSteerAbs;  // largest |steer| during the press (0..1)
    float peakLeanAbs;   // largest |lean| during the press (0..1)
    float steer;         // button events: steer at the press; tricks: the trick's steer direction (-1..1)
    float lean;          // button events: lean at the press; tricks: the trick's lean direction (-1..1)
    uint32_t source;     // ControlSource: 0 keyboard, 1 pad, 0x10000 a pad trick
};
static_assert(sizeof(ControlEvent) == 28, "the event record is 28 bytes");

// Marks a button event carries beside its record.
enum ControlEventMark : uint8_t {
    kEventDoubleTap = 1,      // the second tap of a double tap (set when the controls are taken)
    kEventFiredOnPress = 2,   // the press was marked at the press (jump on press / ground jump priority)
};

// Oldest first; an event that does not fit is dropped.
template <int Capacity>
struct ControlEventList {
    ControlEvent events[Capacity];
    uint8_t marks[Capacity];  // ControlEventMark bits of each event
    int32_t count;            // events in use, 0..Capacity
};

template <int Capacity>
inline bool pushControlEvent(ControlEventList<Capacity>& list, const ControlEvent& event, uint8_t marks = 0) {
    if (list.count < 0 || list.count >= Capacity) return false;
    list.events[list.count] = event;
    list.marks[list.count] = marks;
    ++list.count;
    return true;
}

// The aerial scheme's results ([Pad] Aerial not 0, [Input] AerialScheme).
struct AerialResults {
    bool hold;               // scheme 1: held [Input] AerialGestureMs without a stick push (in the air only)
    bool doublePressHold;    // the same, on a press within [Input] DoubleTapMs of the previous press
    int32_t spin;            // 0 none, -1 left, +1 right; 2: a scheme 3 double press with no side
    bool spinFromPair;       // the spin came from the second press of a double press (scheme 3)
    bool boostTap;           // scheme 2: a short press without stick use asked for a boost
    uint32_t boostTapEndMs;  // [ms, nowMs] when that boost ends ([Boost] TapS after the release)
    bool dash;               // scheme 2: a second press with the stick pushed asked for a dash
    uint32_t dashEndMs;      // [ms, nowMs] when the dash ends ([Boost] DashS after the press)
    float dashSteer;         // the stick's steer at the dash press (-1..1)
    float dashLean;          // the stick's lean at the dash press (-1..1)
};

// What one frame's controls amount to. A default-constructed record is empty.
struct FrameControls {
    int32_t systemsToggles = 0;   // Arm key presses and completed LB + R3 chords
    int32_t wingModePresses = 0;  // [Keys] WingMode presses
    ControlEventList<kControlEventCapacity> buttonEvents = {};  // Skyvette-button releases
    ControlEventList<kControlEventCapacity> trickEvents = {};   // in-air trick gestures
    ControlEventList<kGroundTrickEventCapacity> groundTrickEvents = {};  // RB / Acro double taps on the ground
    int32_t spin = 0;             // -1 left, 0 none, +1 right
    bool spinAcro = false;        // the acro modifier was held when the spin completed
    int32_t stepDowns = 0;        // step-down taps in the air
    bool jumpOnPress = false;     // a Skyvette-button press fired the jump at the press
    bool lbPress = false;         // an Acro or RB double tap asked for the LB action ([Input] AirLB)
    bool buttonHeld = false;      // the Skyvette button was down in some snapshot of the frame
    AerialResults aerial = {};
    float charge = -1.0f;         // current press / [Hop] ChargeMs, 0..1; -1 none
    bool lookUpClimb = false;     // right stick up beyond [Flight] LookUpMin ([Flight] LookUpClimb)
    float steer = 0.0f;           // -1..1, right positive
    float lean = 0.0f;            // -1..1, forward positive
    float throttle = 0.0f;        // 0..1
    float brake = 0.0f;           // 0..1
    bool hover = false;           // hover key, pad RB, or the game's handbrake
    uint32_t source = kSourceKeyboard;  // 0 the last request came from the keyboard, 1 from the pad
};

// ---- Tracker records (plain state; the rules are in the tracker files) ----

// Press and release of one input, with the released-since rule.
struct EdgeState {
    bool releasedSince;  // seen released since the last reset
    bool down;           // a counted press is in progress
};

// The tap rule: a press released within [Input] TapMs.
struct TapState {
    EdgeState edge;
    bool live;         // the current press still counts (cleared trackers ignore it)
    uint32_t pressMs;  // [ms] when the current press began
    float peakSteer;   // steer of largest magnitude during the press (signed)
    float peakLean;    // lean of largest magnitude during the press (signed)
};

// Two taps whose presses lie within [Input] DoubleTapMs.
struct DoubleTapState {
    TapState tap;
    bool firstPending;      // a first tap waits for its second
    uint32_t firstPressMs;  // [ms] press time of that first tap
};

// LB + R3 systems chord.
struct ChordState {
    bool armed;         // LB and R3 were both seen released
    bool r3Down;        // R3 is down
    bool insideChord;   // R3 went down while LB was held
    uint32_t r3PressMs; // [ms] when R3 went down inside the chord
};

// The Skyvette button of one source.
struct ButtonState {
    EdgeState edge;
    bool holdReached;    // held [Input] TapMs or longer
    bool consumed;       // pad only: taken by the chord or a cancel button; queues nothing
    bool firedOnPress;   // marked at the press (jump on press)
    uint32_t pressMs;    // [ms]
    float peakSteerAbs;  // largest |steer| during the press
    float peakLeanAbs;   // largest |lean| during the press
    float steerAtPress;
    float leanAtPress;
};

// Two quick flicks the same way: a spin.
struct FlickState {
    bool armed;                 // the input was seen centred since the tracker was cleared
    bool inFlick;               // a flick is under way
    int32_t direction;          // -1 or +1: the flick under way
    uint32_t startMs;           // [ms] when it started
    bool hasPrevious;           // a completed flick waits for a second
    int32_t previousDirection;  // -1 or +1
    uint32_t previousStartMs;   // [ms]
};

// Spin flicks from the two steer keys.
struct KeyFlickState {
    EdgeState left;
    EdgeState right;
    FlickState flick;
};

// One source of the aerial scheme ([Pad] Aerial or [Keys] Trick).
struct AerialState {
    EdgeState edge;
    bool live;                  // the current press counts (not cleared, allowed on the ground)
    bool gestureOpen;           // scheme 1: the press can still become a trick or a hold
    uint32_t pressMs;           // [ms] current press
    bool doublePress;           // the current press came within [Input] DoubleTapMs of the previous one
    bool hasPreviousPress;
    uint32_t previousPressMs;   // [ms]
    bool stickUsed;             // scheme 2: the stick reached [Input] DoubleTapFlipStick during the press
    FlickState flick;           // scheme 2: steer flicks while held
    bool pairOpen;              // scheme 3: the last press waits for its second
    int32_t firstPressSide;     // scheme 3: -1 / +1 side steered beyond [Spin] Centre in the first press, 2 none
};

// The button event that may become the first tap of a double tap.
struct PendingFirstTap {
    bool valid;
    uint32_t pressMs;  // [ms]
};

struct ControlState {
    // Keyboard presses.
    EdgeState armKey = {};
    EdgeState wingKey = {};
    EdgeState trickKey = {};
    // Pad R3 alone (a trick) and the LB + R3 chord (systems toggle).
    EdgeState r3 = {};
    ChordState chord = {};
    // The Skyvette button.
    ButtonState buttonKey = {};
    ButtonState buttonPad = {};
    PendingFirstTap firstButtonTap = {};  // survives from one frame to the next
    // Acro key and pad RB double taps: tricks in the air, ground tricks on the ground.
    DoubleTapState acroKey = {};
    DoubleTapState rbPad = {};
    // Step-down taps.
    TapState brakeKeyTap = {};
    TapState triggerTap = {};
    // Spins.
    FlickState spinStick = {};
    KeyFlickState spinKeys = {};
    // Aerial scheme.
    AerialState aerialPad = {};
    AerialState aerialKey = {};
    // The last snapshot fed.
    InputSnapshot last = {};
    bool hasLast = false;
    uint32_t lastTimeMs = 0;  // [ms] time of the last snapshot fed; time never runs backwards
    // Set from outside before samples are fed (kept by resetControls).
    bool onGround = false;
    // The output being filled.
    FrameControls pending = {};
};

// Clears every tracker and the pending output; the on-ground flag stays.
void resetControls(ControlState& state);

// Sets the on-ground flag; a change clears the trackers that depend on it
// (in-air tricks, spins, step-downs, aerial gestures, ground tricks).
void setControlsOnGround(ControlState& state, bool onGround);

// Advances every tracker by one snapshot.
void feedControlSnapshot(ControlState& state, const InputSnapshot& sample, const Settings& settings);

// Marks the double taps among the pending button events (see button_tracker.cpp).
void markButtonDoubleTaps(ControlState& state, const Settings& settings);
