#include "host/tick.h"

#include <cmath>

#include "host/command_api.h"
#include "host/companion_polling.h"
#include "host/context.h"
#include "host/harness_tick.h"
#include "host/host_binding.h"
#include "host/host_wait.h"
#include "host/platform_services.h"
#include "host/settings_sequence.h"
#include "host/startup.h"
#include "hud/hints.h"
#include "hud/messages.h"
#include "hud/panel.h"
#include "input/frame_input.h"
#include "natives/native_call.h"
#include "host/status_report.h"
#include "sound/audio_shared.h"
#include "sound/sound_bank.h"
#include "vehicle/car_session.h"
#include "vehicle/vehicle_update.h"

namespace {

std::atomic<int32_t> gStartupState{kStartupNotStarted};
std::atomic<PlatformServicesFiller> gServicesFiller{nullptr};

constexpr const char kTimeStoppedLine[] = "Game time stopped: Skyvette paused";

bool* sessionHintPending(MainContext& context) {
    return context.session.car != 0 ? &context.session.hintPending : nullptr;
}

// Step 3: the game's id of this thread for SV_GetScriptThreadId.
void upkeepThreadId(MainContext& context) {
    uint32_t id = 0;
    if (nativeGroupReady(context, FeatureGroup::Identity)) {
        id = static_cast<uint32_t>(callNative<MainNative::GET_ID_OF_THIS_THREAD>(context.natives));
    }
    storeScriptThreadId(processHostBinding().threadId, id);
}

// Step 9: paused by the pause menu or a faded-out screen, else time-stopped
// by a frame time below 0.0001 s. Returns the game's frame time [s].
float readPauseAndFrameTime(MainContext& context) {
    PauseState& pause = context.tick.pause;
    NativeAccess& natives = context.natives;
    pause.paused = callNative<MainNative::IS_PAUSE_MENU_ACTIVE>(natives) ||
                   callNative<MainNative::IS_SCREEN_FADED_OUT>(natives);
    pause.timeStopped = false;
    if (pause.paused) return 0.0f;
    float frameTimeS = 0.0f;
    callNative<MainNative::GET_FRAME_TIME>(natives, &frameTimeS);
    // A frame time that is not a number compares false here: it counts as running.
    pause.timeStopped = frameTimeS < kTimeStoppedBelowS;
    return frameTimeS;
}

// Step 11: the companions' menu state decides whether the menu gates this tick.
void updateMenuGating(MainContext& context) {
    PauseState& pause = context.tick.pause;
    MenuState& menu = context.menu;
    menu = MenuState{};
    if (context.platform.queryMenuState) {
        context.platform.queryMenuState(&menu);
        if (!menu.reason) menu.reason = "";
    } else {
        menu.reason = kMenuReasonNoQuery;
    }
    const bool gated = menu.knownOpen != 0 || menu.state == kMenuOpen ||
                       (context.settings.rules.requireHostMenuState && menu.state != kMenuClosed);
    const bool stopped = pause.paused || pause.timeStopped;
    pause.menuGated = gated;
    if (gated) {
        pause.neutralRelease = true;
        resetControls(context.controls);
        if (!stopped) {
            pause.overlaysSuppressed = true;
            clearHintAndDropPending(context.hud, context.natives, sessionHintPending(context));
        }
    } else if (!stopped) {
        pause.overlaysSuppressed = pause.menuLatch || pause.neutralRelease;
    }
}

// Step 14: the frame time clamped to 0.001 ... 0.0667 s; 1/30 s when it is
// not a number.
float clampFrameTime(float frameTimeS) {
    if (std::isnan(frameTimeS)) return kNotANumberFrameS;
    if (frameTimeS < kMinFrameS) return kMinFrameS;
    if (frameTimeS > kMaxFrameS) return kMaxFrameS;
    return frameTimeS;
}

// Step 15.
void readMissionFlag(MainContext& context) {
    TickState& tick = context.tick;
    tick.previousMissionFlag = tick.missionFlag;
    tick.missionFlag = nativeGroupReady(context, FeatureGroup::State) &&
                       callNative<MainNative::GET_MISSION_FLAG>(context.natives);
}

bool isSupportedModel(const Settings& settings, uint32_t model) {
    const ModelHashList& models = settings.modelHashes;
    for (int32_t i = 0; i < models.count && i < kModelNameMax; ++i) {
        if (models.hashes[i] != 0 && models.hashes[i] == model) return true;
    }
    return false;
}

// Step 18.2: the character exists, lives and plays.
bool isPlayerPresent(NativeAccess& natives, uint32_t player, uint32_t character) {
    if (character == 0 || !callNative<MainNative::DOES_CHAR_EXIST>(natives, character)) return false;
    if (isNativeResolved(natives, MainNative::IS_CHAR_DEAD) &&
        callNative<MainNative::IS_CHAR_DEAD>(natives, character)) {
        return false;
    }
    return !isNativeResolved(natives, MainNative::IS_PLAYER_PLAYING) ||
           callNative<MainNative::IS_PLAYER_PLAYING>(natives, player);
}

// Step 18.3: the supported car the character sits in, or 0.
uint32_t supportedCarOf(MainContext& context, uint32_t character) {
    NativeAccess& natives = context.natives;
    if (!callNative<MainNative::IS_CHAR_IN_ANY_CAR>(natives, character)) return 0;
    uint32_t car = 0;
    callNative<MainNative::STORE_CAR_CHAR_IS_IN_NO_SAVE>(natives, character, &car);
    if (car == 0 || !callNative<MainNative::DOES_VEHICLE_EXIST>(natives, car)) return 0;
    uint32_t model = 0;
    callNative<MainNative::GET_CAR_MODEL>(natives, car, &model);
    return isSupportedModel(context.settings, model) ? car : 0;
}

bool isDriverOf(NativeAccess& natives, uint32_t car, uint32_t character) {
    uint32_t driver = 0;
    callNative<MainNative::GET_DRIVER_OF_CAR>(natives, car, &driver);
    return driver != 0 && driver == character;
}

// The session start's line of the passenger places, when the boarding
// adapter works.
void logBoardingSeats(MainContext& context, uint32_t car) {
    FixedText<64> line;
    TextBuilder text = line.builder();
    if (boardingSeatsLine(context.boarding, context.natives, car, text)) logText(context, line.c_str());
}

// Step 18: the player and the supported car he sits in open, change or
// close the car session. Returns whether the player is present.
bool detectPlayerAndCar(MainContext& context) {
    NativeAccess& natives = context.natives;
    CarSession& session = context.session;
    PlayerRecord& player = context.tick.player;
    // 1.
    const int32_t playerId = callNative<MainNative::GET_PLAYER_ID>(natives);
    player.playerIndex = static_cast<uint32_t>(callNative<MainNative::CONVERT_INT_TO_PLAYERINDEX>(natives, playerId));
    uint32_t character = 0;
    callNative<MainNative::GET_PLAYER_CHAR>(natives, player.playerIndex, &character);
    player.character = character;
    // 2.
    if (!isPlayerPresent(natives, player.playerIndex, character)) {
        player.car = 0;
        player.driver = false;
        if (session.car != 0) {
            VehicleContext vehicle = vehicleContextOf(context);
            endCarSession(vehicle, kSessionEndPlayerGone);
        }
        return false;
    }
    // 3. and 4.
    const uint32_t car = supportedCarOf(context, character);
    VehicleContext vehicle = vehicleContextOf(context);
    if (car != 0) {
        if (session.car != 0 && session.car != car) endCarSession(vehicle, kSessionEndChangedCar);
        if (session.car != car) {
            startCarSession(vehicle, car);
            logBoardingSeats(context, car);
        }
    } else if (session.car != 0) {
        endCarSession(vehicle, kSessionEndLeftCar);
    }
    player.car = car;
    player.driver = car != 0 && isDriverOf(natives, car, character);
    // 5. The test harness hears the reasons here once it is built.
    return true;
}

// Steps 20 and 21: control lost or regained, then the asked-for hint.
void checkPlayerControl(MainContext& context, bool present) {
    PauseState& pause = context.tick.pause;
    NativeAccess& natives = context.natives;
    const bool controlOff = !present || (isNativeResolved(natives, MainNative::IS_PLAYER_CONTROL_ON) &&
                                         !callNative<MainNative::IS_PLAYER_CONTROL_ON>(natives, context.tick.player.playerIndex));
    if (controlOff) {
        pause.controlLost = true;
        pause.neutralRelease = true;
        resetControls(context.controls);
        pause.overlaysSuppressed = true;
        clearHint(context.hud, natives);
    } else {
        if (pause.controlLost) {
            pause.controlLost = false;
            resetControls(context.controls);
        }
        if (context.session.car == 0 && pause.neutralRelease) {
            runNeutralReleaseWait(context.controls, context.frameInput, context.platform, context.settings,
                                  pause.menuGated, pause.neutralRelease);
        }
    }
    HintRequestFrame frame{};
    frame.conditions.platformIsSwitch = isSwitchPlatform(context);
    frame.conditions.hintGroupAvailable = nativeGroupReady(context, FeatureGroup::Hint);
    frame.conditions.hudGroupAvailable = nativeGroupReady(context, FeatureGroup::Hud);
    frame.gated = pause.controlLost || pause.menuGated || pause.menuLatch || pause.neutralRelease;
    frame.kidsDriveActive = context.tick.kidsDrive;
    frame.sessionHintPending = context.tick.player.driver ? sessionHintPending(context) : nullptr;
    serveHintRequest(context.hud, natives, context.settings, frame, context.platform.log);
}

// Queued input samples taken out unused, so the poller's ring never fills.
void drainInputSamples(MainContext& context) { discardInputSamples(context.frameInput, context.platform); }

// Step 22 without a car session.
void runWithoutSession(MainContext& context) {
    // The replay driver hears "no-current-supported-car".
    replayInterrupted(context, replay_text::kNoCar);
    resetBuildingGuard(context.buildingGuard);
    // The sound engine's idle frame: the loops stop, the heartbeat moves.
    UpdateSoundCues(context.soundCues, &context.audio, idleSoundFrame(context.tick.dtS, !context.settings.sound.enabled));
    drainInputSamples(context);
    // No car, no panel: the overlay module stops drawing the last one.
    withdrawOverlay(context.hud, context.natives);
    if (!context.tick.pause.overlaysSuppressed) {
        hintUpkeep(context.hud, context.natives, context.settings, context.tick.dtS, true);
    }
    context.tick.pause.menuLatch = context.tick.pause.menuGated;
}

// The passenger door an attempt opened is the car's change until the attempt
// shuts it: in the ledger while the attempt runs, shut through the ledger
// when the attempt ends without shutting it. A car left behind had it shut
// by the session's end.
void followBoardingDoor(MainContext& context) {
    BoardingState& boarding = context.boarding;
    CarSession& session = context.session;
    const int32_t door = boardingOpenedDoor(boarding);
    const bool thisCar = session.car != 0 && boarding.attempt.car == session.car;
    if (boardingAttemptRunning(boarding)) {
        if (thisCar) session.changes.boardingDoor = door;
        return;
    }
    if (door < 0) return;
    if (thisCar) {
        session.changes.boardingDoor = door;
        shutBoardingDoor(session.changes, context.natives, session.car);
    }
    boardingDoorGivenBack(boarding);
}

// Step 23: a new validation request while a car session is open, then the
// adapter's admission and attempt.
void runBoarding(MainContext& context) {
    const CarSession& session = context.session;
    if (session.car != 0) {
        BoardingGate gate;
        gate.currentCar = session.car;
        gate.playerDrives = context.tick.player.driver;
        gate.onGround = session.flight.mode == kModeGround;
        gate.kidsDrive = context.tick.kidsDrive;
        gate.exitInProgress = session.exitInProgress;
        // The force calibration and a replay drive the car themselves.
        gate.carOwnedElsewhere = calibrationRunning(context.harness.calibration) || replayRunning(context.harness.replay);
        boardingValidation(context.boarding, context.natives, context.settings, gate, context.platform.log);
    }
    boardingStep(context.boarding, context.natives, context.settings, session.car, false, context.platform.log);
    followBoardingDoor(context);
}

// Step 24.
void countTickStatistics(MainContext& context) {
    TickStatistics& stats = context.tick.stats;
    const float dt = context.tick.dtS;
    stats.dtS = dt;
    const float instant = 1.0f / dt;
    stats.fps = stats.ticks == 0 ? instant : stats.fps + (instant - stats.fps) * kFpsSmoothing;
    ++stats.ticks;
    stats.forceCalls = context.natives.forceCallsThisTick;
    stats.nativeCalls = context.natives.nativeCallsThisTick;
    if (stats.forceCalls > stats.forceCallsMax) stats.forceCallsMax = stats.forceCalls;
}

// Step 25: about once per second of game time, never while paused.
void statusCadence(MainContext& context) {
    TickState& tick = context.tick;
    tick.statusCountdownS -= tick.dtS;
    if (tick.statusCountdownS > 0.0f) return;
    tick.statusCountdownS = kStatusPeriodS;
    writeStatus(context, tick.nowMs);
}

// A paused or time-stopped tick.
void runStoppedPath(MainContext& context) {
    PauseState& pause = context.tick.pause;
    // 1. Overlays and hints off, the building proximity guard reset, the
    //    replay driver hears "pause-or-fade" or "time-stopped".
    replayInterrupted(context, pause.paused ? replay_text::kPause : replay_text::kTimeStopped);
    pause.overlaysSuppressed = true;
    resetBuildingGuard(context.buildingGuard);
    clearHintAndDropPending(context.hud, context.natives, sessionHintPending(context));
    // The overlay module would otherwise keep drawing the last panel it got.
    withdrawOverlay(context.hud, context.natives);
    // 2. The boarding adapter holds its pedestrian.
    if (pause.paused && context.boarding.exists &&
        (context.settings.boarding.validation ||
         (context.boarding.attempt.phase != kBoardingIdle && context.boarding.attempt.phase != kBoardingDone))) {
        boardingStep(context.boarding, context.natives, context.settings, context.session.car, true, context.platform.log);
        followBoardingDoor(context);
    }
    // 3. The sound engine's silent frame: the mix fades out on the mute bits.
    UpdateSoundCues(context.soundCues, &context.audio,
                    silentSoundFrame(pause.paused, pause.timeStopped, !context.settings.sound.enabled));
    // 4. The stopped tick counted.
    ++pause.stoppedTicks;
    if (pause.stoppedTicks == 1) {
        resetControls(context.controls);
        if (pause.timeStopped && context.session.car != 0 && context.settings.debug.log) {
            logText(context, kTimeStoppedLine);
        }
    }
    // 5.
    drainInputSamples(context);
    // 6.
    publishStateWord(context);
}

// The sound engine's start, once: the record's start-up values over the
// bank, then the engine's thread through the services table. Without that
// slot no thread drains the ring, so sound stays off.
void startSoundEngine(MainContext& context) {
    context.tick.soundStarted = true;
    const bool switchPlatform = isSwitchPlatform(context);
    initAudioShared(context.audio, switchPlatform, kSoundBank, kSoundBankRows);
    if (context.platform.startAudio == nullptr) {
        context.audio.soundOn.store(0);
        return;
    }
    context.platform.startAudio(&context.audio, switchPlatform ? 1 : 0);
}

void runTick(MainContext& context) {
    TickState& tick = context.tick;
    // 1. Start-up gate: another thread still starting up makes the tick wait.
    int32_t notStarted = kStartupNotStarted;
    if (gStartupState.compare_exchange_strong(notStarted, kStartupRunning)) runOneTimeStartup();
    if (gStartupState.load() != kStartupDone) return;
    // 2. The ready step, once, after the boarding adapter's defaults.
    if (!tick.ready) {
        resetBoardingAdapter(context.boarding);
        const HostBinding& binding = processHostBinding();
        runReadyStep(context, NativeResolvers{binding.nativeByName, binding.nativeByHash});
    }
    // 7, taken before step 3: the counters count every native call of the
    // tick, the thread-id call too.
    resetNativeCallCounters(context.natives);
    // 3.
    upkeepThreadId(context);
    // 4. Idle: a core native is missing.
    if (!tick.ready || !tick.active) return;
    // 5. The sound engine starts, once.
    if (!tick.soundStarted) startSoundEngine(context);
    // 6.
    tick.nowMs = context.platform.nowMs ? context.platform.nowMs() : 0;
    // A wave-out driver that blocks the audio thread is seen from here.
    watchAudioThread(context.audioWatch, context.audio, tick.nowMs, context.platform.log);
    // 7. The counters were reset before step 3.
    // 8.
    pollLiveReload(context);
    // 9.
    const float frameTimeS = readPauseAndFrameTime(context);
    // 10.
    runQueuedApiCommands(context, !tick.pause.paused && !tick.pause.timeStopped);
    // 11.
    updateMenuGating(context);
    // 12.
    if (tick.pause.paused || tick.pause.timeStopped) {
        runStoppedPath(context);
        return;
    }
    // 13.
    if (tick.pause.stoppedTicks > 0) {
        resetControls(context.controls);
        tick.pause.stoppedTicks = 0;
    }
    // 14.
    tick.dtS = clampFrameTime(frameTimeS);
    // 15.
    readMissionFlag(context);
    // 16.
    pollCompanions(context);
    // 17. The wing's watch of the car just left.
    VehicleContext watch = vehicleContextOf(context);
    followLeftCar(watch, tick.dtS);
    // 18.
    const bool present = detectPlayerAndCar(context);
    // 19.
    gameAudioUpkeep(context.gameAudio, context.session.car != 0, tick.dtS, context.platform.log);
    // 20. and 21.
    checkPlayerControl(context, present);
    // 22.
    if (context.session.car != 0) {
        VehicleContext update = vehicleContextOf(context);  // after the session start or end of step 18
        runVehicleUpdate(update, tick.dtS, tick.nowMs);
    } else {
        runWithoutSession(context);
    }
    // Held only for want of a host module: the log and the screen say so.
    hostWaitStep(context);
    // 23. Boarding, then the test harness.
    runBoarding(context);
    runHarnessTick(context);
    // 24.
    countTickStatistics(context);
    // 25.
    statusCadence(context);
    // 26.
    publishStateWord(context);
}

}  // namespace

std::atomic<int32_t>& processStartupState() { return gStartupState; }

void setPlatformServicesFiller(PlatformServicesFiller filler) { gServicesFiller.store(filler); }

void fillPlatformServices(PlatformServices* services) {
    if (!services) return;
    *services = PlatformServices{};
    const PlatformServicesFiller filler = gServicesFiller.load();
    if (filler) filler(services);
}

void runOneTimeStartup() {
    runStartup(processContext());
    // 8. Start-up done: the tick may run.
    gStartupState.store(kStartupDone);
}

void runScriptTick() { runTick(processContext()); }
