// Over a thousand ticks of a scenario in the simulated world, the plug-in's
// own per-tick work allocates no memory, with the in-process host's real
// files (log, status file, settings) in a game folder. This binary replaces operator new
// and wraps malloc, calloc and realloc (see tests/CMakeLists.txt), and counts
// every allocation made while the plug-in's tick runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>

#include "dynamics/flight_state.h"
#include "sim/car_physics.h"
#include "sound/sound_bank.h"

#include "support/sim_devices.h"
#include "unit/sound/sound_fixture.h"
#include "support/sim_plugin.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gAllocations{0};

void noteAllocation() {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
void* __wrap_malloc(size_t size) {
    noteAllocation();
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
    noteAllocation();
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* pointer, size_t size) {
    noteAllocation();
    return __real_realloc(pointer, size);
}
}

void* operator new(size_t size) {
    noteAllocation();
    // Straight to the C allocator, so that one allocation counts once.
    if (void* p = __real_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    noteAllocation();
    return __real_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete[](void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, size_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { std::free(pointer); }

namespace {

sim::World gWorld;

const char kReloadedSettings[] = "[Rules]\nRequireHostMenuState=0\n[Hud]\nShow=0\n[Live]\nSerial=2\n";

// One game frame: the world's step, then the plug-in's tick, whose
// allocations are counted.
void countedFrame(float dtS) {
    sim::stepWorld(gWorld, dtS);
    gCounting = true;
    sim::runPluginTick();
    gCounting = false;
}

// The key is pressed at frame `from` and released at frame `to`.
void holdKey(int frame, int from, int to, uint8_t code) {
    if (frame == from) gWorld.devices.keyDown[code] = true;
    if (frame == to) gWorld.devices.keyDown[code] = false;
}

TEST(TickAllocations, NoneOverAThousandTicksOfAScenario) {
    // The counter itself works.
    gCounting = true;
    int* volatile probe = new int(1);  // volatile: the pair may not be optimised away
    delete probe;
    gCounting = false;
    ASSERT_EQ(gAllocations.load(), 1u);
    gAllocations = 0;

    sim::Car* first = sim_plugin::worldWithPlayerInCar(gWorld);
    ASSERT_NE(first, nullptr);
    sim::Car* second = sim::spawnCar(gWorld, "skyvette", Vec3{10.0f, 0.0f, 0.0f}, 0.0f);
    ASSERT_NE(second, nullptr);
    sim_plugin::GameFolder folder("alloc");
    folder.write("Skyvette.ini", sim_plugin::kRunSettings);
    ASSERT_TRUE(sim::startPlugin(gWorld, folder.c_str()));

    const float frameTimes[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.2f, 1.0f / 144.0f};
    for (int frame = 0; frame < 1200; ++frame) {
        if (frame == 200) folder.write("Skyvette.ini", kReloadedSettings);  // live reload
        gWorld.frame.pauseMenu = frame >= 300 && frame < 360;              // pause menu
        gWorld.frame.timeScale = frame >= 400 && frame < 420 ? 0.0f : 1.0f;  // time stop
        if (frame == 500) sim::unseatPed(gWorld, sim::playerPed(gWorld));  // left the car
        if (frame == 600) sim::seatPed(gWorld, sim::playerPed(gWorld), first, -1);
        if (frame == 700) {                                                 // changed car
            sim::unseatPed(gWorld, sim::playerPed(gWorld));
            sim::seatPed(gWorld, sim::playerPed(gWorld), second, -1);
        }
        if (frame == 800) gWorld.player.controlOn = false;
        if (frame == 850) gWorld.player.controlOn = true;
        countedFrame(frameTimes[frame % 4]);
    }
    sim::stopPlugin();

    EXPECT_EQ(gAllocations.load(), 0u);
    // The scenario took the roads it meant to.
    EXPECT_GE(sim::pluginOutput().statusWrites, 10u);
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Entered Skyvette"), 3u);
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Left Skyvette"), 2u);
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Config reloaded"), 1u);
    EXPECT_EQ(gWorld.diag.misuseCount, 0u) << gWorld.diag.misuse[0].c_str();
}


// An armed car in the vehicle update: keys and a pad through the input
// sampler, flight with the stick and the triggers, systems toggles, wing
// presses, the pause menu and a companion's menu, the exit rule.
TEST(TickAllocations, NoneWhileTheArmedCarFliesThroughTheVehicleUpdate) {
    gAllocations = 0;
    sim::Car* car = sim_plugin::worldWithPlayerInCar(gWorld);
    ASSERT_NE(car, nullptr);
    gWorld.devices.pads[0].connected = true;
    sim_plugin::GameFolder folder("alloc-armed");
    folder.write("Skyvette.ini",
                 "[Rules]\nRequireHostMenuState=0\nExitStops=1\n[Debug]\nLogInputs=1\n[Live]\nSerial=1\n");
    sim::PluginHostOptions options;
    options.moreServices = sim_devices::addMenuCompanion;
    ASSERT_TRUE(sim::startPlugin(gWorld, folder.c_str(), options));

    sim::InputDevices& devices = gWorld.devices;
    int32_t mostModes = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        holdKey(frame, 30, 36, 'E');   // a hop, then a double tap: flight
        holdKey(frame, 42, 48, 'E');
        holdKey(frame, 100, 106, 'U');  // wing mode
        holdKey(frame, 400, 406, 'K');  // systems off in the air: landing
        holdKey(frame, 500, 506, 'K');  // and on again
        holdKey(frame, 560, 566, 'E');
        holdKey(frame, 572, 578, 'E');
        holdKey(frame, 900, 930, 'F');  // exit pressed; the car is flying, so it lands first
        if (frame == 120) sim::setPadSticks(devices, 0, 32767, 16000, 0, 0);
        if (frame == 120) sim::setPadTriggers(devices, 0, 0, 255);
        if (frame == 300) sim::setPadSticks(devices, 0, 0, 0, 0, 0);
        if (frame == 300) sim::setPadTriggers(devices, 0, 0, 0);
        if (frame == 600) sim::setPadButtons(devices, 0, 0x0100);  // LB + R3: systems off
        if (frame == 606) sim::setPadButtons(devices, 0, 0x0180);
        if (frame == 612) sim::setPadButtons(devices, 0, 0x0100);
        if (frame == 618) sim::setPadButtons(devices, 0, 0);
        gWorld.frame.pauseMenu = frame >= 700 && frame < 760;
        sim_devices::gCompanionMenuOpen = frame >= 800 && frame < 840;
        countedFrame(1.0f / 60.0f);
        if (processContext().session.flight.mode > mostModes) mostModes = processContext().session.flight.mode;
    }
    const bool armedAtEnd = processContext().session.armed;
    sim_devices::gCompanionMenuOpen = false;
    sim::stopPlugin();

    EXPECT_EQ(gAllocations.load(), 0u);
    // The scenario took the roads it meant to.
    EXPECT_GE(mostModes, static_cast<int32_t>(kModeLanding));  // flew, then landed when disarmed
    EXPECT_FALSE(armedAtEnd);  // the chord switched the systems off again
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Entered Skyvette"), 1u);
    EXPECT_EQ(gWorld.diag.misuseCount, 0u) << gWorld.diag.misuse[0].c_str();
}

// The stunts and the flight's other roads: a roll, a back flip, a spin,
// bursts, the drop and its catch, an empty tank landing the car, and the
// messages they show.
TEST(TickAllocations, NoneThroughTheFlightsStunts) {
    gAllocations = 0;
    sim::Car* car = sim_plugin::worldWithPlayerInCar(gWorld);
    ASSERT_NE(car, nullptr);
    sim_plugin::GameFolder folder("alloc-stunts");
    folder.write("Skyvette.ini",
                 "[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=1\n[Spin]\nEnabled=1\n[Helix]\nEnabled=1\n"
                 "[Flight]\nAirDrift=1\n[Catch]\nAuto=1\n[Gas]\nFlightPerS=5\n");
    ASSERT_TRUE(sim::startPlugin(gWorld, folder.c_str()));
    int flips = 0;
    bool spun = false;
    for (int frame = 0; frame < 1500; ++frame) {
        holdKey(frame, 30, 36, 'E');    // a hop, then a double tap: flight
        holdKey(frame, 42, 48, 'E');
        holdKey(frame, 60, 120, 'W');   // climb
        holdKey(frame, 150, 156, 'R');  // roll right
        holdKey(frame, 250, 320, 0xA2); // lean back ...
        holdKey(frame, 260, 266, 'R');  // ... back flip
        holdKey(frame, 400, 404, 'D');  // two flicks: a spin
        holdKey(frame, 410, 414, 'D');
        holdKey(frame, 500, 506, 'E');  // a burst
        holdKey(frame, 600, 606, 'E');  // a double tap: the drop, then the catch
        holdKey(frame, 612, 618, 'E');
        holdKey(frame, 800, 806, 'E');  // fly again until the tank runs dry
        holdKey(frame, 812, 818, 'E');
        countedFrame(1.0f / 60.0f);
        flips += processContext().vehicle.outcome.flightEvents.flip ? 1 : 0;
        spun = spun || processContext().session.flight.spin.running;
    }
    sim::stopPlugin();

    EXPECT_EQ(gAllocations.load(), 0u);
    // The scenario took the roads it meant to.
    EXPECT_EQ(flips, 2);
    EXPECT_TRUE(spun);
    EXPECT_EQ(sim_plugin::countLogLines("Flight OFF: drop"), 1u);
    EXPECT_EQ(sim_plugin::countLogLines("Flight OFF: gas empty"), 1u);
    EXPECT_GE(sim_plugin::countLogLines("Burst"), 1u);
    EXPECT_EQ(gWorld.diag.misuseCount, 0u) << gWorld.diag.misuse[0].c_str();
}

// The sound engine's two sides: the script thread's starts, commands and
// commits, and the audio thread's mixing of them into output buffers.
TEST(SoundAllocations, NoneInPlaySoundCommitCommandsOrTheMixer) {
    gAllocations = 0;
    sound_test::SoundEngine engine;
    int16_t out[2 * 480];
    gCounting = true;
    for (int frame = 0; frame < 200; ++frame) {
        for (int i = 0; i < 3; ++i) engine.play(frame % 2 ? sound_test::kShot : sound_test::kTone, -5.0f, 1.0f, 0.0f);
        SoundCommand listener = sound_test::listenerCommand({0.1f * frame, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
        pushSoundCommand(engine.s(), listener);
        SoundCommand stopAll;
        stopAll.type = kCommandStopAll;
        stopAll.payload[0] = 20.0f;
        if (frame % 50 == 49) pushSoundCommand(engine.s(), stopAll);
        CommitCommands(engine.s());
        FillBuffer(engine.s(), out, 480);
    }
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0u);
    EXPECT_GT(engine.s().mixedBlocks.load(), 600u);
}

// The sound bank's load pass, as the audio thread runs it once: every file is
// read into the one block of sample memory and nothing else is allocated,
// whatever the files hold.
struct MemoryFile {
    char path[kSoundPathCapacity];
    uint8_t bytes[128];
    uint32_t size;
};
MemoryFile gBankFiles[kSoundBankRows];
const MemoryFile* gOpenFile = nullptr;
uint32_t gBankLines = 0;
alignas(16) uint8_t gSampleMemory[1 << 16];

SoundFileHandle openMemoryFile(const char* path) {
    for (const MemoryFile& file : gBankFiles) {
        if (std::strcmp(file.path, path) == 0 && file.size > 0) {
            gOpenFile = &file;
            return 1;
        }
    }
    return kNoSoundFile;
}
bool memoryFileSize(SoundFileHandle, uint64_t* size) {
    *size = gOpenFile->size;
    return true;
}
uint32_t readMemoryFile(SoundFileHandle, void* destination, uint32_t count) {
    const uint32_t n = count < gOpenFile->size ? count : gOpenFile->size;
    std::memcpy(destination, gOpenFile->bytes, n);
    return n;
}
void closeMemoryFile(SoundFileHandle) {}
void countBankLine(void*, const char*) { ++gBankLines; }

TEST(BankLoadAllocations, NoneWhileTheBankLoads) {
    // A mono 16-bit file of 20 frames with a loop, then variants that the load refuses.
    const uint8_t header[] = {'R', 'I', 'F', 'F', 0,   0,   0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                              16,  0,   0,   0,   1,   0,   1, 0, 0x80, 0xBB, 0, 0, 0, 0x77, 1, 0,
                              2,   0,   16,  0,   'd', 'a', 't', 'a', 40, 0, 0, 0};
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        MemoryFile& file = gBankFiles[i];
        std::snprintf(file.path, sizeof file.path, "sfx/%s", kSoundBank[i].file);
        std::memcpy(file.bytes, header, sizeof header);
        std::memset(file.bytes + sizeof header, 0x11, 40);
        file.size = sizeof header + 40;
    }
    gBankFiles[3].size = 0;          // missing
    gBankFiles[7].bytes[22] = 2;     // stereo (block align left at 2: malformed)
    gBankFiles[9].size = 30;         // cut inside the fmt chunk
    gBankFiles[12].bytes[36] = 'D';  // no data chunk

    const SoundFileAccess files = {openMemoryFile, memoryFileSize, readMemoryFile, closeMemoryFile};
    static SoundSample samples[kSoundBankRows];
    SoundBankStatus status{};
    const SoundBankLoad load{kSoundBank, kSoundBankRows, "sfx/", &files, gSampleMemory, sizeof gSampleMemory,
                             SoundLog{&countBankLine, nullptr}, 48000, 48000, 12};
    gAllocations = 0;
    gCounting = true;
    LoadBank(load, samples, status);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0u);
    EXPECT_EQ(status.loadedCount, 46u);
    EXPECT_EQ(gBankLines, 51u);
}

// The ground tricks and assists: driving, a drift, a donut on the pad, a
// stand turn, the wall ride and its drop, then (after a live reload) a step
// turn and a thruster pivot.
TEST(TickAllocations, NoneThroughTheGroundTricksAndAssists) {
    gAllocations = 0;
    sim::Car* car = sim_plugin::worldWithPlayerInCar(gWorld);
    ASSERT_NE(car, nullptr);
    gWorld.devices.pads[0].connected = true;
    sim::placeCar(*car, Vec3{300.0f, -500.0f, car->comPosition.z + 0.3f}, sim::headingQuat(0.0f));
    sim_plugin::GameFolder folder("alloc-ground");
    const std::string ground =
        "[Rules]\nRequireHostMenuState=0\n[Debug]\nLog=1\n[Pad]\nAerial=16384\n[Input]\nAerialScheme=3\n"
        "[Downforce]\nSurfaceStick=1\n[Drift]\nStandstillSpeed=2\n";
    folder.write("Skyvette.ini", ground + "StandTurnRateDeg=120\n[Live]\nSerial=1\n");
    ASSERT_TRUE(sim::startPlugin(gWorld, folder.c_str()));
    sim::InputDevices& devices = gWorld.devices;
    bool drifted = false, donut = false, wall = false, pivoted = false, downforce = false;
    for (int frame = 0; frame < 1600; ++frame) {
        holdKey(frame, 30, 300, 'W');    // drive
        holdKey(frame, 180, 270, ' ');   // a drift to the right
        holdKey(frame, 180, 270, 'D');
        holdKey(frame, 300, 336, 'S');   // brake
        if (frame == 400) sim::setPadButtons(devices, 0, 0x0200 | 0x4000);  // RB + X and the stick: a donut
        if (frame == 400) sim::setPadSticks(devices, 0, -32767, 0, 0, 0);
        if (frame == 550) sim::setPadButtons(devices, 0, 0);
        if (frame == 550) sim::setPadSticks(devices, 0, 0, 0, 0, 0);
        holdKey(frame, 552, 588, 'S');
        holdKey(frame, 700, 820, ' ');   // a stand turn
        holdKey(frame, 700, 820, 'D');
        if (frame == 900) {              // on the wall at 20 m/s, then past its end
            const sim::Quat rolled = sim::headingQuat(0.0f) * sim::axisAngleQuat(Vec3{0.0f, 1.0f, 0.0f}, -0.5f * sim::kPi);
            sim::placeCar(*car, Vec3{20.0f - sim::restHeight(car->params), -25.0f, 2.0f}, rolled);
            sim::refreshCarContacts(gWorld.terrain, *car);
            car->velocity = Vec3{0.0f, 20.0f, 0.0f};
        }
        holdKey(frame, 900, 1100, 'W');
        if (frame == 1150) {
            sim::placeCar(*car, Vec3{300.0f, -500.0f, 0.7f}, sim::headingQuat(0.0f));
            folder.write("Skyvette.ini", ground + "StandTurnDeg=90\nThrusterPivot=1\n[Live]\nSerial=2\n");
        }
        holdKey(frame, 1250, 1265, ' ');  // a step turn to the left
        holdKey(frame, 1250, 1265, 'A');
        holdKey(frame, 1320, 1500, 'W');  // a pivot under way
        holdKey(frame, 1400, 1450, ' ');
        holdKey(frame, 1400, 1450, 'D');
        countedFrame(1.0f / 60.0f);
        const CarSession& session = processContext().session;
        drifted = drifted || (frame < 300 && session.groundTricks.trickActive);
        donut = donut || session.groundTricks.donut;
        wall = wall || session.groundAssists.result.wallRiding;
        pivoted = pivoted || (frame > 1400 && session.groundTricks.trickActive);
        downforce = downforce || session.groundAssists.result.downforceMps2 > 10.0f;
    }
    sim::stopPlugin();

    EXPECT_EQ(gAllocations.load(), 0u);
    // The scenario took the roads it meant to.
    EXPECT_TRUE(drifted);
    EXPECT_TRUE(donut);
    EXPECT_TRUE(wall);
    EXPECT_TRUE(pivoted);
    EXPECT_TRUE(downforce);
    EXPECT_GE(sim_plugin::countLogLines("Pivot right"), 1u);
    EXPECT_EQ(sim_plugin::countLogLines("Step turn left"), 1u);
    EXPECT_EQ(gWorld.diag.misuseCount, 0u) << gWorld.diag.misuse[0].c_str();
}

}  // namespace

// Out of trouble: the water rescue's whole road (lift, search, carry, set-down),
// a car on its roof righting itself, the hover beside the building with the
// proximity guard, and a frozen car released by the unfreeze watch.
TEST(TickAllocations, NoneThroughTheRescueTheRightingTheGuardAndUnfreeze) {
    gAllocations = 0;
    sim::Car* car = sim_plugin::worldWithPlayerInCar(gWorld);
    ASSERT_NE(car, nullptr);
    sim_plugin::GameFolder folder("alloc-trouble");
    folder.write("Skyvette.ini", "[Rules]\nRequireHostMenuState=0\nUnfreeze=1\n[Debug]\nLog=1\n[Live]\nSerial=1\n");
    ASSERT_TRUE(sim::startPlugin(gWorld, folder.c_str()));
    for (int frame = 0; frame < 30; ++frame) countedFrame(1.0f / 60.0f);
    // Into the lake at 12 m/s.
    sim::placeCar(*car, Vec3{52.0f, 0.0f, 0.7f}, sim::headingQuat(-90.0f));
    car->velocity = Vec3{12.0f, 0.0f, 0.0f};
    for (int frame = 0; frame < 900; ++frame) countedFrame(1.0f / 60.0f);
    // On its roof.
    sim::placeCar(*car, Vec3{0.0f, -100.0f, 0.62f},
                  sim::headingQuat(0.0f) * sim::axisAngleQuat(Vec3{0.0f, 1.0f, 0.0f}, sim::kPi));
    for (int frame = 0; frame < 300; ++frame) countedFrame(1.0f / 60.0f);
    // Hovering toward the building.
    sim::placeCar(*car, Vec3{-14.0f, 0.0f, 6.0f}, sim::headingQuat(90.0f));
    for (int frame = 0; frame < 240; ++frame) {
        holdKey(frame, 10, 15, 'E');
        holdKey(frame, 22, 27, 'E');
        holdKey(frame, 60, 230, ' ');
        if (frame == 90) car->velocity = Vec3{-6.0f, 0.0f, 0.0f};
        countedFrame(1.0f / 60.0f);
    }
    const uint32_t guardQueries = processContext().buildingGuard.queriesTotal;
    // A double tap drops the car; it lands, is frozen and asked to hop.
    for (int frame = 0; frame < 300; ++frame) {
        holdKey(frame, 10, 15, 'E');
        holdKey(frame, 22, 27, 'E');
        countedFrame(1.0f / 60.0f);
    }
    car->frozen = true;
    for (int frame = 0; frame < 90; ++frame) {
        holdKey(frame, 10, 15, 'E');
        countedFrame(1.0f / 60.0f);
    }
    sim::stopPlugin();

    EXPECT_EQ(gAllocations.load(), 0u);
    // The scenario took the roads it meant to.
    EXPECT_EQ(sim_plugin::countLogLines("Rescued"), 1u);
    EXPECT_GE(sim_plugin::countLogLines("Self-righting"), 1u);
    EXPECT_GT(guardQueries, 0u);
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Unfreeze: a "), 1u);
    EXPECT_EQ(gWorld.diag.misuseCount, 0u) << gWorld.diag.misuse[0].c_str();
}

// The jets, trails, puffs, pops and lights and the blast: hovering over
// parked cars and pedestrians at night with a small effect pool (refused
// starts, restarts), the jet lines and summaries, then leaving the car.
TEST(TickAllocations, NoneWhileTheJetsBlowOnParkedCarsAndPedestrians) {
    gAllocations = 0;
    sim::Car* car = sim_plugin::worldWithPlayerInCar(gWorld);
    ASSERT_NE(car, nullptr);
    sim::spawnCar(gWorld, "sedan", Vec3{3.0f, -0.5f, 0.0f}, 0.0f);
    sim::spawnCar(gWorld, "van", Vec3{-3.0f, -4.0f, 0.0f}, 90.0f);
    sim::spawnPed(gWorld, Vec3{1.5f, 0.5f, 0.0f}, 0.0f);
    sim::spawnPed(gWorld, Vec3{-1.5f, -1.0f, 0.0f}, 0.0f);
    gWorld.frame.hour = 22;
    gWorld.options.loopedEffectLimit = 6;
    sim_plugin::GameFolder folder("alloc-jets");
    folder.write("Skyvette.ini",
                 "[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=1\n[Thrusters]\nPuffEffect=ped_breath\n"
                 "PuffMinSpeed=30\nJetRestartS=1\nLightsDaytime=0\n[Debug]\nJetSummaryS=2\n");
    ASSERT_TRUE(sim::startPlugin(gWorld, folder.c_str()));
    for (int frame = 0; frame < 900; ++frame) {
        holdKey(frame, 30, 36, 'E');  // a hop, then a double tap: flight
        holdKey(frame, 42, 48, 'E');
        holdKey(frame, 400, 430, 'R');  // a boost over the crowd
        if (frame == 800) sim::unseatPed(gWorld, sim::playerPed(gWorld));
        countedFrame(1.0f / 60.0f);
    }
    const BlastState blast = processContext().blast;
    sim::stopPlugin();

    EXPECT_EQ(gAllocations.load(), 0u);
    // The scenario took the roads it meant to.
    EXPECT_GT(blast.totalCars + blast.totalPeds, 0u);
    EXPECT_GT(blast.dustTriggers, 0u);
    EXPECT_GT(sim_plugin::countLogLinesStartingWith("JET~ T"), 0u);
    EXPECT_GT(sim_plugin::countLogLinesStartingWith("JET+ T5 FAIL"), 0u);
    EXPECT_GT(sim_plugin::countLogLinesStartingWith("JETS 2s: "), 0u);
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("JETS session: "), 1u);
    EXPECT_GT(gWorld.effectRecord.recorded, 20u);
    EXPECT_EQ(gWorld.diag.misuseCount, 0u) << gWorld.diag.misuse[0].c_str();
}
