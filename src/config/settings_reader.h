// The settings file reader: the line grammar of Skyvette.ini, the entry
// table, lookups, and the typed reads that fill one field each while keeping
// the load statistics.
//
// The reader keeps its texts in its own read buffer (entries point into it),
// so a SettingsReader must outlive every lookup and is rebuilt from scratch
// at every load. It is a large record (about 62 KB): the caller owns it,
// usually inside the main context; nothing here allocates.
#pragma once

#include <cstdint>

#include "base/vec3.h"

constexpr uint32_t kSettingsBufferBytes = 49152;  // the file is cut at 49,151 bytes
constexpr uint32_t kSettingsUsedBytes = kSettingsBufferBytes - 1;
// What a load asks readSettingsFile for: one byte more than it uses, so
// that a file longer than 49,151 bytes can be told from one of exactly that size.
constexpr uint32_t kSettingsReadCapacity = kSettingsBufferBytes + 1;
constexpr int32_t kSettingsMaxEntries = 512;      // a 513th entry is dropped
// Slots of the entry lookup table: twice the entries, a power of two.
constexpr uint32_t kSettingsLookupSlots = 1024;
constexpr uint32_t kLastInvalidCapacity = 64;     // "Section.Key", at most 63 characters

struct SettingsEntry {
    const char* section;  // "" before the first section header
    const char* key;
    const char* value;  // trimmed, comment removed; may be empty
};

// Reset at every load.
struct SettingsLoadStats {
    int32_t entries;     // entries stored
    int32_t duplicates;  // lines whose section and key were already stored
    int32_t defaulted;   // catalogue reads that found no entry
    int32_t invalid;     // catalogue reads whose value was not usable
    char lastInvalid[kLastInvalidCapacity];  // "Section.Key" of the latest invalid read
    bool fileCut;        // the text went on past 49,151 bytes; the rest was ignored
    int32_t cutLines;    // lines the cut shortened, not taken (0 or 1)
    // Lines holding a NUL byte, not taken: a value cut at it would read as
    // another one.
    int32_t nulLines;
    int32_t firstNulLine;  // 1-based number of the first of them, 0 when none
};

struct SettingsReader {
    // The file's bytes, cut up in place into texts. The byte after the
    // 49,151 used ones only tells whether the file goes on.
    char buffer[kSettingsReadCapacity];
    SettingsEntry entries[kSettingsMaxEntries];  // file order, first occurrence only
    uint64_t entryHashes[kSettingsMaxEntries];   // hash of each entry's section and key
    // Open-addressing table over the entries (index + 1; 0 = empty), so that
    // the duplicate check and every lookup cost the same however many
    // entries there are or however long a prefix their names share.
    uint16_t lookupSlots[kSettingsLookupSlots];
    SettingsLoadStats stats;
};

// Clears the entries and the statistics; the reader then answers every
// lookup with "no entry" (an absent file).
void resetSettingsReader(SettingsReader& reader);

// What the parse made of a line, for a caller that reports by line number
// (the settings checker); the plug-in's own loads pass no observer. Blank
// lines and notes are not reported.
enum class SettingsLineKind : uint8_t {
    Section,    // a "[name]" header; `section` is the name
    Entry,      // stored as entries[entryIndex]
    Duplicate,  // its section and key are already stored, as entries[entryIndex]: ignored
    Dropped,    // 512 entries are stored already: not stored
    NoEquals,   // neither a header, a note nor "key = value": skipped; `text` is the trimmed line
    Cut,        // the first line the 49,151-byte limit leaves unread (the text goes on past it)
};
struct SettingsLine {
    SettingsLineKind kind;
    uint32_t number;        // 1 for the first line
    const char* section;    // the section the line belongs to ("" before any header)
    const char* key;        // Entry, Duplicate, Dropped
    const char* value;      // Entry, Duplicate, Dropped
    int32_t entryIndex;     // Entry, Duplicate; else -1
    const char* text;       // NoEquals: the line, trimmed, not zero-terminated
    uint32_t textLength;
};
struct SettingsLineObserver {
    void (*line)(void* context, const SettingsLine& line);
    void* context;
};

// Parses the first `length` bytes of reader.buffer into the entry table.
// Resets the reader first. A length above 49,151 means the file goes on: only
// 49,151 bytes are used, and a last line that the cut shortens is not taken
// (counted in stats.cutLines), since a shortened value reads as another one.
void parseSettingsBuffer(SettingsReader& reader, uint32_t length, const SettingsLineObserver* observer = nullptr);

// Copies `text` into the buffer (cut at 49,151 bytes, as above) and parses it.
void parseSettingsText(SettingsReader& reader, const char* text, uint32_t length,
                       const SettingsLineObserver* observer = nullptr);

// Raw lookup: the value of the first entry of `[section] key` (names compared
// without regard to ASCII letter case), or null when there is none.
const char* lookupSetting(const SettingsReader& reader, const char* section, const char* key);

// Adds one invalid read and records "section.key" as the last one.
void markSettingInvalid(SettingsReader& reader, const char* section, const char* key);

// How one typed read went. Only kUsed changes the destination (texts also
// change on kEmpty: an empty value gives an empty text).
enum class SettingRead : uint8_t {
    kMissing,  // no entry: the default stays, defaulted grows
    kEmpty,    // empty value: the default stays, no counter changes
    kInvalid,  // unusable value: the default stays, invalid grows
    kUsed,     // parsed, clamped where the type has a range, and stored
};

// Parses without counting: leaves `destination` alone unless the value is used.
SettingRead peekBoolSetting(const SettingsReader& reader, const char* section, const char* key,
                            bool* destination);
SettingRead peekIntSetting(const SettingsReader& reader, const char* section, const char* key,
                           int32_t* destination, int32_t minimum, int32_t maximum);
SettingRead peekRealSetting(const SettingsReader& reader, const char* section, const char* key,
                            float* destination, float minimum, float maximum);
SettingRead peekTextSetting(const SettingsReader& reader, const char* section, const char* key,
                            char* destination, uint32_t capacity);
// `minimum` and `maximum` apply to each component; `clamp` false keeps the
// values as written (the nozzle rotations have no range).
SettingRead peekVectorSetting(const SettingsReader& reader, const char* section, const char* key,
                              Vec3* destination, float minimum, float maximum, bool clamp = true);
SettingRead peekKeywordSetting(const SettingsReader& reader, const char* section, const char* key,
                               int32_t* destination, const char* const* words, int32_t wordCount);

// Adds a read's outcome to the statistics (defaulted, invalid, last invalid).
void countSettingRead(SettingsReader& reader, const char* section, const char* key, SettingRead outcome);

// The typed reads: store the default, read the entry, count the outcome.
void readBoolSetting(SettingsReader& reader, const char* section, const char* key, bool* destination,
                     bool defaultValue);
void readIntSetting(SettingsReader& reader, const char* section, const char* key, int32_t* destination,
                    int32_t defaultValue, int32_t minimum, int32_t maximum);
void readRealSetting(SettingsReader& reader, const char* section, const char* key, float* destination,
                     float defaultValue, float minimum, float maximum);
void readTextSetting(SettingsReader& reader, const char* section, const char* key, char* destination,
                     uint32_t capacity, const char* defaultValue);
void readVectorSetting(SettingsReader& reader, const char* section, const char* key, Vec3* destination,
                       const Vec3& defaultValue, float minimum, float maximum);
void readKeywordSetting(SettingsReader& reader, const char* section, const char* key,
                        int32_t* destination, const char* const* words, int32_t wordCount,
                        int32_t defaultIndex);
