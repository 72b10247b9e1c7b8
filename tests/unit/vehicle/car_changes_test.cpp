// The ledger of what the plug-in changed on the car, given back at the three
// moments against the simulated world: what the player finds on the car
// afterwards, and what stays recorded for a later moment.
#include "vehicle/car_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/platform_services.h"
#include "dynamics/wing.h"
#include "natives/native_call.h"
#include "sim/native_table.h"
#include "support/controllers_in_world.h"
#include "unit/sim/sim_test_support.h"

namespace {

// recordLine is handed to the platform as a bare function with no object behind it, so the lines
// land in this file-level list. SetUp empties it, which lets a test count only the lines of its
// own run.
std::vector<std::string> gLogLines;
void recordLine(const char* text) { gLogLines.push_back(text); }

class CarChangesTest : public simtest::SimWorldTest {
protected:
    void SetUp() override {
        SimWorldTest::SetUp();
        gLogLines.clear();
        car = sim::spawnPlayerInCar(world(), "skyvette", {0.0f, -100.0f, 0.0f}, 0.0f);
        platform = PlatformServices{};
        platform.log = recordLine;
    }

    void resolve() { resolveMainNatives(natives, controllers_in_world::worldResolvers(), false, nullptr); }

    // Every entry recorded, each made on the car as the glue makes it.
    void changeEverything() {
        // SetUp leaves the native table unfilled, so it is resolved here before the first
        // callNative. A test that changes the availability of a native afterwards has to resolve
        // again itself.
        resolve();
        callNative<MainNative::SET_CAR_ALLOWED_TO_DROWN>(natives, car->handle, false);
        ledger.drowningChanged = true;
        callNative<MainNative::CONTROL_CAR_DOOR>(natives, car->handle, kWingDoor, 0, 0.8f);
        ledger.wingDoorDriven = true;
        // The fourth flag is the collision proof, the one the tests read back as proofs[3].
        callNative<MainNative::SET_CAR_PROOFS>(natives, car->handle, false, false, false, true, false);
        ledger.crashProofSet = true;
        callNative<MainNative::SET_PLAYER_CAN_DO_DRIVE_BY>(natives, playerIndex(), false);
        ledger.driveByDisabled = true;
        // The id comes first because the play call needs it, and the ledger keeps it so that this
        // same sound can be stopped later.
        ledger.gameSoundId = callNative<MainNative::GET_SOUND_ID>(natives);
        callNative<MainNative::PLAY_SOUND_FROM_VEHICLE>(natives, ledger.gameSoundId, "BOOST", car->handle);
        ledger.gameSoundHeld = true;
    }

    // The player as the plug-in asks for him.
    uint32_t playerIndex() {
        const int32_t id = callNative<MainNative::GET_PLAYER_ID>(natives);
        return static_cast<uint32_t>(callNative<MainNative::CONVERT_INT_TO_PLAYERINDEX>(natives, id));
    }

    // Asks two natives for the player index, so the table must be resolved before this is called.
    // The result points at the fixture's own platform and leaves carExists and kidsDrive at their
    // defaults; tests about those set them afterwards.
    CarGiveBack at(CarGiveBackMoment moment) {
        CarGiveBack how;
        how.moment = moment;
        how.playerIndex = playerIndex();
        how.platform = &platform;
        return how;
    }

    // Entries with id 0 do not count as sounds. The const_cast only serves to reach world() from a
    // const method; nothing is written through it.
    bool soundPlays() const {
        for (const sim::GameSound& sound : const_cast<CarChangesTest*>(this)->world().sounds) {
            if (sound.id != 0 && sound.playing) return true;
        }
        return false;
    }

    sim::Car* car = nullptr;
    NativeAccess natives;
    PlatformServices platform;
    CarChanges ledger;
};

struct MomentCase {
    CarGiveBackMoment moment;
    bool doorShut;     // the boot door is commanded shut
    bool proofsOff;    // the collision proof is cleared
    bool driveByBack;  // the player may drive-by again
    bool soundStops;   // the boost's game sound stops and its id is released
};

// The rows differ in what is held back: losing the driver leaves the door alone but returns the
// rest, and switching the forces off returns only the drowning flag, which has no column because
// it comes back at every moment.
const MomentCase kMoments[] = {
    {CarGiveBackMoment::kSessionEnd, true, true, true, true},
    {CarGiveBackMoment::kDriverLost, false, true, true, true},
    {CarGiveBackMoment::kForcesOff, false, false, false, false},
};

TEST_F(CarChangesTest, EachMomentGivesBackItsEntriesAndKeepsTheRest) {
    for (const MomentCase& c : kMoments) {
        // The framework has already run SetUp once; running it again spawns another car for each
        // row. It does not reset the ledger, but changeEverything sets all of its flags again, so
        // entries cleared by the previous row do not carry over.
        SetUp();
        changeEverything();
        // Taken after changeEverything, which has commanded the door itself; only commands beyond
        // this count come from the give-back.
        const uint32_t doorCommands = car->doors[kWingDoor].commands;
        giveBackCarChanges(ledger, natives, car->handle, at(c.moment));
        const int moment = static_cast<int>(c.moment);
        EXPECT_TRUE(car->allowedToDrown) << moment;  // every moment
        EXPECT_FALSE(ledger.drowningChanged) << moment;
        // Shut means both a further command and a target of 0. changeEverything asked for 0.8, so
        // a moment that leaves the door alone makes the left side false, as the row for
        // kDriverLost expects.
        EXPECT_EQ(car->doors[kWingDoor].commands > doorCommands && car->doors[kWingDoor].target == 0.0f, c.doorShut)
            << moment;
        EXPECT_EQ(!car->proofs[3], c.proofsOff) << moment;
        // The ledger flag runs opposite to the give-back: an entry that was returned is struck
        // out, one that was held back stays recorded. For kForcesOff both proofs[3] and
        // crashProofSet therefore remain true.
        EXPECT_EQ(ledger.crashProofSet, !c.proofsOff) << moment;
        EXPECT_EQ(world().player.canDoDriveBy, c.driveByBack) << moment;
        EXPECT_EQ(ledger.driveByDisabled, !c.driveByBack) << moment;
        EXPECT_EQ(soundPlays(), !c.soundStops) << moment;
        EXPECT_EQ(ledger.gameSoundHeld, !c.soundStops) << moment;
        EXPECT_EQ(world().diag.misuseCount, 0u) << moment << " " << world().diag.misuse[0].c_str();
    }
}

TEST_F(CarChangesTest, TheSessionEndLeavesAnEmptyLedgerEvenWithoutTheNatives) {
    changeEverything();
    sim::setNativeAvailability(world(), "SET_CAR_PROOFS", sim::NativeAvailability::Missing);
    sim::setNativeAvailability(world(), "SET_PLAYER_CAN_DO_DRIVE_BY", sim::NativeAvailability::Missing);
    // Starting from an empty table keeps the addresses found by changeEverything from lingering.
    // The natives go missing only after changeEverything has used them, and at() has to wait for
    // the new resolve.
    natives = NativeAccess{};
    resolve();
    giveBackCarChanges(ledger, natives, car->handle, at(CarGiveBackMoment::kSessionEnd));
    EXPECT_TRUE(car->proofs[3]);  // nothing could clear it
    // The session end strikes the entry although the car keeps its proof. At kDriverLost a missing
    // native has the opposite effect: the entry is kept.
    EXPECT_FALSE(ledger.crashProofSet);
    EXPECT_FALSE(ledger.driveByDisabled);
    EXPECT_TRUE(car->allowedToDrown);
}

TEST_F(CarChangesTest, WithoutItsNativesAnEntryWaitsForALaterMoment) {
    changeEverything();
    sim::setNativeAvailability(world(), "SET_PLAYER_CAN_DO_DRIVE_BY", sim::NativeAvailability::Missing);
    natives = NativeAccess{};
    resolve();
    giveBackCarChanges(ledger, natives, car->handle, at(CarGiveBackMoment::kDriverLost));
    EXPECT_TRUE(ledger.driveByDisabled);
    EXPECT_FALSE(world().player.canDoDriveBy);
    // The native returns between the two moments, so the entry kept at kDriverLost is what lets
    // the session end switch drive-by on again.
    sim::setNativeAvailability(world(), "SET_PLAYER_CAN_DO_DRIVE_BY", sim::NativeAvailability::Available);
    natives = NativeAccess{};
    resolve();
    giveBackCarChanges(ledger, natives, car->handle, at(CarGiveBackMoment::kSessionEnd));
    EXPECT_TRUE(world().player.canDoDriveBy);
}

TEST_F(CarChangesTest, KidsDriveKeepsDriveByOffAndSaysSo) {
    changeEverything();
    CarGiveBack how = at(CarGiveBackMoment::kDriverLost);
    how.kidsDrive = true;
    giveBackCarChanges(ledger, natives, car->handle, how);
    EXPECT_FALSE(world().player.canDoDriveBy);
    // The entry is settled without a give-back: it leaves the ledger while the player's flag stays
    // off, and the single log line is the only trace.
    EXPECT_FALSE(ledger.driveByDisabled);
    ASSERT_EQ(gLogLines.size(), 1u);
    EXPECT_EQ(gLogLines[0], car_changes_text::kDriveByLeftOff);
}

TEST_F(CarChangesTest, ACarThatIsGoneIsNotTouched) {
    changeEverything();
    const uint32_t doorCommands = car->doors[kWingDoor].commands;
    CarGiveBack how = at(CarGiveBackMoment::kSessionEnd);
    // The simulated car is still there, so its fields can show that no call reached it; only this
    // flag says that it is gone.
    how.carExists = false;
    giveBackCarChanges(ledger, natives, car->handle, how);
    EXPECT_FALSE(car->allowedToDrown);
    EXPECT_TRUE(car->proofs[3]);
    EXPECT_EQ(car->doors[kWingDoor].commands, doorCommands);
    EXPECT_TRUE(world().player.canDoDriveBy);  // the player's own, given back anyway
    // The sound is held by its id, not through the car, so it stops even now.
    EXPECT_FALSE(soundPlays());
    // Entries of a car that no longer exists are dropped without being undone, so none is left for
    // a later moment.
    EXPECT_FALSE(ledger.drowningChanged || ledger.crashProofSet || ledger.gameSoundHeld);
}

}  // namespace
