/*
 * Flattens one vehicle frame into the single input structure that the sound cues run on. Most
 * values are copied straight from the view, the outcome and the readings; the arming edges are
 * derived by comparing this frame with the flags kept in SoundFillMemory. The fill also updates
 * those flags, so it has to run once per frame: a second run on the same frame would find no edge
 * and no session start. soundCuesStep keeps that order by filling a local input and passing it on
 * at once.
 */
#include "sound/sound_frame_input.h"

#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"

namespace {

// Indexed by a nozzle's type, so the order here must follow the type numbers 0, 1 and 2.
constexpr int32_t kFrameJetKinds[3] = {kJetKindBoost, kJetKindLift, kJetKindLateral};

}  // namespace

void noteSoundSessionStart(SoundFillMemory& memory) {
    // With the kept flag cleared, a car that is already armed when entered still raises armOnEdge
    // on the next fill, and a car left armed earlier raises no armOffEdge.
    memory.armedBefore = false;
    memory.sessionStarted = true;
}

void fillSoundFrameInput(SoundFrameInput& input, SoundFillMemory& memory, const VehicleFrameView& view,
                         const VehicleFrameOutcome& outcome, const SoundGameReadings& readings) {
    input = SoundFrameInput{};
    const Settings& settings = view.settings;
    const CarKinematics& car = view.car;
    const int32_t mode = view.flight.mode;
    input.carPresent = true;
    input.playerDriving = view.driving;
    input.armed = view.armed;
    input.kidsDrive = view.kidsDrive;
    input.dt = view.dt;
    input.carPosition = car.position;
    input.forward = car.axes.forward;
    input.up = car.axes.up;
    input.velocity = car.worldVelocity;
    // -1 stands for no usable height, so a stale height is not passed on when the car or the
    // ground reading is invalid.
    input.heightAboveGround = car.valid && car.groundValid ? car.height : -1.0f;
    input.throttle = readings.throttle;
    input.speed = car.speed;
    input.onGround = !car.inAir;
    // Bounded by both array sizes; input jets past the shorter one keep their default values.
    for (int32_t i = 0; i < kSoundJets && i < kFrameJets; ++i) {
        const Nozzle& nozzle = settings.nozzles[i];
        input.jets[i].level = outcome.jetDemands[i];
        input.jets[i].position = nozzle.position;
        // The range check keeps an unknown type from indexing outside the table; such a nozzle
        // sounds as a boost jet.
        input.jets[i].kind = nozzle.type >= 0 && nozzle.type < 3 ? kFrameJetKinds[nozzle.type] : kJetKindBoost;
    }
    // The jets' own gates decide on the ground; in the air every demand the
    // jets light is heard.
    input.lowThreshold = mode != kModeGround;
    input.singleLayer = view.switchPlatform;  // four voices: one layer per family
    input.hovering = mode == kModeFlight || readings.rescueActive;
    input.landing = mode == kModeLanding || mode == kModeCatch;
    input.hopping = mode == kModeHop;
    const FlightEvents& events = outcome.flightEvents;
    input.hop = events.hop;
    input.secondHop = events.burst;
    input.kickFlip = events.kickFlip;
    input.flip = events.flip;
    input.smallFlip = events.selfRighting;
    input.landed = events.landed;
    input.gasEmptyEvent = events.notEnoughGas;
    // Both edges need last frame's flag, so they come before armedBefore is overwritten. Frames
    // reading off, on, on give one armOnEdge, on the second frame.
    input.armOnEdge = view.armed && !memory.armedBefore;
    input.armOffEdge = !view.armed && memory.armedBefore;
    input.armedWithEntering = memory.sessionStarted;
    memory.sessionStarted = false;
    memory.armedBefore = view.armed;
    // The count is limited at both ends: blasts beyond the input's capacity are dropped, and a
    // negative count becomes 0.
    const int32_t blasts = outcome.blastImpactCount < kSoundBlastImpacts ? outcome.blastImpactCount : kSoundBlastImpacts;
    input.blastCount = blasts > 0 ? blasts : 0;
    for (int32_t i = 0; i < input.blastCount; ++i) {
        input.blasts[i].position = outcome.blastImpacts[i].position;
        input.blasts[i].strength = outcome.blastImpacts[i].strengthMps;
        input.blasts[i].pedestrian = outcome.blastImpacts[i].pedestrian;
    }
    input.fanDemand = readings.fanDemand;
    input.gasLevel = view.gas.amount;
    input.gasEmpty = view.gas.locked;
    input.gasDraining = view.gas.usedThisFrame;
    input.driveLayersAllowed = readings.driveLayersAllowed;
    input.wingAngleRatio = readings.wingAngleRatio;
    input.camera = readings.camera;
    input.cameraSource = readings.cameraSource;
    input.frameLive = true;
    input.soundDisabled = !settings.sound.enabled;
    input.gameVolume = readings.gameVolume;
    input.settingsVolume = settings.sound.volume;
    input.jetOnThreshold = settings.thrusters.onThreshold;
    input.jetHoldThreshold = settings.thrusters.groundAssistJetMin;
    input.jetOffDelay = settings.thrusters.offDelay;
    input.jetMinOn = settings.thrusters.jetMinOnS;
}

void soundCuesStep(SoundCues& cues, AudioShared* audio, SoundFillMemory& memory, const VehicleFrameView& view,
                   const VehicleFrameOutcome& outcome, const SoundGameReadings& readings) {
    SoundFrameInput input;
    fillSoundFrameInput(input, memory, view, outcome, readings);
    UpdateSoundCues(cues, audio, input);
}
