/*
 * Fills the services table with this layer's direct functions, which do their file work on the
 * calling thread. fillWin32FileServices puts the file thread's versions into some of the same
 * slots, so it has to run after this.
 */
#include "win32_platform.h"

#include "host/platform_services.h"

void fillWin32PlatformServices(PlatformServices* services) {
    services->nowMs = win32NowMs;
    services->log = win32Log;
    services->writeStatusFile = win32WriteStatusFile;
    services->readSettingsFile = win32ReadSettingsFile;
    services->readLiveSerial = win32ReadLiveSerial;
    fillWin32InputServices(services);
    fillWin32CompanionServices(services);
    services->startAudio = win32StartAudio;
    services->readMemory = win32ReadMemory;
    services->writeMemory = win32WriteMemory;
    services->callMember = win32CallMember;
    services->getGameImageInfo = win32GetGameImageInfo;
    services->logLinesLost = win32LogLinesLost;
    services->localDateTime = win32LocalDateTime;
}
