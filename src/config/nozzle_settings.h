// The [Nozzles] keys: T1 ... T10 (position, direction and type of each
// nozzle) and T1Rot ... T10Rot (an explicit effect rotation).
#pragma once

#include "config/settings.h"

struct SettingsReader;
struct TextBuilder;

// Resets the ten nozzles to their defaults, then reads T1 ... T10 and
// T1Rot ... T10Rot. A missing key counts as defaulted, an empty value changes
// nothing, an unusable one keeps the default and counts as invalid.
void readNozzleSettings(SettingsReader& reader, Nozzle (&nozzles)[kNozzleCount]);

// "Tn" or "TnRot" for nozzle index 0 ... 9.
void appendNozzleKey(TextBuilder& text, int index, bool rotation);

// "x,y,z,dx,dy,dz,type": 3 decimals, the type word ("?" when out of range).
void appendNozzleValue(TextBuilder& text, const Nozzle& nozzle);
