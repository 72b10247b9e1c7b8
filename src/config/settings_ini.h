// The generated Skyvette.ini: every section and key in catalogue order with
// its default value, its range or words, and one line saying what it does.
// Written so that the unedited file loads with 0 invalid and 0 defaulted
// values: keys whose default follows another key, and the nozzle rotations,
// are written with an empty value, which keeps the default without a count.
#pragma once

#include <cstdint>

struct SettingDef;
struct TextBuilder;

// The whole file must fit the reader's 49,151 bytes, or its end would be cut.
constexpr uint32_t kSettingsIniMaxBytes = 49151;

// Writes the file into `out` (CR LF line ends). False when `out` was too
// small and the text was cut.
bool writeDefaultSettingsIni(TextBuilder& out);

// The fewest decimals (0 ... 6) that read back as exactly `value`.
void appendShortestReal(TextBuilder& text, float value);

// A key's default as the generated file writes it ("on", "12", "0, 0.1, -0.3",
// "PANEL"); nothing for a key whose default follows another key, or Nozzles.
void appendSettingDefault(TextBuilder& out, const SettingDef& def);
