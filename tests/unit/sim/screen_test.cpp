// What the player would see: texts with their settings, rectangles, the
// message line and the help box, one-shot effects and lights; and the looped
// effects and game sounds with their pools.
#include <string>

#include "unit/sim/sim_test_support.h"

namespace {

using simtest::NativeCall;

// Calls the game's natives by name, the way a script would, and checks what they leave in the
// world: the screen record, the misuse and refusal counters, and the effect and sound pools. Each
// test gets a fresh world from SimWorldTest. Natives act at once, so most checks follow the call
// directly; runFrames and runSeconds are needed only where a new frame or passing time matters.
// Most drawn items belong to the current frame, while messages and help last over several.
class ScreenRecord : public simtest::SimWorldTest {
protected:
    void drawText(float x, float y, const char* text) {
        // The argument order counts: position, then the text label, then the literal. The last two
        // end up in the label and literal fields of the recorded text.
        NativeCall().real(x).real(y).text("STRING").text(text).call("DISPLAY_TEXT_WITH_LITERAL_STRING");
    }
    bool messageShown() { return NativeCall().call("IS_MESSAGE_BEING_DISPLAYED").truth(); }
    bool helpShown(const char* label) {
        return NativeCall().text(label).call("IS_THIS_HELP_MESSAGE_BEING_DISPLAYED").truth();
    }
};

// The five settings calls gather a pending style that the first text uses up. The second text must
// therefore be back at the defaults, font 0 and not centred, without any call to reset them.
TEST_F(ScreenRecord, TextSettingsApplyToTheNextTextOnly) {
    NativeCall().integer(4).call("SET_TEXT_FONT");
    NativeCall().real(0.3f).real(0.4f).call("SET_TEXT_SCALE");
    NativeCall().integer(10).integer(20).integer(30).integer(200).call("SET_TEXT_COLOUR");
    NativeCall().integer(1).integer(0).integer(0).integer(0).integer(255).call("SET_TEXT_EDGE");
    NativeCall().integer(1).call("SET_TEXT_CENTRE");
    drawText(0.5f, 0.1f, "FLYING");
    drawText(0.06f, 0.08f, "second line");

    const sim::Screen& screen = world().screen;
    ASSERT_EQ(screen.textCount, 2u);
    const sim::ScreenText& first = screen.texts[0];
    EXPECT_EQ(std::string(first.literal.c_str()), "FLYING");
    EXPECT_EQ(std::string(first.label.c_str()), "STRING");
    EXPECT_EQ(first.style.font, 4);
    EXPECT_FLOAT_EQ(first.style.scaleY, 0.4f);
    EXPECT_EQ(first.style.colour.a, 200);
    EXPECT_TRUE(first.style.edge);
    EXPECT_TRUE(first.style.centred);
    EXPECT_FALSE(screen.texts[1].style.centred);
    EXPECT_EQ(screen.texts[1].style.font, 0);
    // The search takes part of a text: "second" finds "second line". A miss gives null.
    EXPECT_EQ(sim::findScreenText(screen, "second"), &screen.texts[1]);
    EXPECT_EQ(sim::findScreenText(screen, "landing"), nullptr);

    runFrames(1);
    EXPECT_EQ(world().screen.textCount, 0u) << "each frame starts with a clear screen";
}

TEST_F(ScreenRecord, RectanglesAreKeptUpToTheFramesCapacityAndTheRestCounted) {
    // Ten more rectangles than fit. The record stops at its capacity and the surplus only raises
    // droppedItems, so an overfull frame can be noticed afterwards.
    for (uint32_t i = 0; i < sim::kMaxScreenRects + 10; ++i)
        NativeCall().real(0.5f).real(0.5f).real(0.1f).real(0.02f).integer(8).integer(12).integer(18).integer(255).call(
            "DRAW_RECT");
    EXPECT_EQ(world().screen.rectCount, sim::kMaxScreenRects);
    EXPECT_EQ(world().screen.droppedItems, 10u);
    EXPECT_EQ(world().screen.rects[0].colour.b, 18);
}

// The duration is in milliseconds. At 60 frames a second 1.4 s is 84 frames, still inside the 1500
// ms; 12 more make 1.6 s, and the message is gone. The list of printed messages covers one frame
// only, so it is empty while the message still shows.
TEST_F(ScreenRecord, AMessageShowsForItsTimeAndIsListedInTheFrameItWasPrinted) {
    NativeCall().text("STRING").text("Skyvette systems ON").integer(1500).integer(1).call(
        "PRINT_STRING_WITH_LITERAL_STRING_NOW");
    EXPECT_TRUE(messageShown());
    ASSERT_EQ(world().screen.messagePrintCount, 1u);
    EXPECT_EQ(std::string(world().screen.messagesPrinted[0].text.c_str()), "Skyvette systems ON");
    runSeconds(1.4f);
    EXPECT_TRUE(messageShown());
    EXPECT_EQ(world().screen.messagePrintCount, 0u);
    runSeconds(0.2f);
    EXPECT_FALSE(messageShown());
}

TEST_F(ScreenRecord, HelpShowsOnlyLabelsTheGameHasUntilClearedOrTimedOut) {
    EXPECT_FALSE(NativeCall().text("SV_V9_KB").call("DOES_TEXT_LABEL_EXIST").truth());
    // An unknown label shows nothing and counts as misuse. Registering it below is what makes the
    // same call work.
    NativeCall().text("SV_V9_KB").call("PRINT_HELP");
    EXPECT_FALSE(helpShown("SV_V9_KB"));
    EXPECT_EQ(world().diag.misuseCount, 1u);

    sim::addTextLabel(world(), "SV_V9_KB");
    EXPECT_TRUE(NativeCall().text("sv_v9_kb").call("DOES_TEXT_LABEL_EXIST").truth()) << "labels ignore letter case";
    NativeCall().text("SV_V9_KB").call("PRINT_HELP");
    EXPECT_TRUE(helpShown("SV_V9_KB"));
    EXPECT_FALSE(helpShown("SV_V9_PAD"));
    NativeCall().call("CLEAR_HELP");
    EXPECT_FALSE(helpShown("SV_V9_KB"));

    NativeCall().text("SV_V9_KB").call("PRINT_HELP");
    // A tenth of a second over the box's own time, so that rounding to whole frames cannot leave
    // it showing.
    runSeconds(world().screen.helpSeconds + 0.1f);
    EXPECT_FALSE(helpShown("SV_V9_KB"));
}

TEST_F(ScreenRecord, OneShotEffectsAndLightsAreRecordedAndRefusalsCanBeArranged) {
    EXPECT_TRUE(NativeCall().text("bang_dusty").vector(1, 2, 3).vector(0, 0, 0).real(0.5f).call("TRIGGER_PTFX").truth());
    // This is a countdown, not a switch: one call is refused and the next succeeds. Refused
    // effects are not recorded, which leaves two one-shots and one refusal after three calls.
    world().options.refuseOneShots = 1;
    EXPECT_FALSE(NativeCall().text("bang_dusty").vector(1, 2, 3).vector(0, 0, 0).real(0.5f).call("TRIGGER_PTFX").truth());
    EXPECT_TRUE(NativeCall().text("bang_dusty").vector(1, 2, 3).vector(0, 0, 0).real(0.5f).call("TRIGGER_PTFX").truth());
    EXPECT_EQ(world().screen.oneShotCount, 2u);
    EXPECT_EQ(world().oneShotRefusals, 1u);
    NativeCall().vector(0, 0, 1).integer(255).integer(128).integer(0).real(6.0f).real(2.0f).call("DRAW_LIGHT_WITH_RANGE");
    ASSERT_EQ(world().screen.lightCount, 1u);
    // Of the two trailing numbers in the call, the first is the range.
    EXPECT_FLOAT_EQ(world().screen.lights[0].range, 6.0f);
}

class Pools : public simtest::SimWorldTest {
protected:
    // Starts a looped effect on the car and gives its handle, or 0 when no place is free. Handles
    // are unsigned, hence the cast from the signed result.
    uint32_t startJet(uint32_t car) {
        return static_cast<uint32_t>(NativeCall()
                                         .text("shot_directed_steam")
                                         .handle(car)
                                         .vector(0, -2, 0)
                                         .vector(0, 0, 0)
                                         .real(1.0f)
                                         .call("START_PTFX_ON_VEH")
                                         .integerResult());
    }
};

TEST_F(Pools, LoopedEffectsGetDistinctHandlesUntilThePoolIsFull) {
    sim::Car* car = sim::spawnCar(world(), "skyvette", {0, 0, 0}, 0);
    // Lowers the limit so that three effects fill the pool and the fourth start has to fail.
    world().options.loopedEffectLimit = 3;
    const uint32_t a = startJet(car->handle), b = startJet(car->handle), c = startJet(car->handle);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(startJet(car->handle), 0u) << "the pool is full";
    NativeCall().handle(b).call("STOP_PTFX");
    EXPECT_NE(startJet(car->handle), 0u);
    // The effect started in between must not have been given b's handle; otherwise this call would
    // stop a live effect and no misuse would be counted.
    NativeCall().handle(b).call("STOP_PTFX");
    EXPECT_EQ(world().diag.misuseCount, 1u) << "stopping an effect twice";
    // Frees every place the car's effects held, so three starts succeed again without a single
    // stop by handle.
    NativeCall().handle(car->handle).call("REMOVE_PTFX_FROM_VEHICLE");
    EXPECT_NE(startJet(car->handle), 0u);
    EXPECT_NE(startJet(car->handle), 0u);
    EXPECT_NE(startJet(car->handle), 0u);
}

TEST_F(Pools, AGameSoundLivesFromItsIdToItsRelease) {
    sim::Car* car = sim::spawnCar(world(), "skyvette", {0, 0, 0}, 0);
    const int32_t id = NativeCall().call("GET_SOUND_ID").integerResult();
    ASSERT_GT(id, 0);
    NativeCall().integer(id).text("boost_loop").handle(car->handle).call("PLAY_SOUND_FROM_VEHICLE");
    const sim::GameSound* sound = nullptr;
    // The sound is looked up in the world's own pool and the pointer kept, so the later check sees
    // the change that STOP_SOUND makes to the same entry.
    for (const sim::GameSound& s : world().sounds)
        if (s.id == id) sound = &s;
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->playing);
    EXPECT_EQ(std::string(sound->name.c_str()), "boost_loop");
    NativeCall().integer(id).call("STOP_SOUND");
    // Stopping ends the playing but not the ownership of the id. That takes the release, and a
    // second release counts as misuse.
    EXPECT_FALSE(sound->playing);
    NativeCall().integer(id).call("RELEASE_SOUND_ID");
    NativeCall().integer(id).call("RELEASE_SOUND_ID");
    EXPECT_EQ(world().diag.misuseCount, 1u) << "released twice";
    EXPECT_NE(NativeCall().call("GET_SOUND_ID").integerResult(), id) << "ids are not reused";
}

}  // namespace
