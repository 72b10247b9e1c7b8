/*
 * Copies the main context into a flat StatusSnapshot, renders that as the status object into a
 * buffer of the context, and hands the bytes to the platform's writeStatusFile. takeStatusSnapshot
 * resets the snapshot and then lets a helper per area fill its part; the helpers that find no open
 * car, no ready sound engine or no boarding adapter return early and rely on that reset.
 * writeStatus drives the whole path and keeps the counts of overflows and lost writes in the tick
 * statistics, from where the snapshot reads them. Snapshot and buffer are overwritten by each
 * call, so two calls must not overlap.
 */
#include "host/status_report.h"

#include "host/context.h"
#include "base/numeric.h"
#include "boarding/boarding.h"
#include "gameaudio/game_audio.h"
#include "host/version.h"
#include "status/state_word.h"
#include "status/status_object.h"

namespace {

// Indexed directly by the water rescue setting, so the order carries the meaning: 1 gives AUTO.
// Another mode also needs the upper bound in waterModeName raised.
const char* const kWaterModeNames[] = {"OFF", "AUTO", "BUTTON"};
// The attitude assist by maneuver phase: none, a flip turning, levelling, righting.
const char* const kManeuverNames[] = {"none", "SPIN", "LEVEL", "RIGHTING"};

constexpr const char kStatusLostLine[] = "Status file could not be written; the last complete one stays";
// Room for the longest line built here: 27 characters, a count of up to ten digits and 15 more
// make 52, plus the terminator.
constexpr uint32_t kStatusLineBytes = 96;

// A setting outside 0 to 2 reads as OFF instead of indexing past the table: both -1 and 3 give
// OFF.
const char* waterModeName(int32_t rescue) {
    return rescue >= 0 && rescue <= 2 ? kWaterModeNames[rescue] : kWaterModeNames[0];
}

// Joins two sources: what the companions answered (context.menu) and what the tick decided from it
// (context.tick.pause). Both are set in updateMenuGating, so they describe the same tick once that
// step has run.
void takeMenu(const MainContext& context, StatusMenu& out) {
    const MenuState& menu = context.menu;
    const PauseState& pause = context.tick.pause;
    // The casts keep the bits of a negative value: a raw -1 becomes 4294967295.
    out.state = static_cast<uint32_t>(menu.state);
    out.sources = menu.sources;
    out.capabilities = menu.capabilities;
    out.hostRaw = static_cast<uint32_t>(menu.hostRaw);
    out.heritageRaw = static_cast<uint32_t>(menu.heritageRaw);
    out.expectedMask = menu.expectedMask;
    out.helmRaw = static_cast<uint32_t>(menu.helmRaw);
    out.switchRaw = static_cast<uint32_t>(menu.switchRaw);
    out.hushRaw = static_cast<uint32_t>(menu.hushRaw);
    out.reason = menu.reason ? menu.reason : "";
    out.heritageLoaded = menu.heritageLoaded != 0;
    out.heritageSupported = menu.heritageSupported != 0;
    // With this rule on, any menu state other than closed gates the tick, an unknown one too, so a
    // reader needs it to explain blocking.
    out.required = context.settings.rules.requireHostMenuState;
    out.blocking = pause.menuGated;
    out.knownOpen = menu.knownOpen != 0;
    out.controlLost = pause.controlLost;
    out.neutralPending = pause.neutralRelease;
    out.overlaysSuppressed = pause.overlaysSuppressed;
}

// Runs with or without a car; the session's handle is 0 when no car session is open.
void takeSession(const MainContext& context, StatusSnapshot& s) {
    const CarSession& session = context.session;
    s.inCar = session.car != 0;
    s.playerDrives = s.inCar && context.tick.player.driver;
    s.armed = session.armed;
    s.kids = context.tick.kidsDrive;
    s.mode = flightModeName(session.flight.mode);
    const int32_t maneuver = session.flight.maneuver;
    // The range check guards the table lookup; a maneuver outside it is reported as "none".
    s.flip = maneuver >= kManeuverNone && maneuver <= kManeuverRighting ? kManeuverNames[maneuver] : "none";
    s.wing.mode = wingModeName(session.wing.mode);
    s.wing.deg = session.wing.angleDeg;
    s.wing.ratio = session.wing.openingRatio;
    s.wing.readback = session.wing.readBackRatio;
    // Below -0.5 renders null: no read-back has answered yet.
    s.doorRatio = session.wing.readBackTaken ? session.wing.readBackRatio : -1.0f;
}

// The frame's car sample, while a car session is open.
void takeCarSample(const MainContext& context, StatusSnapshot& s) {
    // Leaves the defaults in place, so that the last car's speed and position are not reported
    // after its session ended.
    if (context.session.car == 0) return;
    const CarKinematics& car = context.vehicle.kinematics;
    // Metres per second to km/h: 20 m/s gives 72.
    s.speedKmh = car.speed * 3.6f;
    s.vLocal = car.localVelocity;
    s.pos = car.position;
    s.height = car.height;
    s.upZ = car.axes.up.z;
    // Needs a taken sample as well: inAir alone would report a car not yet sampled as standing on
    // the ground.
    s.onGround = context.vehicle.carSampled && !car.inAir;
    // An acceleration in m/s² turned into multiples of gravity.
    s.downforceG = context.session.groundAssists.result.downforceMps2 / kGravity;
    s.driftActive = context.session.groundTricks.trickActive;
    s.driftDonut = context.session.groundTricks.donut;
}

void takeReplay(const ReplayState& replay, StatusSnapshot& s) {
    StatusReplay& r = s.replay;
    r.state = replay.state;
    r.serial = replay.serial;
    r.scenario = replay.scenario;
    r.reason = replay.reason;
    r.observed = replay.observed;
    r.required = replay.required;
    r.frames = replay.frames;
    r.car = replay.car;
    r.ped = replay.ped;
    r.modelHash = replay.modelHash;
    r.session = replay.session;
    r.keys = replay.keys;
    r.soundGates = replay.soundGates;
    StatusReplayTravel& t = s.replayTravel;
    // The travel numbers are copied for every scenario; this flag tells whether they belong to the
    // one running.
    t.present = replay.scenario == 7;
    t.stage = replay.travel.stage;
    t.forwardM = replay.travel.forwardM;
    t.upM = replay.travel.upM;
    t.reverseM = replay.travel.reverseM;
    t.downM = replay.travel.downM;
    t.turnDeg = replay.travel.turnDeg;
    t.turnForwardM = replay.travel.turnForwardM;
    t.turnLateralM = replay.travel.turnLateralM;
    t.quietSeconds = replay.travel.quietSeconds;
}

// Lists only models that were spawned or failed, packed from entry 0 in the harness's order; the
// rest are skipped and do not use up an entry. The list ends at kStatusSpawnedMax even if more
// models qualify.
void takeHarness(const M1Harness& harness, StatusSnapshot& s) {
    s.stage = m1StatusStage(harness.test);
    // The stage clock counts only while the test runs; otherwise 0 is reported, not the time it
    // stopped at.
    s.stageSeconds = harness.test.state == kM1TestRunning ? harness.test.stageS : 0.0f;
    s.spawnedCount = 0;
    for (int32_t i = 0; i < harness.modelCount && s.spawnedCount < kStatusSpawnedMax; ++i) {
        const M1Model& model = harness.models[i];
        if (model.phase != kM1ModelSpawned && model.phase != kM1ModelFailed) continue;
        StatusSpawned& entry = s.spawned[s.spawnedCount++];
        entry.model = model.name.c_str();
        entry.handle = model.car;
        // Three answers in one integer: negative is not known yet, 0 is no, anything above is yes.
        entry.inCdImage = model.inCdImage < 0 ? StatusTristate::Unknown : (model.inCdImage ? StatusTristate::True : StatusTristate::False);
    }
}

void takeTick(const MainContext& context, StatusSnapshot& s) {
    const TickState& tick = context.tick;
    s.mission = tick.missionFlag;
    s.calibrating = calibrationRunning(context.harness.calibration);
    takeHarness(context.harness.m1, s);
    takeReplay(context.harness.replay, s);
    // The tick counts its statistics just before statusCadence, so a write from there shows the
    // calls, frame rate and frame time of the current tick.
    s.forceCalls = tick.stats.forceCalls;
    s.forceCallsMax = tick.stats.forceCallsMax;
    s.nativeCalls = tick.stats.nativeCalls;
    s.fps = tick.stats.fps;
    s.dt = tick.stats.dtS;
    s.missingGroups = context.natives.main.resolution.missingGroups;
    s.missingNatives = context.natives.main.resolution.missingCount;
    s.lastEvent = context.lastEvent.c_str();
    s.lastError = context.lastError.c_str();
    s.faults.logLinesLost = context.platform.logLinesLost ? context.platform.logLinesLost() : 0;
    // Counted after a write fails, so a lost write first shows up in the next file that succeeds.
    s.faults.statusWritesLost = tick.stats.statusWritesLost;
    s.faults.statusOverflows = tick.stats.statusOverflows;
}

void takeSettings(const MainContext& context, StatusSnapshot& s) {
    const Settings& settings = context.settings;
    s.waterMode = waterModeName(settings.water.rescue);
    s.driftEnabled = settings.drift.enabled;
    s.buildingProximity.enabled = settings.obstacle.buildingProximity;
    // Filled here and not in takeBoarding, which returns early without an adapter: the request
    // stays visible even then. Both fill s.boarding, so neither may reset it.
    s.boarding.validationRequested = settings.boarding.validation;
    s.boarding.ped = settings.boarding.ped;
    s.boarding.car = settings.boarding.car;
    s.boarding.seat = settings.boarding.seat;
    s.boarding.missingNatives = context.natives.boarding.resolution.missingCount;
}

// The jets' counters of the session and the blast's last whole second.
void takeEffects(const MainContext& context, StatusSnapshot& s) {
    const EffectsState& effects = context.session.effects;
    // The number of jets the state asks for; jetLive below is the number actually running, and the
    // two can differ.
    s.jets = wantedJetCount(effects);
    s.puffsPerS = static_cast<int32_t>(effects.puffsLastSecond);
    s.jetStart = effects.session.starts;
    s.jetOk = effects.session.successes;
    s.jetFail = effects.session.failures;
    s.jetRestart = effects.session.restarts;
    s.jetLive = liveJetCount(effects);
    s.trails = liveTrailCount(effects);
    s.puffFail = effects.session.puffFailures;
    s.blastCars = context.blast.lastSecondCars;
    s.blastPeds = context.blast.lastSecondPeds;
}

// The water rescue's phase and the building proximity guard's last frame.
void takeTrouble(const MainContext& context, uint32_t nowMs, StatusSnapshot& s) {
    s.waterPhase = rescuePhaseName(context.session.water.phase);
    const BuildingProximityGuard& guard = context.buildingGuard;
    StatusBuildingProximity& out = s.buildingProximity;
    out.state = guard.state;
    out.fresh = guard.fresh;
    out.forward = guard.forwardFound;
    out.overhead = guard.overheadFound;
    out.queriesThisTick = guard.queriesThisTick;
    out.queriesTotal = guard.queriesTotal;
    out.probeReachM = guard.probeReachM;
    // Unsigned subtraction stays right when the millisecond clock wraps: a sample at 4294967290
    // read at 10 is 16 ms old. Without a fresh sample the age is -1.
    out.sampleAgeMs = guard.fresh ? static_cast<int32_t>(nowMs - guard.sampleTimeMs) : -1;
    out.correctionWorld = guard.correction;
}

// The sound engine: ready once its thread has opened the device and loaded
// the bank, until sound goes off, and not while its thread is blocked in the
// wave-out driver. Taking the snapshot also reads and clears the engine's
// output peak (not rendered).
void takeSound(const MainContext& context, StatusSound& sound) {
    const AudioShared& audio = context.audio;
    audio.peakPermille.exchange(0, std::memory_order_relaxed);
    // The acquire load of bankReady keeps the plain reads of bankStatus below from moving ahead of
    // it.
    sound.ready = audio.soundOn.load(std::memory_order_acquire) == 1 &&
                  audio.bankReady.load(std::memory_order_acquire) == 1 && !context.audioWatch.blocked;
    // The bank's counts are not touched while the audio thread may still be loading it.
    if (!sound.ready) return;
    sound.loaded = audio.bankStatus.loadedCount;
    sound.failed = audio.bankStatus.failedCount;
    sound.gateMask = context.soundCues.gateMask;
    sound.stopsPending = static_cast<uint32_t>(loopsHeld(context.soundCues));
    sound.camSource = context.soundCues.cameraSource;
}

// The adapter's record; its evaluation of this tick while a validation runs.
void takeBoarding(const MainContext& context, StatusSnapshot& s) {
    const BoardingState& b = context.boarding;
    if (!b.exists) return;
    const BoardingValidation& v = b.validation;
    StatusBoarding& out = s.boarding;
    s.boardingGate = b.gate;
    out.requestAccepted = v.accepted;
    out.requestSerial = v.lastSerial;
    // A negative capacity becomes 0; cast directly, -1 would read as 4294967295 places.
    out.maxPassengers = v.capacity > 0 ? static_cast<uint32_t>(v.capacity) : 0;
    out.testedModelHash = v.model;
    out.refusal = v.refusal.c_str();
    out.lastDoorRatio = v.lastDoorRatio;
    out.lastSeatedExact = v.lastSeatedExact;
    out.validationConsumed = v.consumed;
    out.routeMode = b.routeMode;
    out.phase = b.attempt.phase;
    out.result = b.attempt.result;
    out.validationRunning = boardingValidationRunning(b, context.settings);
    out.actualRatio = b.evaluation.actualRatio;
    out.outsideSweep = b.evaluation.outsideSweep;
    out.closeSafe = b.evaluation.closeSafe;
    out.seatFree = b.evaluation.seatFree;
    out.seatedExact = b.evaluation.seatedExact;
    out.intentValid = b.evaluation.intentValid;
}

}  // namespace

void takeStatusSnapshot(const MainContext& context, uint32_t nowMs, StatusSnapshot& snapshot) {
    // The snapshot is reused from write to write, so values from an earlier call must go before
    // the helpers that may return early.
    snapshot = StatusSnapshot{};
    snapshot.build = kSkyvetteVersion;
    snapshot.platform = isSwitchPlatform(context) ? "switch" : "helm";
    snapshot.timeMs = nowMs;
    takeSession(context, snapshot);
    takeCarSample(context, snapshot);
    takeTick(context, snapshot);
    snapshot.gas = context.session.gas.amount;
    snapshot.gasLocked = context.session.gas.locked;
    takeSettings(context, snapshot);
    takeTrouble(context, nowMs, snapshot);
    takeMenu(context, snapshot.menu);
    // The word is complete in itself, so a relaxed load is enough. The tick writes the status
    // before its closing publishStateWord, so this text can be one tick older than the rest.
    renderStateString(processStateWord().load(std::memory_order_relaxed), kSkyvetteVersion, snapshot.apiText);
    snapshot.api = snapshot.apiText;
    takeEffects(context, snapshot);
    takeSound(context, snapshot.sound);
    snapshot.audio = gameAudioStateName(context.gameAudio);
    takeBoarding(context, snapshot);
}

// Takes the snapshot, renders it, renders again if it did not fit whole, then writes. Log lines
// mark only the change from working to failing and back, so a disk that stays full does not add a
// line every second.
void writeStatus(MainContext& context, uint32_t nowMs) {
    if (!context.settings.debug.statusJson || !context.platform.writeStatusFile) return;
    TickStatistics& stats = context.tick.stats;
    StatusSnapshot& snapshot = context.statusSnapshot;
    takeStatusSnapshot(context, nowMs, snapshot);
    StatusFit fit = StatusFit::kWhole;
    uint32_t length = renderStatusObject(snapshot, context.statusBuffer, kStatusBufferBytes, &fit);
    if (fit != StatusFit::kWhole) {
        // The shorter object counts its own overflow.
        snapshot.faults.statusOverflows = ++stats.statusOverflows;
        // Rendered a second time because the first output still held the old count: with 4
        // overflows so far, the file now says 5.
        length = renderStatusObject(snapshot, context.statusBuffer, kStatusBufferBytes, &fit);
    }
    // An empty rendering is never passed on and counts as a lost write.
    const bool written = length > 0 && context.platform.writeStatusFile(context.statusBuffer, length) != 0;
    if (!written) {
        ++stats.statusWritesLost;
        if (!stats.statusFailing) logText(context, kStatusLostLine);
        stats.statusFailing = true;
        return;
    }
    if (stats.statusFailing) {
        char line[kStatusLineBytes];
        TextBuilder text(line, sizeof line);
        // The count is the running total, not that of this outage: 3 writes lost earlier and 2 now
        // are logged as 5.
        text.append("Status file written again (").appendUnsigned(stats.statusWritesLost).append(" write(s) lost)");
        logText(context, line);
        stats.statusFailing = false;
    }
}
