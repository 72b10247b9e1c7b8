/*
 * Checks the log writer against an in-memory disk and a clock the tests set by hand, so file
 * contents, opens and moves can be compared exactly. Lines go in through writeLogLine and are read
 * back from the fake disk; the parameterised suites vary the size and names the writer finds at
 * its first line. The later tests break the disk, or take the log away from its path, between two
 * writes. There the order of clock change, fault and write decides which line is lost, counted or
 * put in a new file.
 */
#include "host/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_files.h"

namespace {

const char kLogPath[] = "C:\\Game\\Skyvette.log";
const char kOldLogPath[] = "C:\\Game\\Skyvette.log.old";

// The writer's clock. It is a global because the clock passed to initLogWriter is a lambda without
// captures; tests set it before a write, and SetUp puts it back to 0.
uint32_t gNowMs = 0;

class LogWriterTest : public ::testing::Test {
protected:
    // The writer is given the addresses of the disk's operations and of the paths. Members are
    // destroyed in reverse order, so both outlive the writer declared after them.
    FakeFiles disk;
    ModulePaths paths;
    LogWriter log;

    void SetUp() override {
        const char name[] = "C:\\Game\\Skyvette.asi";
        // The length leaves out the terminating zero. The log and old-log names are derived from
        // this module path, which is why they must agree with the two constants above.
        composeModulePaths(paths, name, sizeof name - 1);
        gNowMs = 0;
        initLogWriter(log, &disk.ops(), &paths, [] { return gNowMs; }, [] { std::this_thread::yield(); });
    }

    int moves() const {
        // rfind with position 0 can match only at the start, so this counts the recorded calls
        // that begin with "move ".
        return static_cast<int>(std::count_if(disk.calls.begin(), disk.calls.end(),
                                              [](const std::string& c) { return c.rfind("move ", 0) == 0; }));
    }
};

TEST_F(LogWriterTest, WritesTimeStampTextAndCrLf) {
    gNowMs = 1234;
    writeLogLine(log, "Skyvette thread registered from InitializeASI");
    gNowMs = 1250;
    writeLogLine(log, "second");
    EXPECT_EQ(disk.contents(kLogPath), "[1234] Skyvette thread registered from InitializeASI\r\n[1250] second\r\n");
}

TEST_F(LogWriterTest, AnEmptyOrMissingTextWritesTheTimeStampAlone) {
    gNowMs = 7;
    writeLogLine(log, "");
    writeLogLine(log, nullptr);
    // The space after the bracket stays even with no text, and a null pointer gives the same line
    // as an empty string.
    EXPECT_EQ(disk.contents(kLogPath), "[7] \r\n[7] \r\n");
}

TEST_F(LogWriterTest, LongTextsAreNeverCut) {
    const std::string text(20000, 'x');
    writeLogLine(log, text.c_str());
    EXPECT_EQ(disk.contents(kLogPath), "[0] " + text + "\r\n");
}

TEST_F(LogWriterTest, AppendsToTheExistingLog) {
    disk.files[kLogPath] = "[5] earlier process\r\n";
    writeLogLine(log, "now");
    EXPECT_EQ(disk.contents(kLogPath), "[5] earlier process\r\n[0] now\r\n");
    EXPECT_EQ(moves(), 0);
}

struct RotationCase {
    uint64_t existingSize;  // [bytes]
    bool rotated;
};

class LogRotation : public LogWriterTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(LogRotation, RotatesOnlyAboveTwoMebibytes) {
    disk.files[kLogPath] = "old contents\r\n";
    // The fake reports this size whatever the file really holds, so a 4 GiB log is tested with 14
    // bytes of contents.
    disk.reportedSizes[kLogPath] = GetParam().existingSize;
    // An older rotation is already there: a rotation has to replace it, and a log below the limit
    // has to leave it alone.
    disk.files[kOldLogPath] = "an older rotation";
    writeLogLine(log, "first line");
    if (GetParam().rotated) {
        EXPECT_EQ(disk.contents(kOldLogPath), "old contents\r\n");
        EXPECT_EQ(disk.contents(kLogPath), "[0] first line\r\n");
    } else {
        EXPECT_EQ(disk.contents(kOldLogPath), "an older rotation");
        EXPECT_EQ(disk.contents(kLogPath), "old contents\r\n[0] first line\r\n");
    }
}

// 2 * 1024 * 1024 = 2097152 bytes is still allowed and one byte more rotates. At 0x100000000 the
// low 32 bits are all zero, so a size check that used only those would see an empty file and not
// rotate.
INSTANTIATE_TEST_SUITE_P(Sizes, LogRotation,
                         ::testing::Values(RotationCase{0, false}, RotationCase{2097151, false},
                                           RotationCase{2097152, false}, RotationCase{2097153, true},
                                           RotationCase{0xFFFFFFFFull, true},
                                           RotationCase{0x100000000ull, true},  // 4 GiB: the high half counts
                                           RotationCase{0x100000001ull, true}));

TEST_F(LogWriterTest, RotationIsCheckedOnlyAtTheFirstLineOfAProcess) {
    writeLogLine(log, "first");
    // The size passes the limit only after the first line, so the second line would move the file
    // if it looked again.
    disk.reportedSizes[kLogPath] = 3 * kLogRotateAboveBytes;
    writeLogLine(log, "second");
    EXPECT_EQ(moves(), 0);
    EXPECT_EQ(disk.contents(kLogPath), "[0] first\r\n[0] second\r\n");
    EXPECT_EQ(std::count(disk.calls.begin(), disk.calls.end(), std::string("open ") + kLogPath), 1);
}

TEST_F(LogWriterTest, AFailedOpenDropsTheLineAndIsRetriedOnTheNext) {
    disk.failOpens = 1;
    writeLogLine(log, "lost");
    writeLogLine(log, "kept");
    // The first line that gets through says what was lost before it.
    EXPECT_EQ(disk.contents(kLogPath), "[0] 1 log line(s) lost (the log could not be written)\r\n[0] kept\r\n");
    // The count is a running total: reporting the loss in the log does not set it back.
    EXPECT_EQ(logLinesLost(log), 1u);
}

TEST_F(LogWriterTest, NothingIsOpenedWithoutALogPath) {
    ModulePaths unset;
    initLogWriter(log, &disk.ops(), &unset, nullptr, nullptr);
    writeLogLine(log, "nowhere");
    EXPECT_TRUE(disk.calls.empty());
}

TEST_F(LogWriterTest, LinesFromFourThreadsNeverInterleave) {
    constexpr int kThreads = 4;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i) {
                // The tail's length changes with the line number and its letter with the thread,
                // so a piece of another thread's line shows up as a wrong tail.
                const std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                         std::string(static_cast<size_t>(i % 37), static_cast<char>('a' + t));
                writeLogLine(log, text.c_str());
            }
        });
    }
    for (auto& thread : threads) thread.join();

    std::istringstream lines(disk.contents(kLogPath));
    int seen[kThreads] = {};
    std::string line;
    while (std::getline(lines, line)) {
        int t = -1;
        int i = -1;
        int consumed = 0;
        // %n stores how many characters were read but is not counted in the result, so a full
        // match returns 2. The clock stays at 0 throughout, hence the fixed stamp.
        ASSERT_EQ(std::sscanf(line.c_str(), "[0] thread %d line %d%n", &t, &i, &consumed), 2) << line;
        // Must come before seen[t] is used, since t is an index read from the file.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(i, seen[t]) << "thread " << t << " out of order";
        // getline removes the line feed only, so the carriage return is still at the end.
        const std::string tail = " " + std::string(static_cast<size_t>(i % 37), static_cast<char>('a' + t)) + "\r";
        EXPECT_EQ(line.substr(static_cast<size_t>(consumed)), tail) << line;
        ++seen[t];
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], kLines);
}

// ---- faults: survived, counted, said once the log works again ----

TEST_F(LogWriterTest, ALogPathThatIsAFolderCountsEveryLineLost) {
    disk.folders.insert(kLogPath);
    writeLogLine(log, "one");
    writeLogLine(log, "two");
    EXPECT_EQ(logLinesLost(log), 2u);
    EXPECT_FALSE(disk.exists(kLogPath));
    // The folder goes away: the next line says what was lost.
    disk.folders.clear();
    writeLogLine(log, "three");
    EXPECT_EQ(disk.contents(kLogPath), "[0] 2 log line(s) lost (the log could not be written)\r\n[0] three\r\n");
    EXPECT_EQ(logLinesLost(log), 2u);
}

TEST_F(LogWriterTest, AFullDiskCountsTheLinesItCuts) {
    writeLogLine(log, "fits");
    // Three bytes are less than any stamped line needs, so a line written only in part counts as
    // lost just like one not written at all.
    disk.diskFree = 3;
    writeLogLine(log, "cut short");
    writeLogLine(log, "not at all");
    EXPECT_EQ(logLinesLost(log), 2u);
    disk.diskFree = INT64_MAX;
    writeLogLine(log, "room again");
    const std::string& text = disk.contents(kLogPath);
    // Searched for rather than compared whole, because a fragment of the cut line can stand before
    // the report.
    EXPECT_NE(text.find("[0] 2 log line(s) lost (the log could not be written)\r\n[0] room again\r\n"),
              std::string::npos)
        << text;
}

TEST_F(LogWriterTest, ALogDeletedWhileOpenIsMadeAnewAtTheNextCheck) {
    gNowMs = 100;
    writeLogLine(log, "before");
    disk.remove(kLogPath);
    gNowMs = 600;  // within a second of the last check: the old handle still takes it
    writeLogLine(log, "unseen");
    // 1100 ms after the first line at 100, so the check is due again; at 600 only 500 ms had
    // passed.
    gNowMs = 1200;
    writeLogLine(log, "after");
    EXPECT_EQ(disk.contents(kLogPath), "[1200] after\r\n");
    EXPECT_EQ(std::count(disk.calls.begin(), disk.calls.end(), std::string("open ") + kLogPath), 2);
}

// With the check on another thread, a line never opens the path to check it;
// the check closes a log deleted or renamed away, and the next line makes it anew.
TEST_F(LogWriterTest, ALogCheckedAsideIsMadeAnewAfterTheCheckAndNoLineOpensThePath) {
    checkLogPathAsideFromNow(log);
    writeLogLine(log, "before");
    disk.remove(kLogPath);
    // Far more than a second later, when a writer checking for itself would notice the deletion.
    // Here the line still goes to the old handle.
    gNowMs = 5000;
    writeLogLine(log, "unseen");
    EXPECT_FALSE(disk.exists(kLogPath));
    checkLogPathAside(log);
    writeLogLine(log, "after");
    EXPECT_EQ(disk.contents(kLogPath), "[5000] after\r\n");
    EXPECT_EQ(std::count(disk.calls.begin(), disk.calls.end(), std::string("open ") + kLogPath), 2);
    // A log still at its path stays open.
    checkLogPathAside(log);
    writeLogLine(log, "again");
    EXPECT_EQ(disk.contents(kLogPath), "[5000] after\r\n[5000] again\r\n");
    EXPECT_EQ(std::count(disk.calls.begin(), disk.calls.end(), std::string("open ") + kLogPath), 2);
}

// The check's close of a log gone from its path can be slow (a scanner on
// the close): a line written meanwhile on the game's thread does not wait for it.
LogWriter* gClosingLog = nullptr;
// The replaced close operation cannot capture anything, so the real close, the writer and the
// count reach it through globals.
void (*gRealClose)(FileHandle) = nullptr;
int gClosesUnderLock = 0;

TEST_F(LogWriterTest, TheCheckClosesAGoneLogWithTheLockFreeAndALineMeanwhileMakesItAnew) {
    HostFileOps ops = disk.ops();
    gRealClose = ops.close;
    gClosingLog = &log;
    gClosesUnderLock = 0;
    ops.close = [](FileHandle file) {
        // A non-zero word means the lock is held. The close then only counts, as writing a line
        // here would wait for a lock that its own thread holds.
        if (gClosingLog->lockWord.load() != 0) {
            ++gClosesUnderLock;
        } else {
            // Stands in for the game's thread writing in the middle of the close. The line lands
            // in the new file only if the writer let go of the old handle before closing it.
            writeLogLine(*gClosingLog, "during");
        }
        gRealClose(file);
    };
    initLogWriter(log, &ops, &paths, [] { return gNowMs; }, [] { std::this_thread::yield(); });
    checkLogPathAsideFromNow(log);
    writeLogLine(log, "before");
    disk.remove(kLogPath);
    checkLogPathAside(log);
    EXPECT_EQ(gClosesUnderLock, 0);
    writeLogLine(log, "after");
    EXPECT_EQ(disk.contents(kLogPath), "[0] during\r\n[0] after\r\n");
    gClosingLog = nullptr;
}

TEST_F(LogWriterTest, ALogRenamedAwayIsMadeAnewAndTheMovedFileKeepsItsLines) {
    writeLogLine(log, "first");
    ASSERT_TRUE(disk.ops().moveReplacing(kLogPath, "C:\\Game\\kept.log"));
    // Without a clock every line checks.
    LogWriter unclocked;
    initLogWriter(unclocked, &disk.ops(), &paths, nullptr, nullptr);
    // Takes over the open handle, as if this writer had opened the file before it was renamed; the
    // first writer is not used again.
    unclocked.file = log.file;
    writeLogLine(unclocked, "second");
    EXPECT_EQ(disk.contents(kLogPath), "[0] second\r\n");
    EXPECT_EQ(disk.contents("C:\\Game\\kept.log"), "[0] first\r\n");
}

struct CapCase {
    const char* name;
    bool oldLogIsAFolder;  // else the old-log name is cut to the log's own
    const char* line;
};

class LogCap : public LogWriterTest, public ::testing::WithParamInterface<CapCase> {};

// A rotation that cannot happen never lets the log grow past the cap: the
// log is emptied and says why.
TEST_P(LogCap, ALogThatCannotBeRotatedIsEmptiedAndSaysSo) {
    if (GetParam().oldLogIsAFolder) {
        disk.folders.insert(kOldLogPath);
    } else {
        // A module file name of 259 characters: "Skyvette.log.old" is cut to "Skyvette.log".
        const std::string directory = "C:\\" + std::string(243, 'd') + "\\";
        // 3 + 243 + 1 characters of directory and 12 of file name make 259. The log's own name is
        // just as long and fits, while ".old" would bring it to 263; cutting that back to 259
        // leaves the log's name again.
        const std::string module = directory + "Skyvette.asi";
        composeModulePaths(paths, module.c_str(), static_cast<uint32_t>(module.size()));
    }
    const std::string logPath = paths.logFile.c_str();
    disk.files[logPath] = "old contents\r\n";
    disk.reportedSizes[logPath] = kLogRotateAboveBytes + 1;
    writeLogLine(log, "first line");
    // The reason comes first in the emptied log, ahead of the line whose write found it too large.
    EXPECT_EQ(disk.contents(logPath), std::string("[0] ") + GetParam().line + "\r\n[0] first line\r\n");
    // The folder is discovered by one refused move; equal names are noticed without trying any.
    EXPECT_EQ(moves(), GetParam().oldLogIsAFolder ? 1 : 0);  // never a rename onto itself
    // Old contents thrown away by the emptying are not counted as lost lines.
    EXPECT_EQ(logLinesLost(log), 0u);
}

// The last argument names each test after its case instead of its index; such names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, LogCap,
                         ::testing::Values(CapCase{"OldLogIsAFolder", true, kLogRotationRefusedLine},
                                           CapCase{"OldLogNameCutToTheLogsOwn", false, kLogRotationSameNameLine}),
                         [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

}  // namespace
