// The one-time start-up of the process and the ready step of the first tick.
#pragma once

#include <cstdint>

#include "base/text.h"

struct MainContext;
struct NativeResolvers;

// The game build a main-module header stands for.
struct GameBuildClass {
    const char* name;        // "CE 1.2.0.59", "1.0.8.0" or "unknown build (natives-only mode)"
    int32_t switchPlatform;  // 1 for the Switch build's time stamp
};

// A header without "MZ" reads as time stamp and size 0: an unknown build.
GameBuildClass classifyGameBuild(uint32_t timeStamp, uint32_t imageSize);

// "game EXE timestamp=<T> image=<S> (<build>), pad=<pad source>".
void composeBuildDescription(TextBuilder& text, uint32_t timeStamp, uint32_t imageSize, const char* buildName,
                             const char* padDescription);

// Steps 1 to 7 of the one-time start-up: the services table, the build and
// pad classification, the build description, the banner and the first
// settings load. The caller owns the start-up state word.
void runStartup(MainContext& context);

// Resolves the natives and decides whether the plug-in runs or stays idle;
// sets the ready flag either way.
void runReadyStep(MainContext& context, const NativeResolvers& resolvers);
