// A wave-out driver double for the Wine tests: winmm.dll with the seven
// wave-out entry points the plug-in's audio thread calls. It plays nothing:
// a thread of its own hands each written buffer back (WHDR_DONE) once its
// frames would have played at the rate the device was opened at. A test
// makes it misbehave as real drivers do, through TestCompanionSet (gamehost's
// set:winmm.dll,KEY=VALUE):
//   refuse=1   every waveOutWrite fails
//   hold=1     written buffers are never handed back
//   block=MS   the next waveOutWrite blocks MS ms inside the driver, then
//              goes on as usual
// TestCompanionReport (report:winmm.dll) prints what it saw.
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxQueued = 64;

CRITICAL_SECTION gLock;
volatile LONG gRefuse = 0;
volatile LONG gHold = 0;
volatile LONG gBlockMs = 0;

// Counters for the report.
volatile LONG gOpens = 0;
volatile LONG gCloses = 0;
volatile LONG gWrites = 0;      // accepted
volatile LONG gRefused = 0;
volatile LONG gBlocked = 0;     // writes that blocked
volatile LONG gReturned = 0;    // buffers handed back
volatile LONG gWritesAfterBlock = 0;

// The one device: its rate, the queue of written headers, when the head
// began to play.
bool gOpen = false;
DWORD gRate = 48000;
WAVEHDR* gQueue[kMaxQueued];
int gQueued = 0;
DWORD gHeadStartMs = 0;
DWORD gFramesPlayed = 0;
HANDLE gPlayer = nullptr;
HWAVEOUT const kDevice = reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(0x5A17));

void handBack(WAVEHDR* header) {
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    InterlockedIncrement(&gReturned);
}

void popHead() {
    for (int i = 1; i < gQueued; ++i) gQueue[i - 1] = gQueue[i];
    --gQueued;
}

// Hands back the head once its frames have played, then starts the next.
DWORD WINAPI play(LPVOID) {
    for (;;) {
        Sleep(2);
        EnterCriticalSection(&gLock);
        const DWORD now = GetTickCount();
        while (gQueued > 0 && !gHold) {
            WAVEHDR* head = gQueue[0];
            const DWORD frames = head->dwBufferLength / 4;
            const DWORD durationMs = frames * 1000 / (gRate ? gRate : 48000);
            if (now - gHeadStartMs < durationMs) break;
            gFramesPlayed += frames;
            gHeadStartMs += durationMs;
            popHead();
            handBack(head);
        }
        if (gQueued == 0 || gHold) gHeadStartMs = now;
        LeaveCriticalSection(&gLock);
    }
}

}  // namespace

extern "C" {

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT device, UINT, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR, DWORD flags) {
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels != 2 || format->wBitsPerSample != 16) {
        return WAVERR_BADFORMAT;
    }
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    EnterCriticalSection(&gLock);
    if (gOpen) {
        LeaveCriticalSection(&gLock);
        return MMSYSERR_ALLOCATED;
    }
    gOpen = true;
    gRate = format->nSamplesPerSec;
    gQueued = 0;
    gFramesPlayed = 0;
    gHeadStartMs = GetTickCount();
    if (!gPlayer) gPlayer = CreateThread(nullptr, 0, play, nullptr, 0, nullptr);
    LeaveCriticalSection(&gLock);
    InterlockedIncrement(&gOpens);
    if (device) *device = kDevice;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT, LPWAVEHDR header, UINT) {
    if (!header) return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT, LPWAVEHDR header, UINT) {
    if (!header) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT, LPWAVEHDR header, UINT) {
    if (!header || !(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    const LONG blockMs = InterlockedExchange(&gBlockMs, 0);
    if (blockMs > 0) {
        InterlockedIncrement(&gBlocked);
        Sleep(static_cast<DWORD>(blockMs));
    }
    if (gRefuse) {
        InterlockedIncrement(&gRefused);
        return MMSYSERR_ERROR;
    }
    EnterCriticalSection(&gLock);
    if (!gOpen || gQueued == kMaxQueued) {
        LeaveCriticalSection(&gLock);
        InterlockedIncrement(&gRefused);
        return MMSYSERR_ERROR;
    }
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (gQueued == 0) gHeadStartMs = GetTickCount();
    gQueue[gQueued++] = header;
    LeaveCriticalSection(&gLock);
    InterlockedIncrement(&gWrites);
    if (gBlocked > 0) InterlockedIncrement(&gWritesAfterBlock);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutReset(HWAVEOUT) {
    EnterCriticalSection(&gLock);
    for (int i = 0; i < gQueued; ++i) handBack(gQueue[i]);
    gQueued = 0;
    gFramesPlayed = 0;
    LeaveCriticalSection(&gLock);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutClose(HWAVEOUT) {
    EnterCriticalSection(&gLock);
    const bool playing = gQueued > 0;
    if (!playing) gOpen = false;
    LeaveCriticalSection(&gLock);
    if (playing) return WAVERR_STILLPLAYING;
    InterlockedIncrement(&gCloses);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutGetPosition(HWAVEOUT, LPMMTIME time, UINT) {
    if (!time) return MMSYSERR_INVALPARAM;
    EnterCriticalSection(&gLock);
    time->wType = TIME_SAMPLES;
    time->u.sample = gFramesPlayed;
    LeaveCriticalSection(&gLock);
    return MMSYSERR_NOERROR;
}

__declspec(dllexport) int TestCompanionSet(const char* key, int value) {
    if (std::strcmp(key, "refuse") == 0) return InterlockedExchange(&gRefuse, value != 0), 1;
    if (std::strcmp(key, "hold") == 0) return InterlockedExchange(&gHold, value != 0), 1;
    if (std::strcmp(key, "block") == 0) return InterlockedExchange(&gBlockMs, value), 1;
    return 0;
}

__declspec(dllexport) int TestCompanionReport(char* buffer, int capacity) {
    return std::snprintf(buffer, capacity,
                         "opens=%ld closes=%ld writes=%ld refused=%ld blocked=%ld returned=%ld writes-after-block=%ld",
                         gOpens, gCloses, gWrites, gRefused, gBlocked, gReturned, gWritesAfterBlock);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        InitializeCriticalSection(&gLock);
    }
    return TRUE;
}
