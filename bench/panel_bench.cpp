// The systems panel's own work per frame, without drawing: the primitive
// list as the overlay module gets it (segmented bars, converted to the
// overlay record), as the plug-in draws it (continuous bars), and the TEXT
// style's three lines.
#include <benchmark/benchmark.h>

#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "hud/overlay_frame.h"
#include "hud/panel.h"

namespace {

PanelView flyingView() {
    PanelView v;
    v.armed = true;
    v.mode = kModeFlight;
    v.inAir = true;
    v.gas = 62.0f;
    v.wingAngle = 14.0f;
    v.downforceG = 0.8f;
    v.charge = -1.0f;
    return v;
}

void BM_PanelForTheOverlay(benchmark::State& state) {
    static HudState hud;
    Settings settings;
    settings.hud.style = kHudStylePanel;
    const PanelView view = flyingView();
    PanelFrame frame;
    frame.aspect = 16.0f / 9.0f;
    for (auto _ : state) {
        const PanelLayout layout = panelLayoutFor(hud, settings, frame);
        buildPanel(hud.panel, layout, view, settings);
        convertToOverlay(hud.panel, layout.charWidth, hud.overlay);
        benchmark::DoNotOptimize(hud.overlay.count);
    }
    state.counters["primitives"] = hud.panel.count;
}
BENCHMARK(BM_PanelForTheOverlay);

void BM_PanelSelfDrawnList(benchmark::State& state) {
    static HudState hud;
    Settings settings;
    settings.hud.style = kHudStylePanel;
    const PanelView view = flyingView();
    PanelFrame frame;
    for (auto _ : state) {
        PanelLayout layout = panelLayoutFor(hud, settings, frame);
        layout.continuousBars = true;
        buildPanel(hud.panel, layout, view, settings);
        benchmark::DoNotOptimize(hud.panel.count);
    }
    state.counters["primitives"] = hud.panel.count;
}
BENCHMARK(BM_PanelSelfDrawnList);

void BM_PanelTextLines(benchmark::State& state) {
    static HudState hud;
    Settings settings;
    const PanelView view = flyingView();
    for (auto _ : state) {
        composePanelTextLines(hud, view, settings);
        benchmark::DoNotOptimize(hud.controlsLine.data[0]);
    }
}
BENCHMARK(BM_PanelTextLines);

}  // namespace
