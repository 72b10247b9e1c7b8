/*
 * Creates, links and removes the entities of one World, whose cars, peds, models and labels sit in
 * fixed arrays. Spawning takes the first free slot and stamps it with a fresh handle; the find
 * functions turn handles back into pointers, and a full array yields null or false. A seated ped
 * is recorded twice, in the car's seat slot and in the ped's own car and seat fields, and seatPed
 * and unseatPed change both sides together. Resetting comes first, then the ground, then the cars,
 * because spawnCar reads the terrain to find its height.
 */
#include "sim/world.h"

#include <new>

#include "sim/car_physics.h"
#include "sim/hash.h"

namespace sim {
namespace {

World* gCurrentWorld = nullptr;

// The counter starts at 0x100, so a new handle does not collide with 0, which means "none" in the
// seat slots and in the lookups.
uint32_t takeHandle(World& world) { return world.nextHandle++; }

// Where a ped stands when it leaves a car: beside the driver's door.
Vec3 besideCar(const Car& car) { return carToWorld(car, Vec3{-1.6f, 0.3f, 0.0f}); }

}  // namespace

void resetWorld(World& world) {
    // The world is rebuilt at the same address, so a pointer set with setCurrentWorld stays valid.
    // Options and native availability fall back to their defaults as well, so set them after the
    // reset. Handles start over at 0x100, which the player's ped receives; a handle kept from
    // before may then name a different entity.
    world.~World();
    new (&world) World();
    Ped* player = spawnPed(world, Vec3{0.0f, 0.0f, 0.0f}, 0.0f);
    world.player.character = player->handle;
    world.profileSettings[25] = 10;  // the game's effects volume, 0…10
    addModel(world, "skyvette", "SKYVETTE");
    addModel(world, "taxi", "TAXI");
    addModel(world, "sedan", "SEDAN");
    addModel(world, "van", "VAN");
}

// The test ground, seen from above with y to the north:
//   - ground plane at z 0 everywhere outside the lake;
//   - jump ramp x -4…4, y 40…60, rising northwards from 0 to 3 m (8.5°,
//     gentler than the car's approach angle), dropping vertically at its
//     north end;
//   - wall x 20…20.5, y -30…30, 4 m high;
//   - building x -40…-20, y -10…10, 25 m high;
//   - lake x 60…160, y -50…50: surface z -0.3, floor z -6 (its edge is a
//     vertical drop into deep water);
//   - road nodes along x = 0 every 25 m (y -200…200, the road runs north)
//     and along y = -60 every 25 m (x -100…200, it runs east), all at z 0.
void buildTestGround(World& world) {
    Terrain& t = world.terrain;
    t.baseZ = 0.0f;
    addRamp(t, Ramp{-4.0f, 4.0f, 40.0f, 60.0f, RampRise::PlusY, 0.0f, 3.0f});
    addBox(t, SolidBox{{20.0f, -30.0f, 0.0f}, {20.5f, 30.0f, 4.0f}, BoxKind::Wall});
    addBox(t, SolidBox{{-40.0f, -10.0f, 0.0f}, {-20.0f, 10.0f, 25.0f}, BoxKind::Building});
    addWater(t, WaterArea{60.0f, 160.0f, -50.0f, 50.0f, -0.3f, -6.0f});
    // Heading 0 is north and -90 east. The two loops add 17 and 13 nodes, 30 of the 64 that fit.
    for (int i = -8; i <= 8; ++i) addRoadNode(t, Vec3{0.0f, 25.0f * static_cast<float>(i), 0.0f}, 0.0f);
    for (int i = -4; i <= 8; ++i) addRoadNode(t, Vec3{25.0f * static_cast<float>(i), -60.0f, 0.0f}, -90.0f);
}

Car* spawnCar(World& world, const char* modelName, const Vec3& groundPoint, float headingDeg) {
    for (Car& car : world.cars) {
        if (car.exists) continue;
        // Wiping the slot clears what its previous car left behind, seats included. It must
        // precede restHeight, which reads the new car's params.
        car = Car{};
        car.exists = true;
        car.handle = takeHandle(world);
        car.modelName.set(modelName);
        car.modelHash = hashKey(modelName);
        float groundZ = groundPoint.z;
        // The search starts 0.5 m above the given point, so ground slightly higher than
        // groundPoint.z is still found, while a roof far overhead is ignored: at z 0 inside the 25
        // m building the car stands on the ground.
        groundBelow(world.terrain, groundPoint.x, groundPoint.y, groundPoint.z + 0.5f, &groundZ);
        const Vec3 origin{groundPoint.x, groundPoint.y, groundZ + restHeight(car.params)};
        placeCar(car, origin, headingQuat(headingDeg));
        refreshCarContacts(world.terrain, car);
        return &car;
    }
    return nullptr;
}

Ped* spawnPed(World& world, const Vec3& position, float headingDeg) {
    for (Ped& ped : world.peds) {
        if (ped.exists) continue;
        ped = Ped{};
        ped.exists = true;
        ped.handle = takeHandle(world);
        ped.position = position;
        ped.headingDeg = headingDeg;
        return &ped;
    }
    return nullptr;
}

// Peds are unseated while the car still exists, because unseatPed looks it up through findCar and
// needs its pose to put them beside the door. Clearing `exists` last frees the slot; its other
// fields stay until spawnCar reuses it.
void deleteCar(World& world, Car* car) {
    if (!car || !car->exists) return;
    for (Ped& ped : world.peds)
        if (ped.exists && ped.car == car->handle) unseatPed(world, &ped);
    for (LoopedEffect& effect : world.loopedEffects)
        if (effect.handle && effect.car == car->handle) {
            // The end is recorded before the slot is wiped, since wiping sets the handle to 0.
            recordLoopEnd(world, effect.handle, EffectEnd::Dropped);
            ++world.effectRecord.dropped;
            effect = LoopedEffect{};
        }
    car->exists = false;
}

bool seatPed(World& world, Ped* ped, Car* car, int32_t seat) {
    if (!ped || !car || seat < -1 || seat >= static_cast<int32_t>(kPassengerSeats)) return false;
    uint32_t& slot = seat < 0 ? car->driver : car->passengers[seat];
    // A seat the ped already holds is accepted. Refusals come before unseatPed, so a failed call
    // leaves the ped where it was.
    if (slot != 0 && slot != ped->handle) return false;
    // This must run before the slot is written, as it clears every seat of the old car that holds
    // this ped. A driver moving to seat 0 of the same car frees the driver's slot first and then
    // takes passengers[0].
    unseatPed(world, ped);
    slot = ped->handle;
    ped->car = car->handle;
    ped->seat = seat;
    ped->position = carOrigin(*car);
    return true;
}

void unseatPed(World& world, Ped* ped) {
    if (!ped || ped->car == 0) return;
    // When the car is no longer found, the ped keeps its position, but its link and seat are still
    // reset below.
    if (Car* car = findCar(world, ped->car)) {
        if (car->driver == ped->handle) car->driver = 0;
        for (uint32_t& passenger : car->passengers)
            if (passenger == ped->handle) passenger = 0;
        ped->position = besideCar(*car);
        ped->headingDeg = headingOf(*car);
    }
    ped->car = 0;
    ped->seat = -2;
}

Car* spawnPlayerInCar(World& world, const char* modelName, const Vec3& groundPoint, float headingDeg) {
    Car* car = spawnCar(world, modelName, groundPoint, headingDeg);
    if (car) seatPed(world, playerPed(world), car, -1);
    return car;
}

Car* findCar(World& world, uint32_t handle) {
    if (handle == 0) return nullptr;
    for (Car& car : world.cars)
        if (car.exists && car.handle == handle) return &car;
    return nullptr;
}

Ped* findPed(World& world, uint32_t handle) {
    if (handle == 0) return nullptr;
    for (Ped& ped : world.peds)
        if (ped.exists && ped.handle == handle) return &ped;
    return nullptr;
}

Ped* playerPed(World& world) { return findPed(world, world.player.character); }

uint32_t playerFromIndex(int32_t index) { return static_cast<uint32_t>(index) + 1u; }

Car* playerCar(World& world) {
    const Ped* ped = playerPed(world);
    // A ped on foot has car 0, which findCar answers with null.
    return ped ? findCar(world, ped->car) : nullptr;
}

Car* nearestCar(World& world, const Vec3& point) {
    Car* nearest = nullptr;
    float nearestSq = 0.0f;
    for (Car& car : world.cars) {
        if (!car.exists) continue;
        const Vec3 d = carOrigin(car) - point;
        const float distanceSq = dot(d, d);
        // Squared distances order the cars just as distances do, without a root. The strict
        // comparison keeps the car in the earlier slot on a tie.
        if (!nearest || distanceSq < nearestSq) {
            nearest = &car;
            nearestSq = distanceSq;
        }
    }
    return nearest;
}

bool addModel(World& world, const char* name, const char* displayName, bool vehicle) {
    for (ModelInfo& model : world.models) {
        // A hash of 0 marks a free slot, which is also why findModel refuses to search for 0.
        if (model.hash != 0) continue;
        model = ModelInfo{};
        model.hash = hashKey(name);
        model.name.set(name);
        model.displayName.set(displayName);
        model.vehicle = vehicle;
        return true;
    }
    return false;
}

ModelInfo* findModel(World& world, uint32_t hash) {
    if (hash == 0) return nullptr;
    for (ModelInfo& model : world.models)
        if (model.hash == hash) return &model;
    return nullptr;
}

bool hasTextLabel(const World& world, const char* label) {
    if (!label || !*label) return false;
    for (const FixedText<24>& entry : world.textLabels)
        if (!entry.empty() && equalsIgnoreCase(entry.c_str(), label)) return true;
    return false;
}

bool addTextLabel(World& world, const char* label) {
    for (FixedText<24>& entry : world.textLabels) {
        if (!entry.empty()) continue;
        entry.set(label);
        return true;
    }
    return false;
}

void reportMisuse(World& world, const char* nativeName, const char* what) {
    FixedText<128>& line = world.diag.misuse[world.diag.misuseCount % kMisuseLines];
    line.builder().append(nativeName).append(": ").append(what);
    ++world.diag.misuseCount;
}

// Only the pointer is stored; the caller keeps ownership and must keep the world alive while it is
// current.
void setCurrentWorld(World* world) { gCurrentWorld = world; }
World* currentWorld() { return gCurrentWorld; }

}  // namespace sim
