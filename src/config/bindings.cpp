/*
 * Strips forbidden bindings from a settings record in place, in three steps: reserved keys,
 * reserved pad buttons, then the overlap between two pad masks. Each finding is logged, then
 * reported with its old and new value, and only then applied to the setting. The overlap step
 * works on masks the second step has already reduced. A second run over the same record finds
 * nothing more and returns 0.
 */
#include "config/bindings.h"

#include "config/key_bindings.h"
#include "config/settings.h"
#include "base/text.h"

namespace {

constexpr uint32_t kKeyLineBytes = 80;
constexpr uint32_t kPadLineBytes = 96;
constexpr uint32_t kOverlapLineBytes = 96;

// The buttons the game owns keep their line as it always was; a mask that
// holds a cancel button names those too.
constexpr const char* kReservedGameButtons = " in [Pad] ignored (A, B, X, Y, D-pad Down, Start)";
constexpr const char* kReservedAllButtons = " in [Pad] ignored (A, B, X, Y, D-pad Down, Left, Right, Start)";

// [Pad] Aerial is deliberately not checked.
constexpr int32_t Settings::PadSettings::*kCheckedPadButtons[] = {
    &Settings::PadSettings::button,
    &Settings::PadSettings::hover,
    &Settings::PadSettings::systemsClick,
};

void logLine(void (*log)(const char*), const char* text) {
    if (log) log(text);
}

// Must be called before the caller changes the field, because the old value is read from `field`
// here. The field's address goes along so that a receiver can tell which binding it was.
void report(const BindingRemovalSink* sink, BindingRemovalKind kind, const int32_t& field, int32_t after) {
    if (sink && sink->removed) sink->removed(sink->context, BindingRemoval{kind, &field, field, after});
}

bool isReservedKeyCode(int32_t code) {
    return code == kReservedKeyTab || (code >= kReservedKeyFirst && code <= kReservedKeyLast);
}

}  // namespace

int32_t validateBindings(Settings& settings, void (*log)(const char* text), const BindingRemovalSink* sink) {
    int32_t removed = 0;

    for (int32_t Settings::KeysSettings::*binding : kConfigurableKeys) {
        int32_t& code = settings.keys.*binding;
        if (!isReservedKeyCode(code)) continue;
        char line[kKeyLineBytes];
        TextBuilder(line, kKeyLineBytes)
            .append("Reserved key 0x")
            .appendHex(static_cast<uint32_t>(code), 2)
            .append(" in [Keys] ignored (F5-F11, Tab are never bound)");
        logLine(log, line);
        report(sink, BindingRemovalKind::ReservedKey, code, 0);
        code = 0;
        ++removed;
    }

    for (int32_t Settings::PadSettings::*binding : kCheckedPadButtons) {
        int32_t& mask = settings.pad.*binding;
        // A mask with several reserved buttons counts as one removal. For example 0x1100 (A and
        // LB) is logged whole and left as 0x0100.
        if ((mask & kReservedPadMask) == 0) continue;
        char line[kPadLineBytes];
        TextBuilder(line, kPadLineBytes)
            .append("Reserved pad button 0x")
            .appendHex(static_cast<uint32_t>(mask), 4)
            .append((mask & kReservedCancelPadMask) != 0 ? kReservedAllButtons : kReservedGameButtons);
        logLine(log, line);
        report(sink, BindingRemovalKind::ReservedPadButton, mask, mask & ~kReservedPadMask);
        mask &= ~kReservedPadMask;
        ++removed;
    }

    // Runs last so that a reserved button set in both masks is not reported again as an overlap.
    // Button keeps the shared bits: SystemsClick 0x0180 against Button 0x0100 leaves 0x0080.
    if ((settings.pad.systemsClick & settings.pad.button) != 0) {
        char line[kOverlapLineBytes];
        TextBuilder(line, kOverlapLineBytes)
            .append("[Pad] SystemsClick 0x")
            .appendHex(static_cast<uint32_t>(settings.pad.systemsClick), 4)
            .append(" overlaps [Pad] Button: the overlap is ignored");
        logLine(log, line);
        report(sink, BindingRemovalKind::PadOverlap, settings.pad.systemsClick,
               settings.pad.systemsClick & ~settings.pad.button);
        settings.pad.systemsClick &= ~settings.pad.button;
        ++removed;
    }
    return removed;
}
