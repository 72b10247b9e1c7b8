/*
 * Turns script calls for on-screen text, rectangles, messages and help into entries in
 * a.world.screen. The style setters only change pendingStyle, so they have to run before the text
 * they are meant for. Texts, rectangles and printed messages go into arrays of fixed size, and
 * what no longer fits raises droppedItems. The current message and the help box each carry the
 * seconds they have left, and the queries about them test that time.
 */
#include "sim/native_bodies.h"

namespace sim::natives {
namespace {

// Reads four consecutive arguments starting at n, so a colour at 4 takes up arguments 4 to 7.
Rgba colourArgs(const NativeArgs& a, uint32_t n) {
    return {a.integer(n), a.integer(n + 1), a.integer(n + 2), a.integer(n + 3)};
}

// Reports a null text as misuse but still returns it, so a caller that needs a text has to test
// the result.
const char* textArg(const NativeArgs& a, uint32_t n) {
    const char* text = a.text(n);
    if (!text) a.misuse("null text");
    return text;
}

}  // namespace

void setTextFont(const NativeArgs& a) { a.world.screen.pendingStyle.font = a.integer(0); }

void setTextScale(const NativeArgs& a) {
    a.world.screen.pendingStyle.scaleX = a.real(0);
    a.world.screen.pendingStyle.scaleY = a.real(1);
}

void setTextColour(const NativeArgs& a) { a.world.screen.pendingStyle.colour = colourArgs(a, 0); }

void setTextEdge(const NativeArgs& a) {
    a.world.screen.pendingStyle.edge = a.integer(0) != 0;
    a.world.screen.pendingStyle.edgeColour = colourArgs(a, 1);
}

void setTextCentre(const NativeArgs& a) { a.world.screen.pendingStyle.centred = a.truth(0); }

// The text settings apply to this one text and then return to the defaults.
void displayTextWithLiteralString(const NativeArgs& a) {
    Screen& screen = a.world.screen;
    // Both texts are read before the capacity test, so a null one is reported even when the list
    // is full.
    const char* label = textArg(a, 2);
    const char* literal = textArg(a, 3);
    if (screen.textCount < kMaxScreenTexts) {
        ScreenText& text = screen.texts[screen.textCount++];
        text.x = a.real(0);
        text.y = a.real(1);
        text.style = screen.pendingStyle;
        text.label.set(label);
        text.literal.set(literal);
    } else {
        ++screen.droppedItems;
    }
    // The reset also runs for a dropped text; otherwise its style would carry over to the next
    // one.
    screen.pendingStyle = TextStyle{};
}

void drawRect(const NativeArgs& a) {
    Screen& screen = a.world.screen;
    if (screen.rectCount >= kMaxScreenRects) {
        ++screen.droppedItems;
        return;
    }
    screen.rects[screen.rectCount++] = {a.real(0), a.real(1), a.real(2), a.real(3), colourArgs(a, 4)};
}

void isMessageBeingDisplayed(const NativeArgs& a) { a.resultBool(a.world.screen.message.secondsLeft > 0.0f); }

void printStringWithLiteralStringNow(const NativeArgs& a) {
    Screen& screen = a.world.screen;
    GameMessage message;
    message.label.set(textArg(a, 0));
    message.text.set(textArg(a, 1));
    // The script gives milliseconds: 2500 becomes 2.5 s.
    message.secondsLeft = static_cast<float>(a.integer(2)) / 1000.0f;
    screen.message = message;
    // A full list loses only this entry; the message has already replaced the current one above.
    if (screen.messagePrintCount < kMaxFrameMessages) screen.messagesPrinted[screen.messagePrintCount++] = message;
    else ++screen.droppedItems;
}

void clearHelp(const NativeArgs& a) {
    a.world.screen.help.label.set("");
    a.world.screen.help.secondsLeft = 0.0f;
}

void isThisHelpMessageBeingDisplayed(const NativeArgs& a) {
    const HelpBox& help = a.world.screen.help;
    const char* label = textArg(a, 0);
    // An expired help box can still hold its label, so the time left is tested as well.
    a.resultBool(label && help.secondsLeft > 0.0f && equalsIgnoreCase(help.label.c_str(), label));
}

// The game shows only labels its text tables hold.
void printHelp(const NativeArgs& a) {
    const char* label = textArg(a, 0);
    if (!label) return;
    if (!hasTextLabel(a.world, label)) {
        a.misuse("help label the game's text tables do not hold");
        return;
    }
    a.world.screen.help.label.set(label);
    a.world.screen.help.secondsLeft = a.world.screen.helpSeconds;
}

// An unknown label is an ordinary "no" here, whereas printHelp reports it as misuse.
void doesTextLabelExist(const NativeArgs& a) {
    const char* label = textArg(a, 0);
    a.resultBool(label && hasTextLabel(a.world, label));
}

}  // namespace sim::natives
