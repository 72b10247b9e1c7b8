/*
 * Checks that filling the platform services first clears the whole table and then lets the
 * registered filler set its own slots.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/platform_services.h"
#include "host/tick.h"

namespace {

uint32_t fakeNow() { return 5; }

void fillClockOnly(PlatformServices* services) { services->nowMs = fakeNow; }

TEST(PlatformServicesFiller, EmptiesEverySlotAndLetsTheRegisteredFillerFillItsOwn) {
    PlatformServices services;
    // Filled with garbage, so a slot that reads as null was really cleared.
    std::memset(&services, 0xAB, sizeof services);
    setPlatformServicesFiller(nullptr);
    fillPlatformServices(&services);
    void* const* slots = reinterpret_cast<void* const*>(&services);
    for (int slot = 0; slot <= 18; ++slot) EXPECT_EQ(slots[slot], nullptr) << "slot " << slot;
    EXPECT_EQ(services.switchPlatform, 0);
    EXPECT_EQ(services.buildDescription, nullptr);

    setPlatformServicesFiller(fillClockOnly);
    fillPlatformServices(&services);
    EXPECT_EQ(services.nowMs, &fakeNow);
    EXPECT_EQ(services.log, nullptr);
    // The registration outlasts the fill calls, so it is taken back before other tests run.
    setPlatformServicesFiller(nullptr);
}

}  // namespace
