/*
 * Answers questions about the frame, clock, screen, settings, pad and camera by copying values out
 * of the current world, and hashes text on request. None of it changes the simulation. Pad and
 * camera questions each pass a shared check that reports a bad number and leads to 0 or to an
 * untouched out value.
 */
#include "sim/hash.h"
#include "sim/native_bodies.h"

namespace sim::natives {
namespace {

bool knownCamera(const NativeArgs& a, uint32_t camera) {
    const Camera& c = a.world.camera;
    // Handle 0 is refused even if a camera handle in the world is still 0. Both known handles lead
    // to the same position and rotation.
    if (camera != 0 && (camera == c.rootHandle || camera == c.gameHandle)) return true;
    a.misuse("unknown camera");
    return false;
}

// Pad 0 is the player's; the game reads no other pad for driving.
uint8_t controlValue(const NativeArgs& a) {
    const int32_t pad = a.integer(0);
    const int32_t control = a.integer(1);
    // The control is checked before the pad, so a bad control is reported for every pad number.
    if (control < 0 || control >= static_cast<int32_t>(kGameControlCount)) {
        a.misuse("control id out of range");
        return 0;
    }
    return pad == 0 ? a.world.controls.value[control] : 0;
}

}  // namespace

void getHashKey(const NativeArgs& a) {
    const char* text = a.text(0);
    if (!text) {
        a.misuse("null text");
        a.resultInt(0);
        return;
    }
    // The cast keeps the bits, so hashes from 0x80000000 up come out negative.
    a.resultInt(static_cast<int32_t>(hashKey(text)));
}

void getFrameTime(const NativeArgs& a) { a.write<float>(0, a.world.frame.frameTimeS); }
void isPauseMenuActive(const NativeArgs& a) { a.resultBool(a.world.frame.pauseMenu); }
void isScreenFadedOut(const NativeArgs& a) { a.resultBool(a.world.frame.screenFadedOut); }
void getMissionFlag(const NativeArgs& a) { a.resultBool(a.world.frame.missionFlag); }
void isMobilePhoneCallOngoing(const NativeArgs& a) { a.resultBool(a.world.frame.phoneCall); }

void getGameTimer(const NativeArgs& a) {
    // Going through 64 bits and then 32 makes a long clock wrap: 4294967301 ms reads as 5. From
    // 2147483648 ms up to the wrap the timer is negative.
    a.write<int32_t>(0, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(a.world.frame.gameTimeMs))));
}

void getTimeOfDay(const NativeArgs& a) {
    a.write<int32_t>(0, a.world.frame.hour);
    a.write<int32_t>(1, a.world.frame.minute);
}

void getScreenResolution(const NativeArgs& a) {
    a.write<int32_t>(0, a.world.screen.width);
    a.write<int32_t>(1, a.world.screen.height);
}

void getProfileSetting(const NativeArgs& a) {
    const int32_t setting = a.integer(0);
    // An unknown setting gives 0, which cannot be told from a setting that holds 0.
    const bool known = setting >= 0 && setting < 32;
    a.resultInt(known ? a.world.profileSettings[setting] : 0);
}

void isUsingController(const NativeArgs& a) { a.resultBool(a.world.controls.usingController); }
void getControlValue(const NativeArgs& a) { a.resultInt(controlValue(a)); }
// A value of 128 counts as pressed and 127 does not, so a half-pressed analogue control can read
// as released.
void isControlPressed(const NativeArgs& a) { a.resultBool(controlValue(a) > 127); }

void getRootCam(const NativeArgs& a) { a.write<uint32_t>(0, a.world.camera.rootHandle); }
void getGameCam(const NativeArgs& a) { a.write<uint32_t>(0, a.world.camera.gameHandle); }

void getCamPos(const NativeArgs& a) {
    if (knownCamera(a, a.handle(0))) a.writeVector3(1, a.world.camera.position);
}

void getCamRot(const NativeArgs& a) {
    if (knownCamera(a, a.handle(0))) a.writeVector3(1, a.world.camera.rotationDeg);
}

}  // namespace sim::natives
