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
  // A file with content shows that the second call leaves an existing folder as it is and does not
  // make it anew.
  writeFile("replays/keep.qfr", {1, 2, 3});
  EXPECT_TRUE(ensureReplaysFolder());
  EXPECT_EQ(readFile("replays/keep.qfr"), (Bytes{1, 2, 3}));
}

TEST_F(ReplaysFolder, CannotBeMadeWhereTheParentIsMissing) {
  // A current directory that was removed under the game: the folder cannot be created.
  const auto here = std::filesystem::current_path();
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  // The process still stands in "gone" when it is removed, so the relative path "replays" has no
  // parent to be created in.
  std::filesystem::remove(here / "gone");
  EXPECT_FALSE(ensureReplaysFolder());
  // The way back comes before the test ends, because TearDown has to leave and clean up from a
  // directory that exists.
  std::filesystem::current_path(here);
}

// The refused names hold a backslash, a slash or a colon, or are exactly "." or "..". Other dots
// are allowed: "..." plus ".qfr" gives four dots before "qfr".
TEST(ReplayFilePath, IsFolderBackslashNameAndExtensionForOneFileName) {
  struct Row {
    const char* what;
    const char* name;
    const char* extension;
    const char* path;  // nullptr: the name forms no path
  } rows[] = {
      {"a plain frame file", "take", ".qfr", "replays\\take.qfr"},
      {"a plain position file", "take", ".dava", "replays\\take.dava"},
      {"an empty name gives the bare extension", "", ".qfr", "replays\\.qfr"},
      {"spaces at both ends are kept", " Stereo Madness ", ".qfr", "replays\\ Stereo Madness .qfr"},
      {"an extension in the name is kept", "abc.qfr", ".qfr", "replays\\abc.qfr.qfr"},
      {"three dots are a file name", "...", ".qfr", "replays\\....qfr"},
      {"a leading dot", ".hidden", ".qfr", "replays\\.hidden.qfr"},
      {"bytes as held, in the ANSI code page", "caf\xE9", ".qfr", "replays\\caf\xE9.qfr"},
      {"a backslash names a subfolder", "a\\b", ".qfr", nullptr},
      {"a slash names a subfolder", "a/b", ".qfr", nullptr},
      {"up out of the folder by backslash", "..\\up", ".qfr", nullptr},
      {"up out of the folder by slash", "../up", ".qfr", nullptr},
      {"a drive-relative name", "C:x", ".qfr", nullptr},
      {"an alternate data stream", "stream:alt", ".qfr", nullptr},
      {"the folder itself", ".", ".qfr", nullptr},
      {"the folder's parent", "..", ".qfr", nullptr},
      {"the folder's parent, position extension", "..", ".dava", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.what << ": \"" << row.name << "\"");
    const auto path = replayFilePath(row.name, row.extension);
    if (row.path) {
      // A fatal check, since the next line reads the optional and must not run when it is empty.
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(*path, row.path);
    } else {
      EXPECT_FALSE(path.has_value());
    }
  }
}

TEST(ReplayFilePath, RefusesANameWithAZeroByteThatWouldCutThePathShort) {
  // The length 7 keeps the zero byte inside the string. A C-style path would stop there and name
  // "replays\abc", without the extension.
  EXPECT_FALSE(replayFilePath(std::string("abc\0def", 7), ".qfr").has_value());
}

TEST_F(ReplaysFolder, OpeningItMakesItFirstThenAsksTheShellToOpenReplays) {
  openReplaysFolder();
  EXPECT_TRUE(std::filesystem::is_directory("replays"));
  // SetUp resets the records of the file seam, so a count of 1 belongs to this one call.
  EXPECT_EQ(nativeFiles.shellOpenCount, 1);
  EXPECT_EQ(nativeFiles.shellOpenPath, "replays");
}

TEST_F(ReplaysFolder, IsNotOpenedWhenItCannotBeMade) {
  const auto here = std::filesystem::current_path();
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove(here / "gone");
  // Called while the current directory is gone, so making the folder fails and the shell must not
  // be asked.
  openReplaysFolder();
  std::filesystem::current_path(here);
  // The count lives in the global nativeFiles, so it can be read after the directory is restored.
  EXPECT_EQ(nativeFiles.shellOpenCount, 0);
}

}  // namespace
