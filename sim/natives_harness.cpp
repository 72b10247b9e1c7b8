/*
 * Loads models, creates cars, places cars and peds, and answers questions about them. A car needs
 * its model requested and kModelLoadFrames frames gone by, so the order is request, poll, create,
 * then mark the model as no longer needed. Whenever a car is put at a new position, its contacts
 * are refreshed afterwards, because they depend on where it stands.
 */
#include "sim/car_physics.h"
#include "sim/native_bodies.h"

namespace sim::natives {
namespace {

ModelInfo* modelArg(const NativeArgs& a, uint32_t n) {
    ModelInfo* model = findModel(a.world, a.handle(n));
    if (!model) a.misuse("model the game's image does not hold");
    return model;
}

bool modelLoaded(const World& world, const ModelInfo& model) {
    // The wait counts from the request: with a wait of 2 frames, a model requested in frame 10 is
    // loaded from frame 12 on.
    return model.requested && world.frame.index >= model.requestFrame + kModelLoadFrames;
}

}  // namespace

void isModelInCdimage(const NativeArgs& a) { a.resultBool(findModel(a.world, a.handle(0)) != nullptr); }

void requestModel(const NativeArgs& a) {
    ModelInfo* model = modelArg(a, 0);
    // A repeated request keeps the first frame, so calling this every frame while polling does not
    // restart the wait.
    if (!model || model->requested) return;
    model->requested = true;
    model->requestFrame = a.world.frame.index;
}

void hasModelLoaded(const NativeArgs& a) {
    // Uses the plain lookup rather than modelArg, so an unknown model is simply not loaded and is
    // not reported.
    const ModelInfo* model = findModel(a.world, a.handle(0));
    a.resultBool(model && modelLoaded(a.world, *model));
}

void markModelAsNoLongerNeeded(const NativeArgs& a) {
    // Later cars of this model need a new request and the full wait again; cars that already exist
    // are not touched here.
    if (ModelInfo* model = modelArg(a, 0)) model->requested = false;
}

// The car appears with its origin at the point, level and facing north.
void createCar(const NativeArgs& a) {
    const ModelInfo* model = modelArg(a, 0);
    const Vec3 at = a.vector(1);
    if (!model) return;
    if (!model->vehicle || !modelLoaded(a.world, *model) || !isFinite(at)) {
        a.misuse("not a vehicle model, not loaded, or a position that is not finite");
        return;
    }
    Car* car = spawnCar(a.world, model->name.c_str(), at, 0.0f);
    // A failed spawn leaves the out handle as it was, so a caller should preset it to 0.
    if (!car) return;
    placeCar(*car, at, headingQuat(0.0f));
    refreshCarContacts(a.world.terrain, *car);
    a.write<uint32_t>(4, car->handle);
}

void getDisplayNameFromVehicleModel(const NativeArgs& a) {
    const ModelInfo* model = findModel(a.world, a.handle(0));
    // The result is a pointer to text, not a copy. It points either at the model's own string, and
    // is good only while that string stays unchanged, or at a constant.
    a.record.result[0] = reinterpret_cast<NativeArgSlot>(model && model->vehicle ? model->displayName.c_str() : "CARNOTFOUND");
}

void getCharCoordinates(const NativeArgs& a) {
    if (const Ped* ped = a.ped(0)) a.writeVector3(1, ped->position);
}

void getCharHeading(const NativeArgs& a) {
    if (const Ped* ped = a.ped(0)) a.write<float>(1, ped->headingDeg);
}

void setCarHeading(const NativeArgs& a) {
    Car* car = a.car(0);
    if (car && isFinite(a.real(1))) setCarOrientation(*car, headingQuat(a.real(1)));
}

// Level on the ground below, at rest, keeping the heading.
void setCarOnGroundProperly(const NativeArgs& a) {
    Car* car = a.car(0);
    if (!car) return;
    const Vec3 origin = carOrigin(*car);
    float ground = 0.0f;
    // With no ground found below its origin, the car stays exactly where it is.
    if (!groundBelow(a.world.terrain, origin.x, origin.y, origin.z, &ground)) return;
    // The origin goes above the ground by the rest height: ground at 10 and a rest height of 0.6
    // give 10.6. The heading is read before the new pose replaces it, while pitch and roll are
    // dropped.
    placeCar(*car, {origin.x, origin.y, ground + restHeight(car->params)}, headingQuat(headingOf(*car)));
    refreshCarContacts(a.world.terrain, *car);
}

// The ped takes the driver's seat; a driver already there is put out.
void warpCharIntoCar(const NativeArgs& a) {
    Ped* ped = a.ped(0);
    Car* car = a.car(1);
    if (!ped || !car) return;
    // The seat is emptied first, so that two peds never claim it at once. Seat -1 below is the
    // driver's, as passenger seats count from 0.
    if (Ped* driver = findPed(a.world, car->driver)) unseatPed(a.world, driver);
    seatPed(a.world, ped, car, -1);
}

// A drowned car is a wreck; a car that is gone counts as dead.
void isCarDead(const NativeArgs& a) {
    const Car* car = findCar(a.world, a.handle(0));
    a.resultBool(!car || car->drowned);
}

void getInteriorFromChar(const NativeArgs& a) {
    if (const Ped* ped = a.ped(0)) a.write<int32_t>(1, ped->interior);
}

void getClosestCarNodeWithHeading(const NativeArgs& a) {
    // Rank 1 asks for the nearest node. The same index then reads both the position and the
    // heading, so those two arrays must stay in step.
    const int32_t node = isFinite(a.vector(0)) ? nthClosestRoadNode(a.world.terrain, a.vector(0), 1) : -1;
    if (node >= 0) {
        a.writeVector3(3, a.world.terrain.roadNodes[node]);
        a.write<float>(6, a.world.terrain.roadHeadingsDeg[node]);
    }
    a.resultBool(node >= 0);
}

// A ped in a car takes the car along, as the game does.
void setCharCoordinates(const NativeArgs& a) {
    Ped* ped = a.ped(0);
    const Vec3 at = a.vector(1);
    if (!ped || !isFinite(at)) return;
    if (Car* car = findCar(a.world, ped->car)) {
        // The car keeps its orientation and only its position changes.
        placeCar(*car, at, car->orientation);
        refreshCarContacts(a.world.terrain, *car);
    }
    // Set for seated peds as well, so the ped's own record agrees with the point its car was moved
    // to.
    ped->position = at;
}

void setCharHeading(const NativeArgs& a) {
    Ped* ped = a.ped(0);
    if (ped && isFinite(a.real(1))) ped->headingDeg = a.real(1);
}

}  // namespace sim::natives
