#include "vehicle/car_changes.h"

#include "dynamics/wing.h"
#include "base/platform_services.h"
#include "natives/native_call.h"
#include "sound/sound_commands.h"
#include "sound/sound_cues.h"

namespace {

constexpr float kSoundLoopsGiveBackFadeMs = 30.0f;

bool groupReady(const NativeAccess& natives, const CarGiveBack& how, FeatureGroup group) {
    return how.nativesReady && isGroupAvailable(natives, group);
}

void giveDrowningBack(CarChanges& ledger, NativeAccess& natives, uint32_t car, const CarGiveBack& how) {
    if (!how.carExists || !ledger.drowningChanged || !groupReady(natives, how, FeatureGroup::Water)) return;
    callNative<MainNative::SET_CAR_ALLOWED_TO_DROWN>(natives, car, true);
    ledger.drowningChanged = false;
}

// At the session end only: the door shut at once; the tick's watch of the
// car just left keeps it shut afterwards.
void shutWingDoor(CarChanges& ledger, NativeAccess& natives, uint32_t car, const CarGiveBack& how) {
    if (how.moment != CarGiveBackMoment::kSessionEnd) return;
    if (!how.carExists || !ledger.wingDoorDriven || !groupReady(natives, how, FeatureGroup::Wing)) return;
    callNative<MainNative::CONTROL_CAR_DOOR>(natives, car, kWingDoor, 0, 0.0f);
}

void clearCrashProof(CarChanges& ledger, NativeAccess& natives, uint32_t car, const CarGiveBack& how) {
    if (!how.carExists || !ledger.crashProofSet || !groupReady(natives, how, FeatureGroup::Proofs)) return;
    callNative<MainNative::SET_CAR_PROOFS>(natives, car, false, false, false, false, false);
    ledger.crashProofSet = false;
}

// Drive-by given back, unless Kids Drive owns it; without the natives the
// entry waits for the next moment.
void restoreDriveBy(CarChanges& ledger, NativeAccess& natives, const CarGiveBack& how) {
    if (!ledger.driveByDisabled) return;
    if (how.kidsDrive) {
        if (how.platform && how.platform->log) how.platform->log(car_changes_text::kDriveByLeftOff);
    } else if (groupReady(natives, how, FeatureGroup::DriveBy)) {
        callNative<MainNative::SET_PLAYER_CAN_DO_DRIVE_BY>(natives, how.playerIndex, true);
    } else {
        return;
    }
    ledger.driveByDisabled = false;
}

// STOP_PTFX for every looping effect still on the car. A car that is gone
// took its effects with it: the handles are only forgotten.
void stopLoopedEffects(CarChanges& ledger, NativeAccess& natives, const CarGiveBack& how) {
    if (ledger.loopedEffectCount == 0) return;
    const bool callGame = how.carExists && groupReady(natives, how, FeatureGroup::Jets);
    for (int32_t i = 0; i < ledger.loopedEffectCount && i < kCarChangesLoopedEffects; ++i) {
        if (callGame) callNative<MainNative::STOP_PTFX>(natives, ledger.loopedEffects[i]);
        ledger.loopedEffects[i] = 0;
    }
    ledger.loopedEffectCount = 0;
}

// The sound cues' loops on the car, with a short fade, published at once.
// A stop the frame's command budget held back keeps the entry.
void stopSoundLoops(CarChanges& ledger, const CarGiveBack& how) {
    if (!ledger.soundLoopsRunning || how.soundCues == nullptr || how.audio == nullptr) return;
    // A new tick: the budget the cues used in the last frame does not hold
    // back the stops of this one.
    how.soundCues->commandsThisFrame = 0;
    StopLoops(*how.soundCues, how.audio, kSoundLoopsGiveBackFadeMs);
    CommitCommands(*how.audio);
    ledger.soundLoopsRunning = loopsHeld(*how.soundCues) > 0;
}

}  // namespace

void recordLoopedEffect(CarChanges& ledger, uint32_t handle) {
    if (handle == 0 || ledger.loopedEffectCount >= kCarChangesLoopedEffects) return;
    ledger.loopedEffects[ledger.loopedEffectCount++] = handle;
}

void forgetLoopedEffect(CarChanges& ledger, uint32_t handle) {
    for (int32_t i = 0; i < ledger.loopedEffectCount; ++i) {
        if (ledger.loopedEffects[i] != handle) continue;
        ledger.loopedEffects[i] = ledger.loopedEffects[--ledger.loopedEffectCount];
        ledger.loopedEffects[ledger.loopedEffectCount] = 0;
        return;
    }
}

void releaseGameSound(CarChanges& ledger, NativeAccess& natives) {
    if (!ledger.gameSoundHeld) return;
    callNative<MainNative::STOP_SOUND>(natives, ledger.gameSoundId);
    callNative<MainNative::RELEASE_SOUND_ID>(natives, ledger.gameSoundId);
    ledger.gameSoundHeld = false;
    ledger.gameSoundId = 0;
}

void shutBoardingDoor(CarChanges& ledger, NativeAccess& natives, uint32_t car) {
    if (ledger.boardingDoor < 0) return;
    callNative<BoardingNative::SHUT_CAR_DOOR>(natives, car, ledger.boardingDoor);
    ledger.boardingDoor = -1;
}

void giveBackCarChanges(CarChanges& ledger, NativeAccess& natives, uint32_t car, const CarGiveBack& how) {
    giveDrowningBack(ledger, natives, car, how);
    stopLoopedEffects(ledger, natives, how);
    if (how.moment == CarGiveBackMoment::kForcesOff) return;
    shutWingDoor(ledger, natives, car, how);
    clearCrashProof(ledger, natives, car, how);
    restoreDriveBy(ledger, natives, how);
    releaseGameSound(ledger, natives);
    stopSoundLoops(ledger, how);
    // At the session end only: an attempt still under way keeps its door
    // while the player merely leaves the driver's seat.
    if (how.moment == CarGiveBackMoment::kSessionEnd && how.carExists && how.nativesReady) {
        shutBoardingDoor(ledger, natives, car);
    }
    if (how.moment == CarGiveBackMoment::kSessionEnd) ledger = CarChanges{};
}
