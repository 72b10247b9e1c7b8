// The ledger of what the plug-in changed on the car (and on its driver) and
// must give back: one record per car session, filled by the frame update's
// glue where it makes the change, emptied by one function that the session
// end, the driver leaving the seat and the forces going off all call, so
// that the three cannot drift apart.
//
// A new change is one field here (with the moments that give it back in its
// comment) and its give-back in giveBackCarChanges; the glue that makes the
// change sets the field right after its native call.
#pragma once

#include <cstdint>

struct AudioShared;
struct NativeAccess;
struct PlatformServices;
struct SoundCues;

namespace car_changes_text {
inline constexpr const char* kDriveByLeftOff = "Drive-by left off: Kids Drive owns it";
}  // namespace car_changes_text

// Ten jets and two trails, with room for a restart's new effect.
constexpr int32_t kCarChangesLoopedEffects = 16;

struct CarChanges {
    bool drowningChanged = false;  // the car's drowning permission was set by the water rescue; all three moments
    bool wingDoorDriven = false;   // the boot door was commanded by the wing; session end shuts it (car still there)
    bool crashProofSet = false;    // the car's collision proof is on; session end and driver lost
    bool driveByDisabled = false;  // the player's drive-by was switched off; session end and driver lost
    bool gameSoundHeld = false;    // gameSoundId plays the boost through the game; session end and driver lost
    int32_t gameSoundId = 0;       // the game's sound id while held
    // Looping effects (jets and trails) running on the car; all three moments stop them.
    uint32_t loopedEffects[kCarChangesLoopedEffects] = {};
    int32_t loopedEffectCount = 0;
    // The sound cues hold looping sounds on the car; session end and driver lost stop them.
    bool soundLoopsRunning = false;
    // A passenger door a boarding attempt opened (0 ... 3; -1 none); shut when the
    // attempt ends without shutting it, and at the session end.
    int32_t boardingDoor = -1;
};

// A looping effect the glue started on the car, and one it stopped.
void recordLoopedEffect(CarChanges& ledger, uint32_t handle);
void forgetLoopedEffect(CarChanges& ledger, uint32_t handle);

// When the ledger is given back; each entry says at which moments it goes.
enum class CarGiveBackMoment : int32_t {
    kSessionEnd = 0,  // the player left the car, changed car or is gone
    kDriverLost = 1,  // the player left the driver's seat but still rides in the car
    kForcesOff = 2,   // the frame's forces are not active (natives, groups or the sample missing)
};

struct CarGiveBack {
    CarGiveBackMoment moment = CarGiveBackMoment::kSessionEnd;
    bool carExists = true;         // DOES_VEHICLE_EXIST at the session end; true otherwise
    bool nativesReady = true;      // the ready step has run (every give-back also tests its group)
    uint32_t playerIndex = 0;      // the player whose drive-by is given back
    bool kidsDrive = false;        // Kids Drive owns drive-by: it stays off, and a line says so
    const PlatformServices* platform = nullptr;  // the log; may be null
    SoundCues* soundCues = nullptr;  // the cues whose loops are stopped; null: the entry waits
    AudioShared* audio = nullptr;
};

// Gives back every entry due at `how.moment`, in the order drowning, the
// looping effects, boot door, collision proof, drive-by, game sound, the
// sound loops (stopped with a short fade and committed at once), the
// boarding door, and clears what it gave back.
// An entry whose natives are missing stays recorded for a later moment. At
// the session end the whole ledger is cleared afterwards.
void giveBackCarChanges(CarChanges& ledger, NativeAccess& natives, uint32_t car, const CarGiveBack& how);

// The game sound alone (STOP_SOUND, RELEASE_SOUND_ID), when one is held: the
// session's game-sound step when the boost ends or [Sound] Enabled is on.
void releaseGameSound(CarChanges& ledger, NativeAccess& natives);

// The boarding door alone (SHUT_CAR_DOOR), when one is recorded: the tick's
// boarding step when an attempt ends and leaves its door open.
void shutBoardingDoor(CarChanges& ledger, NativeAccess& natives, uint32_t car);
