// The Settings record: one field per key of Skyvette.ini, plus the nozzle
// table and the model hash list built from [Model].
//
// Fields are generated from the catalogue (settings_catalogue.def), so the
// record, its defaults and the reader can never disagree. A key `[Section]
// Key` is the field `settings.section.key` (lowerCamelCase; a trailing
// underscore where the name is a C++ keyword: `settings.catch_.auto_`).
// Booleans are bool, integers int32_t, reals float, vectors Vec3, keywords
// int32_t word indexes, texts char[maximum length + 1].
//
// A default-initialised record holds every default, so `Settings settings;`
// is what a load of an absent file gives (the model hash list stays empty
// until it is built).
//
// Controllers read this record and never write it; only the settings load
// (config/settings_load.h) and the API commands change it.
#pragma once

#include <cstdint>

#include "base/vec3.h"

// ---- Keyword word lists: a keyword field holds the index of its word. ----

enum HudStyle : int32_t { kHudStyleText = 0, kHudStylePanel = 1 };
inline constexpr const char* kHudStyleWords[] = {"TEXT", "PANEL"};

enum DownforceMode : int32_t { kDownforceNormal = 0, kDownforceCrazy = 1 };
inline constexpr const char* kDownforceModeWords[] = {"NORMAL", "CRAZY"};

enum SpinMode : int32_t { kSpinTurn = 0, kSpinSlide = 1, kSpinShow = 2 };
inline constexpr const char* kSpinModeWords[] = {"TURN", "SLIDE", "SHOW"};

// ---- Nozzles ----

constexpr int kNozzleCount = 10;

enum NozzleType : int32_t { kNozzleBoost = 0, kNozzleLift = 1, kNozzleLateral = 2 };
inline constexpr const char* kNozzleTypeWords[] = {"boost", "lift", "lateral"};

struct Nozzle {
    Vec3 position;     // [m] car frame (x right, y forward, z up)
    Vec3 direction;    // unit vector, car frame: where the exhaust points
    int32_t type;      // NozzleType
    bool hasRotation;  // [Nozzles] TnRot gave an explicit effect rotation
    Vec3 rotationDeg;  // [deg] effect rotation x, y, z; used only with hasRotation
};

// The ten nozzles T1 ... T10 as the car ships them.
#define SV_DEFAULT_NOZZLE(px, py, pz, dx, dy, dz, type) \
    Nozzle{{px, py, pz}, {dx, dy, dz}, type, false, {0.0f, 0.0f, 0.0f}}
#define SV_DEFAULT_NOZZLES                                                         \
    SV_DEFAULT_NOZZLE(-0.355f, -2.1404f, -0.016f, 0.0f, -1.0f, 0.0f, kNozzleBoost),    \
    SV_DEFAULT_NOZZLE(-0.118f, -2.1405f, -0.0161f, 0.0f, -1.0f, 0.0f, kNozzleBoost),   \
    SV_DEFAULT_NOZZLE(0.118f, -2.1405f, -0.0161f, 0.0f, -1.0f, 0.0f, kNozzleBoost),    \
    SV_DEFAULT_NOZZLE(0.355f, -2.1404f, -0.016f, 0.0f, -1.0f, 0.0f, kNozzleBoost),     \
    SV_DEFAULT_NOZZLE(-0.8f, 0.9f, -0.481f, 0.0f, 0.0f, -1.0f, kNozzleLift),           \
    SV_DEFAULT_NOZZLE(0.8f, 0.9f, -0.481f, 0.0f, 0.0f, -1.0f, kNozzleLift),            \
    SV_DEFAULT_NOZZLE(-0.75f, -1.92f, -0.4242f, 0.0f, 0.0f, -1.0f, kNozzleLift),       \
    SV_DEFAULT_NOZZLE(0.75f, -1.92f, -0.4242f, 0.0f, 0.0f, -1.0f, kNozzleLift),        \
    SV_DEFAULT_NOZZLE(-0.9311f, 0.9198f, 0.11f, -1.0f, 0.0f, 0.0f, kNozzleLateral),    \
    SV_DEFAULT_NOZZLE(0.9311f, 0.9198f, 0.11f, 1.0f, 0.0f, 0.0f, kNozzleLateral)

inline constexpr Nozzle kDefaultNozzles[kNozzleCount] = {SV_DEFAULT_NOZZLES};

// ---- Supported car models ----

constexpr int kModelNameMax = 4;        // [Model] Name plus up to three extra names
constexpr int kModelNameCapacity = 32;  // 31 characters and the terminator

// Rebuilt after the natives are resolved and after every settings load
// (config/model_hashes.h); the tick compares the player's car with it.
struct ModelHashList {
    int32_t count = 0;                                // names in use, 0 ... 4
    char names[kModelNameMax][kModelNameCapacity] = {};
    uint32_t hashes[kModelNameMax] = {};              // model hash per name, 0 when unknown
};

// ---- Defaults as named constants (settings_defaults::section_key) ----

namespace settings_defaults {
#define SV_SECTION_BEGIN(S, s)
#define SV_SECTION_END(S, s)
#define SV_BOOL(S, s, K, k, def, desc) constexpr bool s##_##k = def;
#define SV_INT(S, s, K, k, def, lo, hi, desc) constexpr int32_t s##_##k = def;
#define SV_REAL(S, s, K, k, def, lo, hi, desc) constexpr float s##_##k = def;
#define SV_TEXT(S, s, K, k, maxLength, def, desc) constexpr const char* s##_##k = def;
#define SV_VEC(S, s, K, k, x, y, z, lo, hi, desc) constexpr Vec3 s##_##k = {x, y, z};
#define SV_KEYWORD(S, s, K, k, words, def, desc) constexpr int32_t s##_##k = def;
#define SV_BOOL_FROM(S, s, K, k, fromSection, fromKey, desc)
#define SV_REAL_FROM(S, s, K, k, lo, hi, fromSection, fromKey, desc)
#define SV_NOZZLES(S, s, desc, rotationDesc)
#include "config/settings_catalogue.def"
#include "config/settings_catalogue_end.h"

// A derived default is the source key's default (the source may come later
// in the catalogue, so these follow every plain default).
#define SV_SECTION_BEGIN(S, s)
#define SV_SECTION_END(S, s)
#define SV_BOOL(S, s, K, k, def, desc)
#define SV_INT(S, s, K, k, def, lo, hi, desc)
#define SV_REAL(S, s, K, k, def, lo, hi, desc)
#define SV_TEXT(S, s, K, k, maxLength, def, desc)
#define SV_VEC(S, s, K, k, x, y, z, lo, hi, desc)
#define SV_KEYWORD(S, s, K, k, words, def, desc)
#define SV_BOOL_FROM(S, s, K, k, fromSection, fromKey, desc) \
    constexpr bool s##_##k = fromSection##_##fromKey;
#define SV_REAL_FROM(S, s, K, k, lo, hi, fromSection, fromKey, desc) \
    constexpr float s##_##k = fromSection##_##fromKey;
#define SV_NOZZLES(S, s, desc, rotationDesc)
#include "config/settings_catalogue.def"
#include "config/settings_catalogue_end.h"
}  // namespace settings_defaults

// ---- The record ----

struct Settings {
#define SV_SECTION_BEGIN(S, s) struct S##Settings {
#define SV_SECTION_END(S, s) } s;
#define SV_BOOL(S, s, K, k, def, desc) bool k = settings_defaults::s##_##k;
#define SV_INT(S, s, K, k, def, lo, hi, desc) int32_t k = settings_defaults::s##_##k;
#define SV_REAL(S, s, K, k, def, lo, hi, desc) float k = settings_defaults::s##_##k;
#define SV_TEXT(S, s, K, k, maxLength, def, desc) char k[(maxLength) + 1] = def;
#define SV_VEC(S, s, K, k, x, y, z, lo, hi, desc) Vec3 k = settings_defaults::s##_##k;
#define SV_KEYWORD(S, s, K, k, words, def, desc) int32_t k = settings_defaults::s##_##k;
#define SV_BOOL_FROM(S, s, K, k, fromSection, fromKey, desc) bool k = settings_defaults::s##_##k;
#define SV_REAL_FROM(S, s, K, k, lo, hi, fromSection, fromKey, desc) \
    float k = settings_defaults::s##_##k;
#define SV_NOZZLES(S, s, desc, rotationDesc) Nozzle s[kNozzleCount] = {SV_DEFAULT_NOZZLES};
#include "config/settings_catalogue.def"
#include "config/settings_catalogue_end.h"

    ModelHashList modelHashes;  // supported car models, see config/model_hashes.h
};
