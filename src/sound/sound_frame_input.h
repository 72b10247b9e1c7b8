// The sound cues as a vehicle step: the frame's view and outcome, plus the
// few readings the glue asked of the game (the camera, the sound-effects
// volume), become the frame's SoundFrameInput, and the cues run on it.
// No natives here; the glue (src/vehicle/) asks the game and hands the
// answers in.
#pragma once

#include <cstdint>

#include "dynamics/vehicle_frame.h"
#include "sound/sound_cues.h"

// What the glue asked the game for the sound this frame, and what other
// steps measured that the view does not carry.
struct SoundGameReadings {
    SoundCamera camera;          // GET_CAM_POS / GET_CAM_ROT of the camera below
    int32_t cameraSource = 0;    // 0 none, 1 root camera, 2 game camera
    int32_t gameVolume = 11;     // GET_PROFILE_SETTING(25), 0..10; above 10 not available
    bool rescueActive = false;   // a water rescue holds the car (counts as hovering)
    float wingAngleRatio = 0.0f; // the boot door's opening, 0..1
    // The drive layers' throttle: a hook for the ground steps, negative
    // while nothing measures it. The fan's demand: this frame's downforce / 9.8.
    float throttle = -1.0f;      // 0..1
    float fanDemand = -1.0f;     // 0..1, negative: not available
    bool driveLayersAllowed = false;  // the game audio alias reports the car's own engine sound "missing"
};

// The filler's memory across frames: the armed flag it saw last and the
// session's start.
struct SoundFillMemory {
    bool armedBefore = false;
    bool sessionStarted = false;  // raised by every car-session start, taken by the next fill
    // The glue's reading of the game's sound-effects volume: asked when the
    // timer runs out (then every 2 s), the last answer used between.
    float volumeTimerS = 0.0f;    // [s]
    int32_t gameVolume = 11;      // above 10: not read yet
};

// A car session starts: the kept armed value goes back to not armed and
// the next frame's arming counts as coming with entering the car.
void noteSoundSessionStart(SoundFillMemory& memory);

// The frame's input: zeroed, then filled from the view (car, flight mode,
// gas, settings, flags), the outcome (flight events, blast impacts, the
// nozzles' demands) and the readings.
void fillSoundFrameInput(SoundFrameInput& input, SoundFillMemory& memory, const VehicleFrameView& view,
                         const VehicleFrameOutcome& outcome, const SoundGameReadings& readings);

// Step 27's cues: fill, then UpdateSoundCues (which commits).
void soundCuesStep(SoundCues& cues, AudioShared* audio, SoundFillMemory& memory, const VehicleFrameView& view,
                   const VehicleFrameOutcome& outcome, const SoundGameReadings& readings);
