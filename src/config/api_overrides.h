// API overrides: values that commands from other modules set (the command
// API), kept for the life of the process and re-applied after every
// settings load, so a command outlives a reload of the file.
#pragma once

#include <cstdint>

struct Settings;

struct ApiOverrides {
    int32_t armedOnEnter = -1;  // [Rules] ArmedOnEnter: 0 or 1; -1 unset
    int32_t wingMode = -1;      // [Wing] StartMode: 0 ... 3; -1 unset
    int32_t blast = -1;         // [Blast] Enabled: 0 or 1; -1 unset
    int32_t hud = -1;           // [Hud] Show: 0 or 1; -1 unset
    int32_t water = -1;         // [Water] Rescue: 0 ... 2; -1 unset
    int32_t downforce = -1;     // [Downforce] Mode: DownforceMode; -1 unset
    int32_t stick = -1;         // [Downforce] SurfaceStick: 0 or 1; -1 unset
};

// Copies every set override into its setting (a value outside the key's
// range is clamped to it, as a value from the file would be).
void applyApiOverrides(const ApiOverrides& overrides, Settings& settings);
