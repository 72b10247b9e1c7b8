#include "hud/hint_texts.h"

#include "config/settings.h"

namespace {

// The first line only depends on the platform: it names the arming control.
constexpr const char* kArmSwitch = "Skyvette (in this car only): hold L + click the right stick: on/off";
constexpr const char* kArmKeyboard = "Skyvette (in this car only): K turns the systems on/off, U wing mode";
constexpr const char* kArmPad = "Skyvette (in this car only): hold LB + click R3 for systems on/off";

// V10 and V11 differ only in how a jump climbs: the trick line is the same.
constexpr const char* kTricksSwitch =
    "Hold B = boost, B B = 180 (B B B = 360). Hold R in the air = tricks; still: R + stick turns";
constexpr const char* kTricksKeyboard =
    "Hold R = boost, R R = 180 (R R R = 360). Hold Q in the air = tricks; still: Space + A/D turns";
constexpr const char* kTricksPad =
    "Hold A = boost, A A = 180 (A A A = 360). Hold RB in the air = tricks; still: RB + stick turns";

// Without an aerial button ([Pad] Aerial 0, the default) none of the
// variants' second and third lines is what the car does: they promise the
// aerial button's boost, flips and spiral, and presets the defaults leave
// off (the charged jump, step-down taps, the drop on RB RB, kick-flips,
// spins). These lines tell the default controls instead.
constexpr const char* kNoAerialSwitch[] = {
    kArmSwitch, "L: hop, L L = fly; flying: ZR up, ZL down, L jumps up, L L = drop. Hold R: hover/drift",
    "In the air: right stick click or R R = flip / roll (aim with the stick). More: Skyvette.ini"};
constexpr const char* kNoAerialKeyboard[] = {
    kArmKeyboard, "E: hop, E E = fly; flying: W up, S down, E jumps up, E E = drop. Hold Space: hover/drift",
    "In the air: R or Q Q = flip / roll (steer or lean to aim). Spin, boost: Skyvette.ini"};
constexpr const char* kNoAerialPad[] = {
    kArmPad, "LB: hop, LB LB = fly; flying: RT up, LT down, LB jumps up, LB LB = drop. Hold RB: hover/drift",
    "In the air: click R3 or RB RB = flip / roll (aim with the stick). Spin, boost: Skyvette.ini"};

#define SV_NO_AERIAL(label, lines) {label, {lines[0], lines[1], lines[2]}}

}  // namespace

// The labels stay the variants' own: the game's help texts are the game's.
const HintText kNoAerialHintTexts[static_cast<int>(HintVariant::Count)][static_cast<int>(HintPlatform::Count)] = {
    {SV_NO_AERIAL("SV_V9_JC", kNoAerialSwitch), SV_NO_AERIAL("SV_V9_KB", kNoAerialKeyboard),
     SV_NO_AERIAL("SV_V9_PAD", kNoAerialPad)},
    {SV_NO_AERIAL("SV_V10_JC", kNoAerialSwitch), SV_NO_AERIAL("SV_V10_KB", kNoAerialKeyboard),
     SV_NO_AERIAL("SV_V10_PAD", kNoAerialPad)},
    {SV_NO_AERIAL("SV_V11_JC", kNoAerialSwitch), SV_NO_AERIAL("SV_V11_KB", kNoAerialKeyboard),
     SV_NO_AERIAL("SV_V11_PAD", kNoAerialPad)},
};

#undef SV_NO_AERIAL

// The enum values are the indexes, so rows must follow HintVariant and columns HintPlatform. A
// swapped entry still compiles but shows the wrong buttons. V10 with Pad, for example, is [1][2],
// label SV_V10_PAD.
const HintText kHintTexts[static_cast<int>(HintVariant::Count)][static_cast<int>(HintPlatform::Count)] = {
    // V9
    {
        {"SV_V9_JC",
         {kArmSwitch,
          "L: jump (hold = higher), L L = fly; flight: tap L up, tap ZL down. R R: drop / kickflip",
          "B tap = boost. Hold B + stick = flip, + flick = spin (twice = 360). B B hold = spiral"}},
        {"SV_V9_KB",
         {kArmKeyboard,
          "E: jump (hold = higher), E E = fly; flight: tap E up, tap S down. Q Q: drop / kickflip",
          "R tap = boost. Hold R: + aim = flip, A/D tap = spin (twice = 360). R R hold = spiral"}},
        {"SV_V9_PAD",
         {kArmPad,
          "LB: jump (hold = higher), LB LB = fly; flight: tap LB up, tap LT down. RB RB: drop / kickflip",
          "A tap = boost. Hold A + stick = flip, + flick = spin (twice = 360). A A hold = spiral"}},
    },
    // V10
    {
        {"SV_V10_JC",
         {kArmSwitch,
          "L: jump (hold = higher, stays up), L L = hover on/off; hover: hold L up, ZL down",
          kTricksSwitch}},
        {"SV_V10_KB",
         {kArmKeyboard,
          "E: jump (hold = higher, stays up), E E = hover on/off; hover: hold E up, S down",
          kTricksKeyboard}},
        {"SV_V10_PAD",
         {kArmPad,
          "LB: jump (hold = higher, stays up), LB LB = hover on/off; hover: hold LB up, LT down",
          kTricksPad}},
    },
    // V11
    {
        {"SV_V11_JC",
         {kArmSwitch,
          "L: jump (hold = keeps rising), L L = hover; in the air L = jets again; ZR / look up = up",
          kTricksSwitch}},
        {"SV_V11_KB",
         {kArmKeyboard,
          "E: jump (hold = keeps rising, let go = drop), E E = hover; in the air E = jets again",
          kTricksKeyboard}},
        {"SV_V11_PAD",
         {kArmPad,
          "LB: jump (hold = keeps rising), LB LB = hover; in the air LB = jets again; RT / look up = up",
          kTricksPad}},
    },
};

// holdClimb matters with scheme 3 alone. Any other scheme number, even one outside 1 to 3, gives
// V9.
HintVariant hintVariantFor(const Settings& settings) {
    if (settings.input.aerialScheme != 3) return HintVariant::V9;
    return settings.hop.holdClimb ? HintVariant::V11 : HintVariant::V10;
}

const HintText& hintTextFor(HintVariant variant, HintPlatform platform) {
    // There is no range check: Count is the size, not a valid argument. The result refers to the
    // table itself, so a caller may keep its address.
    return kHintTexts[static_cast<int>(variant)][static_cast<int>(platform)];
}

const HintText& hintTextForSettings(const Settings& settings, HintPlatform platform) {
    const HintVariant variant = hintVariantFor(settings);
    if (settings.pad.aerial == 0) return kNoAerialHintTexts[static_cast<int>(variant)][static_cast<int>(platform)];
    return hintTextFor(variant, platform);
}
