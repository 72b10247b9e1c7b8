// The systems panel: the primitive list for a few states, checked by shape
// (every primitive on the screen, the exact texts, bars as long as their
// values), the overlay record, the TEXT style's lines and the panel step's
// choice between the overlay module, the self-drawn box and the TEXT lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/vehicle_frame.h"
#include "hud/controls_line.h"
#include "hud/overlay_frame.h"
#include "hud/panel.h"
#include "hud/panel_frame.h"
#include "input/control_state.h"
#include "unit/hud/fake_hud_game.h"

namespace {

using hud_test::HudFixture;

// Baseline view that the cases below alter one field at a time. A charge of -1 stands for "no jump
// being charged"; a value such as 0.4 would turn the status word into JUMP.
PanelView armedOnGround() {
    PanelView v;
    v.armed = true;
    v.gas = 100.0f;
    v.charge = -1.0f;
    v.crazyDownforce = false;
    return v;
}

// Pins the settings that the exact texts depend on, such as DF NORMAL and the entries of the
// controls row. The remaining fields keep their defaults, so tests read them back from s instead
// of repeating their values.
Settings panelSettings() {
    Settings s;
    s.hud.style = kHudStylePanel;
    s.downforce.mode = kDownforceNormal;
    s.pad.aerial = 0;
    s.spin.enabled = false;
    s.hop.catchHover = false;
    return s;
}

// Builds the layout through the real panelLayoutFor with a fresh HudState, so no message is
// active, at 16:9. continuousBars is overwritten afterwards because it has to win over whatever
// panelLayoutFor picked; tests use it to choose between segmented and continuous bars.
PanelLayout layoutFor(const Settings& s, bool continuous = false) {
    HudState hud;
    PanelFrame frame;
    frame.aspect = 16.0f / 9.0f;
    PanelLayout layout = panelLayoutFor(hud, s, frame);
    layout.continuousBars = continuous;
    return layout;
}

// Keeps the order of the list, so comparing the result with a vector checks the sequence of the
// texts as well as their wording.
std::vector<std::string> texts(const PanelList& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i].kind == kPanelText) out.emplace_back(list.items[i].text);
    return out;
}

// Compares whole strings: "DF" is not found in a list that holds just "DF NORMAL".
bool hasText(const PanelList& list, const char* text) {
    for (const std::string& t : texts(list))
        if (t == text) return true;
    return false;
}

// Returns the first match in list order. WING occurs twice, as a bar label and as an action of the
// controls row; the label comes first, so measureBar gets the right one. The pointer goes into
// list.items and describes the old panel no longer once the list is rebuilt, so read it before the
// next buildPanel.
const PanelPrimitive* findText(const PanelList& list, const char* text) {
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i].kind == kPanelText && std::strcmp(list.items[i].text, text) == 0) return &list.items[i];
    return nullptr;
}

// Every primitive lies on the screen; texts by their estimated extent.
void expectOnScreen(const PanelList& list, float charWidth, const char* state) {
    // The two kinds are anchored differently: x and y are the centre of a rectangle, but for a
    // text y is the top edge and x is the left edge, or the middle when centred is set. Mixing
    // them up would shift the checked extent by half a width.
    for (uint32_t i = 0; i < list.count; ++i) {
        const PanelPrimitive& p = list.items[i];
        float left, right, top, bottom;
        if (p.kind == kPanelRect) {
            left = p.x - p.w / 2;
            right = p.x + p.w / 2;
            top = p.y - p.h / 2;
            bottom = p.y + p.h / 2;
        } else {
            // Text has no stored width here, so it is estimated from the string, its horizontal
            // scale and charWidth. The result is only as exact as that estimate.
            const float w = panelTextWidth(p.text, p.scaleX, charWidth);
            left = p.centred ? p.x - w / 2 : p.x;
            right = left + w;
            top = p.y;
            bottom = p.y + kPanelTextHeightPerScale * p.scaleY;
        }
        EXPECT_GE(left, 0.0f) << state << " primitive " << i;
        EXPECT_LE(right, 1.0f) << state << " primitive " << i;
        EXPECT_GE(top, 0.0f) << state << " primitive " << i;
        EXPECT_LE(bottom, 1.0f) << state << " primitive " << i;
    }
}

// The bar below a label: the rectangles of the content layer in the bar's
// row, between the label's x and the next bar. Filled share = filled width
// over the whole bar's width (segments and gaps left out).
struct BarMeasure {
    float total = 0.0f;   // width of the bar's cells (or its background)
    float filled = 0.0f;  // width drawn in the bar colour
    bool continuous = false;
};

// Sums rectangle widths to recover the share a bar shows, for both ways of drawing it. widthOfBar
// must be the full width of the bar, since it limits the search to the right and also tells a
// continuous background from a single cell. barColour has to be the exact colour expected,
// otherwise filled stays 0.
BarMeasure measureBar(const PanelList& list, const char* label, float widthOfBar, TextColour barColour) {
    const PanelPrimitive* l = findText(list, label);
    BarMeasure m;
    // A missing label leaves total and filled at 0. Dividing them then gives NaN, which fails
    // EXPECT_NEAR, so a lost label cannot pass as an empty bar.
    if (l == nullptr) return m;
    for (uint32_t i = 0; i < list.count; ++i) {
        const PanelPrimitive& p = list.items[i];
        if (p.kind != kPanelRect || p.layer != kLayerContent) continue;
        const float left = p.x - p.w / 2;
        // The row reaches from the label's top edge 0.05 downwards and is tested against the
        // rectangle's centre. The 1e-5 allows for rounding when the left edge is worked out from
        // centre and width; without it the first cell could drop out.
        if (p.y < l->y || p.y > l->y + 0.05f || left < l->x - 1e-5f || left > l->x + widthOfBar) continue;
        // Alpha is left out of this comparison so that a partly filled cell with another alpha
        // still counts as filled. The alpha decides further down whether the cell also adds to the
        // total.
        const bool barColoured = p.colour.red == barColour.red && p.colour.green == barColour.green &&
                                 p.colour.blue == barColour.blue;
        if (barColoured) m.filled += p.w;
        // A background cell or a whole filled cell counts to the total; a
        // partial fill lies on a background cell.
        const bool background = p.colour.red == 255 && p.colour.green == 255 && p.colour.blue == 255 && p.colour.alpha == 37;
        const bool whole = barColoured && p.colour.alpha == barColour.alpha;
        if (background && p.w > 0.9f * widthOfBar) {
            // Assigned, not added: if a fill was met before its background, its width is dropped
            // from the total again. Once continuous is set, later fills no longer add to the total
            // either. A background of 0.12 with a fill of 0.09 thus gives 0.75.
            m.total = p.w;  // a continuous bar: one background under its fill
            m.continuous = true;
        } else if (!m.continuous && (background || whole)) {
            // Segmented bars: empty cells and fully filled cells make up the total. For example,
            // three whole cells and one empty cell of equal width give 3/4.
            m.total += p.w;
        }
    }
    return m;
}

TEST(PanelList, ArmedOnTheGround) {
    const Settings s = panelSettings();
    PanelList list;
    buildPanel(list, layoutFor(s), armedOnGround(), s);
    expectOnScreen(list, s.hud.charWidth, "armed on the ground");
    const std::vector<std::string> expected = {
        "SKYVETTE", "READY", "SYSTEMS ON", "THRUST", "100%", "WING", "AUTO 0", "DF NORMAL", "0G",
        "E", "HOP", "E", "E", "FLY", "SPACE", "DRIFT", "U", "WING"};
    // The sequence is part of the check: the header comes first, then the bars with their values,
    // and the key caps with their actions last.
    EXPECT_EQ(texts(list), expected);
    // The status tag sits on its accent rectangle, centred.
    const PanelPrimitive* status = findText(list, "READY");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->centred, 1);
    // The controls row is its own layer, inside the box and centred on PanelX.
    float rowLeft = 1.0f, rowRight = 0.0f;
    // Starts with an inverted range (1 to 0) and widens it with each rectangle of the controls
    // layer. Rectangles lower than 0.01 are skipped, so thin strips do not affect the measured
    // row.
    for (uint32_t i = 0; i < list.count; ++i) {
        const PanelPrimitive& p = list.items[i];
        if (p.layer != kLayerControls || p.kind != kPanelRect || p.h < 0.01f) continue;  // the caps
        rowLeft = std::min(rowLeft, p.x - p.w / 2);
        rowRight = std::max(rowRight, p.x + p.w / 2);
    }
    // 0.17 is half of the box width 0.34, so the box spans 0.33 to 0.67 around the centre 0.5.
    EXPECT_GT(rowLeft, 0.5f - 0.17f);
    EXPECT_LT(rowRight, 0.5f + 0.17f);
    // The box ends at PanelBottom.
    float lowest = 0.0f;
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i].layer == kLayerBackground) lowest = std::max(lowest, list.items[i].y + list.items[i].h / 2);
    EXPECT_NEAR(lowest, s.hud.panelBottom, 1e-5f);
}

TEST(PanelList, HoveringWithTheWingOpen) {
    const Settings s = panelSettings();
    PanelView v = armedOnGround();
    v.mode = kModeFlight;
    v.inAir = true;
    v.hoverHeld = true;
    v.wingAngle = 0.5f * s.wing.maxDeg;  // half open
    v.gas = 75.0f;
    // Both drawing styles have to show the same shares, so the same view is built once with cells
    // and once with a plain bar.
    for (const bool continuous : {false, true}) {
        PanelList list;
        buildPanel(list, layoutFor(s, continuous), v, s);
        expectOnScreen(list, s.hud.charWidth, "hovering");
        EXPECT_TRUE(hasText(list, "HOVERING"));
        EXPECT_TRUE(hasText(list, "75%"));
        EXPECT_TRUE(hasText(list, "AUTO 18"));  // 17.5 degrees shown rounded
        // The width inside the box: 0.34 less 0.04 leaves 0.30. The wing bar takes 0.3 of it
        // (0.09) and the thrust bar 0.4 (0.12); these products are what measureBar needs as
        // widthOfBar.
        const float m = 0.34f - 0.04f;
        const BarMeasure wing = measureBar(list, "WING", 0.3f * m, {225, 232, 240, 255});
        // Stops here if no bar was found, before the division below.
        ASSERT_GT(wing.total, 0.0f);
        EXPECT_NEAR(wing.filled / wing.total, 0.5f, 0.01f) << continuous;
        const BarMeasure thrust = measureBar(list, "THRUST", 0.4f * m, {110, 225, 255, 255});
        ASSERT_GT(thrust.total, 0.0f);
        EXPECT_NEAR(thrust.filled / thrust.total, 0.75f, 0.01f) << continuous;
    }
}

TEST(PanelList, LowGasAndRefilling) {
    const Settings s = panelSettings();
    PanelView v = armedOnGround();
    v.gas = 20.0f;
    PanelList list;
    buildPanel(list, layoutFor(s), v, s);
    EXPECT_TRUE(hasText(list, "20%"));
    // At 20 the bar has changed from the cyan of the hovering test to red. Since measureBar
    // matches the exact colour, this checks the low-gas colour and the length together.
    const BarMeasure low = measureBar(list, "THRUST", 0.4f * 0.3f, {255, 95, 85, 255});
    EXPECT_NEAR(low.filled / low.total, 0.2f, 0.01f);

    // Refilling at 24.9: the value in amber, the bar blinking between two ambers.
    v.gas = 24.9f;
    v.refilling = true;
    PanelLayout layout = layoutFor(s);
    // blinkOn is set by hand to reach both phases without running a clock. The length must stay
    // the same in both; only the colour changes.
    for (const bool blink : {true, false}) {
        layout.blinkOn = blink;
        buildPanel(list, layout, v, s);
        // The text is rounded, the bar is not: 24.9 reads as 25% while the fill is checked against
        // 0.249.
        const PanelPrimitive* value = findText(list, "REFILL 25%");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->colour.red, 255);
        EXPECT_EQ(value->colour.green, 190);
        const TextColour bar = blink ? TextColour{255, 190, 60, 255} : TextColour{150, 105, 30, 255};
        const BarMeasure m = measureBar(list, "THRUST", 0.4f * 0.3f, bar);
        EXPECT_NEAR(m.filled / m.total, 0.249f, 0.01f) << blink;
    }
}

TEST(PanelList, DownforceBar) {
    Settings s = panelSettings();
    PanelView v = armedOnGround();
    v.downforceG = 1.4f;
    PanelList list;
    buildPanel(list, layoutFor(s, true), v, s);
    EXPECT_TRUE(hasText(list, "DF NORMAL"));
    EXPECT_TRUE(hasText(list, "+1.4G"));
    const BarMeasure normal = measureBar(list, "DF NORMAL", 0.3f * 0.3f, {150, 125, 255, 255});
    // The limit is read from the settings, so the expected share follows a changed default of
    // maxG.
    EXPECT_NEAR(normal.filled / normal.total, 1.4f / s.downforce.maxG, 0.01f);

    // CRAZY measures against the larger of the two limits.
    s.downforce.mode = kDownforceCrazy;
    s.downforce.maxG = 2.0f;
    s.downforce.crazyMaxG = 5.6f;
    v.crazyDownforce = true;
    v.downforceG = 2.8f;
    buildPanel(list, layoutFor(s, true), v, s);
    EXPECT_TRUE(hasText(list, "DF CRAZY"));
    const BarMeasure crazy = measureBar(list, "DF CRAZY", 0.3f * 0.3f, {255, 70, 140, 255});
    // The larger limit is 5.6, so 2.8 fills half. Measured against maxG = 2.0 the share would be
    // 1.4, beyond the end of the bar.
    EXPECT_NEAR(crazy.filled / crazy.total, 0.5f, 0.01f);

    // Disarmed: a plain label, dimmed.
    v.armed = false;
    v.downforceG = 0.0f;
    // The same list is used again: buildPanel starts it over. Leftovers of the armed panel would
    // put the header's SYSTEMS ON first and break the layer check below.
    buildPanel(list, layoutFor(s, true), v, s);
    EXPECT_TRUE(hasText(list, "DF"));
    EXPECT_TRUE(hasText(list, "0G"));
    EXPECT_TRUE(hasText(list, "SYSTEMS OFF"));
    const PanelPrimitive* on = findText(list, "SYSTEMS ON");  // only the controls row's action now
    ASSERT_NE(on, nullptr);
    // The row names what the key will do, so SYSTEMS ON appears there while the header says
    // SYSTEMS OFF. The layer tells the two uses apart.
    EXPECT_EQ(on->layer, kLayerControls);
}

TEST(PanelList, CompactWhileAMessageShows) {
    const Settings s = panelSettings();
    PanelLayout layout = layoutFor(s);
    // Set directly on the layout; the path from the message clock to this flag is covered by
    // YieldsToAMessage.
    layout.messageActive = true;
    PanelList list;
    buildPanel(list, layout, armedOnGround(), s);
    EXPECT_FALSE(hasText(list, "SKYVETTE"));
    EXPECT_FALSE(hasText(list, "HOP"));
    float top = 1.0f, bottom = 0.0f;
    for (uint32_t i = 0; i < list.count; ++i) {
        const PanelPrimitive& p = list.items[i];
        if (p.layer != kLayerBackground) continue;
        // Takes the hull of the background rectangles, so the check holds however many pieces the
        // background is made of.
        top = std::min(top, p.y - p.h / 2);
        bottom = std::max(bottom, p.y + p.h / 2);
    }
    EXPECT_NEAR(bottom, s.hud.compactBottom, 1e-5f);
    EXPECT_NEAR(bottom - top, 0.045f, 1e-5f);
}

TEST(PanelList, ClearsTheLeftStripAtFourThree) {
    const Settings s = panelSettings();
    PanelLayout layout = layoutFor(s);
    PanelList list;
    buildPanel(list, layout, armedOnGround(), s);
    // Copied out as a number, because the list is rebuilt below and a kept pointer would then read
    // the new panel.
    const float wide = findText(list, "SKYVETTE")->scaleX;
    EXPECT_NEAR(wide, 0.2f, 1e-6f);  // 16:9 keeps scale 1
    layout.aspect = 4.0f / 3.0f;
    buildPanel(list, layout, armedOnGround(), s);
    // The title's scale stands for the scale of the whole panel: 0.2 at 16:9 shrinks to 0.2 * 0.55
    // = 0.11 at 4:3.
    EXPECT_NEAR(findText(list, "SKYVETTE")->scaleX, 0.2f * 0.55f, 1e-6f);
    expectOnScreen(list, s.hud.charWidth, "4:3");
}

TEST(PanelList, LongControlsRowShrinksThenDropsEntries) {
    Settings s = panelSettings();
    // Squeezes the row from two sides: the box gets narrower (0.34 * 0.6 = 0.204) while a larger
    // charWidth makes the estimated texts wider. Flight mode supplies the row that ends in DROP.
    s.hud.panelScale = 0.6f;
    s.hud.panelClearLeftH = 0.0f;
    s.hud.charWidth = 2.0f;
    PanelView v = armedOnGround();
    v.mode = kModeFlight;
    v.inAir = true;
    PanelList list;
    buildPanel(list, layoutFor(s), v, s);
    expectOnScreen(list, s.hud.charWidth, "narrow");
    // The row stays inside the box.
    const float w = 0.34f * 0.6f;
    for (uint32_t i = 0; i < list.count; ++i) {
        const PanelPrimitive& p = list.items[i];
        if (p.layer != kLayerControls) continue;
        // Brings both kinds to a left edge and a width, so one pair of checks serves for caps and
        // texts. With w = 0.204 the allowed range is 0.398 to 0.602, plus a small allowance on the
        // right for rounding.
        const float tw = p.kind == kPanelText ? panelTextWidth(p.text, p.scaleX, s.hud.charWidth) : p.w;
        const float left = p.kind == kPanelText ? (p.centred ? p.x - tw / 2 : p.x) : p.x - p.w / 2;
        EXPECT_GE(left, 0.5f - w / 2) << i;
        EXPECT_LE(left + tw, 0.5f + w / 2 + 1e-4f) << i;
    }
    // The first entry is kept, the last ones go.
    EXPECT_TRUE(hasText(list, "UP/DOWN"));
    EXPECT_FALSE(hasText(list, "DROP"));
}

// The entries of the controls row that the panel drew, by their action texts.
std::vector<std::string> rowActions(const PanelList& list, const ControlHintList& hints) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < hints.count; ++i)
        if (hasText(list, hints.entries[i].action)) out.emplace_back(hints.entries[i].action);
    return out;
}

TEST(PanelList, AtTheDefaultScaleTheFlightRowKeepsItsWayDown) {
    struct Case {
        const char* name;
        bool pad;
        bool switchPlatform;
    };
    const Case cases[] = {{"keyboard", false, false}, {"pad", true, false}, {"Switch", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deliberately not panelSettings(): the claim is about the default settings, so nothing
        // but the style is set. A changed default that makes the row too long shows up here.
        Settings s;
        s.hud.style = kHudStylePanel;
        PanelView v = armedOnGround();
        v.mode = kModeFlight;
        v.inAir = true;
        v.padPrompts = c.pad;
        v.switchPlatform = c.switchPlatform;
        ControlHintList hints;
        buildControlHints(v, s, hints);
        // Without this, an empty hint list would compare equal to an empty row and the test would
        // prove nothing.
        ASSERT_GE(hints.count, 1);
        PanelList list;
        buildPanel(list, layoutFor(s), v, s);
        std::vector<std::string> all;
        for (int32_t i = 0; i < hints.count; ++i) all.emplace_back(hints.entries[i].action);
        EXPECT_EQ(rowActions(list, hints), all) << "every entry fits, the drop included";
        EXPECT_TRUE(hasText(list, "DROP"));
        expectOnScreen(list, s.hud.charWidth, c.name);
    }
}

TEST(PanelList, RefusesWhatCannotBeDrawnAndStopsAt128) {
    PanelList list;
    // Refused are a width of zero, an alpha of zero, a NaN coordinate or size and, below, an empty
    // text. The caller learns of it from the return value.
    EXPECT_FALSE(addPanelRect(list, 0, 0, 0.0f, 0.1f, {1, 1, 1, 255}));
    EXPECT_FALSE(addPanelRect(list, 0, 0, 0.1f, 0.1f, {1, 1, 1, 0}));
    EXPECT_FALSE(addPanelRect(list, 0, 0, NAN, 0.1f, {1, 1, 1, 255}));
    EXPECT_FALSE(addPanelText(list, 0, 0, "", 1, 1, {1, 1, 1, 255}, false));
    // 200 attempts against a full list: the surplus is turned away and count stops at the limit,
    // so items is not written past its end.
    for (int i = 0; i < 200; ++i) addPanelRect(list, 0, 0, 0.1f, 0.1f, {1, 1, 1, 255});
    EXPECT_EQ(list.count, kPanelMaxPrimitives);
    // The pool refuses what does not fit instead of cutting it.
    char big[400];
    std::memset(big, 'x', sizeof big - 1);
    big[sizeof big - 1] = 0;
    // big holds 399 characters and the terminator. The pool has room for one such text but not for
    // two, so the second call returns null and its caller must be ready for that.
    EXPECT_NE(poolPanelText(list, big), nullptr);
    EXPECT_EQ(poolPanelText(list, big), nullptr);
}

TEST(OverlayFrame, RecordLayout) {
    PanelList list;
    clearPanelList(list);
    addPanelRect(list, 0.1f, 0.2f, 0.3f, 0.04f, {8, 12, 18, 150});
    addPanelText(list, 0.5f, 0.6f, "A VERY LONG TEXT THAT GOES ON AND ON", 0.2f, 0.3f, {255, 190, 60, 255}, true);
    OverlayFrame frame;
    convertToOverlay(list, 1.5f, frame);
    // The size is fixed by the record: 8 bytes of header and 128 items of 56 bytes, 8 + 7168 =
    // 7176. The overlay reads these bytes directly, so a field that is added or moved breaks the
    // agreement with it.
    EXPECT_EQ(frame.size, 7176u);
    EXPECT_EQ(frame.count, 2u);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&frame);
    EXPECT_EQ(bytes[8], 1);  // rectangle
    // Packed as alpha, red, green, blue from the highest byte down: 150, 8, 12, 18 become 96 08 0C
    // 12.
    EXPECT_EQ(frame.items[0].colour, 0x96080C12u);
    // The list keeps the centre of a rectangle (0.1 + 0.3 / 2 = 0.25), the record its left and top
    // edges, so the conversion has to take half the size off again.
    EXPECT_NEAR(frame.items[0].x, 0.1f, 1e-6f);  // left edge
    EXPECT_NEAR(frame.items[0].y, 0.2f, 1e-6f);  // top edge
    EXPECT_EQ(frame.items[0].text[0], 0);
    EXPECT_EQ(bytes[8 + 56], 2);      // text
    EXPECT_EQ(bytes[8 + 56 + 1], 1);  // centred
    EXPECT_EQ(frame.items[1].colour, 0xFFFFBE3Cu);
    EXPECT_STREQ(frame.items[1].text, "A VERY LONG TEXT THAT GOES ON A");  // 31 characters
    // The width is that of the full text, not of the 31 characters that fit the record, so the
    // measuring must use the uncut string. The factor 1.5 is the charWidth handed to
    // convertToOverlay.
    EXPECT_NEAR(frame.items[1].w, panelTextUnits("A VERY LONG TEXT THAT GOES ON AND ON") * 0.039f * 0.2f * 1.5f, 1e-6f);
    EXPECT_NEAR(frame.items[1].h, 0.055f * 0.3f, 1e-6f);
}

TEST(PanelWords, StatusWordAndAccent) {
    struct Case {
        const char* name;
        void (*set)(PanelView&);
        const char* word;
    };
    // The cases with two conditions pin the priority: exiting beats the override text, the
    // override beats the mode, and free fall beats a drift. Reordering the tests inside statusWord
    // would show here. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const Case cases[] = {
        {"ready", [](PanelView&) {}, "READY"},
        {"charging", [](PanelView& v) { v.charge = 0.4f; }, "JUMP"},
        {"hop", [](PanelView& v) { v.mode = kModeHop; }, "HOP"},
        {"flying", [](PanelView& v) { v.mode = kModeFlight; }, "FLYING"},
        {"dive", [](PanelView& v) { v.mode = kModeFlight; v.diving = true; }, "DIVE"},
        {"free fall beats a drift", [](PanelView& v) { v.mode = kModeFreefall; v.drifting = true; }, "FREE FALL"},
        {"back flip", [](PanelView& v) { v.maneuverPhase = kManeuverFlip; v.flipDirection = kFlipBack; }, "BACK FLIP"},
        {"roll", [](PanelView& v) { v.maneuverPhase = kManeuverFlip; v.flipDirection = kFlipRollLeft; }, "BARREL ROLL"},
        {"righting", [](PanelView& v) { v.maneuverPhase = kManeuverRighting; }, "SELF-RIGHTING"},
        {"override", [](PanelView& v) { v.overrideText = "WALL RIDE"; v.mode = kModeFreefall; }, "WALL RIDE"},
        {"exit beats all", [](PanelView& v) { v.exiting = true; v.overrideText = "WALL RIDE"; }, "EXIT"},
    };
    for (const Case& c : cases) {
        // A fresh view for each case, so that no flag carries over from the one before.
        PanelView v = armedOnGround();
        c.set(v);
        EXPECT_STREQ(statusWord(v), c.word) << c.name;
    }
    PanelView v = armedOnGround();
    EXPECT_EQ(accentColour(v).green, 155);
    v.armed = false;
    EXPECT_EQ(accentColour(v).red, 110);
    EXPECT_EQ(accentColour(v).alpha, 235);
}

// Runs panelStep against the recorded game calls. The hud state lives as long as one test, so
// several steps in a row see what the earlier ones left behind.
class PanelStep : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        // The address of DRAW_RECT is entered here, after the base SetUp, so that the self-drawn
        // box has a function to call and its calls are recorded.
        const uint32_t index = static_cast<uint32_t>(MainNative::DRAW_RECT);
        natives.main.addresses[index] = reinterpret_cast<void*>(tick_test::kMainNativeFunctions[index]);
        settings = panelSettings();
        frame.dt = 1.0f / 60.0f;
        frame.hudAvailable = true;
        frame.panelAvailable = true;
        frame.aspect = 16.0f / 9.0f;
        // The overlay's answer and frames are static and outlive a single test, so they are reset
        // here; otherwise the counts would depend on the order in which the tests run.
        gOverlayAnswer = 0;
        gOverlayFrames.clear();
    }
    std::vector<std::string> displayed() const {
        std::vector<std::string> out;
        // The text shown is the second string of the recorded call; a call with fewer strings
        // yields an empty entry, so the number of lines stays right.
        for (const hud_test::Call& c : game.callsTo(MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING))
            out.push_back(c.texts.size() > 1 ? c.texts[1] : "");
        return out;
    }
    // Static because setOverlay takes a plain function pointer, which cannot carry the fixture;
    // that is why the answer and the log are static too. It notes the number of primitives, where
    // 0 means an empty frame. An answer of 1 accepts the frame, 0 declines it.
    static int32_t takeOverlay(const OverlayFrame* f) {
        gOverlayFrames.push_back(f->count);
        return gOverlayAnswer;
    }
    PanelFrame frame;
    static inline int32_t gOverlayAnswer = 0;
    static inline std::vector<uint32_t> gOverlayFrames;
};

TEST_F(PanelStep, TextStyleLines) {
    settings.hud.style = kHudStyleText;
    PanelView v = armedOnGround();
    v.mode = kModeFlight;
    v.inAir = true;
    v.gas = 57.4f;
    v.wingAngle = 12.6f;
    v.downforceG = 0.3f;
    panelStep(hud, natives, settings, v, frame);
    const std::vector<std::string> expected = {
        "SKYVETTE   SYSTEMS ON   FLYING",
        "THRUST [######....] 57%   WING AUTO 13   DF NORMAL +0.3G",
        "W / S UP/DOWN   HOLD Q ROTATE   Q Q TRICK   E E DROP"};
    // The numbers are rounded: 57.4 gives 57% and six of ten marks, and 12.6 gives 13.
    EXPECT_EQ(displayed(), expected);
    EXPECT_EQ(game.count(MainNative::DRAW_RECT), 0u);

    // displayed() reads all recorded calls, so the first step's lines have to go before the second
    // is compared.
    game.calls.clear();
    // A view with default values plus odd input: no controls, a negative gas and wing angle, and
    // wing mode 7, which reads as STOWED. The negative numbers come out as -2 and -3, which is
    // what adding 0.5 and cutting toward zero gives for -3.0 and -4.0. The gas bar stays empty
    // instead of running below zero.
    v = PanelView{};
    v.kidsDrive = true;
    v.gas = -3.0f;
    v.wingMode = 7;
    v.wingAngle = -4.0f;
    v.downforceG = 0.3f;
    v.refilling = true;
    panelStep(hud, natives, settings, v, frame);
    const std::vector<std::string> kids = {"SKYVETTE   KIDS DRIVE: SYSTEMS OFF",
                                           "THRUST [..........] -2% REFILLING   WING STOWED -3   DF +0.3G"};
    EXPECT_EQ(displayed(), kids);  // no controls: no third line
}

TEST_F(PanelStep, DrawsTheBoxItselfWithoutAnOverlay) {
    panelStep(hud, natives, settings, armedOnGround(), frame);
    EXPECT_GT(game.count(MainNative::DRAW_RECT), 10u);
    EXPECT_EQ(displayed().front(), "E");  // controls-row texts first: the first key cap's glyph
    // Opaque by default off the Switch platform.
    for (const hud_test::Call& c : game.callsTo(MainNative::DRAW_RECT)) EXPECT_EQ(c.ints[3], 255);
    // The bars are continuous: two rectangles each at most.
    EXPECT_LE(game.count(MainNative::DRAW_RECT), 9u + 2u + 6u + 1u + 10u);

    // On the Switch platform with PanelOpaque 2 the rectangles keep their alpha.
    game.calls.clear();
    PanelView sw = armedOnGround();
    sw.switchPlatform = true;
    panelStep(hud, natives, settings, sw, frame);
    bool translucent = false;
    for (const hud_test::Call& c : game.callsTo(MainNative::DRAW_RECT)) translucent |= c.ints[3] != 255;
    EXPECT_TRUE(translucent);
}

// Drawn by the plug-in, the rectangles go first from the back layer to the
// front, then the texts with the controls row first; within a layer the
// list's order holds, whatever order the layers were added in.
TEST_F(PanelStep, TheSelfDrawnListGoesLayerByLayerInTheListsOrder) {
    PanelList list;
    clearPanelList(list);
    // The layer is a state of the list: a primitive takes the one set at the time it is added, so
    // it is set first. ASSERT_TRUE leaves just the lambda when it fails, and needs it to return
    // void.
    auto rect = [&](uint8_t layer, float w) {
        list.layer = layer;
        ASSERT_TRUE(addPanelRect(list, 0.1f, 0.1f, w, 0.05f, {10, 20, 30, 255}));
    };
    auto text = [&](uint8_t layer, const char* t) {
        list.layer = layer;
        ASSERT_TRUE(addPanelText(list, 0.2f, 0.2f, t, 0.3f, 0.3f, {200, 200, 200, 255}, false));
    };
    // Layers and kinds are added in a mixed order on purpose. The widths 0.01 to 0.04 number the
    // rectangles in the order in which they should be drawn.
    text(kLayerContent, "content 1");
    rect(kLayerContent, 0.04f);
    text(kLayerControls, "controls 1");
    rect(kLayerBackground, 0.01f);
    text(kLayerBackground, "background 1");
    rect(kLayerControls, 0.03f);
    text(kLayerControls, "controls 2");
    rect(kLayerBackground, 0.02f);
    text(kLayerContent, "content 2");
    drawPanelList(natives, list, 0, false);
    std::vector<std::string> drawn;
    for (const hud_test::Call& c : game.calls) {
        // Turns the width back into its number: 0.03 * 100 rounds to "rect 3". Rounding is needed
        // because the float product need not be a whole number.
        if (c.id == MainNative::DRAW_RECT) drawn.push_back("rect " + std::to_string(std::lround(c.floats[2] * 100.0f)));
        if (c.id == MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING) drawn.push_back(c.texts.size() > 1 ? c.texts[1] : "");
    }
    const std::vector<std::string> expected = {"rect 1",     "rect 2",     "rect 3",       "rect 4",   "controls 1",
                                               "controls 2", "background 1", "content 1", "content 2"};
    EXPECT_EQ(drawn, expected);
}

TEST_F(PanelStep, OverlayTakesTheFrameAndIsWithdrawnAfter) {
    natives.setOverlay = takeOverlay;
    gOverlayAnswer = 1;
    panelStep(hud, natives, settings, armedOnGround(), frame);
    // Accepted by the overlay, the frame must not be drawn a second time by the plug-in, so
    // neither rectangles nor texts are recorded.
    ASSERT_EQ(gOverlayFrames.size(), 1u);
    EXPECT_GT(gOverlayFrames[0], 30u);  // segmented bars for the overlay
    EXPECT_TRUE(hud.overlayHoldsFrame);
    EXPECT_EQ(game.count(MainNative::DRAW_RECT), 0u);
    EXPECT_TRUE(displayed().empty());

    // TEXT style: an empty frame withdraws it, once.
    settings.hud.style = kHudStyleText;
    // The answer is still 1 here, so overlayHoldsFrame falls because the frame was withdrawn, not
    // because it was declined. The cleared flag is what keeps the second step from sending another
    // empty frame.
    panelStep(hud, natives, settings, armedOnGround(), frame);
    panelStep(hud, natives, settings, armedOnGround(), frame);
    ASSERT_EQ(gOverlayFrames.size(), 2u);
    EXPECT_EQ(gOverlayFrames[1], 0u);
    EXPECT_FALSE(hud.overlayHoldsFrame);
}

TEST_F(PanelStep, DecliningOverlayLeavesTheBoxToThePlugin) {
    natives.setOverlay = takeOverlay;
    gOverlayAnswer = 0;
    // Offer and fallback happen within the same step, so a declined frame does not leave the
    // screen without a panel.
    panelStep(hud, natives, settings, armedOnGround(), frame);
    EXPECT_EQ(gOverlayFrames.size(), 1u);
    EXPECT_GT(game.count(MainNative::DRAW_RECT), 10u);
}

TEST_F(PanelStep, NoPanelGroupNoOverlayFallsBackToText) {
    // The style is still the panel, but with no overlay set and the panel's calls unavailable, the
    // status has to appear as text lines instead.
    frame.panelAvailable = false;
    panelStep(hud, natives, settings, armedOnGround(), frame);
    EXPECT_EQ(game.count(MainNative::DRAW_RECT), 0u);
    ASSERT_FALSE(displayed().empty());
    EXPECT_EQ(displayed().front(), "SKYVETTE   SYSTEMS ON   READY");
}

TEST_F(PanelStep, ClocksAndHiddenHud) {
    // Less than one step of 1/60 s (about 0.0167), so the clock would pass zero; it must stop at
    // exactly 0. Both clocks run on although nothing may be drawn.
    hud.messageSecondsLeft = 0.01f;
    frame.hudAvailable = false;
    panelStep(hud, natives, settings, armedOnGround(), frame);
    EXPECT_EQ(hud.messageSecondsLeft, 0.0f);
    EXPECT_NEAR(hud.totalSeconds, 1.0f / 60.0f, 1e-7f);
    EXPECT_TRUE(game.calls.empty());

    frame.hudAvailable = true;
    settings.hud.show = false;
    panelStep(hud, natives, settings, armedOnGround(), frame);
    EXPECT_TRUE(game.calls.empty());
}

TEST_F(PanelStep, YieldsToAMessage) {
    // Long enough that one step leaves the message active. The title is then missing while THRUST
    // remains, which is the compact form.
    hud.messageSecondsLeft = 2.0f;
    panelStep(hud, natives, settings, armedOnGround(), frame);
    const std::vector<std::string> shown = displayed();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "SKYVETTE"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "THRUST"), 1);
}

}  // namespace


namespace {

// The view refers to the members beside it, so a test may change f.car or f.gas and the next
// fillPanelView sees it. They must stay declared before view, as members are initialised in that
// order, and a copied fixture would still look at the original's members.
struct FrameFixture {
    CarKinematics car;
    FrameControls controls;
    Settings settings;
    FlightState flight;
    GasTank gas;
    VehicleFrameView view{car, controls, settings, flight, gas};
    FrameFixture() {
        view.armed = true;
        view.driving = true;
        car.valid = true;
    }
};

// One panel is filled again and again while f and extras keep their earlier changes. Each fill
// must therefore overwrite old values, such as setting overrideText back to null when no text
// applies.
TEST(PanelFromTheFrame, OverrideTextDriftAndGas) {
    FrameFixture f;
    PanelViewExtras extras;
    PanelView panel;
    // The rescue's text beats the wall ride.
    extras.rescueText = "WATER RESCUE  LIFT";
    extras.wallRiding = true;
    fillPanelView(panel, f.view, extras);
    EXPECT_STREQ(panel.overrideText, "WATER RESCUE  LIFT");
    // An empty rescue text counts as no rescue, so the wall ride gets its turn.
    extras.rescueText = "";
    fillPanelView(panel, f.view, extras);
    EXPECT_STREQ(panel.overrideText, "WALL RIDE");
    EXPECT_STREQ(statusWord(panel), "WALL RIDE");
    extras.wallRiding = false;
    fillPanelView(panel, f.view, extras);
    EXPECT_EQ(panel.overrideText, nullptr);
    // The turn control held on the ground reads as a drift; in flight it is the hover.
    f.controls.hover = true;
    fillPanelView(panel, f.view, extras);
    EXPECT_STREQ(statusWord(panel), "DRIFT");
    // Both the mode and inAir change, while the control itself stays held; the same input now
    // reads as HOVERING.
    f.flight.mode = kModeFlight;
    f.car.inAir = true;
    fillPanelView(panel, f.view, extras);
    EXPECT_STREQ(statusWord(panel), "HOVERING");
    // Charge only while armed; an infinite tank shows full; a locked one refills.
    f.controls.charge = 0.5f;
    f.view.armed = false;
    f.gas.amount = 12.0f;
    f.gas.locked = true;
    fillPanelView(panel, f.view, extras);
    // The control still holds 0.5, but disarmed systems report -1, the value for no charge.
    EXPECT_EQ(panel.charge, -1.0f);
    EXPECT_EQ(panel.gas, 12.0f);
    EXPECT_TRUE(panel.refilling);
    // The amount stays 12 and the tank stays locked; infinite wins for the shown value.
    f.gas.infinite = true;
    fillPanelView(panel, f.view, extras);
    EXPECT_EQ(panel.gas, 100.0f);
    // Passenger seat: the chauffeur.
    f.view.driving = false;
    fillPanelView(panel, f.view, extras);
    EXPECT_TRUE(panel.chauffeur);
}

}  // namespace
