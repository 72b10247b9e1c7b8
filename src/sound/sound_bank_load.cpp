/*
 * Fills the sample memory with the bank's WAV files and reports each one to the log. LoadBank
 * walks the rows in order, and one running offset decides where the next file goes. LoadSoundFile
 * reads the file straight to that place, ParseWav checks the bytes there, and only an accepted
 * file moves the offset past itself. Failures are counted and logged, and the pass goes on to the
 * next row.
 */
#include "base/text.h"
#include "sound/sound_bank.h"

namespace {

// Texts of the bank's log lines.
constexpr const char* kLinePrefix = "sfx: ";
constexpr const char* kOverBudget = kSoundLineOverBudget;
constexpr const char* kMissing = kSoundLineMissing;
constexpr const char* kBadWav = kSoundLineBadWav;
constexpr const char* kStaysSilent = "; the sound stays silent";
constexpr const char* kStereoFor3d = kSoundLineStereoFor3d;
constexpr const char* kTruncated = ", TRUNCATED data chunk";

constexpr uint64_t kFourGiB = 0x100000000ull;

// Rounds up to the next multiple of kSampleAlignment: 100 becomes 112, while 112 stays. The mask
// works only because the alignment is a power of two. The sum is 64-bit and saturates, since a
// wrap to a small offset would pass the budget check and overwrite samples already loaded.
uint32_t alignUp(uint32_t offset) {
    const uint64_t aligned = (static_cast<uint64_t>(offset) + kSampleAlignment - 1) & ~uint64_t(kSampleAlignment - 1);
    return aligned > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(aligned);
}

void appendLoaded(TextBuilder& line, const SoundDef& row, const WavInfo& wav) {
    line.appendUnsigned(wav.sample.frames).append(" frames ").appendUnsigned(wav.sample.rate).append(" Hz ");
    line.appendUnsigned(wav.sample.channels).append("ch");
    // Loop text depends on the row's flag, so a smpl loop in a file whose row does not loop goes
    // unmentioned.
    if (row.flags & SOUND_LOOP) {
        if (wav.hasSmplLoop) {
            line.append(", loop ").appendUnsigned(wav.sample.loopStart).append("-").appendUnsigned(wav.sample.loopEnd);
            line.append(" (smpl)");
        } else {
            line.append(" (whole file)");
        }
    }
    if (wav.truncated) line.append(kTruncated);
}

void sendLine(const SoundLog& log, const char* text) {
    if (log.write) log.write(log.context, text);
}

}  // namespace

int64_t LoadSoundFile(const SoundFileAccess& files, const char* folder, const char* fileName, uint8_t* destination,
                      uint32_t room) {
    char path[kSoundPathCapacity];
    TextBuilder(path, sizeof path).append(folder).append(fileName);

    const SoundFileHandle file = files.openForRead(path);
    if (file == kNoSoundFile) return kSoundFileMissing;
    uint64_t sizeBytes = 0;
    if (!files.size(file, &sizeBytes) || sizeBytes >= kFourGiB || sizeBytes > room) {
        files.close(file);
        return kSoundFileTooLarge;
    }
    // The cast loses nothing, because `room` is itself 32-bit and the size did not exceed it.
    const uint32_t size = static_cast<uint32_t>(sizeBytes);
    const uint32_t got = size == 0 ? 0 : files.read(file, destination, size);
    files.close(file);
    // A short read leaves partial bytes in `destination`; the caller must ignore them.
    if (got != size) return kSoundFileMissing;
    return size;
}

void LoadBank(const SoundBankLoad& load, SoundSample* samples, SoundBankStatus& status) {
    uint32_t offset = 0;
    uint32_t loaded = 0;
    uint32_t failed = 0;
    for (uint32_t index = 0; index < load.rowCount; ++index) {
        const SoundDef& row = load.rows[index];
        SoundSample& sample = samples[index];
        // Clearing comes before any early exit, so every row that fails or is skipped ends up
        // cleared.
        sample = SoundSample{};
        if (!row.file || !row.file[0]) continue;

        offset = alignUp(offset);
        int64_t result = kSoundFileMissing;
        if (offset < load.budgetBytes && load.files && load.memory) {
            result = LoadSoundFile(*load.files, load.folder, row.file, load.memory + offset, load.budgetBytes - offset);
        }

        char text[kSoundLogLineCapacity];
        TextBuilder line(text, sizeof text);
        line.append(kLinePrefix).append(row.name).append(" (").append(row.file).append(") ");

        // Both failure codes are negative, so this one must be tested before the general check
        // below.
        if (result == kSoundFileTooLarge) {
            line.append(kOverBudget);
            ++failed;
        } else if (result < 0) {
            line.append(kMissing);
            ++failed;
        } else {
            const uint32_t size = static_cast<uint32_t>(result);
            WavInfo wav;
            const uint32_t code = ParseWav(load.memory + offset, size, &wav);
            if (code != kWavOk) {
                line.append(kBadWav).append(wavErrorText(code)).append(kStaysSilent);
                ++failed;
            } else if (wav.sample.channels == 2 && !(row.flags & SOUND_2D)) {
                line.append(kStereoFor3d);
                ++failed;
            } else {
                sample = wav.sample;
                ++loaded;
                // Advancing only here lets the next file overwrite the bytes of a refused one.
                offset += size;
                appendLoaded(line, row, wav);
            }
        }
        sendLine(load.log, text);
    }

    // Alignment gaps count as used: files of 100 and 50 bytes occupy 0-99 and 112-161, giving 162.
    status.bytesUsed = offset;
    status.bankLoaded = 1;
    status.loadedCount = loaded;
    status.failedCount = failed;

    char text[kSoundLogLineCapacity];
    TextBuilder summary(text, sizeof text);
    summary.append("sfx: bank loaded: ").appendUnsigned(loaded).append("/").appendUnsigned(load.rowCount);
    // Whole kilobytes, rounded down: 1535 bytes print as 1 KB.
    summary.append(" sounds, ").appendUnsigned(offset / 1024).append(" KB of ");
    summary.appendUnsigned(load.budgetBytes / 1024).append(" KB; mix ").appendUnsigned(load.mixRateHz);
    summary.append(" Hz, output ").appendUnsigned(load.outputRateHz).append(" Hz, ");
    summary.appendUnsigned(load.voices).append(" voices");
    sendLine(load.log, text);
}
