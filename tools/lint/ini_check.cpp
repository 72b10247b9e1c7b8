/*
 * Checks the text of a settings file and turns what it notices into findings with line numbers, a
 * summary and the lines that the plug-in's own load logs for the same bytes. checkIniText drives
 * it: unless the encoding check ends the matter, the parser hands its lines to collectLine, and
 * Checker compares the copies with the names and ranges of the catalogue. checkBindings must come
 * after that walk, because it looks up the line numbers the walk noted. The final load goes
 * through file-wide pointers and the process context, so one check has to end before the next
 * begins.
 */
#include "lint/ini_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "base/text.h"
#include "config/bindings.h"
#include "config/input_names.h"
#include "config/nozzle_settings.h"
#include "config/settings.h"
#include "config/settings_catalogue.h"
#include "config/settings_ini.h"
#include "config/settings_load.h"
#include "config/settings_reader.h"
#include "config/settings_values.h"
#include "host/context.h"
#include "host/platform_services.h"
#include "host/settings_sequence.h"
#include "input/input_device.h"
#include "input/input_services.h"
#include "lint/ini_encoding.h"

namespace {

constexpr size_t kShownLineCharacters = 40;  // of a line, name or value quoted in a finding

// ---- Names: the catalogue's sections and keys, and the nearest to a misspelling.

struct KnownKey {
    std::string section;       // as the catalogue writes it
    std::string key;
    // Not owned: it points into kSettingCatalogue.
    const SettingDef* def;     // for Nozzles the one entry of all twenty keys
    int nozzle;                // Nozzles: 0 ... 9, else -1
    bool rotation;             // Nozzles: TnRot
};

// The list is built on the first call and never changed afterwards, so pointers to its elements
// stay valid. findKey hands them out, and Checker::lineOf compares them by address.
const std::vector<KnownKey>& knownKeys() {
    static const std::vector<KnownKey> keys = [] {
        std::vector<KnownKey> list;
        for (const SettingDef& def : kSettingCatalogue) {
            if (def.type != SettingType::Nozzles) {
                list.push_back({def.section, def.key, &def, -1, false});
                continue;
            }
            // One catalogue entry becomes twenty keys here: the ten nozzles first, then their ten
            // rotations, all sharing the same def.
            for (int rotation = 0; rotation < 2; ++rotation) {
                for (int i = 0; i < kNozzleCount; ++i) {
                    char key[16];
                    TextBuilder text(key, sizeof key);
                    appendNozzleKey(text, i, rotation != 0);
                    list.push_back({def.section, key, &def, i, rotation != 0});
                }
            }
        }
        return list;
    }();
    return keys;
}

const std::vector<std::string>& knownSections() {
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> list;
        for (const KnownKey& k : knownKeys()) {
            // Only neighbours are compared, so a section is listed once as long as the catalogue
            // keeps its keys together.
            if (list.empty() || list.back() != k.section) list.push_back(k.section);
        }
        return list;
    }();
    return sections;
}

// Returns the catalogue's own spelling, whatever the letter case in the file, or null for an
// unknown section. Callers can then compare the result exactly with KnownKey::section.
const std::string* findSection(const char* name) {
    for (const std::string& section : knownSections()) {
        if (equalsIgnoreCase(section.c_str(), name)) return &section;
    }
    return nullptr;
}

// The key must match within its section: the same key name under another section gives null, which
// unknownKey then turns into a hint.
const KnownKey* findKey(const char* section, const char* key) {
    for (const KnownKey& k : knownKeys()) {
        if (equalsIgnoreCase(k.section.c_str(), section) && equalsIgnoreCase(k.key.c_str(), key)) return &k;
    }
    return nullptr;
}

// Changes A to Z only and does not depend on the locale; bytes outside ASCII pass through as they
// are.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits (insert, delete, change, swap two neighbours) from a to b, ignoring
// ASCII letter case.
size_t editDistance(const std::string& a, const std::string& b) {
    const size_t n = a.size();
    const size_t m = b.size();
    // d[i][j] is the number of edits from the first i characters of a to the first j of b. The
    // extra row and column stand for the empty prefix, where the cost is simply the length of the
    // other one.
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const bool same = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            // Swapped neighbours count as one edit instead of two changes. For "Amr" and "Arm" at
            // i = 3, j = 3 the last two letters cross-match, so the result is d[1][1] + 1 = 1. The
            // bounds on i and j keep the look two back inside the strings.
            if (i > 1 && j > 1 && lowerAscii(a[i - 1]) == lowerAscii(b[j - 2]) &&
                lowerAscii(a[i - 2]) == lowerAscii(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

// The most edits a misspelling of a name this long is taken for.
size_t misspellingLimit(size_t length) { return length <= 4 ? 1 : (length <= 8 ? 2 : 3); }

// The candidate nearest to `name`, if it is near enough to be meant; ties go
// to the first.
template <typename Candidates, typename NameOf>
auto nearestName(const char* name, const Candidates& candidates, NameOf nameOf) -> decltype(&*candidates.begin()) {
    const std::string written = name;
    decltype(&*candidates.begin()) best = nullptr;
    // Starting one above the limit lets the strict comparison below do two jobs: it refuses names
    // too far away and keeps the first of equals. "Amr" has 3 letters and a limit of 1, so this
    // starts at 2: a distance of 1 is taken, a distance of 2 is not.
    size_t bestDistance = misspellingLimit(written.size()) + 1;
    for (const auto& candidate : candidates) {
        const std::string name = nameOf(candidate);
        // The edits are at least the difference in length: no need to count them.
        const size_t longer = std::max(written.size(), name.size());
        // Written with 4 letters against a name of 7, the difference of 3 already reaches the
        // starting value of 2, so the table is not built.
        if (longer - std::min(written.size(), name.size()) >= bestDistance) continue;
        const size_t distance = editDistance(written, name);
        if (distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// A name or value as a finding shows it: a long one cut, with "...".
std::string shown(const std::string& text) {
    if (text.size() <= kShownLineCharacters) return text;
    return text.substr(0, kShownLineCharacters) + "...";
}

// Takes a length, so the text needs no terminating zero.
std::string quoted(const char* text, size_t length) { return "\"" + shown(std::string(text, length)) + "\""; }

std::string keyTitle(const KnownKey& k) { return "[" + k.section + "] " + k.key; }

// ---- Values: what a key takes, its default, how a value reads.

std::string realText(double value) {
    // Narrowed to float first, since settings are stored as float: the shortest text for that
    // float is "0.1", where the digits of its double value would run on as 0.100000001...
    char number[48];
    TextBuilder text(number, sizeof number);
    appendShortestReal(text, static_cast<float>(value));
    return number;
}

std::string rangeText(const SettingDef& def) {
    // Int settings keep their limits in intMin and intMax; the others that have a range, Real and
    // Vector, use realMin and realMax.
    if (def.type == SettingType::Int) return std::to_string(def.intMin) + " to " + std::to_string(def.intMax);
    return realText(def.realMin) + " to " + realText(def.realMax);
}

// Completes the sentence "which takes ..." in an invalid-value finding, so each text is a phrase
// without a full stop.
std::string takes(const KnownKey& k) {
    const SettingDef& def = *k.def;
    switch (def.type) {
        case SettingType::Bool:
            return "on or off";
        case SettingType::Int:
            // The kind of input is tested before the plain number, because key and pad bindings
            // are Int settings too and also accept names.
            if (def.input == SettingInput::Key) return "a key name (K, SPACE, F1, ...) or a key code from " + rangeText(def);
            if (def.input == SettingInput::PadButtons) {
                return "pad buttons by name (LB, R3, LB+RB, ...) or a button mask from " + rangeText(def);
            }
            return "a whole number from " + rangeText(def);
        case SettingType::Real:
            return "a number from " + rangeText(def);
        case SettingType::Vector:
            return "three numbers separated by commas, each from " + rangeText(def);
        case SettingType::Keyword: {
            std::string words = "one of ";
            for (int32_t i = 0; i < def.wordCount; ++i) words += (i > 0 ? ", " : "") + std::string(def.words[i]);
            return words;
        }
        case SettingType::Text:
            return "a text";
        case SettingType::Nozzles:
            if (k.rotation) return "three numbers separated by commas";
            return "six numbers and boost, lift or lateral, separated by commas (the direction at least 0.5 long)";
    }
    return "";
}

std::string inputText(const SettingDef& def, int32_t value) {
    char text[48];
    TextBuilder out(text, sizeof text);
    // Whatever is not a key is written as a pad mask, so a setting without an input must not get
    // here; inputNameNote returns early for those.
    if (def.input == SettingInput::Key) {
        appendKeyName(out, value);
    } else {
        appendPadButtonNames(out, value);
    }
    return text;
}

// " (K)" after a binding's number, when the number has a name.
std::string inputNameNote(const SettingDef& def, int32_t value) {
    if (def.input == SettingInput::None) return "";
    const std::string name = inputText(def, value);
    if (name.compare(0, 2, "0x") == 0) return "";  // no name: written as the number itself
    return " (" + name + ")";
}

std::string defaultText(const KnownKey& k) {
    const SettingDef& def = *k.def;
    // Nozzle keys come first: all twenty share one def, so only the rotation flag tells which
    // default applies.
    if (def.type == SettingType::Nozzles) return k.rotation ? "no rotation" : "the default nozzle";
    // derivedFrom is an index into the catalogue, negative when there is none. Such a key falls
    // back to another key's value, which the file itself may set, so that key is named instead of
    // a number.
    if (def.derivedFrom >= 0) {
        const SettingDef& source = kSettingCatalogue[def.derivedFrom];
        return "the value of [" + std::string(source.section) + "] " + source.key;
    }
    char value[160];
    TextBuilder text(value, sizeof value);
    appendSettingDefault(text, def);
    return "the default " + std::string(value) + inputNameNote(def, def.intDefault);
}

// A ";" or "#" glued to the text before it is part of the value.
bool holdsGluedNote(const char* value) { return std::strpbrk(value, ";#") != nullptr; }

size_t countOf(const char* text, char c) {
    size_t n = 0;
    // The comparison adds 0 or 1: "1,2,3,4" gives 3 for a comma.
    for (; *text; ++text) n += *text == c;
    return n;
}

// ---- The walk over the parsed lines.

struct LineRecord {
    // The copy of the parser's line still carries pointers into the reader's buffer. indexLines
    // and unknownSection use its section pointer as an identity, so the reader has to outlive the
    // records.
    SettingsLine line;
    std::string section;  // copies: the reader's texts live in its buffer
    std::string key;
    std::string value;
    std::string text;
};

void collectLine(void* context, const SettingsLine& line) {
    auto* lines = static_cast<std::vector<LineRecord>*>(context);
    // Fields the parser left null become empty strings, so the checks can use them without a null
    // test. The raw line is copied by its length.
    LineRecord record{line, line.section ? line.section : "", line.key ? line.key : "",
                      line.value ? line.value : "", line.text ? std::string(line.text, line.textLength) : ""};
    lines->push_back(record);
}

struct Checker {
    // Both references belong to checkIniText and must outlive the checker. Findings are appended
    // in the order they are noticed and sorted by line later.
    const SettingsReader& reader;
    std::vector<IniFinding>& findings;
    std::vector<std::pair<const KnownKey*, uint32_t>> keyLines;  // the line of each known key's entry

    void add(uint32_t line, IniFindingKind kind, std::string text) {
        findings.push_back({line, kind, std::move(text)});
    }

    // Gives 0 when the file has no entry for the key, which is normal for a setting left at its
    // default. Line numbers in the findings use 0 for "no line".
    uint32_t lineOf(const KnownKey* key) const {
        for (const auto& entry : keyLines) {
            if (entry.first == key) return entry.second;
        }
        return 0;
    }

    // The entries under each header (by the header's name in the reader's buffer).
    std::map<const char*, size_t> keysUnder;

    void indexLines(const std::vector<LineRecord>& lines) {
        // Sized for the reader's full number of entries, so entryIndex can be used directly. The
        // stored pointers refer to elements of lines, so that vector must not grow or move while
        // the checker works.
        entryLines.assign(kSettingsMaxEntries, nullptr);
        for (const LineRecord& r : lines) {
            if (r.line.kind == SettingsLineKind::Entry) entryLines[static_cast<size_t>(r.line.entryIndex)] = &r;
            const bool entry = r.line.kind == SettingsLineKind::Entry || r.line.kind == SettingsLineKind::Duplicate ||
                               r.line.kind == SettingsLineKind::Dropped;
            // The map compares addresses, not text. Duplicate and dropped lines count as well,
            // since they too are keys the user wrote under that header.
            if (entry) ++keysUnder[r.line.section];
        }
    }

    void unknownSection(const LineRecord& header) {
        // Looked up with find, not [], so that a header without keys is not added to the map.
        const auto counted = keysUnder.find(header.line.section);
        const size_t keys = counted == keysUnder.end() ? 0 : counted->second;
        std::string text = "unknown section [" + shown(header.section) + "]";
        const std::string* meant = nearestName(header.section.c_str(), knownSections(),
                                               [](const std::string& s) { return s; });
        // The hint is given only when a known section is within the misspelling limit; otherwise
        // the finding just names the unknown one.
        if (meant) text += " (did you mean [" + *meant + "]?)";
        if (keys == 0) {
            text += ": it holds no keys";
        } else {
            text += keys == 1 ? ": its key is not read" : ": its " + std::to_string(keys) + " keys are not read";
        }
        add(header.line.number, IniFindingKind::UnknownSection, text);
    }

    void keyBeforeSection(const LineRecord& r) {
        std::string text = shown(r.key) + " = " + shown(r.value) + " comes before any [section] and is not read";
        std::vector<std::string> homes;
        for (const KnownKey& k : knownKeys()) {
            if (equalsIgnoreCase(k.key.c_str(), r.key.c_str())) homes.push_back("[" + k.section + "]");
        }
        if (homes.size() == 1) text += " (it belongs in " + homes[0] + ")";
        if (homes.size() > 1) {
            text += " (a key of ";
            // Joins the sections as a list in words: with three homes, i = 0 adds no separator, i
            // = 1 adds ", " and i = 2, the last, adds " and ".
            for (size_t i = 0; i < homes.size(); ++i) text += (i == 0 ? "" : i + 1 == homes.size() ? " and " : ", ") + homes[i];
            text += ")";
        }
        add(r.line.number, IniFindingKind::KeyBeforeSection, text);
    }

    void unknownKey(const LineRecord& r, const std::string& section) {
        std::string text = "unknown key " + shown(r.key) + " in [" + section + "]";
        std::vector<const KnownKey*> ofSection;
        std::vector<const KnownKey*> elsewhere;
        for (const KnownKey& k : knownKeys()) {
            // An exact comparison is enough here, because section is the catalogue's spelling that
            // findSection returned.
            if (k.section == section) ofSection.push_back(&k);
            if (k.section != section && equalsIgnoreCase(k.key.c_str(), r.key.c_str())) elsewhere.push_back(&k);
        }
        const auto keyName = [](const KnownKey* k) { return k->key; };
        // Hints go from likely to less likely: a misspelling within this section, then the same
        // key name in another section, then a misspelling of any known key. Only the first that
        // fits is shown.
        if (const auto meant = nearestName(r.key.c_str(), ofSection, keyName)) {
            text += " (did you mean " + (*meant)->key + "?)";
        } else if (!elsewhere.empty()) {
            text += " (did you mean " + keyTitle(*elsewhere[0]) + "?)";
        } else if (const auto near = nearestName(r.key.c_str(), knownKeys(), [](const KnownKey& k) { return k.key; })) {
            text += " (did you mean " + keyTitle(*near) + "?)";
        }
        add(r.line.number, IniFindingKind::UnknownKey, text);
    }

    void invalid(const LineRecord& r, const KnownKey& k) {
        std::string text = "invalid value \"" + shown(r.value) + "\" for " + keyTitle(k) + ", which takes " + takes(k) +
                           ": " + defaultText(k) + " is used";
        // With "75;K" the note is part of the value and spoils the number, so the finding also
        // says how to write it.
        if (holdsGluedNote(r.value.c_str())) text += " (a ; or # note needs a blank before it)";
        add(r.line.number, IniFindingKind::Invalid, text);
    }

    void outOfRange(const LineRecord& r, const KnownKey& k, const std::string& used) {
        add(r.line.number, IniFindingKind::OutOfRange,
            keyTitle(k) + " = " + shown(r.value) + " is outside " + rangeText(*k.def) + ": clamped to " + used);
    }

    // "5,5" is the number 5: the "," ends a number.
    void cutAtComma(const LineRecord& r, const KnownKey& k, const std::string& used) {
        // Separate from the range check, so a single line can yield both findings: one that the
        // value was clamped and one that the rest after the comma was not read.
        if (!std::strchr(r.value.c_str(), ',')) return;
        add(r.line.number, IniFindingKind::ValueCut,
            keyTitle(k) + " = " + shown(r.value) + " reads as " + used +
                ": a \",\" ends the number (decimals take a \".\")");
    }

    void checkValue(const LineRecord& r, const KnownKey& k) {
        if (r.value.empty()) return;  // an empty value keeps the default on purpose
        const SettingDef& def = *k.def;
        const char* value = r.value.c_str();
        if (def.type == SettingType::Nozzles) {
            // As the nozzle reader takes them: T1 ... T10 whole, TnRot as a
            // vector without a range.
            Nozzle nozzle = kDefaultNozzles[k.nozzle];
            Vec3 rotation{};
            // Only whether the value is usable matters here; the parsed nozzle or rotation is
            // thrown away. Rotations are read back through the reader by name, the others from the
            // copied text.
            const bool usable =
                k.rotation ? peekVectorSetting(reader, k.section.c_str(), k.key.c_str(), &rotation, 0.0f, 0.0f,
                                               false) == SettingRead::kUsed
                           : parseNozzleValue(value, &nozzle);
            if (!usable) invalid(r, k);
            return;
        }
        // The catalogue's own reading puts the value into a scratch Settings, and field points to
        // the member it fills. The casts below must therefore match def.type.
        auto scratch = std::make_unique<Settings>();
        void* field = def.field(*scratch);
        const SettingRead outcome = peekCatalogueSetting(reader, def, field);
        if (outcome == SettingRead::kInvalid) {
            invalid(r, k);
            return;
        }
        // Neither invalid nor used: nothing was stored that could be compared with the text.
        if (outcome != SettingRead::kUsed) return;
        switch (def.type) {
            case SettingType::Int: {
                int64_t number = 0;
                if (!parseSettingInteger(value, &number)) return;  // a name
                const int32_t used = *static_cast<int32_t*>(field);
                const std::string usedText = std::to_string(used) + inputNameNote(def, used);
                // The text is parsed again without the range and compared with what was stored. If
                // a range ends at 10 and the file says 12, number is 12 and used is 10, so the
                // value was clamped.
                if (number != used) outOfRange(r, k, usedText);
                cutAtComma(r, k, usedText);
                break;
            }
            case SettingType::Real: {
                double number = 0.0;
                if (!parseSettingReal(value, &number)) return;
                const float used = *static_cast<float*>(field);
                // The parsed double is narrowed before the comparison. Without that, 0.1 would
                // differ from the stored 0.1f, and a value inside its range would be reported as
                // clamped.
                if (used != static_cast<float>(number)) outOfRange(r, k, realText(used));
                cutAtComma(r, k, realText(used));
                break;
            }
            case SettingType::Vector: {
                double xyz[3];
                if (!parseSettingVector(value, xyz)) return;
                const Vec3 used = *static_cast<Vec3*>(field);
                const float components[3] = {used.x, used.y, used.z};
                bool clamped = false;
                // All three components are compared before anything is added, so a vector gives
                // one range finding even when several of its numbers were clamped.
                for (int i = 0; i < 3; ++i) clamped |= components[i] != static_cast<float>(xyz[i]);
                if (clamped) {
                    outOfRange(r, k, realText(used.x) + ", " + realText(used.y) + ", " + realText(used.z));
                }
                if (countOf(value, ',') > 2) {
                    add(r.line.number, IniFindingKind::ValueCut,
                        keyTitle(k) + " has more than three numbers: only the first three are used");
                }
                break;
            }
            case SettingType::Text: {
                // One place of the capacity is kept for the terminating zero: a capacity of 32
                // leaves room for 31 characters.
                const size_t room = def.textCapacity - 1;
                if (r.value.size() > room) {
                    add(r.line.number, IniFindingKind::ValueCut,
                        keyTitle(k) + " is longer than " + std::to_string(room) + " characters: cut to \"" +
                            r.value.substr(0, room) + "\"");
                }
                // Read as unsigned char because plain char may be signed: a byte such as 0xE9
                // would then be negative and pass for ASCII. The loop ends at the first such byte,
                // so a value gives one finding.
                for (unsigned char c : r.value) {
                    if (c < 0x80) continue;
                    add(r.line.number, IniFindingKind::Encoding,
                        keyTitle(k) + " holds a character outside plain ASCII: the game's names are plain ASCII");
                    break;
                }
                break;
            }
            default:
                break;
        }
    }

    // The line that stored each entry, by entry index.
    std::vector<const LineRecord*> entryLines;

    void duplicate(const LineRecord& r, const KnownKey& k) {
        // A duplicate line carries the index of the entry it repeats, so this finds the line whose
        // value is in force.
        const LineRecord* first = entryLines[static_cast<size_t>(r.line.entryIndex)];
        if (!first) return;
        add(r.line.number, IniFindingKind::Duplicate,
            "duplicate " + keyTitle(k) + ": ignored, line " + std::to_string(first->line.number) + "'s entry (" +
                (first->value.empty() ? "empty" : shown(first->value)) + ") is the one read");
    }

    void walk(const std::vector<LineRecord>& lines) {
        // Must come before the loop: unknownSection needs the key counts of lines that follow the
        // header, and duplicate needs the entry table.
        indexLines(lines);
        bool sawHeader = false;
        bool droppedSaid = false;
        for (const LineRecord& r : lines) {
            // For a header this stays null, and its own case does the lookup. For other lines it
            // is null when the section is unknown.
            const std::string* section = r.line.kind == SettingsLineKind::Section ? nullptr : findSection(r.section.c_str());
            switch (r.line.kind) {
                case SettingsLineKind::Section:
                    sawHeader = true;
                    if (!findSection(r.section.c_str())) unknownSection(r);
                    break;
                case SettingsLineKind::Entry:
                case SettingsLineKind::Duplicate: {
                    // Tested before the section lookup, so that a key above the first header gets
                    // its own finding and is not passed over as part of an unknown section.
                    if (!sawHeader) {
                        keyBeforeSection(r);
                        break;
                    }
                    if (!section) break;  // said once, at its header
                    const KnownKey* key = findKey(r.section.c_str(), r.key.c_str());
                    if (!key) {
                        // A repeated unknown key is passed over, as its first line was reported
                        // already.
                        if (r.line.kind == SettingsLineKind::Entry) unknownKey(r, *section);
                        break;
                    }
                    if (r.line.kind == SettingsLineKind::Duplicate) {
                        duplicate(r, *key);
                        break;
                    }
                    // Only the stored entry is noted, not its duplicates, so binding findings
                    // point to the line whose value was read.
                    keyLines.emplace_back(key, r.line.number);
                    checkValue(r, *key);
                    break;
                }
                case SettingsLineKind::Dropped:
                    // One finding stands for all dropped lines; a file far over the limit would
                    // otherwise bury the other findings.
                    if (!droppedSaid) {
                        add(r.line.number, IniFindingKind::NotASetting,
                            "the file already holds 512 settings: this one and every later new key are not read");
                    }
                    droppedSaid = true;
                    break;
                case SettingsLineKind::NoEquals:
                    add(r.line.number, IniFindingKind::NotASetting,
                        "the line " + quoted(r.text.data(), r.text.size()) + " has no \"=\" and is not read");
                    break;
                case SettingsLineKind::Cut:
                    add(r.line.number, IniFindingKind::NotASetting,
                        "the file is longer than the 49151 bytes the plug-in reads: this line and the rest are "
                        "not read");
                    break;
            }
        }
    }
};

// ---- The bindings the plug-in takes out after the load.

struct BindingReport {
    // Travels through the callback's untyped context pointer. settings must be the very object
    // that is being validated, since keyOfField matches addresses inside it.
    Checker* checker;
    Settings* settings;
};

const KnownKey* keyOfField(const Settings& settings, const int32_t* field) {
    for (const KnownKey& k : knownKeys()) {
        // Finds the key by address: each Int setting's place in this Settings object is compared
        // with the field that was changed. Bindings are Int settings, so other types are skipped.
        if (k.def->type == SettingType::Int && settingField(*k.def, settings) == field) return &k;
    }
    return nullptr;
}

std::string reservedReasons(int32_t removed) {
    std::string reasons;
    if (removed & kReservedGamePadMask) reasons = "the game owns A, B, X, Y, DPADDOWN and START";
    // The two masks are tested separately, so a mix of both kinds gives both reasons, parted by ";
    // ".
    if (removed & kReservedCancelPadMask) {
        reasons += std::string(reasons.empty() ? "" : "; ") + "DPADLEFT and DPADRIGHT cancel the gestures";
    }
    return reasons;
}

void bindingRemoved(void* context, const BindingRemoval& removal) {
    const BindingReport& report = *static_cast<BindingReport*>(context);
    const KnownKey* key = keyOfField(*report.settings, removal.field);
    if (!key) return;
    Checker& checker = *report.checker;
    const SettingDef& def = *key->def;
    switch (removal.kind) {
        case BindingRemovalKind::ReservedKey:
            checker.add(checker.lineOf(key), IniFindingKind::ReservedBinding,
                        "reserved key " + inputText(def, removal.before) + " in " + keyTitle(*key) +
                            ": unbound (F5 to F11 and TAB belong to the game)");
            break;
        case BindingRemovalKind::ReservedPadButton: {
            // The bits that were set before and are gone now. From 6 (binary 110) to 2 (binary
            // 010), removed is 4.
            const int32_t removed = removal.before & ~removal.after;
            // Subtracting 1 clears the lowest set bit under the mask, so something is left only if
            // there were at least two: 4 & 3 is 0, a single button, while 6 & 5 is 4, several.
            const bool several = (removed & (removed - 1)) != 0;
            checker.add(checker.lineOf(key), IniFindingKind::ReservedBinding,
                        std::string(several ? "reserved pad buttons " : "reserved pad button ") +
                            inputText(def, removed) + " in " + keyTitle(*key) + " = " + inputText(def, removal.before) +
                            ": " + (removal.after ? inputText(def, removal.after) + " is kept" : "unbound") + " (" +
                            reservedReasons(removed) + ")");
            break;
        }
        case BindingRemovalKind::PadOverlap: {
            const KnownKey* button = findKey("Pad", "Button");
            // The overlap takes two settings, and the file may hold only one of them. If the
            // changed key has no line, the finding goes to the line of [Pad] Button, or to 0 when
            // that is absent too.
            const uint32_t line = checker.lineOf(key) ? checker.lineOf(key) : checker.lineOf(button);
            const int32_t shared = removal.before & ~removal.after;
            checker.add(line, IniFindingKind::ReservedBinding,
                        keyTitle(*key) + " = " + inputText(def, removal.before) + " shares " + inputText(def, shared) +
                            " with [Pad] Button: " +
                            (removal.after ? "SystemsClick keeps " + inputText(def, removal.after)
                                           : "SystemsClick is left unbound"));
            break;
        }
    }
}

void checkBindings(SettingsReader& reader, Checker& checker) {
    auto settings = std::make_unique<Settings>();
    // The settings are filled from the whole file first, because an overlap shows only when both
    // bindings have their final values, defaults included.
    readSettingsCatalogue(reader, *settings);
    BindingReport report{&checker, settings.get()};
    const BindingRemovalSink sink{&bindingRemoved, &report};
    // Each removal calls bindingRemoved with the report, so report and settings have to live until
    // this returns.
    validateBindings(*settings, nullptr, &sink);
}

// ---- The plug-in's own load of the bytes.

const std::string* gLoadBytes = nullptr;
// File-wide because the file and log callbacks have no context argument. Both are set only for the
// length of pluginLoadLines; outside it they are null, and the callbacks then read nothing and log
// nothing.
std::vector<std::string>* gLoadLines = nullptr;

int32_t readLoadBytes(char* buffer, int32_t capacity) {
    if (capacity <= 0 || !gLoadBytes) return -1;
    // Leaves room for the terminating zero: with a capacity of 10 and 12 bytes of file, 9 are
    // copied and 9 is returned. A longer file is cut here without an error.
    const size_t count = std::min(gLoadBytes->size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, gLoadBytes->data(), count);
    buffer[count] = 0;
    return static_cast<int32_t>(count);
}

void collectLoadLine(const char* text) {
    if (gLoadLines) gLoadLines->push_back(text ? text : "");
}

// The poller thread is reported started but never runs: only its line matters.
int32_t pretendThreadStarted(InputThreadEntry, void*) { return 1; }
// Returns at once, so a wait asked of this device costs no time.
void noSleep(uint32_t) {}

// Everything the plug-in's first settings load logs for these bytes, with
// the load sequence the plug-in runs (only the poller thread is not started).
std::vector<std::string> pluginLoadLines(const std::string& bytes) {
    std::vector<std::string> lines;
    gLoadBytes = &bytes;
    gLoadLines = &lines;
    // The context is shared by the whole process, so it is reset on both sides of the load: what
    // an earlier check left there must not change the lines collected now.
    resetProcessContext();
    MainContext& context = processContext();
    InputDevice device{};
    device.startThread = &pretendThreadStarted;
    device.sleepMs = &noSleep;
    // The device and the platform each have a log of their own; both lead to the same list, which
    // keeps their lines in the order they were logged.
    device.log = &collectLoadLine;
    fillInputServices(&context.platform, &device);
    context.platform.log = &collectLoadLine;
    // Gives the load the bytes held in memory in place of a file on disk.
    context.platform.readSettingsFile = &readLoadBytes;
    loadSettings(context, false);
    resetProcessContext();
    // Cleared before returning: lines is a local and bytes belongs to the caller, so neither
    // pointer may be left behind.
    gLoadBytes = nullptr;
    gLoadLines = nullptr;
    return lines;
}

// ---- The summary.

struct KindWords {
    // Singular and plural. The rows are indexed by IniFindingKind and must follow its order; the
    // assertion below compares only the number of rows.
    const char* one;
    const char* many;
};
constexpr KindWords kKindWords[] = {
    {"unknown section", "unknown sections"},
    {"unknown key", "unknown keys"},
    {"key before any section", "keys before any section"},
    {"value out of range", "values out of range"},
    {"invalid value", "invalid values"},
    {"duplicate", "duplicates"},
    {"reserved binding", "reserved bindings"},
    {"encoding problem", "encoding problems"},
    {"line not read", "lines not read"},
    {"value read only in part", "values read only in part"},
};
static_assert(sizeof kKindWords / sizeof kKindWords[0] == static_cast<size_t>(IniFindingKind::Count),
              "words for every kind of finding");

std::string summaryOf(const char* fileName, const std::vector<IniFinding>& findings) {
    if (findings.empty()) return std::string(fileName) + ": no findings";
    size_t counts[static_cast<size_t>(IniFindingKind::Count)] = {};
    // Counted by kind first, so the summary follows the order of the enumeration and not that of
    // the lines. One unknown key and two duplicates give "3 findings (1 unknown key, 2
    // duplicates)".
    for (const IniFinding& f : findings) ++counts[static_cast<size_t>(f.kind)];
    std::string text = std::string(fileName) + ": " + std::to_string(findings.size()) +
                       (findings.size() == 1 ? " finding (" : " findings (");
    bool first = true;
    for (size_t kind = 0; kind < static_cast<size_t>(IniFindingKind::Count); ++kind) {
        if (counts[kind] == 0) continue;
        text += (first ? "" : ", ") + std::to_string(counts[kind]) + " " +
                (counts[kind] == 1 ? kKindWords[kind].one : kKindWords[kind].many);
        first = false;
    }
    return text + ")";
}

}  // namespace

IniCheck checkIniText(const char* fileName, const std::string& bytes) {
    IniCheck check;
    const std::string text = iniTextOf(bytes);
    // When this returns true, the text is not parsed at all: only the encoding findings are
    // listed, and no misleading ones from lines that cannot be read properly.
    if (!diagnoseIniEncoding(text, check.findings)) {
        auto reader = std::make_unique<SettingsReader>();
        std::vector<LineRecord> lines;
        const SettingsLineObserver observer{&collectLine, &lines};
        // Keeps one byte more than the parser uses, so a text that is too long still looks too
        // long to it, while a huge file is not passed on whole.
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), kSettingsUsedBytes + 1));
        parseSettingsText(*reader, text.data(), length, &observer);
        Checker checker{*reader, check.findings, {}, {}, {}};
        // The records are complete by now, as the parser has returned; the checker keeps pointers
        // into them.
        checker.walk(lines);
        checkBindings(*reader, checker);
    }
    // Stable, so findings on one line stay in the order they were added: what the walk said about
    // a value comes before what the binding check said. Findings without a line, at 0, come first.
    std::stable_sort(check.findings.begin(), check.findings.end(),
                     [](const IniFinding& a, const IniFinding& b) { return a.line < b.line; });
    check.summary = summaryOf(fileName, check.findings);
    // Gets the raw bytes, not the converted text, because the lines should show what the load logs
    // for the file as it is. It runs even when the encoding check ended the parsing.
    check.pluginLines = pluginLoadLines(bytes);
    return check;
}

std::string formatFinding(const char* fileName, const IniFinding& finding) {
    std::string text = fileName;
    if (finding.line > 0) text += ":" + std::to_string(finding.line);
    return text + ": " + finding.text;
}
