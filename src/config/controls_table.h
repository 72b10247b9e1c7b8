// The controls table (config/controls.def) as data, and what the core makes
// of it: the comments on the [Keys] and [Pad] bindings of the generated
// Skyvette.ini, and the players' names of keys and buttons. The READMEs'
// sections are made from the same rows by `skyvette gen-controls`.
#pragma once

#include <cstdint>

struct SettingDef;
struct TextBuilder;

// What a control needs of one setting.
enum class ControlNeed : uint8_t {
    None,     // no need (an unused slot)
    On,       // a switch that is on
    Above0,   // a number above 0
    Bound,    // a binding that is set (not 0)
    Unbound,  // a binding left at 0
};

struct ControlCondition {
    const char* section;  // null for no need
    const char* key;
    ControlNeed need;
};

constexpr int32_t kControlNeeds = 3;

struct ControlRow {
    const char* name;      // what the player calls it
    const char* keyboard;  // keys, {Key} = the default of [Keys] Key; "" none
    const char* pad;       // pad buttons, {Key} = the default of [Pad] Key; "" none
    const char* does;      // what it does once it works
    const char* offNote;   // off by default: what the keys do meanwhile; "" nothing of their own
    ControlCondition needs[kControlNeeds];
};

extern const ControlRow kControlRows[];
extern const int32_t kControlRowCount;

// The default settings meet `condition` (a need with no section always is).
bool controlConditionMetByDefault(const ControlCondition& condition);
// The default settings meet every need of the row: it is one of "what the
// defaults do".
bool controlWorksByDefault(const ControlRow& row);
// "[Hop] ChargeMs above 0", "[Spin] Enabled = on", "[Pad] Aerial set to a button".
void appendControlNeed(TextBuilder& text, const ControlCondition& condition);
// " (default 0)": the need's setting at its default.
void appendControlDefault(TextBuilder& text, const ControlCondition& condition);

// The row's keyboard or pad text with each {Key} replaced by the name of the
// default binding of [Keys] Key (keyboard) or [Pad] Key (pad).
void appendControlKeys(TextBuilder& text, const char* pattern, bool pad);
// The row uses the binding [section] key: its keyboard text ([Keys]) or pad
// text ([Pad]) holds {key}.
bool controlUsesBinding(const ControlRow& row, const char* section, const char* key);

// The names a player reads on the keys and the pad: "K", "Space",
// "Left Shift", "F5"; "key 0x5B" for a code without one; "none" for 0.
void appendControlKeyName(TextBuilder& text, int32_t code);
// "LB", "R3", "D-pad left", several joined by " + "; "none" for 0.
void appendControlPadName(TextBuilder& text, int32_t mask);

// The comment lines of a [Keys] or [Pad] binding in the generated
// Skyvette.ini: one "; " line per control the binding takes part in, each
// naming the other device's side, joined by CR LF; the last line is left
// open for the type note. False (nothing written) for a key no control uses.
bool appendBindingComment(TextBuilder& text, const SettingDef& def);
