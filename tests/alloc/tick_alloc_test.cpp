// Over a thousand ticks of a scenario in the simulated world, the plug-in's
// own per-tick work allocates no memory. This binary replaces operator new
// and wraps malloc, calloc and realloc (see tests/CMakeLists.txt), and counts
// every allocation made while the plug-in's tick runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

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
sim_plugin::Files gFiles;

const char kReloadedSettings[] = "[Rules]\nRequireHostMenuState=0\n[Hud]\nShow=0\n[Live]\nSerial=2\n";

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
    gFiles.settings = sim_plugin::kRunSettings;
    sim_plugin::startPlugin(gWorld, gFiles);

    const float frameTimes[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.2f, 1.0f / 144.0f};
    for (int frame = 0; frame < 1200; ++frame) {
        if (frame == 200) gFiles.settings = kReloadedSettings;             // live reload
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
        sim_plugin::stepWorldFrame(gWorld, frameTimes[frame % 4]);
        gCounting = true;
        sim_plugin::runPluginTick();
        gCounting = false;
    }
    sim_plugin::stopPlugin();

    EXPECT_EQ(gAllocations.load(), 0u);
    // The scenario took the roads it meant to.
    EXPECT_GE(gFiles.statusWrites, 10u);
    EXPECT_EQ(gFiles.sessionsStarted, 3u);
    EXPECT_EQ(gFiles.sessionsEnded, 2u);
    EXPECT_EQ(gFiles.reloads, 1u);
    EXPECT_EQ(gWorld.diag.misuseCount, 0u) << gWorld.diag.misuse[0].c_str();
}

}  // namespace
