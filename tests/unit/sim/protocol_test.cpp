// The calling protocol as the game serves it: out values through the
// caller's addresses, Vector3 results through the record's scratch and
// targets, truth values in the low byte, and the registry by name and hash.
#include <cmath>
#include <string>

#include "sim/hash.h"
#include "unit/sim/sim_test_support.h"

namespace {

using simtest::NativeCall;
using simtest::near3;

// Calls natives on a simulated world through call records and checks what each leaves behind: out
// values, the vector scratch, the raw result and the misuse diagnostics. NativeCall chains the
// arguments in the order the native reads them, then runs the call by name; two tests resolve the
// function themselves so that they can alter the record first. Out variables are preset to a
// recognisable value, so an untouched one can be told from a written one. Misuse counts are
// compared exactly, so an extra report fails a test as surely as a missing one.
class Protocol : public simtest::SimWorldTest {
protected:
    // The velocity is set directly and no frame is run here, so callers read exactly these
    // numbers, without gravity or wheel friction in them.
    sim::Car* movingCar() {
        sim::Car* car = sim::spawnPlayerInCar(world(), "skyvette", {0, -150, 0}, 90.0f);
        car->velocity = {-8.0f, 0.0f, 1.0f};  // forward and a little up: the car faces west
        return car;
    }
};

TEST_F(Protocol, ASpeedVectorIsLeftInTheScratchForTheCallerToCopy) {
    sim::Car* car = movingCar();
    float target[3] = {-1.0f, -1.0f, -1.0f};
    NativeCall worldCall;
    // Leaves out the copy from scratch to target that the caller makes after a call, so both sides
    // can be examined before copyVectors joins them.
    worldCall.handle(car->handle).address(target).integer(0).callWithoutCopy("GET_CAR_SPEED_VECTOR");
    EXPECT_EQ(target[0], -1.0f) << "the game does not write the target itself";
    const NativeCallRecord& r = worldCall.record();
    ASSERT_EQ(r.vectorCount, 1u);
    // The record keeps the target's address beside the scratch entry; without it a later copy
    // would not know where the vector belongs.
    EXPECT_EQ(r.vectorTargets[0], target);
    EXPECT_FLOAT_EQ(r.vectorScratch[0][0], -8.0f);
    EXPECT_FLOAT_EQ(r.vectorScratch[0][2], 1.0f);
    worldCall.copyVectors();
    EXPECT_FLOAT_EQ(target[0], -8.0f);

    Vec3 local{};
    // The 1 asks for the car frame. At heading 90 forward is world -x, so -8 along x becomes +8
    // along y, nothing is left for x, and z stays 1.
    NativeCall().handle(car->handle).address(&local).integer(1).call("GET_CAR_SPEED_VECTOR");
    EXPECT_TRUE(near3(local, {0.0f, 8.0f, 1.0f}, 1e-5f)) << "the car frame: x right, y forward, z up";
}

TEST_F(Protocol, PositionsAndOffsetsAreWrittenThroughTheOutAddresses) {
    sim::Car* car = movingCar();
    Vec3 origin{}, nose{};
    NativeCall().handle(car->handle).address(&origin.x).address(&origin.y).address(&origin.z).call("GET_CAR_COORDINATES");
    // The car was placed at height 0, yet its origin reads as the rest height, because the origin
    // sits above the ground by that much.
    EXPECT_TRUE(near3(origin, {0, -150, sim::restHeight(car->params)}, 1e-5f));
    NativeCall()
        .handle(car->handle)
        .vector(0, 2, 0)
        .address(&nose.x)
        .address(&nose.y)
        .address(&nose.z)
        .call("GET_OFFSET_FROM_CAR_IN_WORLD_COORDS");
    // Comparing the difference leaves the car's own position out: 2 along the car's y is -2 along
    // world x at heading 90, with no change in height on a level car.
    EXPECT_TRUE(near3(nose - origin, {-2, 0, 0}, 1e-5f)) << "two metres ahead of a car facing west";
}

TEST_F(Protocol, AnOutValueTheGameHasNothingForIsLeftAsPreset) {
    uint32_t car = 0x1234;
    NativeCall().handle(world().player.character).address(&car).call("STORE_CAR_CHAR_IS_IN_NO_SAVE");
    EXPECT_EQ(car, 0x1234u) << "the player is on foot";
    // Having no car to report is a normal answer, so it must not count as misuse.
    EXPECT_EQ(world().diag.misuseCount, 0u);
}

TEST_F(Protocol, TruthValuesUseTheLowByteAndTheRestMayBeAnything) {
    // Fills the upper three bytes and leaves the low byte 0, so true reads 0xA5A5A501 and false
    // 0xA5A5A500. A caller that tests the whole word against zero would take both for true.
    world().options.boolResultNoise = 0xA5A5A500u;
    NativeCall yes;
    yes.handle(world().player.character).call("DOES_CHAR_EXIST");
    EXPECT_TRUE(yes.truth());
    EXPECT_EQ(static_cast<uint32_t>(yes.rawResult()), 0xA5A5A501u);
    NativeCall no;
    no.handle(0x7777).call("DOES_CHAR_EXIST");
    EXPECT_FALSE(no.truth()) << "0xA5A5A500 is false: only its low byte counts";
}

TEST_F(Protocol, ThePlayerIsReachedThroughThePlayerValueNotTheIndex) {
    const int32_t id = NativeCall().call("GET_PLAYER_ID").integerResult();
    // The id is an index; the conversion yields the value that the player natives expect in its
    // place.
    const uint32_t player = static_cast<uint32_t>(NativeCall().integer(id).call("CONVERT_INT_TO_PLAYERINDEX").integerResult());
    uint32_t ped = 0;
    NativeCall().handle(player).address(&ped).call("GET_PLAYER_CHAR");
    EXPECT_EQ(ped, world().player.character);
    EXPECT_TRUE(NativeCall().handle(player).call("IS_PLAYER_PLAYING").truth());
    EXPECT_EQ(world().diag.misuseCount, 0u);

    // The bare index is refused with a false result and one report, so a mix-up shows in the
    // diagnostics.
    EXPECT_FALSE(NativeCall().handle(static_cast<uint32_t>(id)).call("IS_PLAYER_PLAYING").truth());
    EXPECT_EQ(world().diag.misuseCount, 1u) << world().diag.misuse[0].c_str();
}

TEST_F(Protocol, MisuseIsReportedAndNeverCrashes) {
    float mass = -1.0f;
    NativeCall().handle(0xDEAD).address(&mass).call("GET_CAR_MASS");
    EXPECT_EQ(mass, -1.0f);
    sim::Car* car = movingCar();
    NativeCall().handle(car->handle).address(nullptr).call("GET_CAR_MASS");
    NativeCall().handle(car->handle).call("GET_CAR_SPEED");  // the out address is missing
    // Three calls give four reports: the unknown car, the null address, and two for GET_CAR_SPEED,
    // whose missing argument is reported as a wrong count and then again as a null address.
    ASSERT_EQ(world().diag.misuseCount, 4u);
    EXPECT_EQ(std::string(world().diag.misuse[0].c_str()), "GET_CAR_MASS: unknown car 0x0000DEAD");
    EXPECT_EQ(std::string(world().diag.misuse[1].c_str()), "GET_CAR_MASS: null out address");
    EXPECT_EQ(std::string(world().diag.misuse[2].c_str()), "GET_CAR_SPEED: called with 1 arguments, expects 2");
    EXPECT_EQ(std::string(world().diag.misuse[3].c_str()), "GET_CAR_SPEED: null out address");
}

TEST_F(Protocol, ArgumentsAreReadThroughTheArgumentPointerAndNoFurtherThanDeclared) {
    NativeArgSlot elsewhere[2] = {world().player.character, 0};
    NativeCall call;
    // Points the record away from its own argument area, where no handle was put. A native that
    // read that area directly would not find the ped.
    call.record().argumentPointer = elsewhere;
    call.record().argumentCount = 1;
    NativeFunction exists = sim::resolveNativeByName("DOES_CHAR_EXIST");
    // Runs the function on the record as it stands, with the pointer and count set by hand above.
    exists(&call.record());
    EXPECT_TRUE(call.truth()) << "the ped came from the argument pointer";
    // The odd pointer is reported once but still followed, so the result above is true all the
    // same.
    ASSERT_EQ(world().diag.misuseCount, 1u);
    EXPECT_EQ(std::string(world().diag.misuse[0].c_str()),
              "DOES_CHAR_EXIST: record pointers do not point at its argument area");
}

TEST_F(Protocol, ModelHashesComeFromTheGamesOwnHashInAnyLetterCase) {
    sim::Car* car = movingCar();
    uint32_t model = 0;
    NativeCall().handle(car->handle).address(&model).call("GET_CAR_MODEL");
    // The car was spawned as "skyvette", so equality here shows that letter case does not change
    // the hash. The native returns it signed, hence the cast before comparing.
    const int32_t upper = NativeCall().text("SKYVETTE").call("GET_HASH_KEY").integerResult();
    EXPECT_EQ(static_cast<uint32_t>(upper), model);
    EXPECT_EQ(sim::hashKey("skyvette"), model);
    EXPECT_NE(sim::hashKey("taxi"), model);
}

TEST_F(Protocol, EveryNativeResolvesByNameAndByItsHashToTheSameFunction) {
    // The sum is 125. A native added to or removed from a table changes its term here.
    ASSERT_EQ(sim::nativeCount(), 76u + 16u + 4u + 29u)
        << "the main table, and what the test-harness, blast and boarding tables add";
    for (uint32_t i = 0; i < sim::nativeCount(); ++i) {
        const sim::NativeDef& def = sim::nativeDef(i);
        NativeFunction byName = sim::resolveNativeByName(def.name);
        EXPECT_NE(byName, nullptr) << def.name;
        // Also catches two entries with one hash, since the lookup could return just one of their
        // functions.
        EXPECT_EQ(sim::resolveNativeByHash(def.hash), byName) << def.name;
    }
    // The literal pins the hash itself; the loop above would accept a wrong one as long as the
    // table agreed with itself.
    EXPECT_EQ(sim::resolveNativeByName("GET_CAR_COORDINATES"), sim::resolveNativeByHash(0x2D432EAB));
    EXPECT_EQ(sim::resolveNativeByName("NOT_A_NATIVE"), nullptr);
    EXPECT_EQ(sim::resolveNativeByName("get_car_coordinates"), nullptr) << "names are exact";
    EXPECT_EQ(sim::resolveNativeByHash(0x12345678), nullptr);
}

TEST_F(Protocol, AWorldCanLackANativeOrOfferItOnlyOneWay) {
    // Missing hides a native from both lookups, HashOnly from the one by name, NameOnly from the
    // one by hash. The lookups below check each in turn.
    ASSERT_TRUE(sim::setNativeAvailability(world(), "GET_ID_OF_THIS_THREAD", sim::NativeAvailability::Missing));
    ASSERT_TRUE(sim::setNativeAvailability(world(), "GET_CAR_MASS", sim::NativeAvailability::HashOnly));
    ASSERT_TRUE(sim::setNativeAvailability(world(), "GET_CAR_SPEED", sim::NativeAvailability::NameOnly));
    EXPECT_FALSE(sim::setNativeAvailability(world(), "NOT_A_NATIVE", sim::NativeAvailability::Missing));
    EXPECT_EQ(sim::resolveNativeByName("GET_ID_OF_THIS_THREAD"), nullptr);
    EXPECT_EQ(sim::resolveNativeByHash(0x051A131D), nullptr);
    EXPECT_EQ(sim::resolveNativeByName("GET_CAR_MASS"), nullptr);
    EXPECT_NE(sim::resolveNativeByHash(0x5D7C4F08), nullptr);
    EXPECT_NE(sim::resolveNativeByName("GET_CAR_SPEED"), nullptr);
    EXPECT_EQ(sim::resolveNativeByHash(0x16DD2D00), nullptr);
}

TEST_F(Protocol, WithoutACurrentWorldANativeLeavesAZeroResult) {
    NativeFunction exists = sim::resolveNativeByName("DOES_CHAR_EXIST");
    sim::setCurrentWorld(nullptr);
    NativeCall call;
    call.handle(world().player.character);
    // Overwrites the handle just set with all ones, so the zero expected below cannot be a
    // leftover.
    call.record().arguments[0] = 0xFFFFFFFFu;
    exists(&call.record());
    EXPECT_EQ(call.rawResult(), 0u);
}

TEST_F(Protocol, CallsAreCountedPerFrameAndInTotal) {
    NativeCall().call("GET_PLAYER_ID");
    NativeCall().call("GET_PLAYER_ID");
    EXPECT_EQ(sim::callsThisFrame(world(), "GET_PLAYER_ID"), 2u);
    EXPECT_EQ(world().diag.nativeCallsThisFrame, 2u);
    runFrames(1);
    NativeCall().call("GET_PLAYER_ID");
    // The finished frame's two calls are gone from the frame count, while the total keeps them: 2
    // + 1 = 3.
    EXPECT_EQ(sim::callsThisFrame(world(), "GET_PLAYER_ID"), 1u);
    EXPECT_EQ(sim::callsTotal(world(), "GET_PLAYER_ID"), 3u);
}

}  // namespace
