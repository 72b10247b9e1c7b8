// Resolving the native tables through the script hook: by name first, then
// by hash, with one log line per missing entry (per entry with LogNatives
// on) and the summary lines. Every table is resolved at most once per
// process, on the script thread.
#pragma once

#include <cstdint>

struct NativeAccess;

// The hook's two look-ups; either answers null for an unknown native. The
// by-hash one may be absent from the hook, then only names are tried.
struct NativeResolvers {
    void* (*byName)(const char* name) = nullptr;
    void* (*byHash)(uint32_t hash) = nullptr;
};

// Receives one log line (the platform's log service); may be null.
using NativeLogSink = void (*)(const char* line);

// The main table, with its "feature group ... disabled" lines. Its summary
// line is left to the caller (logMainNativeSummary), which logs it after its
// own checks of the result.
void resolveMainNatives(NativeAccess& natives, const NativeResolvers& resolvers, bool logNatives,
                        NativeLogSink log);
// The main table's entry and group lines as resolveMainNatives writes them,
// from the resolved table: for a caller that resolved it with no sink and
// logs its lines later (the ready step writes its plain summary first).
void logMainNativeLines(const NativeAccess& natives, bool logNatives, NativeLogSink log);
// "Natives: N/76 resolved (H by hash)".
void logMainNativeSummary(const NativeAccess& natives, NativeLogSink log);

// The boarding table, silently: its counts go to the status file.
void resolveBoardingNatives(NativeAccess& natives, const NativeResolvers& resolvers);

// The blast table with its summary and, when a native is missing, the group
// line for blast. Does nothing once the table is resolved.
void resolveBlastNatives(NativeAccess& natives, const NativeResolvers& resolvers, bool logNatives,
                         NativeLogSink log);

// The test-harness table with its summary. Does nothing once resolved.
void resolveM1Natives(NativeAccess& natives, const NativeResolvers& resolvers, bool logNatives,
                      NativeLogSink log);
