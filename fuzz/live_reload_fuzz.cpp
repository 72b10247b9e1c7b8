// The live reload over a settings file that changes between reads: its
// bytes rewritten (with or without a new [Live] Serial, as UTF-8 or UTF-16),
// deleted, replaced by a folder, held open by another program, refused or
// failing to read, at any time between the 500 ms polls. After every poll:
//   - the defaults replace a file read before only when the file is gone
//     (absent or a folder) and has been for the grace the reload gives it;
//   - a reload that applied a file applied its bytes as they are now;
//   - every log line is a whole text.
// At the end the file is written twice more, with new serials, and left
// readable: the settings in force must be its bytes (no edit is lost).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/context.h"
#include "host/settings_sequence.h"
#include "host/tick_state.h"
#include "sim/host/profile_int.h"

namespace {

// What is at the settings file's path.
enum class FileState : uint8_t { kPresent, kAbsent, kFolder, kHeld, kDenied, kReadFails, kCount };

struct FakeFile {
    std::string bytes;
    FileState state = FileState::kPresent;
    uint32_t goneSinceMs = 0;  // [ms] when the path last became absent or a folder
    uint32_t nowMs = 0;
};
FakeFile gFile;

bool gone(FileState state) { return state == FileState::kAbsent || state == FileState::kFolder; }

int32_t readSettings(char* buffer, int32_t capacity) {
    switch (gFile.state) {
        case FileState::kAbsent: return kSettingsFileAbsent;
        case FileState::kFolder: return kSettingsFileIsFolder;
        case FileState::kHeld: return kSettingsFileHeld;
        case FileState::kDenied: return kSettingsFileDenied;
        case FileState::kReadFails: return kSettingsFileReadFailed;
        default: break;
    }
    const size_t count = gFile.bytes.size() < static_cast<size_t>(capacity - 1) ? gFile.bytes.size()
                                                                                 : static_cast<size_t>(capacity - 1);
    std::memcpy(buffer, gFile.bytes.data(), count);
    buffer[count] = 0;
    return static_cast<int32_t>(count);
}

// As the profile reader answers: 0 for a file it cannot open.
int32_t readSerial() {
    if (gFile.state != FileState::kPresent) return 0;
    return sim::readProfileInt(gFile.bytes.c_str(), "Live", "Serial", 0);
}

uint32_t now() { return gFile.nowMs; }

void readLine(const char* text) {
    require(text != nullptr);
    volatile size_t length = std::strlen(text);
    (void)length;
}

// The checksum the load keeps of the bytes it read.
uint32_t checksumOf(const std::string& bytes) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string asUtf16(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

// A settings text: one of a few edits of the quiet file with `serial`, or
// the fuzzer's own bytes.
std::string settingsText(FuzzInput& in, int32_t serial) {
    const uint8_t kind = in.u8();
    if (kind % 4 == 3) {
        char own[256];
        in.text(own, sizeof own);
        return own;
    }
    std::string text = "[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=" + std::to_string(serial) + "\n";
    if (kind % 4 == 1) text += "[Hud]\nShow=0\n";
    if (kind % 4 == 2) text += "[Flight]\nClimbSpeed=" + std::to_string(in.u8() % 20) + "\n";
    return (kind & 0x80) ? asUtf16(text) : text;
}

void setState(FileState state) {
    if (gone(state) && !gone(gFile.state)) gFile.goneSinceMs = gFile.nowMs;
    gFile.state = state;
}

// One poll at `dtMs` after the last, with the checks.
void poll(MainContext& context, uint32_t dtMs) {
    gFile.nowMs += dtMs;
    context.tick.nowMs = gFile.nowMs;
    const SettingsLoadState& state = context.settingsLoad;
    const int32_t loadsBefore = state.loadCount;
    const bool readBefore = state.fileEverRead;
    pollLiveReload(context);
    if (state.loadCount == loadsBefore) return;
    if (state.fileAbsent) {
        // The defaults: never while the file is there, and never within the
        // grace of a file that was read before.
        require(gone(gFile.state));
        require(!readBefore || gFile.nowMs - gFile.goneSinceMs >= kSettingsGoneAfterMs);
    } else {
        require(gFile.state == FileState::kPresent);
        require(state.fileChecksum == checksumOf(gFile.bytes));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    resetProcessContext();
    MainContext& context = processContext();
    context.platform.nowMs = now;
    context.platform.log = readLine;
    context.platform.readSettingsFile = readSettings;
    context.platform.readLiveSerial = readSerial;
    gFile = FakeFile{};
    gFile.nowMs = 1000;
    int32_t serial = 1;
    gFile.bytes = settingsText(in, serial);
    setState(static_cast<FileState>(in.u8() % static_cast<uint8_t>(FileState::kCount)));
    loadSettings(context, false);

    for (int step = 0; step < 64 && in.at < in.size; ++step) {
        const uint8_t op = in.u8();
        switch (op % 6) {
            case 0:  // an edit, with a new serial or without
                if (op & 0x80) ++serial;
                gFile.bytes = settingsText(in, serial);
                break;
            case 1:
                setState(static_cast<FileState>(in.u8() % static_cast<uint8_t>(FileState::kCount)));
                break;
            default:
                break;  // polls only
        }
        poll(context, in.u16() % 1500);
    }

    // Two last edits with new serials, the file left readable: the second
    // is what must be in force.
    setState(FileState::kPresent);
    for (int edit = 0; edit < 2; ++edit) {
        serial += 1000;
        gFile.bytes = "[Live]\nSerial=" + std::to_string(serial) + "\n[Hud]\nShow=" + std::to_string(edit) + "\n";
        for (int i = 0; i < 10; ++i) poll(context, 500);
    }
    require(!context.settingsLoad.fileAbsent);
    require(context.settingsLoad.fileChecksum == checksumOf(gFile.bytes));
    require(context.settings.hud.show);
    return 0;
}
