// The systems panel in the simulated world: what the plug-in draws on the
// game's screen in each style, and what the self-drawn panel costs in native
// calls on a flying tick.
#include <algorithm>
#include <cstdio>
#include <string>

#include "dynamics/flight_state.h"
#include "hud/overlay_frame.h"
#include "unit/vehicle/vehicle_world.h"

namespace {

using namespace vehicle_world;

// The budget of a flying tick, in native calls.
constexpr uint32_t kFlyingTickBudget = 90;

// Native calls the HUD spent on a tick, from what the world recorded: a
// DRAW_RECT per rectangle; per text SET_TEXT_FONT, _SCALE, _COLOUR, _EDGE,
// (_CENTRE when centred) and DISPLAY_TEXT_WITH_LITERAL_STRING.
uint32_t hudCallsOnScreen(const sim::Screen& screen) {
    uint32_t calls = screen.rectCount;
    for (uint32_t i = 0; i < screen.textCount; ++i) calls += screen.texts[i].style.centred ? 6u : 5u;
    return calls;
}

// The overlay module: takes every frame; remembers the item count of the last.
int64_t gLastOverlayCount = -1;
int32_t takeOverlayFrame(const OverlayFrame* frame) {
    gLastOverlayCount = frame->count;
    return 1;
}

struct FlyingTicks {
    uint32_t most = 0;
    uint32_t least = 0xFFFFFFFFu;
    uint32_t counted = 0;
    uint32_t rects = 0;        // rectangles on the busiest tick
    uint32_t texts = 0;        // texts on the busiest tick
    uint32_t otherCalls = 0;   // that tick's calls besides the drawing
    std::vector<std::string> shown;  // the texts of the last flying frame
};

class PanelWorld : public VehicleWorld {
protected:
    // Flies (double tap) with `settings`, the overlay module taking every
    // frame when `overlay`, and counts the native calls of each flying tick
    // from 3.5 s on, when the flight's messages are gone and the panel shows
    // whole.
    void startWith(const char* settings, bool overlay) {
        useSettings(settings);
        folder.write("Skyvette.ini", settingsText);
        sim::PluginHostOptions options;
        options.onLogLine = recordLog;
        options.moreServices = overlay ? [](PlatformServices* services) {
            sim_devices::addMenuCompanion(services);
            services->setOverlay = takeOverlayFrame;
        } : sim_devices::addMenuCompanion;
        EXPECT_TRUE(sim::startPlugin(world, folder.c_str(), options));
        started = true;
    }
    FlyingTicks fly(const char* settings, bool overlay) {
        startWith(settings, overlay);
        std::vector<sim::TimelineEvent> events;
        tapKey(events, 0.5f, kKeyButton);
        tapKey(events, 0.7f, kKeyButton);
        FlyingTicks ticks;
        after = [&](float t) {
            if (t < 3.5f || context().session.flight.mode != kModeFlight) return;
            const uint32_t calls = context().natives.nativeCallsThisTick;
            ++ticks.counted;
            if (calls > ticks.most) {
                ticks.most = calls;
                ticks.rects = world.screen.rectCount;
                ticks.texts = world.screen.textCount;
                ticks.otherCalls = calls - hudCallsOnScreen(world.screen);
            }
            ticks.least = std::min(ticks.least, calls);
            ticks.shown.clear();
            for (uint32_t i = 0; i < world.screen.textCount; ++i) {
                ticks.shown.emplace_back(world.screen.texts[i].literal.c_str());
            }
        };
        run("flying", 5.0f, events, {modeCheck("flying", kModeFlight, 0.7f, 1.2f)});
        after = nullptr;
        return ticks;
    }
    static void report(const char* style, const FlyingTicks& t) {
        std::printf("[ panel budget ] %s: %u to %u native calls per flying tick (%u rectangles, %u texts, %u other "
                    "calls)\n",
                    style, t.least, t.most, t.rects, t.texts, t.otherCalls);
    }
};

constexpr const char kNoHint[] = "[Features]\nHint=0\n";

TEST_F(PanelWorld, TextStyleFlyingTick) {
    const FlyingTicks t = fly((std::string(kNoHint) + "[Hud]\nStyle=TEXT\n").c_str(), false);
    report("TEXT style", t);
    ASSERT_GT(t.counted, 60u);
    EXPECT_LE(t.most, kFlyingTickBudget);
    EXPECT_EQ(t.rects, 0u);
    ASSERT_EQ(t.shown.size(), 3u);
    EXPECT_EQ(t.shown[0], "SKYVETTE   SYSTEMS ON   FLYING");
    EXPECT_EQ(t.shown[1].rfind("THRUST [", 0), 0u) << t.shown[1];
    EXPECT_EQ(t.shown[2], "W / S UP/DOWN   HOLD Q ROTATE   Q Q TRICK   E E DROP");
}

TEST_F(PanelWorld, PanelHandedToTheOverlayFlyingTick) {
    const FlyingTicks t = fly((std::string(kNoHint) + "[Hud]\nStyle=PANEL\n").c_str(), true);
    report("PANEL style, overlay module", t);
    ASSERT_GT(t.counted, 60u);
    EXPECT_LE(t.most, kFlyingTickBudget);
    EXPECT_EQ(t.rects, 0u);
    EXPECT_TRUE(t.shown.empty());  // the overlay module draws it all
}

// The self-drawn box costs one call per rectangle and the text primitive's
// calls per text, nothing more: its ticks spend on everything else exactly
// what the TEXT style's ticks do, plus the screen size and message questions.
TEST_F(PanelWorld, SelfDrawnPanelFlyingTick) {
    const FlyingTicks text = fly((std::string(kNoHint) + "[Hud]\nStyle=TEXT\n").c_str(), false);
    sim::stopPlugin();
    started = false;
    frames.clear();
    car = sim_plugin::worldWithPlayerInCar(world);
    world.devices.pads[0].connected = true;
    const FlyingTicks panel = fly((std::string(kNoHint) + "[Hud]\nStyle=PANEL\n").c_str(), false);
    report("PANEL style, drawn by the plug-in", panel);
    ASSERT_GT(panel.counted, 60u);
    EXPECT_EQ(panel.otherCalls, text.otherCalls + 2u);  // GET_SCREEN_RESOLUTION, IS_MESSAGE_BEING_DISPLAYED
    // Continuous bars: the frame (9), the status tag and the armed dot, two
    // per bar at most, and the controls row's line and key caps (a cap and
    // its shadow each): W / S, HOLD Q, Q Q and E E, the drop included.
    EXPECT_LE(panel.rects, 9u + 2u + 6u + 1u + 2u * 7u);
    for (const char* shown : {"SKYVETTE", "FLYING", "SYSTEMS ON", "THRUST", "WING", "DF CRAZY", "UP/DOWN", "DROP"}) {
        EXPECT_NE(std::find(panel.shown.begin(), panel.shown.end(), shown), panel.shown.end()) << shown;
    }
}

TEST_F(PanelWorld, OverlayIsClearedWhenThePanelLeavesTheScreen) {
    startWith("[Hud]\nStyle=PANEL\n", true);
    gLastOverlayCount = -1;
    std::vector<int64_t> counts;
    after = [&](float) { counts.push_back(gLastOverlayCount); };
    run("pause", 2.0f, {sim::worldFlag(1.0f, sim::EventKind::PauseMenu, true)});
    ASSERT_GT(counts.size(), 100u);
    EXPECT_GT(counts[50], 20);       // the panel, before the pause
    EXPECT_EQ(counts.back(), 0);     // an empty frame once paused
}

TEST_F(PanelWorld, PanelGivesWayToAMessageAndComesBack) {
    useSettings("[Hud]\nStyle=PANEL\n[Features]\nHint=0\n");
    std::vector<sim::TimelineEvent> events;
    tapKey(events, 0.5f, kKeyButton);
    tapKey(events, 0.7f, kKeyButton);  // "Flight ON - double tap to DROP"
    bool compactSeen = false, fullSeen = false;
    after = [&](float t) {
        if (context().session.flight.mode != kModeFlight) return;
        const bool title = sim::findScreenText(world.screen, "SKYVETTE") != nullptr;
        const bool thrust = sim::findScreenText(world.screen, "THRUST") != nullptr;
        if (t < 1.5f && thrust && !title) compactSeen = true;
        if (t > 4.0f && thrust && title) fullSeen = true;
    };
    run("message", 5.0f, events, {modeCheck("flying", kModeFlight, 0.7f, 1.2f)});
    EXPECT_TRUE(compactSeen);
    EXPECT_TRUE(fullSeen);
}

}  // namespace
