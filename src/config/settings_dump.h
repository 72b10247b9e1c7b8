// The settings dump: every setting as "Section.Key=value", one line each, in
// catalogue order (the nozzles as T1 ... T10; their rotations are not
// dumped). Numbers use the real writer, so "nan", "inf" and "big" can appear.
#pragma once

struct Settings;

void logSettingsDump(const Settings& settings, void (*log)(const char* text));
