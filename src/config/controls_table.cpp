/*
 * Builds the table of controls from the rows of controls.def and turns it into text for players.
 * Patterns in a row name bindings in braces; these are looked up in the settings catalogue and
 * replaced by the name of the default key or button. A row's needs are tested against catalogue
 * defaults too, so the text describes the default settings and not the ones currently loaded.
 * appendBindingComment joins these parts: it picks the rows that use a binding, writes both
 * devices' controls and adds what must be set when a control is off by default.
 */
#include "config/controls_table.h"

#include "config/settings_catalogue.h"
#include "base/text.h"

namespace {

// Section and key are written as bare words in the rows and become strings here, so a misspelt one
// still compiles and only fails at the catalogue lookup. The third word must be a ControlNeed
// enumerator.
#define SV_NEED(S, K, need) ControlCondition{#S, #K, ControlNeed::need}
#define SV_NO_NEED ControlCondition{nullptr, nullptr, ControlNeed::None}
// Takes exactly three needs, with SV_NO_NEED filling the unused slots. The closing comma lets the
// rows follow one another directly inside the array initialiser.
#define SV_CONTROL(name, keyboard, pad, does, offNote, n1, n2, n3) ControlRow{name, keyboard, pad, does, offNote, {n1, n2, n3}},

}  // namespace

// The row order here is also the order of the comment lines when several controls share a binding.
const ControlRow kControlRows[] = {
#include "config/controls.def"
};
const int32_t kControlRowCount = static_cast<int32_t>(sizeof(kControlRows) / sizeof(kControlRows[0]));

#undef SV_CONTROL
#undef SV_NO_NEED
#undef SV_NEED

namespace {

constexpr uint32_t kPlaceholderBytes = 32;

struct NamedCode {
    int32_t code;
    const char* name;
};

// Keys whose name is not their own character.
constexpr NamedCode kKeyNames[] = {
    {8, "Backspace"},    {9, "Tab"},           {13, "Enter"},       {19, "Pause"},        {20, "Caps Lock"},
    {27, "Esc"},         {32, "Space"},        {33, "Page Up"},     {34, "Page Down"},    {35, "End"},
    {36, "Home"},        {37, "Left"},         {38, "Up"},          {39, "Right"},        {40, "Down"},
    {45, "Insert"},      {46, "Delete"},       {16, "Shift"},       {17, "Ctrl"},         {18, "Alt"},
    {160, "Left Shift"}, {161, "Right Shift"}, {162, "Left Ctrl"},  {163, "Right Ctrl"},  {164, "Left Alt"},
    {165, "Right Alt"},  {186, ";"},           {187, "="},          {188, ","},           {189, "-"},
    {190, "."},          {191, "/"},           {192, "`"},          {219, "["},           {220, "\\"},
    {221, "]"},          {222, "'"},
};

// XInput button bits, lowest first.
constexpr NamedCode kPadNames[] = {
    {0x0001, "D-pad up"}, {0x0002, "D-pad down"}, {0x0004, "D-pad left"}, {0x0008, "D-pad right"},
    {0x0010, "Start"},    {0x0020, "Back"},       {0x0040, "L3"},         {0x0080, "R3"},
    {0x0100, "LB"},       {0x0200, "RB"},         {0x1000, "A"},          {0x2000, "B"},
    {0x4000, "X"},        {0x8000, "Y"},
};

// "{Key}" or "{Key|shown text}" at `p` (its "{"): the binding's key and the
// text shown instead of its default's name. Returns the closing "}", or null
// when there is none.
struct Placeholder {
    char key[kPlaceholderBytes];
    char shown[kPlaceholderBytes];
};

// Splits "{Arm|any key}" into key "Arm" and shown text "any key". Without a "|" the shown text
// stays empty, which tells the caller to use the default's name. A further "|" belongs to the
// shown text.
const char* readPlaceholder(const char* p, Placeholder& out) {
    TextBuilder key(out.key, kPlaceholderBytes);
    TextBuilder shown(out.shown, kPlaceholderBytes);
    const char* q = p + 1;
    while (*q != 0 && *q != '}' && *q != '|') key.appendChar(*q++);
    if (*q == '|') {
        ++q;
        while (*q != 0 && *q != '}') shown.appendChar(*q++);
    }
    return *q == '}' ? q : nullptr;
}

bool sameText(const char* a, const char* b) { return a != nullptr && b != nullptr && equalsIgnoreCase(a, b); }

const SettingDef* conditionDef(const ControlCondition& condition) {
    return condition.section != nullptr ? findSettingDef(condition.section, condition.key) : nullptr;
}

}  // namespace

bool controlConditionMetByDefault(const ControlCondition& condition) {
    if (condition.section == nullptr || condition.need == ControlNeed::None) return true;
    const SettingDef* def = conditionDef(condition);
    // A need whose setting is not in the catalogue counts as unmet, so its control is described as
    // off by default.
    if (def == nullptr) return false;
    // Switches, numbers and bindings are all compared as one float. Of a Real setting only the
    // first default value counts.
    const float value = def->type == SettingType::Real ? def->realDefault[0] : static_cast<float>(def->intDefault);
    switch (condition.need) {
        case ControlNeed::On:
        case ControlNeed::Bound:
            return value != 0.0f;
        case ControlNeed::Above0:
            return value > 0.0f;
        case ControlNeed::Unbound:
            return value == 0.0f;
        case ControlNeed::None:
            break;
    }
    return true;
}

bool controlWorksByDefault(const ControlRow& row) {
    for (const ControlCondition& condition : row.needs) {
        if (!controlConditionMetByDefault(condition)) return false;
    }
    return true;
}

// The wording is made to follow the word "set" in appendBindingComment, which is why a Bound need
// ends in "to a button": "set [Pad] Aerial to a button".
void appendControlNeed(TextBuilder& text, const ControlCondition& condition) {
    if (condition.section == nullptr) return;
    text.append("[").append(condition.section).append("] ").append(condition.key);
    switch (condition.need) {
        case ControlNeed::On:
            text.append(" = on");
            break;
        case ControlNeed::Above0:
            text.append(" above 0");
            break;
        case ControlNeed::Bound:
            text.append(" to a button");
            break;
        case ControlNeed::Unbound:
            text.append(" = 0");
            break;
        case ControlNeed::None:
            break;
    }
}

void appendControlDefault(TextBuilder& text, const ControlCondition& condition) {
    const SettingDef* def = conditionDef(condition);
    if (def == nullptr) return;
    text.append(" (default ");
    if (def->type == SettingType::Bool) {
        text.append(def->intDefault ? "on" : "off");
    } else if (def->type == SettingType::Real) {
        text.appendReal(def->realDefault[0], 0);
    } else {
        text.appendSigned(def->intDefault);
    }
    text.append(")");
}

void appendControlKeyName(TextBuilder& text, int32_t code) {
    if (code == 0) {
        text.append("none");
        return;
    }
    // Virtual-key codes of digits and upper-case letters equal their ASCII characters, so 75 is
    // written as "K". Code 97 is not a letter key and ends up as "key 0x61".
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
        text.appendChar(static_cast<char>(code));
        return;
    }
    if (code >= 112 && code <= 135) {  // F1 ... F24
        // F1 is code 112, so 116 gives 116 - 111 = 5, "F5".
        text.appendChar('F').appendSigned(code - 111);
        return;
    }
    for (const NamedCode& key : kKeyNames) {
        if (key.code == code) {
            text.append(key.name);
            return;
        }
    }
    text.append("key 0x").appendHex(static_cast<uint32_t>(code), 2);
}

void appendControlPadName(TextBuilder& text, int32_t mask) {
    if (mask == 0) {
        text.append("none");
        return;
    }
    bool first = true;
    // Named bits are removed from `rest` as they are written, and whatever remains is shown as one
    // number. Thus 0x0180 becomes "R3 + LB", and 0x0500 becomes "LB + button 0x0400".
    uint32_t rest = static_cast<uint32_t>(mask);
    for (const NamedCode& button : kPadNames) {
        if ((rest & static_cast<uint32_t>(button.code)) == 0) continue;
        text.append(first ? "" : " + ").append(button.name);
        rest &= ~static_cast<uint32_t>(button.code);
        first = false;
    }
    if (rest != 0) text.append(first ? "" : " + ").append("button 0x").appendHex(rest, 4);
}

void appendControlKeys(TextBuilder& text, const char* pattern, bool pad) {
    for (const char* p = pattern; p != nullptr && *p != 0; ++p) {
        if (*p != '{') {
            text.appendChar(*p);
            continue;
        }
        Placeholder placeholder;
        const char* q = readPlaceholder(p, placeholder);
        if (q == nullptr) {  // an unclosed brace is text
            text.append(p);
            return;
        }
        const SettingDef* def = findSettingDef(pad ? "Pad" : "Keys", placeholder.key);
        // Shown text wins over the lookup, even when the key is unknown. An unknown key without
        // shown text appears between question marks, so that it stands out in the generated text.
        if (placeholder.shown[0] != 0) {
            text.append(placeholder.shown);
        } else if (def == nullptr) {
            text.append("?").append(placeholder.key).append("?");
        } else if (pad) {
            appendControlPadName(text, def->intDefault);
        } else {
            appendControlKeyName(text, def->intDefault);
        }
        // Moves to the closing brace; the loop's own increment then steps past it.
        p = q;
    }
}

bool controlUsesBinding(const ControlRow& row, const char* section, const char* key) {
    // A section other than [Keys] or [Pad] leaves the pattern null, so the loop does not run and
    // the answer is false.
    const char* pattern = sameText(section, "Keys") ? row.keyboard : sameText(section, "Pad") ? row.pad : nullptr;
    for (const char* p = pattern; p != nullptr && *p != 0; ++p) {
        if (*p != '{') continue;
        Placeholder placeholder;
        const char* q = readPlaceholder(p, placeholder);
        if (q == nullptr) return false;
        // Only the key part is compared, so a placeholder with its own shown text still counts as
        // using the binding.
        if (equalsIgnoreCase(placeholder.key, key)) return true;
        p = q;
    }
    return false;
}

// A line for a pad binding may read "; Hop: LB (keyboard: Space). Jumps. Off by default: set [Hop]
// ChargeMs above 0 and [Spin] Enabled = on." The binding's own device comes first and the other
// one in brackets.
bool appendBindingComment(TextBuilder& text, const SettingDef& def) {
    const bool pad = sameText(def.section, "Pad");
    if (!pad && !sameText(def.section, "Keys")) return false;
    bool any = false;
    for (int32_t i = 0; i < kControlRowCount; ++i) {
        const ControlRow& row = kControlRows[i];
        if (!controlUsesBinding(row, def.section, def.key)) continue;
        text.append(any ? "\r\n; " : "; ").append(row.name).append(": ");
        appendControlKeys(text, pad ? row.pad : row.keyboard, pad);
        const char* other = pad ? row.keyboard : row.pad;
        // The first character is read without a null check, so a row must use "" and not null for
        // a device it does not support. The same holds for `offNote` below.
        if (other[0] != 0) {
            text.append(pad ? " (keyboard: " : " (pad: ");
            appendControlKeys(text, other, !pad);
            text.append(")");
        }
        text.append(". ").append(row.does);
        if (!controlWorksByDefault(row)) {
            text.append(" Off by default:");
            bool firstNeed = true;
            for (const ControlCondition& condition : row.needs) {
                // Needs the defaults already meet are left out, so the player reads only what has
                // to change.
                if (controlConditionMetByDefault(condition)) continue;
                text.append(firstNeed ? " set " : " and ");
                appendControlNeed(text, condition);
                firstNeed = false;
            }
            if (row.offNote[0] != 0) text.append("; until then ").append(row.offNote);
            text.append(".");
        }
        any = true;
    }
    return any;
}
