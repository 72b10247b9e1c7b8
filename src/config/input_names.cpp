/*
 * Translates between the names and the numeric codes of keyboard keys and pad buttons, using one
 * table per device for both directions. Reading a name searches the whole table, other spellings
 * included, without regard to letter case. Writing takes the first row that has the code, or for
 * pad buttons only the leading rows, so the order of the rows decides which spelling is written.
 * Readers return -1 for an unknown name, which keeps it apart from 0, the code of "NONE".
 */
#include "config/input_names.h"

#include "base/text.h"

namespace {

struct NamedCode {
    int32_t code;
    const char* name;
};

// The name each virtual-key code is written with: the first row of a code.
constexpr NamedCode kKeyNames[] = {
    {0x01, "LBUTTON"}, {0x02, "RBUTTON"}, {0x04, "MBUTTON"}, {0x05, "XBUTTON1"}, {0x06, "XBUTTON2"},
    {0x08, "BACKSPACE"}, {0x09, "TAB"}, {0x0D, "ENTER"}, {0x10, "SHIFT"}, {0x11, "CTRL"}, {0x12, "ALT"},
    {0x13, "PAUSE"}, {0x14, "CAPSLOCK"}, {0x1B, "ESC"}, {0x20, "SPACE"}, {0x21, "PAGEUP"},
    {0x22, "PAGEDOWN"}, {0x23, "END"}, {0x24, "HOME"}, {0x25, "LEFT"}, {0x26, "UP"}, {0x27, "RIGHT"},
    {0x28, "DOWN"}, {0x2C, "PRINTSCREEN"}, {0x2D, "INSERT"}, {0x2E, "DELETE"},
    {0x30, "D0"}, {0x31, "D1"}, {0x32, "D2"}, {0x33, "D3"}, {0x34, "D4"},
    {0x35, "D5"}, {0x36, "D6"}, {0x37, "D7"}, {0x38, "D8"}, {0x39, "D9"},
    {0x41, "A"}, {0x42, "B"}, {0x43, "C"}, {0x44, "D"}, {0x45, "E"}, {0x46, "F"}, {0x47, "G"},
    {0x48, "H"}, {0x49, "I"}, {0x4A, "J"}, {0x4B, "K"}, {0x4C, "L"}, {0x4D, "M"}, {0x4E, "N"},
    {0x4F, "O"}, {0x50, "P"}, {0x51, "Q"}, {0x52, "R"}, {0x53, "S"}, {0x54, "T"}, {0x55, "U"},
    {0x56, "V"}, {0x57, "W"}, {0x58, "X"}, {0x59, "Y"}, {0x5A, "Z"},
    {0x5B, "LWIN"}, {0x5C, "RWIN"}, {0x5D, "APPS"},
    {0x60, "NUM0"}, {0x61, "NUM1"}, {0x62, "NUM2"}, {0x63, "NUM3"}, {0x64, "NUM4"},
    {0x65, "NUM5"}, {0x66, "NUM6"}, {0x67, "NUM7"}, {0x68, "NUM8"}, {0x69, "NUM9"},
    {0x6A, "MULTIPLY"}, {0x6B, "ADD"}, {0x6D, "SUBTRACT"}, {0x6E, "DECIMAL"}, {0x6F, "DIVIDE"},
    {0x70, "F1"}, {0x71, "F2"}, {0x72, "F3"}, {0x73, "F4"}, {0x74, "F5"}, {0x75, "F6"},
    {0x76, "F7"}, {0x77, "F8"}, {0x78, "F9"}, {0x79, "F10"}, {0x7A, "F11"}, {0x7B, "F12"},
    {0x7C, "F13"}, {0x7D, "F14"}, {0x7E, "F15"}, {0x7F, "F16"}, {0x80, "F17"}, {0x81, "F18"},
    {0x82, "F19"}, {0x83, "F20"}, {0x84, "F21"}, {0x85, "F22"}, {0x86, "F23"}, {0x87, "F24"},
    {0x90, "NUMLOCK"}, {0x91, "SCROLLLOCK"},
    {0xA0, "LSHIFT"}, {0xA1, "RSHIFT"}, {0xA2, "LCTRL"}, {0xA3, "RCTRL"}, {0xA4, "LALT"}, {0xA5, "RALT"},
    {0xBA, "SEMICOLON"}, {0xBB, "PLUS"}, {0xBC, "COMMA"}, {0xBD, "MINUS"}, {0xBE, "PERIOD"},
    {0xBF, "SLASH"}, {0xC0, "GRAVE"}, {0xDB, "LBRACKET"}, {0xDC, "BACKSLASH"}, {0xDD, "RBRACKET"},
    {0xDE, "QUOTE"},
    // Other spellings a modder may know; only read, never written.
    {0x0D, "RETURN"}, {0x11, "CONTROL"}, {0x12, "MENU"}, {0x14, "CAPITAL"}, {0x1B, "ESCAPE"},
    {0x20, "SPACEBAR"}, {0x21, "PGUP"}, {0x21, "PRIOR"}, {0x22, "PGDN"}, {0x22, "NEXT"},
    {0x2C, "SNAPSHOT"}, {0x2D, "INS"}, {0x2E, "DEL"}, {0x08, "BACK"},
    {0x60, "NUMPAD0"}, {0x61, "NUMPAD1"}, {0x62, "NUMPAD2"}, {0x63, "NUMPAD3"}, {0x64, "NUMPAD4"},
    {0x65, "NUMPAD5"}, {0x66, "NUMPAD6"}, {0x67, "NUMPAD7"}, {0x68, "NUMPAD8"}, {0x69, "NUMPAD9"},
    {0x91, "SCROLL"}, {0xA0, "LEFTSHIFT"}, {0xA1, "RIGHTSHIFT"}, {0xA2, "LCONTROL"}, {0xA2, "LEFTCTRL"},
    {0xA3, "RCONTROL"}, {0xA3, "RIGHTCTRL"}, {0xA4, "LMENU"}, {0xA4, "LEFTALT"}, {0xA5, "RMENU"},
    {0xA5, "RIGHTALT"}, {0xC0, "TILDE"}, {0xC0, "BACKQUOTE"},
    {0x00, "NONE"},
};

// XInput's button bits, in the order a combination is written ("LB+R3").
constexpr NamedCode kPadButtonNames[] = {
    {0x0100, "LB"}, {0x0200, "RB"}, {0x0040, "L3"}, {0x0080, "R3"},
    {0x1000, "A"}, {0x2000, "B"}, {0x4000, "X"}, {0x8000, "Y"},
    {0x0001, "DPADUP"}, {0x0002, "DPADDOWN"}, {0x0004, "DPADLEFT"}, {0x0008, "DPADRIGHT"},
    {0x0010, "START"}, {0x0020, "BACK"},
    // Other spellings; only read.
    {0x0100, "L1"}, {0x0100, "LEFTSHOULDER"}, {0x0200, "R1"}, {0x0200, "RIGHTSHOULDER"},
    {0x0040, "LS"}, {0x0040, "LEFTTHUMB"}, {0x0080, "RS"}, {0x0080, "RIGHTTHUMB"},
    {0x0001, "UP"}, {0x0002, "DOWN"}, {0x0004, "LEFT"}, {0x0008, "RIGHT"},
    {0x0010, "MENU"}, {0x0020, "VIEW"}, {0x0020, "SELECT"},
    {0x0000, "NONE"},
};
// Must match the number of rows before the other spellings. A row added for a new bit belongs
// among the first ones, with this count raised; too high a count would let a second spelling of
// the same bit be written as well.
constexpr int32_t kWrittenPadButtons = 14;  // the first rows, one per named bit

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The code of the name in [begin, begin + count), or -1.
template <uint32_t N>
int32_t findName(const NamedCode (&table)[N], const char* begin, uint32_t count) {
    // An empty name is an error and not "NONE". This is also what rejects an empty part in a
    // button combination, such as "LB++R3".
    if (count == 0) return -1;
    for (const NamedCode& row : table) {
        if (equalsIgnoreCaseN(begin, count, row.name)) return row.code;
    }
    return -1;
}

}  // namespace

int32_t keyCodeFromName(const char* name) {
    if (!name) return -1;
    while (isBlank(*name)) ++name;
    // Measured after the leading blanks are skipped, so a name made only of blanks has length 0
    // and gives -1.
    uint32_t count = textLength(name);
    while (count > 0 && isBlank(name[count - 1])) --count;
    return findName(kKeyNames, name, count);
}

// Code 0x0D is written "ENTER" because that row comes before "RETURN". Code 0 finds the "NONE" row
// at the end, so null is returned only for a code that is in no row.
const char* keyNameOf(int32_t code) {
    for (const NamedCode& row : kKeyNames) {
        if (row.code == code) return row.name;
    }
    return nullptr;
}

void appendKeyName(TextBuilder& text, int32_t code) {
    const char* name = keyNameOf(code);
    if (name) {
        text.append(name);
    } else {
        text.append("0x").appendHex(static_cast<uint32_t>(code) & 0xFFu, 2);
    }
}

// Reads one part per turn, up to the next "+" or the end, trims it and adds its bits. " LB + R3 "
// gives 0x0100 | 0x0080 = 0x0180. Naming a button twice changes nothing, and "NONE" beside other
// names adds no bits.
int32_t padMaskFromNames(const char* names) {
    if (!names) return -1;
    int32_t mask = 0;
    const char* at = names;
    for (;;) {
        while (isBlank(*at)) ++at;
        const char* end = at;
        while (*end && *end != '+') ++end;
        uint32_t count = static_cast<uint32_t>(end - at);
        while (count > 0 && isBlank(at[count - 1])) --count;
        const int32_t bits = findName(kPadButtonNames, at, count);
        // One unknown part rejects the whole text, so a misspelt combination never yields a mask
        // of just the buttons that were understood.
        if (bits < 0) return -1;
        mask |= bits;
        if (*end == 0) return mask;
        // Steps past the "+". After a trailing "+" the next part is empty and the result is -1.
        at = end + 1;
    }
}

// Compares the whole value, so 0 and a mask of several buttons, such as 0x0180, both give null.
const char* padButtonNameOf(int32_t bit) {
    for (int32_t i = 0; i < kWrittenPadButtons; ++i) {
        if (kPadButtonNames[i].code == bit) return kPadButtonNames[i].name;
    }
    return nullptr;
}

void appendPadButtonNames(TextBuilder& text, int32_t mask) {
    // Handled first because the loop below would write nothing at all for an empty mask.
    if (mask == 0) {
        text.append("NONE");
        return;
    }
    // Collects every bit that has a name, 0xF3FF with the present rows. A single bit outside it
    // turns the whole mask into a number: 0x0500 is written "0x0500", although LB is part of it,
    // because padMaskFromNames accepts no mix of names and numbers.
    int32_t named = 0;
    for (int32_t i = 0; i < kWrittenPadButtons; ++i) named |= kPadButtonNames[i].code;
    if ((mask & ~named) != 0) {
        // A bit XInput gives no button: the number says it best.
        text.append("0x").appendHex(static_cast<uint32_t>(mask) & 0xFFFFu, 4);
        return;
    }
    bool first = true;
    // Follows the table's order and not the bit values, so 0x0180 is written "LB+R3".
    for (int32_t i = 0; i < kWrittenPadButtons; ++i) {
        if ((mask & kPadButtonNames[i].code) == 0) continue;
        if (!first) text.appendChar('+');
        text.append(kPadButtonNames[i].name);
        first = false;
    }
}
