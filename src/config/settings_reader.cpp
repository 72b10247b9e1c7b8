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

bool isStored(const SettingsReader& reader, const char* section, const char* key) {
    for (int32_t i = 0; i < reader.stats.entries; ++i) {
        const SettingsEntry& entry = reader.entries[i];
        if (equalsIgnoreCase(entry.key, key) && equalsIgnoreCase(entry.section, section)) return true;
    }
    return false;
}

// Handles "key = value ; comment". Lines without "=" are skipped silently.
void parseEntryLine(SettingsReader& reader, char* begin, char* end, const char* section) {
    char* equals = static_cast<char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
    if (!equals) return;

    // A ";" or "#" right after whitespace starts a comment; the value ends
    // before that whitespace. A comment sign glued to text is part of it.
    char* valueEnd = end;
    for (char* p = equals + 2; p < end; ++p) {
        if (startsComment(*p) && isWhitespace(p[-1])) {
            valueEnd = p - 1;
            break;
        }
    }
    char* valueBegin = trimStart(equals + 1, valueEnd);
    valueEnd = trimEnd(valueBegin, valueEnd);
    char* keyEnd = trimEnd(begin, equals);
    *keyEnd = 0;
    *valueEnd = 0;

    if (isStored(reader, section, begin)) {
        ++reader.stats.duplicates;
        return;
    }
    if (reader.stats.entries >= kSettingsMaxEntries) return;
    reader.entries[reader.stats.entries++] = SettingsEntry{section, begin, valueBegin};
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

void resetSettingsReader(SettingsReader& reader) {
    reader.stats = SettingsLoadStats{};
    reader.buffer[0] = 0;
}

void parseSettingsBuffer(SettingsReader& reader, uint32_t length) {
    reader.stats = SettingsLoadStats{};
    if (length > kSettingsBufferBytes - 1) length = kSettingsBufferBytes - 1;
    reader.buffer[length] = 0;

    char* p = reader.buffer;
    char* const bufferEnd = reader.buffer + length;
    if (length >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;

    const char* section = "";
    while (p < bufferEnd) {
        char* lineEnd = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(bufferEnd - p)));
        if (!lineEnd) lineEnd = bufferEnd;
        char* const next = lineEnd < bufferEnd ? lineEnd + 1 : bufferEnd;

        char* begin = trimStart(p, lineEnd);
        char* end = trimEnd(begin, lineEnd);
        if (begin < end && !startsComment(*begin)) {
            if (*begin == '[') {
                section = parseSectionHeader(begin, end);
            } else {
                parseEntryLine(reader, begin, end, section);
            }
        }
        p = next;
    }
}

void parseSettingsText(SettingsReader& reader, const char* text, uint32_t length) {
    if (length > kSettingsBufferBytes - 1) length = kSettingsBufferBytes - 1;
    if (length > 0) std::memcpy(reader.buffer, text, length);
    parseSettingsBuffer(reader, length);
}

const char* lookupSetting(const SettingsReader& reader, const char* section, const char* key) {
    for (int32_t i = 0; i < reader.stats.entries; ++i) {
        const SettingsEntry& entry = reader.entries[i];
        if (equalsIgnoreCase(entry.key, key) && equalsIgnoreCase(entry.section, section)) return entry.value;
    }
    return nullptr;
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
