// The sound cues: once per game frame the frame's description of the car,
// the camera, the jets and the events (SoundFrameInput) becomes commands for
// the audio engine: the mixer state, the listener, the car as emitter 1, the
// group levels, fifteen loops kept running and updated, and one-shots for
// the events. Every frame ends with CommitCommands, which also keeps the
// engine's heartbeat moving. Script thread only; no natives, no allocation.
//
// The frame update fills the input (fillSoundFrameInput over the frame's
// view and outcome, plus what it asked the game: the camera and the
// sound-effects volume) and calls UpdateSoundCues at step 27; the tick calls
// it with an idle frame without a session and with a silent frame on its
// stopped path.
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "sound/audio_shared.h"

constexpr int32_t kSoundJets = 10;
constexpr int32_t kSoundLoopSlots = 15;
constexpr int32_t kJetFamilies = 4;
constexpr int32_t kSoundGroups = 7;
constexpr int32_t kSoundBlastImpacts = 4;
constexpr uint32_t kCueCommandBudget = 29;  // commands a frame may write; the 30th and later wait

// Loop slots: family f's layers are 2f (LO) and 2f + 1 (HI).
enum SoundLoopSlot : int32_t {
    kLoopHover = 8,
    kLoopFan = 9,
    kLoopRefill = 10,
    kLoopServo = 11,
    kLoopDriveLow = 12,
    kLoopDriveMid = 13,
    kLoopDriveHigh = 14,
};

enum JetFamilyIndex : int32_t { kFamilyBoost = 0, kFamilyLift = 1, kFamilyLateralLeft = 2, kFamilyLateralRight = 3 };
enum SoundJetKind : int32_t { kJetKindBoost = 0, kJetKindLift = 1, kJetKindLateral = 2 };

// Random-variation families (lastVariation entries).
enum CueFamily : int32_t {
    kCueHopPop = 0,
    kCueKickflipSnap,
    kCueFlipWhoosh,
    kCueBlastBoom,
    kCueJetStart,    // + sound family 0..2
    kCueJetRelease = kCueJetStart + 3,  // + sound family 0..2
    kCueFamilies = kCueJetRelease + 3,
};

// Mute reasons of the mixer-state command.
constexpr uint32_t kMutePaused = 1u << 0;
constexpr uint32_t kMuteTimeStopped = 1u << 1;
constexpr uint32_t kMuteNotLive = 1u << 2;
constexpr uint32_t kMuteSoundDisabled = 1u << 5;

struct SoundJetInput {
    float level = 0.0f;     // 0..1 the nozzle's demand
    Vec3 position;          // [m] car axes
    int32_t kind = kJetKindBoost;  // SoundJetKind
};

struct SoundBlastInput {
    Vec3 position;          // [m] world
    float strength = 0.0f;  // [m/s] the push's size
    bool pedestrian = false;
};

struct SoundCamera {
    bool valid = false;     // all six values finite
    Vec3 position;          // [m] world
    Vec3 rotationDeg;       // the three angles as the game gives them [deg]
};

// One frame's description, zeroed and filled by the frame update (or the
// tick's idle and silent frames).
struct SoundFrameInput {
    bool carPresent = false;     // a supported car is held
    bool playerDriving = false;
    bool armed = false;
    bool kidsDrive = false;
    float dt = 0.0f;             // [s]
    Vec3 carPosition;            // [m] world
    Vec3 forward;                // car axes in the world
    Vec3 up;
    Vec3 velocity;               // [m/s] world
    float heightAboveGround = 0.0f;  // [m], negative when unknown
    float throttle = -1.0f;      // 0..1, negative when not available
    float speed = 0.0f;          // [m/s]
    bool onGround = true;
    SoundJetInput jets[kSoundJets];
    bool lowThreshold = false;   // every jet gate opens at the on threshold
    bool singleLayer = false;    // jet families play only their HI sound
    bool hovering = false;       // FLIGHT, or a water rescue holds the car
    bool landing = false;        // LANDING or CATCH
    bool hopping = false;        // HOP
    bool hop = false;            // events of this frame
    bool secondHop = false;
    bool kickFlip = false;
    bool flip = false;
    bool smallFlip = false;
    bool landed = false;
    bool gasEmptyEvent = false;
    bool armOnEdge = false;
    bool armOffEdge = false;
    bool armedWithEntering = false;
    int32_t blastCount = 0;      // 0..4
    SoundBlastInput blasts[kSoundBlastImpacts];
    float fanDemand = -1.0f;     // 0..1, negative when not available
    float gasLevel = 100.0f;     // 0..100
    bool gasEmpty = false;
    bool gasDraining = false;
    bool driveLayersAllowed = false;  // the game's own engine sound for the car is missing
    float wingAngleRatio = 0.0f;
    SoundCamera camera;
    int32_t cameraSource = 0;    // 0 none, 1 root camera, 2 game camera
    bool paused = false;
    bool timeStopped = false;
    bool frameLive = false;
    bool soundDisabled = false;  // [Sound] Enabled off
    int32_t gameVolume = 11;     // the game's sound-effects volume 0..10; above 10 not available
    // From the settings, refreshed whenever they differ from the cues' copy.
    float settingsVolume = 0.9f;     // [Sound] Volume; negative: no settings this frame
    float jetOnThreshold = 0.15f;    // [Thrusters] OnThreshold
    float jetHoldThreshold = 0.35f;  // [Thrusters] GroundAssistJetMin
    float jetOffDelay = 0.15f;       // [Thrusters] OffDelay [s]
    float jetMinOn = 0.3f;           // [Thrusters] JetMinOnS [s]
};

struct LoopSlot {
    VoiceHandle handle = 0;
    float gain = -1.0f;      // last sent, -1 none
    float pitch = -1.0f;
    float lowpass = -1.0f;
};

struct JetFamily {
    float level = 0.0f;      // smoothed 0..1
    bool active = false;
    float onTime = 0.0f;     // [s]
    float offTime = 10.0f;   // [s]
    float sinceStart = 10.0f;  // [s] since the last start one-shot
    float peak = 0.0f;
};

struct JetGate {
    bool open = false;
    float offDelay = 0.0f;   // [s] left before a low level closes it
    float openFor = 0.0f;    // [s] since it opened
};

struct CueCounters {
    uint32_t oneShots = 0;
    uint32_t jetStarts = 0;
    uint32_t jetReleases = 0;
    uint32_t refusedWrites = 0;  // commands the frame budget held back
};

// The cue logic's state, one per process.
struct SoundCues {
    float masterVolume = 0.9f;
    float groupGain[kSoundGroups] = {1.0f, 1.0f, 0.6f, 0.8f, 0.7f, 0.6f, 0.8f};
    float armOnEnterGain = 0.71f;
    bool followGameVolume = true;
    float gameVolumeExponent = 2.0f;
    bool fanSound = true;
    bool refillSound = true;
    int32_t driveSoundMode = 2;  // 0 never, 1 always, 2 only while the game's own engine sound is missing
    Vec3 cabinMin{-0.75f, -1.1f, -0.3f};  // [m] the cabin in car axes, for the blend
    Vec3 cabinMax{0.75f, 0.9f, 0.75f};
    float jetOnThreshold = 0.15f;
    float jetHoldThreshold = 0.35f;
    float jetOffDelay = 0.15f;
    float jetMinOn = 0.3f;
    bool groupsSent = false;
    LoopSlot loops[kSoundLoopSlots];
    uint32_t commandsThisFrame = 0;
    double clock = 0.0;          // [s] frame times summed while the cues run
    uint32_t seed = 0;
    int32_t lastVariation[kCueFamilies] = {};  // variation + 1, 0 none
    double lastFlare = -1.0;     // [s, clock]
    double lastGasLow = -3.0;
    double lastGasEmpty = -2.0;
    double lastBlast = -1.0;
    double liftReleaseQuietUntil = 0.0;
    double armChimeAt = -10.0;   // [s, clock] the last arming chime: the jets hold back under it
    float lastGasLevel = 100.0f;
    bool lastGasEmptyFlag = false;
    float blend = 0.0f;          // cabin amount 0..1
    // The listener's history.
    bool listenerKnown = false;
    Vec3 listenerPosition;
    Vec3 listenerVelocity;
    uint32_t listenerCuts = 0;
    // The heading-convention vote.
    int32_t voteSamples = 0;
    float voteAsRead = 0.0f;
    float voteNegated = 0.0f;
    int32_t voteDecision = 0;    // 0 undecided, 1 as read, 2 negated, 3 neither
    JetFamily families[kJetFamilies];
    JetGate gates[kSoundJets];
    float hoverGain = 0.0f;
    float fanLevel = 0.0f;
    float refillLevel = 0.0f;
    float refillPitch = 1.0f;
    float refillStopTimer = 0.0f;  // [s] since the refill stopped being wanted
    float servoMoveTime = 0.0f;    // [s] the wing has moved
    float servoRestTime = 1.0f;    // [s] the wing has rested
    bool servoMoving = false;
    float lastWingRatio = 0.0f;
    bool wingKnown = false;
    uint32_t gateMask = 0;
    int32_t cameraSource = 0;
    bool wasActive = false;      // the previous frame ran the cues
    bool prevOnGroundLanding = false;  // previous frame on the ground in LANDING or CATCH
    bool prevHopping = false;
    // The last mixer state sent.
    bool mixerSent = false;
    uint32_t sentMuteBits = 0;
    bool sentKids = false;
    float sentVolume = 0.0f;
    float sentBlend = 0.0f;
    // The game volume's last valid reading (-1 none).
    int32_t lastGameVolume = -1;
    CueCounters counters;
};

// Called once per frame (see the header comment); always ends with CommitCommands.
void UpdateSoundCues(SoundCues& cues, AudioShared* audio, const SoundFrameInput& input);

// Stops every running loop with the fade (non-finite: 30 ms) and clears
// the slots; a slot whose stop did not fit this frame's budget keeps its
// handle for a later call. Does not commit.
void StopLoops(SoundCues& cues, AudioShared* audio, float fadeMs);

// PlaySound with the row's priority, no offset and no low-pass; counts a one-shot.
VoiceHandle PlayOneShot(SoundCues& cues, AudioShared& audio, uint32_t sound, const Vec3& position, float gain,
                        float pitch, int32_t emitter);

// Keeps a looping sound in a slot: starts it when wanted, sends an update
// only when a value moved enough.
void DriveLoop(SoundCues& cues, AudioShared& audio, int32_t slot, uint32_t sound, const Vec3& position, float gain,
               float pitch, float lowpass, bool keepRunning);

// The number of loop slots holding a handle (the status file's stopsPending).
int32_t loopsHeld(const SoundCues& cues);

// The input of a frame without a car session (idle) and of a stopped tick (silent).
SoundFrameInput idleSoundFrame(float dt, bool soundDisabled);
SoundFrameInput silentSoundFrame(bool paused, bool timeStopped, bool soundDisabled);
