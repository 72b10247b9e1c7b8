#include "config/settings_reader.h"

#include <cmath>
#include <cstring>

#include "config/settings_values.h"
#include "base/text.h"

namespace {

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool startsComment(char c) { return c == ';' || c == '#'; }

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
    char* close = static_cast<char*>(std::memchr(nameBegin, ']', static_cast<size_t>(end - nameBegin)));
    char* nameEnd = close ? close : end;
    nameBegin = trimStart(nameBegin, nameEnd);
    nameEnd = trimEnd(nameBegin, nameEnd);
    *nameEnd = 0;  // at most the line's end, which is LF or the buffer's terminator
    return nameBegin;
}

uint64_t mixBits(uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return hash;
}

constexpr uint64_t kHashBasis = 14695981039346656037ull;
constexpr uint64_t kWordMultiplier = 0x9E3779B97F4A7C15ull;
// Eight bytes at once with letter case folded: bit 5 set in every byte
// makes each capital its small letter. A few other bytes fold together too
// ('@' and '`', '[' and '{', a zero byte and a blank), which only costs the
// name comparison that follows a matching hash.
uint64_t foldCase(uint64_t word) { return word | 0x2020202020202020ull; }

uint64_t addWord(uint64_t hash, uint64_t word) {
    hash = (hash ^ word) * kWordMultiplier;
    return hash ^ (hash >> 29);
}

// The last 1 to 7 bytes of a text as one word, zero-padded. With
// `readableEnd` past eight bytes from `text` the word is read whole and masked.
uint64_t tailWord(const char* text, uint32_t length, const char* readableEnd) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (readableEnd && readableEnd - text >= 8) {
        uint64_t word;
        std::memcpy(&word, text, 8);
        return word & ((uint64_t{1} << (8 * length)) - 1);
    }
    uint64_t word = 0;
    for (uint32_t i = 0; i < length; ++i) word |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return word;
#else
    (void)readableEnd;
    uint64_t word = 0;
    std::memcpy(&word, text, length);
    return word;
#endif
}

// `length` bytes of text, case folded, eight at a time (the last word
// zero-padded). `readableEnd`, when given, bounds the memory after the text.
uint64_t addText(uint64_t hash, const char* text, uint32_t length, const char* readableEnd) {
    for (; length >= 8; text += 8, length -= 8) {
        uint64_t word;
        std::memcpy(&word, text, 8);
        hash = addWord(hash, foldCase(word));
    }
    if (length > 0) hash = addWord(hash, foldCase(tailWord(text, length, readableEnd)));
    return hash;
}

// The names' hash: the case-folded section, its length, then the
// case-folded key and its length, started from the seed, then a final mix so
// that the low bits (the slot) depend on every byte and on the seed. The
// part up to the key is the same for every line of a section, so a parse
// takes it once.
uint64_t sectionHashPrefix(uint64_t seed, const char* section) {
    const uint32_t length = textLength(section);
    return addWord(addText(kHashBasis ^ seed, section, length, nullptr), 0xFF00000000000000ull | length);
}

uint64_t keyHash(uint64_t prefix, const char* key, uint32_t length, const char* readableEnd) {
    // Most keys are shorter than a word.
    const uint64_t hash = length < 8 && length > 0
                              ? addWord(prefix, foldCase(tailWord(key, length, readableEnd)))
                              : addText(prefix, key, length, readableEnd);
    return mixBits(addWord(hash, length));
}

// The section's hash prefix under the reader's current seed, renewed when
// the section or the seed changes.
struct SectionHash {
    const char* section = nullptr;
    uint64_t seed = 0;
    uint64_t prefix = 0;

    uint64_t of(const char* key, uint32_t keyLength, const char* lineSection, uint64_t readerSeed,
                const char* readableEnd) {
        if (lineSection != section || readerSeed != seed) {
            section = lineSection;
            seed = readerSeed;
            prefix = sectionHashPrefix(readerSeed, lineSection);
        }
        return keyHash(prefix, key, keyLength, readableEnd);
    }
};

constexpr uint32_t kSlotMask = kSettingsLookupSlots - 1;
static_assert((kSettingsLookupSlots & kSlotMask) == 0, "the slot count is a power of two");
static_assert(kSettingsLookupSlots > 2 * static_cast<uint32_t>(kSettingsMaxEntries) - 1,
              "the table never fills, so every probe ends at an empty slot");

// Whether entry `index` is `[section] key` (its hash is the same). Out of
// line: the probe itself stays small enough to go inline.
__attribute__((noinline)) bool entryIs(const SettingsReader& reader, int32_t index, const char* section,
                                       const char* key) {
    const SettingsEntry& entry = reader.entries[index];
    return equalsIgnoreCase(entry.key, key) && equalsIgnoreCase(entry.section, section);
}

// The entry of `[section] key`, or -1. `slot` gets where the probe ended:
// the entry's slot, or the empty slot where it would go.
inline int32_t findEntry(const SettingsReader& reader, const char* section, const char* key, uint64_t hash,
                         uint32_t* slot) {
    uint32_t at = static_cast<uint32_t>(hash) & kSlotMask;
    for (;;) {
        const uint16_t stored = reader.lookupSlots[at];
        if (stored == 0) break;
        const int32_t index = stored - 1;
        if (reader.entryHashes[index] == hash && entryIs(reader, index, section, key)) {
            if (slot) *slot = at;
            return index;
        }
        at = (at + 1) & kSlotMask;
    }
    if (slot) *slot = at;
    return -1;
}

void clearEntries(SettingsReader& reader) {
    reader.stats = SettingsLoadStats{};
    reader.reseeds = 0;
    std::memset(reader.lookupSlots, 0, sizeof reader.lookupSlots);
}

// How far the probe went from the home slot to `slot`.
uint32_t probeDistance(uint64_t hash, uint32_t slot) {
    return (slot - (static_cast<uint32_t>(hash) & kSlotMask)) & kSlotMask;
}

// Every entry stored so far, hashed again under a new seed. The entries are
// distinct, so each goes to the first empty slot of its probe.
void rebuildUnderNewSeed(SettingsReader& reader) {
    ++reader.reseeds;
    reader.hashSeed = nextSettingsHashSeed(reader.hashSeed, reader.reseeds);
    std::memset(reader.lookupSlots, 0, sizeof reader.lookupSlots);
    for (int32_t index = 0; index < reader.stats.entries; ++index) {
        const SettingsEntry& entry = reader.entries[index];
        const uint64_t hash = settingsNameHash(reader.hashSeed, entry.section, entry.key);
        reader.entryHashes[index] = hash;
        uint32_t at = static_cast<uint32_t>(hash) & kSlotMask;
        while (reader.lookupSlots[at] != 0) at = (at + 1) & kSlotMask;
        reader.lookupSlots[at] = static_cast<uint16_t>(index + 1);
    }
}

// The length to parse of a text that may go on past the used bytes: a last
// line the cut shortens ends before it.
uint32_t lengthBeforeCut(SettingsReader& reader, uint32_t length) {
    if (length <= kSettingsUsedBytes) return length;
    reader.stats.fileCut = true;
    // A line whose LF comes right after the cut is whole.
    if (reader.buffer[kSettingsUsedBytes] == '\n') return kSettingsUsedBytes;
    uint32_t lineStart = kSettingsUsedBytes;
    while (lineStart > 0 && reader.buffer[lineStart - 1] != '\n') --lineStart;
    for (uint32_t i = lineStart; i < kSettingsUsedBytes; ++i) {
        if (!isWhitespace(reader.buffer[i])) {
            reader.stats.cutLines = 1;
            break;
        }
    }
    return lineStart;
}

// The value of "key = value ; comment" from just past the "=": a ";" or
// "#" right after whitespace starts a comment, and the value ends before
// that whitespace (a comment sign glued to text is part of it). Ended with a
// NUL in place.
char* valueOfLine(char* equals, char* end) {
    char* valueEnd = end;
    for (char* p = equals + 2; p < end; ++p) {
        if (startsComment(*p) && isWhitespace(p[-1])) {
            valueEnd = p - 1;
            break;
        }
    }
    char* valueBegin = trimStart(equals + 1, valueEnd);
    valueEnd = trimEnd(valueBegin, valueEnd);
    *valueEnd = 0;
    return valueBegin;
}

// Handles "key = value ; comment". Lines without "=" are skipped silently.
// `line` gets what became of it; the value of a line that is not kept is
// looked for only when someone watches the lines.
void parseEntryLine(SettingsReader& reader, char* begin, char* end, const char* section, SectionHash& sectionHash,
                    bool watched, SettingsLine& line) {
    char* equals = static_cast<char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
    if (!equals) {
        line.kind = SettingsLineKind::NoEquals;
        line.text = begin;
        line.textLength = static_cast<uint32_t>(end - begin);
        return;
    }
    char* keyEnd = trimEnd(begin, equals);
    *keyEnd = 0;
    line.key = begin;

    const char* readableEnd = reader.buffer + sizeof reader.buffer;
    const uint32_t keyLength = static_cast<uint32_t>(keyEnd - begin);
    uint64_t hash = sectionHash.of(begin, keyLength, section, reader.hashSeed, readableEnd);
    uint32_t slot = 0;
    const int32_t first = findEntry(reader, section, begin, hash, &slot);
    if (first >= 0) {
        ++reader.stats.duplicates;
        line.kind = SettingsLineKind::Duplicate;
        line.entryIndex = first;
        if (watched) line.value = valueOfLine(equals, end);
        return;
    }
    if (reader.stats.entries >= kSettingsMaxEntries) {
        line.kind = SettingsLineKind::Dropped;
        if (watched) line.value = valueOfLine(equals, end);
        return;
    }
    char* valueBegin = valueOfLine(equals, end);
    line.value = valueBegin;
    // A long probe on a new name: the names cluster under this seed, and
    // every later line that probes there would pay for it.
    while (probeDistance(hash, slot) > kSettingsLongestProbe && reader.reseeds < kSettingsMaxReseeds) {
        rebuildUnderNewSeed(reader);
        hash = sectionHash.of(begin, keyLength, section, reader.hashSeed, readableEnd);
        findEntry(reader, section, begin, hash, &slot);
    }
    const int32_t index = reader.stats.entries++;
    line.kind = SettingsLineKind::Entry;
    line.entryIndex = index;
    reader.entries[index] = SettingsEntry{section, begin, valueBegin};
    reader.entryHashes[index] = hash;
    reader.lookupSlots[slot] = static_cast<uint16_t>(index + 1);
}

// Looks the key up and hands a non-empty value to `use`, which stores it and
// tells whether it was usable.
template <typename Use>
SettingRead peekValue(const SettingsReader& reader, const char* section, const char* key, Use use) {
    const char* value = lookupSetting(reader, section, key);
    if (!value) return SettingRead::kMissing;
    if (value[0] == 0) return SettingRead::kEmpty;
    return use(value) ? SettingRead::kUsed : SettingRead::kInvalid;
}

}  // namespace

uint64_t settingsNameHash(uint64_t seed, const char* section, const char* key) {
    return keyHash(sectionHashPrefix(seed, section), key, textLength(key), nullptr);
}

uint64_t nextSettingsHashSeed(uint64_t previous, uint64_t unpredictable) {
    return mixBits(previous + 0x9E3779B97F4A7C15ull + mixBits(unpredictable));
}

void resetSettingsReader(SettingsReader& reader) {
    clearEntries(reader);
    reader.buffer[0] = 0;
}

void parseSettingsBuffer(SettingsReader& reader, uint32_t length, const SettingsLineObserver* observer) {
    clearEntries(reader);
    if (length > kSettingsUsedBytes + 1) length = kSettingsUsedBytes + 1;
    length = lengthBeforeCut(reader, length);
    reader.buffer[length] = 0;

    char* p = reader.buffer;
    char* const bufferEnd = reader.buffer + length;
    if (length >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF') p += 3;

    const char* section = "";
    SectionHash sectionHash;
    uint32_t number = 0;
    // Most files hold no NUL byte at all: one look then, rather than one a line.
    const bool nulBytes = p < bufferEnd && std::memchr(p, 0, static_cast<size_t>(bufferEnd - p)) != nullptr;
    SettingsLine line{SettingsLineKind::Section, 0, section, nullptr, nullptr, -1, nullptr, 0};
    while (p < bufferEnd) {
        char* lineEnd = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(bufferEnd - p)));
        if (!lineEnd) lineEnd = bufferEnd;
        char* const next = lineEnd < bufferEnd ? lineEnd + 1 : bufferEnd;
        ++number;
        if (nulBytes && std::memchr(p, 0, static_cast<size_t>(lineEnd - p))) {
            if (reader.stats.nulLines++ == 0) reader.stats.firstNulLine = static_cast<int32_t>(number);
            p = next;
            continue;
        }

        char* begin = trimStart(p, lineEnd);
        char* end = trimEnd(begin, lineEnd);
        if (begin < end && !startsComment(*begin)) {
            // Filled anew only for a watcher: without one nothing reads it.
            if (observer) line = SettingsLine{SettingsLineKind::Section, number, section, nullptr, nullptr, -1, nullptr, 0};
            if (*begin == '[') {
                section = parseSectionHeader(begin, end);
                line.section = section;
            } else {
                parseEntryLine(reader, begin, end, section, sectionHash, observer != nullptr, line);
            }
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
    if (length > 0) std::memcpy(reader.buffer, text, length);
    parseSettingsBuffer(reader, length, observer);
}

const char* lookupSetting(const SettingsReader& reader, const char* section, const char* key) {
    if (!section || !key || reader.stats.entries == 0) return nullptr;
    const int32_t index = findEntry(reader, section, key, settingsNameHash(reader.hashSeed, section, key), nullptr);
    return index >= 0 ? reader.entries[index].value : nullptr;
}

void markSettingInvalid(SettingsReader& reader, const char* section, const char* key) {
    ++reader.stats.invalid;
    TextBuilder(reader.stats.lastInvalid, kLastInvalidCapacity).append(section).appendChar('.').append(key);
}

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
        const int32_t index = findSettingWord(value, words, wordCount);
        if (index >= 0) *destination = index;
        return index >= 0;
    });
}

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
