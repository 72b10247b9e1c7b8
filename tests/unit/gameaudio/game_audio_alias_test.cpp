// The game audio alias over synthetic game memories: the build check, the
// lookup, the publish and its undo, one row per situation, each row also
// checking which bytes of the game changed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_game_memory.h"
#include "gameaudio/game_audio.h"

namespace game_audio_test {
namespace {

// Lines reported through captureLog collect in one vector shared by all tests in the program. A
// test that compares the log therefore clears it first, or it would also see the lines of the
// tests that ran before it.
std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}
// A plain function rather than a capturing lambda, so it can be passed wherever the audio code
// takes its log callback. The text is copied into a std::string, so the caller's buffer may be
// reused afterwards.
void captureLog(const char* text) { logged().push_back(text); }

const GameBuildDescriptor& kCe = kGameBuilds[0];
const GameBuildDescriptor& kOld = kGameBuilds[1];

// What a row allows to differ between the memory snapshots taken before and after the run. The
// snapshots compare end states, so a word that was written and then put back counts as unchanged.
enum class Writes {
    None,           // not one byte of the game changed
    NewBlockOnly,   // only the allocated block (left allocated, never published)
    Published,      // the block, then the manager's table pointer and count
    HalfPublished,  // the block and the table pointer; the count stayed
};

// An alias wired straight to a synthetic game, as if its start step had already run. The alias
// holds a pointer to the signatures member beside it, so a fixture has to stay where it was built:
// a copy's alias would still point into the original.
struct Fixture {
    SyntheticGame game;
    GameAudioAlias alias;
    SignatureSet signatures = syntheticSignatures();

    explicit Fixture(const GameBuildDescriptor& build, int32_t mode) : game(build) {
        // The position in this list fixes where an object lies in the game's data, 0x200 bytes
        // apart: BANSHEE is at data+0x200 and TURISMO at data+0x400. A sixth object pushed by a
        // row lands at data+0xA00. The table is ordered by name hash instead, so a table index is
        // not an index into this list.
        for (const char* name : {"ADMIRAL", "BANSHEE", "TURISMO", "SENTINEL", "STRATUM"}) game.objects.push_back({name});
        alias.mode = mode;
        alias.key.set("SKYVETTE");
        alias.donor.set("TURISMO");
        alias.memory = game.memory.services();
        alias.signatures = &signatures;
        // Set by hand because the fixture bypasses startGameAudioAlias; the tests call
        // verifyGameBuild and the lookup themselves and so control when each happens.
        alias.started = true;
        alias.timeStamp = build.timeStamp;
        alias.imageSize = build.imageSize;
    }
};

// One situation and everything expected of it. The last three fields have defaults, so most rows
// stop at `writes`; a row that needs a later field must spell out the ones before it, as the row
// for the other build does with its upkeep count.
struct AliasCase {
    const char* name;
    int32_t mode;
    std::function<void(Fixture&)> arrange;  // after the standard layout
    AliasState state;
    std::vector<std::string> log;  // every line, in order
    Writes writes;
    // 2.5 s is longer than the 2 s retry interval, so a waiting alias looks up again on the later
    // upkeeps. A line that appears once in `log` is thereby also shown not to repeat.
    int upkeeps = 3;               // with a car held, 2.5 s apart
    const GameBuildDescriptor* build = &kCe;
    bool gameWritesToo = false;    // the game itself changes its memory during the run
};

// The line a successful build check logs, which comes first in the log of each row that gets past
// that check. Mode 2 names the donor; other modes say check only.
std::string verified(const char* build, int32_t mode) {
    return std::string("Audio: ") + build + " verified (7 code signatures); key SKYVETTE" +
           (mode == 2 ? ", runtime alias on (donor TURISMO)" : ", check only");
}
// The common frame of a mode 2 attempt that ended with the game still using its own table. The
// half-published outcome is worded separately, because there the game's data did change.
std::string notAdded(const std::string& reason) {
    return "Audio: runtime alias not added, " + reason + "; the game's data is unchanged";
}
// These strings are built at program start in the order they are defined, and kCases copies them
// into its rows. They have to stay above kCases in this file, or the rows would copy strings not
// yet constructed.
const std::string kMissing =
    "Audio: SKYVETTE has no CarAudioSettings (5 entries): the car is silent. Install "
    "update/pc/audio/config/game.dat16 (data/audio) or set [Audio] Mode=2";
const std::string kAdded =
    "Audio: SKYVETTE had no CarAudioSettings; runtime alias -> TURISMO added (5 -> 6 entries, table 0x01380010 from "
    "the audio allocator, old 0x01340000 left allocated)";
const std::string kAliased =
    "Audio: SKYVETTE -> runtime alias of TURISMO (data+0x00400, engine bank 00D0A5BA SUPERCAR_1, horn A5DBFF33 "
    "TURISMO_MULTI_HORN)";
// Where the new table is expected, the same address that kAdded prints. The byte checks measure
// the allowed range from here.
constexpr uint32_t kNewBlock = 0x01380010u;

// XOR with a non-zero constant cannot give back the same value, so the poked byte is sure to
// differ from the one the signature expects, whatever that is.
void corruptCode(Fixture& f, uint32_t address) {
    const uint8_t wrong = static_cast<uint8_t>(codeByte(address) ^ 0x5A);
    f.game.memory.poke(address, &wrong, 1);
}

// The manager's page turns read-only right after the table pointer is
// written; `restore` makes it writable again for the next write (the undo).
void readOnlyAfterPointerWrite(Fixture& f, bool restore) {
    // The step counter shared by both hooks: 0 before the pointer write, 1 once the page is
    // locked, 2 when the count write has been let through to fail, 3 when the page is open again
    // for the undo. It is a shared_ptr because the hooks outlive this function.
    auto state = std::make_shared<int>(0);
    FakeGameMemory& memory = f.game.memory;
    const uint32_t pointer = f.game.manager() + 64;
    memory.afterWrite = [&memory, pointer, state](uint32_t address) {
        // The undo writes the same address again. Testing for step 0 keeps that second write from
        // locking the page once more.
        if (address == pointer && *state == 0) {
            memory.setAccess(pointer, PageAccess::ReadOnly);
            *state = 1;
        }
    };
    // Without the second hook the page stays read-only, so the undo fails as well and the swapped
    // pointer remains.
    if (!restore) return;
    // Runs before a write is carried out, so it can decide what page access that write meets. The
    // first write after the lock moves the counter from 1 to 2 and fails; the next finds 2 and
    // gets a writable page.
    memory.beforeWrite = [&memory, pointer, state](uint32_t) {
        if (*state == 2) {
            memory.setAccess(pointer, PageAccess::ReadWrite);
            *state = 3;
        } else if (*state == 1) {
            *state = 2;  // this is the count write: it meets the read-only page
        }
    };
}

// The entries a binary search for `hash` probes in the synthetic table.
std::vector<uint32_t> probes(const Fixture& f, uint32_t hash) {
    std::vector<uint32_t> probed;
    // `hi` starts at the size, not at the last index, so `mid` can land one past the end. With 5
    // entries and a hash above them all, the search probes 2, then 4, then reaches 5 and stops at
    // the check below. Starting at 4 instead would probe different entries.
    int64_t lo = 0, hi = static_cast<int64_t>(f.game.table.size());
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        if (mid >= static_cast<int64_t>(f.game.table.size())) break;
        probed.push_back(static_cast<uint32_t>(mid));
        // The second word of an entry is the name hash it is sorted by; the first is the object's
        // offset in the data.
        const uint32_t entry = f.game.table[mid].second;
        if (entry == hash) break;
        if (entry < hash) lo = mid + 1; else hi = mid - 1;
    }
    return probed;
}

// A table of 2,000 entries over several pages, one of them reserved but not
// committed where neither the key's nor the donor's search looks.
void largeTableWithReservedPage(Fixture& f) {
    // 1,995 added to the standard five makes 2,000 entries of 8 bytes, 16,000 bytes in all. The
    // names differ only by number, so their hashes scatter through the table.
    for (int i = 0; i < 1995; ++i) f.game.objects.push_back({"CAR" + std::to_string(i)});
    f.game.writeObjectsAndTable();
    // Pages that either binary search touches must stay readable. If one of them were reserved,
    // the attempt would fail during a search and the row would no longer test the scan of the
    // whole table.
    std::set<uint32_t> probedPages;
    for (const char* name : {"SKYVETTE", "TURISMO"})
        for (uint32_t index : probes(f, audioNameHash(name))) probedPages.insert(FakeGameMemory::pageOf(f.game.entryAddress(index)));
    // The pages are compared by their start address, which works because the table itself begins
    // on a page boundary, 0x01340000. The first page that no search needs is reserved and the
    // function returns.
    for (uint32_t page = kTableAddress; page < f.game.entryAddress(2000); page += kPageBytes) {
        if (probedPages.count(page)) continue;
        f.game.memory.setAccess(page, PageAccess::Reserved);
        return;
    }
    // Reached when no page was free to reserve. The arrangement then reports itself as broken,
    // rather than leaving the row to fail with a puzzling log.
    ADD_FAILURE() << "every page of the table is probed";
}

// The rows follow the order in which an attempt can stop: build check, key lookup, donor checks,
// table scan, allocation, filling the block, publishing. Arrangements run after the layout, so one
// that edits `objects` must call writeObjectsAndTable for the change to reach the game's memory.
const AliasCase kCases[] = {
    {"an unknown EXE is refused and nothing is read", 2,
     [](Fixture& f) { f.alias.timeStamp = 0x12345678u; }, AliasState::Refused,
     {"Audio: refused, unknown game EXE (timestamp 12345678, image 01BE6400): nothing read"}, Writes::None},
    {"a known build whose signatures are not included is refused before reading", 2,
     [](Fixture& f) { f.alias.signatures = &compiledSignatures(); }, AliasState::Refused,
     {"Audio: refused, CE 1.2.0.59 code signatures are not included in this Skyvette build: nothing read"},
     Writes::None},
    {"one changed byte refuses with the address of that byte", 2,
     [](Fixture& f) { corruptCode(f, kCe.signatures[3].address + 5); }, AliasState::Refused,
     {"Audio: refused, CE 1.2.0.59 code differs at 0x899745 (metadata binary search): nothing else read"},
     Writes::None},
    {"the last byte of the last signature counts", 1,
     [](Fixture& f) { corruptCode(f, kCe.signatures[6].address + 33); }, AliasState::Refused,
     {"Audio: refused, CE 1.2.0.59 code differs at 0x9939AE (entity init retried while settings are null): "
      "nothing else read"},
     Writes::None},
    {"unreadable code differs at its first byte", 1,
     [](Fixture& f) { f.game.memory.setAccess(kCe.signatures[0].address, PageAccess::NoAccess); },
     AliasState::Refused,
     {"Audio: refused, CE 1.2.0.59 code differs at 0x98BA60 (car settings lookup by game name): nothing else read"},
     Writes::None},
    {"the other build is verified at its own addresses", 1, nullptr, AliasState::Missing,
     {verified("1.0.8.0", 1), kMissing}, Writes::None, 3, &kOld},
    {"check only: a present key is found", 1,
     [](Fixture& f) {
         // The fields are name, type, engine bank and horn. Both hashes differ from the default
         // ones, so the log line proves they were read from this object; the horn hash has no
         // known name and is printed as a bare number.
         f.game.objects.push_back({"SKYVETTE", 0, 0x2C12B91Bu, 0x11111111u});
         f.game.writeObjectsAndTable();
     },
     AliasState::Found,
     {verified("CE 1.2.0.59", 1),
      "Audio: SKYVETTE CarAudioSettings found (data+0x00A00, engine bank 2C12B91B HYBRID_ELECTRIC_DRIVE, horn "
      "11111111)"},
     Writes::None},
    {"check only: a missing key is logged once and stays missing", 1, nullptr, AliasState::Missing,
     {verified("CE 1.2.0.59", 1), kMissing}, Writes::None, 4},
    {"a key already present is never aliased", 2,
     [](Fixture& f) {
         // With the type and hashes left at their defaults the object looks like TURISMO's. The
         // offset data+0x00A00 in the log shows that the key's own object was found and not the
         // donor's at 0x00400.
         f.game.objects.push_back({"SKYVETTE"});
         f.game.writeObjectsAndTable();
     },
     AliasState::Found,
     {verified("CE 1.2.0.59", 2),
      "Audio: SKYVETTE CarAudioSettings found (data+0x00A00, engine bank 00D0A5BA SUPERCAR_1, horn A5DBFF33 "
      "TURISMO_MULTI_HORN)"},
     Writes::None},
    {"metadata not loaded yet: waiting, logged once", 2,
     [](Fixture& f) {
         const uint8_t notReady = 0;
         f.game.memory.poke(kCe.readyFlag, &notReady, 1);
     },
     AliasState::Waiting, {verified("CE 1.2.0.59", 2), "Audio: waiting for game.dat (ready=0 entries=5)"},
     Writes::None},
    {"a count of 0 is not a loaded table", 2, [](Fixture& f) { f.game.memory.pokeWord(f.game.manager() + 60, 0); },
     AliasState::Waiting, {verified("CE 1.2.0.59", 2), "Audio: waiting for game.dat (ready=1 entries=0)"},
     Writes::None},
    {"a count of 65,537 is not a loaded table", 2,
     [](Fixture& f) { f.game.memory.pokeWord(f.game.manager() + 60, 65537); }, AliasState::Waiting,
     {verified("CE 1.2.0.59", 2), "Audio: waiting for game.dat (ready=1 entries=65537)"}, Writes::None},
    {"unreadable engine fields are an error", 2,
     [](Fixture& f) {
         // Readable while the code is checked, gone at the lookup.
         f.game.memory.beforeRead = [&f](uint32_t address, uint32_t) {
             // The hook runs before the access is checked, so the very read that triggers it
             // already fails. Closing the page while arranging would not do if the code check
             // needed it.
             if (address == kCe.readyFlag) f.game.memory.setAccess(kCe.readyFlag, PageAccess::NoAccess);
         };
     },
     AliasState::Error, {verified("CE 1.2.0.59", 2), "Audio: error, engine fields unreadable"}, Writes::None},
    {"an unreadable table is an error", 2,
     [](Fixture& f) { f.game.memory.setAccess(kTableAddress, PageAccess::Reserved); }, AliasState::Error,
     {verified("CE 1.2.0.59", 2), "Audio: error, table unreadable"}, Writes::None},
    {"a key that names another kind of object is an error", 1,
     [](Fixture& f) {
         // The second field is the object type. Cars use the default 0, so 7 makes the key resolve
         // to something that must not be reported as a car.
         f.game.objects.push_back({"SKYVETTE", 7});
         f.game.writeObjectsAndTable();
     },
     AliasState::Error,
     {verified("CE 1.2.0.59", 1), "Audio: error, SKYVETTE resolves to a non-car object (type 7)"}, Writes::None},
    {"the donor absent from the table writes nothing", 2,
     [](Fixture& f) {
         // Renaming the donor keeps five entries in the table, so the lookup sees a normal loaded
         // table and just the donor's search comes up empty.
         f.game.objects[2].name = "ZION";
         f.game.writeObjectsAndTable();
     },
     AliasState::Error, {verified("CE 1.2.0.59", 2), notAdded("donor TURISMO not in game.dat")}, Writes::None},
    {"an unreadable donor entry writes nothing", 2,
     [](Fixture& f) {
         // The key's search has read the middle entry once; the donor's
         // search starts there and finds the page gone.
         auto reads = std::make_shared<int>(0);
         f.game.memory.beforeRead = [&f, reads](uint32_t address, uint32_t) {
             // With five entries a search begins at index (0 + 5) / 2 = 2. The first read of that
             // entry belongs to the key's search, the second to the donor's, and the counter moves
             // on reads of that address alone.
             if (address == f.game.entryAddress(2) && ++*reads == 2) f.game.memory.setAccess(kTableAddress, PageAccess::Reserved);
         };
     },
     AliasState::Error, {verified("CE 1.2.0.59", 2), notAdded("donor TURISMO unreadable")}, Writes::None},
    {"a reserved page inside the table stops the scan", 2, largeTableWithReservedPage, AliasState::Error,
     {verified("CE 1.2.0.59", 2), notAdded("table unreadable")}, Writes::None},
    {"a donor that is not a car object writes nothing", 2,
     [](Fixture& f) {
         f.game.objects[2].type = 2;
         f.game.writeObjectsAndTable();
     },
     AliasState::Error, {verified("CE 1.2.0.59", 2), notAdded("donor TURISMO is not a CarAudioSettings object")},
     Writes::None},
    {"a donor object on a no-access page writes nothing", 2,
     [](Fixture& f) { f.game.memory.setAccess(kDataBase + 2 * kObjectStride, PageAccess::NoAccess); },
     AliasState::Error, {verified("CE 1.2.0.59", 2), notAdded("donor TURISMO is not a CarAudioSettings object")},
     Writes::None},
    {"a donor object cut short by an unmapped page writes nothing", 2,
     [](Fixture& f) {
         // The object's last word lies past the end of the game's data.
         f.game.objects.push_back({"ZZ"});
         f.game.writeObjectsAndTable();
         // Overwrites the first word of TURISMO's entry, its data offset. The hash beside it is
         // untouched, so the donor is still found and the failure comes from reading the object.
         f.game.memory.pokeWord(f.game.entryAddress(f.game.indexOf("TURISMO")), 0x0FF0u);
     },
     AliasState::Error, {verified("CE 1.2.0.59", 2), notAdded("donor TURISMO is not a CarAudioSettings object")},
     Writes::None},
    {"an unsorted table writes nothing", 2,
     [](Fixture& f) {
         // The first two entries swapped: neither lookup probes them.
         auto table = f.game.table;
         // The two searches give correct answers on this table, so only a comparison of
         // neighbouring entries along the whole table can notice the wrong order.
         std::swap(table[0], table[1]);
         f.game.writeTable(table);
     },
     AliasState::Error, {verified("CE 1.2.0.59", 2), notAdded("table not sorted")}, Writes::None},
    {"a key that appears during the scan stops the attempt", 2,
     [](Fixture& f) {
         // Another mod adds the key while the block scan reads the table.
         f.game.memory.beforeRead = [&f](uint32_t address, uint32_t length) {
             // A binary search reads single entries of 8 bytes, possibly this first one too.
             // Demanding a longer read at the table's start picks out the block scan, which comes
             // after the key was already found missing.
             if (address != kTableAddress || length <= 8) return;
             f.game.memory.beforeRead = nullptr;
             f.game.objects.push_back({"SKYVETTE"});
             f.game.writeObjectsAndTable();
         };
     },
     AliasState::Error, {verified("CE 1.2.0.59", 2), notAdded("key appeared")}, Writes::None, 1, &kCe, true},
    {"a missing allocator chain writes nothing", 2,
     [](Fixture& f) { f.game.memory.pokeWord(kChainAddress, 0); }, AliasState::Error,
     {verified("CE 1.2.0.59", 2), notAdded("the engine allocator is not set up")}, Writes::None},
    {"an allocator that returns 0 writes nothing", 2, [](Fixture& f) { f.game.memory.heapNext = 0; },
     AliasState::Error, {verified("CE 1.2.0.59", 2), notAdded("the game allocator returned 0")}, Writes::None},
    {"without a writer nothing is allocated or written", 2, [](Fixture& f) { f.alias.memory.write = nullptr; },
     AliasState::Error, {verified("CE 1.2.0.59", 2), notAdded("no allocator / writer")}, Writes::None},
    {"a new block that cannot be written is left alone", 2,
     [](Fixture& f) { f.game.memory.setAccess(kHeapAddress, PageAccess::ReadOnly); }, AliasState::Error,
     {verified("CE 1.2.0.59", 2),
      notAdded("building the new table failed (the game's table is unchanged; the new block is left allocated)")},
     Writes::None},
    {"a read-only manager keeps its table", 2,
     [](Fixture& f) { f.game.memory.setAccess(f.game.manager(), PageAccess::ReadOnly); }, AliasState::Error,
     {verified("CE 1.2.0.59", 2), notAdded("manager not writable")}, Writes::NewBlockOnly},
    {"mode 2: a missing key gets the donor's entry", 2, nullptr, AliasState::Alias,
     {verified("CE 1.2.0.59", 2), kAdded, kAliased}, Writes::Published},
    {"a failed count write puts the table pointer back", 2,
     [](Fixture& f) { readOnlyAfterPointerWrite(f, true); }, AliasState::Error,
     {verified("CE 1.2.0.59", 2), notAdded("the count write failed; the table pointer was put back")},
     Writes::NewBlockOnly},
    {"a manager that stays read-only leaves the alias half-published", 2,
     [](Fixture& f) { readOnlyAfterPointerWrite(f, false); }, AliasState::Error,
     {verified("CE 1.2.0.59", 2),
      "Audio: runtime alias half-published (table swapped, count unchanged): the game's last entry is out of its "
      "search until the count is written"},
     Writes::HalfPublished},
};

// Carries no state of its own: each row builds a fresh Fixture in the test body, so memory changed
// by one row cannot reach the next.
class GameAudioAliasTable : public testing::TestWithParam<AliasCase> {};

// Runs one row from build check through upkeeps, then compares the log, the final state and the
// game's bytes. The log is compared whole, so an extra or repeated line fails the row just as a
// missing one does.
TEST_P(GameAudioAliasTable, LogsStateAndGameBytes) {
    const AliasCase& c = GetParam();
    Fixture f(*c.build, c.mode);
    f.game.layOut();
    if (c.arrange) c.arrange(f);
    // Taken after the arrangement, as are the count and the snapshot, so whatever the row itself
    // poked belongs to the starting point and is not counted as a change by the alias.
    const auto oldTable = f.game.table;
    const uint32_t oldCount = f.game.count();
    const auto before = f.game.snapshot();
    logged().clear();
    // Reset last before the run, so the counter covers the alias's own reads and none made while
    // setting up.
    f.game.memory.reads = 0;

    verifyGameBuild(f.alias, captureLog);
    for (int i = 0; i < c.upkeeps; ++i) gameAudioUpkeep(f.alias, true, 2.5f, captureLog);

    EXPECT_EQ(logged(), c.log);
    EXPECT_EQ(f.alias.state, c.state) << f.alias.stateText.c_str();
    // The leading colon and space matter: a signature mismatch logs \": nothing else read\", which
    // does not match, and that check does have to read code bytes.
    if (c.state == AliasState::Refused && f.alias.build == nullptr && c.log[0].find(": nothing read") != std::string::npos) {
        EXPECT_EQ(f.game.memory.reads, 0u) << "nothing of the game is read";
    }

    const auto changed = changedAddresses(before, f.game.snapshot());
    // Room for the old entries, the key's entry and the terminating entry. For 5 entries that is 7
    // * 8 = 56 bytes, so the block ends at 0x01380048.
    const uint32_t blockEnd = kNewBlock + (oldCount + 2) * 8;
    const uint32_t manager = f.game.manager();
    // The snapshots are compared byte by byte, so these three tests cover ranges, not single
    // addresses. The count is the word at manager+60 and the table pointer the word right after
    // it.
    auto inBlock = [&](uint32_t a) { return a >= kNewBlock && a < blockEnd; };
    auto inPointer = [&](uint32_t a) { return a >= manager + 64 && a < manager + 68; };
    auto inCount = [&](uint32_t a) { return a >= manager + 60 && a < manager + 64; };
    switch (c.writes) {
        case Writes::None:
            EXPECT_EQ(f.alias.writes, 0u);
            // The game's own edits would show up in `changed`, so the row relies on the alias's
            // write counter checked above.
            if (c.gameWritesToo) break;
            // gtest evaluates the streamed message only on failure, so changed[0] is not touched
            // when the list is empty.
            EXPECT_TRUE(changed.empty()) << changed.size() << " bytes changed, first at 0x" << std::hex << changed[0];
            break;
        case Writes::NewBlockOnly:
            for (uint32_t a : changed) EXPECT_TRUE(inBlock(a)) << std::hex << a;
            // The row for the failed count write also ends here. Its pointer was swapped for a
            // moment, and this confirms that it points at the old table again.
            EXPECT_EQ(f.game.tablePointer(), kTableAddress);
            EXPECT_EQ(f.game.count(), oldCount);
            break;
        case Writes::Published:
        case Writes::HalfPublished: {
            const bool whole = c.writes == Writes::Published;
            // A half-published table may not change the count bytes, while a published one may.
            // The block itself must be complete in both cases, because the pointer is swapped only
            // after it is filled.
            for (uint32_t a : changed) EXPECT_TRUE(inBlock(a) || inPointer(a) || (whole && inCount(a))) << std::hex << a;
            EXPECT_EQ(f.game.tablePointer(), kNewBlock);
            EXPECT_EQ(f.game.count(), whole ? oldCount + 1 : oldCount);
            // The new table: every old entry, the key's entry in its sorted
            // place with the donor's offset, and the terminating entry.
            auto expected = oldTable;
            const uint32_t donor = f.game.offsetOf("TURISMO");
            expected.emplace_back(donor, audioNameHash("SKYVETTE"));
            std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.second < b.second; });
            // Added after sorting and not included in the game's count: five old entries give a
            // count of 6 but seven entries in memory. Its hash is the largest 32-bit value, so the
            // order still holds.
            expected.emplace_back(donor, 0xFFFFFFFFu);
            for (uint32_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(f.game.memory.peekWord(kNewBlock + i * 8), expected[i].first) << "entry " << i;
                EXPECT_EQ(f.game.memory.peekWord(kNewBlock + i * 8 + 4), expected[i].second) << "entry " << i;
            }
            break;
        }
    }
}

// Turns each row's sentence into a gtest parameter name, which may hold only letters, digits and
// underscores and must be unique. \"a count of 65,537\" becomes a_count_of_65_537, so two rows
// must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Cases, GameAudioAliasTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AliasCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             // The cast to unsigned char above is needed because std::isalnum is
                             // undefined for negative values, which a plain char can hold.
                             return name;
                         });

// A failed attempt is not repeated for the same game table; a new table
// pointer in the game allows a new one.
TEST(GameAudioAlias, FailedPublishIsRetriedOnlyForANewGameTable) {
    // Uses lookupCarAudio directly instead of the upkeep, so each attempt happens exactly when the
    // test asks for it and no timer is involved.
    Fixture f(kCe, 2);
    f.game.layOut();
    f.game.memory.heapNext = 0;
    logged().clear();
    verifyGameBuild(f.alias, captureLog);
    lookupCarAudio(f.alias, captureLog);
    // Puts the alias back into a state from which lookups go on. What holds off the second attempt
    // must then be its memory of the failed table, not the Error state.
    f.alias.state = AliasState::Waiting;  // as a later upkeep would find it after a reload
    lookupCarAudio(f.alias, captureLog);
    // The allocation log records the request even though it returned 0, so one entry means one
    // attempt.
    EXPECT_EQ(f.game.memory.allocations.size(), 1u) << "the same table is not tried twice";

    // The game loads a new table (same entries, new place).
    f.game.memory.map(0x01350000u, kPageBytes, PageAccess::ReadWrite);
    // Copies offset and hash of the five entries. The contents are identical, so the address is
    // all that distinguishes this table from the one that failed.
    for (uint32_t i = 0; i < 5; ++i) {
        f.game.memory.pokeWord(0x01350000u + i * 8, f.game.memory.peekWord(kTableAddress + i * 8));
        f.game.memory.pokeWord(0x01350000u + i * 8 + 4, f.game.memory.peekWord(kTableAddress + i * 8 + 4));
    }
    // The count beside the pointer stays 5, which still fits the copied table. The allocator is
    // then made to work again, and the block ends up at the address the table rows expect.
    f.game.memory.pokeWord(f.game.manager() + 64, 0x01350000u);
    f.game.memory.heapNext = kHeapAddress + 4;
    lookupCarAudio(f.alias, captureLog);
    EXPECT_EQ(f.alias.state, AliasState::Alias);
    EXPECT_EQ(f.game.tablePointer(), kNewBlock);
}

// The upkeep looks up on the first tick with a car, then every 2 s while
// waiting; without a car, off or refused it does nothing.
TEST(GameAudioAlias, UpkeepLooksUpEveryTwoSecondsWhileWaiting) {
    // Check-only mode with the ready flag cleared holds the alias in Waiting, where the `lookups`
    // counter shows the timing directly.
    Fixture f(kCe, 1);
    f.game.layOut();
    const uint8_t notReady = 0;
    f.game.memory.poke(kCe.readyFlag, &notReady, 1);
    verifyGameBuild(f.alias, captureLog);
    gameAudioUpkeep(f.alias, false, 1.0f, captureLog);
    EXPECT_EQ(f.alias.lookups, 0u) << "no car held";
    gameAudioUpkeep(f.alias, true, 0.016f, captureLog);
    EXPECT_EQ(f.alias.lookups, 1u);
    // 125 ticks of 0.016 s add up to 2.0 s, where float rounding could fall either way. The test
    // stops at 124 ticks, 1.984 s, and then takes two more to reach 2.016 s, clear of the
    // boundary.
    for (int i = 0; i < 124; ++i) gameAudioUpkeep(f.alias, true, 0.016f, captureLog);  // 1.98 s
    EXPECT_EQ(f.alias.lookups, 1u);
    gameAudioUpkeep(f.alias, true, 0.016f, captureLog);
    gameAudioUpkeep(f.alias, true, 0.016f, captureLog);
    EXPECT_EQ(f.alias.lookups, 2u);
    // The game finishes loading: the next lookup finds the key missing, and
    // no further lookups follow.
    const uint8_t ready = 1;
    f.game.memory.poke(kCe.readyFlag, &ready, 1);
    // 400 ticks are 6.4 s, enough for three more lookups at the waiting pace. The counter rises
    // only from 2 to 3, so Missing ends the polling.
    for (int i = 0; i < 400; ++i) gameAudioUpkeep(f.alias, true, 0.016f, captureLog);
    EXPECT_EQ(f.alias.state, AliasState::Missing);
    EXPECT_EQ(f.alias.lookups, 3u);
    EXPECT_TRUE(gameAudioMissing(f.alias));
}

// A reload's [Audio] Key and Donor (settings load step 16).
const std::string kBansheeFound =
    "Audio: BANSHEE CarAudioSettings found (data+0x00200, engine bank 00D0A5BA SUPERCAR_1, horn A5DBFF33 "
    "TURISMO_MULTI_HORN)";

// The standard layout, verified and looked up once with a car held.
void lookUpOnce(Fixture& f) {
    // Unlike the table test, the upkeep here is a single short tick: the first one with a car
    // looks up at once. Callers must set a different donor before calling this.
    f.game.layOut();
    logged().clear();
    verifyGameBuild(f.alias, captureLog);
    gameAudioUpkeep(f.alias, true, 0.016f, captureLog);
}

TEST(GameAudioAlias, ANewKeyFromAReloadIsLookedUpAgain) {
    Fixture f(kCe, 1);
    lookUpOnce(f);
    ASSERT_EQ(f.alias.state, AliasState::Missing);
    takeGameAudioNames(f.alias, "BANSHEE", "TURISMO", captureLog);
    EXPECT_EQ(logged().back(), "Audio: [Audio] Key BANSHEE taken from the reloaded settings; looked up again");
    // One tick of 0.016 s is enough, so a new key does not wait out the 2 s interval, and it also
    // leaves the settled Missing state.
    gameAudioUpkeep(f.alias, true, 0.016f, captureLog);
    EXPECT_EQ(f.alias.state, AliasState::Found);
    EXPECT_EQ(logged().back(), kBansheeFound);
    // The same names again change nothing.
    const size_t lines = logged().size();
    takeGameAudioNames(f.alias, "BANSHEE", "TURISMO", captureLog);
    gameAudioUpkeep(f.alias, true, 2.5f, captureLog);
    EXPECT_EQ(logged().size(), lines);
}

TEST(GameAudioAlias, ANewDonorAfterAFailedPublishIsTried) {
    Fixture f(kCe, 2);
    // A donor absent from the table makes the first attempt fail with the game's table untouched.
    // The table pointer is thus the same at the second attempt, and the new donor name alone must
    // allow it.
    f.alias.donor.set("NOSUCHCAR");
    lookUpOnce(f);
    ASSERT_EQ(f.alias.state, AliasState::Error);
    takeGameAudioNames(f.alias, "SKYVETTE", "TURISMO", captureLog);
    gameAudioUpkeep(f.alias, true, 0.016f, captureLog);
    EXPECT_EQ(f.alias.state, AliasState::Alias);
    EXPECT_EQ(logged().back(), kAliased);
}

// The published alias points at the old donor's object, which the game may
// hold: it stays, and the line says the new donor waits for a restart.
TEST(GameAudioAlias, ANewDonorLeavesAPublishedAliasAsItIs) {
    Fixture f(kCe, 2);
    lookUpOnce(f);
    ASSERT_EQ(f.alias.state, AliasState::Alias);
    // The write counter is kept because a second publish with the same outcome could leave the
    // state at Alias; an equal count shows that nothing was written again.
    const uint32_t writes = f.alias.writes;
    takeGameAudioNames(f.alias, "SKYVETTE", "BANSHEE", captureLog);
    EXPECT_EQ(logged().back(),
              "Audio: [Audio] Donor BANSHEE takes effect at the next game start: SKYVETTE keeps its runtime alias of "
              "TURISMO");
    for (int i = 0; i < 3; ++i) gameAudioUpkeep(f.alias, true, 2.5f, captureLog);
    EXPECT_EQ(f.alias.state, AliasState::Alias);
    // The alias keeps the old name, so its later log lines and status still name the donor the
    // published entry really points at.
    EXPECT_STREQ(f.alias.donor.c_str(), "TURISMO");
    EXPECT_EQ(f.alias.writes, writes);
}

TEST(GameAudioAlias, ModeZeroIsOffAndReadsNothing) {
    // A memory with no game laid out in it. The time stamp and image size are those of a known
    // build, so the result comes from the mode and not from a refused build.
    FakeGameMemory memory;
    GameAudioAlias alias;
    logged().clear();
    startGameAudioAlias(alias, GameAudioStart{0, "SKYVETTE", "TURISMO", memory.services(), kCe.timeStamp, kCe.imageSize},
                        captureLog);
    gameAudioUpkeep(alias, true, 3.0f, captureLog);
    EXPECT_EQ(logged(), std::vector<std::string>{"Audio: off ([Audio] Mode=0)"});
    EXPECT_EQ(memory.reads, 0u);
    EXPECT_STREQ(gameAudioStateName(alias), "off");
}

TEST(GameAudioAlias, NameHashFollowsTheGamesRules) {
    // An empty name starts and stays at 0, since shifting, adding and xoring 0 gives 0 again.
    EXPECT_EQ(audioNameHash(""), 0u);
    EXPECT_EQ(audioNameHash("Turismo"), audioNameHash("TURISMO"));
    // A leading quote is skipped and the closing one ends the name, so `ignored` adds nothing to
    // the hash.
    EXPECT_EQ(audioNameHash("\"TURISMO\"ignored"), audioNameHash("turismo"));
    EXPECT_EQ(audioNameHash("a\\b"), audioNameHash("a/b"));
    // One-at-a-time of "a": h = 97, h += h << 10, h ^= h >> 6, then the final mix.
    uint32_t h = 97;
    // 97 + 99,328 = 99,425, and the xor with 99,425 >> 6 = 1,553 gives 98,928. The unsigned type
    // matters for the last shift, which overflows 32 bits and is meant to wrap.
    h += h << 10;
    h ^= h >> 6;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // Hashing the capital letter against a value worked out from 97 shows that names are folded to
    // lower case; folding to upper case would start from 65 and still pass the comparisons above.
    EXPECT_EQ(audioNameHash("A"), h);
}

}  // namespace
}  // namespace game_audio_test
