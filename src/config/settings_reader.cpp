/*
 * Parses INI text in place and answers typed lookups by section and key. parseSettingsBuffer walks
 * the buffer line by line, writes zero bytes over delimiters and stores pointers to the resulting
 * strings, so the entries live only as long as the buffer's content. A hash table over section and
 * key finds them again, ignoring case, and the first of several equal keys wins. On top sit two
 * layers: the peek functions convert a value and leave the counters alone, while the read
 * functions store a default first, then peek, then count the outcome.
 */
#include "config/settings_reader.h"

#include <cmath>
#include <cstring>

#include "config/settings_values.h"
#include "base/text.h"

namespace {

// CR counts as whitespace, so files with CRLF line ends lose it in the trimming. LF is left out
// because lines are split at it before any trimming.
bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool startsComment(char c) { return c == ';' || c == '#'; }

// Never goes below `begin`, so a range of blanks gives an empty one instead of running into the
// text before it.
char* trimEnd(char* begin, char* end) {
    while (end > begin && isWhitespace(end[-1])) --end;
    return end;
}

char* trimStart(char* begin, char* end) {
    while (begin < end && isWhitespace(*begin)) ++begin;
    return begin;
}

// Handles "[name]": the name runs to the first "]" or the end of the line.
const char* parseSectionHeader(char* begin, char* end) {
    char* nameBegin = begin + 1;
    // Text after the bracket is ignored: "[ Blast ] extra" gives "Blast".
    char* close = static_cast<char*>(std::memchr(nameBegin, ']', static_cast<size_t>(end - nameBegin)));
    char* nameEnd = close ? close : end;
    // Trimming stays within the name, so "[ ]" gives an empty section name.
    nameBegin = trimStart(nameBegin, nameEnd);
    nameEnd = trimEnd(nameBegin, nameEnd);
    *nameEnd = 0;  // at most the line's end, which is LF or the buffer's terminator
    // Points into the buffer; the entries that follow share this one string as their section.
    return nameBegin;
}

// Folds A to Z only, whatever the locale. Names that differ just in ASCII case must hash alike, or
// findEntry would start its probe in the wrong slot.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the lower-cased section, a zero byte and the lower-cased key,
// then a final mix so that the low bits (the slot) depend on every byte.
uint64_t nameHash(const char* section, const char* key) {
    uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const char* p = section; *p; ++p) add(static_cast<unsigned char>(lowerAscii(*p)));
    // The zero byte marks where the section ends; without it "ab" with key "c" would hash the same
    // as "a" with key "bc".
    add(0);
    for (const char* p = key; *p; ++p) add(static_cast<unsigned char>(lowerAscii(*p)));
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return hash;
}

// Masking with this replaces a modulo and wraps the probe at the table's end, which works only for
// a power of two.
constexpr uint32_t kSlotMask = kSettingsLookupSlots - 1;
static_assert((kSettingsLookupSlots & kSlotMask) == 0, "the slot count is a power of two");
// At most half of the slots are ever in use. findEntry has no other stop than a match or an empty
// slot, so a full table would make it loop forever.
static_assert(kSettingsLookupSlots > 2 * static_cast<uint32_t>(kSettingsMaxEntries) - 1,
              "the table never fills, so every probe ends at an empty slot");

// The entry of `[section] key`, or -1. `slot` gets where the probe ended:
// the entry's slot, or the empty slot where it would go.
int32_t findEntry(const SettingsReader& reader, const char* section, const char* key, uint64_t hash,
                  uint32_t* slot) {
    // Linear probing: start at the slot the hash names and step on until a match or an empty slot.
    // Entries are never removed singly, so an empty slot proves that the key is not there.
    uint32_t at = static_cast<uint32_t>(hash) & kSlotMask;
    for (;;) {
        const uint16_t stored = reader.lookupSlots[at];
        if (stored == 0) break;
        // Slots hold the entry index plus one, which leaves 0 free to mean empty: entry 0 is
        // stored as 1.
        const int32_t index = stored - 1;
        const SettingsEntry& entry = reader.entries[index];
        // The hash comparison spares most string comparisons; the names are still compared because
        // different names can share a hash.
        if (reader.entryHashes[index] == hash && equalsIgnoreCase(entry.key, key) &&
            equalsIgnoreCase(entry.section, section)) {
            if (slot) *slot = at;
            return index;
        }
        at = (at + 1) & kSlotMask;
    }
    if (slot) *slot = at;
    return -1;
}

// Entries and their hashes may keep old content: with the slots zeroed nothing leads to them any
// more.
void clearEntries(SettingsReader& reader) {
    reader.stats = SettingsLoadStats{};
    std::memset(reader.lookupSlots, 0, sizeof reader.lookupSlots);
}

// The length to parse of a text that may go on past the used bytes: a last
// line the cut shortens ends before it.
uint32_t lengthBeforeCut(SettingsReader& reader, uint32_t length) {
    // A length above the limit means that the text goes on, and the byte just past the limit is
    // then in the buffer to be looked at.
    if (length <= kSettingsUsedBytes) return length;
    reader.stats.fileCut = true;
    // A line whose LF comes right after the cut is whole.
    if (reader.buffer[kSettingsUsedBytes] == '\n') return kSettingsUsedBytes;
    // Half a line could pass for a whole one, such as "Rate = 1200" cut to "Rate = 12", so parsing
    // ends where that line starts. If the text has no LF at all before the limit, nothing is left
    // to parse.
    uint32_t lineStart = kSettingsUsedBytes;
    while (lineStart > 0 && reader.buffer[lineStart - 1] != '\n') --lineStart;
    // A dropped line counts only if it held more than blanks, so the blanks that pad a shortened
    // UTF-16 text are not reported as a lost line.
    for (uint32_t i = lineStart; i < kSettingsUsedBytes; ++i) {
        if (!isWhitespace(reader.buffer[i])) {
            reader.stats.cutLines = 1;
            break;
        }
    }
    return lineStart;
}

// Handles "key = value ; comment". Lines without "=" are skipped silently.
// `line` gets what became of it.
void parseEntryLine(SettingsReader& reader, char* begin, char* end, const char* section, SettingsLine& line) {
    char* equals = static_cast<char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
    // `text` is not ended by a zero byte here, so the observer must go by textLength.
    if (!equals) {
        line.kind = SettingsLineKind::NoEquals;
        line.text = begin;
        line.textLength = static_cast<uint32_t>(end - begin);
        return;
    }

    // A ";" or "#" right after whitespace starts a comment; the value ends
    // before that whitespace. A comment sign glued to text is part of it.
    char* valueEnd = end;
    // Starts two past the "=" so that the whitespace before a comment sign lies after the "=".
    // "Rate = 12 ; slow" gives "12", "Rate = 1;2" gives "1;2", "Rate = ;x" gives an empty value
    // and "Rate =;x" gives ";x".
    for (char* p = equals + 2; p < end; ++p) {
        if (startsComment(*p) && isWhitespace(p[-1])) {
            valueEnd = p - 1;
            break;
        }
    }
    char* valueBegin = trimStart(equals + 1, valueEnd);
    valueEnd = trimEnd(valueBegin, valueEnd);
    // The zero bytes below land on the "=" or whitespace for the key, and on whitespace, the LF or
    // the terminator for the value, so no character of either is lost. They must be written before
    // the hash, which reads the key up to its zero byte.
    char* keyEnd = trimEnd(begin, equals);
    *keyEnd = 0;
    *valueEnd = 0;

    line.key = begin;
    line.value = valueBegin;
    const uint64_t hash = nameHash(section, begin);
    uint32_t slot = 0;
    const int32_t first = findEntry(reader, section, begin, hash, &slot);
    // Checked before the table's limit, so a repeated key counts as a duplicate even when the
    // table is full. The stored value stays the first one.
    if (first >= 0) {
        ++reader.stats.duplicates;
        line.kind = SettingsLineKind::Duplicate;
        line.entryIndex = first;
        return;
    }
    // Keeps the arrays within bounds and the lookup table half empty. The line is reported to the
    // observer as dropped, but no counter records it.
    if (reader.stats.entries >= kSettingsMaxEntries) {
        line.kind = SettingsLineKind::Dropped;
        return;
    }
    const int32_t index = reader.stats.entries++;
    line.kind = SettingsLineKind::Entry;
    line.entryIndex = index;
    reader.entries[index] = SettingsEntry{section, begin, valueBegin};
    reader.entryHashes[index] = hash;
    // The failed search ended at the empty slot where a later search for this key will arrive, so
    // the entry goes there without a second probe.
    reader.lookupSlots[slot] = static_cast<uint16_t>(index + 1);
}

// Looks the key up and hands a non-empty value to `use`, which stores it and
// tells whether it was usable.
template <typename Use>
SettingRead peekValue(const SettingsReader& reader, const char* section, const char* key, Use use) {
    // An empty value is told apart from a missing one: neither stores anything, but only the
    // missing one is later counted as defaulted.
    const char* value = lookupSetting(reader, section, key);
    if (!value) return SettingRead::kMissing;
    if (value[0] == 0) return SettingRead::kEmpty;
    return use(value) ? SettingRead::kUsed : SettingRead::kInvalid;
}

}  // namespace

// The zero byte at the start leaves an empty text in the buffer as well as no entries.
void resetSettingsReader(SettingsReader& reader) {
    clearEntries(reader);
    reader.buffer[0] = 0;
}

// Expects the text in reader.buffer already and changes it, so the same buffer cannot be parsed
// twice. Strings from an earlier parse are void afterwards.
void parseSettingsBuffer(SettingsReader& reader, uint32_t length, const SettingsLineObserver* observer) {
    clearEntries(reader);
    if (length > kSettingsUsedBytes + 1) length = kSettingsUsedBytes + 1;
    // Must follow clearEntries, since it records the cut in the fresh stats.
    length = lengthBeforeCut(reader, length);
    reader.buffer[length] = 0;

    char* p = reader.buffer;
    char* const bufferEnd = reader.buffer + length;
    // A UTF-8 byte-order mark is skipped, or it would become part of the first section or key
    // name.
    if (length >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;

    // Keys ahead of the first header belong to the section with the empty name.
    const char* section = "";
    uint32_t number = 0;
    while (p < bufferEnd) {
        char* lineEnd = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(bufferEnd - p)));
        if (!lineEnd) lineEnd = bufferEnd;
        // Worked out before the line is handled, because handling it may write a zero over the LF.
        char* const next = lineEnd < bufferEnd ? lineEnd + 1 : bufferEnd;
        ++number;
        // Names and values are strings that end at a zero byte, so a NUL inside a line would
        // silently shorten them. The line still counts in the numbering, and if it was a header
        // the previous section stays in force.
        if (std::memchr(p, 0, static_cast<size_t>(lineEnd - p))) {
            if (reader.stats.nulLines++ == 0) reader.stats.firstNulLine = static_cast<int32_t>(number);
            p = next;
            continue;
        }

        char* begin = trimStart(p, lineEnd);
        char* end = trimEnd(begin, lineEnd);
        if (begin < end && !startsComment(*begin)) {
            // The kind is only a starting value: parseEntryLine sets it on all of its ways out.
            SettingsLine line{SettingsLineKind::Section, number, section, nullptr, nullptr, -1, nullptr, 0};
            if (*begin == '[') {
                section = parseSectionHeader(begin, end);
                line.section = section;
            } else {
                parseEntryLine(reader, begin, end, section, line);
            }
            // Called after the line has been handled, so the observer sees the new section name or
            // the index of the entry. The strings it gets belong to the buffer.
            if (observer) observer->line(observer->context, line);
        }
        p = next;
    }
    if (observer && reader.stats.fileCut) {
        // The parse stopped at the end of a whole line: the next is the first unread.
        observer->line(observer->context,
                       SettingsLine{SettingsLineKind::Cut, number + 1, section, nullptr, nullptr, -1, nullptr, 0});
    }
}

void parseSettingsText(SettingsReader& reader, const char* text, uint32_t length,
                       const SettingsLineObserver* observer) {
    // One byte past the used ones tells the parse that the text goes on.
    if (length > kSettingsUsedBytes + 1) length = kSettingsUsedBytes + 1;
    // The parse writes into its text, so it works on this copy and the caller's text stays as it
    // was. With length 0 the copy is skipped, and `text` may then be null.
    if (length > 0) std::memcpy(reader.buffer, text, length);
    parseSettingsBuffer(reader, length, observer);
}

// Null means that the key is not in the file; a key without a value gives an empty string. The
// pointer leads into the reader's buffer and must not be kept across the next read or parse.
const char* lookupSetting(const SettingsReader& reader, const char* section, const char* key) {
    if (!section || !key || reader.stats.entries == 0) return nullptr;
    const int32_t index = findEntry(reader, section, key, nameHash(section, key), nullptr);
    return index >= 0 ? reader.entries[index].value : nullptr;
}

void markSettingInvalid(SettingsReader& reader, const char* section, const char* key) {
    ++reader.stats.invalid;
    // Holds just the latest such key, as "Section.Key", for the summary line.
    TextBuilder(reader.stats.lastInvalid, kLastInvalidCapacity).append(section).appendChar('.').append(key);
}

// Used and empty values change no counter: an empty one was written in the file, so it is neither
// defaulted nor invalid.
void countSettingRead(SettingsReader& reader, const char* section, const char* key, SettingRead outcome) {
    if (outcome == SettingRead::kMissing) ++reader.stats.defaulted;
    if (outcome == SettingRead::kInvalid) markSettingInvalid(reader, section, key);
}

SettingRead peekBoolSetting(const SettingsReader& reader, const char* section, const char* key,
                            bool* destination) {
    return peekValue(reader, section, key, [&](const char* value) { return parseSettingBool(value, destination); });
}

SettingRead peekIntSetting(const SettingsReader& reader, const char* section, const char* key,
                           int32_t* destination, int32_t minimum, int32_t maximum) {
    // The number is read in 64 bits and clamped afterwards, so one outside the limits is used, not
    // refused: with limits 0 and 100, a value of 250 is stored as 100.
    return peekValue(reader, section, key, [&](const char* value) {
        int64_t number = 0;
        if (!parseSettingInteger(value, &number)) return false;
        *destination = clampSettingInteger(number, minimum, maximum);
        return true;
    });
}

SettingRead peekRealSetting(const SettingsReader& reader, const char* section, const char* key,
                            float* destination, float minimum, float maximum) {
    return peekValue(reader, section, key, [&](const char* value) {
        double number = 0.0;
        if (!parseSettingReal(value, &number)) return false;
        *destination = clampSettingReal(number, minimum, maximum);
        return true;
    });
}

SettingRead peekTextSetting(const SettingsReader& reader, const char* section, const char* key,
                            char* destination, uint32_t capacity) {
    // Does not go through peekValue, because for text an empty value is a real answer: it replaces
    // the default, where the other types keep theirs.
    const char* value = lookupSetting(reader, section, key);
    if (!value) return SettingRead::kMissing;
    TextBuilder(destination, capacity).append(value);  // an empty value gives an empty text
    return value[0] == 0 ? SettingRead::kEmpty : SettingRead::kUsed;
}

SettingRead peekVectorSetting(const SettingsReader& reader, const char* section, const char* key,
                              Vec3* destination, float minimum, float maximum, bool clamp) {
    return peekValue(reader, section, key, [&](const char* value) {
        double xyz[3];
        if (!parseSettingVector(value, xyz)) return false;
        // Collected here and stored only when all three pass, so a vector with one bad part leaves
        // the destination whole. Without clamping, 1e39 fits a double but becomes infinite as a
        // float and is refused.
        float converted[3];
        for (int i = 0; i < 3; ++i) {
            converted[i] = clamp ? clampSettingReal(xyz[i], minimum, maximum) : static_cast<float>(xyz[i]);
            // Finite as a double, yet beyond a float: refused like any bad value.
            if (!std::isfinite(converted[i])) return false;
        }
        *destination = Vec3{converted[0], converted[1], converted[2]};
        return true;
    });
}

SettingRead peekKeywordSetting(const SettingsReader& reader, const char* section, const char* key,
                               int32_t* destination, const char* const* words, int32_t wordCount) {
    return peekValue(reader, section, key, [&](const char* value) {
        // What is stored is the word's position in `words`, so reordering that list changes the
        // meaning of the stored number.
        const int32_t index = findSettingWord(value, words, wordCount);
        if (index >= 0) *destination = index;
        return index >= 0;
    });
}

// The default goes in first because the peek writes only when the value is usable; the other read
// functions follow the same order.
void readBoolSetting(SettingsReader& reader, const char* section, const char* key, bool* destination,
                     bool defaultValue) {
    *destination = defaultValue;
    countSettingRead(reader, section, key, peekBoolSetting(reader, section, key, destination));
}

void readIntSetting(SettingsReader& reader, const char* section, const char* key, int32_t* destination,
                    int32_t defaultValue, int32_t minimum, int32_t maximum) {
    *destination = defaultValue;
    countSettingRead(reader, section, key, peekIntSetting(reader, section, key, destination, minimum, maximum));
}

void readRealSetting(SettingsReader& reader, const char* section, const char* key, float* destination,
                     float defaultValue, float minimum, float maximum) {
    *destination = defaultValue;
    countSettingRead(reader, section, key,
                     peekRealSetting(reader, section, key, destination, minimum, maximum));
}

void readTextSetting(SettingsReader& reader, const char* section, const char* key, char* destination,
                     uint32_t capacity, const char* defaultValue) {
    // The default survives only when the key is missing; "Key =" in the file clears the text.
    TextBuilder(destination, capacity).append(defaultValue);
    countSettingRead(reader, section, key, peekTextSetting(reader, section, key, destination, capacity));
}

void readVectorSetting(SettingsReader& reader, const char* section, const char* key, Vec3* destination,
                       const Vec3& defaultValue, float minimum, float maximum) {
    *destination = defaultValue;
    countSettingRead(reader, section, key,
                     peekVectorSetting(reader, section, key, destination, minimum, maximum));
}

void readKeywordSetting(SettingsReader& reader, const char* section, const char* key,
                        int32_t* destination, const char* const* words, int32_t wordCount,
                        int32_t defaultIndex) {
    *destination = defaultIndex;
    countSettingRead(reader, section, key,
                     peekKeywordSetting(reader, section, key, destination, words, wordCount));
}
