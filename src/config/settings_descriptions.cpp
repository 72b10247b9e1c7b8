// The descriptions of the catalogue's keys, for the generated Skyvette.ini
// (config/settings_ini.h) and the tools. Only what writes an ini refers to
// this table, so the plug-in module does not link it.
#include "config/settings_catalogue.h"

const SettingDescription kSettingDescriptions[kSettingCount] = {
#define SV_SECTION_BEGIN(S, s)
#define SV_SECTION_END(S, s)
#define SV_BOOL(S, s, K, k, def, desc) {desc, nullptr},
#define SV_INT(S, s, K, k, def, lo, hi, desc) {desc, nullptr},
#define SV_REAL(S, s, K, k, def, lo, hi, desc) {desc, nullptr},
#define SV_TEXT(S, s, K, k, maxLength, def, desc) {desc, nullptr},
#define SV_VEC(S, s, K, k, x, y, z, lo, hi, desc) {desc, nullptr},
#define SV_KEYWORD(S, s, K, k, words, def, desc) {desc, nullptr},
#define SV_BOOL_FROM(S, s, K, k, fromSection, fromKey, desc) {desc, nullptr},
#define SV_REAL_FROM(S, s, K, k, lo, hi, fromSection, fromKey, desc) {desc, nullptr},
#define SV_NOZZLES(S, s, desc, rotationDesc) {desc, rotationDesc},
#include "config/settings_catalogue.def"
#include "config/settings_catalogue_end.h"
};
