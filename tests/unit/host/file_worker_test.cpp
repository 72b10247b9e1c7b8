// The file thread's hand-off and answers: a status file handed over is
// written whole by the next pass, a newer one replaces one not taken yet,
// lost files come back one per later hand-off (so the status file's fault
// lines and counts stay as they were, one file late), and the answers are
// the platform's, read at their cadence. Two threads at once: every file
// written is one that was handed over, whole, in order, and the companion's
// three values are never mixed.
#include "host/file_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tick_game.h"

namespace {

// The platform's side: what was written, and what the files hold.
struct FakePlatform {
    std::vector<std::string> written;
    bool refuse = false;
    int32_t serial = 3;
    int32_t serialReads = 0;
    bool companionThere = true;
    int32_t launch = 1, companionSerial = 7, mode = 2;
    int32_t companionReads = 0;
    int32_t padMode = 2;
    int32_t logChecks = 0;
};
FakePlatform* gPlatform = nullptr;

int32_t writeStatus(const char* bytes, uint32_t length) {
    if (gPlatform->refuse) return 0;
    gPlatform->written.emplace_back(bytes, length);
    return 1;
}
int32_t readSerial() {
    ++gPlatform->serialReads;
    return gPlatform->serial;
}
int32_t readCompanion(int32_t* launch, int32_t* serial, int32_t* mode) {
    ++gPlatform->companionReads;
    if (!gPlatform->companionThere) return 0;
    *launch = gPlatform->launch;
    *serial = gPlatform->companionSerial;
    *mode = gPlatform->mode;
    return 1;
}
int32_t readPadRelay(int32_t* mode) {
    *mode = gPlatform->padMode;
    return 1;
}
void checkLog() { ++gPlatform->logChecks; }

const FileWorkerJobs kJobs{writeStatus, readSerial, readCompanion, readPadRelay, checkLog};

class FileWorkerTest : public ::testing::Test {
protected:
    FakePlatform platform;
    std::unique_ptr<FileWorker> worker = std::make_unique<FileWorker>();
    void SetUp() override {
        gPlatform = &platform;
        initFileWorker(*worker, kJobs, 1000);
    }
    void TearDown() override { gPlatform = nullptr; }
    int32_t hand(const std::string& text, uint32_t nowMs = 1000) {
        return handStatusFile(*worker, text.data(), static_cast<uint32_t>(text.size()), nowMs);
    }
};

TEST_F(FileWorkerTest, AHandedFileIsWrittenWholeByTheNextPassAndANewerOneReplacesAWaitingOne) {
    hand("{\"a\":1}\n");
    EXPECT_TRUE(platform.written.empty());  // the script thread only copies
    fileWorkerPass(*worker, 1010);
    ASSERT_EQ(platform.written.size(), 1u);
    EXPECT_EQ(platform.written[0], "{\"a\":1}\n");
    fileWorkerPass(*worker, 1020);
    EXPECT_EQ(platform.written.size(), 1u);  // nothing new: nothing written
    EXPECT_EQ(hand("{\"b\":2}\n", 2000), 1);
    EXPECT_EQ(hand("{\"c\":3}\n", 2010), 1) << "b, superseded at once, is no loss";
    fileWorkerPass(*worker, 2020);
    ASSERT_EQ(platform.written.size(), 2u);
    EXPECT_EQ(platform.written[1], "{\"c\":3}\n");
    EXPECT_EQ(worker->filesReplaced, 1u);
    EXPECT_EQ(worker->filesWritten.load(), 2u);
    // A file that waited a whole status period for a held-up worker is lost,
    // reported once.
    EXPECT_EQ(hand("{\"d\":4}\n", 3000), 1);
    EXPECT_EQ(hand("{\"e\":5}\n", 3000 + kFileWorkerHeldUpMs), 0) << "d was never written";
    EXPECT_EQ(hand("{\"f\":6}\n", 3010 + kFileWorkerHeldUpMs), 1);
    fileWorkerPass(*worker, 3020 + kFileWorkerHeldUpMs);
    EXPECT_EQ(platform.written.back(), "{\"f\":6}\n");
}

TEST_F(FileWorkerTest, EveryLostFileIsReportedOnceByALaterHandOff) {
    EXPECT_EQ(hand("one"), 1);
    platform.refuse = true;
    fileWorkerPass(*worker, 1010);
    EXPECT_EQ(hand("two"), 0);  // "one" was lost
    fileWorkerPass(*worker, 1020);
    EXPECT_EQ(hand("three"), 0);  // "two" too
    platform.refuse = false;
    fileWorkerPass(*worker, 1030);
    EXPECT_EQ(hand("four"), 1);
    EXPECT_EQ(worker->filesLost.load(), 2u);
    ASSERT_EQ(platform.written.size(), 1u);
    EXPECT_EQ(platform.written[0], "three");
}

TEST_F(FileWorkerTest, AnswersAreThereFromTheStartAndReadAgainAtTheirCadence) {
    int32_t launch = -1, serial = 0, mode = -1;
    EXPECT_EQ(workerLiveSerial(*worker), 3);
    EXPECT_EQ(workerCompanionIni(*worker, &launch, &serial, &mode), 1);
    EXPECT_EQ(launch, 1);
    EXPECT_EQ(serial, 7);
    EXPECT_EQ(mode, 2);
    int32_t padMode = 0;
    EXPECT_EQ(workerPadRelayMode(*worker, &padMode), 1);
    EXPECT_EQ(padMode, 2);
    platform.serial = 4;
    platform.companionThere = false;
    fileWorkerPass(*worker, 1000 + kFileWorkerSerialMs - 1);
    EXPECT_EQ(workerLiveSerial(*worker), 3);
    fileWorkerPass(*worker, 1000 + kFileWorkerSerialMs);
    EXPECT_EQ(workerLiveSerial(*worker), 4);
    EXPECT_EQ(workerCompanionIni(*worker, &launch, &serial, &mode), 1);
    fileWorkerPass(*worker, 1000 + kFileWorkerCompanionMs);
    // No file: the outputs are left alone, as readCompanionIni leaves them.
    launch = serial = mode = 99;
    EXPECT_EQ(workerCompanionIni(*worker, &launch, &serial, &mode), 0);
    EXPECT_EQ(launch, 99);
    EXPECT_EQ(platform.companionReads, 2);
    EXPECT_EQ(platform.logChecks, 1);
}

// The serial the script thread read with the settings file is the answer
// until a reading of the worker's that began after it has ended: one that
// was under way already may have seen the file before.
FileWorker* gRefreshingWorker = nullptr;
int32_t readSerialWhileTheScriptThreadRefreshes() {
    const int32_t before = gPlatform->serial;  // what the file said when this reading looked
    gPlatform->serial = 5;
    takeFreshLiveSerial(*gRefreshingWorker, 5);
    return before;
}

TEST_F(FileWorkerTest, ASerialReadWithTheSettingsFileHoldsUntilTheWorkersNextReadingEnds) {
    platform.serial = 0;  // held: the profile reader answers 0
    fileWorkerPass(*worker, 1000 + kFileWorkerSerialMs);
    ASSERT_EQ(workerLiveSerial(*worker), 0);
    // The worker's next reading starts before the file is let go and ends after.
    FileWorkerJobs jobs = kJobs;
    jobs.readLiveSerial = readSerialWhileTheScriptThreadRefreshes;
    worker->jobs = jobs;
    gRefreshingWorker = worker.get();
    fileWorkerPass(*worker, 1000 + 2 * kFileWorkerSerialMs);
    EXPECT_EQ(workerLiveSerial(*worker), 5) << "not the 0 of the reading under way";
    worker->jobs = kJobs;
    fileWorkerPass(*worker, 1000 + 2 * kFileWorkerSerialMs + 10);
    EXPECT_EQ(workerLiveSerial(*worker), 5) << "no reading due yet";
    platform.serial = 6;
    fileWorkerPass(*worker, 1000 + 3 * kFileWorkerSerialMs);
    EXPECT_EQ(workerLiveSerial(*worker), 6) << "the worker's own reading again";
}

// Through the tick and the status report: the same lines and counts as a
// write in place, each a file later.
FileWorker* gHandedWorker = nullptr;

int32_t handToWorker(const char* bytes, uint32_t length) {
    return handStatusFile(*gHandedWorker, bytes, length, tick_test::serviceNowMs());
}

void fillHandingServices(PlatformServices* services) {
    tick_test::fillTickGameServices(services);
    services->writeStatusFile = handToWorker;
}

class HandedStatus : public tick_test::TickFixture {
protected:
    std::unique_ptr<FileWorker> worker = std::make_unique<FileWorker>();
    void SetUp() override {
        TickFixture::SetUp();
        gHandedWorker = worker.get();
        initFileWorker(*worker, FileWorkerJobs{tick_test::serviceWriteStatus, nullptr, nullptr, nullptr, nullptr}, 0);
        setPlatformServicesFiller(fillHandingServices);
    }
    void runWithTheWorker(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            tick();
            fileWorkerPass(*worker, game.nowMs);
        }
    }
};

TEST_F(HandedStatus, LostFilesAreCountedSaidOnceAndReportedAsBefore) {
    runWithTheWorker(0.5f);
    game.statusRefused = true;
    runWithTheWorker(3.0f);
    EXPECT_EQ(game.linesStartingWith("Status file could not be written; the last complete one stays").size(), 1u);
    game.statusRefused = false;
    runWithTheWorker(2.0f);
    const uint32_t lost = context().tick.stats.statusWritesLost;
    EXPECT_GE(lost, 3u);
    EXPECT_EQ(lost, worker->filesLost.load());
    EXPECT_EQ(game.linesStartingWith("Status file written again (" + std::to_string(lost) + " write(s) lost)").size(),
              1u);
    const json_check::Parsed status = lastStatus();
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.value("faults.statusWritesLost"), std::to_string(lost));
}

// A file thread held up (a scanner holding the disk) for several status
// periods puts none of the files handed meanwhile in place: the log says so
// once, the last complete file stays, and when it runs again the files it
// never took are counted lost.
TEST_F(HandedStatus, FilesAThreadHeldUpNeverTookAreCountedLostAndSaidOnce) {
    runWithTheWorker(1.5f);
    const uint32_t writtenBefore = worker->filesWritten.load();
    for (int i = 0; i < 4 * 60; ++i) tick();  // no pass for 4 s
    EXPECT_EQ(worker->filesWritten.load(), writtenBefore);
    EXPECT_EQ(game.linesStartingWith("Status file could not be written; the last complete one stays").size(), 1u);
    runWithTheWorker(2.0f);
    const uint32_t lost = context().tick.stats.statusWritesLost;
    EXPECT_EQ(lost, worker->filesReplaced);
    EXPECT_GE(lost, 3u);
    EXPECT_EQ(game.linesStartingWith("Status file written again (" + std::to_string(lost) + " write(s) lost)").size(),
              1u);
}

TEST(FileWorkerThreads, FilesWrittenAreWholeAndInOrderAndCompanionValuesNeverMixed) {
    static std::vector<std::string> written;
    written.clear();
    static FileWorker* shared = nullptr;
    auto worker = std::make_unique<FileWorker>();
    shared = worker.get();
    static std::atomic<int32_t> triple{0};
    static std::atomic<bool> stop{false};
    stop = false;
    const FileWorkerJobs jobs{[](const char* bytes, uint32_t length) {
                                  written.emplace_back(bytes, length);
                                  return int32_t{1};
                              },
                              nullptr,
                              [](int32_t* a, int32_t* b, int32_t* c) {
                                  const int32_t v = triple.fetch_add(1);
                                  *a = *b = *c = v;
                                  return int32_t{1};
                              },
                              nullptr, nullptr};
    initFileWorker(*worker, jobs, 0);
    std::thread thread([] {
        uint32_t now = 0;
        while (!stop.load()) {
            fileWorkerPass(*shared, now);
            now += kFileWorkerCompanionMs;  // every pass reads the companion too
        }
        fileWorkerPass(*shared, now);
    });
    // Each file is its number repeated, as long as the number says.
    for (int n = 1; n <= 3000; ++n) {
        const std::string text(static_cast<size_t>(n % 900 + 1), static_cast<char>('a' + n % 26));
        const std::string file = std::to_string(n) + ":" + text;
        handStatusFile(*worker, file.data(), static_cast<uint32_t>(file.size()), 0);
        int32_t a = 0, b = 0, c = 0;
        if (workerCompanionIni(*worker, &a, &b, &c)) {
            EXPECT_TRUE(a == b && b == c) << a << " " << b << " " << c;
        }
    }
    stop = true;
    thread.join();
    ASSERT_FALSE(written.empty());
    int previous = 0;
    for (const std::string& file : written) {
        const size_t colon = file.find(':');
        ASSERT_NE(colon, std::string::npos);
        const int n = std::stoi(file.substr(0, colon));
        EXPECT_GT(n, previous);
        previous = n;
        EXPECT_EQ(file.substr(colon + 1), std::string(static_cast<size_t>(n % 900 + 1), static_cast<char>('a' + n % 26)));
    }
    EXPECT_EQ(previous, 3000);  // the last file handed over is written
}

}  // namespace
