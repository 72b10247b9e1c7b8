// The natives the test harness and the blast add: models, spawning and
// placing cars and peds, nearby cars and peds.
#include <string>

#include "sim/hash.h"
#include "unit/sim/sim_test_support.h"

namespace {

using simtest::NativeCall;
using simtest::near3;

class HarnessNatives : public simtest::SimWorldTest {
protected:
    uint32_t skyvette() const { return sim::hashKey("skyvette"); }
    // Returns 0 when the native refuses, because the handle starts at 0 and is then never written.
    uint32_t createCar(uint32_t model, const Vec3& at) {
        uint32_t car = 0;
        NativeCall().handle(model).vector(at.x, at.y, at.z).address(&car).integer(1).call("CREATE_CAR");
        return car;
    }
};

TEST_F(HarnessNatives, AModelLoadsAFewFramesAfterItIsRequestedAndOnlyThenMakesCars) {
    EXPECT_TRUE(NativeCall().handle(skyvette()).call("IS_MODEL_IN_CDIMAGE").truth());
    EXPECT_FALSE(NativeCall().handle(sim::hashKey("spaceship")).call("IS_MODEL_IN_CDIMAGE").truth());
    NativeCall().handle(skyvette()).call("REQUEST_MODEL");
    // The request only starts the loading: asked in the same frame, the model is not there yet,
    // and a car made of it now is refused. A script has to let kModelLoadFrames frames pass first.
    EXPECT_FALSE(NativeCall().handle(skyvette()).call("HAS_MODEL_LOADED").truth());
    EXPECT_EQ(createCar(skyvette(), {5, 5, 1}), 0u);
    EXPECT_EQ(world().diag.misuseCount, 1u) << "creating a car of a model that is not loaded";
    runFrames(sim::kModelLoadFrames);
    EXPECT_TRUE(NativeCall().handle(skyvette()).call("HAS_MODEL_LOADED").truth());

    const uint32_t car = createCar(skyvette(), {5, 5, 1});
    ASSERT_NE(car, 0u);
    uint32_t model = 0;
    NativeCall().handle(car).address(&model).call("GET_CAR_MODEL");
    EXPECT_EQ(model, skyvette());
    // The car's origin is put exactly at the given point; it is not lowered to the ground on
    // creation.
    EXPECT_TRUE(near3(sim::carOrigin(*sim::findCar(world(), car)), {5, 5, 1}, 1e-5f));
    // The native returns a pointer to text, which is why the raw result is cast. Wrapping it in a
    // std::string compares the characters and not the addresses.
    const char* name = reinterpret_cast<const char*>(NativeCall().handle(skyvette()).call("GET_DISPLAY_NAME_FROM_VEHICLE_MODEL").rawResult());
    EXPECT_EQ(std::string(name), "SKYVETTE");
    NativeCall().handle(skyvette()).call("MARK_MODEL_AS_NO_LONGER_NEEDED");
    EXPECT_FALSE(NativeCall().handle(skyvette()).call("HAS_MODEL_LOADED").truth());
}

TEST_F(HarnessNatives, ACarIsTurnedAndSetOnTheGroundBelowIt) {
    sim::Car* car = sim::spawnCar(world(), "taxi", {0, 0, 0}, 0.0f);
    // One unit above the roof at 25, so the ground native has to choose the roof and not the plane
    // at 0. The heading is set before that call and has to survive it.
    sim::placeCar(*car, {-30, 0, 26.0f}, sim::headingQuat(0));
    NativeCall().handle(car->handle).real(135.0f).call("SET_CAR_HEADING");
    NativeCall().handle(car->handle).call("SET_CAR_ON_GROUND_PROPERLY");
    EXPECT_NEAR(sim::headingOf(*car), 135.0f, 0.01f);
    EXPECT_NEAR(sim::carOrigin(*car).z, 25.0f + sim::restHeight(car->params), 1e-4f) << "on the building's roof";
    // Already true without a frame having run, so the placing itself puts the wheels down.
    EXPECT_TRUE(car->onAllWheels);
}

TEST_F(HarnessNatives, ThePlayerIsWarpedIntoTheDriversSeatAndMovesWithHisCar) {
    sim::Car* car = sim::spawnCar(world(), "taxi", {0, 0, 0}, 0.0f);
    sim::Ped* driver = sim::spawnPed(world(), {3, 0, 0}, 0.0f);
    // Seat -1 is the driver's and passengers count from 0. The seat is taken first so that the
    // warp has somebody to put out, and both sides of the link must change: the car's driver and
    // the old driver's car.
    sim::seatPed(world(), driver, car, -1);
    NativeCall().handle(world().player.character).handle(car->handle).call("WARP_CHAR_INTO_CAR");
    EXPECT_EQ(car->driver, world().player.character);
    EXPECT_EQ(driver->car, 0u) << "the old driver is put out";

    // Moving a seated character moves the car he sits in, so it is the car's origin that is
    // checked.
    NativeCall().handle(world().player.character).vector(50, 50, 3).call("SET_CHAR_COORDINATES");
    EXPECT_TRUE(near3(sim::carOrigin(*car), {50, 50, 3}, 1e-5f));
    Vec3 at{};
    runFrames(1);
    NativeCall().handle(world().player.character).address(&at.x).address(&at.y).address(&at.z).call("GET_CHAR_COORDINATES");
    // Only x is compared after the frame, since the car was left at z = 3 above open ground and
    // has begun to fall.
    EXPECT_NEAR(at.x, 50.0f, 0.01f);
    int32_t interior = -1;
    NativeCall().handle(world().player.character).address(&interior).call("GET_INTERIOR_FROM_CHAR");
    EXPECT_EQ(interior, 0);
}

TEST_F(HarnessNatives, TheClosestRoadNodeComesWithTheRoadsHeading) {
    Vec3 node{};
    float heading = 1.0f;
    ASSERT_TRUE(NativeCall()
                    .vector(101, -57, 0)
                    .address(&node.x)
                    .address(&node.y)
                    .address(&node.z)
                    .address(&heading)
                    .call("GET_CLOSEST_CAR_NODE_WITH_HEADING")
                    .truth());
    // From (101, -57) this node is 1 away in x and 3 in y, about 3.2 in all.
    EXPECT_TRUE(near3(node, {100, -60, 0}, 0.0f));
    EXPECT_FLOAT_EQ(heading, -90.0f);
}

TEST_F(HarnessNatives, ADrownedOrVanishedCarIsDead) {
    sim::Car* car = sim::spawnCar(world(), "taxi", {0, 0, 0}, 0.0f);
    EXPECT_FALSE(NativeCall().handle(car->handle).call("IS_CAR_DEAD").truth());
    car->drowned = true;
    EXPECT_TRUE(NativeCall().handle(car->handle).call("IS_CAR_DEAD").truth());
    // A handle that names no car also reads as dead, so a script holding an old handle gets a
    // usable answer.
    EXPECT_TRUE(NativeCall().handle(0x4242).call("IS_CAR_DEAD").truth());
}

TEST_F(HarnessNatives, TheBlastFindsTheNearestCarAndPedOnFootButNotThePlayer) {
    sim::Car* near = sim::spawnCar(world(), "taxi", {6, 0, 0}, 0.0f);
    sim::spawnCar(world(), "van", {15, 0, 0}, 0.0f);
    // The taxi is 6 away and the van 15, so a radius of 10 finds only the taxi and a radius of 5
    // nothing, which is answered with 0. The cast is needed because handles are unsigned and the
    // native's result is signed.
    EXPECT_EQ(static_cast<uint32_t>(NativeCall().vector(0, 0, 0).real(10).integer(0).integer(70).call("GET_CLOSEST_CAR").integerResult()),
              near->handle);
    EXPECT_EQ(NativeCall().vector(0, 0, 0).real(5).integer(0).integer(70).call("GET_CLOSEST_CAR").integerResult(), 0);

    sim::Ped* walker = sim::spawnPed(world(), {2, 2, 0}, 0.0f);
    // Although it is spawned at the origin, nearer than the walker at about 2.8, the rider is
    // seated in the taxi before the search and so is no longer on foot.
    sim::Ped* rider = sim::spawnPed(world(), {0, 0, 0}, 0.0f);
    sim::seatPed(world(), rider, near, 0);
    uint32_t found = 0;
    ASSERT_TRUE(NativeCall().vector(0, 0, 0).real(10).integer(1).integer(0).address(&found).call("GET_CLOSEST_CHAR").truth());
    EXPECT_EQ(found, walker->handle) << "the player stands at the origin and does not count";

    EXPECT_TRUE(NativeCall().handle(walker->handle).integer(1500).integer(1500).integer(0).integer(0).integer(0).integer(0).call(
        "SWITCH_PED_TO_RAGDOLL").truth());
    EXPECT_EQ(walker->ragdollMs, 1500);
    NativeCall()
        .handle(walker->handle)
        .integer(1)
        .vector(0, 4, 2)
        .vector(0, 0, 0)
        .integer(0)
        .integer(1)
        .integer(1)
        .integer(1)
        .call("APPLY_FORCE_TO_PED");
    EXPECT_EQ(walker->pushes, 1u);
    // Only the first vector is recorded as the push; the second, all zero here, is a separate
    // argument.
    EXPECT_TRUE(near3(walker->lastPush, {0, 4, 2}, 0.0f));
}

}  // namespace
