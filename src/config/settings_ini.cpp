/*
 * Generates the default settings file by walking the catalogue and printing, for each key, a note
 * line followed by the key with its default. A fixed header comes first, and a section heading is
 * written whenever the section name changes. Values and ranges share one number format, chosen so
 * that each number is as short as possible yet still reads back unchanged where six decimals
 * allow. The nozzle entry takes its own path, because one catalogue row stands for twenty keys.
 */
#include "config/settings_ini.h"

#include "config/controls_table.h"
#include "config/input_names.h"
#include "config/nozzle_settings.h"
#include "config/settings_catalogue.h"
#include "config/settings_values.h"
#include "base/text.h"

namespace {

constexpr const char* kNewline = "\r\n";
constexpr uint32_t kNumberBytes = 48;
// Holds one formatted default while writeKey decides how to place it.
constexpr uint32_t kValueBytes = 160;  // the longest default text is 95 characters

constexpr const char* kHeaderLines[] = {
    "; Skyvette.ini - settings of the Skyvette flying car.",
    ";",
    "; Every key is listed with its default value. Change a value after its \"=\";",
    "; a missing, empty or unusable value takes the default, and a number outside",
    "; its range is brought back into it. Lines starting with ; or # are notes,",
    "; and so is the rest of a line after a blank followed by ; or #.",
    "; Section and key names may be written in any letter case. Switches take",
    "; on/off, yes/no, true/false or 1/0. Whole numbers may be written in",
    "; hexadecimal (0x4B). Keys are Windows virtual-key codes or names (K, SPACE,",
    "; F1, LSHIFT, D5 for the digit 5), pad buttons XInput button masks or names",
    "; (A, LB, R3, START, LB+RB); 0 or NONE leaves a binding unbound.",
    "; Change [Live] Serial while the game runs to make it read this file again.",
};

void endLine(TextBuilder& out) { out.append(kNewline); }

void appendRange(TextBuilder& out, float minimum, float maximum) {
    appendShortestReal(out, minimum);
    out.append(" ... ");
    appendShortestReal(out, maximum);
}

void appendTriple(TextBuilder& out, float x, float y, float z) {
    appendShortestReal(out, x);
    out.append(", ");
    appendShortestReal(out, y);
    out.append(", ");
    appendShortestReal(out, z);
}

// "Range 0 ... 40.", "One of TEXT, PANEL." and the like.
void appendTypeNote(TextBuilder& out, const SettingDef& def) {
    switch (def.type) {
        case SettingType::Bool:
            out.append(" On or off.");
            break;
        case SettingType::Int:
            out.append(" Range ").appendSigned(def.intMin).append(" ... ").appendSigned(def.intMax).append(".");
            break;
        case SettingType::Real:
            out.append(" Range ");
            appendRange(out, def.realMin, def.realMax);
            out.append(".");
            break;
        case SettingType::Text:
            // The capacity counts the terminator, so a field of 32 bytes is announced as 31
            // characters.
            out.append(" Text, at most ").appendUnsigned(def.textCapacity - 1).append(" characters.");
            break;
        case SettingType::Vector:
            out.append(" Three numbers, each ");
            appendRange(out, def.realMin, def.realMax);
            out.append(".");
            break;
        case SettingType::Keyword:
            out.append(" One of ");
            // The separator goes before every word but the first, giving "TEXT, PANEL".
            for (int32_t i = 0; i < def.wordCount; ++i) out.append(i > 0 ? ", " : "").append(def.words[i]);
            out.append(".");
            break;
        case SettingType::Nozzles:
            break;
    }
    // derivedFrom is an index into the catalogue, with -1 for none. The note names the source key
    // because the value itself is left empty in the file.
    if (def.derivedFrom >= 0) {
        const SettingDef& source = kSettingCatalogue[def.derivedFrom];
        out.append(" Empty: the value of [").append(source.section).append("] ").append(source.key).append(".");
    }
}

}  // namespace

void appendSettingDefault(TextBuilder& out, const SettingDef& def) {
    if (def.derivedFrom >= 0) return;  // empty: follows its source key
    switch (def.type) {
        case SettingType::Bool:
            out.append(def.intDefault ? "on" : "off");
            break;
        case SettingType::Int:
            out.appendSigned(def.intDefault);
            break;
        case SettingType::Real:
            appendShortestReal(out, def.realDefault[0]);
            break;
        case SettingType::Text:
            out.append(def.textDefault);
            break;
        case SettingType::Vector:
            appendTriple(out, def.realDefault[0], def.realDefault[1], def.realDefault[2]);
            break;
        case SettingType::Keyword:
            // intDefault is a word index here and is used unchecked, so a keyword's default in the
            // catalogue must lie within its word list.
            out.append(def.words[def.intDefault]);
            break;
        case SettingType::Nozzles:
            break;
    }
}

namespace {

// "Arm = 75 ; K": the default binding's name beside its number.
void appendInputName(TextBuilder& out, const SettingDef& def) {
    if (def.type != SettingType::Int || def.input == SettingInput::None) return;
    // The blank before the semicolon makes the name a note under the rules in the file's header,
    // so it does not become part of the value.
    out.append(" ; ");
    if (def.input == SettingInput::Key) {
        appendKeyName(out, def.intDefault);
    } else {
        appendPadButtonNames(out, def.intDefault);
    }
}

void writeKey(TextBuilder& out, const SettingDef& def) {
    // The bindings say what they do from the controls table.
    if (!appendBindingComment(out, def)) out.append("; ").append(def.description);
    appendTypeNote(out, def);
    endLine(out);
    char value[kValueBytes];
    // The default is built apart from `out` so that its length can be tested: an empty one gives
    // "Key =" and a filled one "Key = on", with no trailing blank in the first case.
    TextBuilder valueText(value, kValueBytes);
    appendSettingDefault(valueText, def);
    out.append(def.key).append(" =");
    if (valueText.length > 0) out.append(" ").append(value);
    appendInputName(out, def);
    endLine(out);
}

// All ten nozzle keys come first, then all ten rotation keys. The values come from
// kDefaultNozzles, since the catalogue row has no defaults for them: three position numbers, three
// direction numbers and the type word.
void writeNozzles(TextBuilder& out, const SettingDef& def) {
    out.append("[").append(def.section).append("]");
    endLine(out);
    for (int i = 0; i < kNozzleCount; ++i) {
        const Nozzle& nozzle = kDefaultNozzles[i];
        out.append("; ").append(def.description);
        endLine(out);
        appendNozzleKey(out, i, false);
        out.append(" = ");
        appendTriple(out, nozzle.position.x, nozzle.position.y, nozzle.position.z);
        out.append(", ");
        appendTriple(out, nozzle.direction.x, nozzle.direction.y, nozzle.direction.z);
        out.append(", ").append(kNozzleTypeWords[nozzle.type]);
        endLine(out);
    }
    for (int i = 0; i < kNozzleCount; ++i) {
        out.append("; ").append(def.rotationDescription);
        endLine(out);
        appendNozzleKey(out, i, true);
        // Left empty because the default nozzles have no explicit rotation; writing zeros would
        // state one.
        out.append(" =");
        endLine(out);
    }
}

}  // namespace

// Tries 0 to 6 decimals and stops at the first text that parses back to the same float. For 0.1f,
// "0" reads back as 0 and fails, then "0.1" matches, so one decimal is written.
void appendShortestReal(TextBuilder& text, float value) {
    char number[kNumberBytes];
    for (int decimals = 0; decimals <= 6; ++decimals) {
        // A new builder over the same buffer starts from the beginning, so `number` holds just the
        // latest attempt.
        TextBuilder candidate(number, kNumberBytes);
        candidate.appendReal(value, decimals);
        double parsed = 0.0;
        // The parsed double is narrowed before the comparison, because 0.1 as a double differs
        // from 0.1f widened to double. A NaN equals nothing, so it runs through all the attempts.
        if (parseSettingReal(number, &parsed) && static_cast<float>(parsed) == value) break;
    }
    text.append(number);  // 6 decimals when nothing shorter reads back exactly
}

bool writeDefaultSettingsIni(TextBuilder& out) {
    for (const char* line : kHeaderLines) {
        out.append(line);
        endLine(out);
    }
    const char* section = nullptr;
    for (const SettingDef& def : kSettingCatalogue) {
        if (def.type == SettingType::Nozzles) {
            endLine(out);
            writeNozzles(out, def);
            // Remembers the section so that further keys of it would not repeat the heading.
            section = def.section;
            continue;
        }
        // Only the previous section is remembered, so the keys of a section must stand together in
        // the catalogue, or its heading is written twice. The null check covers the first entry.
        if (!section || !equalsIgnoreCase(section, def.section)) {
            endLine(out);
            out.append("[").append(def.section).append("]");
            endLine(out);
            section = def.section;
        }
        writeKey(out, def);
    }
    // Text that exactly fills the buffer counts as cut, since its length looks the same as that of
    // a truncated one: with a capacity of 100, a length of 98 passes and 99 fails.
    return out.length + 1 < out.capacity;
}
