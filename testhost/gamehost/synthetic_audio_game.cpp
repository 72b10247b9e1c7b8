#include "gamehost/synthetic_audio_game.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gameaudio/game_builds.h"
#include "gameaudio/name_hash.h"

namespace {

const SignatureBytesEntry kSyntheticBytes[] = {
#include "gamehost/synthetic_signature_bytes.inc"
};

const GameBuildDescriptor& kBuild = kGameBuilds[0];

constexpr uintptr_t kPage = 0x1000;
constexpr uintptr_t kCodeStart = 0x00894000u;  // every signature of the build lies in here
constexpr uintptr_t kCodeEnd = 0x00994000u;
constexpr uintptr_t kManagerPageEnd = 0x0115E000u;  // the allocator, the manager and the ready flag

// Wine takes the low part of the address space for its stacks, heaps and
// locale tables before main runs. This program's image is based at
// 0x00800000 (CMakeLists.txt) and reaches over the build's code addresses
// through this zero-filled array, which keeps those tables clear of the
// game's data page above it. (That page cannot lie in the image: image pages
// of a writable section read as write-copy, which the plug-in's write check
// refuses, as it should.)
uint8_t gBuildAddressSpace[0x00180000];

// The objects, the table, the heap and the allocator chain lie wherever the
// system gives a block: offsets from it are what the checks read.
constexpr uintptr_t kDataBytes = 0x000D0000u;
constexpr uintptr_t kObjectsAt = 0;            // one object per page
constexpr uintptr_t kTablePagesAt = 0x40000u;  // two pages for the table
constexpr uintptr_t kHeapAt = 0x80000u;
constexpr uintptr_t kChainAt = 0xC0000u;
uintptr_t gData = 0;
constexpr uint32_t kAllocatorNext = 0x10;      // the bump allocator's next address, at this + 0x10

const char* const kCars[] = {"ADMIRAL", "BANSHEE", "TURISMO", "SENTINEL", "STRATUM"};
constexpr uint32_t kCarCount = 5;
constexpr uint32_t kDonorIndex = 2;

uintptr_t gTable = 0;           // the game's own table
bool gWatchCountWrite = false;  // the undo variant
int gWatchStage = 0;            // 0 armed, 1 the count write met a read-only page, 2 writable again

uintptr_t manager() { return kBuild.metadataManager; }
uint32_t& word(uintptr_t address) { return *reinterpret_cast<uint32_t*>(address); }

bool commit(uintptr_t address, uintptr_t length, DWORD protection) {
    return VirtualAlloc(reinterpret_cast<void*>(address), length, MEM_COMMIT, protection) != nullptr;
}

bool covered(uintptr_t start, uintptr_t end) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(gBuildAddressSpace);
    if (start >= first && end <= first + sizeof gBuildAddressSpace) return true;
    std::printf("game-audio: 0x%08lX..0x%08lX lies outside this program's image (0x%08lX + 0x%08lX)\n",
                static_cast<unsigned long>(start), static_cast<unsigned long>(end), static_cast<unsigned long>(first),
                static_cast<unsigned long>(sizeof gBuildAddressSpace));
    return false;
}

void protect(uintptr_t address, uintptr_t length, DWORD protection) {
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(address), length, protection, &old);
}

// This program's loaded header, as the plug-in's getGameImageInfo reads it.
void carryBuildHeader() {
    auto* image = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(image);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(image + dos->e_lfanew);
    DWORD old = 0;
    VirtualProtect(nt, sizeof *nt, PAGE_READWRITE, &old);
    nt->FileHeader.TimeDateStamp = kBuild.timeStamp;
    nt->OptionalHeader.SizeOfImage = kBuild.imageSize;
    VirtualProtect(nt, sizeof *nt, old, &old);
}

bool layOutCode() {
    if (!covered(kCodeStart, kCodeEnd)) return false;
    for (uint32_t s = 0; s < kCodeSignatureCount; ++s) {
        const CodeSignature& signature = kBuild.signatures[s];
        std::memcpy(reinterpret_cast<void*>(signature.address), kSyntheticBytes[0].bytes[s], signature.length);
    }
    protect(kCodeStart, kCodeEnd - kCodeStart, PAGE_EXECUTE_READ);
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(kCodeStart), kCodeEnd - kCodeStart);
    return true;
}

bool layOutData(bool reservedTablePage, bool noAccessDonor) {
    const uintptr_t managerPages = kBuild.allocatorObject & ~(kPage - 1);
    if (!VirtualAlloc(reinterpret_cast<void*>(managerPages), kManagerPageEnd - managerPages, MEM_RESERVE | MEM_COMMIT,
                      PAGE_READWRITE)) {
        std::printf("game-audio: cannot allocate 0x%08lX..0x%08lX (error %lu)\n",
                    static_cast<unsigned long>(managerPages), static_cast<unsigned long>(kManagerPageEnd),
                    GetLastError());
        return false;
    }
    gData = reinterpret_cast<uintptr_t>(VirtualAlloc(nullptr, kDataBytes, MEM_RESERVE, PAGE_NOACCESS));
    if (!gData) {
        std::printf("game-audio: no block for the audio data (error %lu)\n", GetLastError());
        return false;
    }
    const uintptr_t dataBase = gData + kObjectsAt, tablePages = gData + kTablePagesAt, heap = gData + kHeapAt,
                    chain = gData + kChainAt;
    commit(dataBase, kCarCount * kPage, PAGE_READWRITE);
    commit(heap, 16 * kPage, PAGE_READWRITE);
    commit(chain, kPage, PAGE_READWRITE);
    // The cars' objects: type 0 (car audio settings), engine bank, horn.
    for (uint32_t i = 0; i < kCarCount; ++i) {
        const uintptr_t object = dataBase + i * kPage;
        *reinterpret_cast<uint8_t*>(object) = 0;
        word(object + 18) = 0x00D0A5BAu;
        word(object + 210) = 0xA5DBFF33u;
    }
    // The table sorted by name hash; it starts 16 bytes before a page end, so
    // its first two entries lie on a page of their own (which no search of
    // the key or the donor reaches).
    uint32_t order[kCarCount] = {0, 1, 2, 3, 4};
    for (uint32_t i = 0; i < kCarCount; ++i)
        for (uint32_t j = i + 1; j < kCarCount; ++j)
            if (audioNameHash(kCars[order[j]]) < audioNameHash(kCars[order[i]])) {
                const uint32_t t = order[i];
                order[i] = order[j];
                order[j] = t;
            }
    commit(tablePages, 2 * kPage, PAGE_READWRITE);
    gTable = tablePages + kPage - 16;
    for (uint32_t i = 0; i < kCarCount; ++i) {
        word(gTable + i * 8) = order[i] * static_cast<uint32_t>(kPage);
        word(gTable + i * 8 + 4) = audioNameHash(kCars[order[i]]);
    }
    word(manager()) = static_cast<uint32_t>(dataBase);
    word(manager() + 60) = kCarCount;
    word(manager() + 64) = static_cast<uint32_t>(gTable);
    *reinterpret_cast<uint8_t*>(kBuild.readyFlag) = 1;
    // The allocator: its chain and its next free address.
    word(kBuild.allocatorObject + 1332) = static_cast<uint32_t>(chain);
    word(chain) = static_cast<uint32_t>(chain + 0x10);
    word(chain + 0x10 + 8) = static_cast<uint32_t>(chain + 0x40);
    word(kBuild.allocatorObject + kAllocatorNext) = static_cast<uint32_t>(heap + 4);
    if (reservedTablePage) {
        VirtualFree(reinterpret_cast<void*>(tablePages), kPage, MEM_DECOMMIT);
    }
    if (noAccessDonor) protect(dataBase + kDonorIndex * kPage, kPage, PAGE_NOACCESS);
    return true;
}

// Skyvette.asi's page check, watched for the undo variant: once the
// manager's table pointer has changed, the next check of its page (the count
// write) finds it read-only, and the one after (the undo) writable again.
SIZE_T WINAPI watchedVirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(address) & ~(kPage - 1);
    if (gWatchCountWrite && page == (manager() & ~(kPage - 1))) {
        if (gWatchStage == 0 && word(manager() + 64) != gTable) {
            protect(page, kPage, PAGE_READONLY);
            gWatchStage = 1;
        } else if (gWatchStage == 1) {
            protect(page, kPage, PAGE_READWRITE);
            gWatchStage = 2;
        }
    }
    return VirtualQuery(address, info, length);
}

}  // namespace

bool layOutSyntheticAudioGame(const char* variant) {
    const bool full = std::strcmp(variant, "full") == 0;
    const bool undo = std::strcmp(variant, "undo") == 0;
    const bool reserved = std::strcmp(variant, "reserved") == 0;
    const bool noAccess = std::strcmp(variant, "noaccess") == 0;
    if (!full && !undo && !reserved && !noAccess) {
        std::printf("game-audio: unknown variant %s\n", variant);
        return false;
    }
    if (!layOutCode() || !layOutData(reserved, noAccess)) return false;
    carryBuildHeader();
    gWatchCountWrite = undo;

    std::printf("game-audio: %s laid out, table 0x%08lX with %u entries, heap 0x%08lX\n", variant,
                static_cast<unsigned long>(gTable), kCarCount, static_cast<unsigned long>(gData + kHeapAt));
    return true;
}

void watchPluginPageChecks(void* plugin) {
    if (!gWatchCountWrite || !plugin) return;
    auto* image = static_cast<uint8_t*>(plugin);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(image + reinterpret_cast<IMAGE_DOS_HEADER*>(image)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + imports.VirtualAddress); d->Name; ++d) {
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(image + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(image + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (names->u1.Ordinal & IMAGE_ORDINAL_FLAG32) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(image + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "VirtualQuery") != 0) continue;
            protect(reinterpret_cast<uintptr_t>(slots), sizeof *slots, PAGE_READWRITE);
            slots->u1.Function = reinterpret_cast<uintptr_t>(&watchedVirtualQuery);
            std::printf("game-audio: the plug-in's page checks are watched\n");
            return;
        }
    }
    std::printf("game-audio: the plug-in imports no VirtualQuery\n");
}

bool printSyntheticAudioTable() {
    const uint32_t count = word(manager() + 60);
    const uint32_t table = word(manager() + 64);
    std::printf("game-audio: count %u, table %s", count, table == gTable ? "the game's own" : "a new block");
    // The game's own lookup over what the manager now says.
    for (const char* name : {"SKYVETTE", "TURISMO"}) {
        const uint32_t hash = audioNameHash(name);
        int64_t lo = 0, hi = count;
        const char* found = "absent";
        char offset[16];
        while (lo <= hi) {
            const int64_t mid = (lo + hi) / 2;
            if (mid >= count) break;
            const uint32_t entry = word(table + mid * 8 + 4);
            if (entry == hash) {
                std::snprintf(offset, sizeof offset, "0x%05X", word(table + mid * 8));
                found = offset;
                break;
            }
            if (entry < hash) lo = mid + 1; else hi = mid - 1;
        }
        std::printf(", %s %s", name, found);
    }
    if (table != gTable && count == kCarCount + 1) {
        std::printf(", terminator %s", word(table + count * 8 + 4) == 0xFFFFFFFFu ? "present" : "missing");
    }
    std::printf("\n");
    return true;
}
