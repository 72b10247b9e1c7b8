// Names of keyboard keys and pad buttons, as Skyvette.ini may write them
// instead of numbers: `Arm = K`, `Hover = SPACE`, `[Pad] Button = LB`,
// `SystemsClick = R3`, `Hover = LB+RB`. Names are matched without regard to
// ASCII letter case. A value that reads as a number is always the number
// (`Arm = 5` is code 5), so the digit keys are D0 ... D9 and the numeric
// pad's NUM0 ... NUM9.
#pragma once

#include <cstdint>

struct TextBuilder;

// The virtual-key code of a key name, or -1. "NONE" is 0 (unbound).
int32_t keyCodeFromName(const char* name);
// The name a key code is written with (the one the generated ini shows
// beside the number; "NONE" for 0), or null for a code that has none. Every
// such name reads back to its code.
const char* keyNameOf(int32_t code);
// The key's name, or "0x" and two upper-case hexadecimal digits when it has none.
void appendKeyName(TextBuilder& text, int32_t code);

// The XInput button mask of button names joined by "+" (blanks around the
// names allowed), or -1 when any part is no button name. "NONE" is 0.
int32_t padMaskFromNames(const char* names);
// The name of one XInput button bit (mask with a single bit), or null.
const char* padButtonNameOf(int32_t bit);
// The buttons of a mask as names joined by "+", from the lowest bit up
// ("R3+LB"); a bit without a name as "0x" and four hexadecimal digits; 0 as
// "NONE". Reads back to the mask.
void appendPadButtonNames(TextBuilder& text, int32_t mask);
