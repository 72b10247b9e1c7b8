// What the player sees: the texts, rectangles, lights and one-shot effects the
// scripts drew in the current frame, and the game's message and help boxes.
// stepWorld clears the per-frame lists at the start of every frame, so after
// a script tick they hold exactly what that tick drew.
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "base/text.h"

namespace sim {

constexpr uint32_t kMaxScreenTexts = 96;
constexpr uint32_t kMaxScreenRects = 256;
constexpr uint32_t kMaxScreenLights = 16;
constexpr uint32_t kMaxFrameMessages = 8;
constexpr uint32_t kMaxFrameOneShots = 16;
constexpr uint32_t kScreenTextCapacity = 160;

struct Rgba {
    int32_t r = 255, g = 255, b = 255, a = 255;
};

// The text settings the next DISPLAY_TEXT_WITH_LITERAL_STRING uses; the game
// returns them to these defaults after every drawn text.
struct TextStyle {
    int32_t font = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    Rgba colour;
    bool edge = false;
    Rgba edgeColour{0, 0, 0, 255};
    bool centred = false;
};

struct ScreenText {
    float x, y;  // screen fractions, y downward
    TextStyle style;
    FixedText<32> label;                     // the GXT label passed ("STRING" for literals)
    FixedText<kScreenTextCapacity> literal;  // the literal text, cut at the capacity
};

struct ScreenRect {
    float centreX, centreY, width, height;  // screen fractions
    Rgba colour;
};

struct ScreenLight {
    Vec3 position;  // [m] world
    Rgba colour;    // alpha unused
    float range;      // [m]
    float intensity;
};

struct OneShotEffect {
    FixedText<48> name;
    Vec3 position;  // [m] world
    Vec3 rotation;  // [deg]
    float scale;
};

// The game's message line (PRINT_STRING_WITH_LITERAL_STRING_NOW).
struct GameMessage {
    FixedText<32> label;
    FixedText<kScreenTextCapacity> text;
    float secondsLeft = 0.0f;  // shown while above 0
};

// The game's help box (PRINT_HELP).
struct HelpBox {
    FixedText<32> label;       // empty when no help is shown
    float secondsLeft = 0.0f;  // shown while above 0
};

struct Screen {
    int32_t width = 1280;  // [px] GET_SCREEN_RESOLUTION
    int32_t height = 720;
    TextStyle pendingStyle;  // set by the SET_TEXT_* natives

    // Drawn during the current frame.
    ScreenText texts[kMaxScreenTexts];
    uint32_t textCount = 0;
    ScreenRect rects[kMaxScreenRects];
    uint32_t rectCount = 0;
    ScreenLight lights[kMaxScreenLights];
    uint32_t lightCount = 0;
    OneShotEffect oneShots[kMaxFrameOneShots];
    uint32_t oneShotCount = 0;
    GameMessage messagesPrinted[kMaxFrameMessages];  // messages printed this frame, in order
    uint32_t messagePrintCount = 0;
    uint32_t droppedItems = 0;  // primitives that did not fit this frame

    GameMessage message;    // the message currently shown
    HelpBox help;           // the help currently shown
    float helpSeconds = 8.0f;  // [s] how long PRINT_HELP shows a help text
};

// Clears the per-frame lists (not the message or the help).
void beginScreenFrame(Screen& screen);
// Counts the message and help down by a frame.
void advanceScreenTimers(Screen& screen, float dtS);

// Lookups for tests: the first text of this frame whose literal contains
// `fragment`, or null.
const ScreenText* findScreenText(const Screen& screen, const char* fragment);
bool textContains(const char* text, const char* fragment);

}  // namespace sim
