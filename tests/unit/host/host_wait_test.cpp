// The first run without a host module: with the default settings and no
// companion answering the menu query, the plug-in holds every tick, says so
// once in the log and the status file, and once per car session on screen
// after a few seconds in the driver's seat; with the rule off the car flies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions/companion_modules.h"
#include "host/host_wait.h"
#include "unit/vehicle/vehicle_world.h"

namespace {

using vehicle_world::VehicleWorld;

const std::string kLine = std::string(kHostWaitText) + " (menu: consumer-callback-missing)";

// ---- Which menu states the notice is for ----

struct HeldCase {
    const char* label;
    bool rule;        // [Rules] RequireHostMenuState
    int32_t state;    // MenuOpenState
    bool knownOpen;
    const char* reason;
    bool held;
};

TEST(HostWait, OnlyAMissingAnswerUnderTheRuleIsThisCase) {
    const HeldCase cases[] = {
        {"nothing loaded", true, kMenuUnknown, false, menu_reason::kExpectedHostAbsent, true},
        {"no menu query at all", true, kMenuUnknown, false, kMenuReasonNoQuery, true},
        {"host without the export", true, kMenuUnknown, false, menu_reason::kHostExportMissing, true},
        {"rule off", false, kMenuUnknown, false, menu_reason::kExpectedHostAbsent, false},
        {"host answers unknown", true, kMenuUnknown, false, menu_reason::kHostUnknown, false},
        {"two hosts", true, kMenuUnknown, false, menu_reason::kMultipleHosts, false},
        {"host closed", true, kMenuClosed, false, menu_reason::kHostClosed, false},
        {"host open", true, kMenuOpen, true, menu_reason::kHostOpen, false},
        // A Switch host on the PC platform answered open: known open, never this case.
        {"unexpected host, open", true, kMenuUnknown, true, menu_reason::kUnexpectedHost, false},
        {"heritage open", true, kMenuOpen, true, menu_reason::kHeritageOpen, false},
    };
    for (const HeldCase& c : cases) {
        MenuState menu{};
        menu.state = c.state;
        menu.knownOpen = c.knownOpen ? 1 : 0;
        menu.reason = c.reason;
        Settings settings;
        settings.rules.requireHostMenuState = c.rule;
        EXPECT_EQ(heldOnlyByHostRule(menu, settings), c.held) << c.label;
    }
}

// ---- In the world ----

class FirstRun : public VehicleWorld {
protected:
    void SetUp() override {
        VehicleWorld::SetUp();
        menuCompanion = false;
        settingsText = "";  // every setting at its default, as the package installs it
    }
    // A double tap of the pad's Skyvette button at `atS`.
    static void doubleTap(std::vector<sim::TimelineEvent>& events, float atS) {
        events.push_back(sim::padButtons(atS, 0, kPadLeftShoulder));
        events.push_back(sim::padButtons(atS + 0.08f, 0, 0));
        events.push_back(sim::padButtons(atS + 0.25f, 0, kPadLeftShoulder));
        events.push_back(sim::padButtons(atS + 0.33f, 0, 0));
    }
    bool flew() const {
        for (const auto& f : frames)
            if (f.mode == kModeFlight) return true;
        return false;
    }
    bool leftTheGround() const {
        for (const auto& f : frames)
            if (f.mode != kModeGround) return true;
        return false;
    }
};

TEST_F(FirstRun, TheLogSaysWhyAtOnceAndTheScreenAfterAFewSecondsInTheCar) {
    std::vector<sim::TimelineEvent> events;
    doubleTap(events, 4.0f);
    run("first run", 8.0f, events);
    EXPECT_EQ(countLines(kLine), 1u);
    EXPECT_LT(firstLoggedAt(kLine), 0.1f) << "logged on the first running tick";
    EXPECT_EQ(countPrinted(kHostWaitText), 1u);
    const float shownAt = firstPrintedAt(kHostWaitText);
    EXPECT_GE(shownAt, kHostWaitMessageAfterS);
    EXPECT_LT(shownAt, kHostWaitMessageAfterS + 0.1f);
    // Printed for long enough to read, and the game shows it whole.
    EXPECT_STREQ(world.screen.message.text.c_str(), kHostWaitText);
    EXPECT_EQ(std::string(context().lastError.c_str()), kHostWaitText);
    // The tick stayed held: the double tap did nothing.
    EXPECT_FALSE(leftTheGround());
    EXPECT_LT(car->comPosition.z, 1.0f);
    sim::stopPlugin();
    started = false;
    EXPECT_NE(folder.read("Skyvette.status.json").find(std::string("\"lastError\":\"") + kHostWaitText + "\""),
              std::string::npos);
}

TEST_F(FirstRun, PausedTimeDoesNotCountAsTimeInTheCar) {
    run("paused", 7.0f, {sim::worldFlag(1.0f, sim::EventKind::PauseMenu, true),
                         sim::worldFlag(3.0f, sim::EventKind::PauseMenu, false)});
    const float shownAt = firstPrintedAt(kHostWaitText);
    EXPECT_GE(shownAt, 2.0f + kHostWaitMessageAfterS);
    EXPECT_LT(shownAt, 2.0f + kHostWaitMessageAfterS + 0.2f);
}

TEST_F(FirstRun, EachCarSessionShowsTheMessageOnce) {
    run("twice in the car", 14.0f, {sim::leaveCar(5.0f), sim::enterCar(7.0f)});
    EXPECT_EQ(countPrinted(kHostWaitText), 2u);
    EXPECT_EQ(countLines(kLine), 1u) << "the log line is written once per process";
}

TEST_F(FirstRun, OnFootNothingIsShown) {
    run("on foot", 6.0f, {sim::leaveCar(0.5f)});
    EXPECT_EQ(countLines(kLine), 1u);
    EXPECT_EQ(countPrinted(kHostWaitText), 0u);
}

TEST_F(FirstRun, MessagesOffKeepsTheScreenClearButTheLogStillSaysIt) {
    settingsText = "[Features]\nMessages=off\n";
    run("messages off", 5.0f, {});
    EXPECT_EQ(countLines(kLine), 1u);
    EXPECT_EQ(countPrinted(kHostWaitText), 0u);
}

TEST_F(FirstRun, WithTheRuleOffTheCarFliesAndNothingIsSaid) {
    settingsText = "[Rules]\nRequireHostMenuState = off\n";
    std::vector<sim::TimelineEvent> events;
    doubleTap(events, 1.0f);
    run("rule off", 3.0f, events);
    EXPECT_TRUE(flew());
    EXPECT_EQ(countLines(kLine), 0u);
    EXPECT_EQ(countPrinted(kHostWaitText), 0u);
}

// A companion that knows the menu is open gates the car rightly: no notice.
TEST_F(FirstRun, AKnownOpenMenuIsNeverBlamedOnTheRule) {
    menuCompanion = true;
    sim_devices::gCompanionMenuOpen = true;
    run("menu open", 6.0f, {});
    EXPECT_EQ(countLines(std::string(kHostWaitText) + " (menu: " + sim_devices::kMenuReason + ")"), 0u);
    EXPECT_EQ(countPrinted(kHostWaitText), 0u);
    EXPECT_STREQ(context().lastError.c_str(), "");
}

}  // namespace
