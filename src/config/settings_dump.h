// The settings dump: every setting as "Section.Key=value", one line each, in
// catalogue order (the nozzles as T1 ... T10; their rotations are not
// dumped). Numbers use the real writer, so "nan", "inf" and "big" can appear.
#pragma once

struct SettingDef;
struct Settings;
struct TextBuilder;

void logSettingsDump(const Settings& settings, void (*log)(const char* text));

// One entry's value as the dump writes it (nothing for the Nozzles entry,
// whose ten values appendNozzleValue writes).
void appendSettingValue(TextBuilder& text, const SettingDef& def, const Settings& settings);
