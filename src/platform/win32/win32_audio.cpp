// The audio thread's platform on Windows: winmm's wave-out entry points found
// among the loaded modules or loaded at run time, the performance counter,
// Sleep, the foreground window, VirtualAlloc for the sample memory, a thread
// at raised priority with denormals flushed, and the module pinned in memory.
#include <windows.h>
#include <mmsystem.h>

#include <float.h>

#include <cstddef>

#include "host/platform_services.h"
#include "sound/audio_thread.h"
#include "win32_platform.h"

#include <xmmintrin.h>
#include "win32_sound_files.h"

// WaveHeader pointers are cast straight to WAVEHDR for winmm, so size and field offsets must
// agree; a mismatch stops the build instead of corrupting headers at run time.
static_assert(sizeof(WaveHeader) == sizeof(WAVEHDR), "the core's header is the system's");
static_assert(offsetof(WaveHeader, flags) == offsetof(WAVEHDR, dwFlags), "flags where the device sets them");
static_assert(offsetof(WaveHeader, next) == offsetof(WAVEHDR, lpNext), "the system's layout");
static_assert(kWaveHeaderDone == WHDR_DONE && kWaveHeaderPrepared == WHDR_PREPARED, "the system's flag bits");
// waveOpen passes these flags on untranslated, so the values must be identical.
static_assert(kWaveOpenQuery == WAVE_FORMAT_QUERY && kWaveOpenDirect == WAVE_FORMAT_DIRECT, "the system's open flags");

namespace {

using WaveOutOpenFn = MMRESULT(WINAPI*)(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
using WaveOutHeaderFn = MMRESULT(WINAPI*)(HWAVEOUT, LPWAVEHDR, UINT);
using WaveOutHandleFn = MMRESULT(WINAPI*)(HWAVEOUT);
using WaveOutPositionFn = MMRESULT(WINAPI*)(HWAVEOUT, LPMMTIME, UINT);

struct WinmmEntryPoints {
    WaveOutOpenFn open;
    WaveOutHeaderFn prepare;
    WaveOutHeaderFn unprepare;
    WaveOutHeaderFn write;
    WaveOutHandleFn reset;
    WaveOutHandleFn close;
    WaveOutPositionFn position;
};
// Filled by findWaveOut, which must succeed before the wave functions below are called; of its
// entries, only position may then be null.
WinmmEntryPoints gWinmm;

// Opens a 16-bit stereo PCM output at the given rate. With kWaveOpenQuery it only asks whether the
// device takes that format: no handle is requested and *device is left alone. The result is
// winmm's own code, 0 for success.
uint32_t waveOpen(void** device, int32_t deviceId, uint32_t rate, uint32_t flags) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    // A frame is 2 channels of 2 bytes, so 4 bytes; a rate of 48000 gives 192000 bytes per second.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    HWAVEOUT handle = nullptr;
    // A negative id lets Windows choose the output device through the wave mapper.
    const UINT id = deviceId < 0 ? WAVE_MAPPER : static_cast<UINT>(deviceId);
    // With CALLBACK_NULL winmm signals nothing when a buffer ends; the done flag in its header is
    // what shows it.
    const MMRESULT result =
        gWinmm.open((flags & kWaveOpenQuery) ? nullptr : &handle, id, &format, 0, 0, CALLBACK_NULL | flags);
    if (!(flags & kWaveOpenQuery)) *device = handle;
    return result;
}
uint32_t wavePrepare(void* device, WaveHeader* header) {
    return gWinmm.prepare(static_cast<HWAVEOUT>(device), reinterpret_cast<WAVEHDR*>(header), sizeof(WAVEHDR));
}
uint32_t waveUnprepare(void* device, WaveHeader* header) {
    return gWinmm.unprepare(static_cast<HWAVEOUT>(device), reinterpret_cast<WAVEHDR*>(header), sizeof(WAVEHDR));
}
uint32_t waveWrite(void* device, WaveHeader* header) {
    return gWinmm.write(static_cast<HWAVEOUT>(device), reinterpret_cast<WAVEHDR*>(header), sizeof(WAVEHDR));
}
uint32_t waveReset(void* device) { return gWinmm.reset(static_cast<HWAVEOUT>(device)); }
uint32_t waveClose(void* device) { return gWinmm.close(static_cast<HWAVEOUT>(device)); }
uint32_t wavePosition(void* device, uint32_t* frames) {
    MMTIME time = {};
    time.wType = TIME_SAMPLES;
    const MMRESULT result = gWinmm.position(static_cast<HWAVEOUT>(device), &time, sizeof time);
    // A device that cannot count in samples may answer in another unit and change wType to say so.
    // The union then holds no frame count, so this is reported as a failure and *frames stays
    // unwritten.
    if (result != MMSYSERR_NOERROR || time.wType != TIME_SAMPLES) return 1;
    *frames = time.u.sample;
    return 0;
}

template <typename Function>
Function winmmExport(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Returns 1 and writes *api only when the six required exports are found. The library reference is
// never released here, so the stored pointers are not left dangling by this code.
int32_t findWaveOut(WaveOutApi* api) {
    HMODULE winmm = GetModuleHandleA("winmm.dll");
    if (winmm == nullptr) winmm = LoadLibraryA("winmm.dll");
    if (winmm == nullptr) return 0;
    gWinmm.open = winmmExport<WaveOutOpenFn>(winmm, "waveOutOpen");
    gWinmm.prepare = winmmExport<WaveOutHeaderFn>(winmm, "waveOutPrepareHeader");
    gWinmm.unprepare = winmmExport<WaveOutHeaderFn>(winmm, "waveOutUnprepareHeader");
    gWinmm.write = winmmExport<WaveOutHeaderFn>(winmm, "waveOutWrite");
    gWinmm.reset = winmmExport<WaveOutHandleFn>(winmm, "waveOutReset");
    gWinmm.close = winmmExport<WaveOutHandleFn>(winmm, "waveOutClose");
    gWinmm.position = winmmExport<WaveOutPositionFn>(winmm, "waveOutGetPosition");
    // The position export is left out of this check: without it the table carries a null position,
    // which callers must test for.
    if (!gWinmm.open || !gWinmm.prepare || !gWinmm.unprepare || !gWinmm.write || !gWinmm.reset || !gWinmm.close) {
        return 0;
    }
    *api = WaveOutApi{waveOpen, wavePrepare, waveUnprepare, waveWrite, waveReset, waveClose,
                      gWinmm.position ? wavePosition : nullptr};
    return 1;
}

int32_t pinModule() {
    HMODULE module = nullptr;
    // The module holding this very function, pinned so the audio thread's code stays mapped.
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(&pinModule)), &module)
               ? 1
               : 0;
}

struct AudioThreadStart {
    AudioThreadEntry entry;
    void* argument;
};
// Static because the new thread may read it after startThread has returned. There is one record,
// so a start must not overlap another whose thread has yet to read it.
AudioThreadStart gAudioThreadStart;

DWORD WINAPI runAudioThread(LPVOID parameter) {
    const AudioThreadStart* start = static_cast<const AudioThreadStart*>(parameter);
    start->entry(start->argument);
    return 0;
}

int32_t startThread(AudioThreadEntry entry, void* argument) {
    gAudioThreadStart = AudioThreadStart{entry, argument};
    // The flag makes 256 KiB the reserved stack size; without it the figure would be the amount
    // committed up front.
    HANDLE thread = CreateThread(nullptr, 256 * 1024, runAudioThread, &gAudioThreadStart,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return 0;
    // This gives up the handle only; the thread runs on.
    CloseHandle(thread);
    return 1;
}

// MXCSR: results too small to be normal become zero (flush to zero), and so
// do such inputs (denormals are zero). The module's floating point runs on
// the SSE unit, so this is all the mixer needs.
constexpr unsigned kFlushToZero = 0x8000;
constexpr unsigned kDenormalsAreZero = 0x0040;

// Must run on the audio thread itself: both the priority call and MXCSR act on the calling thread
// alone. The bits are OR-ed in, so the rounding mode and exception masks stay as they were.
void prepareThread(int32_t priority) {
    SetThreadPriority(GetCurrentThread(), priority);
    _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
}

// Microseconds from the performance counter, or from GetTickCount, with its coarser steps, when
// the counter is unavailable.
uint64_t nowUs() {
    static LARGE_INTEGER frequency = {};
    // The frequency is fixed while Windows runs, so it is asked for once; -1 remembers a failure
    // and keeps later calls on the fallback.
    if (frequency.QuadPart == 0 && !QueryPerformanceFrequency(&frequency)) frequency.QuadPart = -1;
    LARGE_INTEGER counter;
    // Widened before multiplying, because milliseconds times 1000 would overflow 32 bits after
    // about 71 minutes.
    if (frequency.QuadPart <= 0 || !QueryPerformanceCounter(&counter)) return uint64_t{GetTickCount()} * 1000u;
    // Whole seconds and the remainder are scaled apart, so the full counter is never multiplied by
    // a million and cannot overflow that way. At 10000000 ticks per second, 25000000 ticks give
    // 2000000 plus 500000, or 2500000 us.
    return static_cast<uint64_t>(counter.QuadPart / frequency.QuadPart) * 1000000u +
           static_cast<uint64_t>(counter.QuadPart % frequency.QuadPart) * 1000000u /
               static_cast<uint64_t>(frequency.QuadPart);
}

void sleepMs(uint32_t milliseconds) { Sleep(milliseconds); }

int32_t gameInForeground() {
    HWND window = GetForegroundWindow();
    // Windows can have no foreground window for a moment, as when focus changes; that counts as
    // not in front.
    if (window == nullptr) return 0;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() ? 1 : 0;
}

void* commitMemory(uint32_t bytes) { return win32CommitSampleMemory(bytes); }

}  // namespace

AudioPlatform win32AudioPlatform() {
    AudioPlatform platform = {};
    platform.pinModule = pinModule;
    platform.startThread = startThread;
    platform.prepareThread = prepareThread;
    platform.findWaveOut = findWaveOut;
    platform.nowUs = nowUs;
    platform.sleepMs = sleepMs;
    platform.gameInForeground = gameInForeground;
    platform.commitMemory = commitMemory;
    platform.log = win32Log;
    ModulePaths& paths = win32ModulePaths();
    // Must come before the next line, which takes a pointer into the composed text. The text lives
    // in the module-wide path record, so the pointer outlasts this function.
    composeSoundFolderPath(paths);
    platform.soundFolder = paths.soundFolder.c_str();
    return platform;
}

// Does nothing without the shared block; any non-zero switchPlatform counts as true.
void win32StartAudio(AudioShared* shared, int32_t switchPlatform) {
    if (shared == nullptr) return;
    startAudio(*shared, switchPlatform != 0, win32AudioPlatform(), win32SoundFileAccess());
}
