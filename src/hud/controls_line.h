// The controls line: the few controls that matter in the car's current
// state, named for the platform in use (keyboard, pad or Switch). The TEXT
// style shows them composed into one line, the PANEL style as key caps. The
// names are the default bindings', not the configured ones.
#pragma once

#include <cstdint>

struct PanelView;
struct Settings;

struct ControlHint {
    const char* glyph1 = "";        // first key or button name
    const char* glyph2 = nullptr;   // second name; null when there is one
    int32_t glyphCount = 1;         // 2 when glyph2 is present
    char separator = ' ';           // ' ' pressed in turn (a double tap when both are the same), '/' either, '+' together
    bool hold = false;              // the keys are held rather than tapped ("HOLD")
    const char* action = "";        // what happens
};

constexpr int32_t kMaxControlHints = 5;  // a sixth entry is dropped

struct ControlHintList {
    ControlHint entries[kMaxControlHints];
    int32_t count = 0;
};

// The same entries (the texts compared by address: they are constants).
bool sameControlHints(const ControlHintList& a, const ControlHintList& b);

enum class ControlPlatform : uint8_t { Keyboard, Pad, Switch };

// Switch when the view says the Switch platform is in force, else pad when
// it shows pad prompts, else keyboard.
ControlPlatform controlPlatform(const PanelView& view);

// The entries for the view's state (0 to 5).
void buildControlHints(const PanelView& view, const Settings& settings, ControlHintList& list);

// The entries composed into one line in `buffer` (cut at size - 1
// characters): "HOLD " for a hold, the names joined by a blank (or " / ",
// " + "), a blank and the action; entries joined by three blanks. Empty
// without entries. Returns the buffer.
const char* composeControlsLine(const PanelView& view, const Settings& settings, char* buffer, uint32_t size);
// The same for a list already built.
const char* composeControlsLine(const ControlHintList& list, char* buffer, uint32_t size);
