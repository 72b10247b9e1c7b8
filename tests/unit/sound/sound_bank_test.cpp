/*
 * Runs the bank loader against a folder of files held in memory and checks its log lines, the
 * sample entries, the memory layout and the status. Tests fill the global folder with addFile,
 * build rows with row, and call loadBank, which hands LoadBank the fake file functions and one
 * static sample memory and returns all it produced. The smaller LoadSoundFile tests use the same
 * fakes without a bank. The folder is shared state, so the fixture empties it before each test.
 * The last tests leave the loader aside and check the real bank table for consistent names, flags,
 * groups and gains.
 */
#include "sound/sound_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "unit/sound/wav_bytes.h"

namespace {

using namespace wav_bytes;

// --- a folder of files in memory ----------------------------------------------

struct FakeFile {
    std::string bytes;
    // The three settings below bend one file operation each, so a test can make a file that opens
    // normally fail later on.
    bool sizeFails = false;
    uint64_t reportedSize = 0;         // 0: the true size
    uint32_t readLimit = 0xFFFFFFFFu;  // a read returns at most this many bytes
};

// The handle carries no identity: size and read act on whichever file was opened last. This works
// only while the loader finishes one file before it opens the next.
struct FakeFolder {
    std::map<std::string, FakeFile> files;  // by full path
    std::vector<std::string> opened;        // every path asked for, in order
    const FakeFile* current = nullptr;
    uint32_t openHandles = 0;
};

FakeFolder gFolder;

// The path is recorded before the lookup, so absent files appear in the opened list too. Tests
// rely on this to tell a file that was tried from one that was never asked for. The 7 only has to
// differ from kNoSoundFile, as the other fakes ignore it.
SoundFileHandle fakeOpen(const char* path) {
    gFolder.opened.push_back(path);
    auto it = gFolder.files.find(path);
    if (it == gFolder.files.end()) return kNoSoundFile;
    gFolder.current = &it->second;
    ++gFolder.openHandles;
    return 7;
}
bool fakeSize(SoundFileHandle, uint64_t* size) {
    if (gFolder.current->sizeFails) return false;
    *size = gFolder.current->reportedSize ? gFolder.current->reportedSize : gFolder.current->bytes.size();
    return true;
}
// There is no read position: each call copies from the start of the file. A loader that read in
// pieces would get the first bytes again, so the fake suits a single read for the whole file.
uint32_t fakeRead(SoundFileHandle, void* destination, uint32_t count) {
    const std::string& bytes = gFolder.current->bytes;
    uint32_t n = std::min<uint32_t>({count, static_cast<uint32_t>(bytes.size()), gFolder.current->readLimit});
    std::memcpy(destination, bytes.data(), n);
    return n;
}
// The counter is unsigned, so one close too many wraps it to a huge value and fails the same zero
// check that finds a missing close.
void fakeClose(SoundFileHandle) { --gFolder.openHandles; }

const SoundFileAccess kFakeFiles = {fakeOpen, fakeSize, fakeRead, fakeClose};

constexpr const char* kFolder = "C:\\Game\\Skyvette\\sfx\\";

// Only the bytes are replaced. An entry that already exists keeps its sizeFails, reportedSize and
// readLimit.
void addFile(const char* name, std::string bytes) {
    gFolder.files[std::string(kFolder) + name].bytes = std::move(bytes);
}

// --- one load pass ---------------------------------------------------------------

struct BankRun {
    std::vector<std::string> lines;
    std::vector<SoundSample> samples;
    SoundBankStatus status{};
};

// The sample memory of every run, of the default budget.
alignas(16) uint8_t gMemory[kDefaultSampleMemoryBytes];

// The context is the BankRun given in load.log. The text is copied into a string, so the line
// outlives the loader's buffer.
void collectLine(void* context, const char* text) { static_cast<BankRun*>(context)->lines.push_back(text); }

// The count must match the rows, since it sizes the sample array as well as the load. A smaller
// budget limits the loader to the front part of gMemory.
BankRun loadBank(const SoundDef* rows, uint32_t count, uint32_t budget = kDefaultSampleMemoryBytes) {
    BankRun run;
    // Samples and status start with junk, a non-null pointer, nines and 0xEE bytes, so an entry
    // the loader forgets to write shows up as a wrong value instead of passing as a clean zero.
    run.samples.assign(count, SoundSample{reinterpret_cast<const int16_t*>(1), 9, 9, 9, 9, 9});
    std::memset(&run.status, 0xEE, sizeof run.status);
    std::memset(gMemory, 0, sizeof gMemory);
    SoundBankLoad load{};
    load.rows = rows;
    load.rowCount = count;
    load.folder = kFolder;
    load.files = &kFakeFiles;
    load.memory = gMemory;
    load.budgetBytes = budget;
    load.log = SoundLog{&collectLine, &run};
    load.mixRateHz = 48000;
    load.outputRateHz = 48000;
    load.voices = 12;
    LoadBank(load, run.samples.data(), run.status);
    EXPECT_EQ(gFolder.openHandles, 0u) << "a file was left open";
    return run;
}

// Fields not set here are zero, so flags of 0 give a 3D one-shot. The row keeps the pointers it is
// given, so the strings must outlive the load.
SoundDef row(const char* name, const char* file, uint32_t flags = 0) {
    SoundDef def{};
    def.name = name;
    def.file = file;
    def.flags = flags;
    def.gain = 1.0f;
    return def;
}

class LoadBankTest : public ::testing::Test {
protected:
    void SetUp() override { gFolder = FakeFolder{}; }
};

// --- the lines and the samples -------------------------------------------------------

TEST_F(LoadBankTest, LogsOneLinePerSoundAndTheSummary) {
    WavBytes loopWithPoints = WavBytes{};
    // The smpl end point is the last frame played, while loopEnd is one past it: 299 in the file
    // becomes 300 in the sample and in the log line.
    loopWithPoints.fmt(1, 1, 48000).data(frames(300)).smpl(1, 100, 299);
    WavBytes truncated;
    // The chunk claims 5000 bytes but holds 40 frames, or 80 bytes. The loader keeps the frames
    // that are there and marks the line.
    truncated.fmt(1, 1, 22050).chunk("data", frames(40), 5000);
    WavBytes stereo;
    stereo.fmt(1, 2, 48000).data(frames(10, 2));
    addFile("a.wav", monoWav(480));
    addFile("b.wav", monoWav(480));
    addFile("c.wav", loopWithPoints.bytes());
    addFile("d.wav", truncated.bytes());
    // One frame is not enough: the file is refused with the same text as one that has no frames.
    addFile("e.wav", monoWav(1));
    // The two stereo files are identical, so only the SOUND_2D flag of their rows decides that one
    // is refused and the other loaded.
    addFile("f.wav", stereo.bytes());
    addFile("g.wav", stereo.bytes());
    const SoundDef rows[] = {
        row("ONE_SHOT", "a.wav"),
        row("WHOLE_LOOP", "b.wav", SOUND_LOOP),
        row("SMPL_LOOP", "c.wav", SOUND_LOOP),
        row("CUT", "d.wav"),
        row("ONE_FRAME", "e.wav"),
        row("STEREO_3D", "f.wav", SOUND_LOOP),
        row("STEREO_2D", "g.wav", SOUND_2D),
        row("ABSENT", "h.wav"),
        row("NO_FILE", ""),
        row("NULL_FILE", nullptr),
    };
    // Of the ten rows five load and three fail. The two without a file name count as neither and
    // log nothing, which leaves eight sound lines and the summary.
    const BankRun run = loadBank(rows, 10);
    const std::vector<std::string> expected = {
        "sfx: ONE_SHOT (a.wav) 480 frames 48000 Hz 1ch",
        "sfx: WHOLE_LOOP (b.wav) 480 frames 48000 Hz 1ch (whole file)",
        "sfx: SMPL_LOOP (c.wav) 300 frames 48000 Hz 1ch, loop 100-300 (smpl)",
        "sfx: CUT (d.wav) 40 frames 22050 Hz 1ch, TRUNCATED data chunk",
        "sfx: ONE_FRAME (e.wav) BAD WAV: no sample frames; the sound stays silent",
        "sfx: STEREO_3D (f.wav) REFUSED: stereo file for a 3D sound (mono only)",
        "sfx: STEREO_2D (g.wav) 10 frames 48000 Hz 2ch",
        "sfx: ABSENT (h.wav) MISSING: the sound stays silent",
        "sfx: bank loaded: 5/10 sounds, 2 KB of 8192 KB; mix 48000 Hz, output 48000 Hz, 12 voices",
    };
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.status.bankLoaded, 1);
    EXPECT_EQ(run.status.loadedCount, 5u);
    EXPECT_EQ(run.status.failedCount, 3u);
    // Rows that failed or name no file are "not loaded".
    for (int i : {4, 5, 7, 8, 9}) {
        EXPECT_EQ(run.samples[i].data, nullptr) << i;
        EXPECT_EQ(run.samples[i].frames, 0u) << i;
    }
    EXPECT_EQ(run.samples[2].loopStart, 100u);
    EXPECT_EQ(run.samples[2].loopEnd, 300u);
    EXPECT_EQ(run.samples[1].loopEnd, 480u);
    EXPECT_EQ(run.samples[6].channels, 2u);
}

TEST_F(LoadBankTest, PacksWholeFilesAtSixteenByteOffsetsAndSkipsFailures) {
    // 44-byte header + 2 bytes per frame: A 64 bytes, C 48 and D 50.
    addFile("a.wav", monoWav(10));
    // The file is present and small enough for the room, so it is its contents that get it
    // refused.
    addFile("bad.wav", std::string(100, 'x'));
    addFile("c.wav", monoWav(2));
    addFile("d.wav", monoWav(3));
    const SoundDef rows[] = {row("A", "a.wav"), row("BAD", "bad.wav"), row("C", "c.wav"), row("D", "d.wav")};
    const BankRun run = loadBank(rows, 4);
    const uint8_t* memory = gMemory;
    // The sample points into the loaded file itself, just past the 44-byte header; the frames are
    // not copied elsewhere.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(run.samples[0].data), memory + 44);
    // The refused file took no room: C sits right after A (64 bytes, aligned).
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(run.samples[2].data), memory + 64 + 44);
    // C is 48 bytes: D starts at 64 + 48 = 112, already aligned.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(run.samples[3].data), memory + 112 + 44);
    // Whole files are counted, the last one without its alignment.
    EXPECT_EQ(run.status.bytesUsed, 112u + 50u);
    EXPECT_EQ(std::memcmp(memory + 112, monoWav(3).data(), 50), 0) << "the file is copied whole, header included";
    EXPECT_EQ(run.lines[1], "sfx: BAD (bad.wav) BAD WAV: not RIFF/WAVE; the sound stays silent");
}

TEST_F(LoadBankTest, AllFilesAbsentLoadsNothingAndStillFinishes) {
    const BankRun run = loadBank(kSoundBank, kSoundBankRows);
    // Each of the 50 bank rows names a file and so logs one line, which makes the line index equal
    // the row index; the summary comes last.
    ASSERT_EQ(run.lines.size(), 51u);
    EXPECT_EQ(run.lines[0], "sfx: JET_BOOST_LO (jet_boost_lo.wav) MISSING: the sound stays silent");
    EXPECT_EQ(run.lines[49], "sfx: HORN_LOOP (horn_loop.wav) MISSING: the sound stays silent");
    EXPECT_EQ(run.lines[50],
              "sfx: bank loaded: 0/50 sounds, 0 KB of 8192 KB; mix 48000 Hz, output 48000 Hz, 12 voices");
    EXPECT_EQ(run.status.bankLoaded, 1);
    EXPECT_EQ(run.status.loadedCount, 0u);
    EXPECT_EQ(run.status.failedCount, 50u);
    EXPECT_EQ(run.status.bytesUsed, 0u);
    EXPECT_EQ(gFolder.opened.front(), std::string(kFolder) + "jet_boost_lo.wav");
}

TEST_F(LoadBankTest, AStereoFileInAnyBankRowIsRefused) {
    WavBytes stereo;
    stereo.fmt(1, 2, 48000).data(frames(100, 2));
    addFile("arm_on.wav", stereo.bytes());
    addFile("arm_off.wav", monoWav(100));
    const BankRun run = loadBank(kSoundBank, kSoundBankRows);
    EXPECT_EQ(run.lines[35], "sfx: ARM_ON (arm_on.wav) REFUSED: stereo file for a 3D sound (mono only)");
    EXPECT_EQ(run.lines[36], "sfx: ARM_OFF (arm_off.wav) 100 frames 48000 Hz 1ch");
    EXPECT_EQ(run.samples[kSoundArmOn].data, nullptr);
    EXPECT_EQ(run.status.loadedCount, 1u);
    // The refused stereo file counts as failed like the 48 absent ones, so 49 rows fail and one
    // loads.
    EXPECT_EQ(run.status.failedCount, 50u - 1u);
}

// --- the budget ---------------------------------------------------------------------

TEST_F(LoadBankTest, AFileLargerThanTheRemainingRoomIsRefusedAndSmallerOnesStillFit) {
    addFile("a.wav", monoWav(100));     // 244 bytes, next offset 256
    addFile("big.wav", monoWav(200));   // 444 bytes: more than the 256 left
    addFile("fits.wav", monoWav(106));  // 256 bytes: exactly the room left
    const SoundDef rows[] = {row("A", "a.wav"), row("BIG", "big.wav"), row("FITS", "fits.wav")};
    // A ends at 244 and the next offset is 256, which leaves 256 of the 512 bytes. BIG is refused
    // without moving the offset, so FITS can still fill the rest exactly.
    const BankRun run = loadBank(rows, 3, 512);
    EXPECT_EQ(run.lines[1], "sfx: BIG (big.wav) REFUSED: over the memory budget");
    EXPECT_EQ(run.lines[2], "sfx: FITS (fits.wav) 106 frames 48000 Hz 1ch");
    // Kilobytes are rounded down, so 512 bytes used and a budget of 512 both print as 0 KB.
    EXPECT_EQ(run.lines[3], "sfx: bank loaded: 2/3 sounds, 0 KB of 0 KB; mix 48000 Hz, output 48000 Hz, 12 voices");
    EXPECT_EQ(run.status.bytesUsed, 512u);
}

TEST_F(LoadBankTest, OnceTheBudgetIsUsedUpLaterFilesAreNotOpened) {
    addFile("a.wav", monoWav(234));  // 512 bytes: the whole budget
    addFile("b.wav", monoWav(2));
    addFile("c.wav", monoWav(2));
    const SoundDef rows[] = {row("A", "a.wav"), row("B", "b.wav"), row("C", "c.wav")};
    const BankRun run = loadBank(rows, 3, 512);
    // With no room left a row is reported as MISSING although its file exists, because the loader
    // never tries to open it. This differs from the over-budget refusal, which needs the file's
    // size.
    EXPECT_EQ(run.lines[1], "sfx: B (b.wav) MISSING: the sound stays silent");
    EXPECT_EQ(run.lines[2], "sfx: C (c.wav) MISSING: the sound stays silent");
    EXPECT_EQ(gFolder.opened, std::vector<std::string>{std::string(kFolder) + "a.wav"});
    EXPECT_EQ(run.status.failedCount, 2u);
}

// The 12 bytes after A are lost to alignment, so B finds no room at all even though A did not fill
// the budget.
TEST_F(LoadBankTest, AlignmentThatReachesTheBudgetAlsoStopsTheOpens) {
    addFile("a.wav", monoWav(228));  // 500 bytes; aligned up to 512 = the budget
    addFile("b.wav", monoWav(2));
    const SoundDef rows[] = {row("A", "a.wav"), row("B", "b.wav")};
    const BankRun run = loadBank(rows, 2, 512);
    EXPECT_EQ(run.lines[1], "sfx: B (b.wav) MISSING: the sound stays silent");
    EXPECT_EQ(gFolder.opened.size(), 1u);
    // The offset was aligned for B before B was refused.
    EXPECT_EQ(run.status.bytesUsed, 512u);
}

// --- lines and paths at their limits -------------------------------------------------

TEST_F(LoadBankTest, ALongLineIsCutAt159Characters) {
    const std::string name(200, 'N');
    const SoundDef rows[] = {row(name.c_str(), "x.wav")};
    const BankRun run = loadBank(rows, 1);
    // The prefix "sfx: " takes 5 characters, so 154 of the 200 in the name remain. The file name
    // and the result are cut off.
    EXPECT_EQ(run.lines[0], "sfx: " + name.substr(0, 154));
}

// --- LoadSoundFile ---------------------------------------------------------------------

class LoadSoundFileTest : public LoadBankTest {
protected:
    // The room is the number of free bytes at the start of gMemory. The result is the file's
    // length, or one of the kSoundFile codes.
    int64_t load(const char* name, uint32_t room) { return LoadSoundFile(kFakeFiles, kFolder, name, gMemory, room); }
};

// Each setting is put back before the next is tried, so each result has a single cause. A file of
// exactly the room's size is accepted and one byte less room refuses it.
TEST_F(LoadSoundFileTest, ReadsTheWholeFileOrSaysWhyNot) {
    addFile("ok.wav", std::string(100, 'a'));
    EXPECT_EQ(load("ok.wav", 100), 100);
    EXPECT_EQ(load("ok.wav", 99), kSoundFileTooLarge);
    EXPECT_EQ(load("absent.wav", 100), kSoundFileMissing);
    gFolder.files[std::string(kFolder) + "ok.wav"].readLimit = 60;
    EXPECT_EQ(load("ok.wav", 100), kSoundFileMissing) << "read incompletely";
    gFolder.files[std::string(kFolder) + "ok.wav"].readLimit = 0xFFFFFFFFu;
    gFolder.files[std::string(kFolder) + "ok.wav"].sizeFails = true;
    // A size that cannot be read gives the same result as a file that is too large, not as a
    // missing one.
    EXPECT_EQ(load("ok.wav", 100), kSoundFileTooLarge);
    gFolder.files[std::string(kFolder) + "ok.wav"].sizeFails = false;
    // Cut to 32 bits this size would be 10 and would pass, so the check has to be made on the full
    // 64-bit value.
    gFolder.files[std::string(kFolder) + "ok.wav"].reportedSize = 0x100000000ull + 10;
    EXPECT_EQ(load("ok.wav", 0xFFFFFFFFu), kSoundFileTooLarge) << "4 GiB and more";
    addFile("empty.wav", "");
    // An empty file is a success of length 0 here; refusing it as a WAV is left to the caller.
    EXPECT_EQ(load("empty.wav", 100), 0);
    EXPECT_EQ(gFolder.openHandles, 0u);
}

TEST_F(LoadSoundFileTest, CutsThePathAt259Characters) {
    const std::string folder(250, 'f');
    // The folder takes 250 characters, which leaves 9 for the name. The shortened path is still
    // passed to open rather than rejected.
    LoadSoundFile(kFakeFiles, folder.c_str(), "abcdefghijklmnop.wav", gMemory, 100);
    ASSERT_EQ(gFolder.opened.size(), 1u);
    EXPECT_EQ(gFolder.opened[0], folder + "abcdefghi");
}

// --- the bank table ------------------------------------------------------------------

TEST(SoundBankTable, EachRowNamesItsOwnFile) {
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        std::string file = kSoundBank[i].name;
        // tolower is undefined for negative values other than EOF, so the character goes through
        // unsigned char first.
        for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(file + ".wav", kSoundBank[i].file) << i;
        EXPECT_EQ(kSoundBank[i].flags & (SOUND_2D | SOUND_NO_DOPPLER), 0u) << "every bank sound is 3D: " << i;
        EXPECT_LE(kSoundBank[i].group, 7) << i;
    }
}

TEST(SoundBankTable, GainsAreLinearFactors) {
    // +11 dB, +4.5 dB, -1 dB, 0 dB and -8 dB rows.
    const struct {
        SoundIndex index;
        double db;
    } rows[] = {{kSoundJetBoostLo, 11},
                {kSoundJetLiftHi, 4.5},
                {kSoundJetReleaseLateral2, -1},
                {kSoundArmOn, 0},
                {kSoundFanLoop, -8}};
    for (const auto& r : rows) {
        // The table holds amplitude factors, hence the division by 20: +11 dB is about 3.548 and
        // -8 dB about 0.398.
        EXPECT_NEAR(kSoundBank[r.index].gain, std::pow(10.0, r.db / 20.0), 1e-6) << r.index;
    }
    EXPECT_EQ(kSoundBank[kSoundHornLoop].priority, 245);
    // The whole flag word is compared, so adding any other flag to this row, such as SOUND_LOOP,
    // fails the test.
    EXPECT_EQ(kSoundBank[kSoundGasLow].flags, static_cast<uint32_t>(SOUND_DRY));
    EXPECT_FLOAT_EQ(kSoundBank[kSoundRefillLoop].minDistance, 1.5f);
}

}  // namespace
