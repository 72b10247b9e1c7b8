/*
 * Scripted input samples with fixed times are fed through the gesture trackers, and the requests
 * they add up to are compared as short text. Each table row is one frame: the case adjusts the
 * settings, begin() puts the state in the air or on the ground with everything released, the
 * samples go in by time, and take() collects the result for describe(). The TrackerFrames tests
 * drive the same ControlTimeline by hand, because they need several frames, a reset, a landing or
 * take-off between samples, or fields that the text leaves out. Tracker state lives in the
 * timeline and carries over from one frame to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "control_timeline.h"

namespace {

// The pad constants are bit masks, so a sample holds several buttons by OR, as in LB | R3. A
// sample lists everything that is down at that moment: a button missing from the next sample
// counts as released there.
constexpr uint16_t LB = kPadLeftShoulder;
constexpr uint16_t RB = kPadRightShoulder;
constexpr uint16_t R3 = kPadRightThumb;
// In these cases X plays the cancel button: holding it blocks the LB + R3 chord, and pressing it
// takes over a pad press in progress and clears waiting taps and flicks.
constexpr uint16_t X = kPadX;
// Being held is not enough to make this an aerial input: a case must also write the mask to
// settings.pad.aerial, as aerialScheme() does.
constexpr uint16_t AERIAL = kPadDpadUp;  // [Pad] Aerial in these cases

// Named values keep the table rows readable where a bare true or false would not say which state
// is meant; the test body turns them into the bool that begin() takes.
enum Ground { kInAir = 0, kOnGround = 1 };

// One frame's timeline from a released start at t = 0, and what it amounts to.
struct TimelineCase {
    // Becomes the last part of the test's name, so it must be unique within its suite and made of
    // characters that GoogleTest accepts there: no spaces or punctuation.
    const char* name;
    Ground ground;
    // A std::function rather than a plain function pointer, because aerialScheme() returns a
    // lambda with captures. It changes the settings the timeline already has, so whatever a case
    // leaves alone keeps its default.
    std::function<void(Settings&)> configure;
    // Times are absolute milliseconds, not steps from the previous sample. They rise from row to
    // row except in TimeNeverRunsBackwards, where a release at 90 after a press at 100 must give a
    // held time of 0 and not a huge unsigned number.
    std::vector<Snap> snaps;
    // An empty string means that the frame must request nothing. Otherwise k or p names the key or
    // pad source and the next number of a button event is its held time: a key down at 100 and up
    // at 180 reads button(k,80). Trick numbers are the steer and lean directions, with the dead
    // zone already taken out: a stick at 0.9 reads 0.87 and one at 0.2 reads 0.00.
    const char* expected;
};

// Stands in the configure column of cases that run on untouched settings, so that the test body
// can call configure without checking for an empty function.
void defaults(Settings&) {}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as TimelineCase. Without it a failing case would be printed as the raw bytes of the
// struct.
void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class TrackerTimeline : public ::testing::TestWithParam<TimelineCase> {};

// The single body behind the Systems, Button, Tricks, Spins and Aerial tables. A new gesture case
// needs only a new row, unless it spans more than one frame.
TEST_P(TrackerTimeline, GivesTheExpectedRequests) {
    const TimelineCase& c = GetParam();
    ControlTimeline timeline;
    // Runs before begin() and before the first sample, so the whole timeline is judged under one
    // set of settings. Changing them halfway would test something else.
    c.configure(timeline.settings);
    timeline.begin(c.ground == kOnGround);
    // Every sample is fed before the one take() below, so limits per frame apply to the whole row.
    // AFifthEventIsDropped relies on this: five taps go in and four button events come out.
    for (const Snap& snap : c.snaps) feedControlSnapshot(timeline.state, snap.sample, timeline.settings);
    EXPECT_EQ(describe(timeline.take()), c.expected);
}

// Shared by the five suites to build readable test names in place of the running numbers that
// GoogleTest would use.
std::string caseName(const ::testing::TestParamInfo<TimelineCase>& info) { return info.param.name; }

// ---- Systems toggle, wing mode ----

INSTANTIATE_TEST_SUITE_P(
    Systems, TrackerTimeline,
    ::testing::Values(
        TimelineCase{"ArmKeyPress", kOnGround, defaults,
                     {at(100).key(kKeySlotArm), at(150), at(200).key(kKeySlotArm), at(260)}, "toggle x2"},
        TimelineCase{"ArmKeyHeldCountsOnce", kOnGround, defaults,
                     {at(100).key(kKeySlotArm), at(500).key(kKeySlotArm), at(900).key(kKeySlotArm)}, "toggle x1"},
        TimelineCase{"WingKey", kOnGround, defaults,
                     {at(100).key(kKeySlotWingMode), at(150), at(300).key(kKeySlotWingMode)}, "wing x2"},
        TimelineCase{"ChordClickedWithinTheLimit", kOnGround, defaults,
                     {at(100).pad(LB), at(200).pad(LB | R3), at(300).pad(LB), at(400)}, "toggle x1"},
        TimelineCase{"ChordClickedTooSlowly", kOnGround, defaults,
                     {at(100).pad(LB), at(200).pad(LB | R3), at(800).pad(LB | R3), at(850).pad(LB), at(900)}, ""},
        TimelineCase{"ChordWithLbReleasedBeforeR3", kOnGround, defaults,
                     {at(100).pad(LB), at(200).pad(LB | R3), at(300).pad(R3), at(400)}, ""},
        TimelineCase{"ChordWithXHeld", kOnGround, defaults,
                     {at(100).pad(LB | X), at(200).pad(LB | R3 | X), at(300).pad(LB | X), at(400)}, ""},
        TimelineCase{"ChordCancelledHalfWay", kOnGround, defaults,
                     {at(100).pad(LB), at(200).pad(LB | R3), at(250).pad(LB | R3 | X), at(300).pad(LB), at(400)},
                     ""},
        TimelineCase{"R3BeforeLbIsNoChord", kOnGround, defaults,
                     {at(100).pad(R3), at(200).pad(R3 | LB), at(300).pad(LB), at(400)}, "button(p,200)"},
        TimelineCase{"ChordWithoutAPadReading", kOnGround, defaults,
                     {at(100).pad(LB).noPad(), at(200).pad(LB | R3).noPad(), at(300).noPad(), at(400).noPad()}, ""},
        // LB and R3 in one sample (usual at [Input] PollMs=0): the LB press
        // belongs to the chord, so the later tap is a first tap, no double.
        TimelineCase{"ChordPressedInOneSample", kOnGround, defaults,
                     {at(100).pad(LB | R3), at(200).pad(LB), at(300), at(400).pad(LB), at(450)},
                     "toggle x1 button(p,50)"},
        TimelineCase{"ChordPressedInOneSampleFiresNoJumpOnPress", kOnGround,
                     [](Settings& s) { s.hop.jumpOnPress = true; },
                     {at(100).pad(LB | R3), at(200).pad(LB), at(300)}, "toggle x1"},
        // An R3 press that saw a cancel button never toggles, even when the
        // cancel button is let go before R3.
        TimelineCase{"ChordWhoseR3PressSawACancel", kOnGround, defaults,
                     {at(100).pad(LB | X), at(150).pad(LB | R3 | X), at(200).pad(LB | R3), at(250).pad(LB),
                      at(400)},
                     ""},
        TimelineCase{"ChordWithR3HeldThroughACancel", kOnGround, defaults,
                     {at(100).pad(LB), at(150).pad(LB | R3), at(180).pad(LB | R3 | X), at(200).pad(LB | R3),
                      at(250).pad(LB), at(400)},
                     ""},
        TimelineCase{"ChordAfterACancelIsReleased", kOnGround, defaults,
                     {at(100).pad(LB | X), at(150).pad(LB), at(200).pad(LB | R3), at(250).pad(LB), at(400)},
                     "toggle x1"},
        TimelineCase{"TwoChordsInOneFrame", kInAir, defaults,
                     {at(100).pad(LB), at(150).pad(LB | R3), at(200).pad(LB), at(260).pad(LB | R3), at(300).pad(LB),
                      at(400)},
                     "toggle x2"}),
    caseName);

// ---- The Skyvette button ----

INSTANTIATE_TEST_SUITE_P(
    Button, TrackerTimeline,
    ::testing::Values(
        TimelineCase{"KeyTap", kOnGround, defaults, {at(100).key(kKeySlotButton), at(180)}, "button(k,80)"},
        TimelineCase{"PadTap", kOnGround, defaults, {at(100).pad(LB), at(190)}, "button(p,90)"},
        TimelineCase{"TwoTaps300MsApart", kOnGround, defaults,
                     {at(100).key(kKeySlotButton), at(180), at(400).key(kKeySlotButton), at(470)},
                     "button(k,80) button(k,70,double)"},
        TimelineCase{"TwoTapsTooFarApart", kOnGround, defaults,
                     {at(100).key(kKeySlotButton), at(180), at(600).key(kKeySlotButton), at(670)},
                     "button(k,80) button(k,70)"},
        TimelineCase{"ThreeTapsGiveOneDoubleTap", kOnGround, defaults,
                     {at(100).key(kKeySlotButton), at(160), at(300).key(kKeySlotButton), at(360),
                      at(500).key(kKeySlotButton), at(560)},
                     "button(k,60) button(k,60,double) button(k,60)"},
        TimelineCase{"AHoldIsNoTap", kOnGround, defaults,
                     {at(100).key(kKeySlotButton), at(160), at(300).key(kKeySlotButton), at(700)},
                     "button(k,60) button(k,400)"},
        TimelineCase{"KeyAndPadTapsPair", kOnGround, defaults,
                     {at(100).key(kKeySlotButton), at(160), at(300).pad(LB), at(360)},
                     "button(k,60) button(p,60,double)"},
        TimelineCase{"AFifthEventIsDropped", kOnGround, defaults,
                     {at(100).key(kKeySlotButton), at(110), at(600).key(kKeySlotButton), at(610),
                      at(1100).key(kKeySlotButton), at(1110), at(1600).key(kKeySlotButton), at(1610),
                      at(2100).key(kKeySlotButton), at(2110)},
                     "button(k,10) button(k,10) button(k,10) button(k,10)"},
        TimelineCase{"JumpOnPressOnTheGround", kOnGround, [](Settings& s) { s.hop.jumpOnPress = true; },
                     {at(100).key(kKeySlotButton), at(180)}, "jump button(k,80,fired)"},
        TimelineCase{"JumpOnPressNotInTheAir", kInAir, [](Settings& s) { s.hop.jumpOnPress = true; },
                     {at(100).key(kKeySlotButton), at(180)}, "button(k,80)"},
        TimelineCase{"GroundJumpPriorityMarksWithoutJumping", kOnGround,
                     [](Settings& s) { s.hop.groundJumpPriority = true; }, {at(100).pad(LB), at(180)},
                     "button(p,80,fired)"},
        TimelineCase{"APadPressTakenByTheChordQueuesNothing", kOnGround, defaults,
                     {at(100).pad(LB), at(200).pad(LB | R3), at(2000).pad(LB), at(2100)}, ""},
        TimelineCase{"ACancelButtonConsumesThePadPress", kOnGround, defaults,
                     {at(100).pad(LB), at(150).pad(LB | X), at(200).pad(LB), at(260)}, ""},
        TimelineCase{"ACancelButtonDropsTheFramesEvents", kOnGround, defaults,
                     {at(100).key(kKeySlotButton), at(150), at(200).pad(X), at(250), at(300).key(kKeySlotButton),
                      at(350)},
                     "button(k,50)"},
        // A jump fired at the press stands when a cancel button follows in the
        // same frame, as it would in a later frame; the rest of the press
        // (its release, its hold) is the cancel's.
        TimelineCase{"AJumpOnPressSurvivesALaterCancel", kOnGround, [](Settings& s) { s.hop.jumpOnPress = true; },
                     {at(100).pad(LB), at(150).pad(LB | X), at(200).pad(LB), at(260)}, "jump"},
        TimelineCase{"APressMadeWithACancelHeldFiresNoJump", kOnGround,
                     [](Settings& s) { s.hop.jumpOnPress = true; },
                     {at(100).pad(X), at(150).pad(X | LB), at(200).pad(LB), at(260)}, ""},
        TimelineCase{"APressInTheCancelsOwnSampleFiresNoJump", kOnGround,
                     [](Settings& s) { s.hop.jumpOnPress = true; }, {at(100).pad(X | LB), at(160)}, ""},
        TimelineCase{"TimeNeverRunsBackwards", kOnGround, defaults,
                     {at(100).key(kKeySlotButton), at(90)}, "button(k,0)"}),
    caseName);

// ---- In-air tricks, ground tricks, step-downs ----

INSTANTIATE_TEST_SUITE_P(
    Tricks, TrackerTimeline,
    ::testing::Values(
        TimelineCase{"TrickKeyInTheAir", kInAir, defaults, {at(100).key(kKeySlotTrick).key(kKeySlotSteerLeft)},
                     "trick(k,-1.00,0.00)"},
        TimelineCase{"TrickKeyOnTheGround", kOnGround, defaults, {at(100).key(kKeySlotTrick), at(150)}, ""},
        TimelineCase{"TrickKeyBelongsToTheAerialScheme", kInAir, [](Settings& s) { s.pad.aerial = AERIAL; },
                     {at(100).key(kKeySlotTrick), at(400).key(kKeySlotTrick), at(450)}, "hold"},
        TimelineCase{"R3AloneInTheAir", kInAir, defaults, {at(100).pad(R3).stick(0, -1), at(150)},
                     "trick(p,0.00,-1.00)"},
        TimelineCase{"R3WithLbIsTheChordNotATrick", kInAir, defaults,
                     {at(100).pad(LB), at(200).pad(LB | R3), at(300).pad(LB), at(400)}, "toggle x1"},
        TimelineCase{"R3AfterAJumpOnPress", kOnGround, [](Settings& s) { s.hop.jumpOnPress = true; },
                     {at(100).pad(LB)}, "jump"},
        TimelineCase{"AcroDoubleTapWithoutStickRollsRight", kInAir, defaults,
                     {at(100).key(kKeySlotAcro), at(150), at(300).key(kKeySlotAcro), at(350)},
                     "trick(k,1.00,0.00)"},
        TimelineCase{"AcroDoubleTapTakesTheSecondTapsStick", kInAir, defaults,
                     {at(100).key(kKeySlotAcro).key(kKeySlotSteerRight), at(150), at(300).key(kKeySlotAcro),
                      at(320).key(kKeySlotAcro).key(kKeySlotLeanBack), at(350)},
                     "trick(k,0.00,-1.00)"},
        TimelineCase{"AcroDoubleTapWithTheLbAction", kInAir,
                     [](Settings& s) {
                         // With rbTricks off and airLB on, the double tap that gives
                         // trick(k,1.00,0.00) under the defaults must come out as lb instead. The
                         // gesture is the same; only the requested action changes.
                         s.input.rbTricks = false;
                         s.input.airLB = true;
                     },
                     {at(100).key(kKeySlotAcro), at(150), at(300).key(kKeySlotAcro), at(350)}, "lb"},
        TimelineCase{"AcroTapsTooSlow", kInAir, defaults,
                     {at(100).key(kKeySlotAcro), at(400), at(500).key(kKeySlotAcro), at(550)}, ""},
        TimelineCase{"RbDoubleTapOnThePad", kInAir, defaults,
                     {at(100).pad(RB), at(150), at(300).pad(RB).stick(0.9f, 0.2f), at(350)},
                     "trick(p,0.87,0.00)"},
        TimelineCase{"RbDoubleTapOnTheGroundIsAGroundTrick", kOnGround,
                     [](Settings& s) { s.input.groundRBTricks = true; },
                     {at(100).pad(RB), at(150), at(300).pad(RB).stick(0, 1), at(350)}, "ground(p,0.00,1.00)"},
        TimelineCase{"GroundTricksAreOffByDefault", kOnGround, defaults,
                     {at(100).pad(RB), at(150), at(300).pad(RB), at(350)}, ""},
        TimelineCase{"AtMostTwoGroundTricksPerFrame", kOnGround, [](Settings& s) { s.input.groundRBTricks = true; },
                     {at(100).key(kKeySlotAcro), at(120), at(200).key(kKeySlotAcro), at(220),
                      at(700).key(kKeySlotAcro), at(720), at(800).key(kKeySlotAcro), at(820),
                      at(1300).key(kKeySlotAcro), at(1320), at(1400).key(kKeySlotAcro), at(1420)},
                     "ground(k,0.00,0.00) ground(k,0.00,0.00)"},
        TimelineCase{"StepDownTapInTheAir", kInAir, [](Settings& s) { s.flight.stepDown = 2.0f; },
                     {at(100).key(kKeySlotBrake), at(150), at(300).leftTrigger(200), at(350)}, "stepdown x2"},
        TimelineCase{"StepDownHoldIsNoTap", kInAir, [](Settings& s) { s.flight.stepDown = 2.0f; },
                     {at(100).key(kKeySlotBrake), at(400), at(500).leftTrigger(120), at(550)}, ""},
        TimelineCase{"StepDownOffOrOnTheGround", kOnGround, [](Settings& s) { s.flight.stepDown = 2.0f; },
                     {at(100).key(kKeySlotBrake), at(150)}, ""}),
    caseName);

// ---- Spins ----

void spinsOn(Settings& s) { s.spin.enabled = true; }

// A flick is a push out and a return to the centre, and two quick ones to the same side make a
// spin. In TwoStickFlicksRight the stick is out from 100 to 150 and from 300 to 350, which gives
// spin=+1. A push held too long also wipes what came before: in ASlowFlickForgetsTheEarlierOne the
// push from 200 to 500 discards the first flick, so the good one at 550 stands alone. Steer keys
// have limits of their own: a second press 200 ms after the first pairs, one 310 ms after does
// not, and a 170 ms hold is no flick.
INSTANTIATE_TEST_SUITE_P(
    Spins, TrackerTimeline,
    ::testing::Values(
        TimelineCase{"TwoStickFlicksRight", kInAir, spinsOn,
                     {at(100).stick(1, 0), at(150).stick(0, 0), at(300).stick(1, 0), at(350).stick(0, 0)}, "spin=+1"},
        TimelineCase{"RightThenLeftIsNoSpin", kInAir, spinsOn,
                     {at(100).stick(1, 0), at(150).stick(0, 0), at(300).stick(-1, 0), at(350).stick(0, 0)}, ""},
        TimelineCase{"ASlowFlickForgetsTheEarlierOne", kInAir, spinsOn,
                     {at(100).stick(1, 0), at(150).stick(0, 0), at(200).stick(1, 0), at(500).stick(0, 0),
                      at(550).stick(1, 0), at(600).stick(0, 0)},
                     ""},
        TimelineCase{"FlicksTooFarApart", kInAir, spinsOn,
                     {at(100).stick(-1, 0), at(150).stick(0, 0), at(600).stick(-1, 0), at(650).stick(0, 0)}, ""},
        TimelineCase{"SpinWithTheAcroModifier", kInAir, spinsOn,
                     {at(100).stick(1, 0), at(150).stick(0, 0), at(300).stick(1, 0).key(kKeySlotAcro),
                      at(350).stick(0, 0).key(kKeySlotAcro)},
                     "spin=+1 acro"},
        TimelineCase{"SpinsNeedTheSetting", kInAir, defaults,
                     {at(100).stick(1, 0), at(150).stick(0, 0), at(300).stick(1, 0), at(350).stick(0, 0)}, ""},
        TimelineCase{"NoSpinsOnTheGround", kOnGround, spinsOn,
                     {at(100).stick(1, 0), at(150).stick(0, 0), at(300).stick(1, 0), at(350).stick(0, 0)}, ""},
        TimelineCase{"TwoSteerKeyTaps", kInAir, spinsOn,
                     {at(100).key(kKeySlotSteerLeft), at(150), at(300).key(kKeySlotSteerLeft), at(350)}, "spin=-1"},
        TimelineCase{"SteerKeyTapsBeyondTheKeysWindow", kInAir, spinsOn,
                     {at(100).key(kKeySlotSteerRight), at(150), at(410).key(kKeySlotSteerRight), at(450)}, ""},
        TimelineCase{"SteerKeyFlickBeyondTheKeysLimit", kInAir, spinsOn,
                     {at(100).key(kKeySlotSteerRight), at(150), at(200).key(kKeySlotSteerRight), at(370)}, ""},
        TimelineCase{"TheAerialSchemeOwnsSpins", kInAir,
                     [](Settings& s) {
                         s.spin.enabled = true;
                         // Hands the flicks over to the aerial scheme. The same stick movement
                         // gives spin=+1 in TwoStickFlicksRight but nothing here;
                         // TwoFlicksWhileHeldSpin shows the counterpart, where flicks made while
                         // the aerial button is held give aerialspin=+1.
                         s.spin.onAerial = true;
                         s.input.aerialScheme = 2;
                     },
                     {at(100).stick(1, 0), at(150).stick(0, 0), at(300).stick(1, 0), at(350).stick(0, 0)}, ""},
        TimelineCase{"ACancelButtonClearsTheFlicks", kInAir, spinsOn,
                     {at(100).stick(1, 0), at(150).stick(0, 0).pad(X), at(200).stick(0, 0), at(300).stick(1, 0),
                      at(350).stick(0, 0)},
                     ""}),
    caseName);

// ---- Aerial schemes ----

std::function<void(Settings&)> aerialScheme(int scheme, bool spins = false) {
    // The captures are by value because the returned function runs later, inside the test body,
    // when this call's parameters are long gone. Capturing by reference would leave it reading
    // dead variables.
    return [scheme, spins](Settings& s) {
        // Binding the pad button is what brings the scheme into play on the pad. It also moves the
        // trick key over: in OneDoublePressHold that key drives the aerial hold instead of asking
        // for a trick at once.
        s.pad.aerial = AERIAL;
        s.input.aerialScheme = scheme;
        // Both spin switches follow the one argument, so spins are either off or owned by the
        // aerial scheme. ThreeWithoutSpinsOnAerial uses the default of false and expects scheme 3
        // to request nothing.
        s.spin.enabled = spins;
        s.spin.onAerial = spins;
    };
}

// The rows are grouped by scheme number. Scheme 1 decides during a hold: a push gives a trick, no
// push gives a hold. Scheme 2 decides at the press if the stick is out, and snaps to the stronger
// axis, so (-0.8, 0.5) becomes (-1.00, 0.00). With the stick centred, a short press sets a boost
// time 350 ms after the release: up at 200 gives boost@550, up at 150 gives boost@500. A second
// press with the stick out adds a dash time 900 ms after that press: 300 gives dash@1200. Scheme 3
// needs two presses and takes its side from a stick push during the first, or reports 2 if there
// was none.
INSTANTIATE_TEST_SUITE_P(
    Aerial, TrackerTimeline,
    ::testing::Values(
        TimelineCase{"OneHoldAndPush", kInAir, aerialScheme(1),
                     {at(100).pad(AERIAL), at(150).pad(AERIAL).stick(0, 0.9f), at(400).pad(AERIAL), at(450)},
                     "trick(p,0.00,0.87)"},
        TimelineCase{"OneHoldWithoutPush", kInAir, aerialScheme(1),
                     {at(100).pad(AERIAL), at(349).pad(AERIAL), at(350).pad(AERIAL), at(600).pad(AERIAL), at(650)},
                     "hold"},
        TimelineCase{"OneDoublePressHold", kInAir, aerialScheme(1),
                     {at(100).key(kKeySlotTrick), at(150), at(400).key(kKeySlotTrick), at(700).key(kKeySlotTrick),
                      at(750)},
                     "doublehold"},
        TimelineCase{"OneOnTheGroundWithoutAerialGround", kOnGround, aerialScheme(1),
                     {at(100).pad(AERIAL), at(150).pad(AERIAL).stick(1, 0), at(500)}, ""},
        TimelineCase{"TwoPressWithTheStickPushed", kInAir, aerialScheme(2),
                     {at(100).pad(AERIAL).stick(-0.8f, 0.5f), at(150)}, "trick(p,-1.00,0.00)"},
        TimelineCase{"TwoPressWithTheStickForward", kInAir, aerialScheme(2),
                     {at(100).pad(AERIAL).stick(0.1f, 1.0f), at(150)}, "trick(p,0.00,1.00)"},
        TimelineCase{"TwoShortPressIsABoostTap", kInAir, aerialScheme(2),
                     {at(100).pad(AERIAL), at(200)}, "boost@550"},
        TimelineCase{"TwoSecondPressWithTheStickIsADash", kInAir, aerialScheme(2),
                     {at(100).pad(AERIAL), at(150), at(300).pad(AERIAL).stick(1, 0), at(350)},
                     "boost@500 dash@1200(1.00,0.00)"},
        TimelineCase{"TwoLongPressIsNoBoost", kInAir, aerialScheme(2), {at(100).pad(AERIAL), at(400)}, ""},
        TimelineCase{"TwoFlicksWhileHeldSpin", kInAir, aerialScheme(2, true),
                     {at(100).pad(AERIAL), at(150).pad(AERIAL).stick(1, 0), at(200).pad(AERIAL),
                      at(300).pad(AERIAL).stick(1, 0), at(350).pad(AERIAL), at(400)},
                     "aerialspin=+1"},
        TimelineCase{"TwoOnTheGroundWithAerialGround", kOnGround,
                     [](Settings& s) {
                         // The first pair of parentheses builds the configuring function and the
                         // second applies it to s at once, so this case starts from the plain
                         // scheme 2 settings and adds one switch.
                         aerialScheme(2)(s);
                         // Without this switch a grounded press requests nothing, as
                         // OneOnTheGroundWithoutAerialGround shows for scheme 1. With it, the
                         // press from 100 to 200 gives the same boost@550 as in the air.
                         s.input.aerialGround = true;
                     },
                     {at(100).pad(AERIAL), at(200)}, "boost@550"},
        TimelineCase{"ThreeDoublePressSpinsToTheFirstSide", kInAir, aerialScheme(3, true),
                     {at(100).pad(AERIAL), at(130).pad(AERIAL).stick(-0.6f, 0), at(150), at(300).pad(AERIAL), at(350)},
                     "aerialspin=-1 pair"},
        TimelineCase{"ThreeDoublePressWithNoSide", kInAir, aerialScheme(3, true),
                     {at(100).pad(AERIAL), at(150), at(300).pad(AERIAL), at(350)}, "aerialspin=2 pair"},
        TimelineCase{"ThreeWithoutSpinsOnAerial", kInAir, aerialScheme(3),
                     {at(100).pad(AERIAL), at(150), at(300).pad(AERIAL), at(350)}, ""},
        TimelineCase{"ThreeIgnoredOnTheGround", kOnGround, aerialScheme(3, true),
                     {at(100).pad(AERIAL), at(150), at(300).pad(AERIAL), at(350)}, ""}),
    caseName);

// ---- Across frames and resets ----

TEST(TrackerFrames, TheFirstTapOfADoubleTapWaitsIntoTheNextFrame) {
    ControlTimeline timeline;
    timeline.begin(true);
    // The tap is reported in its own frame and also remembered as a possible first half. Taking
    // the frame's result must not clear that memory.
    EXPECT_EQ(timeline.frame({at(100).key(kKeySlotButton), at(160)}), "button(k,60)");
    // An idle frame in between neither repeats the tap nor forgets it.
    EXPECT_EQ(timeline.frame({at(200)}), "");
    EXPECT_EQ(timeline.frame({at(300).key(kKeySlotButton), at(350)}), "button(k,50,double)");
    // The second tap was used up by the pair, so this third one starts afresh. It is only 150 ms
    // after the previous release, and would read double if the pair had not cleared the memory.
    EXPECT_EQ(timeline.frame({at(500).key(kKeySlotButton), at(550)}), "button(k,50)");
}

TEST(TrackerFrames, AKeyHeldThroughAResetDoesNothingUntilReleasedAndPressedAgain) {
    ControlTimeline timeline;
    timeline.begin(true);
    // Both keys go down and stay down. The arm key counts at its press, as ArmKeyHeldCountsOnce
    // shows, so a toggle is already waiting when the reset comes.
    timeline.feed({at(100).key(kKeySlotButton).key(kKeySlotArm)});
    // The reset has to drop that waiting toggle and also ignore both keys until they have been
    // seen up. Otherwise the sample at 200 would look like two new presses and the release at 300
    // would end a button tap.
    resetControls(timeline.state);
    EXPECT_EQ(timeline.frame({at(200).key(kKeySlotButton).key(kKeySlotArm), at(300)}), "");
    // The sample at 300 showed both keys up, so this press counts again, with its held time
    // measured from 400.
    EXPECT_EQ(timeline.frame({at(400).key(kKeySlotButton).key(kKeySlotArm), at(450)}), "toggle x1 button(k,50)");
}

// There is no begin() here, and that is the point: the first sample already shows the arm key and
// LB down. Neither may count as a press, and the R3 press at 200 may not complete a chord with an
// LB whose own press was never seen.
TEST(TrackerFrames, AFreshStateCountsNoInputThatWasNeverSeenReleased) {
    ControlTimeline timeline;
    EXPECT_EQ(timeline.frame({at(100).key(kKeySlotArm).pad(LB), at(200).key(kKeySlotArm).pad(LB | R3), at(300)}),
              "");
}

// Uses the tap times of AcroDoubleTapWithoutStickRollsRight, which gives a trick when the flight
// is not interrupted. Only the touch-down between the taps makes the difference.
TEST(TrackerFrames, LandingClearsAPendingAcroTap) {
    ControlTimeline timeline;
    timeline.begin(false);
    timeline.feed({at(100).key(kKeySlotAcro), at(150)});
    // The second call matters as much as the first. Left on the ground, the next tap would request
    // nothing anyway, because ground tricks are off by default, and the test would pass without
    // proving that the first tap was forgotten.
    setControlsOnGround(timeline.state, true);
    setControlsOnGround(timeline.state, false);
    EXPECT_EQ(timeline.frame({at(300).key(kKeySlotAcro), at(350)}), "");
}

TEST(TrackerFrames, ASpinFlickMustStartFromTheCentreAfterTakeOff) {
    ControlTimeline timeline;
    timeline.settings.spin.enabled = true;
    timeline.begin(true);
    // The stick leaves the centre while still on the ground, so the outward half of this movement
    // does not belong to the flight.
    timeline.feed({at(100).stick(1, 0)});
    setControlsOnGround(timeline.state, false);
    // Stick held at full through the take-off: its return is no flick.
    EXPECT_EQ(timeline.frame({at(150).stick(1, 0), at(200).stick(0, 0), at(300).stick(1, 0), at(350).stick(0, 0)}),
              "");
    // The flick from 300 to 350 in the previous frame was a proper one and is still waiting, so
    // this one completes the pair. It also shows that the empty result above came from the missing
    // first flick and not from spins being switched off.
    EXPECT_EQ(timeline.frame({at(450).stick(1, 0), at(500).stick(0, 0)}), "spin=+1");
}

TEST(TrackerFrames, TheLastHoldDecidesTheSource) {
    ControlTimeline timeline;
    timeline.begin(true);
    // The arm key is down at 100 and gone at 150, where LB goes down and stays down to the end.
    // The key gives the toggle, while the hold still running at the end comes from the pad.
    timeline.feed({at(100).key(kKeySlotArm), at(150).pad(LB), at(400).pad(LB)});
    const FrameControls controls = timeline.take();
    EXPECT_EQ(controls.systemsToggles, 1);
    EXPECT_TRUE(controls.buttonHeld);
    // The key was used first in this frame, so a source fixed by the earliest input would fail
    // here.
    EXPECT_EQ(controls.source, kSourcePad);
}

TEST(TrackerFrames, AButtonEventCarriesItsPressTimeAndStick) {
    ControlTimeline timeline;
    timeline.begin(true);
    // The stick moves during the press so that the two kinds of reading can be told apart: (0.5,
    // -0.3) at the press, then a larger push to the opposite side on both axes before the release
    // at 190.
    timeline.feed({at(100).pad(LB).stick(0.5f, -0.3f), at(150).pad(LB).stick(-0.9f, 0.6f), at(190).stick(0, 0)});
    const FrameControls controls = timeline.take();
    // Has to be an ASSERT: the lines below read the first array entry, which means nothing if no
    // event was queued.
    ASSERT_EQ(controls.buttonEvents.count, 1);
    const ControlEvent& event = controls.buttonEvents.events[0];
    // The time of the press is kept, not that of the release at 190, although the event is
    // complete only then. The held time is the difference, 90.
    EXPECT_EQ(event.pressMs, 100u);
    EXPECT_EQ(event.heldMs, 90u);
    // Steer and lean are frozen at the press. Each axis loses a dead zone of 0.24 and the rest is
    // stretched back to the full range: (0.5 - 0.24) / 0.76 is about 0.342, and the lean of -0.3
    // gives about -0.079 with its sign kept.
    EXPECT_NEAR(event.steer, (0.5f - 0.24f) / 0.76f, 1e-3f);
    EXPECT_NEAR(event.lean, -(0.3f - 0.24f) / 0.76f, 1e-3f);
    // The peaks follow the whole hold and store sizes without a sign, so the later push to -0.9
    // counts as 0.868 and the lean of 0.6 as 0.474. Neither changes the steer and lean stored at
    // the press.
    EXPECT_NEAR(event.peakSteerAbs, (0.9f - 0.24f) / 0.76f, 1e-3f);
    EXPECT_NEAR(event.peakLeanAbs, (0.6f - 0.24f) / 0.76f, 1e-3f);
    EXPECT_EQ(event.source, kSourcePad);
}

}  // namespace
