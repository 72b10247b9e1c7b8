// The thirteen configurable keys of [Keys] in key-slot order (bit n of an
// input sample's keys is kConfigurableKeys[n]); the binding checks walk and
// log them in the same order.
#pragma once

#include <cstdint>

#include "config/settings.h"

inline constexpr int32_t Settings::KeysSettings::*kConfigurableKeys[] = {
    &Settings::KeysSettings::arm,        &Settings::KeysSettings::wingMode,
    &Settings::KeysSettings::button,     &Settings::KeysSettings::trick,
    &Settings::KeysSettings::steerLeft,  &Settings::KeysSettings::steerRight,
    &Settings::KeysSettings::throttle,   &Settings::KeysSettings::brake,
    &Settings::KeysSettings::leanForward, &Settings::KeysSettings::leanBack,
    &Settings::KeysSettings::hover,      &Settings::KeysSettings::acro,
    &Settings::KeysSettings::exit,
};

inline constexpr int kConfigurableKeyCount =
    static_cast<int>(sizeof(kConfigurableKeys) / sizeof(kConfigurableKeys[0]));
