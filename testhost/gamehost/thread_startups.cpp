// Under Wine, a thread that is still starting up when its process ends (made
// by CreateThread, not yet through Wine's own start of it) is sent the kill
// signal before it can take one: the whole process then dies by SIGSEGV, or
// is killed, after its exit code was set, and a run whose steps all passed
// ends with -11 or -9. Windows has no such window. The plug-in's sound start
// makes threads one after the other in its first tenths of a second (its
// audio thread; under it the wave-out device's own, the last one only once
// the sound bank is loaded), just when a short run ends.
//
// So gamehost ends only once the threads of its process have settled: none
// is starting up, and none of the others (not gamehost's own script threads)
// has started for a while. A thread has started when the loader has told
// this module of it (the TLS callback's DLL_THREAD_ATTACH), which it does
// after that window; one that ends is taken off again (DLL_THREAD_DETACH).
// Waiting only for a moment when none is starting is not enough: the gap
// before the device's next thread is longer than that moment.
#include "gamehost/thread_startups.h"

#include <windows.h>
#include <tlhelp32.h>

namespace {

// Thread ids in a fixed table of slots, 0 in a free one: the loader's
// callback may not allocate.
template <unsigned Capacity>
struct ThreadIdSet {
    volatile LONG slots[Capacity];

    void add(DWORD id) {
        for (volatile LONG& slot : slots) {
            if (InterlockedCompareExchange(&slot, static_cast<LONG>(id), 0) == 0) return;
        }
    }
    void remove(DWORD id) {
        for (volatile LONG& slot : slots) {
            if (InterlockedCompareExchange(&slot, 0, static_cast<LONG>(id)) == static_cast<LONG>(id)) return;
        }
    }
    bool has(DWORD id) const {
        for (const volatile LONG& slot : slots) {
            if (static_cast<DWORD>(slot) == id) return true;
        }
        return false;
    }
};

ThreadIdSet<512> gStarted;  // the threads that have started and not ended
ThreadIdSet<8> gOwn;        // gamehost's own script threads
volatile LONG gOthersStarted = 0;
volatile LONG gLastOtherStartMs = 0;  // GetTickCount() when the last of the others started

void NTAPI onThread(PVOID, DWORD reason, PVOID) {
    const DWORD id = GetCurrentThreadId();
    if (reason == DLL_THREAD_ATTACH) {
        gStarted.add(id);
        if (!gOwn.has(id)) {
            InterlockedExchange(&gLastOtherStartMs, static_cast<LONG>(GetTickCount()));
            InterlockedExchange(&gOthersStarted, 1);
        }
    } else if (reason == DLL_THREAD_DETACH) {
        gStarted.remove(id);
    }
}

// How many other threads of this process have not started yet; 0 when they
// cannot be listed.
unsigned startingThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    unsigned starting = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self && !gStarted.has(entry.th32ThreadID)) {
            ++starting;
        }
    }
    CloseHandle(snapshot);
    return starting;
}

// [ms] between two looks at the threads.
constexpr DWORD kLookEveryMs = 2;

}  // namespace

// Called by the loader for every thread that starts or ends in the process.
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK gGamehostThreadCallback = onThread;

void markOwnThread(unsigned long id) { gOwn.add(id); }

void unmarkOwnThread(unsigned long id) { gOwn.remove(id); }

unsigned awaitSettledThreads(unsigned quietMs, unsigned limitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const unsigned starting = startingThreads();
        const DWORD now = GetTickCount();
        const bool quiet = !gOthersStarted || now - static_cast<DWORD>(gLastOtherStartMs) >= quietMs;
        if (starting == 0 && quiet) return 0;
        if (now - start >= limitMs) return starting > 0 ? starting : 1;
        Sleep(kLookEveryMs);
    }
}
