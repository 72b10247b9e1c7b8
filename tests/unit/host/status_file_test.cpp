/*
 * Checks how the status file is replaced so that a reader finds a complete file: the new text goes
 * to a temporary file, which is then moved over the old one. If the move is refused, the file is
 * rewritten in place, with the previous contents kept at hand for an undo. Each test sets one or
 * more disk faults, calls write() and checks the result code, the surviving contents and, where
 * order matters, the list of disk calls.
 */
#include "host/status_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_files.h"

namespace {

const char kStatus[] = "C:\\Game\\Skyvette.status.json";
const char kTemp[] = "C:\\Game\\Skyvette.status.json.tmp";
// Old and new text are both 17 bytes long, which the disk-space sums below depend on.
const std::string kOld = "{\"mode\":\"GROUND\"}";
const std::string kNew = "{\"mode\":\"FLIGHT\"}";

class StatusFileTest : public ::testing::Test {
protected:
    FakeFiles disk;
    ModulePaths paths;
    std::unique_ptr<StatusFileScratch> scratch = std::make_unique<StatusFileScratch>();

    void SetUp() override {
        const char name[] = "C:\\Game\\Skyvette.asi";
        composeModulePaths(paths, name, sizeof name - 1);
        // A complete earlier file is always there at the start, so a test can tell whether a
        // failed write spared it.
        disk.files[kStatus] = kOld;
    }
    StatusFileWrite write() {
        return replaceStatusFile(disk.ops(), paths, kNew.data(), static_cast<uint32_t>(kNew.size()), *scratch);
    }
    // Looks for an attempted move, whatever its outcome.
    bool moved() const {
        for (const std::string& call : disk.calls) {
            if (call.rfind("move ", 0) == 0) return true;
        }
        return false;
    }
};

TEST_F(StatusFileTest, WritesTheTemporaryFileAndMovesItOverTheStatusFile) {
    EXPECT_EQ(write(), StatusFileWrite::kReplaced);
    EXPECT_EQ(disk.contents(kStatus), kNew);
    EXPECT_FALSE(disk.exists(kTemp));
    const std::vector<std::string> expected = {
        std::string("create ") + kTemp + " share=1",  // read sharing only while it is written
        std::string("close ") + kTemp,
        std::string("move ") + kTemp + " " + kStatus,
    };
    EXPECT_EQ(disk.calls, expected);
}

TEST_F(StatusFileTest, AReaderRefusingDeleteSharingGetsTheFileRewrittenInPlace) {
    disk.heldWithoutDeleteSharing.insert(kStatus);
    EXPECT_EQ(write(), StatusFileWrite::kRewritten);
    EXPECT_EQ(disk.contents(kStatus), kNew);
    // The temporary file's create and close and the refused move come first, then the in-place
    // create and close. share=3 lets others write as well as read, unlike the temporary file's
    // share=1.
    ASSERT_EQ(disk.calls.size(), 5u);
    EXPECT_EQ(disk.calls[3], std::string("create ") + kStatus + " share=3");
    EXPECT_EQ(disk.calls[4], std::string("close ") + kStatus);
}

// The in-place rewrite empties the file first; a rewrite that comes up short
// must put the last complete file back, never leave a cut one.
TEST_F(StatusFileTest, AShortInPlaceRewriteIsUndone) {
    disk.heldWithoutDeleteSharing.insert(kStatus);
    // The limit applies to one write of the status file, so the rewrite stops after 10 of 17 bytes
    // while the undo that follows goes through in full.
    disk.shortNextWriteOf[kStatus] = 10;  // {"build":" and no more
    EXPECT_EQ(write(), StatusFileWrite::kLost);
    EXPECT_EQ(disk.contents(kStatus), kOld);
}

// Free space is 17 + 10 + 3 = 30 bytes. The temporary file takes 17 and the short rewrite 10, so
// the undo finds 3 bytes for its 17 and the file stays cut. That gets a result of its own, because
// kLost elsewhere goes with an intact old file.
TEST_F(StatusFileTest, AnUndoThatAlsoComesUpShortIsReported) {
    disk.heldWithoutDeleteSharing.insert(kStatus);
    disk.shortNextWriteOf[kStatus] = 10;
    // The rewrite takes 10 bytes and the disk is then full for the undo.
    disk.diskFree = static_cast<int64_t>(kNew.size()) + 10 + 3;
    EXPECT_EQ(write(), StatusFileWrite::kLeftIncomplete);
    EXPECT_FALSE(statusFileWritten(StatusFileWrite::kLeftIncomplete));
}

TEST_F(StatusFileTest, TheInPlaceRewriteIsNotTakenWhenThePreviousFileCannotBeRead) {
    disk.heldWithoutDeleteSharing.insert(kStatus);
    // Without a copy of the old contents there would be nothing to undo with, so the rewrite must
    // not even open the status file, as opening it that way empties it.
    disk.failReads = true;
    EXPECT_EQ(write(), StatusFileWrite::kLost);
    EXPECT_EQ(disk.contents(kStatus), kOld);
    for (const std::string& call : disk.calls) EXPECT_NE(call, std::string("create ") + kStatus + " share=3");
}

TEST_F(StatusFileTest, NothingIsWrittenWhenTheTemporaryFileCannotBeCreated) {
    disk.failCreatePath = kTemp;
    disk.failCreatesOf = 1;
    EXPECT_EQ(write(), StatusFileWrite::kLost);
    EXPECT_EQ(disk.contents(kStatus), kOld);
    // The failed create is the sole call: no move and no in-place attempt follow.
    EXPECT_EQ(disk.calls.size(), 1u);
}

TEST_F(StatusFileTest, AShortWriteNeverReplacesTheLastCompleteFile) {
    // Five of the 17 bytes reach the temporary file. The short write has to be noticed before the
    // move, or the cut text would replace the good file.
    disk.writeLimit = 5;  // a full disk
    EXPECT_EQ(write(), StatusFileWrite::kLost);
    EXPECT_EQ(disk.contents(kStatus), kOld);
    EXPECT_FALSE(moved());
}

struct FolderFault {
    const char* name;
    // A plain function pointer, so the lambdas in the list below must not capture anything.
    void (*apply)(FakeFiles&);
};

class StatusFolderFaults : public StatusFileTest, public ::testing::WithParamInterface<FolderFault> {};

TEST_P(StatusFolderFaults, AreReportedAsLostAndLeaveTheLastFile) {
    GetParam().apply(disk);
    EXPECT_EQ(write(), StatusFileWrite::kLost);
    // Writes a second time: the fault is still there, and the first failure must not make the next
    // attempt look successful.
    EXPECT_FALSE(statusFileWritten(write()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StatusFolderFaults,
    ::testing::Values(FolderFault{"ReadOnlyFolder", [](FakeFiles& d) { d.readOnly = true; }},
                      FolderFault{"StatusPathIsAFolder",
                                  [](FakeFiles& d) {
                                      // The file from SetUp has to go first, so that the path is a
                                      // folder and nothing else.
                                      d.files.erase(kStatus);
                                      d.folders.insert(kStatus);
                                  }},
                      FolderFault{"TemporaryPathIsAFolder", [](FakeFiles& d) { d.folders.insert(kTemp); }}),
    [](const ::testing::TestParamInfo<FolderFault>& info) { return std::string(info.param.name); });

TEST_F(StatusFileTest, AMissingBufferLeavesTheStatusFileAlone) {
    // The length of 40 is deliberate: a null buffer must be refused even when the length claims
    // there is text, and before the first disk call.
    EXPECT_EQ(replaceStatusFile(disk.ops(), paths, nullptr, 40, *scratch), StatusFileWrite::kLost);
    EXPECT_EQ(disk.contents(kStatus), kOld);
    EXPECT_TRUE(disk.calls.empty());
}

// A folder of 239 characters or more cuts "Skyvette.status.json.tmp" to the
// status file's own name: the temporary file takes a short name of its own,
// so that the file is still replaced whole, never renamed onto itself.
TEST_F(StatusFileTest, ACutTemporaryNameTakesAShortNameOfItsOwn) {
    // At 236 the temporary name needs 260 characters and loses one; at 239 the status name fits
    // exactly (239 + 20 = 259) and ".tmp" is gone entirely. Lengths up to 247 are really checked,
    // since from 248 on the module name itself reaches 260.
    for (uint32_t directoryLength = 236; directoryLength <= 258; ++directoryLength) {
        std::string module = "C:\\" + std::string(directoryLength - 4, 'd') + "\\Skyvette.asi";
        ModulePaths deep;
        composeModulePaths(deep, module.c_str(), static_cast<uint32_t>(module.size() < 260 ? module.size() : 260));
        if (module.size() >= 260) {
            // The module-name query would cut it off: nothing to check here.
            continue;
        }
        ASSERT_FALSE(pathsCollide(deep.statusTempFile.c_str(), deep.statusFile.c_str())) << directoryLength;
        if (deep.statusFile.empty()) continue;
        // A new disk for each length, so files and calls from the previous round cannot affect
        // this one.
        FakeFiles deepDisk;
        deepDisk.files[deep.statusFile.c_str()] = kOld;
        EXPECT_EQ(replaceStatusFile(deepDisk.ops(), deep, kNew.data(), static_cast<uint32_t>(kNew.size()), *scratch),
                  StatusFileWrite::kReplaced)
            << directoryLength;
        EXPECT_EQ(deepDisk.contents(deep.statusFile.c_str()), kNew) << directoryLength;
    }
}

}  // namespace
