/*
 * Gathers what the sound cues need from the game and from the car's session, then runs their step
 * once for the frame. The camera and the volume setting are asked for only while driving, with the
 * tick ready and the camera natives available; in other frames the cues still run, on the
 * remembered volume and a reading without a camera.
 */
#include "vehicle/sound_frame.h"

#include <cmath>

#include "base/numeric.h"
#include "natives/native_call.h"
#include "sound/sound_frame_input.h"
#include "vehicle/car_session.h"
#include "vehicle/vehicle_context.h"
#include "vehicle/vehicle_update.h"

namespace {

constexpr int32_t kEffectsVolumeSetting = 25;  // GET_PROFILE_SETTING: the game's sound-effects volume 0..10
constexpr float kVolumeReadPeriodS = 2.0f;

bool finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// The root camera when the game has one, else the game camera.
void readCamera(VehicleContext& context, SoundGameReadings& readings) {
    NativeAccess& natives = context.natives;
    uint32_t camera = 0;
    callNative<MainNative::GET_ROOT_CAM>(natives, &camera);
    // Records where the camera came from: 1 for the root camera, 2 for the game camera, 0 when
    // neither exists.
    readings.cameraSource = 1;
    if (camera == 0) {
        callNative<MainNative::GET_GAME_CAM>(natives, &camera);
        readings.cameraSource = 2;
    }
    if (camera == 0) {
        readings.cameraSource = 0;
        return;
    }
    // Starting from NaN makes a coordinate that the native leaves unwritten fail the finite test,
    // so the camera is marked invalid instead of sitting at the origin.
    float px = NAN, py = NAN, pz = NAN, rx = NAN, ry = NAN, rz = NAN;
    callNative<MainNative::GET_CAM_POS>(natives, camera, &px, &py, &pz);
    callNative<MainNative::GET_CAM_ROT>(natives, camera, &rx, &ry, &rz);
    readings.camera.valid = finite3(px, py, pz) && finite3(rx, ry, rz);
    readings.camera.position = Vec3{px, py, pz};
    readings.camera.rotationDeg = Vec3{rx, ry, rz};
}

}  // namespace

void runSoundCues(VehicleContext& context, const VehicleFrameView& view) {
    CarSession& session = context.session;
    SoundFillMemory& fill = context.soundFill;
    SoundGameReadings readings;
    const bool askGame = view.driving && context.tick.ready && nativeGroupReady(context, FeatureGroup::Camera);
    if (askGame) {
        readCamera(context, readings);
        // The timer runs down only in frames that may ask the game, so the setting is read about
        // every two seconds of such time.
        fill.volumeTimerS -= view.dt;
        if (fill.volumeTimerS <= 0.0f) {
            fill.volumeTimerS = kVolumeReadPeriodS;
            fill.gameVolume = callNative<MainNative::GET_PROFILE_SETTING>(context.natives, kEffectsVolumeSetting);
        }
    }
    readings.gameVolume = fill.gameVolume;
    readings.rescueActive = session.water.phase != kRescueIdle;
    readings.wingAngleRatio = session.wing.openingRatio;
    readings.driveLayersAllowed = context.tick.carSoundMissing;
    // The fans' share of this frame's downforce (0 when the assists did not run).
    const float downforce = session.groundAssists.result.downforceMps2 / kGravity;
    // Clamped to 0..1: a downforce of half of kGravity gives 0.5, twice kGravity gives 1. A NaN
    // fails the first comparison and gives 0.
    readings.fanDemand = downforce > 0.0f ? (downforce < 1.0f ? downforce : 1.0f) : 0.0f;
    soundCuesStep(context.soundCues, &context.audio, fill, view, context.vehicle.outcome, readings);
    // The ledger entry is only ever set here; a frame without loops does not clear it.
    if (loopsHeld(context.soundCues) > 0) session.changes.soundLoopsRunning = true;
}
