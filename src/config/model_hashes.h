// The list of supported car models: [Model] Name and up to three names from
// [Model] ExtraNames, each with its model hash. Rebuilt after the natives are
// resolved and after every settings load once they are; the tick compares
// the player's car model with settings.modelHashes.
#pragma once

#include <cstdint>

struct Settings;

// Returns the model hash of `name` (the plug-in passes a GET_HASH_KEY
// caller); returns 0 when the native cannot be called.
using ModelHashFunction = uint32_t (*)(void* context, const char* name);

// Rebuilds settings.modelHashes from settings.model. A null `hashOfName`
// gives every name the hash 0. With [Debug] Log on, logs one line per name
// ("Model skyvette hash=0A1B2C3D") through `log` (may be null).
void buildModelHashList(Settings& settings, ModelHashFunction hashOfName, void* context,
                        void (*log)(const char* text));
