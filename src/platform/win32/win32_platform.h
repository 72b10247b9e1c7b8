// The Win32 platform layer: the only code that includes windows.h. It fills
// the platform services table and the script hook access for the portable
// core, and is linked into Skyvette.asi and the Windows test programs.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host/file_ops.h"
#include "host/host_binding.h"
#include "host/module_paths.h"
#include "win32_file_ops.h"

struct PlatformServices;

// Attach-time set-up: composes the module paths from `module`'s file name,
// reads the clock's frequency and attach-time counter, and prepares the log.
void win32AttachSetup(HMODULE module);

// Pins `module` in the process: a later FreeLibrary leaves it mapped.
bool win32PinModule(HMODULE module);

// The paths composed by win32AttachSetup.
ModulePaths& win32ModulePaths();

// Fills the slots this layer serves now: 0-12, 14-18 and 21. Slot 13 stays empty.
void fillWin32PlatformServices(PlatformServices* services);

// The input sampler's device (GetAsyncKeyState, the foreground window, the
// pad probe's module lookups, CreateThread, Sleep) and slots 5-7 on it.
struct InputDevice;
const InputDevice& win32InputDevice();
void fillWin32InputServices(PlatformServices* services);

// The audio thread's platform (winmm found or loaded at run time, the
// performance counter, Sleep, the foreground window, VirtualAlloc, a pinned
// module) and slot 14, which starts the sound engine on it.
struct AudioPlatform;
struct AudioShared;
AudioPlatform win32AudioPlatform();
void win32StartAudio(AudioShared* shared, int32_t switchPlatform);

// Slot 0 and slot 1, which the attach road needs before the table exists.
uint32_t win32NowMs();
void win32Log(const char* text);
// Slot 21: log lines lost since the attach.
uint32_t win32LogLinesLost();
// Slot 22: the local date and time (GetLocalTime).
struct LocalDateTime;
int32_t win32LocalDateTime(LocalDateTime* out);

// The services behind slots 2-4 and 15-18 (see platform_services.h).
int32_t win32WriteStatusFile(const char* bytes, uint32_t length);
int32_t win32ReadSettingsFile(char* buffer, int32_t capacity);
int32_t win32ReadLiveSerial();
int32_t win32ReadMemory(uintptr_t address, void* destination, uint32_t length);
int32_t win32WriteMemory(uintptr_t address, const void* source, uint32_t length);
uint32_t win32CallMember(uintptr_t function, uintptr_t object, uint32_t first, uint32_t second);
void win32GetGameImageInfo(uint32_t* timeStamp, uint32_t* imageSize);

// The companion modules and files, slots 8-12 (win32_companions.cpp). The
// menu query reads slot 19 of the table it was filled into.
struct MenuState;
struct OverlayFrame;
void fillWin32CompanionServices(PlatformServices* services);
// Ends the loader notifications that the companion lookups rely on (before
// the module is unmapped).
void win32StopModuleWatch();
int32_t win32ReadCompanionIni(int32_t* modeAtLaunch, int32_t* serial, int32_t* mode);
int32_t win32GetInputPromptState();
int32_t win32SetOverlay(const OverlayFrame* frame);
int32_t win32ReadPadRelayMode(int32_t* mode);
MenuState* win32QueryMenuState(MenuState* out);


// GetModuleHandle and GetProcAddress on "ScriptHook.dll", thiscall member
// calls, and the replacement entries 0, 3 and 4 of the thread's table.
const ScriptHookAccess& win32ScriptHookAccess();

// The log sink, the tick, the start-up and its state word for both roads.
HostTargets win32HostTargets();
