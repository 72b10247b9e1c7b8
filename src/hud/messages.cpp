/*
 * Stores a message in the ring of HudState, prints it through the game and starts the message
 * clock that the panel counts down.
 */
#include "hud/messages.h"

#include "config/settings.h"
#include "hud/hud_state.h"
#include "natives/native_call.h"

void showMessage(HudState& hud, NativeAccess& natives, const Settings& settings, const char* text,
                 bool messagesAllowed) {
    showMessageFor(hud, natives, settings, text, messagesAllowed, settings.hud.messageMs);
}

void showMessageFor(HudState& hud, NativeAccess& natives, const Settings& settings, const char* text,
                    bool messagesAllowed, int32_t durationMs) {
    if (!settings.features.messages || !messagesAllowed) return;

    // With messageCount 5 the entry is 5 % 4 = 1, so the oldest of the four is overwritten.
    FixedText<kMessageCapacity>& entry = hud.messages[hud.messageCount % kMessageRingSize];
    entry.set(text);  // cut at capacity - 1
    ++hud.messageCount;

    // A missing print native leaves the message stored and timed, not printed.
    callNative<MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW>(natives, "STRING", entry.c_str(),
                                                                 durationMs, true);
    hud.messageSecondsLeft = static_cast<float>(durationMs) / 1000.0f;
}

const char* latestMessage(const HudState& hud) {
    if (hud.messageCount == 0) return "";
    // Points into the ring, so the text changes once four more messages have come in.
    return hud.messages[(hud.messageCount - 1) % kMessageRingSize].c_str();
}
