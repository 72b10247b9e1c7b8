// The controls hint texts: one GXT label and one three-line literal text for
// each control variant and platform. The labels' own texts live in the game's
// text tables; the literal lines are drawn by the plug-in when the game lacks
// the label (or [Hud] HintMode asks for them).
#pragma once

#include <cstdint>

struct Settings;

// Which set of aerial controls the hint explains.
enum class HintVariant : uint8_t {
    V9,   // [Input] AerialScheme 1 or 2
    V10,  // scheme 3 with [Hop] HoldClimb off
    V11,  // scheme 3 with [Hop] HoldClimb on
    Count
};

// Whose button names the hint uses.
enum class HintPlatform : uint8_t {
    Switch,    // Joy-Con names, label suffix "JC"
    Keyboard,  // key names, label suffix "KB"
    Pad,       // XInput pad names, label suffix "PAD"
    Count
};

constexpr int kHintLineCount = 3;

struct HintText {
    const char* label;                   // GXT label, "SV_V" + variant number + "_" + platform suffix
    const char* lines[kHintLineCount];   // literal fallback, drawn top to bottom
};

// kHintTexts[variant][platform].
extern const HintText kHintTexts[static_cast<int>(HintVariant::Count)]
                                [static_cast<int>(HintPlatform::Count)];

// The same labels with the lines of the default controls, for settings
// without an aerial button ([Pad] Aerial 0): the variants' own lines all
// describe that button.
extern const HintText kNoAerialHintTexts[static_cast<int>(HintVariant::Count)]
                                        [static_cast<int>(HintPlatform::Count)];

HintVariant hintVariantFor(const Settings& settings);
const HintText& hintTextFor(HintVariant variant, HintPlatform platform);
// What the hint shows for these settings: the variant's text, or with
// [Pad] Aerial 0 the variant's label with the default controls' lines.
const HintText& hintTextForSettings(const Settings& settings, HintPlatform platform);
