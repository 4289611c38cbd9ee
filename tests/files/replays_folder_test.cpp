// The replays folder, the name rule and opening the folder in the shell.
#include "files/replay_files.h"

#include <sys/stat.h>

#include "in_temp_folder.h"

namespace {

using ReplaysFolder = InTempFolder;

TEST_F(ReplaysFolder, IsCreatedOnDemandAndCountsAsThereWhenItAlreadyExists) {
  EXPECT_FALSE(exists("replays"));
  EXPECT_TRUE(ensureReplaysFolder());
  EXPECT_TRUE(std::filesystem::is_directory("replays"));
  writeFile("replays/keep.qfr", {1, 2, 3});
  EXPECT_TRUE(ensureReplaysFolder());
  EXPECT_EQ(readFile("replays/keep.qfr"), (Bytes{1, 2, 3}));
}

TEST_F(ReplaysFolder, CannotBeMadeWhereTheParentIsMissing) {
  // A current directory that was removed under the game: the folder cannot be created.
  const auto here = std::filesystem::current_path();
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove(here / "gone");
  EXPECT_FALSE(ensureReplaysFolder());
  std::filesystem::current_path(here);
}

TEST(ReplayFilePath, IsFolderBackslashNameAndExtensionForOneFileName) {
  struct Row {
    const char* name;
    const char* extension;
    const char* path;  // nullptr: the name forms no path
  } rows[] = {
      {"take", ".qfr", "replays\\take.qfr"},
      {"take", ".dava", "replays\\take.dava"},
      {"", ".qfr", "replays\\.qfr"},
      {" Stereo Madness ", ".qfr", "replays\\ Stereo Madness .qfr"},
      {"abc.qfr", ".qfr", "replays\\abc.qfr.qfr"},
      {"...", ".qfr", "replays\\....qfr"},
      {".hidden", ".qfr", "replays\\.hidden.qfr"},
      {"caf\xE9", ".qfr", "replays\\caf\xE9.qfr"},  // bytes as held, in the ANSI code page
      {"a\\b", ".qfr", nullptr},
      {"a/b", ".qfr", nullptr},
      {"..\\up", ".qfr", nullptr},
      {"../up", ".qfr", nullptr},
      {"C:x", ".qfr", nullptr},
      {"stream:alt", ".qfr", nullptr},
      {".", ".qfr", nullptr},
      {"..", ".qfr", nullptr},
      {"..", ".dava", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = replayFilePath(row.name, row.extension);
    if (row.path) {
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(*path, row.path);
    } else {
      EXPECT_FALSE(path.has_value());
    }
  }
}

TEST(ReplayFilePath, RefusesANameWithAZeroByteThatWouldCutThePathShort) {
  EXPECT_FALSE(replayFilePath(std::string("abc\0def", 7), ".qfr").has_value());
}

TEST_F(ReplaysFolder, OpeningItMakesItFirstThenAsksTheShellToOpenReplays) {
  openReplaysFolder();
  EXPECT_TRUE(std::filesystem::is_directory("replays"));
  EXPECT_EQ(nativeFiles.shellOpenCount, 1);
  EXPECT_EQ(nativeFiles.shellOpenPath, "replays");
}

TEST_F(ReplaysFolder, IsNotOpenedWhenItCannotBeMade) {
  const auto here = std::filesystem::current_path();
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove(here / "gone");
  openReplaysFolder();
  std::filesystem::current_path(here);
  EXPECT_EQ(nativeFiles.shellOpenCount, 0);
}

}  // namespace
