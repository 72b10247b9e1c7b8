/*
 * Checks which text natives drawText calls, in what order and with which values. Each test draws
 * through natives that the fixture has pointed at a recording double, then reads the recorded
 * calls back. The order is part of the contract, because the style calls prepare the text that the
 * closing display call puts on screen.
 */
#include "hud/draw_text.h"

#include "fake_hud_game.h"

namespace hud_test {
namespace {

class DrawTextTest : public HudFixture {
protected:
    std::vector<MainNative> order() const {
        std::vector<MainNative> ids;
        for (const Call& call : game.calls) ids.push_back(call.id);
        return ids;
    }
};

TEST_F(DrawTextTest, SetsTheStyleThenDrawsTheLiteralText) {
    const TextStyle style = {0.25f, 0.4f, 3, {10, 20, 30, 200}, false};

    drawText(natives, 0.4f, 0.86f, "SKYVETTE   SYSTEMS ON", style);

    EXPECT_EQ(order(), (std::vector<MainNative>{MainNative::SET_TEXT_FONT, MainNative::SET_TEXT_SCALE,
                                                MainNative::SET_TEXT_COLOUR, MainNative::SET_TEXT_EDGE,
                                                MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING}));
    EXPECT_EQ(game.calls[0].ints, (std::vector<int32_t>{3}));
    EXPECT_EQ(game.calls[1].floats, (std::vector<float>{0.25f, 0.4f}));
    EXPECT_EQ(game.calls[2].ints, (std::vector<int32_t>{10, 20, 30, 200}));
    EXPECT_EQ(game.calls[3].ints, (std::vector<int32_t>{1, 0, 0, 0, 255}));
    EXPECT_EQ(game.calls[4].floats, (std::vector<float>{0.4f, 0.86f}));
    // The display call carries two texts, the STRING label first and the literal second, which is
    // why the null test below reads texts[1].
    EXPECT_EQ(game.calls[4].texts, (std::vector<std::string>{"STRING", "SKYVETTE   SYSTEMS ON"}));
}

TEST_F(DrawTextTest, CentredTextAsksTheGameToCentreBeforeDrawing) {
    const TextStyle style = {0.2f, 0.3f, 0, {255, 255, 255, 255}, true};

    drawText(natives, 0.5f, 0.9f, "READY", style);

    const std::vector<MainNative> ids = order();
    // Centring adds one call to the usual five. The assertion stops the test before ids[4] and
    // ids[5] could be read out of range.
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids[4], MainNative::SET_TEXT_CENTRE);
    EXPECT_EQ(game.calls[4].ints, (std::vector<int32_t>{1}));
    EXPECT_EQ(ids[5], MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING);
}

TEST_F(DrawTextTest, EachUnresolvedNativeIsSkippedAndTheRestStillRun) {
    const MainNative optional[] = {MainNative::SET_TEXT_FONT, MainNative::SET_TEXT_SCALE,
                                   MainNative::SET_TEXT_COLOUR, MainNative::SET_TEXT_EDGE,
                                   MainNative::SET_TEXT_CENTRE, MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING};
    const TextStyle style = {0.2f, 0.3f, 0, {255, 255, 255, 255}, true};
    for (MainNative missing : optional) {
        // Each round starts from fully resolved natives; otherwise the ones removed in earlier
        // rounds would stay missing and the counts would shrink.
        natives = NativeAccess{};
        SetUp();
        game.calls.clear();
        makeMissing(missing);

        drawText(natives, 0.1f, 0.1f, "text", style);

        EXPECT_EQ(game.count(missing), 0u) << nativeSlot(missing).name;
        // A centred draw makes six calls, so leaving out exactly one gives five, whichever it is,
        // even the display call itself.
        EXPECT_EQ(game.calls.size(), 5u) << nativeSlot(missing).name;
    }
}

TEST_F(DrawTextTest, NullTextIsDrawnAsAnEmptyText) {
    drawText(natives, 0.1f, 0.1f, nullptr, TextStyle{0.2f, 0.3f, 0, {255, 255, 255, 255}, false});

    const std::vector<Call> draws = game.callsTo(MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING);
    ASSERT_EQ(draws.size(), 1u);
    // A null pointer still leads to one display call, with an empty text in place of the literal.
    EXPECT_EQ(draws[0].texts[1], "");
}

}  // namespace
}  // namespace hud_test
