/*
 * Runs the M1 sequence from the game tick: an optional teleport, the spawning of the listed
 * models, a warp into the last car and the automatic test. Every stage keeps its phase in the
 * M1Harness record and returns instead of waiting, so the sequence spreads over many ticks. The
 * later stages wait for the done marks of the earlier ones. The test's decisions are made
 * elsewhere: this code gathers an observation for it, then carries out and logs the requests that
 * come back.
 */
#include "host/harness_tick.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/numeric.h"
#include "base/platform_services.h"
#include "host/context.h"
#include "hud/messages.h"
#include "natives/native_call.h"
#include "natives/native_resolve.h"

namespace {

constexpr float kSpawnDelayS = 6.0f;     // [s] between gameplay going live and the spawn
constexpr float kModelLoadLimitS = 10.0f; // [s] for a model to stream in
constexpr float kSpotGroundLimitM = 3.0f; // [m] a spot's ground may differ from the player's by this much
constexpr float kSpotTakenM = 4.0f;       // [m] a spot this close to an earlier spawn is taken
// The distances lie 6 m apart, more than kSpotTakenM, so a car at the near spot does not block the
// far one on the same side while the player stands still.
constexpr float kSpotDistancesM[] = {6.0f, 12.0f};

// Empties the request record as it logs, so a line or message appears once. The loop is bounded by
// the array's capacity as well as by the count.
void logLines(MainContext& context, M1Requests& out) {
    for (int32_t i = 0; i < out.lineCount && i < kM1LineCapacity; ++i) logText(context, out.lines[i].c_str());
    out.lineCount = 0;
    if (!out.message.empty()) {
        showMessage(context.hud, context.natives, context.settings, out.message.c_str(), messagesAllowed(context));
    }
    out.message.set("");
}

void logLine(MainContext& context, const char* a, const char* b = nullptr, const char* c = nullptr) {
    char line[kM1LineBytes];
    TextBuilder text(line, sizeof line);
    text.append(a).append(b).append(c);
    logText(context, line);
}

// The first M1 native the resolution left missing, or null.
const char* missingM1Native(const NativeAccess& natives) {
    // Relies on the address table and kM1Natives sharing one index order.
    for (uint32_t i = 0; i < kM1NativeCount; ++i) {
        if (!natives.m1.addresses[i]) return kM1Natives[i].name;
    }
    return nullptr;
}

void resolveWhenNeeded(MainContext& context) {
    M1Harness& harness = context.harness.m1;
    if (harness.nativesResolved) return;
    resolveM1Natives(context.natives, context.resolvers, context.settings.debug.logNatives, context.platform.log);
    // Set whatever the outcome, so missing natives are not searched for again on each tick; the
    // callers test for them before use.
    harness.nativesResolved = true;
}

// Why gameplay is not live, or null when it is.
const char* notLiveReason(MainContext& context) {
    NativeAccess& natives = context.natives;
    const uint32_t character = context.tick.player.character;
    // The zero test comes first, so no native receives an empty character handle.
    if (character == 0 || callNative<MainNative::IS_CHAR_DEAD>(natives, character)) return "the player is not alive";
    if (context.tick.pause.controlLost) return "no player control";
    if (context.tick.missionFlag) return "a mission is running";
    // Stays 0 when the interior native is missing, which counts as being outdoors.
    int32_t interior = 0;
    if (isNativeResolved(natives, M1Native::GET_INTERIOR_FROM_CHAR)) {
        callNative<M1Native::GET_INTERIOR_FROM_CHAR>(natives, character, &interior);
    }
    if (interior != 0) return "the player is inside an interior (the spawn needs open ground outdoors)";
    return nullptr;
}

bool groundAt(NativeAccess& natives, float x, float y, float z, float* ground) {
    if (!isNativeResolved(natives, MainNative::GET_GROUND_Z_FOR_3D_COORD)) return false;
    // A marker far below the map: if the native leaves it untouched, the test below reads it as no
    // ground. `ground` is written on success alone, so a caller's default survives a failure.
    float found = -10000.0f;
    callNative<MainNative::GET_GROUND_Z_FOR_3D_COORD>(natives, x, y, z, &found);
    if (!std::isfinite(found) || found < -9000.0f) return false;
    *ground = found;
    return true;
}

struct Spot {
    float x = 0.0f, y = 0.0f, groundZ = 0.0f;
    // Negative is left: a spot 12 m to the left has -12.
    float side = 0.0f;  // [m] right positive
};

bool spotTaken(const Vec3* spawnedAt, int32_t count, float x, float y) {
    for (int32_t i = 0; i < count; ++i) {
        const float dx = spawnedAt[i].x - x;
        const float dy = spawnedAt[i].y - y;
        // Compares squares to avoid a root: offsets of 3 and 2 m give 13, below 16, so the spot is
        // taken. Height is ignored.
        if (dx * dx + dy * dy < kSpotTakenM * kSpotTakenM) return true;
    }
    return false;
}

// A clear spot 6 m, then 12 m, to the player's right, then left; or the
// failure reason in `reason`.
bool findSpot(MainContext& context, const M1Model& model, Spot& spot, const char** reason) {
    M1Harness& harness = context.harness.m1;
    NativeAccess& natives = context.natives;
    const uint32_t character = context.tick.player.character;
    // The height starts at an impossible value, so a native that writes nothing is caught by the
    // range test below.
    float px = 0.0f, py = 0.0f, pz = -10000.0f, heading = 0.0f;
    callNative<M1Native::GET_CHAR_COORDINATES>(natives, character, &px, &py, &pz);
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pz) || pz < -9000.0f) {
        *reason = "player position unreadable";
        return false;
    }
    callNative<M1Native::GET_CHAR_HEADING>(natives, character, &heading);
    if (!std::isfinite(heading)) heading = 0.0f;
    float playerGround = pz;
    // Probes from 2 m above the player. The spots are compared with this ground rather than with
    // the character's own height, which would shift the 3 m tolerance.
    if (!groundAt(natives, px, py, pz + 2.0f, &playerGround)) {
        *reason = "no ground probe";
        return false;
    }
    const float h = heading * kRadPerDeg;
    // The player's right as a unit vector: heading 0 gives (1, 0) and heading 90 gives (0, 1).
    const float rightX = std::cos(h), rightY = std::sin(h);
    for (float distance : kSpotDistancesM) {
        // Tries right 6, left 6, right 12 and left 12 m. For a player at x 100 with heading 0
        // these are x 106, 94, 112 and 88.
        for (float sign : {1.0f, -1.0f}) {
            const float side = sign * distance;
            const float x = px + rightX * side, y = py + rightY * side;
            float ground = 0.0f;
            char line[kM1LineBytes];
            TextBuilder text(line, sizeof line);
            // The beginning of a rejection line is built before the tests, and each failing test
            // adds its own reason. An accepted spot returns without logging it.
            text.append("M1 SPAWN ").append(model.name.c_str()).append(": spot ").append(sign > 0 ? "right " : "left ");
            text.appendReal(distance, 0).append(" m rejected (");
            if (!groundAt(natives, x, y, pz + 3.0f, &ground)) {
                text.append("no ground)");
                logText(context, line);
                continue;
            }
            const float off = ground - playerGround;
            // The limits themselves pass: a ground exactly 3 m higher or lower is still accepted.
            if (off > kSpotGroundLimitM || off < -kSpotGroundLimitM) {
                text.append("ground off by ").appendReal(off, 1).append(" m)");
                logText(context, line);
                continue;
            }
            if (spotTaken(harness.spawnSpots, harness.spawnedCount, x, y)) {
                text.append("taken)");
                logText(context, line);
                continue;
            }
            spot = Spot{x, y, ground, side};
            return true;
        }
    }
    *reason = "no clear spot 6 or 12 m to the player's sides (ground probes off by more than 3 m, or taken)";
    return false;
}

void failModel(MainContext& context, M1Model& model, const char* reason) {
    // The failed phase is what lets spawnStep move on to the next model, so one bad name does not
    // hold up the rest.
    model.phase = kM1ModelFailed;
    char line[kM1LineBytes];
    TextBuilder text(line, sizeof line);
    text.append("M1 SPAWN FAIL ").append(model.name.c_str()).append(": ").append(reason);
    logText(context, line);
}

void createAt(MainContext& context, M1Model& model, const Spot& spot, float heading) {
    M1Harness& harness = context.harness.m1;
    NativeAccess& natives = context.natives;
    uint32_t car = 0;
    // Created 1 m above the probed ground, then turned and settled onto it by the two calls below;
    // the heading is set first so that the car settles in its final direction.
    callNative<M1Native::CREATE_CAR>(natives, model.hash, spot.x, spot.y, spot.groundZ + 1.0f, &car, true);
    if (car == 0) {
        failModel(context, model, "CREATE_CAR returned no car");
        return;
    }
    callNative<M1Native::SET_CAR_HEADING>(natives, car, heading);
    callNative<M1Native::SET_CAR_ON_GROUND_PROPERLY>(natives, car);
    // Gives up the streaming request once the car exists, so the game may unload the model when it
    // is no longer used.
    callNative<M1Native::MARK_MODEL_AS_NO_LONGER_NEEDED>(natives, model.hash);
    uint32_t carModel = 0;
    callNative<MainNative::GET_CAR_MODEL>(natives, car, &carModel);
    // Stays 0 in the log line when the mass native is missing; that does not fail the spawn.
    float mass = 0.0f;
    if (isNativeResolved(natives, MainNative::GET_CAR_MASS)) callNative<MainNative::GET_CAR_MASS>(natives, car, &mass);
    const char* display = callNative<M1Native::GET_DISPLAY_NAME_FROM_VEHICLE_MODEL>(natives, model.hash);
    // The name goes on to the text label native and the log line, so a null is replaced first.
    if (!display) display = "";
    const bool gxt = isNativeResolved(natives, MainNative::DOES_TEXT_LABEL_EXIST) &&
                     callNative<MainNative::DOES_TEXT_LABEL_EXIST>(natives, display);
    const bool onGround = isNativeResolved(natives, MainNative::IS_VEHICLE_ON_ALL_WHEELS) &&
                          callNative<MainNative::IS_VEHICLE_ON_ALL_WHEELS>(natives, car);
    model.phase = kM1ModelSpawned;
    model.car = car;
    model.spotSide = spot.side;
    // The count is the index of the next free entry, so the position is stored before it is
    // raised. Failed models leave no entry, and spotTaken compares later spots with these
    // positions.
    harness.spawnSpots[harness.spawnedCount] = Vec3{spot.x, spot.y, spot.groundZ};
    ++harness.spawnedCount;
    // The warp uses this handle, so it picks the last car created even if later models in the list
    // fail.
    harness.lastSpawned = car;
    char line[kM1LineBytes];
    TextBuilder text(line, sizeof line);
    text.append("M1 SPAWN ").append(model.name.c_str()).append(": car=0x").appendHex(car, 8);
    text.append(" GET_CAR_MODEL=0x").appendHex(carModel, 8).append(carModel == model.hash ? " (match)" : " (MISMATCH)");
    text.append(" GET_CAR_MASS=").appendReal(mass, 0).append(" kg display=").append(display);
    text.append(" gxt=").append(gxt ? "yes" : "no").append(" at ").append(spot.side > 0.0f ? "right " : "left ");
    text.appendReal(spot.side > 0.0f ? spot.side : -spot.side, 0).append(" m z=ground+1 heading=");
    text.appendReal(heading, 1).append(" on_ground=").appendSigned(onGround ? 1 : 0);
    logText(context, line);
}

// One model per tick: checked, requested, waited for, created.
void spawnModel(MainContext& context, M1Model& model) {
    NativeAccess& natives = context.natives;
    // First of two waiting stages: the name is checked and the model requested, then the tick
    // ends. Loading is first polled on the next tick.
    if (model.phase == kM1ModelWaiting) {
        model.hash = static_cast<uint32_t>(callNative<MainNative::GET_HASH_KEY>(natives, model.name.c_str()));
        const char* display = callNative<M1Native::GET_DISPLAY_NAME_FROM_VEHICLE_MODEL>(natives, model.hash);
        // Tested before anything is requested, because a hash is produced for any text, including
        // names of no vehicle.
        if (display && std::strcmp(display, "CARNOTFOUND") == 0) {
            failModel(context, model,
                      "not a vehicle model (GET_DISPLAY_NAME_FROM_VEHICLE_MODEL = CARNOTFOUND): not requested, not created");
            return;
        }
        model.inCdImage = callNative<M1Native::IS_MODEL_IN_CDIMAGE>(natives, model.hash) ? 1 : 0;
        if (model.inCdImage == 0) {
            failModel(context, model,
                      "not in the CD image (IS_MODEL_IN_CDIMAGE false): check the IMG layer and the vehicles.ide line");
            return;
        }
        callNative<M1Native::REQUEST_MODEL>(natives, model.hash);
        model.phase = kM1ModelLoading;
        model.loadingS = 0.0f;
        logLine(context, "M1 SPAWN waiting: ", model.name.c_str(), " (REQUEST_MODEL, polling HAS_MODEL_LOADED)");
        return;
    }
    if (model.phase != kM1ModelLoading) return;
    // Counts game tick time, including the present tick, from the tick after the request.
    model.loadingS += context.tick.dtS;
    if (!callNative<M1Native::HAS_MODEL_LOADED>(natives, model.hash)) {
        // Reached while the model is still missing. One that arrives on the very tick that passes
        // ten seconds is therefore spawned rather than failed.
        if (model.loadingS < kModelLoadLimitS) return;
        char reason[128];
        TextBuilder text(reason, sizeof reason);
        text.append("not loaded after ").appendReal(model.loadingS, 1);
        text.append(" s (HAS_MODEL_LOADED stayed false): streaming or the IMG entry");
        failModel(context, model, reason);
        return;
    }
    {
        char line[kM1LineBytes];
        TextBuilder text(line, sizeof line);
        text.append("M1 SPAWN ").append(model.name.c_str()).append(": HAS_MODEL_LOADED after ");
        text.appendReal(model.loadingS, 2).append(" s");
        logText(context, line);
    }
    Spot spot;
    const char* reason = nullptr;
    // The spot is sought once the model is loaded, so it lies beside where the player stands now,
    // not where the request was made.
    if (!findSpot(context, model, spot, &reason)) {
        failModel(context, model, reason);
        return;
    }
    float heading = 0.0f;
    callNative<M1Native::GET_CHAR_HEADING>(natives, context.tick.player.character, &heading);
    // The car faces the same way as the player; an unusable heading becomes 0, as it does in
    // findSpot.
    createAt(context, model, spot, std::isfinite(heading) ? heading : 0.0f);
}

void teleport(MainContext& context) {
    M1Harness& harness = context.harness.m1;
    NativeAccess& natives = context.natives;
    // Marked before the checks, so a missing native or an absent road node ends the attempt
    // instead of repeating it on every tick.
    harness.teleportDone = true;
    if (!isNativeResolved(natives, M1Native::GET_CLOSEST_CAR_NODE_WITH_HEADING) ||
        !isNativeResolved(natives, M1Native::SET_CHAR_COORDINATES) || !isNativeResolved(natives, M1Native::SET_CHAR_HEADING)) {
        logText(context, "M1 TELEPORT skipped: road-node or SET_CHAR_COORDINATES native missing");
        return;
    }
    const Vec3 target = context.settings.debug.teleportTo;
    float x = 0.0f, y = 0.0f, z = 0.0f, heading = 0.0f;
    const bool found = callNative<M1Native::GET_CLOSEST_CAR_NODE_WITH_HEADING>(natives, target.x, target.y, target.z,
                                                                              &x, &y, &z, &heading);
    char line[kM1LineBytes];
    TextBuilder text(line, sizeof line);
    // All outputs are checked before the character is touched, so a failed search leaves the
    // player in place.
    if (!found || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(heading)) {
        text.append("M1 TELEPORT failed: no road node near (").appendReal(target.x, 1).append(", ");
        text.appendReal(target.y, 1).append(", ").appendReal(target.z, 1).appendChar(')');
        logText(context, line);
        return;
    }
    const uint32_t character = context.tick.player.character;
    callNative<M1Native::SET_CHAR_COORDINATES>(natives, character, x, y, z);
    callNative<M1Native::SET_CHAR_HEADING>(natives, character, heading);
    text.append("M1 TELEPORT to road node (").appendReal(x, 1).append(", ").appendReal(y, 1).append(", ");
    text.appendReal(z, 1).append(") heading ").appendReal(heading, 1);
    logText(context, line);
}

void spawnStep(MainContext& context) {
    M1Harness& harness = context.harness.m1;
    switch (harness.spawnPhase) {
        case kM1SpawnWaitLive:
            // The reason is dropped here: the wait is silent and is tried again on the next tick.
            if (notLiveReason(context)) return;
            // Goes before the countdown, so the spots are later searched around the destination.
            if (harness.teleportOn && !harness.teleportDone) teleport(context);
            logText(context, "M1 SPAWN: gameplay live; spawning in 6 s");
            harness.countdownS = kSpawnDelayS;
            harness.spawnPhase = kM1SpawnCountdown;
            return;
        case kM1SpawnCountdown: {
            // Runs on tick time without asking again whether gameplay is live: at 0.05 s a tick, 6
            // s take about 120 ticks.
            harness.countdownS -= context.tick.dtS;
            if (harness.countdownS > 0.0f) return;
            // The ground probe belongs to the main natives, so the check of the M1 table below
            // does not cover it. Without it findSpot would reject every model.
            if (!isNativeResolved(context.natives, MainNative::GET_GROUND_Z_FOR_3D_COORD)) {
                logText(context,
                        "M1 SPAWN FAIL: native GET_GROUND_Z_FOR_3D_COORD missing (no ground probe for the spawn spots); nothing spawned");
                harness.spawnPhase = kM1SpawnDone;
                return;
            }
            // Spawning demands the whole M1 table, even natives that it does not call itself, and
            // ends with nothing spawned if one is missing.
            if (const char* missing = missingM1Native(context.natives)) {
                logLine(context, "M1 SPAWN FAIL: native ", missing, " missing; nothing spawned");
                harness.spawnPhase = kM1SpawnDone;
                return;
            }
            char line[kM1LineBytes];
            TextBuilder text(line, sizeof line);
            text.append("M1 SPAWN start: ").appendSigned(harness.modelCount).append(" model(s): ");
            text.append(context.settings.debug.spawnModels);
            logText(context, line);
            harness.currentModel = 0;
            harness.spawnPhase = kM1SpawnModels;
            return;
        }
        case kM1SpawnModels: {
            if (harness.currentModel < harness.modelCount) {
                M1Model& model = harness.models[harness.currentModel];
                spawnModel(context, model);
                // A model that is still loading keeps the index, so the same one is polled next
                // tick. The models are thus handled strictly one after another.
                if (model.phase == kM1ModelSpawned || model.phase == kM1ModelFailed) ++harness.currentModel;
                return;
            }
            char line[kM1LineBytes];
            TextBuilder text(line, sizeof line);
            // Reached one tick after the last model has ended, or at once for an empty list. With
            // three models and one failure it reads "2 of 3 spawned".
            text.append("M1 SPAWN done: ").appendSigned(harness.spawnedCount).append(" of ");
            text.appendSigned(harness.modelCount).append(" spawned");
            logText(context, line);
            harness.spawnPhase = kM1SpawnDone;
            return;
        }
        default:
            return;
    }
}

// The warp, once the spawn is over.
void warpStep(MainContext& context) {
    M1Harness& harness = context.harness.m1;
    if (!harness.warpOn || harness.warpDone) return;
    if (harness.spawnOn && harness.spawnPhase != kM1SpawnDone && harness.spawnPhase != kM1SpawnStopped) return;
    // Set even if the warp is then skipped, because the automatic test waits for this mark and
    // would otherwise not start.
    harness.warpDone = true;
    NativeAccess& natives = context.natives;
    const uint32_t car = harness.lastSpawned;
    const uint32_t character = context.tick.player.character;
    const char* skipped = nullptr;
    // The order of the tests matters: the handle must be non-zero and the car must exist before it
    // is asked whether it is wrecked.
    if (car == 0) {
        skipped = "no car was spawned";
    } else if (!callNative<MainNative::DOES_VEHICLE_EXIST>(natives, car)) {
        skipped = "the last spawned car no longer exists";
    } else if (callNative<M1Native::IS_CAR_DEAD>(natives, car)) {
        skipped = "the last spawned car is wrecked";
    } else if (!isNativeResolved(natives, M1Native::WARP_CHAR_INTO_CAR)) {
        skipped = "WARP_CHAR_INTO_CAR missing";
    } else if (callNative<MainNative::IS_CHAR_IN_ANY_CAR>(natives, character)) {
        skipped = "the player is already in a car";
    }
    if (skipped) {
        logLine(context, "M1 WARP skipped: ", skipped);
        return;
    }
    callNative<M1Native::WARP_CHAR_INTO_CAR>(natives, character, car);
    // The car the automatic test starts on; a skipped warp leaves the earlier value.
    harness.warpedCar = car;
    char line[kM1LineBytes];
    TextBuilder text(line, sizeof line);
    text.append("M1 WARP: player into car=0x").appendHex(car, 8);
    logText(context, line);
}

float tiltDegreesOf(const CarKinematics& car) {
    // Rounding can push the component just past 1 or -1, where acos gives no number. An upright
    // car gives 0 degrees, one on its side 90 and one on its roof 180.
    const float upZ = car.axes.up.z > 1.0f ? 1.0f : (car.axes.up.z < -1.0f ? -1.0f : car.axes.up.z);
    return std::acos(upZ) / kRadPerDeg;
}

M1Observation observe(MainContext& context, uint32_t car) {
    NativeAccess& natives = context.natives;
    const Settings& settings = context.settings;
    const CarSession& session = context.session;
    M1Harness& harness = context.harness.m1;
    M1Observation seen;
    seen.dt = context.tick.dtS;
    seen.carExists = car != 0 && callNative<MainNative::DOES_VEHICLE_EXIST>(natives, car);
    // The existence result guards this call, so a zero or stale handle is not passed on.
    seen.carWrecked = seen.carExists && callNative<M1Native::IS_CAR_DEAD>(natives, car);
    const bool inSession = seen.carExists && session.car == car;
    seen.supportedModel = inSession;
    seen.driving = inSession && context.tick.player.driver;
    // Without the sitting native this case cannot be detected, and the car is then treated as one
    // the player has not entered yet.
    if (seen.carExists && !inSession && context.tick.player.character != 0 &&
        isNativeResolved(natives, MainNative::IS_CHAR_SITTING_IN_CAR) &&
        callNative<MainNative::IS_CHAR_SITTING_IN_CAR>(natives, context.tick.player.character, car)) {
        // In the car, but the tick opened no session for it: not a supported model.
        seen.supportedModel = false;
        seen.driving = true;
    } else if (!inSession) {
        seen.supportedModel = true;  // not in it yet: the wait goes on
    }
    seen.controlOn = !context.tick.pause.controlLost;
    seen.missionRunning = context.tick.missionFlag;
    seen.armed = session.armed;
    seen.kidsDrive = context.tick.kidsDrive;
    // Available means both switched on in the settings and backed by resolved natives; the two
    // features below follow the same rule.
    seen.wingAvailable = settings.features.wing && nativeGroupReady(context, FeatureGroup::Wing);
    seen.thrustersAvailable = settings.features.thrusters && nativeGroupReady(context, FeatureGroup::Force);
    seen.jetsAvailable = settings.features.vapor && nativeGroupReady(context, FeatureGroup::Jets);
    // Flips depend on the thruster result, which must therefore be computed first.
    seen.flipsAvailable = settings.features.flips && seen.thrustersAvailable;
    seen.freezeAvailable = isNativeResolved(natives, M1Native::FREEZE_CAR_POSITION);
    seen.calibrateOn = settings.debug.calibrate != 0;
    const CarKinematics& kinematics = context.vehicle.kinematics;
    seen.mode = session.flight.mode;
    seen.inAir = kinematics.inAir;
    seen.onGround = kinematics.onAllWheels;
    seen.heightM = kinematics.height;
    seen.speedMps = kinematics.speed;
    // An invalid sample reports a tilt of 0, the same number as an upright car.
    seen.tiltDeg = kinematics.valid ? tiltDegreesOf(kinematics) : 0.0f;
    // The levelling manoeuvre counts as part of the flip, while righting is reported separately.
    seen.flipRunning = session.flight.maneuver == kManeuverFlip || session.flight.maneuver == kManeuverLevel;
    seen.righting = session.flight.maneuver == kManeuverRighting;
    seen.wingRead = harness.wingRead;
    for (int32_t n = 0; n < kNozzleCount; ++n) {
        // Bit n stands for nozzle n in all four masks: boost nozzles 0 and 2 give a rearMask of 5.
        // The test can so compare running jets with the expected ones by bits.
        const uint32_t bit = 1u << n;
        const int32_t type = settings.nozzles[n].type;
        if (type == kNozzleBoost) seen.rearMask |= bit;
        if (type == kNozzleLift) seen.liftMask |= bit;
        if (type == kNozzleLateral) seen.fenderMask |= bit;
        if (session.effects.jets[n].running) seen.liveJets |= bit;
    }
    seen.jetFailures = session.effects.session.failures;
    seen.jetRestarts = session.effects.session.restarts;
    seen.cancelInput = harness.cancelInput;
    const CalibrationState& calibration = context.harness.calibration;
    seen.calibrationRunning = calibrationRunning(calibration);
    seen.calibrationMeasured = calibration.measured;
    seen.calibrationAborted = calibration.aborted;
    seen.forwardGain = calibration.forwardGain;
    seen.yawGain = calibration.yawGain;
    seen.rollPerDv = calibration.rollPerDv;
    // Both flags are inferred from the present state: an unarmed car sets exactly one of them,
    // depending on Kids Drive. They tell which rule would explain a refusal, not that one took
    // place.
    seen.armRefusedKids = !session.armed && context.tick.kidsDrive;
    seen.armRefusedRules = !session.armed && !context.tick.kidsDrive;
    // Infinite gas overrides both a locked and an empty tank.
    seen.hopRefusedGas = !session.gas.infinite && (session.gas.locked || session.gas.amount <= 0.0f);
    return seen;
}

void carryOut(MainContext& context, uint32_t car, M1Requests& out) {
    NativeAccess& natives = context.natives;
    // A negative value means no request, 1 freezes and 0 releases. The car may have vanished since
    // the request, so its existence is checked first.
    if (out.freeze >= 0 && isNativeResolved(natives, M1Native::FREEZE_CAR_POSITION) &&
        callNative<MainNative::DOES_VEHICLE_EXIST>(natives, car)) {
        callNative<M1Native::FREEZE_CAR_POSITION>(natives, car, out.freeze == 1);
    }
    // Cleared even when the call could not be made, so a request is not carried over to a later
    // car.
    out.freeze = -1;
    CalibrationState& calibration = context.harness.calibration;
    // The stop is handled before the start, so both requests in one tick restart the calibration.
    // Its lines are logged here and the count cleared to keep them from appearing twice.
    if (out.stopCalibration && stopCalibration(calibration, calibration_text::kStoppedByHarness)) {
        for (int32_t i = 0; i < calibration.lineCount; ++i) logText(context, calibration.lines[i].text.c_str());
        calibration.lineCount = 0;
    }
    out.stopCalibration = false;
    if (out.startCalibration) startCalibration(calibration);
    out.startCalibration = false;
}

void testStep(MainContext& context) {
    M1Harness& harness = context.harness.m1;
    M1AutoTest& test = harness.test;
    if (!harness.autoTestOn) return;
    M1Requests& out = harness.requests;
    // The frame requests of the last tick were taken by this tick's frame.
    out.arm = out.hop = out.trick = false;
    out.wingSweep = false;
    out.holdForces = false;
    out.jetMask = 0;
    if (test.state == kM1TestWaiting) {
        // A stopped spawn releases the test just as a finished one does, but the warp must have
        // been dealt with too.
        if (harness.spawnPhase != kM1SpawnDone && harness.spawnPhase != kM1SpawnStopped) return;
        if (!harness.warpDone) return;
        m1StartTest(test, observe(context, harness.warpedCar), harness.warpedCar, out);
    } else if (test.state == kM1TestRunning) {
        // Once the test is neither waiting nor running, no step is made, yet the remaining
        // requests and lines are still flushed below.
        m1TestStep(test, observe(context, test.car), out);
    }
    // These two samples were copied by observe, so they are cleared after it. Clearing them
    // earlier would hide them from the test.
    harness.cancelInput = nullptr;
    harness.wingRead = -1.0f;
    carryOut(context, test.car, out);
    logLines(context, out);
}

}  // namespace

void harnessSettingsLoaded(MainContext& context) {
    M1Harness& harness = context.harness.m1;
    M1Requests& out = harness.requests;
    // Read before the settings are applied, because that call receives the harness and may end the
    // test.
    const bool wasRunning = harness.test.state == kM1TestRunning;
    m1SettingsChanged(harness, context.settings, out);
    // Carries out the requests at once, so a freeze or calibration left by an interrupted test
    // does not wait for another test step.
    if (wasRunning) carryOut(context, harness.test.car, out);
    logLines(context, out);
}

void runHarnessTick(MainContext& context) {
    M1Harness& harness = context.harness.m1;
    // With the harness off or the tick inactive, nothing is resolved and no phase advances.
    if (!harness.anyOn || !context.tick.active) return;
    resolveWhenNeeded(context);
    // The order lets one tick pass through several stages: the tick that logs the end of the
    // spawning can also warp the player and start the test.
    spawnStep(context);
    // Covers a teleport without spawning; with spawning on, spawnStep makes it before its
    // countdown.
    if (harness.teleportOn && !harness.teleportDone && !harness.spawnOn && !notLiveReason(context)) teleport(context);
    warpStep(context);
    testStep(context);
}

void replayInterrupted(MainContext& context, const char* reason) {
    ReplayState& replay = context.harness.replay;
    if (!replayRunning(replay)) return;
    // replayStop leaves its report in the state's lines; they are logged here and the count
    // cleared, so the report is not written again.
    replayStop(replay, reason);
    for (int32_t i = 0; i < replay.lineCount && i < kReplayLineCapacity; ++i) logText(context, replay.lines[i].c_str());
    replay.lineCount = 0;
}
