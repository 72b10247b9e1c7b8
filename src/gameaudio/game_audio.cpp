/*
 * Looks up the hash of a car model's name in the game's sorted audio table and, in mode 2,
 * replaces that table with a copy one entry larger in which the name points at a donor's object.
 * Control enters through startGameAudioAlias, which verifies the build; gameAudioUpkeep then paces
 * lookupCarAudio, which hands over to publishAlias when the key is absent. A successful publish
 * calls the lookup again, so the result is confirmed from the game's own fields. GameAudioAlias
 * carries everything between these calls: its build pointer gates lookups and publishing, and its
 * state decides whether upkeep goes on looking.
 */
#include "gameaudio/game_audio.h"

#include <cstring>

#include "gameaudio/name_hash.h"

namespace {

// The game's audio metadata, as its format lays it out.
constexpr uint32_t kManagerDataBase = 0;    // 32-bit data base pointer
constexpr uint32_t kManagerCount = 60;      // 32-bit entry count
constexpr uint32_t kManagerTable = 64;      // 32-bit lookup table pointer
constexpr uint32_t kEntryBytes = 8;         // {offset from the data base, name hash}
// The limit also keeps the size arithmetic of the publish small: at 65536 entries the new block is
// 65537 * 8 + 8 = 524304 bytes, far from overflowing 32 bits.
constexpr uint32_t kMaxEntries = 65536;     // a larger count is not a loaded table
constexpr uint32_t kObjectBankOffset = 18;  // engine bank hash
constexpr uint32_t kObjectHornOffset = 210; // horn hash
constexpr uint32_t kObjectLastWord = 346;   // a whole car object is readable up to +349
constexpr uint8_t kCarAudioSettingsType = 0;
// Where in the allocator object allocatorReady finds the first pointer it follows.
constexpr uint32_t kAllocatorChainOffset = 1332;
constexpr uint32_t kTableAlignment = 16;
// The largest 32-bit value, so the terminator keeps the ascending order after the last real hash.
// It is not included in the published count.
constexpr uint32_t kTerminatorHash = 0xFFFFFFFFu;
// 512 entries of 8 bytes make a 4096-byte block. The blocks live on the stack, and writeNewTable
// holds two of them at once, so raising this costs twice the stack there.
constexpr uint32_t kScanBlockEntries = 512;

constexpr uint32_t kLogLineBytes = 220;

constexpr const char kOffLine[] = "Audio: off ([Audio] Mode=0)";
constexpr const char kMissingAdvice[] =
    ": the car is silent. Install update/pc/audio/config/game.dat16 (data/audio) or set [Audio] Mode=2";

// Filled by raw copies of kEntryBytes from the game's table and written back the same way, so the
// field order and the total of 8 bytes must not change.
struct TableEntry {
    uint32_t offset;
    uint32_t hash;
};

struct KnownHashName {
    uint32_t hash;
    const char* name;  // with its leading blank
};
const KnownHashName kBankNames[] = {{0x2C12B91Bu, " HYBRID_ELECTRIC_DRIVE"}, {0x00D0A5BAu, " SUPERCAR_1"}};
const KnownHashName kHornNames[] = {{0xA5DBFF33u, " TURISMO_MULTI_HORN"}};

// An unknown hash gives an empty string rather than null, so the result can be appended without a
// check. The blank stored with each name separates it from the hash printed before it.
template <uint32_t N>
const char* knownName(const KnownHashName (&names)[N], uint32_t hash) {
    for (const KnownHashName& known : names) {
        if (known.hash == hash) return known.name;
    }
    return "";
}

void logLine(AliasLog log, const char* text) {
    if (log) log(text);
}

// A missing reader counts as a failed read. Callers must not use the value after a false result.
bool readWord(const GameMemoryServices& memory, uint32_t address, uint32_t* value) {
    return memory.read && memory.read(address, value, sizeof *value) == 1;
}

bool readEntry(const GameMemoryServices& memory, uint32_t table, uint32_t index, TableEntry* entry) {
    return memory.read && memory.read(static_cast<uintptr_t>(table) + static_cast<uintptr_t>(index) * kEntryBytes,
                                      entry, kEntryBytes) == 1;
}

// Every write into the game's memory goes through here, the new block as well as the manager
// fields, so alias.writes counts them all. A failed write is not counted.
bool writeBytes(GameAudioAlias& alias, uint32_t address, const void* source, uint32_t length) {
    if (!alias.memory.write || alias.memory.write(address, source, length) != 1) return false;
    ++alias.writes;
    return true;
}

// State and text change together, so a reason from an earlier failure does not linger beside a
// newer state.
void setState(GameAudioAlias& alias, AliasState state, const char* text) {
    alias.state = state;
    alias.stateText.set(text);
}

// "Audio: " + prefix + text + suffix, with the state text set to `text`.
void refuse(GameAudioAlias& alias, const char* text, const char* suffix, AliasLog log) {
    setState(alias, AliasState::Refused, text);
    // Without a build, lookupCarAudio and publishAlias return at once, and gameAudioUpkeep stops
    // on the Refused state.
    alias.build = nullptr;
    char line[kLogLineBytes];
    TextBuilder(line, sizeof line).append("Audio: refused, ").append(text).append(suffix);
    logLine(log, line);
}

// Unlike refuse, this keeps alias.build. Upkeep makes no further lookup in the Error state until
// takeGameAudioNames accepts a changed name and asks for one.
void error(GameAudioAlias& alias, const char* text, AliasLog log) {
    setState(alias, AliasState::Error, text);
    char line[kLogLineBytes];
    TextBuilder(line, sizeof line).append("Audio: error, ").append(text);
    logLine(log, line);
}

// A publish attempt that stopped before anything of the game was written
// (or after the one write was undone).
void notAdded(GameAudioAlias& alias, const char* reason, AliasLog log) {
    setState(alias, AliasState::Error, reason);
    char line[kLogLineBytes];
    TextBuilder(line, sizeof line)
        .append("Audio: runtime alias not added, ")
        .append(reason)
        .append("; the game's data is unchanged");
    logLine(log, line);
}

// " (data+0x..., engine bank ..., horn ...)" of the found-entry lines.
void appendFoundTail(TextBuilder& line, const GameAudioAlias& alias) {
    line.append(" (data+0x").appendHex(alias.foundOffset, 5);
    line.append(", engine bank ").appendHex(alias.engineBank, 8).append(knownName(kBankNames, alias.engineBank));
    line.append(", horn ").appendHex(alias.horn, 8).append(knownName(kHornNames, alias.horn)).append(")");
}

// Step 4 of the publish: the whole table, strictly ascending and without the
// key, read in blocks. The insertion index, or a failure reason.
const char* scanTable(const GameMemoryServices& memory, uint32_t table, uint32_t count, uint32_t keyHash,
                      uint32_t* insertAt) {
    TableEntry block[kScanBlockEntries];
    *insertAt = count;
    uint32_t previous = 0;
    for (uint32_t first = 0; first < count; first += kScanBlockEntries) {
        const uint32_t n = count - first < kScanBlockEntries ? count - first : kScanBlockEntries;
        // The reader is called without a null check because publishAlias has already found the
        // donor through it.
        if (!memory.read(static_cast<uintptr_t>(table) + static_cast<uintptr_t>(first) * kEntryBytes, block,
                         n * kEntryBytes)) {
            return "table unreadable";
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t hash = block[i].hash;
            // A binary search that missed the key is not proof that it is absent: the table may be
            // unsorted or may have changed since. Adding the key again would leave a duplicate.
            if (hash == keyHash) return "key appeared";
            // Equal neighbours are refused too, so duplicates count as unsorted. The first entry
            // has no predecessor and is exempt, which lets a hash of 0 stand there.
            if (first + i > 0 && hash <= previous) return "table not sorted";
            // insertAt equal to count means no larger hash has been seen yet, so only the first
            // one sets it. With hashes 10, 20, 40 a key of 30 gives index 2; a key of 50 leaves 3,
            // which is after the last entry.
            if (hash > keyHash && *insertAt == count) *insertAt = first + i;
            previous = hash;
        }
    }
    return nullptr;
}

// The chain the game's allocator needs before it can be called.
bool allocatorReady(const GameMemoryServices& memory, const GameBuildDescriptor& build) {
    uint32_t p1 = 0, p2 = 0, p3 = 0;
    uint8_t byte = 0;
    // Each pointer is followed only after it was read and is not 0: the word at the chain offset,
    // the word it points to, the word 8 bytes into that, and finally one readable byte at the end.
    // Any broken link means the allocation function is not called.
    return readWord(memory, build.allocatorObject + kAllocatorChainOffset, &p1) && p1 != 0 &&
           readWord(memory, p1, &p2) && p2 != 0 && readWord(memory, p2 + 8, &p3) && p3 != 0 &&
           memory.read(p3, &byte, 1) == 1;
}

// Step 6 of the publish: the old entries with the key's entry inserted and a
// terminating entry after the last, written in blocks.
bool writeNewTable(GameAudioAlias& alias, uint32_t table, uint32_t count, uint32_t insertAt, uint32_t newTable,
                   const TableEntry& inserted, const TableEntry& terminator) {
    const GameMemoryServices& memory = alias.memory;
    TableEntry block[kScanBlockEntries];
    uint32_t filled = 0;
    uint32_t written = 0;  // entries of the new table written so far
    // Writes the collected entries behind those already written. The counters move on even after a
    // failed write, which does no harm because a false result ends the whole build.
    auto flush = [&]() {
        if (filled == 0) return true;
        const bool ok = writeBytes(alias, newTable + written * kEntryBytes, block, filled * kEntryBytes);
        written += filled;
        filled = 0;
        return ok;
    };
    // Flushes as soon as the block is full, so there is room for the next entry on each call.
    auto put = [&](const TableEntry& entry) {
        block[filled++] = entry;
        return filled < kScanBlockEntries || flush();
    };
    for (uint32_t first = 0; first < count; first += kScanBlockEntries) {
        TableEntry old[kScanBlockEntries];
        const uint32_t n = count - first < kScanBlockEntries ? count - first : kScanBlockEntries;
        if (!memory.read(static_cast<uintptr_t>(table) + static_cast<uintptr_t>(first) * kEntryBytes, old,
                         n * kEntryBytes)) {
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            // The new entry goes in just before the old entry at insertAt. Old entries are copied
            // unchanged, since their offsets count from the data base and not from the table.
            if (first + i == insertAt && !put(inserted)) return false;
            if (!put(old[i])) return false;
        }
    }
    // When the key sorts after all old entries, the loop never reaches insertAt and the entry is
    // added here.
    if (insertAt == count && !put(inserted)) return false;
    // The last flush may have nothing to do: 510 old entries, the key and the terminator fill one
    // block of 512, which put has already written.
    return put(terminator) && flush();
}

}  // namespace

const char* gameAudioStateName(const GameAudioAlias& alias) {
    if (!alias.started) return "off";
    switch (alias.state) {
        case AliasState::Waiting: return "waiting";
        case AliasState::Refused: return "refused";
        case AliasState::Found: return "found";
        case AliasState::Alias: return "alias";
        case AliasState::Missing: return "missing";
        case AliasState::Error: return "error";
        case AliasState::NotStarted: break;
    }
    return "off";
}

int32_t remoteTableFind(const GameMemoryServices& memory, uint32_t table, uint32_t count, uint32_t hash,
                        uint32_t* offset) {
    // Signed bounds: hi may step below 0 and lo up to count.
    int64_t lo = 0;
    // The upper bound starts at count, not count - 1, so mid can reach count and the check below
    // has to stop it before a read past the table. With 3 entries and a hash above them all, mid
    // goes 1, 2, 3 and the search ends as absent.
    int64_t hi = count;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        if (mid >= static_cast<int64_t>(count)) break;
        TableEntry entry{};
        // Kept apart from absent: if a failed read returned 0, lookupCarAudio would take the key
        // for missing and could start a publish.
        if (!readEntry(memory, table, static_cast<uint32_t>(mid), &entry)) return -1;
        if (entry.hash == hash) {
            if (offset) *offset = entry.offset;
            return 1;
        }
        if (entry.hash < hash) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return 0;
}

void verifyGameBuild(GameAudioAlias& alias, AliasLog log) {
    char text[kAliasStateTextBytes];
    // 1. Only the two known builds, by their header.
    alias.build = nullptr;
    const GameBuildDescriptor* build = findGameBuild(alias.timeStamp, alias.imageSize);
    if (!build) {
        TextBuilder(text, sizeof text)
            .append("unknown game EXE (timestamp ")
            .appendHex(alias.timeStamp, 8)
            .append(", image ")
            .appendHex(alias.imageSize, 8)
            .append(")");
        refuse(alias, text, ": nothing read", log);
        return;
    }
    // A build whose expected bytes this plug-in does not carry cannot be
    // proven: it is refused before anything of the game is read.
    const SignatureBytesEntry* expected = alias.signatures ? findSignatureBytes(*alias.signatures, *build) : nullptr;
    if (!expected) {
        TextBuilder(text, sizeof text)
            .append(build->name)
            .append(" code signatures are not included in this Skyvette build");
        refuse(alias, text, ": nothing read", log);
        return;
    }
    // 2.
    if (!alias.memory.read) {
        refuse(alias, "no memory reader", "", log);
        return;
    }
    // 3. Each signature in order; the first differing byte refuses.
    for (uint32_t s = 0; s < kCodeSignatureCount; ++s) {
        const CodeSignature& signature = build->signatures[s];
        uint8_t actual[kCodeSignatureMaxBytes];
        // The full length stands for "no difference found"; a smaller value is the index of the
        // first differing byte.
        uint32_t differsAt = signature.length;
        // The length is tested before the read because a longer signature would overflow the local
        // buffer. An unreadable signature is reported as differing at its first byte.
        if (signature.length > kCodeSignatureMaxBytes ||
            alias.memory.read(signature.address, actual, signature.length) != 1) {
            differsAt = 0;
        } else {
            for (uint32_t i = 0; i < signature.length; ++i) {
                if (actual[i] != expected->bytes[s][i]) {
                    differsAt = i;
                    break;
                }
            }
        }
        if (differsAt < signature.length || signature.length > kCodeSignatureMaxBytes) {
            TextBuilder(text, sizeof text)
                .append(build->name)
                .append(" code differs at 0x")
                .appendHex(signature.address + differsAt, 6)
                .append(" (")
                .append(signature.description)
                .append(")");
            refuse(alias, text, ": nothing else read", log);
            return;
        }
    }
    // 4.
    setState(alias, AliasState::Waiting, "");
    alias.lookupTimerS = 0.0f;
    // Set only after every signature has matched. From here on lookups may run, and the zeroed
    // timer lets the first one start without delay.
    alias.build = build;
    char line[kLogLineBytes];
    TextBuilder verified(line, sizeof line);
    verified.append("Audio: ").append(build->name).append(" verified (").appendUnsigned(kCodeSignatureCount);
    verified.append(" code signatures); key ").append(alias.key.c_str());
    if (alias.mode == 2) {
        verified.append(", runtime alias on (donor ").append(alias.donor.c_str()).append(")");
    } else {
        verified.append(", check only");
    }
    logLine(log, line);
}

// Reads the manager's fields afresh on each call, so a table the game has loaded or replaced since
// is noticed. It ends in Waiting, Error, Found, Alias or Missing, or passes an absent key on to
// publishAlias.
void lookupCarAudio(GameAudioAlias& alias, AliasLog log) {
    if (!alias.build) return;
    const GameMemoryServices& memory = alias.memory;
    const uint32_t manager = alias.build->metadataManager;
    ++alias.lookups;
    // 1.
    uint8_t ready = 0;
    uint32_t dataBase = 0, count = 0, table = 0;
    if (!memory.read || memory.read(alias.build->readyFlag, &ready, 1) != 1 ||
        !readWord(memory, manager + kManagerDataBase, &dataBase) || !readWord(memory, manager + kManagerCount, &count) ||
        !readWord(memory, manager + kManagerTable, &table)) {
        error(alias, "engine fields unreadable", log);
        return;
    }
    // 2.
    if (ready == 0 || dataBase == 0 || table == 0 || count < 1 || count > kMaxEntries) {
        // Waiting is the one state in which upkeep repeats the lookup, so metadata that is not
        // loaded yet is retried while the failures above are not.
        setState(alias, AliasState::Waiting, "");
        if (!alias.waitingLogged) {
            alias.waitingLogged = true;
            char line[kLogLineBytes];
            TextBuilder(line, sizeof line)
                .append("Audio: waiting for game.dat (ready=")
                .appendUnsigned(ready)
                .append(" entries=")
                .appendUnsigned(count)
                .append(")");
            logLine(log, line);
        }
        return;
    }
    // 3.
    alias.lastTable = table;
    alias.lastCount = count;
    uint32_t offset = 0;
    const int32_t found = remoteTableFind(memory, table, count, audioNameHash(alias.key.c_str()), &offset);
    if (found < 0) {
        error(alias, "table unreadable", log);
        return;
    }
    char text[kAliasStateTextBytes];
    char line[kLogLineBytes];
    if (found == 1) {
        // 4.
        uint8_t type = 0;
        uint32_t bank = 0, horn = 0;
        const uint32_t object = dataBase + offset;
        const bool readable = memory.read(object, &type, 1) == 1 && readWord(memory, object + kObjectBankOffset, &bank) &&
                              readWord(memory, object + kObjectHornOffset, &horn);
        if (!readable || type != kCarAudioSettingsType) {
            TextBuilder message(text, sizeof text);
            message.append(alias.key.c_str()).append(" resolves to a non-car object (type ");
            if (readable) {
                message.appendUnsigned(type);
            } else {
                message.append("unreadable");
            }
            message.append(")");
            error(alias, text, log);
            return;
        }
        alias.foundOffset = offset;
        alias.engineBank = bank;
        alias.horn = horn;
        // The key counts as an alias only when a table was published here and the entry leads to
        // the donor's object. A key with an object of its own is reported as found.
        const bool aliased = alias.publishedTable != 0 && offset == alias.publishedDonorOffset;
        const AliasState next = aliased ? AliasState::Alias : AliasState::Found;
        // The line is written only when the state changes. publishAlias sets Waiting before its
        // own lookup so that the confirmation is logged.
        const bool changed = alias.state != next;
        setState(alias, next, "");
        if (!changed) return;
        TextBuilder report(line, sizeof line);
        report.append("Audio: ").append(alias.key.c_str());
        if (aliased) {
            report.append(" -> runtime alias of ").append(alias.donor.c_str());
        } else {
            report.append(" CarAudioSettings found");
        }
        appendFoundTail(report, alias);
        logLine(log, line);
        return;
    }
    // 5.
    if (alias.mode == 2 && table != alias.examinedTable) {
        publishAlias(alias, dataBase, table, count, log);
        return;
    }
    // Keeps the reason of a failed publish. Setting Missing here would erase it and turn
    // gameAudioMissing true.
    if (alias.state == AliasState::Error && table == alias.examinedTable) return;
    const bool changed = alias.state != AliasState::Missing;
    setState(alias, AliasState::Missing, "");
    if (!changed) return;
    TextBuilder(line, sizeof line)
        .append("Audio: ")
        .append(alias.key.c_str())
        .append(" has no CarAudioSettings (")
        .appendUnsigned(count)
        .append(" entries)")
        .append(kMissingAdvice);
    logLine(log, line);
}

// Works in three stages: checks that only read, a new block built and verified apart from the live
// table, then the two manager writes that make it live. A failure in the first two stages leaves
// the manager as it was, so new checks belong before the writes.
void publishAlias(GameAudioAlias& alias, uint32_t dataBase, uint32_t table, uint32_t count, AliasLog log) {
    if (!alias.build) return;
    const GameBuildDescriptor& build = *alias.build;
    const GameMemoryServices& memory = alias.memory;
    char reason[kAliasStateTextBytes];
    // 1.
    alias.examinedTable = table;
    const uint32_t keyHash = audioNameHash(alias.key.c_str());
    const uint32_t donorHash = audioNameHash(alias.donor.c_str());
    // 2.
    uint32_t donorOffset = 0;
    const int32_t donorFound = remoteTableFind(memory, table, count, donorHash, &donorOffset);
    if (donorFound != 1) {
        TextBuilder(reason, sizeof reason)
            .append("donor ")
            .append(alias.donor.c_str())
            .append(donorFound < 0 ? " unreadable" : " not in game.dat");
        notAdded(alias, reason, log);
        return;
    }
    // 3.
    uint8_t type = 0xFF;
    uint32_t lastWord = 0;
    const uint32_t donorObject = dataBase + donorOffset;
    // The type starts as 0xFF because 0 is the car type. The first byte and the last word together
    // touch every page that a 350-byte object can lie in, so a donor cut off at a page boundary is
    // rejected.
    if (memory.read(donorObject, &type, 1) != 1 || type != kCarAudioSettingsType ||
        !readWord(memory, donorObject + kObjectLastWord, &lastWord)) {
        TextBuilder(reason, sizeof reason).append("donor ").append(alias.donor.c_str()).append(" is not a CarAudioSettings object");
        notAdded(alias, reason, log);
        return;
    }
    // 4.
    uint32_t insertAt = count;
    // Null means the table passed and insertAt is valid. The whole table is read because the
    // binary search above saw only a few entries, while the copy relies on all of them being in
    // order.
    if (const char* failure = scanTable(memory, table, count, keyHash, &insertAt)) {
        notAdded(alias, failure, log);
        return;
    }
    // 5.
    if (!alias.memory.write || !alias.memory.callMember) {
        notAdded(alias, "no allocator / writer", log);
        return;
    }
    if (!allocatorReady(memory, build)) {
        notAdded(alias, "the engine allocator is not set up", log);
        return;
    }
    const uint32_t newCount = count + 1;
    // Room for the old entries, the key and the terminator: with 1000 old entries newCount is 1001
    // and the request is 1001 * 8 + 8 = 8016 bytes, or 1002 entries.
    const uint32_t newTable =
        alias.memory.callMember(build.allocFunction, build.allocatorObject, newCount * kEntryBytes + kEntryBytes,
                                kTableAlignment);
    // Counts the calls made, including one that returns 0.
    ++alias.allocations;
    if (newTable == 0) {
        notAdded(alias, "the game allocator returned 0", log);
        return;
    }
    // 6. The new block is checked with the game's own lookup rule.
    const TableEntry inserted{donorOffset, keyHash};
    // Lies just past newCount, so a search bounded by the count does not return it. It carries the
    // donor's offset, which leads to an object already checked.
    const TableEntry terminator{donorOffset, kTerminatorHash};
    uint32_t keyOffset = 0, donorAgain = 0;
    // Both names must lead to the donor's object in the new block before the game is pointed at
    // it. The donor check shows that an old entry still resolves after the insertion.
    if (!writeNewTable(alias, table, count, insertAt, newTable, inserted, terminator) ||
        remoteTableFind(memory, newTable, newCount, keyHash, &keyOffset) != 1 || keyOffset != donorOffset ||
        remoteTableFind(memory, newTable, newCount, donorHash, &donorAgain) != 1 || donorAgain != donorOffset) {
        notAdded(alias, "building the new table failed (the game's table is unchanged; the new block is left allocated)",
                 log);
        return;
    }
    // 7. The pointer first: a game thread that reads the old count with the
    //    new pointer still finds every old entry in bounds.
    if (!writeBytes(alias, build.metadataManager + kManagerTable, &newTable, sizeof newTable)) {
        notAdded(alias, "manager not writable", log);
        return;
    }
    char line[kLogLineBytes];
    // The count must follow the pointer. In the opposite order a game thread could search the old
    // table with the larger count and read one entry past its end.
    if (writeBytes(alias, build.metadataManager + kManagerCount, &newCount, sizeof newCount)) {
        // 8.
        alias.publishedTable = newTable;
        // Recorded before the lookup below, which compares the key's offset with this value to
        // tell an alias from an object of the key's own.
        alias.publishedDonorOffset = donorOffset;
        // The block just built has been examined: a lookup that should miss
        // the key in it never starts a second publish.
        alias.examinedTable = newTable;
        TextBuilder(line, sizeof line)
            .append("Audio: ")
            .append(alias.key.c_str())
            .append(" had no CarAudioSettings; runtime alias -> ")
            .append(alias.donor.c_str())
            .append(" added (")
            .appendUnsigned(count)
            .append(" -> ")
            .appendUnsigned(newCount)
            .append(" entries, table 0x")
            .appendHex(newTable, 8)
            .append(" from the audio allocator, old 0x")
            .appendHex(table, 8)
            .append(" left allocated)");
        logLine(log, line);
        setState(alias, AliasState::Waiting, "");
        // Confirms the result through the manager's fields. It does not start another publish for
        // this table, because examinedTable already holds the new pointer.
        lookupCarAudio(alias, log);
        return;
    }
    // 9. The count write failed: the old pointer goes back.
    if (writeBytes(alias, build.metadataManager + kManagerTable, &table, sizeof table)) {
        notAdded(alias, "the count write failed; the table pointer was put back", log);
        return;
    }
    setState(alias, AliasState::Error, "count write failed after the table write, and the table pointer could not be put back");
    // The game now uses the new table although the publish is incomplete, so it is recorded as
    // published and a later lookup can still recognise the alias.
    alias.publishedTable = newTable;
    alias.publishedDonorOffset = donorOffset;
    // With the old count over the new table, the game's search reaches every
    // old entry only when the key went in after the last of them.
    TextBuilder half(line, sizeof line);
    half.append("Audio: runtime alias half-published (table swapped, count unchanged): ");
    // With old hashes 10, 20, 40 and a key of 30 the new table is 10, 20, 30, 40; the old count of
    // 3 covers the key but no longer 40. With a key of 50 the first three entries are exactly the
    // old ones.
    half.append(insertAt == count ? "lookups stay correct"
                                  : "the game's last entry is out of its search until the count is written");
    logLine(log, line);
}

void startGameAudioAlias(GameAudioAlias& alias, const GameAudioStart& start, AliasLog log) {
    // Clears everything from an earlier start, including the record of a published table. The
    // names are stored even in mode 0, so later settings loads have something to compare with.
    alias = GameAudioAlias{};
    alias.mode = start.mode;
    alias.key.set(start.key);
    alias.donor.set(start.donor);
    alias.memory = start.memory;
    alias.signatures = &compiledSignatures();
    alias.timeStamp = start.timeStamp;
    alias.imageSize = start.imageSize;
    if (alias.mode == 0) {
        logLine(log, kOffLine);
        return;
    }
    // Set before the verification and kept if it refuses, so that gameAudioStateName reports
    // "refused" and not "off".
    alias.started = true;
    verifyGameBuild(alias, log);
}

namespace {

// The name as the alias keeps it (cut at 15 characters) against what it holds.
bool sameName(const FixedText<kAliasNameBytes>& held, const char* name) {
    // The new name is cut the same way before comparing. Otherwise a 20-character name would
    // differ from its stored 15 characters at every settings load and restart the lookup each
    // time.
    FixedText<kAliasNameBytes> cut;
    cut.set(name);
    return std::strcmp(held.c_str(), cut.c_str()) == 0;
}

}  // namespace

void takeGameAudioNames(GameAudioAlias& alias, const char* key, const char* donor, AliasLog log) {
    const bool keyChanged = !sameName(alias.key, key);
    const bool donorChanged = !sameName(alias.donor, donor);
    if (!keyChanged && !donorChanged) return;
    // The alias published for the key points at the old donor's object,
    // which the game may hold; it is not taken back.
    const bool aliasKept = donorChanged && !keyChanged && alias.state == AliasState::Alias;
    char line[kLogLineBytes];
    if (aliasKept) {
        TextBuilder(line, sizeof line)
            .append("Audio: [Audio] Donor ")
            .append(donor)
            .append(" takes effect at the next game start: ")
            .append(alias.key.c_str())
            .append(" keeps its runtime alias of ")
            .append(alias.donor.c_str());
        logLine(log, line);
        // The stored donor is left as it is, so it goes on naming the car the alias really uses.
        // The line therefore appears again at each load while the setting differs.
        return;
    }
    alias.key.set(key);
    alias.donor.set(donor);
    if (!alias.started || alias.state == AliasState::Refused) return;
    // Looked up again for the new names: a table examined for the old ones
    // may now give a publish attempt.
    alias.lookedUp = false;
    alias.lookupTimerS = 0.0f;
    // Without this reset the examined table would bar the new key or donor from a publish attempt.
    alias.examinedTable = 0;
    alias.waitingLogged = false;
    if (alias.build) setState(alias, AliasState::Waiting, "");
    TextBuilder text(line, sizeof line);
    // When both names changed, the line mentions only the key, though both were stored.
    text.append("Audio: [Audio] ").append(keyChanged ? "Key " : "Donor ").append(keyChanged ? key : donor);
    text.append(" taken from the reloaded settings; looked up again");
    logLine(log, line);
}

void gameAudioUpkeep(GameAudioAlias& alias, bool carHeld, float dtS, AliasLog log) {
    // While no car is held the timer stands still as well, so the waiting period counts only time
    // with a car.
    if (alias.mode == 0 || !alias.started || !carHeld || alias.state == AliasState::Refused) return;
    if (!alias.build) {
        verifyGameBuild(alias, log);
        return;
    }
    // After the first lookup only Waiting leads to another one; Found, Alias, Missing and Error
    // all rest here until the names change.
    if (alias.lookedUp && alias.state != AliasState::Waiting) return;
    alias.lookupTimerS -= dtS;
    // The first lookup ignores the timer. Later ones wait for it to run out: with ticks of 0.016 s
    // the 2 s period lasts about 125 upkeeps.
    if (alias.lookedUp && alias.lookupTimerS > 0.0f) return;
    alias.lookedUp = true;
    alias.lookupTimerS = kAliasLookupPeriodS;
    lookupCarAudio(alias, log);
}
