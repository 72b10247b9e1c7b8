// The 26 commands other modules send through SV_Command: their names, the
// refusal of anything else, and the part of each command's effect that
// touches only the settings and the API overrides. What a command does to a
// running car session (arming, the session's wing mode, Kids Drive, the
// hint) is carried out by the tick that runs it.
#pragma once

#include <cstdint>

struct ApiOverrides;
struct Settings;

enum ApiCommand : int32_t {
    kApiNone = 0,  // not a command
    kApiArmOn = 1,
    kApiArmOff,
    kApiArmToggle,
    kApiWingAuto,
    kApiWingDown,
    kApiWingBrake,
    kApiWingStow,
    kApiWingNext,
    kApiBlastOn,
    kApiBlastOff,
    kApiBlastToggle,
    kApiHudOn,
    kApiHudOff,
    kApiHudToggle,
    kApiDownforceNormal,
    kApiDownforceCrazy,
    kApiDownforceToggle,
    kApiHintShow,
    kApiKidsOn,
    kApiKidsOff,
    kApiWaterAuto,
    kApiWaterButton,
    kApiWaterOff,
    kApiStickOn,
    kApiStickOff,
    kApiStickToggle,
};
constexpr int32_t kApiCommandCount = 26;
constexpr uint32_t kApiCommandMaxChars = 32;  // a longer text is refused unread

// The command a text names exactly (case-sensitive); kApiNone for a null
// text, one of more than 32 characters, or any other text.
ApiCommand findApiCommand(const char* text);

// "arm:on" ... "stick:toggle"; "" outside 1 ... 26.
const char* apiCommandName(int32_t command);

// The settings half of a command: sets the override and its setting.
// `sessionWingMode` is the open session's wing mode, or -1 without a
// session ("wing:next" steps from it). Returns the wing mode a wing command
// chose (the session takes it too), else -1. Blast, arming with a session,
// the hint and Kids Drive need the tick and are not done here.
int32_t applyApiCommandSettings(ApiCommand command, Settings& settings, ApiOverrides& overrides,
                                bool sessionOpen, int32_t sessionWingMode);
