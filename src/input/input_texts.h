// Texts and names of the input subsystem, declared once.
#pragma once

#include <cstdint>

// Log lines.
inline constexpr const char kPollerStartedLine[] =
    "Input poller thread started (samples keys and XInput; never calls natives)";
inline constexpr const char kPollerNotStartedLine[] =
    "Input poller thread could not be started; keys and pad are sampled once per frame";

// The pad probe: the modules tried, in order, and the two reader exports.
inline constexpr const char* kPadModuleNames[] = {"xinput1_3.dll", "xinput1_4.dll", "xinput9_1_0.dll"};
inline constexpr const char kSwitchReaderExport[] = "SwitchGetRawState";
inline constexpr const char kXInputReaderExport[] = "XInputGetState";
inline constexpr const char kNoPadSource[] = "none";

// The reason a replay is aborted with while controls are gated.
inline constexpr const char kReplayAbortGated[] = "menu-open-or-unknown";
