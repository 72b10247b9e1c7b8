/*
 * Empties the draw lists by resetting their counters, runs the two box timers down, and finds
 * drawn text by a plain, case-sensitive substring search.
 */
#include "sim/screen.h"

namespace sim {

void beginScreenFrame(Screen& screen) {
    // Old entries stay in the arrays, so a reader must stop at the count.
    screen.textCount = 0;
    screen.rectCount = 0;
    screen.lightCount = 0;
    screen.oneShotCount = 0;
    screen.messagePrintCount = 0;
    screen.droppedItems = 0;
}

void advanceScreenTimers(Screen& screen, float dtS) {
    if (screen.message.secondsLeft > 0.0f) screen.message.secondsLeft -= dtS;
    if (screen.help.secondsLeft > 0.0f) {
        screen.help.secondsLeft -= dtS;
        // The label goes when the time runs out, while an expired message keeps its text and is
        // hidden by its time alone.
        if (screen.help.secondsLeft <= 0.0f) screen.help.label.set("");
    }
}

bool textContains(const char* text, const char* fragment) {
    if (!text || !fragment) return false;
    if (!*fragment) return true;
    for (const char* start = text; *start; ++start) {
        const char* a = start;
        const char* b = fragment;
        while (*a && *b && *a == *b) {
            ++a;
            ++b;
        }
        if (!*b) return true;
    }
    return false;
}

const ScreenText* findScreenText(const Screen& screen, const char* fragment) {
    for (uint32_t i = 0; i < screen.textCount; ++i)
        if (textContains(screen.texts[i].literal.c_str(), fragment)) return &screen.texts[i];
    return nullptr;
}

}  // namespace sim
