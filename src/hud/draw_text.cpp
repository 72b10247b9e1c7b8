#include "hud/draw_text.h"

#include "natives/native_call.h"

void drawText(NativeAccess& natives, float x, float y, const char* text, const TextStyle& style) {
    const TextColour& c = style.colour;
    callNative<MainNative::SET_TEXT_FONT>(natives, style.font);
    callNative<MainNative::SET_TEXT_SCALE>(natives, style.scaleX, style.scaleY);
    callNative<MainNative::SET_TEXT_COLOUR>(natives, int32_t{c.red}, int32_t{c.green}, int32_t{c.blue},
                                            int32_t{c.alpha});
    // A black outline keeps the text readable over a bright sky.
    callNative<MainNative::SET_TEXT_EDGE>(natives, 1, 0, 0, 0, 255);
    if (style.centred) callNative<MainNative::SET_TEXT_CENTRE>(natives, true);
    // The game reads the text at once; a null one would fault inside the game.
    callNative<MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING>(natives, x, y, "STRING",
                                                             text != nullptr ? text : "");
}
