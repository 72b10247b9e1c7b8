// On-screen messages printed through the game ("Skyvette systems ON", the
// wing-mode, flight and rescue messages). Every message shown is kept in the
// HUD's ring and starts the message timer that the panel reads to give way.
#pragma once

#include <cstdint>

struct HudState;
struct NativeAccess;
struct Settings;

// Shows `text` (cut at 95 characters) when [Features] Messages is on and
// `messagesAllowed` is true; otherwise does nothing. The caller passes
// messagesAllowed = natives ready and group "messages" available.
// A shown message always enters the ring and sets the message time left to
// [Hud] MessageMs / 1000 s; it is printed with
// PRINT_STRING_WITH_LITERAL_STRING_NOW("STRING", text, [Hud] MessageMs, 1)
// only when that native is resolved.
void showMessage(HudState& hud, NativeAccess& natives, const Settings& settings, const char* text,
                 bool messagesAllowed);

// The same, shown for `durationMs` instead of [Hud] MessageMs: for the few
// messages a player has to read to the end.
void showMessageFor(HudState& hud, NativeAccess& natives, const Settings& settings, const char* text,
                    bool messagesAllowed, int32_t durationMs);

// The most recent message, or "" before the first one.
const char* latestMessage(const HudState& hud);
