// platform_checks.exe: runs the Win32 platform layer against real files and
// real memory under Wine. The program stands where Skyvette.asi would: its
// own folder is the module directory. Each command either performs one
// action for the driver (wine_cases.py) to inspect, or checks something
// itself and prints "PASS" or one "FAIL: ..." line per failed expectation.
//
//   log TEXT...              one log line per argument ("" writes an empty line)
//   log-null                 one line with a missing text
//   log-threads T N          T threads log N lines each at once
//   status TEXT              writeStatusFile(TEXT)
//   status-held TEXT         the same while a reader holds the status file
//                            open without delete sharing; prints what it reads
//   paths                    prints the composed paths
//   settings CAPACITY        readSettingsFile into a CAPACITY-byte buffer
//   live-serial              readLiveSerial
//   image-info               getGameImageInfo
//   memory-reserved-tail, memory-no-access, memory-guard, memory-protections,
//   memory-bounds, call-member, clock, services      self-checking
//   pad-relay-mode           self-checking: readPadRelayMode on files it writes
//   companion-ini            self-checking: readCompanionIni on files it writes
//   companion-exports FOLDER self-checking: setOverlay and getInputPromptState
//                            with the doubles of FOLDER (SlimPanel.asi, HelmInput.asi)
//   file-thread              self-checking: the module's table (fillWin32ModuleServices):
//                            the status file, its in-place fallback, [Live] Serial,
//                            the companion's ini and a deleted log, all through the
//                            file thread
//   sound-bank               the audio thread's bank step over Skyvette/sfx/
//                            beside the program (lines to the log); prints the
//                            bank's status and checks the samples lie in the block
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/platform_services.h"
#include "check_program.h"
#include "sound/sound_def.h"
#include "win32_platform.h"
#include "win32_sound_files.h"

namespace {

// Every command calls through this one table. main fills it before a command runs, so the commands
// use its entries without testing them first. The logger threads share it too and only call
// through it.
PlatformServices gServices;
using check_program::verdict;

// --- actions ---------------------------------------------------------------

int logLines(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) gServices.log(argv[i]);
    return 0;
}

int logNull(int, char**) {
    gServices.log(nullptr);
    return 0;
}

// One entry per thread, held in an array on logThreads' stack. The threads keep a pointer to their
// entry, so the array must outlive them.
struct LoggerArguments {
    int thread;
    int lines;
};

// Each line is a prefix naming thread and line, then a run of one letter that belongs to the
// thread ('a' for 0, 'b' for 1). Text from two threads mixed in one line therefore shows up as a
// wrong letter.
DWORD WINAPI logFromThread(LPVOID parameter) {
    const LoggerArguments* arguments = static_cast<const LoggerArguments*>(parameter);
    char text[256];
    for (int i = 0; i < arguments->lines; ++i) {
        // Lines of varying length, so a torn write cannot look like a whole line.
        const int padding = (i * 7 + arguments->thread * 13) % 120;
        const int n = std::snprintf(text, sizeof text, "thread %d line %d ", arguments->thread, i);
        std::memset(text + n, 'a' + arguments->thread, static_cast<size_t>(padding));
        // memset has overwritten the terminator that snprintf placed at n, so a new one is needed
        // behind the padding.
        text[n + padding] = 0;
        gServices.log(text);
    }
    return 0;
}

int logThreads(int argc, char** argv) {
    if (argc < 2) return 2;
    const int threads = std::atoi(argv[0]);
    const int lines = std::atoi(argv[1]);
    // 16 is the size of both arrays below. It also stays under the 64 handles that
    // WaitForMultipleObjects accepts.
    if (threads < 1 || threads > 16) return 2;
    LoggerArguments arguments[16];
    HANDLE handles[16];
    for (int t = 0; t < threads; ++t) {
        arguments[t] = LoggerArguments{t, lines};
        // Created suspended, so that all threads exist before the first one logs. Started
        // directly, an early thread could finish its lines before the later ones begin, and the
        // calls would hardly overlap.
        handles[t] = CreateThread(nullptr, 0, logFromThread, &arguments[t], CREATE_SUSPENDED, nullptr);
    }
    for (int t = 0; t < threads; ++t) ResumeThread(handles[t]);
    // Waits for all threads, not just the first. Returning sooner would end the lifetime of
    // arguments while threads still read it.
    WaitForMultipleObjects(static_cast<DWORD>(threads), handles, TRUE, INFINITE);
    for (int t = 0; t < threads; ++t) CloseHandle(handles[t]);
    return 0;
}

int writeStatus(int argc, char** argv) {
    if (argc < 1) return 2;
    gServices.writeStatusFile(argv[0], static_cast<uint32_t>(std::strlen(argv[0])));
    return 0;
}

// Without FILE_SHARE_DELETE on the reader's handle, Windows refuses to rename over or delete the
// status file while it is open. Write sharing is granted, so opening the file and writing it in
// place remains possible.
int writeStatusWhileHeld(int argc, char** argv) {
    if (argc < 1) return 2;
    // OPEN_EXISTING means the status file must already be there, for example from an earlier
    // status command; otherwise the command returns 1.
    const HANDLE reader = CreateFileA(win32ModulePaths().statusFile.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reader == INVALID_HANDLE_VALUE) {
        std::printf("cannot open the status file as a reader\n");
        return 1;
    }
    gServices.writeStatusFile(argv[0], static_cast<uint32_t>(std::strlen(argv[0])));
    char seen[512] = {};
    DWORD got = 0;
    // The same handle that was open during the write is read from the start, so the output is what
    // a reader holding the file sees, not what a fresh open would find.
    SetFilePointer(reader, 0, nullptr, FILE_BEGIN);
    // One byte is held back so that the zeroed array always ends in a terminator; a longer status
    // is cut at 511 characters.
    ReadFile(reader, seen, sizeof seen - 1, &got, nullptr);
    std::printf("reader sees: %s\n", seen);
    CloseHandle(reader);
    return 0;
}

int printPaths(int, char**) {
    const ModulePaths& paths = win32ModulePaths();
    std::printf("directory=%s\n", paths.moduleDirectory.c_str());
    std::printf("settings=%s\n", paths.settingsFile.c_str());
    std::printf("log=%s\n", paths.logFile.c_str());
    std::printf("status=%s\n", paths.statusFile.c_str());
    std::printf("statusTemp=%s\n", paths.statusTempFile.c_str());
    return 0;
}

int readSettings(int argc, char** argv) {
    if (argc < 1) return 2;
    const int capacity = std::atoi(argv[0]);
    // The service is told the true capacity, but the buffer has 16 more '#' bytes behind it, so a
    // write past the end lands in memory that can be inspected. Capacity 64 gives 80 bytes; zero
    // or a negative capacity gives 17.
    std::string buffer(static_cast<size_t>(capacity > 0 ? capacity : 1) + 16, '#');
    const int32_t count = gServices.readSettingsFile(&buffer[0], capacity);
    std::printf("count=%d\n", count);
    // A negative count means there is no text to look at. Otherwise the terminator is expected at
    // index count and an untouched '#' right after it. With capacity 64 and count 63, index 64 is
    // the first of the extra bytes.
    if (count >= 0) {
        std::printf("terminated=%d\n", buffer[static_cast<size_t>(count)] == 0 ? 1 : 0);
        std::printf("untouched-after=%d\n", buffer[static_cast<size_t>(count) + 1] == '#' ? 1 : 0);
        std::printf("text=%s\n", buffer.c_str());
    }
    return 0;
}

int readLiveSerial(int, char**) {
    std::printf("serial=%d\n", gServices.readLiveSerial());
    return 0;
}

int imageInfo(int, char**) {
    // Both start at 1 so that a zero written by the service can be told from a value it never
    // touched.
    uint32_t timeStamp = 1, imageSize = 1;
    gServices.getGameImageInfo(&timeStamp, &imageSize);
    std::printf("timestamp=%08X image=%08X\n", timeStamp, imageSize);
    return 0;
}

// --- memory ----------------------------------------------------------------

uint32_t pageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Three committed read-write pages filled with a pattern.
unsigned char* threePages() {
    auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, 3 * pageSize(), MEM_COMMIT | MEM_RESERVE,
                                                          PAGE_READWRITE));
    // Because 31 is odd, 256 neighbouring bytes all differ, so a copy from a slightly wrong offset
    // does not compare equal. The pattern repeats every 256 bytes: with 4096-byte pages each page
    // starts with 7, 38, 69.
    for (uint32_t i = 0; i < 3 * pageSize(); ++i) base[i] = static_cast<unsigned char>(i * 31 + 7);
    return base;
}

bool allBytes(const unsigned char* bytes, uint32_t count, unsigned char value) {
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes[i] != value) return false;
    }
    return true;
}

int memoryReservedTail(int, char**) {
    const uint32_t page = pageSize();
    // Both pages are only reserved here and the next line commits the first. The second keeps its
    // addresses but has no memory behind it, so touching it would fault.
    auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    EXPECT(VirtualAlloc(base, page, MEM_COMMIT, PAGE_READWRITE) == base);
    std::memset(base, 0x5A, page);
    unsigned char copy[64];
    // 0xEE differs from the 0x5A in the page, so even a partial copy would be visible after the
    // refused read.
    std::memset(copy, 0xEE, sizeof copy);
    // 32 committed bytes and 32 reserved ones: nothing is copied.
    EXPECT(gServices.readMemory(address(base + page - 32), copy, 64) == 0);
    EXPECT(allBytes(copy, 64, 0xEE));
    // The committed part alone reads.
    EXPECT(gServices.readMemory(address(base + page - 32), copy, 32) == 1);
    EXPECT(allBytes(copy, 32, 0x5A));
    unsigned char source[64];
    std::memset(source, 0x11, sizeof source);
    EXPECT(gServices.writeMemory(address(base + page - 32), source, 64) == 0);
    // The first 32 target bytes were writable, yet they must keep 0x5A: a write that cannot be
    // done whole must not be done in part.
    EXPECT(allBytes(base + page - 32, 32, 0x5A));
    EXPECT(gServices.writeMemory(address(base + page - 32), source, 32) == 1);
    EXPECT(allBytes(base + page - 32, 32, 0x11));
    return verdict();
}

// A middle page with `protection`: ranges crossing it fail whole and leave
// both sides alone; ranges beside it work.
void checkBlockedMiddlePage(DWORD protection) {
    // The three pages become usable, blocked, usable. The ranges below cross into the blocked
    // page, start inside it, end exactly at its first byte or begin right after its last, so an
    // error of one byte at either border shows.
    const uint32_t page = pageSize();
    unsigned char* base = threePages();
    DWORD old = 0;
    EXPECT(VirtualProtect(base + page, page, protection, &old));
    unsigned char copy[32];
    std::memset(copy, 0xEE, sizeof copy);
    EXPECT(gServices.readMemory(address(base + page - 16), copy, 32) == 0);
    EXPECT(allBytes(copy, 32, 0xEE));
    // This range starts in the blocked page and ends in the usable one, the reverse of the read
    // above. A check that looks only at the last page would let it through.
    EXPECT(gServices.readMemory(address(base + 2 * page - 16), copy, 32) == 0);
    unsigned char source[32];
    std::memset(source, 0x33, sizeof source);
    EXPECT(gServices.writeMemory(address(base + page - 16), source, 32) == 0);
    // The expected value is computed again from the fill formula of threePages. With 4096-byte
    // pages it is 23, which cannot be mistaken for the 0x33 of the refused write.
    EXPECT(base[page - 16] == static_cast<unsigned char>((page - 16) * 31 + 7));
    EXPECT(gServices.readMemory(address(base + page - 32), copy, 32) == 1);
    EXPECT(std::memcmp(copy, base + page - 32, 32) == 0);
    EXPECT(gServices.writeMemory(address(base + 2 * page), source, 32) == 1);
    EXPECT(allBytes(base + 2 * page, 32, 0x33));
    // The check never changes a protection: a guard page is still armed.
    MEMORY_BASIC_INFORMATION region;
    // VirtualQuery reports the protection without touching the page. Touching a guard page clears
    // its PAGE_GUARD flag, so an unchanged value shows that neither the reads nor the writes
    // reached it.
    EXPECT(VirtualQuery(base + page, &region, sizeof region) != 0);
    EXPECT(region.Protect == protection);
}

int memoryNoAccess(int, char**) {
    // Unlike the reserved tail, this page is committed, so a check of the commit state alone would
    // wrongly accept it.
    checkBlockedMiddlePage(PAGE_NOACCESS);
    return verdict();
}

int memoryGuard(int, char**) {
    // The base protection here is plain read-write; only the added PAGE_GUARD flag makes the page
    // off limits. A check that ignores the flag would accept it.
    checkBlockedMiddlePage(PAGE_READWRITE | PAGE_GUARD);
    return verdict();
}

int memoryProtections(int, char**) {
    // The expected results are compared directly with what the services return, so those must be
    // exactly 0 or 1.
    struct Case {
        DWORD protection;
        int readable;
        int writable;
    };
    const Case cases[] = {
        {PAGE_READONLY, 1, 0},          {PAGE_READWRITE, 1, 1},
        {PAGE_EXECUTE_READ, 1, 0},      {PAGE_EXECUTE_READWRITE, 1, 1},
        {PAGE_EXECUTE, 0, 0},
    };
    for (const Case& c : cases) {
        unsigned char* base = threePages();
        DWORD old = 0;
        EXPECT(VirtualProtect(base, 3 * pageSize(), c.protection, &old));
        unsigned char copy[16];
        const unsigned char source[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        // Computed from the fill formula rather than read, since the page may be unreadable at
        // this point. With 4096-byte pages it is 7, which differs from the 9s in source.
        const unsigned char before = static_cast<unsigned char>(pageSize() * 31 + 7);
        const int read = gServices.readMemory(address(base), copy, sizeof copy);
        const int written = gServices.writeMemory(address(base + pageSize()), source, sizeof source);
        if (read != c.readable || written != c.writable) {
            std::printf("protection %08lX: read %d (expected %d), write %d (expected %d)\n", c.protection, read,
                        c.readable, written, c.writable);
            ++check_program::failures();
        }
        // This call does two jobs: it reports in old the protection found after the read and
        // write, and it makes the pages readable again. The byte comparison at the end of the loop
        // needs the second, as a PAGE_EXECUTE page may not be readable.
        EXPECT(VirtualProtect(base, 3 * pageSize(), PAGE_READWRITE, &old));
        if (old != c.protection) {  // protections are never changed by the check
            std::printf("protection %08lX came back as %08lX\n", c.protection, old);
            ++check_program::failures();
        }
        if (!c.writable) EXPECT(base[pageSize()] == before);
    }
    return verdict();
}

int memoryBounds(int, char**) {
    unsigned char* base = threePages();
    unsigned char copy[16];
    EXPECT(gServices.readMemory(0, copy, 16) == 0);
    EXPECT(gServices.writeMemory(0, copy, 16) == 0);
    EXPECT(gServices.readMemory(0xFFFFF000u, copy, 0x2000u) == 0);  // wraps around the address space
    // In 32-bit arithmetic, adding 0xFFFFFFFF to base gives base - 1. The end lies below the
    // start, so a check that compares only the end address could be fooled.
    EXPECT(gServices.readMemory(address(base), copy, 0xFFFFFFFFu) == 0);
    // An empty range counts as a success, not as a bad argument.
    EXPECT(gServices.readMemory(address(base), copy, 0) == 1);
    // A range spanning all three pages reads whole.
    static unsigned char big[3 * 4096 + 64];
    EXPECT(3 * pageSize() <= sizeof big);
    EXPECT(gServices.readMemory(address(base), big, 3 * pageSize()) == 1);
    EXPECT(std::memcmp(big, base, 3 * pageSize()) == 0);
    return verdict();
}

// --- member call -------------------------------------------------------------

struct GameObject {
    uint32_t value;
    uint32_t seenFirst;
    uint32_t seenSecond;
    uint32_t calls;
};

// With __thiscall, self travels in a register and the other arguments on the stack, which the
// callee clears. The result puts each input in its own decimal places, so a swapped or lost
// argument changes it: 42, 7 and 9 give 42079.
uint32_t __thiscall gameMember(GameObject* self, uint32_t first, uint32_t second) {
    self->seenFirst = first;
    self->seenSecond = second;
    ++self->calls;
    return self->value * 1000u + first * 10u + second;
}

int callMember(int, char**) {
    GameObject object = {42, 0, 0, 0};
    uint32_t result = 0;
    // Many calls: a caller and callee that disagree on who removes the
    // arguments would drift the stack pointer and crash long before the end.
    for (uint32_t i = 0; i < 100000; ++i) {
        // The last round has i = 99999 and so passes 9 as the second argument, the value that the
        // checks after the loop expect.
        result = gServices.callMember(address(reinterpret_cast<void*>(gameMember)), address(&object), 7, i % 10);
    }
    EXPECT(result == 42u * 1000u + 70u + 9u);
    EXPECT(object.seenFirst == 7 && object.seenSecond == 9);
    EXPECT(object.calls == 100000);
    return verdict();
}

// --- clock and table ---------------------------------------------------------

int clockCheck(int, char**) {
    const uint32_t start = gServices.nowMs();
    EXPECT(start < 5000);  // counted from the set-up at start
    Sleep(120);
    const uint32_t later = gServices.nowMs();
    // Sleep(120) may end a little early on a coarse timer, hence 100 as the lower limit. The wide
    // upper limit leaves room for a busy machine.
    EXPECT(later - start >= 100);
    EXPECT(later - start < 2000);
    uint32_t previous = later;
    for (int i = 0; i < 100000; ++i) {
        const uint32_t now = gServices.nowMs();
        // Equal readings are fine, since many calls fall within one millisecond. The loop stops at
        // the first step back, so one fault gives one failure and not thousands.
        if (now < previous) {
            EXPECT(!"the clock went backwards");
            break;
        }
        previous = now;
    }
    return verdict();
}

int servicesCheck(int, char**) {
    // Reads the table as a plain array of pointers. This holds only while slots 0 to 18 are
    // pointer-sized members without gaps, so a change to the start of PlatformServices must be
    // matched here.
    void* const* slots = reinterpret_cast<void* const*>(&gServices);
    for (int slot = 0; slot <= 18; ++slot) {
        const bool served = slot != 13;  // 13 is reserved
        if ((slots[slot] != nullptr) != served) {
            // This branch runs only on a mismatch, so a slot that should be served is empty here,
            // and the reserved one is filled.
            std::printf("slot %d is %s\n", slot, served ? "empty" : "filled");
            ++check_program::failures();
        }
    }
    EXPECT(gServices.switchPlatform == 0);
    EXPECT(gServices.buildDescription == nullptr);
    return verdict();
}

// --- companions ----------------------------------------------------------------

bool writeFileText(const char* path, const std::string& text) {
    // CREATE_ALWAYS replaces an older file whole, so no tail of a longer earlier text remains. The
    // result is true only if all bytes were written.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
    CloseHandle(file);
    return ok && written == text.size();
}

// Moves the file's last-write time by `offsetS` seconds from now.
bool setWriteTimeFromNow(const char* path, int offsetS) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // FILETIME counts steps of 100 ns, so one second is 10,000,000. A negative offset wraps in the
    // unsigned sum and comes out as a subtraction: -9 takes 90,000,000 steps off.
    t.QuadPart += static_cast<LONGLONG>(offsetS) * 10000000LL;
    FILETIME when{t.LowPart, t.HighPart};
    HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The null pointers leave the creation and access times as they are; only the last-write time
    // moves.
    const bool ok = SetFileTime(file, nullptr, nullptr, &when) != 0;
    CloseHandle(file);
    return ok;
}

struct ModeCase {
    const char* what;
    std::string text;
    int ageS;       // the file's last write, seconds before now (negative: ahead)
    int32_t found;  // readPadRelayMode's result
    int32_t mode;   // the mode when found
};

// Each case writes the status file, sets its age and asks the service. Afterwards the path is
// tried with no file and with a directory in its place. The ages 9 and 11 sit on either side of
// the limit, and -11 covers a time stamp in the future.
int padRelayMode(int, char**) {
    const char* path = win32ModulePaths().padRelayStatus.c_str();
    const std::string padding(2000, ' ');
    const ModeCase cases[] = {
        {"fresh", "{\"mode\":2,\"pads\":1}", 0, 1, 2},
        {"nine seconds old", "{\"mode\":2}", 9, 1, 2},
        {"stale (11 s)", "{\"mode\":2}", 11, 0, 0},
        {"11 s ahead", "{\"mode\":2}", -11, 0, 0},
        {"negative mode", "{\"mode\": -4}", 0, 1, -4},
        {"missing colon", "{\"mode\" 2}", 0, 0, 0},
        {"2,000 bytes, the mode first", "{\"mode\":1," + padding + "\"x\":0}", 0, 1, 1},
        {"2,000 bytes, the mode past 1,023", "{" + padding + "\"mode\":1}", 0, 0, 0},
    };
    for (const ModeCase& c : cases) {
        // Removes the previous case's file first, so a failed write cannot leave old text behind
        // to be judged as this case.
        DeleteFileA(path);
        // The order matters: writing sets the last-write time to now, so the time must be moved
        // afterwards. The sign flips because ageS counts backwards: an age of 9 becomes an offset
        // of -9 seconds.
        if (!writeFileText(path, c.text) || !setWriteTimeFromNow(path, -c.ageS)) {
            std::printf("FAIL: cannot prepare %s\n", c.what);
            ++check_program::failures();
            continue;
        }
        // No case expects 77, so it reveals a call that reports success without storing a mode.
        // When nothing is found, the mode is not compared.
        int32_t mode = 77;
        const int32_t found = gServices.readPadRelayMode(&mode);
        if (found != c.found || (found && mode != c.mode)) {
            std::printf("FAIL: %s: found %d mode %d, expected %d mode %d\n", c.what, found, mode, c.found, c.mode);
            ++check_program::failures();
        }
    }
    DeleteFileA(path);
    int32_t mode = 77;
    EXPECT(gServices.readPadRelayMode(&mode) == 0);  // no file
    // A directory can only be created if no file holds the name, which the deletion above ensures.
    // It is removed at the end so that a later run can write a file there again.
    EXPECT(CreateDirectoryA(path, nullptr));
    EXPECT(gServices.readPadRelayMode(&mode) == 0);  // a directory of that name
    EXPECT(mode == 77);
    RemoveDirectoryA(path);
    return verdict();
}

// Starts with neither file, then adds one, then the other, so each call sees exactly one new
// situation. The outputs are not reset in between: the change from 11 to -1 proves that defaults
// are stored once a file is found.
int companionIni(int, char**) {
    const ModulePaths& paths = win32ModulePaths();
    DeleteFileA(paths.helmInputIni.c_str());
    DeleteFileA(paths.harborCoreIni.c_str());
    int32_t launch = 11, serial = 12, mode = 13;
    EXPECT(gServices.readCompanionIni(&launch, &serial, &mode) == 0);
    EXPECT(launch == 11 && serial == 12 && mode == 13);  // outputs left alone
    EXPECT(writeFileText(paths.harborCoreIni.c_str(), "[Live]\r\nSerial=4\r\n"));
    EXPECT(gServices.readCompanionIni(&launch, &serial, &mode) == 1);
    EXPECT(launch == -1 && serial == 4 && mode == -1);  // the defaults of the missing keys
    // Both files exist now, with Serial 4 in one and 9 in the other, so the number returned tells
    // which file was read.
    EXPECT(writeFileText(paths.helmInputIni.c_str(), "[Driving]\r\nModeAtLaunch=2\r\n[Live]\r\nSerial=9\r\nMode=1\r\n"));
    EXPECT(gServices.readCompanionIni(&launch, &serial, &mode) == 1);
    EXPECT(launch == 2 && serial == 9 && mode == 1);  // HelmInput.ini first
    DeleteFileA(paths.helmInputIni.c_str());
    DeleteFileA(paths.harborCoreIni.c_str());
    return verdict();
}

using CompanionSet = int (*)(const char*, int);
using CompanionReport = int (*)(char*, int);

// Returns an empty string if the module lacks the export, because the buffer starts zeroed. The
// text is copied, so it stays valid after the module is unloaded.
std::string companionReport(HMODULE module) {
    char text[256] = {};
    const auto report = reinterpret_cast<CompanionReport>(reinterpret_cast<void*>(GetProcAddress(module, "TestCompanionReport")));
    if (report) report(text, sizeof text);
    return text;
}

int companionExports(int argc, char** argv) {
    if (argc < 1) return 2;
    const std::string folder = argv[0];
    // Before SlimPanel is loaded: the plug-in draws itself.
    unsigned char frame[7176] = {};
    const uint32_t size = sizeof frame;
    const uint32_t items = 1;
    // The frame is built by byte offset: size at 0, item count at 4, the first item at 8 and its
    // text 24 bytes further, at 32. A change in the layout of OverlayFrame must be followed here.
    std::memcpy(frame, &size, 4);
    std::memcpy(frame + 4, &items, 4);
    frame[8] = 2;  // a text
    // Eight bytes are the seven letters and their terminator.
    std::memcpy(frame + 8 + 24, "SYSTEMS", 8);
    const OverlayFrame* overlay = reinterpret_cast<const OverlayFrame*>(frame);
    EXPECT(gServices.getInputPromptState() == 0);
    HMODULE panel = LoadLibraryA((folder + "\\SlimPanel.asi").c_str());
    HMODULE helm = LoadLibraryA((folder + "\\HelmInput.asi").c_str());
    EXPECT(panel != nullptr && helm != nullptr);
    // The steps below call into both modules, so they cannot go on without them. The failed
    // expectation above is already counted for the verdict.
    if (!panel || !helm) return verdict();
    const auto setHelm = reinterpret_cast<CompanionSet>(reinterpret_cast<void*>(GetProcAddress(helm, "TestCompanionSet")));
    setHelm("prompt", 1);
    EXPECT(gServices.getInputPromptState() == 1);
    EXPECT(gServices.setOverlay(overlay) == 1);
    // The same frame is sent twice so that the report must show overlay-calls=2, which proves that
    // each call gets through.
    EXPECT(gServices.setOverlay(overlay) == 1);
    // The report has to be fetched before FreeLibrary, while the double and its counters are still
    // in memory.
    const std::string seen = companionReport(panel);
    std::printf("SlimPanel saw: %s\n", seen.c_str());
    EXPECT(seen.find("overlay-calls=2 size=7176 items=1 text=SYSTEMS") != std::string::npos);
    // This gives up the only reference the program itself took. If the platform layer had kept one
    // of its own, the module would stay loaded and the next check would fail.
    FreeLibrary(panel);
    EXPECT(GetModuleHandleA("SlimPanel.asi") == nullptr);  // the plug-in holds no reference between calls
    EXPECT(gServices.setOverlay(overlay) == 0);           // gone: the plug-in draws itself again
    FreeLibrary(helm);
    EXPECT(gServices.getInputPromptState() == 0);
    return verdict();
}

// --- sound bank -------------------------------------------------------------

int soundBank(int, char**) {
    // Samples are stored inside this block, so the size given to the loader must be the size
    // committed here.
    uint8_t* memory = win32CommitSampleMemory(kDefaultSampleMemoryBytes);
    EXPECT(memory != nullptr);
    if (!memory) return verdict();
    // Static storage starts zeroed, so a row the loader never touches has a null data pointer and
    // is skipped in the loop below.
    static SoundSample samples[kSoundBankRows];
    SoundBankStatus status{};
    win32LoadSoundBank(kSoundBank, kSoundBankRows, memory, kDefaultSampleMemoryBytes, 48000, 48000, 12, samples,
                       status);
    std::printf("bank: %u loaded, %u failed, %u bytes used\n", status.loadedCount, status.failedCount,
                status.bytesUsed);
    EXPECT(status.bankLoaded == 1);
    // Every row must be counted exactly once, as loaded or as failed. Missing sound files are
    // therefore no failure in themselves.
    EXPECT(status.loadedCount + status.failedCount == kSoundBankRows);
    for (const SoundSample& sample : samples) {
        if (!sample.data) continue;
        const uint8_t* first = reinterpret_cast<const uint8_t*>(sample.data);
        // Two bytes per value, as for 16-bit samples: 1000 frames with two channels take 4000
        // bytes. end points just past the last byte, so it may equal the end of the used part.
        const uint8_t* end = first + static_cast<size_t>(sample.frames) * sample.channels * 2;
        EXPECT(first >= memory && end <= memory + status.bytesUsed);
    }
    return verdict();
}

// Polls `done` every 10 ms for at most `ms`; true once it holds.
template <typename Done>
bool within(DWORD ms, Done done) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start > ms) return false;
        Sleep(10);
    }
}

std::string fileText(const char* path) {
    std::string text;
    if (std::FILE* file = std::fopen(path, "rb")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

void writeFileText(const char* path, const char* text) {
    if (std::FILE* file = std::fopen(path, "wb")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

int fileThread(int, char**) {
    const ModulePaths& paths = win32ModulePaths();
    writeFileText(paths.settingsFile.c_str(), "[Live]\r\nSerial=5\r\n");
    writeFileText(paths.helmInputIni.c_str(), "[Driving]\r\nModeAtLaunch=2\r\n[Live]\r\nSerial=9\r\nMode=1\r\n");
    PlatformServices module = {};
    fillWin32ModuleServices(&module);
    // The first answers are there at once.
    EXPECT(module.readLiveSerial() == 5);
    int32_t launch = -1, serial = 0, mode = -1;
    EXPECT(module.readCompanionIni(&launch, &serial, &mode) == 1);
    EXPECT(launch == 2 && serial == 9 && mode == 1);
    // A status file handed over is in place shortly after, whole.
    const char first[] = "{\"mode\":\"GROUND\"}\n";
    EXPECT(module.writeStatusFile(first, sizeof first - 1) == 1);
    EXPECT(within(1000, [&] { return fileText(paths.statusFile.c_str()) == first; }));
    // With a reader holding it without delete sharing, the thread rewrites it in place.
    const HANDLE reader = CreateFileA(paths.statusFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT(reader != INVALID_HANDLE_VALUE);
    const char second[] = "{\"mode\":\"FLIGHT\"}\n";
    module.writeStatusFile(second, sizeof second - 1);
    EXPECT(within(1000, [&] { return fileText(paths.statusFile.c_str()) == second; }));
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    // An edited [Live] Serial and companion ini are seen within their cadence.
    writeFileText(paths.settingsFile.c_str(), "[Live]\r\nSerial=6\r\n");
    EXPECT(within(1500, [&] { return module.readLiveSerial() == 6; }));
    writeFileText(paths.helmInputIni.c_str(), "[Driving]\r\nModeAtLaunch=2\r\n[Live]\r\nSerial=10\r\nMode=2\r\n");
    EXPECT(within(2500, [&] { return module.readCompanionIni(&launch, &serial, &mode) == 1 && serial == 10; }));
    EXPECT(mode == 2);
    // A log deleted while open is made anew after the thread's check.
    module.log("before");
    DeleteFileA(paths.logFile.c_str());
    EXPECT(within(2500, [&] {
        module.log("after");
        return fileText(paths.logFile.c_str()).find("] after") != std::string::npos;
    }));
    std::printf("file thread checked\n");
    return check_program::verdict();
}

const check_program::Command kCommands[] = {
    {"log", logLines},
    {"log-null", logNull},
    {"log-threads", logThreads},
    {"status", writeStatus},
    {"status-held", writeStatusWhileHeld},
    {"paths", printPaths},
    {"settings", readSettings},
    {"live-serial", readLiveSerial},
    {"image-info", imageInfo},
    {"memory-reserved-tail", memoryReservedTail},
    {"memory-no-access", memoryNoAccess},
    {"memory-guard", memoryGuard},
    {"memory-protections", memoryProtections},
    {"memory-bounds", memoryBounds},
    {"call-member", callMember},
    {"clock", clockCheck},
    {"services", servicesCheck},
    {"pad-relay-mode", padRelayMode},
    {"companion-ini", companionIni},
    {"companion-exports", companionExports},
    {"sound-bank", soundBank},
    {"file-thread", fileThread},
};

}  // namespace

// Prepares the platform layer and then hands over to the command named on the command line. The
// set-up takes the program's own module handle, and the table is filled only after it.
int main(int argc, char** argv) {
    // Without buffering, everything printed before a crash still reaches the driver.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    win32AttachSetup(GetModuleHandleA(nullptr));
    fillWin32PlatformServices(&gServices);
    return check_program::runCommand("platform_checks.exe", kCommands, argc, argv);
}
