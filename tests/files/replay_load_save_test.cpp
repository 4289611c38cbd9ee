// Saving the current Replay to its frame replay file and loading both formats by name.
#include <sys/stat.h>

#include <bit>

#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "in_temp_folder.h"

namespace {

using ReplaySave = InTempFolder;
using ReplayLoad = InTempFolder;

// The bytes are little-endian: 0x3C888889 is the float 1/60 and 0x3F800000 is 1.0, then comes one
// six-byte record with time 0x78 = 120, '1' for pressed and '0' for the player flag. The header
// matches the defaults of makeCurrent, so saving one press at frame 120 must give exactly these
// bytes.
const Bytes pressAt120 = {0x89, 0x88, 0x88, 0x3C, 0x00, 0x00, 0x80, 0x3F, 0x78, 0x00, 0x00, 0x00, 0x31, 0x30};

// Makes the current directory unusable for a folder: it is removed while we stand in it.
struct InRemovedDirectory {
  // Initialized before the constructor body runs, so it holds the directory to return to, not
  // "gone".
  std::filesystem::path back = std::filesystem::current_path();
  InRemovedDirectory() {
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    // Removed by its absolute path; the process then stands in a directory without a name, where
    // no subfolder can be created.
    std::filesystem::remove(back / "gone");
  }
  // Goes back even when an assertion ends the test early, so that TearDown starts from the test's
  // own folder.
  ~InRemovedDirectory() { std::filesystem::current_path(back); }
};

TEST_F(ReplaySave, WritesTheFourteenBytesUnderTheReplaysNameAndLeavesNoTemporaryFile) {
  makeCurrent("take", {makeInput(120, true, false)});
  ::testing::internal::CaptureStdout();
  saveReplay();
  // The message shows the path with a backslash and counts one input in the singular; the file
  // itself is found below under a forward slash.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "saved replays\\take.qfr: 1 input\n")
      << "a save that works says where it went, once";
  EXPECT_EQ(readFile("replays/take.qfr"), pressAt120);
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"take.qfr"});
}

TEST_F(ReplaySave, ClearsPositionModeAndWritesTheFramesAsTheyStand) {
  Replay& replay = makeCurrent("run", {makeInput(0, true, true, 1234.5f), makeInput(7, false, true, 2.0f)});
  replay.positionMode = true;
  saveReplay();
  EXPECT_FALSE(replay.positionMode);
  // The time fields hold the frames 0 and 7; the x positions 1234.5 and 2.0 that the inputs also
  // carry do not reach the file.
  EXPECT_EQ(readFile("replays/run.qfr"), replayBytes(1.0f / 60.0f, 1.0f, {{0, '1', '1'}, {7, '0', '1'}}));
}

TEST_F(ReplaySave, ClearsPositionModeEvenWhenTheFolderCannotBeMade) {
  Replay& replay = makeCurrent("run", {makeInput(1, true, false)});
  replay.positionMode = true;
  {
    // The inner scope ends before the checks, so exists() looks in the test's folder again and not
    // in the removed one.
    InRemovedDirectory removed;
    saveReplay();
  }
  EXPECT_FALSE(replay.positionMode);
  EXPECT_FALSE(exists("replays"));
}

TEST_F(ReplaySave, WritesAReplayWithoutInputsAsTheHeaderAloneWhichLoadsAsNothing) {
  makeCurrent("empty", {}, 0.5f, 2.0f);
  saveReplay();
  // Eight bytes and no record. The loader wants at least one whole record, so a replay saved empty
  // cannot be loaded back.
  EXPECT_EQ(readFile("replays/empty.qfr"), header(0.5f, 2.0f));
  EXPECT_EQ(loadFrameReplay("empty"), nullptr);
}

TEST_F(ReplaySave, SavingTwiceKeepsOnlyTheSecondContent) {
  Replay& replay =
      makeCurrent("twice", {makeInput(1, true, false), makeInput(2, false, false), makeInput(3, true, true)});
  saveReplay();
  // The file must shrink from 8 + 3 * 6 = 26 bytes to 14; writing over the old file without
  // cutting it would leave 12 stale bytes at the end.
  replay.inputs.resize(1);
  replay.speed = 0.5f;
  saveReplay();
  EXPECT_EQ(readFile("replays/twice.qfr"), replayBytes(1.0f / 60.0f, 0.5f, {{1, '1', '0'}}));
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"twice.qfr"});
}

TEST_F(ReplaySave, WithoutACurrentReplayWritesNothing) {
  saveReplay();
  EXPECT_FALSE(exists("replays"));
}

// A name that is not one file name in the folder writes nothing, anywhere.
TEST_F(ReplaySave, UnderANameThatIsNotOneFileNameWritesNothing) {
  // With this folder present, "sub/x" has a place to go, so only the name rule can keep the file
  // from being written.
  std::filesystem::create_directories("replays/sub");
  // The explicit length 5 keeps the zero byte and the "x" after it; without it the string would
  // end at "abc" and be a valid name.
  const std::string names[] = {"sub\\x", "sub/x", "..", ".", "../x", "C:x", std::string("abc\0x", 5)};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    makeCurrent(name, {makeInput(1, true, false)});
    saveReplay();
  }
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(std::filesystem::is_empty("replays/sub"));
  // "../x" would land here, beside the replays folder, so the current directory is counted too.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "only the folder itself";
}

// A save that cannot complete leaves the previous file byte for byte and no temporary file.
TEST_F(ReplaySave, ThatFailsKeepsThePreviousFileByteForByte) {
  // Each case breaks one thing after a good save, so there is a previous file to lose. The lambdas
  // capture nothing, which lets them convert to plain function pointers.
  struct Case {
    const char* what;
    void (*breakIt)();
  } cases[] = {
      {"the disk fills up after 10 bytes", [] { nativeFiles.writeLimit = 10; }},
      {"the disk is full", [] { nativeFiles.writeLimit = 0; }},
      {"every name of the temporary file is taken",
       [] {
         // Directories occupy the names of attempts 0 to 99 for this process id, so the save
         // cannot create a temporary file under any of them.
         for (int attempt = 0; attempt < 100; ++attempt)
           std::filesystem::create_directory("replays/dava-save-" + std::to_string(getpid()) + "-" +
                                             std::to_string(attempt) + ".tmp");
       }},
      {"the file was made read-only",
       [] { std::filesystem::permissions("replays/take.qfr", std::filesystem::perms::owner_read); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left behind, such as the hundred directories or the read-only
    // file.
    std::filesystem::remove_all("replays");
    // Lifts the write limit of the case before; the first save below has to succeed.
    nativeFiles = NativeFiles{};
    Replay& replay = makeCurrent("take", {makeInput(120, true, false)});
    saveReplay();
    ASSERT_EQ(readFile("replays/take.qfr"), pressAt120);
    c.breakIt();
    // A hundred inputs make 608 bytes, well past the 10-byte limit, and differ from the first
    // save, so any part of them in the old file would show.
    replay.inputs.assign(100, makeInput(5, false, true));
    ::testing::internal::CaptureStdout();
    saveReplay();
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile("replays/take.qfr"), pressAt120);
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(console.rfind("Dava: the replay \"take\" was not saved: ", 0), 0u) << console;
    const auto entries = folderEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "take.qfr"), 1);
    // True only for the two cases that set a limit. The case of taken names leaves its directories
    // in the folder, so its listing cannot be the single file.
    if (nativeFiles.writeLimit != static_cast<size_t>(-1)) {
      EXPECT_EQ(entries, std::vector<std::string>{"take.qfr"}) << "the partial temporary file is removed";
    }
  }
}

TEST_F(ReplaySave, OverADirectoryOfTheFilesNameLeavesTheDirectoryAndNoTemporaryFile) {
  std::filesystem::create_directories("replays/take.qfr");
  // A file inside keeps the directory from being empty, and reading it back shows that the failed
  // save did not clear it.
  writeFile("replays/take.qfr/inside", {9});
  makeCurrent("take", {makeInput(120, true, false)});
  saveReplay();
  EXPECT_TRUE(std::filesystem::is_directory("replays/take.qfr"));
  EXPECT_EQ(readFile("replays/take.qfr/inside"), Bytes{9});
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"take.qfr"});
}

TEST_F(ReplayLoad, ReadsTheFourteenBytesIntoANewReplayNamedAsAsked) {
  writeFile("replays/take.qfr", pressAt120);
  auto replay = loadFrameReplay("take");
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->name, "take");
  EXPECT_FALSE(replay->positionMode);
  // Compared with the exact bit pattern, since the loader must pass the header float through
  // without rounding.
  EXPECT_EQ(replay->frameInterval, std::bit_cast<float>(0x3C888889u));
  EXPECT_EQ(replay->speed, 1.0f);
  ASSERT_EQ(replay->inputs.size(), 1u);
  EXPECT_EQ(replay->inputs[0].frame, 120);
  EXPECT_TRUE(replay->inputs[0].pressed);
  EXPECT_FALSE(replay->inputs[0].playerFlag);
  EXPECT_EQ(bot.currentReplay, nullptr) << "the loader hands the Replay over and keeps nothing";
}

TEST_F(ReplayLoad, ReadsAPositionFileIntoAPositionModeReplay) {
  // In a position file the time field holds the bits of a float: 0x449A5000 is 1234.5 and
  // 0x3F800000 is 1.0.
  writeFile("replays/run.dava", replayBytes(0.25f, 2.0f, {{0x449A5000u, '1', '1'}, {0x3F800000u, '0', 'x'}}));
  auto replay = loadPositionReplay("run");
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->name, "run");
  EXPECT_TRUE(replay->positionMode);
  EXPECT_EQ(replay->frameInterval, 0.25f);
  EXPECT_EQ(replay->speed, 2.0f);
  ASSERT_EQ(replay->inputs.size(), 2u);
  EXPECT_EQ(replay->inputs[0].xPosition, 1234.5f);
  EXPECT_EQ(replay->inputs[0].frame, 0);
  EXPECT_TRUE(replay->inputs[0].pressed && replay->inputs[0].playerFlag);
  EXPECT_EQ(replay->inputs[1].xPosition, 1.0f);
  EXPECT_FALSE(replay->inputs[1].pressed);
  // The player byte here is 'x', neither '0' nor '1', and it still reads as set.
  EXPECT_TRUE(replay->inputs[1].playerFlag);
}

// The name asked for picks the file (name + extension) and names the Replay as it is, so that a
// save of a loaded frame replay writes the file it came from and no other.
TEST_F(ReplayLoad, OpensNamePlusExtensionAndNamesTheReplayAsAsked) {
  struct Row {
    const char* what;
    const char* asked;
    const char* file;  // in replays/
    bool position;
  } rows[] = {
      {"frame: the extension inside a longer suffix", "take.qfr2", "take.qfr2.qfr", false},
      {"frame: a plain name", "take", "take.qfr", false},
      {"frame: the extension twice inside", "a.qfr.b.qfr", "a.qfr.b.qfr.qfr", false},
      {"frame: the position extension inside", "x.dava", "x.dava.qfr", false},
      {"frame: an empty name opens the bare extension", "", ".qfr", false},
      {"position: the extension inside a longer suffix", "run.dava1", "run.dava1.dava", true},
      {"position: the frame extension inside", "run.qfr", "run.qfr.dava", true},
      {"position: an empty name opens the bare extension", "", ".dava", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.what << ": asked for \"" << row.asked << "\"");
    // Only the expected file exists in each round, so a loader that built another name would find
    // nothing.
    std::filesystem::remove_all("replays");
    writeFile(std::string("replays/") + row.file, pressAt120);
    auto replay = row.position ? loadPositionReplay(row.asked) : loadFrameReplay(row.asked);
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->name, row.asked);
    // Saving writes the frame format only, so the position rows end here.
    if (row.position) continue;
    // Changing the frame from 120 to 7 shows that the save really rewrote the file; unchanged
    // bytes would prove nothing.
    replay->inputs[0].frame = 7;
    std::string why;
    ASSERT_TRUE(saveReplayFile(*replay, why)) << why;
    EXPECT_EQ(folderEntries(), std::vector<std::string>{row.file});
    EXPECT_EQ(readFile(std::string("replays/") + row.file),
              replayBytes(std::bit_cast<float>(0x3C888889u), 1.0f, {{7, '1', '0'}}));
  }
}

TEST_F(ReplayLoad, GivesNothingForFilesWithoutAWholeRecord) {
  struct Row {
    const char* what;
    Bytes bytes;
  } rows[] = {
      {"empty", {}},
      {"shorter than the header", {1, 2, 3}},
      {"header only", header(1.0f, 1.0f)},
      {"header and a partial record", {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 5, 0, 0, 0, '1'}},
  };
  // The smallest loadable file is 8 + 6 = 14 bytes; the longest row has 13, one byte short of its
  // record. Both loaders get the same bytes.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    writeFile("replays/r.qfr", row.bytes);
    writeFile("replays/r.dava", row.bytes);
    EXPECT_EQ(loadFrameReplay("r"), nullptr);
    EXPECT_EQ(loadPositionReplay("r"), nullptr);
  }
}

TEST_F(ReplayLoad, GivesNothingForWhatIsNotARegularFile) {
  std::filesystem::create_directories("replays/dir.qfr");
  EXPECT_EQ(loadFrameReplay("dir"), nullptr);
  EXPECT_EQ(loadFrameReplay("missing"), nullptr);
  // A pipe without a writer: opening it must not wait for one.
  ASSERT_EQ(mkfifo("replays/pipe.dava", 0666), 0);
  EXPECT_EQ(loadPositionReplay("pipe"), nullptr);
}

TEST_F(ReplayLoad, FindsNothingUnderANameThatIsNotOneFileName) {
  // Real files wait where several of the refused names would lead, so a null result there comes
  // from the name and not from a missing file.
  writeFile("x.qfr", pressAt120);  // replays/../x.qfr
  writeFile("replays/sub/x.qfr", pressAt120);
  writeFile("replays/sub/x.dava", pressAt120);
  for (const char* name : {"../x", "..\\x", "sub/x", "sub\\x", "C:x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(loadFrameReplay(name), nullptr);
    EXPECT_EQ(loadPositionReplay(name), nullptr);
  }
  writeFile("replays/...qfr", pressAt120);  // what "." + ".qfr" would name
  EXPECT_EQ(loadFrameReplay("."), nullptr);
  // ".." plus ".qfr" is "...qfr", the file just written, yet the name is still refused.
  EXPECT_EQ(loadFrameReplay(".."), nullptr);
}

TEST_F(ReplayLoad, GivesNothingWhenTheFolderCannotBeMade) {
  writeFile("replays/take.qfr", pressAt120);
  // Declared after the file is written, so the replay exists in the test's folder while the
  // loaders run from a directory where no replays folder can be made.
  InRemovedDirectory removed;
  EXPECT_EQ(loadFrameReplay("take"), nullptr);
  EXPECT_EQ(loadPositionReplay("take"), nullptr);
}

}  // namespace
