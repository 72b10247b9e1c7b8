// Binding validation: keyboard keys and pad buttons that belong to the game
// or to the fixed controls are taken out of the configurable bindings after
// every settings load, with one log line per removal.
#pragma once

#include <cstdint>

struct Settings;

// Reserved virtual-key codes: F5 ... F11 and Tab.
constexpr int32_t kReservedKeyFirst = 116;  // F5
constexpr int32_t kReservedKeyLast = 122;   // F11
constexpr int32_t kReservedKeyTab = 9;
// Reserved XInput buttons: A, B, X, Y, D-pad down, Start, which the game
// owns, and D-pad left and right, which cancel the frame's gestures (X does
// too): a binding on them could never act.
constexpr int32_t kReservedGamePadMask = 0xF012;
constexpr int32_t kReservedCancelPadMask = 0x000C;
constexpr int32_t kReservedPadMask = kReservedGamePadMask | kReservedCancelPadMask;

// One removal, for a caller that reports it in its own words (the settings
// checker names the key and the buttons).
enum class BindingRemovalKind : uint8_t {
    ReservedKey,        // a [Keys] binding on a reserved key: unbound
    ReservedPadButton,  // reserved buttons taken out of a [Pad] mask
    PadOverlap,         // [Pad] SystemsClick loses the buttons it shares with [Pad] Button
};
struct BindingRemoval {
    BindingRemovalKind kind;
    const int32_t* field;  // the binding's field in the Settings record validated
    int32_t before;        // the code or mask as read
    int32_t after;         // what is left
};
struct BindingRemovalSink {
    void (*removed)(void* context, const BindingRemoval& removal);
    void* context;
};

// Unbinds reserved keys ([Keys]), clears reserved buttons from [Pad] Button,
// Hover and SystemsClick, then clears from SystemsClick the bits it shares
// with Button. Logs each removal through `log` (may be null), hands it to
// `sink` (may be null) and returns how many removals there were.
int32_t validateBindings(Settings& settings, void (*log)(const char* text),
                         const BindingRemovalSink* sink = nullptr);
