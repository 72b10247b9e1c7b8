/*
 * Draws the systems display once per panelStep, as a graphical panel or as three lines of text.
 * For the panel, panelLayoutFor turns settings and clocks into a layout, and buildPanel fills a
 * list of rectangles and texts in layers. That list goes to the overlay module if it accepts the
 * frame, else to the game's natives through drawPanelList. HudState carries the clocks, the cached
 * text lines and overlayHoldsFrame, which records that the module still has a frame to be
 * withdrawn before anything else draws the display. The hint is served last in each step.
 */
#include "hud/panel.h"

#include "base/text.h"
#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "hud/controls_line.h"
#include "hud/hints.h"
#include "hud/overlay_frame.h"
#include "natives/native_access.h"
#include "natives/native_call.h"

namespace {

// ---- Colours ----
constexpr TextColour kHairline = {255, 255, 255, 60};
constexpr TextColour kSeparatorLine = {255, 255, 255, 34};
constexpr TextColour kBarBackground = {255, 255, 255, 37};
constexpr TextColour kTitle = {240, 244, 248, 255};  // also the action text and the wing and DF values
constexpr TextColour kLabel = {196, 204, 212, 230};  // also the tag and the glyph separator
constexpr TextColour kStatusText = {255, 255, 255, 255};
constexpr TextColour kArmedDot = {92, 224, 138, 255};
constexpr TextColour kAmber = {255, 190, 60, 255};
constexpr TextColour kKeyCap = {232, 236, 240, 240};
constexpr TextColour kKeyCapShadow = {120, 130, 140, 255};
constexpr TextColour kKeyGlyph = {16, 20, 26, 255};
// The panel's background, and also the colour that opaqueOverBackground mixes translucent
// rectangles with; the two uses have to agree for the opaque form to match.
constexpr uint8_t kBackgroundRgb[3] = {8, 12, 18};
constexpr uint8_t kAccentAlpha = 235;

// TEXT style.
constexpr TextColour kTextArmed = {110, 225, 255, 255};
constexpr TextColour kTextDisarmed = {255, 190, 60, 255};
constexpr TextColour kTextLine2 = {235, 235, 235, 255};
constexpr TextColour kTextLine3 = {200, 205, 210, 255};
constexpr float kTitleLineScale = 1.1f;
constexpr float kControlsLineScale = 0.82f;
constexpr float kTextLine2Gap = 1.1f;  // x [Hud] LineGap
constexpr float kTextLine3Gap = 2.1f;
constexpr int32_t kTextCells = 10;

// Length of one phase, on or off, so a full blink takes 0.6 s.
constexpr float kBlinkPeriodS = 0.3f;
constexpr float kDefaultAspect = 16.0f / 9.0f;
// Just under 1 so that rounding in the fraction does not leave a full segment drawn as a partial
// one.
constexpr float kMaxSegmentFill = 0.999f;  // a segment this full is drawn whole

// Both word tables are indexed by the wing mode, 0 to 2; the fourth word stands for any other
// value.
constexpr const char* kWingWordsText[] = {"AUTO", "DOWNFORCE", "AIRBRAKE", "STOWED"};
constexpr const char* kWingWordsPanel[] = {"AUTO", "DOWN", "BRAKE", "STOW"};

TextColour withAlpha(TextColour c, uint8_t alpha) {
    c.alpha = alpha;
    return c;
}

const char* wingWord(const char* const (&words)[4], int32_t mode) {
    return mode >= 0 && mode < 3 ? words[mode] : words[3];
}

// Integer part of v, as the panel rounds its numbers (v + 0.5 truncated).
int64_t roundedForShow(float v) {
    // 47.6 becomes 48.1 and shows as 48. The cast truncates towards zero, so below -0.5 the result
    // leans upwards: -2.7 becomes -2.2 and shows as -2.
    const float r = v + 0.5f;
    // Written as a negated range test because comparisons with NaN are false, so NaN lands here
    // too. Casting such a value to an integer would be undefined.
    if (!(r > -1e9f && r < 1e9f)) return 0;  // NaN or beyond any gauge
    return static_cast<int64_t>(r);
}

// NaN fails both comparisons and gives 0.
float clampUnit(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }

// ---- Labelled bars ----

struct Bar {
    // The fraction may lie outside 0 to 1, as labelledBar limits it while drawing. The value text
    // may be a local buffer, since labelledBar pools it; the label is handed to the list as it is
    // and has to stay valid until the list is drawn.
    float x, width;
    const char* label;
    const char* value;
    TextColour valueColour;
    float fraction;
    int32_t segments;
    TextColour colour;
};

struct Geometry {
    float s;   // scale
    float cw;  // [Hud] CharWidth
};

// Puts the label at the left and the value at the right above the bar, then draws the bar in one
// piece or in segments, as layout.continuousBars says.
void labelledBar(PanelList& list, const PanelLayout& layout, const Geometry& g, float rowTop, const Bar& bar) {
    const float textY = rowTop + 0.002f * g.s;
    const float sx = 0.14f * g.s;
    const float sy = 0.21f * g.s;
    addPanelText(list, bar.x, textY, bar.label, sx, sy, kLabel, false);
    // The list refers to texts by address, and the callers build the value in a buffer that is
    // gone before drawing, so it needs a copy that lives with the list. Without one the value is
    // left out and the bar is still drawn.
    const char* value = poolPanelText(list, bar.value);
    if (value != nullptr) {
        addPanelText(list, bar.x + bar.width - panelTextWidth(value, sx, g.cw), textY, value, sx, sy, bar.valueColour,
                     false);
    }
    const float barTop = rowTop + 0.019f * g.s;
    const float barH = 0.009f * g.s;
    if (layout.continuousBars) {
        addPanelRect(list, bar.x, barTop, bar.width, barH, kBarBackground);
        // A fill of 1 % or less adds no rectangle, which also covers zero and negative fractions.
        if (bar.fraction > 0.01f) {
            addPanelRect(list, bar.x, barTop, (bar.fraction < 1.0f ? bar.fraction : 1.0f) * bar.width, barH,
                         bar.colour);
        }
        return;
    }
    const float gap = 0.0021f * g.s;
    const float n = static_cast<float>(bar.segments);
    // The n segments and the n - 1 gaps between them fill the width exactly. For the thrust bar at
    // scale 1, width 0.12 and 12 segments give (0.12 - 11 x 0.0021) / 12 = 0.008075 each.
    const float u = (bar.width - (n - 1.0f) * gap) / n;
    // The fill counted in segments: 0.55 of 12 is 6.6, so segments 0 to 5 are whole, segment 6
    // gets q = 0.6 and the rest show background.
    const float filled = n * clampUnit(bar.fraction);
    for (int32_t i = 0; i < bar.segments; ++i) {
        const float left = bar.x + static_cast<float>(i) * (u + gap);
        const float q = filled - static_cast<float>(i);
        // A whole segment is one rectangle in the bar's colour with no background under it.
        if (q >= kMaxSegmentFill) {
            addPanelRect(list, left, barTop, u, barH, bar.colour);
            continue;
        }
        addPanelRect(list, left, barTop, u, barH, kBarBackground);
        // Slivers of up to 5 % of a segment are skipped. A partial fill is slightly more
        // transparent than a whole one: alpha 255 becomes 216.
        if (q > 0.05f) {
            addPanelRect(list, left, barTop, q * u, barH,
                         withAlpha(bar.colour, static_cast<uint8_t>(static_cast<float>(bar.colour.alpha) * 0.85f)));
        }
    }
}

// ---- The controls row ----

struct RowScale {
    // s is the panel's scale and f the row's fit factor, which starts at 1 and is lowered by
    // controlsRow until the entries fit. Sizes that have to shrink with the row are multiplied by
    // both.
    float s, f, cw;
    PanelTextUnitsCache* units;  // the row's texts are constants
    float capH() const { return 0.02f * s * f; }
    float tx() const { return 0.15f * s * f; }
    float ty() const { return 0.22f * s * f; }
    float gap() const { return s * f; }  // the unit of the gaps between caps, texts and entries
};

// Lays one entry out from x; adds its primitives when `list` is given.
// Returns its width. The gaps shrink with the row's fit factor like the caps
// and texts they separate: fixed gaps alone would push the last entry (in
// flight the only way down) out of a row that the factor made fit.
float layOutEntry(PanelList* list, const ControlHint& entry, float x, float top, const RowScale& r) {
    const float s = r.s;
    const float gap = r.gap();
    // Centres the text in the key cap: half of the cap height less the text height, scaled by the
    // fit factor.
    const float textTop = top + (0.02f * s - kPanelTextHeightPerScale * 0.22f * s) * r.f * 0.5f;
    const float start = x;
    if (entry.hold) {
        // "HOLD" is set at 85 % of the row's text size. The 0.075 below is half of the missing 15
        // %, which keeps the smaller word centred on the line.
        const float hx = 0.85f * r.tx();
        const float hy = 0.85f * r.ty();
        if (list != nullptr) {
            addPanelText(*list, x, textTop + 0.075f * kPanelTextHeightPerScale * 0.22f * s * r.f, "HOLD", hx, hy,
                         kAmber, false);
        }
        x += constantTextWidth(*r.units, "HOLD", hx, r.cw) + 0.004f * gap;
    }
    const char* glyphs[2] = {entry.glyph1, entry.glyph2};
    // A second cap needs both a glyphCount of 2 and a glyph to put in it.
    const int32_t count = entry.glyphCount == 2 && entry.glyph2 != nullptr ? 2 : 1;
    for (int32_t i = 0; i < count; ++i) {
        // A missing glyph still gets a blank cap, of the minimum width.
        const char* glyph = glyphs[i] != nullptr ? glyphs[i] : "";
        // Measured at full size, with the fit factor applied to the whole cap afterwards, so that
        // the padding and the minimum width shrink along with the glyph.
        const float natural = constantTextWidth(*r.units, glyph, 0.15f * s, r.cw) + 0.007f * s;
        const float capW = (natural > 0.016f * s ? natural : 0.016f * s) * r.f;
        if (list != nullptr) {
            addPanelRect(*list, x, top, capW, r.capH(), kKeyCap);
            addPanelRect(*list, x, top + r.capH() - 0.0025f * s, capW, 0.0025f * s, kKeyCapShadow);
            addPanelText(*list, x + capW * 0.5f, textTop, glyph, r.tx(), r.ty(), kKeyGlyph, true);
        }
        x += capW;
        if (i + 1 < count) {
            // A space as separator means a plain gap. '+' is shown as it is, and any other
            // character as "/".
            if (entry.separator == ' ') {
                x += 0.003f * gap;
            } else {
                // The separator is a constant text: the list keeps only its address.
                const char* text = entry.separator == '+' ? "+" : "/";
                if (list != nullptr) addPanelText(*list, x + 0.003f * gap, textTop, text, r.tx(), r.ty(), kLabel, false);
                // The 0.006 is the 0.003 gap before the separator and the same again after it.
                x += constantTextWidth(*r.units, text, r.tx(), r.cw) + 0.006f * gap;
            }
        }
    }
    x += 0.005f * gap;
    if (list != nullptr) addPanelText(*list, x, textTop, entry.action, r.tx(), r.ty(), kTitle, false);
    x += constantTextWidth(*r.units, entry.action, r.tx(), r.cw);
    return x - start;
}

constexpr float kEntryGap = 0.012f;  // x s x the fit factor, between entries

// Measures with the code that draws, passing no list, so the measured and the drawn width cannot
// drift apart. Gaps are counted between entries, not after the last.
float rowWidth(const ControlHintList& hints, int32_t count, const RowScale& r) {
    float width = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) width += kEntryGap * r.gap();
        width += layOutEntry(nullptr, hints.entries[i], 0.0f, 0.0f, r);
    }
    return width;
}

float shrink(float f, float available, float width) {
    // One call takes off at most a fifth. A width of 0.36 in 0.32 gives a ratio of 0.89 and is
    // used as it is; 0.5 in 0.32 gives 0.64 and is held at 0.8. Callers make sure that the width
    // exceeds the available space, so the factor does not grow.
    const float ratio = available / width;
    return f * (ratio > 0.8f ? ratio : 0.8f);
}

// Fits the hints into the panel's width and draws them centred. The fit goes from mild to drastic:
// shrinking first, then leaving out entries from the end, then one more shrink. The hints at the
// front of the list are therefore the ones that survive.
void controlsRow(PanelList& list, const PanelLayout& layout, float s, float left, float w, float rowTop,
                 const PanelView& view, const ControlHintList& hints) {
    list.layer = kLayerControls;
    addPanelRect(list, left + 0.01f * s, rowTop + 0.001f * s, w - 0.02f * s, 0.0008f, kSeparatorLine);
    // A negative charge means that no jump is being charged. From 0 upwards an amber line grows
    // over the separator, full at 1.
    if (view.charge >= 0.0f) {
        addPanelRect(list, left + 0.01f * s, rowTop, (view.charge < 1.0f ? view.charge : 1.0f) * (w - 0.02f * s),
                     0.0016f, kAmber);
    }
    // The row's texts are measured several times per build, so the measurements go through the
    // cache kept in the list.
    RowScale r{s, 1.0f, layout.charWidth, &list.constantUnits};
    int32_t count = hints.count;
    const float available = w - 0.02f * s;
    float width = rowWidth(hints, count, r);
    // (a) Shrink up to 0.8.
    if (width > available) {
        r.f = shrink(r.f, available, width);
        width = rowWidth(hints, count, r);
    }
    // (b) Shrink once more, then drop entries from the end.
    if (width > available) {
        // Multiplies the factor already reached, so the row can be down to 0.8 x 0.8 = 0.64 here.
        r.f = shrink(r.f, available, width);
        width = rowWidth(hints, count, r);
        // At least one entry stays, however wide it is.
        while (count >= 2 && width > available) {
            // Takes off the last entry together with the gap before it, which leaves the width of
            // the row without it.
            width -= layOutEntry(nullptr, hints.entries[count - 1], 0.0f, 0.0f, r) + kEntryGap * r.gap();
            --count;
        }
        // Measured afresh so that the rounding of the repeated subtractions does not carry over
        // into the last test and the centring.
        width = rowWidth(hints, count, r);
    }
    // (c) A last shrink.
    if (width > available) {
        // With three shrinks the factor can reach 0.8 x 0.8 x 0.8 = 0.512 and goes no lower.
        r.f = shrink(r.f, available, width);
        width = rowWidth(hints, count, r);
    }
    const float top = rowTop + 0.004f * s;
    float x = layout.centreX - width * 0.5f;
    for (int32_t i = 0; i < count; ++i) {
        x += layOutEntry(&list, hints.entries[i], x, top, r) + kEntryGap * r.gap();
    }
    // Back to the content layer, which buildPanel has set for the rest of the panel.
    list.layer = kLayerContent;
}

// The title row's status text.
const char* panelStatus(const PanelView& view) {
    // Chauffeur and Kids Drive come before the armed state, so their words replace the flight
    // status even while the systems are on.
    if (view.chauffeur) return "CHAUFFEUR";
    if (view.kidsDrive) return view.armed ? "KIDS ASSIST" : "KIDS OFF";
    if (view.armed) return statusWord(view);
    return view.landingAfterDisarm ? "LANDING" : "SYSTEMS OFF";
}

TextColour thrustColour(const PanelView& view, const PanelLayout& layout, uint8_t alpha) {
    // The limits belong to the lower band: exactly 50 is amber and exactly 25 is red. The tests
    // after this override it, and refilling wins over boosting.
    TextColour c = view.gas > 50.0f ? TextColour{110, 225, 255, 255}
                   : view.gas > 25.0f ? TextColour{255, 190, 60, 255}
                                      : TextColour{255, 95, 85, 255};
    if (view.boosting) c = {255, 150, 40, 255};
    if (view.refilling) c = layout.blinkOn ? TextColour{255, 190, 60, 255} : TextColour{150, 105, 30, 255};
    return withAlpha(c, alpha);
}

// The opaque form of a translucent rectangle over the background colour.
TextColour opaqueOverBackground(TextColour c) {
    // White at alpha 60 over the background {8, 12, 18} becomes {66, 69, 74} at alpha 255. The
    // added 0.5 rounds to nearest, since the cast truncates.
    if (c.alpha == 255) return c;
    const float a = static_cast<float>(c.alpha) / 255.0f;
    auto blend = [a](uint8_t v, uint8_t k) {
        return static_cast<uint8_t>(static_cast<float>(v) * a + static_cast<float>(k) * (1.0f - a) + 0.5f);
    };
    return {blend(c.red, kBackgroundRgb[0]), blend(c.green, kBackgroundRgb[1]), blend(c.blue, kBackgroundRgb[2]), 255};
}

bool overlayPresent(const NativeAccess& natives) { return natives.setOverlay != nullptr; }

void drawTextStyle(HudState& hud, NativeAccess& natives, const Settings& settings, const PanelView& view) {
    // Has to come first, because the lines drawn below are read from HudState.
    composePanelTextLines(hud, view, settings);
    const float x = settings.hud.x;
    const float y = settings.hud.y;
    const float gap = settings.hud.lineGap;
    const int32_t font = settings.hud.font;
    const TextStyle line1{settings.hud.scaleX * kTitleLineScale, settings.hud.scaleY * kTitleLineScale, font,
                          view.armed ? kTextArmed : kTextDisarmed, false};
    drawText(natives, x, y, hud.textLines[0].c_str(), line1);
    const TextStyle line2{settings.hud.scaleX, settings.hud.scaleY, font, kTextLine2, false};
    drawText(natives, x, y + kTextLine2Gap * gap, hud.textLines[1].c_str(), line2);
    // Without hints there is no third line to draw.
    if (hud.controlsLine.empty()) return;
    const TextStyle line3{kControlsLineScale * settings.hud.scaleX, kControlsLineScale * settings.hud.scaleY, font,
                          kTextLine3, false};
    drawText(natives, x, y + kTextLine3Gap * gap, hud.controlsLine.c_str(), line3);
}

// Tries the overlay module first, then the game's rectangles, then the TEXT style. The list is
// built separately for the first two because their bars differ in form.
void panelStyle(HudState& hud, NativeAccess& natives, const Settings& settings, const PanelView& view,
                const PanelFrame& frame) {
    PanelLayout layout = panelLayoutFor(hud, settings, frame);
    // The overlay module's form only for a module that is there.
    if (overlayPresent(natives)) {
        buildPanel(hud.panel, layout, view, settings);
        convertToOverlay(hud.panel, layout.charWidth, hud.overlay);
        // A non-zero answer means that the module took the frame and draws the panel, so nothing
        // may be drawn here as well. The flag makes sure that the frame is withdrawn later.
        if (natives.setOverlay(&hud.overlay) != 0) {
            hud.overlayHoldsFrame = true;
            return;
        }
    }
    // The module is absent or refused this frame. One that it accepted earlier may still be
    // showing and would appear together with what is drawn below.
    withdrawOverlay(hud, natives);
    if (!frame.panelAvailable) {
        drawTextStyle(hud, natives, settings, view);
        return;
    }
    // In one piece the three bars take at most 6 rectangles; their 28 segments can take 31,
    // counting one partly filled segment per bar.
    layout.continuousBars = true;
    buildPanel(hud.panel, layout, view, settings);
    const int32_t opaqueSetting = settings.hud.panelOpaque;
    // 1 is opaque on both kinds of platform, 2 opaque except on the Switch; other values keep the
    // translucent colours.
    const bool opaque = opaqueSetting == 1 || (opaqueSetting == 2 && !view.switchPlatform);
    drawPanelList(natives, hud.panel, settings.hud.font, opaque);
}

}  // namespace

// The first match wins, so the order is the priority: leaving and override texts, then falls and
// catches, then manoeuvres, then the plain modes. The TEXT style keeps the returned pointer in its
// key and compares it by address, not by characters.
const char* statusWord(const PanelView& view) {
    if (view.exiting) return "EXIT";
    if (hasOverrideText(view)) return view.overrideText;
    if (view.mode == kModeFreefall) return "FREE FALL";
    if (view.mode == kModeCatch || view.autoCatchArmed) return "AUTO CATCH";
    if (view.pullingOut) return "PULL OUT";
    if (view.helix) return "SPIRAL";
    if (view.spinning) return "SPIN";
    if (view.donut) return "DONUT";
    if (view.turning) return "TURN";
    if (view.drifting) return "DRIFT";
    // A flip whose direction is neither front nor back counts as a roll.
    if (view.maneuverPhase == kManeuverFlip) {
        if (view.flipDirection == kFlipFront) return "FRONT FLIP";
        if (view.flipDirection == kFlipBack) return "BACK FLIP";
        return "BARREL ROLL";
    }
    if (view.maneuverPhase == kManeuverRighting) return "SELF-RIGHTING";
    // A charge of 0 or more means that a jump is being charged; the last line of the function uses
    // the same test on the ground.
    if (view.mode == kModeHop) return view.charge < 0.0f ? "HOP" : "JUMP";
    if (view.inAir && view.mode == kModeGround) return "AIR";
    if (view.mode == kModeFlight) {
        if (view.diving) return "DIVE";
        if (view.holdHover) return "HOLD HOVER";
        return view.hoverHeld ? "HOVERING" : "FLYING";
    }
    if (view.mode == kModeLanding) return "LANDING";
    if (view.boosting) return "BOOST";
    return view.charge < 0.0f ? "READY" : "JUMP";
}

// Has its own priority order, which differs from that of statusWord. In free fall with the auto
// catch armed, for example, the word is "FREE FALL" while the colour is the orange of the catch.
TextColour accentColour(const PanelView& view) {
    auto accent = [](uint8_t r, uint8_t g, uint8_t b) { return TextColour{r, g, b, kAccentAlpha}; };
    if (view.chauffeur) return accent(60, 95, 170);
    if (view.kidsDrive) return accent(150, 95, 205);
    if (!view.armed) return accent(110, 110, 110);
    if (hasOverrideText(view)) return accent(30, 100, 210);
    if (view.autoCatchArmed || view.pullingOut) return accent(225, 105, 20);
    if (view.mode == kModeFreefall) return accent(210, 45, 45);
    if (view.mode == kModeCatch) return accent(225, 105, 20);
    if (view.mode == kModeLanding) return accent(40, 155, 80);
    if (view.spinning || view.helix || view.maneuverPhase == kManeuverFlip) return accent(195, 45, 175);
    if (view.maneuverPhase == kManeuverRighting) return accent(125, 75, 195);
    if (view.drifting || view.donut) return accent(215, 150, 0);
    if (view.mode == kModeFlight) return accent(0, 145, 210);
    if (view.mode == kModeHop || view.inAir) return accent(45, 120, 205);
    if (view.boosting) return accent(235, 115, 20);
    if (view.charge >= 0.0f) return accent(200, 140, 20);
    return accent(20, 155, 140);
}

PanelLayout panelLayoutFor(const HudState& hud, const Settings& settings, const PanelFrame& frame) {
    PanelLayout layout;
    layout.centreX = settings.hud.panelX;
    layout.bottom = settings.hud.panelBottom;
    layout.scale = settings.hud.panelScale;
    layout.charWidth = settings.hud.charWidth;
    // Falls back to 16:9 when the frame brings no usable aspect, including 0 and NaN.
    layout.aspect = frame.aspect > 0.5f ? frame.aspect : kDefaultAspect;
    layout.clearLeftH = settings.hud.panelClearLeftH;
    layout.compactBottom = settings.hud.compactBottom;
    layout.backgroundAlpha = settings.hud.panelAlpha;
    // Gives way to the game's messages as well as to the plug-in's own, whose clock panelStep
    // counts down before the layout is made.
    layout.messageActive = settings.hud.yieldToMessages && (frame.gameMessageShown || hud.messageSecondsLeft > 0.0f);
    // Even phases are on: 0.7 s / 0.3 is phase 2 and on, 0.4 s / 0.3 is phase 1 and off.
    layout.blinkOn = static_cast<int64_t>(hud.totalSeconds / kBlinkPeriodS) % 2 == 0;
    // Segments are the form for the overlay module; panelStyle switches this on before it builds
    // the list for the natives.
    layout.continuousBars = false;
    return layout;
}

// Rebuilds the whole list from nothing, so it can be called twice in a frame with different
// layouts. Sizes are multiples of the scale s, apart from the hairlines and thin accent edges, and
// y grows downwards.
void buildPanel(PanelList& list, const PanelLayout& layout, const PanelView& view, const Settings& settings) {
    // 1.
    clearPanelList(list);
    // 2.
    float s = layout.scale;
    float w;
    // The scale is held between 0.5 and 2, giving widths from 0.17 to 0.68 before the strip is
    // considered.
    if (s < 0.5f) {
        s = 0.5f;
        w = 0.17f;
    } else {
        s = s < 2.0f ? s : 2.0f;
        w = 0.34f * s;
    }
    // 3. Keep clear of the strip at the left edge.
    if (layout.clearLeftH > 0.0f && layout.aspect > 0.5f) {
        // The widest panel centred on centreX that stays right of the strip. With centre 0.5,
        // clearLeftH 0.6 and aspect 16:9 the strip ends at 0.3375, so k is 0.325; against a width
        // of 0.34 the scale drops to about 0.956.
        const float k = 2.0f * (layout.centreX - layout.clearLeftH / layout.aspect);
        // A strip that would leave a width of 0.1 or less is ignored, and the scale taken from k
        // is not set below 0.55.
        if (k > 0.1f && k < w) {
            s = k / 0.34f > 0.55f ? k / 0.34f : 0.55f;
            w = 0.34f * s;
        }
    }
    // 4.
    ControlHintList hints;
    float bottom;
    float h;
    if (layout.messageActive) {
        // While a message shows, only the bar row is kept. The smaller y is the higher position,
        // so the compact panel does not sit lower than the full one.
        bottom = layout.bottom < layout.compactBottom ? layout.bottom : layout.compactBottom;
        h = (0.007f + 0.036f + 0.002f) * s;
    } else {
        buildControlHints(view, settings, hints);
        bottom = layout.bottom;
        // Top margin, title row, bar row and bottom margin: 0.075 at scale 1, or 0.113 once the
        // controls row is added.
        h = (0.007f + 0.028f + 0.036f + 0.004f) * s;
        if (hints.count > 0) h += (0.034f + 0.004f) * s;
    }
    // The bottom edge is the fixed one, so a panel with more rows grows upwards.
    const float top = bottom - h;
    const float left = layout.centreX - w * 0.5f;
    const float right = layout.centreX + w * 0.5f;
    const float e = 0.005f * s;
    const Geometry g{s, layout.charWidth};
    const TextColour accent = accentColour(view);

    // 5. The frame, its corners notched.
    list.layer = kLayerBackground;
    // Limited before the cast to a byte, where 256 would wrap to 0 and make the background vanish.
    const int32_t alpha = layout.backgroundAlpha < 0 ? 0 : (layout.backgroundAlpha > 255 ? 255 : layout.backgroundAlpha);
    const TextColour background = {kBackgroundRgb[0], kBackgroundRgb[1], kBackgroundRgb[2], static_cast<uint8_t>(alpha)};
    // Three rectangles that meet without overlapping, since an overlap of translucent ones would
    // show darker. The squares of side e left open at the corners form the notches.
    addPanelRect(list, left, top + e, w, h - 2.0f * e, background);
    addPanelRect(list, left + e, top, w - 2.0f * e, e, background);
    addPanelRect(list, left + e, bottom - e, w - 2.0f * e, e, background);
    addPanelRect(list, left + e, top, w - 2.0f * e, 0.0008f, kHairline);
    addPanelRect(list, left + e, bottom - 0.0008f, w - 2.0f * e, 0.0008f, kHairline);
    addPanelRect(list, left, top + e, 0.0006f, h - 2.0f * e, kHairline);
    addPanelRect(list, right - 0.0006f, top + e, 0.0006f, h - 2.0f * e, kHairline);
    addPanelRect(list, left + e, top, 0.055f * s, 0.0016f, accent);
    addPanelRect(list, left, top + e, 0.0012f, 0.024f * s, accent);
    list.layer = kLayerContent;

    // 6. The title row.
    const float y0 = top + 0.007f * s;
    // With the title row left out, the bars move up into its place.
    float barRowTop = y0;
    if (!layout.messageActive) {
        const float ym = y0 + 0.013f * s;
        const char* title = "SKYVETTE";
        addPanelText(list, left + 0.01f * s, ym - kPanelTextHeightPerScale * 0.29f * s * 0.5f, title, 0.2f * s,
                     0.29f * s, kTitle, false);
        const char* status = panelStatus(view);
        // An empty status gets no coloured tag.
        if (status[0] != 0) {
            const float tagLeft = left + 0.01f * s + panelTextWidth(title, 0.2f * s, g.cw) + 0.01f * s;
            // The 0.016 is padding, 0.008 on either side of the centred text.
            const float tagW = panelTextWidth(status, 0.17f * s, g.cw) + 0.016f * s;
            addPanelRect(list, tagLeft, ym - 0.011f * s, tagW, 0.022f * s, accent);
            addPanelText(list, tagLeft + tagW * 0.5f, ym - kPanelTextHeightPerScale * 0.25f * s * 0.5f, status,
                         0.17f * s, 0.25f * s, kStatusText, true);
        }
        if (view.armed && !view.kidsDrive && !view.chauffeur) {
            const char* tag = "SYSTEMS ON";
            const float tagX = right - 0.01f * s - panelTextWidth(tag, 0.15f * s, g.cw);
            addPanelText(list, tagX, ym - kPanelTextHeightPerScale * 0.22f * s * 0.5f, tag, 0.15f * s, 0.22f * s,
                         kLabel, false);
            addPanelRect(list, tagX - 0.01f * s, ym - 0.0045f * s, 0.0055f * s, 0.0055f * s, kArmedDot);
        }
        barRowTop = y0 + 0.028f * s;
    }

    // 7. The bar row.
    const float m = w - 0.04f * s;
    // The thrust and downforce bars are dimmed while the systems are off, except under Kids Drive.
    const uint8_t barAlpha = view.armed || view.kidsDrive ? 255 : 140;
    float x = left + 0.01f * s;
    {
        const float gas = view.gas > 100.0f ? 100.0f : (view.gas > 0.0f ? view.gas : 0.0f);
        char value[24];
        TextBuilder text(value, sizeof value);
        if (view.refilling) {
            text.append("REFILL ");
        } else if (view.boosting) {
            text.append("BOOST ");
        }
        text.appendSigned(roundedForShow(gas)).append("%");
        const Bar bar{x, 0.4f * m, "THRUST", value, view.refilling ? kAmber : kTitle, gas / 100.0f, 12,
                      thrustColour(view, layout, barAlpha)};
        labelledBar(list, layout, g, barRowTop, bar);
        x += 0.4f * m + 0.01f * s;
    }
    {
        char value[24];
        TextBuilder text(value, sizeof value);
        text.append(wingWord(kWingWordsPanel, view.wingMode)).append(" ").appendSigned(roundedForShow(view.wingAngle));
        // At least 1 degree, so that the division below cannot hit zero. An angle of 30 with a
        // maximum of 40 fills 6 of the 8 segments.
        const float maxDeg = settings.wing.maxDeg > 1.0f ? settings.wing.maxDeg : 1.0f;
        const bool lit = view.armed || view.kidsDrive;
        const Bar bar{x, 0.3f * m, "WING", value, kTitle, view.wingAngle / maxDeg, 8,
                      lit ? TextColour{225, 232, 240, 255} : TextColour{150, 155, 160, 200}};
        labelledBar(list, layout, g, barRowTop, bar);
        x += 0.3f * m + 0.01f * s;
    }
    {
        const char* label = view.armed && !view.kidsDrive ? (view.crazyDownforce ? "DF CRAZY" : "DF NORMAL") : "DF";
        char value[24];
        TextBuilder text(value, sizeof value);
        // The same limit as in composePanelTextLines; a smaller value would round to 0.0 at one
        // decimal.
        if (view.downforceG > 0.05f) {
            text.append("+").appendReal(view.downforceG, 1).append("G");
        } else {
            text.append("0G");
        }
        float maxG = settings.downforce.maxG;
        // The full scale follows the configured mode, not the view's current state, and the crazy
        // maximum counts only when it is the larger one.
        if (settings.downforce.mode == kDownforceCrazy && settings.downforce.crazyMaxG > maxG) {
            maxG = settings.downforce.crazyMaxG;
        }
        const float scaleG = maxG > 0.1f ? maxG : 0.1f;
        const TextColour colour = view.crazyDownforce ? TextColour{255, 70, 140, barAlpha}
                                                      : TextColour{150, 125, 255, barAlpha};
        const Bar bar{x, 0.3f * m, label, value, kTitle, view.downforceG / scaleG, 8, colour};
        labelledBar(list, layout, g, barRowTop, bar);
    }

    // 8. The controls row.
    if (!layout.messageActive && hints.count > 0) {
        controlsRow(list, layout, s, left, w, barRowTop + 0.036f * s, view, hints);
    }
}

void drawPanelList(NativeAccess& natives, const PanelList& list, int32_t font, bool opaque) {
    // The rectangles layer by layer from the back, then the texts with the
    // controls row first; each layer keeps the list's order. One pass sorts
    // the primitives into those six runs.
    constexpr uint32_t kRuns = 6;
    // Runs 0 to 2 hold the rectangles, indexed by layer; runs 3 to 5 hold the texts, in the order
    // given by the table below.
    constexpr uint32_t kFirstTextRun = 3;
    constexpr uint8_t kTextRunOfLayer[] = {4, 3, 5};  // background, controls, content
    // Each run has room for the whole list, so no mix of kinds and layers can overflow one. The
    // positions are kept in bytes, which limits kPanelMaxPrimitives to 256.
    uint8_t runs[kRuns][kPanelMaxPrimitives];
    uint32_t runLength[kRuns] = {};
    const uint32_t count = list.count < kPanelMaxPrimitives ? list.count : kPanelMaxPrimitives;
    for (uint32_t i = 0; i < count; ++i) {
        const PanelPrimitive& p = list.items[i];
        // Also keeps the layer within kTextRunOfLayer before it is used as an index.
        if (p.layer > kLayerContent) continue;
        // kRuns stands for no run; a primitive of an unknown kind keeps it and is skipped.
        uint32_t run = kRuns;
        if (p.kind == kPanelRect) run = p.layer;
        if (p.kind == kPanelText) run = kTextRunOfLayer[p.layer];
        if (run < kRuns) runs[run][runLength[run]++] = static_cast<uint8_t>(i);
    }
    // Checked once for the rectangles as a whole; without the native the texts are still drawn.
    if (isNativeResolved(natives, MainNative::DRAW_RECT)) {
        for (uint32_t run = 0; run < kFirstTextRun; ++run) {
            for (uint32_t k = 0; k < runLength[run]; ++k) {
                const PanelPrimitive& p = list.items[runs[run][k]];
                const TextColour c = opaque ? opaqueOverBackground(p.colour) : p.colour;
                callNative<MainNative::DRAW_RECT>(natives, p.x, p.y, p.w, p.h, int32_t{c.red}, int32_t{c.green},
                                                  int32_t{c.blue}, int32_t{c.alpha});
            }
        }
    }
    for (uint32_t run = kFirstTextRun; run < kRuns; ++run) {
        for (uint32_t k = 0; k < runLength[run]; ++k) {
            const PanelPrimitive& p = list.items[runs[run][k]];
            drawText(natives, p.x, p.y, p.text, TextStyle{p.scaleX, p.scaleY, font, p.colour, p.centred != 0});
        }
    }
}

// Fills the three text lines in HudState but draws nothing. Values are rounded into the key before
// the comparison, so changes too small to be seen do not cause a rewrite.
void composePanelTextLines(HudState& hud, const PanelView& view, const Settings& settings) {
    const float gas = view.gas < 100.0f ? view.gas : 100.0f;
    // What the lines show; written again only when it changed.
    PanelTextKey key;
    // The stored key starts out invalid, so the first comparison fails and the lines are written.
    key.valid = true;
    key.chauffeur = view.chauffeur;
    key.kidsDrive = view.kidsDrive;
    key.armed = view.armed;
    key.landingAfterDisarm = view.landingAfterDisarm;
    key.statusWord = view.armed && !view.chauffeur && !view.kidsDrive ? statusWord(view) : nullptr;
    // Gas 47 gives 4.7 and so 5 cells. The cells use the value capped at 100, while the percentage
    // beside them uses the view's own.
    key.cells = view.gas < 0.0f ? 0 : roundedForShow(gas / 10.0f);
    key.gas = roundedForShow(view.gas);
    key.refilling = view.refilling;
    key.wingWord = wingWord(kWingWordsText, view.wingMode);
    key.wingAngle = roundedForShow(view.wingAngle);
    key.crazyDownforce = view.crazyDownforce;
    key.downforceShown = view.downforceG > 0.05f;
    // As the real writer rounds it for one decimal.
    key.downforceTenths =
        key.downforceShown ? static_cast<int64_t>(static_cast<double>(view.downforceG) * 10.0 + 0.5) : 0;
    if (!(key == hud.textLinesKey)) {
        hud.textLinesKey = key;
        // Line 1.
        TextBuilder line1 = hud.textLines[0].builder();
        line1.append("SKYVETTE   ");
        if (view.chauffeur) {
            line1.append("CHAUFFEUR DRIVING");
        } else if (view.kidsDrive) {
            line1.append(view.armed ? "KIDS DRIVE: ASSISTED FLIGHT" : "KIDS DRIVE: SYSTEMS OFF");
        } else if (view.armed) {
            line1.append("SYSTEMS ON   ").append(key.statusWord);
        } else {
            line1.append(view.landingAfterDisarm ? "SYSTEMS OFF   LANDING" : "SYSTEMS OFF");
        }
        // Line 2.
        TextBuilder line2 = hud.textLines[1].builder();
        line2.append("THRUST [");
        for (int32_t i = 0; i < kTextCells; ++i) line2.appendChar(i < key.cells ? '#' : '.');
        line2.append("] ").appendSigned(key.gas).append("%");
        if (view.refilling) line2.append(" REFILLING");
        line2.append("   WING ").append(key.wingWord).append(" ");
        line2.appendSigned(key.wingAngle);
        bool dfWritten = false;
        // "DF" appears once: with the mode while armed, as in "DF CRAZY +1.3G", or under Kids
        // Drive just before a value, as in "DF +1.3G".
        if (view.armed && !view.kidsDrive) {
            line2.append("   DF").append(" ").append(view.crazyDownforce ? "CRAZY" : "NORMAL");
            dfWritten = true;
        }
        if (key.downforceShown) {
            if (!dfWritten) line2.append("   DF");
            line2.append(" +").appendReal(view.downforceG, 1).append("G");
        }
    }
    // Line 3, from the hints when they changed.
    ControlHintList hints;
    buildControlHints(view, settings, hints);
    if (!hud.controlsLineWritten || !sameControlHints(hints, hud.controlsLineHints)) {
        hud.controlsLineHints = hints;
        hud.controlsLineWritten = true;
        composeControlsLine(hints, hud.controlsLine.data, kControlsLineBytes);
    }
}

void withdrawOverlay(HudState& hud, NativeAccess& natives) {
    // Does nothing unless the module holds a frame, so callers can use it on any path without
    // sending empty frames repeatedly.
    if (!hud.overlayHoldsFrame) return;
    hud.overlayHoldsFrame = false;
    clearOverlayFrame(hud.overlay);
    if (overlayPresent(natives)) natives.setOverlay(&hud.overlay);
}

// Runs the clocks first, as the layout reads them, then draws at most one form of the display.
// Paths that do not use the overlay withdraw its frame.
void panelStep(HudState& hud, NativeAccess& natives, const Settings& settings, const PanelView& view,
               const PanelFrame& frame) {
    // 1. The HUD clocks.
    hud.messageSecondsLeft = hud.messageSecondsLeft > frame.dt ? hud.messageSecondsLeft - frame.dt : 0.0f;
    hud.totalSeconds += frame.dt;
    // 2.
    if (!frame.hudAvailable) {
        withdrawOverlay(hud, natives);
        // The hint's time goes on running while the HUD cannot draw, so it can expire unseen.
        hintUpkeep(hud, natives, settings, frame.dt, false);
        return;
    }
    if (!settings.hud.show) {
        // 3.
        withdrawOverlay(hud, natives);
    } else if (settings.hud.style == kHudStylePanel && (frame.panelAvailable || overlayPresent(natives))) {
        // 4.
        panelStyle(hud, natives, settings, view, frame);
    } else {
        // 5.
        withdrawOverlay(hud, natives);
        drawTextStyle(hud, natives, settings, view);
    }
    // 6.
    hintUpkeep(hud, natives, settings, frame.dt, true);
}
