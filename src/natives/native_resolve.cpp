#include "natives/native_resolve.h"

#include "natives/native_access.h"
#include "base/text.h"

namespace {

// What a table logs while it is resolved.
struct NativeTableInfo {
    const NativeSlot* slots;
    uint32_t count;
    const char* linePrefix;     // per-entry lines; null: the table logs nothing
    bool linesShowGroup;        // per-entry lines end in " group=<name>"
    bool groupLinesAfterTable;  // one line per missing group after the last entry
    const char* summaryPrefix;  // summary at the end; null: the caller logs it
    uint32_t ownGroupLine;      // group line after the summary when a native is missing
};

constexpr NativeTableInfo kMainTable = {kMainNatives, kMainNativeCount, "native ", true, true,
                                        nullptr, 0};
constexpr NativeTableInfo kBlastTable = {kBlastNatives, kBlastNativeCount, "native ", true, false,
                                         "Blast natives: ", featureGroupMask(FeatureGroup::Blast)};
constexpr NativeTableInfo kM1Table = {kM1Natives, kM1NativeCount, "M1 native ", false, false,
                                      "M1 natives: ", 0};
constexpr NativeTableInfo kBoardingTable = {kBoardingNatives, kBoardingNativeCount, nullptr, false,
                                            false, nullptr, 0};

constexpr const char* kMainSummaryPrefix = "Natives: ";

void logLine(NativeLogSink log, const char* line) {
    if (log != nullptr) log(line);
}

// "native GET_CAR_MODEL=0x0040A1B0 group=core (by hash) MISSING"
void logEntryLine(const NativeTableInfo& table, const NativeSlot& slot, void* address, bool byHash,
                  NativeLogSink log) {
    FixedText<128> line;
    TextBuilder text = line.builder();
    text.append(table.linePrefix).append(slot.name).append("=0x");
    text.appendHex(reinterpret_cast<uintptr_t>(address), 8);
    if (table.linesShowGroup) text.append(" group=").append(featureGroupName(slot.group));
    if (byHash) text.append(" (by hash)");
    if (address == nullptr) text.append(" MISSING");
    logLine(log, line.c_str());
}

void logGroupLine(uint32_t groupMask, NativeLogSink log) {
    FixedText<96> line;
    line.builder()
        .append("feature group '")
        .append(featureGroupName(groupMask))
        .append("' disabled: a native is missing; everything else is unaffected");
    logLine(log, line.c_str());
}

void logSummaryLine(const char* prefix, uint32_t tableSize, const NativeResolution& resolution,
                    NativeLogSink log) {
    FixedText<96> line;
    line.builder()
        .append(prefix)
        .appendUnsigned(tableSize - resolution.missingCount)
        .appendChar('/')
        .appendUnsigned(tableSize)
        .append(" resolved (")
        .appendUnsigned(resolution.byHashCount)
        .append(" by hash)");
    logLine(log, line.c_str());
}

bool bitSet(const uint32_t* bits, uint32_t i) { return (bits[i / 32] & (1u << (i % 32))) != 0; }

// Steps 4 and 5 from what the resolution kept: one line per missing entry,
// or per entry when asked for, then one line per missing group.
void logTableLines(const NativeTableInfo& table, void* const* addresses, const uint32_t* byHash,
                   const NativeResolution& resolution, bool logNatives, NativeLogSink log) {
    if (log == nullptr) return;
    for (uint32_t i = 0; i < table.count; ++i) {
        if (table.linePrefix != nullptr && (addresses[i] == nullptr || logNatives)) {
            logEntryLine(table, table.slots[i], addresses[i], bitSet(byHash, i), log);
        }
    }
    // From bit 0 upwards.
    if (table.groupLinesAfterTable) {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            const uint32_t mask = 1u << bit;
            if ((resolution.missingGroups & mask) != 0) logGroupLine(mask, log);
        }
    }
}

void resolveTable(const NativeTableInfo& table, void** addresses, uint32_t* byHash, NativeResolution& resolution,
                  const NativeResolvers& resolvers, bool logNatives, NativeLogSink log) {
    for (uint32_t i = 0; i < table.count; ++i) {
        const NativeSlot& slot = table.slots[i];
        // 1. By name.
        void* address = resolvers.byName != nullptr ? resolvers.byName(slot.name) : nullptr;
        // 2. By hash, for what the name did not find.
        if (address == nullptr && resolvers.byHash != nullptr && slot.hash != 0) {
            address = resolvers.byHash(slot.hash);
            if (address != nullptr) {
                ++resolution.byHashCount;
                byHash[i / 32] |= 1u << (i % 32);
            }
        }
        // 3. Neither: the entry stays null and takes its group out.
        addresses[i] = address;
        if (address == nullptr) {
            ++resolution.missingCount;
            resolution.missingGroups |= slot.group;
        }
    }
    // 4. and 5. The entries' and groups' lines.
    logTableLines(table, addresses, byHash, resolution, logNatives, log);
    // 6.
    resolution.resolved = true;
    // 7. The summary, and for the blast table its own group line.
    if (table.summaryPrefix != nullptr) {
        logSummaryLine(table.summaryPrefix, table.count, resolution, log);
        if (table.ownGroupLine != 0 && resolution.missingCount != 0) {
            logGroupLine(table.ownGroupLine, log);
        }
    }
}

}  // namespace

void resolveMainNatives(NativeAccess& natives, const NativeResolvers& resolvers, bool logNatives,
                        NativeLogSink log) {
    if (natives.main.resolution.resolved) return;
    resolveTable(kMainTable, natives.main.addresses, natives.main.byHash, natives.main.resolution, resolvers,
                 logNatives, log);
}

void logMainNativeLines(const NativeAccess& natives, bool logNatives, NativeLogSink log) {
    logTableLines(kMainTable, natives.main.addresses, natives.main.byHash, natives.main.resolution, logNatives, log);
}

void logMainNativeSummary(const NativeAccess& natives, NativeLogSink log) {
    logSummaryLine(kMainSummaryPrefix, kMainNativeCount, natives.main.resolution, log);
}

void resolveBoardingNatives(NativeAccess& natives, const NativeResolvers& resolvers) {
    if (natives.boarding.resolution.resolved) return;
    resolveTable(kBoardingTable, natives.boarding.addresses, natives.boarding.byHash, natives.boarding.resolution,
                 resolvers, false, nullptr);
}

void resolveBlastNatives(NativeAccess& natives, const NativeResolvers& resolvers, bool logNatives,
                         NativeLogSink log) {
    if (natives.blast.resolution.resolved) return;
    resolveTable(kBlastTable, natives.blast.addresses, natives.blast.byHash, natives.blast.resolution, resolvers,
                 logNatives, log);
    // Group checks read the main record only.
    natives.main.resolution.missingGroups |= natives.blast.resolution.missingGroups;
}

void resolveM1Natives(NativeAccess& natives, const NativeResolvers& resolvers, bool logNatives,
                      NativeLogSink log) {
    if (natives.m1.resolution.resolved) return;
    resolveTable(kM1Table, natives.m1.addresses, natives.m1.byHash, natives.m1.resolution, resolvers, logNatives,
                 log);
    natives.main.resolution.missingGroups |= natives.m1.resolution.missingGroups;
}
