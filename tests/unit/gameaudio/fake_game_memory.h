// A synthetic game in memory for the game audio alias: pages with the
// system's access kinds, served through the same page check the Win32
// services make (every page committed, neither no-access nor guard, readable
// or writable), the game allocator as a member function, and a layout of the
// audio metadata (manager, lookup table, car-audio objects, allocator chain)
// at a known build's absolute addresses.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gameaudio/game_audio.h"
#include "support/synthetic_game_exe.h"
#include "gameaudio/game_builds.h"
#include "gameaudio/name_hash.h"

namespace game_audio_test {

constexpr uint32_t kPageBytes = 4096;

enum class PageAccess { ReadWrite, ReadOnly, ExecuteRead, Reserved, NoAccess };

class FakeGameMemory {
public:
    struct Page {
        std::array<uint8_t, kPageBytes> bytes{};
        PageAccess access = PageAccess::ReadWrite;
    };

    FakeGameMemory() { current() = this; }
    ~FakeGameMemory() { current() = nullptr; }
    FakeGameMemory(const FakeGameMemory&) = delete;
    FakeGameMemory& operator=(const FakeGameMemory&) = delete;

    static FakeGameMemory*& current() {
        static FakeGameMemory* memory = nullptr;
        return memory;
    }

    // Commits the pages of [address, address + length) with `access`.
    void map(uint32_t address, uint32_t length, PageAccess access) {
        for (uint32_t page = pageOf(address); page < address + length; page += kPageBytes) pages[page].access = access;
    }
    void setAccess(uint32_t address, PageAccess access) { pages[pageOf(address)].access = access; }

    // Test set-up and inspection, past every protection.
    void poke(uint32_t address, const void* source, uint32_t length) {
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        for (uint32_t i = 0; i < length; ++i) pages[pageOf(address + i)].bytes[(address + i) % kPageBytes] = bytes[i];
    }
    void pokeWord(uint32_t address, uint32_t value) { poke(address, &value, 4); }
    uint32_t peekWord(uint32_t address) const {
        uint32_t value = 0;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&value);
        for (uint32_t i = 0; i < 4; ++i) {
            auto it = pages.find(pageOf(address + i));
            bytes[i] = it == pages.end() ? 0 : it->second.bytes[(address + i) % kPageBytes];
        }
        return value;
    }

    // The services.
    GameMemoryServices services() const {
        GameMemoryServices s;
        s.read = &serveRead;
        s.write = &serveWrite;
        s.callMember = &serveCallMember;
        return s;
    }

    std::map<uint32_t, Page> pages;
    uint32_t reads = 0;                // read calls, served or refused
    uint32_t writes = 0;               // write calls, served or refused
    // Runs before a read is served: a game thread that changes memory.
    std::function<void(uint32_t address, uint32_t length)> beforeRead;
    // Runs after a write was served.
    std::function<void(uint32_t address)> afterWrite;
    // Runs before a write is checked.
    std::function<void(uint32_t address)> beforeWrite;

    // The game allocator: a member function of `allocatorObject`.
    uint32_t allocFunction = 0;
    uint32_t allocatorObject = 0;
    uint32_t heapNext = 0;       // next block; 0 makes the allocator return 0
    std::vector<std::pair<uint32_t, uint32_t>> allocations;  // (size, alignment)

    static uint32_t pageOf(uint32_t address) { return address - address % kPageBytes; }

private:
    bool rangeAllowed(uintptr_t address, uint32_t length, bool forWriting) const {
        const uint64_t end = static_cast<uint64_t>(address) + length;
        if (address == 0 || end > 0x100000000ull) return false;
        for (uint64_t page = pageOf(static_cast<uint32_t>(address)); page < end; page += kPageBytes) {
            auto it = pages.find(static_cast<uint32_t>(page));
            if (it == pages.end()) return false;
            const PageAccess access = it->second.access;
            if (access == PageAccess::Reserved || access == PageAccess::NoAccess) return false;
            if (forWriting && access != PageAccess::ReadWrite) return false;
        }
        return true;
    }

    static int32_t serveRead(uintptr_t address, void* destination, uint32_t length) {
        FakeGameMemory& m = *current();
        ++m.reads;
        if (m.beforeRead) m.beforeRead(static_cast<uint32_t>(address), length);
        if (!destination || !m.rangeAllowed(address, length, false)) return 0;
        uint8_t* out = static_cast<uint8_t*>(destination);
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t a = static_cast<uint32_t>(address) + i;
            out[i] = m.pages[pageOf(a)].bytes[a % kPageBytes];
        }
        return 1;
    }

    static int32_t serveWrite(uintptr_t address, const void* source, uint32_t length) {
        FakeGameMemory& m = *current();
        ++m.writes;
        if (m.beforeWrite) m.beforeWrite(static_cast<uint32_t>(address));
        if (!source || !m.rangeAllowed(address, length, true)) return 0;
        m.poke(static_cast<uint32_t>(address), source, length);
        if (m.afterWrite) m.afterWrite(static_cast<uint32_t>(address));
        return 1;
    }

    static uint32_t serveCallMember(uintptr_t function, uintptr_t object, uint32_t size, uint32_t alignment) {
        FakeGameMemory& m = *current();
        if (function != m.allocFunction || object != m.allocatorObject) return 0;
        m.allocations.emplace_back(size, alignment);
        if (m.heapNext == 0) return 0;
        const uint32_t block = (m.heapNext + alignment - 1) / alignment * alignment;
        m.heapNext = block + size;
        return block;
    }
};

// Where the synthetic game keeps its audio data (free addresses of both builds).
constexpr uint32_t kDataBase = 0x01300000u;
constexpr uint32_t kTableAddress = 0x01340000u;
constexpr uint32_t kHeapAddress = 0x01380000u;
constexpr uint32_t kChainAddress = 0x013C0000u;
constexpr uint32_t kObjectStride = 0x200u;  // room for a whole car object (350 bytes)

// Expected bytes of both builds as the synthetic game lays its code out.
inline SignatureSet syntheticSignatures() {
    static SignatureBytesEntry entries[kGameBuildCount];
    for (uint32_t b = 0; b < kGameBuildCount; ++b) {
        const GameBuildDescriptor& build = kGameBuilds[b];
        entries[b].timeStamp = build.timeStamp;
        entries[b].imageSize = build.imageSize;
        for (uint32_t s = 0; s < kCodeSignatureCount; ++s) {
            const CodeSignature& sig = build.signatures[s];
            for (uint32_t i = 0; i < sig.length; ++i) entries[b].bytes[s][i] = codeByte(sig.address + i);
        }
    }
    return SignatureSet{entries, kGameBuildCount};
}

struct AudioObject {
    std::string name;
    uint8_t type = 0;              // 0 = car audio settings
    uint32_t engineBank = 0x00D0A5BAu;
    uint32_t horn = 0xA5DBFF33u;
};

// The game's audio metadata laid out for one build.
struct SyntheticGame {
    const GameBuildDescriptor& build;
    FakeGameMemory memory;
    std::vector<AudioObject> objects;
    std::vector<std::pair<uint32_t, uint32_t>> table;  // (offset, hash), sorted by hash

    explicit SyntheticGame(const GameBuildDescriptor& b) : build(b) {}

    uint32_t manager() const { return build.metadataManager; }
    uint32_t tablePointer() const { return memory.peekWord(manager() + 64); }
    uint32_t count() const { return memory.peekWord(manager() + 60); }
    uint32_t offsetOf(const std::string& name) const {
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i].name == name) return static_cast<uint32_t>(i) * kObjectStride;
        return 0xFFFFFFFFu;
    }
    uint32_t entryAddress(uint32_t index) const { return kTableAddress + index * 8; }
    // The index of a name's entry in the sorted table.
    uint32_t indexOf(const std::string& name) const {
        const uint32_t hash = audioNameHash(name.c_str());
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].second == hash) return static_cast<uint32_t>(i);
        return 0xFFFFFFFFu;
    }

    // Code, manager, objects, table and the allocator, all readable and sorted.
    void layOut() {
        for (const CodeSignature& sig : build.signatures) {
            memory.map(sig.address, sig.length, PageAccess::ExecuteRead);
            for (uint32_t i = 0; i < sig.length; ++i) {
                const uint8_t byte = codeByte(sig.address + i);
                memory.poke(sig.address + i, &byte, 1);
            }
        }
        memory.map(build.allocatorObject, build.readyFlag + 1 - build.allocatorObject, PageAccess::ReadWrite);
        memory.map(build.allocatorObject + 1332, 4, PageAccess::ReadWrite);
        const uint8_t ready = 1;
        memory.poke(build.readyFlag, &ready, 1);
        // The allocator chain.
        memory.map(kChainAddress, kPageBytes, PageAccess::ReadWrite);
        memory.pokeWord(build.allocatorObject + 1332, kChainAddress);
        memory.pokeWord(kChainAddress, kChainAddress + 0x10);
        memory.pokeWord(kChainAddress + 0x10 + 8, kChainAddress + 0x40);
        memory.allocFunction = build.allocFunction;
        memory.allocatorObject = build.allocatorObject;
        memory.map(kHeapAddress, 16 * kPageBytes, PageAccess::ReadWrite);
        memory.heapNext = kHeapAddress + 4;  // the allocator aligns it
        writeObjectsAndTable();
    }

    void writeObjectsAndTable() {
        memory.map(kDataBase, static_cast<uint32_t>(objects.size() + 1) * kObjectStride, PageAccess::ReadWrite);
        table.clear();
        for (size_t i = 0; i < objects.size(); ++i) {
            const uint32_t object = kDataBase + static_cast<uint32_t>(i) * kObjectStride;
            memory.poke(object, &objects[i].type, 1);
            memory.pokeWord(object + 18, objects[i].engineBank);
            memory.pokeWord(object + 210, objects[i].horn);
            memory.pokeWord(object + 346, 0x5A5A5A5Au);
            table.emplace_back(static_cast<uint32_t>(i) * kObjectStride, audioNameHash(objects[i].name.c_str()));
        }
        std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        writeTable(table);
        memory.pokeWord(manager(), kDataBase);
        memory.pokeWord(manager() + 60, static_cast<uint32_t>(table.size()));
        memory.pokeWord(manager() + 64, kTableAddress);
    }

    void writeTable(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
        memory.map(kTableAddress, static_cast<uint32_t>(entries.size() + 1) * 8, PageAccess::ReadWrite);
        for (size_t i = 0; i < entries.size(); ++i) {
            memory.pokeWord(entryAddress(static_cast<uint32_t>(i)), entries[i].first);
            memory.pokeWord(entryAddress(static_cast<uint32_t>(i)) + 4, entries[i].second);
        }
    }

    // Every committed byte, to compare with after a run.
    std::map<uint32_t, std::array<uint8_t, kPageBytes>> snapshot() const {
        std::map<uint32_t, std::array<uint8_t, kPageBytes>> bytes;
        for (const auto& [base, page] : memory.pages) bytes[base] = page.bytes;
        return bytes;
    }
};

// The addresses whose bytes differ between two snapshots.
inline std::vector<uint32_t> changedAddresses(const std::map<uint32_t, std::array<uint8_t, kPageBytes>>& before,
                                              const std::map<uint32_t, std::array<uint8_t, kPageBytes>>& after) {
    std::vector<uint32_t> changed;
    for (const auto& [base, bytes] : after) {
        auto it = before.find(base);
        for (uint32_t i = 0; i < kPageBytes; ++i) {
            const uint8_t old = it == before.end() ? 0 : it->second[i];
            if (bytes[i] != old) changed.push_back(base + i);
        }
    }
    return changed;
}

}  // namespace game_audio_test
