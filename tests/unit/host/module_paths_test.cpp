#include "host/module_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct DirectoryCase {
    const char* moduleFileName;
    int queryLength;  // -1: the name's length
    const char* expectedDirectory;
};

class ModuleDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ModuleDirectory, IsTheFileNameUpToItsLastSeparator) {
    const DirectoryCase c = GetParam();
    ModulePaths paths;
    const uint32_t length = c.queryLength < 0 ? static_cast<uint32_t>(std::strlen(c.moduleFileName)) : c.queryLength;
    composeModulePaths(paths, c.moduleFileName, length);
    EXPECT_STREQ(paths.moduleDirectory.c_str(), c.expectedDirectory);
    EXPECT_EQ(std::string(paths.settingsFile.c_str()), std::string(c.expectedDirectory) + "Skyvette.ini");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleDirectory,
    ::testing::Values(DirectoryCase{"C:\\Games\\SomeGame\\Skyvette.asi", -1, "C:\\Games\\SomeGame\\"},
                      DirectoryCase{"C:/Games/SomeGame/Skyvette.asi", -1, "C:/Games/SomeGame/"},
                      DirectoryCase{"C:\\Games/mixed\\plugins/Skyvette.asi", -1, "C:\\Games/mixed\\plugins/"},
                      DirectoryCase{"Skyvette.asi", -1, ""},           // no separator: current directory
                      DirectoryCase{"C:\\Games\\Skyvette.asi", 0, ""},  // the query failed
                      DirectoryCase{"C:\\Games\\Skyvette.asi", 260, ""},  // the query cut the name off
                      DirectoryCase{"C:\\Games\\Skyvette.asi", 9, "C:\\Games\\"},  // only what the query returned counts
                      DirectoryCase{nullptr, 12, ""}));

TEST(ModulePaths, ComposesEveryAttachPathBesideTheModule) {
    ModulePaths paths;
    const char name[] = "D:\\IV\\Skyvette.asi";
    composeModulePaths(paths, name, sizeof name - 1);
    EXPECT_STREQ(paths.settingsFile.c_str(), "D:\\IV\\Skyvette.ini");
    EXPECT_STREQ(paths.logFile.c_str(), "D:\\IV\\Skyvette.log");
    EXPECT_STREQ(paths.statusFile.c_str(), "D:\\IV\\Skyvette.status.json");
    EXPECT_STREQ(paths.statusTempFile.c_str(), "D:\\IV\\Skyvette.status.json.tmp");
    EXPECT_STREQ(paths.helmInputIni.c_str(), "D:\\IV\\HelmInput.ini");
    EXPECT_STREQ(paths.harborCoreIni.c_str(), "D:\\IV\\HarborCore.ini");
    EXPECT_STREQ(paths.padRelayStatus.c_str(), "D:\\IV\\PadRelay.status.json");
    // Composed only when a rotation or the sound start needs them.
    EXPECT_TRUE(paths.oldLogFile.empty());
    EXPECT_TRUE(paths.soundFolder.empty());
    composeOldLogPath(paths);
    composeSoundFolderPath(paths);
    EXPECT_STREQ(paths.oldLogFile.c_str(), "D:\\IV\\Skyvette.log.old");
    EXPECT_STREQ(paths.soundFolder.c_str(), "D:\\IV\\Skyvette\\sfx\\");
}

TEST(ModulePaths, LongInstallPathsAreCutAt259Characters) {
    // A module file name of exactly 259 characters: its directory is 247.
    const std::string directory = "C:\\" + std::string(243, 'd') + "\\";
    const std::string moduleName = directory + "Skyvette.asi";
    ASSERT_EQ(moduleName.size(), 259u);
    ModulePaths paths;
    composeModulePaths(paths, moduleName.c_str(), static_cast<uint32_t>(moduleName.size()));
    EXPECT_EQ(std::string(paths.moduleDirectory.c_str()), directory);
    EXPECT_EQ(std::string(paths.logFile.c_str()), directory + "Skyvette.log");  // exactly 259
    EXPECT_EQ(std::string(paths.statusFile.c_str()), directory + "Skyvette.sta");
    // "Skyvette.status.json.tmp" would be cut to the status file's own name:
    // the temporary file takes a short name of its own instead.
    EXPECT_EQ(std::string(paths.statusTempFile.c_str()), directory + "~Skyvette.tm");
    EXPECT_EQ(std::string(paths.settingsFile.c_str()), directory + "Skyvette.ini");
    composeOldLogPath(paths);
    EXPECT_TRUE(pathsCollide(paths.oldLogFile.c_str(), paths.logFile.c_str()));
    composeSoundFolderPath(paths);
    EXPECT_EQ(std::strlen(paths.soundFolder.c_str()), 259u);
}

// Deeper still, the names cut down to the settings file's own: the log and
// the status file must never be written over the settings.
TEST(ModulePaths, NothingWrittenLandsOnTheSettingsFile) {
    for (uint32_t directoryLength = 240; directoryLength <= 258; ++directoryLength) {
        const std::string directory = "C:\\" + std::string(directoryLength - 4, 'd') + "\\";
        const std::string moduleName = directory + "S";
        ModulePaths paths;
        composeModulePaths(paths, moduleName.c_str(), static_cast<uint32_t>(moduleName.size()));
        const char* settings = paths.settingsFile.c_str();
        for (const PathText* written : {&paths.logFile, &paths.statusFile, &paths.statusTempFile}) {
            EXPECT_FALSE(pathsCollide(written->c_str(), settings)) << directoryLength;
        }
        EXPECT_FALSE(pathsCollide(paths.statusFile.c_str(), paths.logFile.c_str())) << directoryLength;
        EXPECT_FALSE(pathsCollide(paths.statusTempFile.c_str(), paths.statusFile.c_str())) << directoryLength;
        EXPECT_FALSE(pathsCollide(paths.statusTempFile.c_str(), paths.logFile.c_str())) << directoryLength;
    }
}

}  // namespace
