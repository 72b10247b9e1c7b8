// The file thread: the status file's writes and replaces, [Live] Serial,
// the companions' files and the log's identity check, off the game's script
// thread (host/file_worker.h). It polls every kFileWorkerPassMs with Sleep,
// so that the script thread's hand-off is a copy and an exchange, no
// system call.
#include <atomic>

#include "host/file_worker.h"
#include "host/platform_services.h"
#include "win32_platform.h"

namespace {

FileWorker gWorker;
std::atomic<int32_t> gStarted{0};  // 0 not tried, 1 running, -1 could not start

DWORD WINAPI runFileWorker(LPVOID) {
    for (;;) {
        fileWorkerPass(gWorker, win32NowMs());
        Sleep(kFileWorkerPassMs);
    }
}

// The thread never stops, so the module that holds its code is pinned first
// (as for the poller); no pin, no thread.
bool pinThisModule() {
    HMODULE self = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCSTR>(&runFileWorker), &self) != 0;
}

int32_t handStatus(const char* bytes, uint32_t length) {
    return handStatusFile(gWorker, bytes, length, win32NowMs());
}
int32_t liveSerial() { return workerLiveSerial(gWorker); }

// The settings file is read on the script thread (at a load, a reload, or
// while a reload waits for it): [Live] Serial is read with it, so that the
// serial the reload goes by is the one of the file it read, not the file
// thread's reading from before.
int32_t settingsFileWithSerial(char* buffer, int32_t capacity) {
    const int32_t count = win32ReadSettingsFile(buffer, capacity);
    if (count >= 0) takeFreshLiveSerial(gWorker, win32ReadLiveSerial());
    return count;
}
int32_t companionIni(int32_t* modeAtLaunch, int32_t* serial, int32_t* mode) {
    return workerCompanionIni(gWorker, modeAtLaunch, serial, mode);
}
int32_t padRelayMode(int32_t* mode) { return workerPadRelayMode(gWorker, mode); }

bool startFileWorker() {
    int32_t untried = 0;
    if (!gStarted.compare_exchange_strong(untried, -1)) return gStarted.load() == 1;
    const FileWorkerJobs jobs{win32WriteStatusFile, win32ReadLiveSerial, win32ReadCompanionIni,
                              win32ReadPadRelayMode, win32CheckLogPath};
    initFileWorker(gWorker, jobs, win32NowMs());
    if (!pinThisModule()) return false;
    HANDLE thread = CreateThread(nullptr, 64 * 1024, runFileWorker, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    win32CheckLogPathAsideFromNow();
    gStarted.store(1);
    return true;
}

}  // namespace

void fillWin32FileServices(PlatformServices* services) {
    // Without the thread the slots do the file work themselves, as they did.
    if (!startFileWorker()) return;
    services->writeStatusFile = handStatus;
    services->readLiveSerial = liveSerial;
    services->readSettingsFile = settingsFileWithSerial;
    services->readCompanionIni = companionIni;
    services->readPadRelayMode = padRelayMode;
}
