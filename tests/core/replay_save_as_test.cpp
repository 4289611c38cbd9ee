// Saving the current Replay under a typed name: through the usual save, asking before it
// replaces a file, and keeping the old name and the old file when the save fails.
#include "core/replay_save_as.h"

#include "core/bot_state.h"
#include "core/status_line.h"
#include "replay/replay_codec.h"
#include "tests/files/in_temp_folder.h"

namespace {

using SaveAs = InTempFolder;

TEST_F(SaveAs, WritesTheFileOfTheNameAndTheReplayTakesIt) {
  Replay& replay = makeCurrent("run", {makeInput(3, true, true)});
  EXPECT_EQ(saveReplayAs("run mended ✓ Жж", false), SaveAsOutcome::Saved);
  // The replay is encoded again after the save, so the file must match its inputs byte for byte;
  // `replay` refers to the current Replay, which is how the new name shows on the next line.
  EXPECT_EQ(readFile("replays/run mended ✓ Жж.qfr"), encodeFrameReplay(replay));
  EXPECT_EQ(replay.name, "run mended ✓ Жж");
  EXPECT_FALSE(statusLine.failed);
}

TEST_F(SaveAs, AFileOfThatNameIsReplacedOnlyWhenAskedTo) {
  writeFile("replays/taken.qfr", replayBytes(1.0f / 60.0f, 1.0f, {{9, '1', '1'}}));
  const Bytes before = readFile("replays/taken.qfr");
  Replay& replay = makeCurrent("run", {makeInput(3, true, true)});
  EXPECT_EQ(saveReplayAs("taken", false), SaveAsOutcome::Exists);
  EXPECT_EQ(readFile("replays/taken.qfr"), before);
  EXPECT_EQ(replay.name, "run");
  // Finding the name taken reports nothing on the status line: the caller learns it from the
  // outcome alone and can ask the player.
  EXPECT_EQ(statusLine.serial, 0u);
  EXPECT_EQ(saveReplayAs("taken", true), SaveAsOutcome::Saved);
  EXPECT_EQ(readFile("replays/taken.qfr"), encodeFrameReplay(replay));
}

TEST_F(SaveAs, AFailedSaveKeepsTheOldNameAndTheOldFile) {
  writeFile("replays/full.qfr", replayBytes(1.0f / 60.0f, 1.0f, {{9, '1', '1'}}));
  const Bytes before = readFile("replays/full.qfr");
  Replay& replay = makeCurrent("run", {makeInput(3, true, true)});
  // One input encodes to 8 + 6 = 14 bytes, so the write stops partway.
  nativeFiles.writeLimit = 4;  // a full disk
  // Replacing is allowed here so that the save gets past the taken name and fails in the writing.
  EXPECT_EQ(saveReplayAs("full", true), SaveAsOutcome::Failed);
  EXPECT_EQ(replay.name, "run");
  EXPECT_EQ(readFile("replays/full.qfr"), before);
  EXPECT_TRUE(statusLine.failed);
  // `rfind` from position 0 matches only at the start, so the reason after the colon may vary.
  EXPECT_EQ(statusLine.text.rfind("Dava: the replay \"full\" was not saved: ", 0), 0u) << statusLine.text;
}

TEST_F(SaveAs, RefusesAnEmptyNameOrNoReplay) {
  // Must run before makeCurrent(), while there is still no current Replay.
  EXPECT_EQ(saveReplayAs("x", false), SaveAsOutcome::Failed);
  EXPECT_EQ(statusLine.text, "Save as: there is no replay to save");
  makeCurrent("run", {makeInput(3, true, true)});
  EXPECT_EQ(saveReplayAs("", false), SaveAsOutcome::Failed);
  EXPECT_EQ(statusLine.text, "Save as: type the name to save the replay under first");
  EXPECT_TRUE(folderEntries().empty());
}

TEST_F(SaveAs, TheSuggestedNameIsOneNoFileHas) {
  EXPECT_EQ(unusedEditedName("run"), "run edited");
  // Empty files are enough: a name counts as taken whatever the file holds. The numbers start at
  // 2, so with the plain name and 2 gone, 3 is next.
  writeFile("replays/run edited.qfr", {});
  writeFile("replays/run edited 2.qfr", {});
  EXPECT_EQ(unusedEditedName("run"), "run edited 3");
}

}  // namespace
