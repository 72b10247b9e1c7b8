#include "host/status_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_files.h"

namespace {

const char kStatus[] = "C:\\Game\\Skyvette.status.json";
const char kTemp[] = "C:\\Game\\Skyvette.status.json.tmp";
const std::string kNew = "{\"mode\":\"FLIGHT\"}";

class StatusFileTest : public ::testing::Test {
protected:
    FakeFiles disk;
    ModulePaths paths;

    void SetUp() override {
        const char name[] = "C:\\Game\\Skyvette.asi";
        composeModulePaths(paths, name, sizeof name - 1);
        disk.files[kStatus] = "{\"mode\":\"GROUND\"}";
    }
    void write() { replaceStatusFile(disk.ops(), paths, kNew.data(), static_cast<uint32_t>(kNew.size())); }
};

TEST_F(StatusFileTest, WritesTheTemporaryFileAndMovesItOverTheStatusFile) {
    write();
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
    write();
    EXPECT_EQ(disk.contents(kStatus), kNew);
    ASSERT_EQ(disk.calls.size(), 5u);
    EXPECT_EQ(disk.calls[3], std::string("create ") + kStatus + " share=3");
    EXPECT_EQ(disk.calls[4], std::string("close ") + kStatus);
}

TEST_F(StatusFileTest, NothingIsWrittenWhenTheTemporaryFileCannotBeCreated) {
    disk.failCreatePath = kTemp;
    disk.failCreatesOf = 1;
    write();
    EXPECT_EQ(disk.contents(kStatus), "{\"mode\":\"GROUND\"}");
    EXPECT_EQ(disk.calls.size(), 1u);
}

TEST_F(StatusFileTest, AShortWriteNeverReplacesTheLastCompleteFile) {
    disk.writeLimit = 5;  // a full disk
    write();
    EXPECT_EQ(disk.contents(kStatus), "{\"mode\":\"GROUND\"}");
    for (const std::string& call : disk.calls) EXPECT_NE(call.rfind("move ", 0), 0u) << call;
}

TEST_F(StatusFileTest, AMissingBufferLeavesTheStatusFileAlone) {
    replaceStatusFile(disk.ops(), paths, nullptr, 40);
    EXPECT_EQ(disk.contents(kStatus), "{\"mode\":\"GROUND\"}");
    EXPECT_TRUE(disk.calls.empty());
}

}  // namespace
