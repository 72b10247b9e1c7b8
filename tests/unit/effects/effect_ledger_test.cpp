// The looping effects the glue starts are entries of the car's ledger: every
// moment that gives the ledger back stops them in the game.
#include <gtest/gtest.h>

#include "natives/native_call.h"
#include "support/controllers_in_world.h"
#include "unit/sim/sim_test_support.h"
#include "vehicle/car_changes.h"

namespace {

// The test starts and stops effects through the natives, keeps the ledger beside them, and
// compares both with what the simulated game still has running on the car.
class EffectLedger : public simtest::SimWorldTest {
protected:
    void SetUp() override {
        SimWorldTest::SetUp();
        car = sim::spawnPlayerInCar(world(), "skyvette", {0.0f, -100.0f, 0.0f}, 0.0f);
        resolveMainNatives(natives, controllers_in_world::worldResolvers(), false, nullptr);
    }
    // Three jets on the car, recorded as the glue records them.
    void startJets() {
        // Adds three effects to whatever the ledger already holds, so a test that expects three
        // must begin with an empty one.
        for (int i = 0; i < 3; ++i) {
            const uint32_t handle = static_cast<uint32_t>(callNative<MainNative::START_PTFX_ON_VEH>(
                natives, "shot_directed_steam", car->handle, 0.0f, -2.0f, 0.0f, 90.0f, 0.0f, 0.0f, 1.0f));
            // Handle 0 means that no effect was started. The assertion leaves this helper only;
            // the calling test goes on.
            ASSERT_NE(handle, 0u);
            recordLoopedEffect(ledger, handle);
        }
    }
    int liveOnCar() const {
        int n = 0;
        // The cast is there because `world()` is reached from a const method; the loop only reads.
        for (const sim::LoopedEffect& e : const_cast<EffectLedger*>(this)->world().loopedEffects)
            n += e.handle != 0 && e.car == car->handle ? 1 : 0;
        return n;
    }

    sim::Car* car = nullptr;
    NativeAccess natives;
    CarChanges ledger;
};

TEST_F(EffectLedger, EveryMomentStopsTheEffectsStillOnTheCar) {
    for (const CarGiveBackMoment moment :
         {CarGiveBackMoment::kSessionEnd, CarGiveBackMoment::kDriverLost, CarGiveBackMoment::kForcesOff}) {
        SCOPED_TRACE(static_cast<int>(moment));
        // Each round starts anew and relies on the give-back before it having emptied the ledger.
        startJets();
        EXPECT_EQ(liveOnCar(), 3);
        CarGiveBack how;
        how.moment = moment;
        giveBackCarChanges(ledger, natives, car->handle, how);
        EXPECT_EQ(liveOnCar(), 0);
        EXPECT_EQ(ledger.loopedEffectCount, 0);
    }
    // The counter runs through all three rounds, so a single wrong stop in any of them shows here.
    EXPECT_EQ(world().diag.misuseCount, 0u);
}

TEST_F(EffectLedger, AnEffectStoppedByTheJetsIsNotStoppedAgain) {
    startJets();
    // Copied before the list changes, because forgetting the effect takes it out of the ledger.
    const uint32_t first = ledger.loopedEffects[0];
    callNative<MainNative::STOP_PTFX>(natives, first);
    // Stopping and forgetting belong together: a handle left in the ledger would be stopped a
    // second time by the give-back.
    forgetLoopedEffect(ledger, first);
    EXPECT_EQ(ledger.loopedEffectCount, 2);
    giveBackCarChanges(ledger, natives, car->handle, CarGiveBack{});
    EXPECT_EQ(liveOnCar(), 0);
    EXPECT_EQ(world().diag.misuseCount, 0u) << "no handle stopped twice";
}

TEST_F(EffectLedger, ACarThatIsGoneTookItsEffectsAlong) {
    startJets();
    sim::deleteCar(world(), car);
    CarGiveBack how;
    // With the car marked as gone, the give-back has to empty the ledger without a stop call for
    // its handles.
    how.carExists = false;
    giveBackCarChanges(ledger, natives, car->handle, how);
    EXPECT_EQ(ledger.loopedEffectCount, 0);
    EXPECT_EQ(world().diag.misuseCount, 0u) << "nothing is stopped on a car that is gone";
}

}  // namespace
