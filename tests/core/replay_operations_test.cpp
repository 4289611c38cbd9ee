// Import by name, renaming the current Replay and the automatic save on level completion.
#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>

#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "tests/files/in_temp_folder.h"
#include "tests/support/named_rows.h"

namespace {

using ReplayImport = InTempFolder;
using ReplayRename = InTempFolder;
using SaveOnLevelComplete = InTempFolder;

// One press of player one at frame (or x bits) 3, then a release at 9.
Bytes twoInputs(float frameInterval = 1.0f / 60.0f, float speed = 1.0f) {
  // Each record is the frame, the pressed flag and the player flag, the flags as characters: {3,
  // '1', '0'} is a press with the player flag off.
  return InTempFolder::replayBytes(frameInterval, speed, {{3, '1', '0'}, {9, '0', '0'}});
}

TEST_F(ReplayImport, PrefersTheFrameFileAndLeavesTheModeAsItWas) {
  // With both files present and equal in content, only positionMode can tell which one was loaded.
  writeFile("replays/abc.qfr", twoInputs());
  writeFile("replays/abc.dava", twoInputs());
  for (BotMode mode : {BotMode::Disabled, BotMode::Record, BotMode::Playback}) {
    SCOPED_TRACE(mode == BotMode::Disabled ? "disabled" : mode == BotMode::Record ? "recording" : "playback");
    bot.mode = mode;
    importReplay("abc");
    ASSERT_NE(bot.currentReplay, nullptr);
    EXPECT_FALSE(bot.currentReplay->positionMode);
    EXPECT_EQ(bot.currentReplay->name, "abc");
    EXPECT_EQ(bot.currentReplay->inputs.size(), 2u);
    // A frame file can be loaded in any of the three modes without switching to playback; only a
    // position file does that, as the next test shows.
    EXPECT_EQ(bot.mode, mode);
  }
  EXPECT_EQ(nativeFiles.messageCount, 0);
}

TEST_F(ReplayImport, FallsBackToThePositionFileWhenTheFrameFileYieldsNothing) {
  writeFile("replays/abc.qfr", header(1.0f, 1.0f));  // no record: not a replay
  writeFile("replays/abc.dava", twoInputs());
  importReplay("abc");
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_TRUE(bot.currentReplay->positionMode);
  // Falling back to a position file also switches the mode, although the name was typed without an
  // extension.
  EXPECT_EQ(bot.mode, BotMode::Playback);
  EXPECT_EQ(nativeFiles.messageCount, 0);
}

TEST_F(ReplayImport, OfAMissingReplayShowsTheMessageAndChangesNothing) {
  writeFile("replays/abc.qfr.qfr", twoInputs());  // "abc.qfr" means replays/abc.qfr alone
  Replay& previous = makeCurrent("previous", {makeInput(1, true, true)});
  bot.mode = BotMode::Record;
  bot.levelActive = true;
  // A value that no interval in this test equals, so an import that overwrote it would show.
  bot.intervalToRestore = 0.125;
  gameSetsInterval(1.0 / 144.0);
  std::strcpy(overlay.importName, "abc.qfr");
  std::strcpy(overlay.overrideName, "later");
  importReplay(overlay.importName);
  EXPECT_EQ(nativeFiles.messageCount, 1);
  EXPECT_EQ(nativeFiles.messageCaption, "Replay file not found");
  EXPECT_EQ(nativeFiles.messageText, "ERROR");
  // Compares addresses: the very same Replay object must still be current, not an equal copy of
  // it.
  EXPECT_EQ(bot.currentReplay.get(), &previous);
  EXPECT_EQ(previous.name, "previous");
  EXPECT_EQ(previous.inputs.size(), 1u);
  EXPECT_EQ(bot.mode, BotMode::Record);
  EXPECT_EQ(bot.intervalToRestore, 0.125);
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 144.0);
  // gameSetsInterval stands for the game's own change and is not counted here, so 0 means that the
  // import itself never called the engine.
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);
  EXPECT_STREQ(overlay.importName, "abc.qfr");
  EXPECT_STREQ(overlay.overrideName, "later");
}

// A typed name that ends in a known extension (in any case) means that one file; any other name
// is looked for with each extension appended. The replay is named so that its save writes the
// file it came from (a frame file) or a file of its whole name (any other form).
struct TypedNameRow {
  const char* what;
  const char* typed;
  const char* file;  // the only file in replays/
  bool found;
  // Null in the rows that find nothing; the test reads it only when found is true.
  const char* name;
};
// Only a typed frame extension is dropped from the Replay's name. "abc.qfr" becomes "abc", and a
// save appends .qfr and so meets the same file again. "abc.dava" stays whole, so its save writes
// abc.dava.qfr and leaves the position file alone.
const TypedNameRow typedNameRows[] = {
    {"a bare name finds its frame file", "abc", "abc.qfr", true, "abc"},
    {"an empty name finds the bare frame extension", "", ".qfr", true, ""},
    {"an empty name finds the bare position extension", "", ".dava", true, ""},
    {"a typed frame extension means that file", "abc.qfr", "abc.qfr", true, "abc"},
    {"a typed frame extension in capitals means that file", "abc.QFR", "abc.QFR", true, "abc"},
    {"a typed frame extension alone means that file", ".qfr", ".qfr", true, ""},
    {"a typed position extension means that file", "abc.dava", "abc.dava", true, "abc.dava"},
    {"a typed frame extension gets none appended", "abc.qfr", "abc.qfr.qfr", false, nullptr},
    {"a typed frame extension is not looked for as a position file", "abc.qfr", "abc.qfr.dava", false, nullptr},
    {"a typed position extension gets none appended", "abc.dava", "abc.dava.dava", false, nullptr},
    {"a name holding an extension inside keeps all of it", "my.qfr.take", "my.qfr.take.qfr", true, "my.qfr.take"},
    {"a name holding the frame extension in a longer one", "take.qfr2", "take.qfr2.qfr", true, "take.qfr2"},
    {"an unknown extension gets each known one appended", "abc.txt", "abc.txt.qfr", true, "abc.txt"},
    {"a file outside the folder is not found", "../abc", "../abc.qfr", false, nullptr},
    {"a typed file outside the folder is not found", "../abc.qfr", "../abc.qfr", false, nullptr},
};
using ATypedExtensionMeansThatFileAndAnyOtherNameGetsEachExtension = RowsOn<InTempFolder, TypedNameRow>;

TEST_P(ATypedExtensionMeansThatFileAndAnyOtherNameGetsEachExtension, Row) {
  const TypedNameRow& row = GetParam();
  SCOPED_TRACE(testing::Message() << "typed \"" << row.typed << "\"");
  // For the rows with "../" the path leads out of replays/, so the file does exist beside the
  // folder and would open if the typed name were simply joined to the path.
  writeFile(std::string("replays/") + row.file, twoInputs());
  importReplay(row.typed);
  EXPECT_EQ(nativeFiles.messageCount, row.found ? 0 : 1);
  // No Replay is current before the import, so a null pointer afterwards means that nothing was
  // loaded.
  ASSERT_EQ(bot.currentReplay != nullptr, row.found);
  if (row.found) {
    EXPECT_EQ(bot.currentReplay->name, row.name);
  }
}
INSTANTIATE_TEST_SUITE_P(ReplayImport, ATypedExtensionMeansThatFileAndAnyOtherNameGetsEachExtension,
                         testing::ValuesIn(typedNameRows), RowName());

// The save after an import replaces the file the replay came from when that is a frame file,
// and otherwise writes a frame file of the whole name typed: never a file the player did not
// name, such as a frame replay beside the imported position file.
struct ReplayFile {
  const char* name;
  uint32_t frame;  // of its one input (x bits in a position file), which tells the files apart
};
struct NextSaveRow {
  const char* what;
  const char* typed;
  std::vector<ReplayFile> files;
  // Has to match the frame of exactly one entry in files, since it proves which of them was read.
  uint32_t loadedFrame;
  const char* saved;  // the one file the save writes
};
const NextSaveRow nextSaveRows[] = {
    {"a typed frame file beside a file of that name plus the extension",
     "run.qfr",
     {{"run.qfr", 1}, {"run.qfr.qfr", 2}},
     1,
     "run.qfr"},
    {"a bare name", "run", {{"run.qfr", 1}, {"run.dava", 2}}, 1, "run.qfr"},
    {"a typed position file beside another frame replay",
     "run.dava",
     {{"run.dava", 4}, {"run.qfr", 1}},
     4,
     "run.dava.qfr"},
    {"a name holding the frame extension inside",
     "my.qfr.take",
     {{"my.qfr.take.qfr", 5}, {"my.qfr", 1}},
     5,
     "my.qfr.take.qfr"},
    {"a name holding the frame extension in a longer one",
     "take.qfr2",
     {{"take.qfr2.qfr", 6}, {"take.qfr", 1}},
     6,
     "take.qfr2.qfr"},
};
using TheNextSaveReplacesOnlyTheFileTheReplayCameFrom = RowsOn<InTempFolder, NextSaveRow>;

TEST_P(TheNextSaveReplacesOnlyTheFileTheReplayCameFrom, Row) {
  const NextSaveRow& row = GetParam();
  // Builds the one-input content of a file from its frame number. The same function writes the
  // files and later checks that the others are unchanged.
  const auto bytesOf = [](const ReplayFile& file) {
    return InTempFolder::replayBytes(0.5f, 1.0f, {{file.frame, '1', '1'}});
  };
  SCOPED_TRACE(testing::Message() << "typed \"" << row.typed << "\"");
  for (const ReplayFile& file : row.files) writeFile(std::string("replays/") + file.name, bytesOf(file));
  importReplay(row.typed);
  ASSERT_NE(bot.currentReplay, nullptr);
  ASSERT_EQ(bot.currentReplay->inputs.size(), 1u);
  Input& loaded = bot.currentReplay->inputs[0];
  // In a position file the number fills the 32 bits of the x value. The 4 of run.dava is therefore
  // a tiny float, not 4.0f, and only its bits can be compared with the row.
  EXPECT_EQ(
      bot.currentReplay->positionMode ? std::bit_cast<uint32_t>(loaded.xPosition) : static_cast<uint32_t>(loaded.frame),
      row.loadedFrame);
  // No row uses 99, so the file holding it after the save must be the one just written, not one
  // left from the setup.
  loaded.frame = 99;
  saveReplay();
  // The save writes the frame, also for a Replay that came from a position file: run.dava.qfr
  // holds 99 and not the x bits 4.
  EXPECT_EQ(readFile(std::string("replays/") + row.saved), replayBytes(0.5f, 1.0f, {{99, '1', '1'}}));
  std::vector<std::string> expected{row.saved};
  for (const ReplayFile& file : row.files) {
    // When the save replaces one of the row's files, that name is already in the list and its old
    // content is meant to be gone. For "run" the list becomes run.qfr and run.dava; for "run.dava"
    // it grows to three names.
    if (file.name == std::string(row.saved)) continue;
    expected.push_back(file.name);
    EXPECT_EQ(readFile(std::string("replays/") + file.name), bytesOf(file)) << file.name << " was changed";
  }
  // The lists are compared element by element, so the names go into sorted order whatever order
  // the row gives them in.
  std::sort(expected.begin(), expected.end());
  // Checking the whole folder also catches an extra file under a name that no row thought of.
  EXPECT_EQ(folderEntries(), expected);
  EXPECT_EQ(nativeFiles.messageCount, 0);
}
INSTANTIATE_TEST_SUITE_P(ReplayImport, TheNextSaveReplacesOnlyTheFileTheReplayCameFrom, testing::ValuesIn(nextSaveRows),
                         RowName());

// A file of the name that cannot be read (here a link that leads to itself) is refused with its
// reason on the console; the look does not go on to the next form, which would load another
// file than the one the player named.
struct UnreadableRow {
  const char* what;
  const char* typed;
};
const UnreadableRow unreadableRows[] = {
    {"a bare name", "loop"},
    {"a typed frame file", "loop.qfr"},
    {"a typed position file", "loop.dava"},
    {"a typed GDR file", "loop.gdr"},
};
using OfAFileThatCannotBeReadSaysWhyAndChangesNothing = RowsOn<InTempFolder, UnreadableRow>;

TEST_P(OfAFileThatCannotBeReadSaysWhyAndChangesNothing, Row) {
  const std::string typed = GetParam().typed;
  // Creating a link does not create its folder, so the folder has to exist first.
  std::filesystem::create_directory("replays");
  // A bare name is looked for as a frame file first, so that is the form which has to be
  // unreadable.
  const std::string file = typed == "loop" ? "loop.qfr" : typed;
  // A relative link target is resolved from the link's own folder. replays/loop.qfr therefore
  // leads to replays/loop.qfr again, and opening it fails however often it is followed.
  std::filesystem::create_symlink(file, "replays/" + file);
  // A good replay of the other form lies beside the link: loop.dava when the link is loop.qfr,
  // otherwise loop.qfr. Going on to the next form would load it and replace the previous Replay,
  // which the last check would notice.
  writeFile(file == "loop.qfr" ? "replays/loop.dava" : "replays/loop.qfr", twoInputs());
  Replay& previous = makeCurrent("previous", {makeInput(1, true, true)});
  testing::internal::CaptureStdout();
  importReplay(typed.c_str());
  const std::string console = testing::internal::GetCapturedStdout();
  // The whole output is compared, including the system's own text for a link loop. The path is
  // shown with a backslash, although the test makes the file with a slash.
  EXPECT_EQ(console, "Import: replays\\" + file + ": not read: Too many levels of symbolic links\n");
  EXPECT_EQ(nativeFiles.messageCount, 1);
  // The caption differs from "Replay file not found", so the player learns that the file is there
  // but could not be read.
  EXPECT_EQ(nativeFiles.messageCaption, "Replay file could not be read (see the console)");
  EXPECT_EQ(bot.currentReplay.get(), &previous);
}
INSTANTIATE_TEST_SUITE_P(ReplayImport, OfAFileThatCannotBeReadSaysWhyAndChangesNothing,
                         testing::ValuesIn(unreadableRows), RowName());

TEST_F(ReplayImport, OfAPositionFileDuringALevelSetsTheReplaysStepAtOnce) {
  // speed x frameInterval in single precision differs from the product in double precision.
  const float speed = 1.1f, frameInterval = 1.0f / 60.0f;
  const float step = speed * frameInterval;
  // Guards the test's own premise: if both products were equal for these numbers, the last check
  // could not tell single from double precision.
  ASSERT_NE(static_cast<double>(step), static_cast<double>(speed) * static_cast<double>(frameInterval));
  writeFile("replays/run.dava", twoInputs(frameInterval, speed));
  bot.levelActive = true;
  gameSetsInterval(1.0 / 144.0);
  importReplay("run");
  EXPECT_EQ(bot.mode, BotMode::Playback);
  // The interval that the game had set is noted before the replay's step takes its place;
  // otherwise there would be nothing right to go back to.
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 144.0);
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 1);
  // The engine takes a double, but it must be the single-precision product widened, not a product
  // worked out in double.
  EXPECT_EQ(nativeEngine.applicationInterval, static_cast<double>(step));
}

TEST_F(ReplayImport, OfAPositionFileOutsideALevelOnlySwitchesToPlayback) {
  // These numbers give a step of 0.5 * 2 = 1 second, far from the 1/30 set below, so applying it
  // by mistake could not go unseen.
  writeFile("replays/run.dava", twoInputs(0.5f, 2.0f));
  gameSetsInterval(1.0 / 30.0);
  importReplay("run");
  EXPECT_EQ(bot.mode, BotMode::Playback);
  // The interval is noted even though no level is running and the engine is left alone.
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 30.0);
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);
  EXPECT_EQ(nativeEngine.applicationInterval, 1.0 / 30.0);
}

TEST_F(ReplayImport, OfAFrameFileNeverChangesTheEnginesInterval) {
  writeFile("replays/take.qfr", twoInputs(0.5f, 2.0f));
  // An active level in record mode is where a position file would set its step at once; a frame
  // file must not, even here.
  bot.levelActive = true;
  bot.mode = BotMode::Record;
  gameSetsInterval(1.0 / 30.0);
  importReplay("take");
  EXPECT_EQ(bot.intervalToRestore, 1.0 / 30.0);
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);
}

TEST_F(ReplayImport, DuringPlaybackKeepsTheIntervalToRestore) {
  writeFile("replays/take.qfr", twoInputs());
  writeFile("replays/run.dava", twoInputs());
  for (const char* name : {"take", "run"}) {
    SCOPED_TRACE(name);
    bot.mode = BotMode::Playback;
    // Both are set again for each name, so the second import starts from the same state as the
    // first and does not lean on what that one left.
    bot.intervalToRestore = 0.125;
    gameSetsInterval(1.0 / 240.0);  // the previous replay's step
    importReplay(name);
    ASSERT_NE(bot.currentReplay, nullptr);
    EXPECT_EQ(bot.currentReplay->name, name);
    // While a replay plays, the engine runs at that replay's step. Noting 1/240 here would lose
    // the game's real interval, 0.125, so an import in playback mode keeps the one already noted.
    EXPECT_EQ(bot.intervalToRestore, 0.125);
  }
}

// A file whose frame interval or speed cannot time a frame (crafted or damaged) is refused with
// a console line: the current Replay, the mode and the engine's interval stay as they were.
struct ExtensionRow {
  const char* what;
  const char* extension;
};
const ExtensionRow botFileKinds[] = {{"frame file", ".qfr"}, {"position file", ".dava"}};
const float nan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();
struct UntimedFileRow {
  const char* what;
  float frameInterval, speed;
  // The words that follow "the replay's " on the console line, with the value as it is printed.
  const char* said;
};
// Three rows need care. NaN fails every ordered comparison, so a test for "0 or less" alone would
// let it through. -0.0f equals 0 but prints as -0. In the last row both numbers are positive and
// finite, yet 1e-30 * 1e-30 = 1e-60 is below the smallest float and becomes 0, so the product has
// to be checked as well.
const UntimedFileRow untimedFileRows[] = {
    {"interval 0", 0.0f, 1.0f, "frame interval is 0"},
    {"interval negative", -0.5f, 1.0f, "frame interval is -0.5"},
    {"interval NaN", nan, 1.0f, "frame interval is nan"},
    {"interval infinite", -infinity, 1.0f, "frame interval is -inf"},
    {"speed 0", 1.0f / 60.0f, -0.0f, "speed is -0"},
    {"speed negative", 1.0f / 60.0f, -1.0f, "speed is -1"},
    {"speed NaN", 1.0f / 60.0f, nan, "speed is nan"},
    {"speed infinite", 1.0f / 60.0f, infinity, "speed is inf"},
    {"step too small for a float", 1e-30f, 1e-30f, "time step is 0"},
};
// Each row in a file of either kind.
class RefusesAFileWhoseNumbersCannotTimeAFrame
    : public InTempFolder,
      public testing::WithParamInterface<std::tuple<ExtensionRow, UntimedFileRow>> {};

TEST_P(RefusesAFileWhoseNumbersCannotTimeAFrame, Row) {
  const auto& [kind, row] = GetParam();
  writeFile(std::string("replays/bad") + kind.extension, twoInputs(row.frameInterval, row.speed));
  // A Replay with usable numbers is current beforehand, so a refusal that cleared or replaced it
  // would show in the name.
  makeCurrent("kept", {}, 1.0f / 30.0f, 1.0f);
  bot.mode = BotMode::Disabled;
  // With a level active, an accepted position file would have set the engine's interval at once,
  // which gives the call count below its meaning.
  bot.levelActive = true;
  bot.intervalToRestore = 0.25;
  testing::internal::CaptureStdout();
  importReplay("bad");
  const std::string console = testing::internal::GetCapturedStdout();
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bot.currentReplay->name, "kept");
  EXPECT_EQ(bot.mode, BotMode::Disabled);
  EXPECT_EQ(bot.intervalToRestore, 0.25);
  EXPECT_EQ(nativeEngine.setFrameIntervalCalls, 0);
  EXPECT_EQ(nativeFiles.messageCount, 0);  // found, so no "not found" box
  // Looks for a part of the output only, because the line goes on after the value with what was
  // expected of it.
  EXPECT_NE(console.find("Import: refused: the replay's " + std::string(row.said)), std::string::npos) << console;
}
INSTANTIATE_TEST_SUITE_P(ReplayImport, RefusesAFileWhoseNumbersCannotTimeAFrame,
                         testing::Combine(testing::ValuesIn(botFileKinds), testing::ValuesIn(untimedFileRows)),
                         [](const auto& info) {
                           // Each file kind meets each of the nine number rows, 18 tests in all.
                           // The kind has to be part of the name, or two tests would share one.
                           return rowTestName(std::get<0>(info.param).what) + "_" +
                                  rowTestName(std::get<1>(info.param).what);
                         });

TEST_F(ReplayRename, SetsTheNameAndEmptiesTheOverrideFieldEvenWhenItIsTheText) {
  makeCurrent("level", {makeInput(1, true, false)});
  std::strcpy(overlay.overrideName, "my take");
  // The argument is the very field that gets emptied, so the name must be copied out before the
  // clearing; in the other order the Replay would end up with an empty name.
  overrideReplayName(overlay.overrideName);
  EXPECT_EQ(bot.currentReplay->name, "my take");
  const char zeros[sizeof overlay.overrideName] = {};
  // Checks every byte of the field, so no rest of the old text may stay behind the first
  // terminator.
  EXPECT_EQ(std::memcmp(overlay.overrideName, zeros, sizeof zeros), 0);
  saveReplay();
  // One file only: the new name decides where the save goes, and nothing is written under "level".
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"my take.qfr"});
}

TEST_F(ReplayRename, ToTheEmptyTextThenSavingWritesDotQfr) {
  makeCurrent("level", {makeInput(120, true, false)});
  overrideReplayName("");
  EXPECT_EQ(bot.currentReplay->name, "");
  saveReplay();
  // An empty name plus the extension is still a valid file name, and importing an empty name finds
  // that same file again.
  EXPECT_EQ(folderEntries(), std::vector<std::string>{".qfr"});
}

TEST_F(ReplayRename, WithoutACurrentReplayChangesNothing) {
  std::strcpy(overlay.overrideName, "kept");
  overrideReplayName(overlay.overrideName);
  EXPECT_EQ(bot.currentReplay, nullptr);
  // With nothing to rename, the typed text stays in the field instead of being lost.
  EXPECT_STREQ(overlay.overrideName, "kept");
}

// Which finished levels leave a file: a recording, and a position replay that was played.
struct LevelCompleteRow {
  const char* what;
  BotMode mode;
  bool hasReplay;
  bool positionMode;
  bool saved;
};
// Two things lead to a save: record mode, or a Replay in position mode whatever the bot's mode is
// by then. Either way there has to be a Replay, so record mode without one writes nothing.
const LevelCompleteRow levelCompleteRows[] = {
    {"recording", BotMode::Record, true, false, true},
    {"played position replay", BotMode::Playback, true, true, true},
    {"position replay, bot disabled since", BotMode::Disabled, true, true, true},
    {"played frame replay", BotMode::Playback, true, false, false},
    {"disabled with a replay", BotMode::Disabled, true, false, false},
    {"disabled, no replay ever made", BotMode::Disabled, false, false, false},
    {"record, no replay", BotMode::Record, false, false, false},
};
using SavesARecordingOrAPlayedPositionReplayAndNothingElse = RowsOn<InTempFolder, LevelCompleteRow>;

TEST_P(SavesARecordingOrAPlayedPositionReplayAndNothingElse, Row) {
  const LevelCompleteRow& row = GetParam();
  bot.mode = row.mode;
  // makeCurrent returns the Replay it made current, so the row's mode can be set on it directly.
  // The input has both a frame, 4, and an x position, 10, so the saved file shows which one was
  // written.
  if (row.hasReplay) makeCurrent("Level Easy", {makeInput(4, true, false, 10.0f)}).positionMode = row.positionMode;
  saveOnLevelComplete();
  EXPECT_EQ(exists("replays/Level Easy.qfr"), row.saved);
  if (row.saved) {
    // Frame 4 is expected in both kinds of saved row: a played position replay leaves a frame
    // file, not its x positions.
    EXPECT_EQ(readFile("replays/Level Easy.qfr"), replayBytes(1.0f / 60.0f, 1.0f, {{4, '1', '0'}}));
    // After the save the Replay in memory is in frame mode too, in step with the file just
    // written.
    EXPECT_FALSE(bot.currentReplay->positionMode);
  }
  if (!row.hasReplay) {
    // Without a Replay not even the folder is made.
    EXPECT_FALSE(exists("replays"));
  }
  EXPECT_EQ(bot.mode, row.mode) << "the mode is onFinishLevel's to reset";
}
INSTANTIATE_TEST_SUITE_P(SaveOnLevelComplete, SavesARecordingOrAPlayedPositionReplayAndNothingElse,
                         testing::ValuesIn(levelCompleteRows), RowName());

TEST_F(SaveOnLevelComplete, ReplacesAnEarlierFileOfTheLevelsName) {
  // The earlier file is longer, with two inputs against one, so a save that wrote over its start
  // without shortening it would leave a record behind and fail the comparison.
  writeFile("replays/Level Easy.qfr", twoInputs());
  bot.mode = BotMode::Record;
  makeCurrent("Level Easy", {makeInput(8, false, true)});
  saveOnLevelComplete();
  EXPECT_EQ(readFile("replays/Level Easy.qfr"), replayBytes(1.0f / 60.0f, 1.0f, {{8, '0', '1'}}));
}

TEST_F(SaveOnLevelComplete, OfAPositionReplayNeverChangesThePositionFile) {
  writeFile("replays/run.dava", twoInputs());
  importReplay("run");
  ASSERT_NE(bot.currentReplay, nullptr);
  bot.currentReplay->inputs[0].frame = 17;  // as playback stamps it
  saveOnLevelComplete();
  // Compared byte for byte: the position file is only ever the source, and the save goes to
  // run.qfr beside it.
  EXPECT_EQ(readFile("replays/run.dava"), twoInputs());
  // Only the first input was stamped. The second keeps the frame 0 it had from the import, and so
  // is written as 0.
  EXPECT_EQ(readFile("replays/run.qfr"), replayBytes(1.0f / 60.0f, 1.0f, {{17, '1', '0'}, {0, '0', '0'}}));
}

}  // namespace

// Every save and import says what it came to, in one console line that the bot window's status
// line shows too: what was saved or imported, or why not.
struct OutcomeRow {
  const char* what;
  // A plain function pointer, so the lambdas in the rows can capture nothing and reach the
  // fixture's helpers through its class name.
  void (*act)();     // makes the files and the state, then saves or imports
  const char* line;  // the console line and the status line
  bool failed;
};
// The lines are spelled out in full because details vary: "1 input" against "2 inputs", and a
// frame rate that is one over the interval, so 1/240 reads as 240 fps. The name "a/b" fails since
// its slash would lead into another folder.
const OutcomeRow outcomeRows[] = {
    {"a manual save names the file and counts the inputs",
     [] {
       InTempFolder::makeCurrent("my run", {makeInput(3, true, true), makeInput(9, false, true)});
       saveReplay();
     },
     "saved replays\\my run.qfr: 2 inputs", false},
    {"a completed recording's save says the same",
     [] {
       InTempFolder::makeCurrent("level", {makeInput(0, true, false)});
       bot.mode = BotMode::Record;
       saveOnLevelComplete();
     },
     "saved replays\\level.qfr: 1 input", false},
    {"a save that cannot write says why",
     [] {
       InTempFolder::makeCurrent("a/b", {makeInput(1, true, true)});
       saveReplay();
     },
     "Dava: the replay \"a/b\" was not saved: its name is not one file name in the replays folder", true},
    {"an import names the file, its inputs and its frame rate",
     [] {
       InTempFolder::writeFile("replays/abc.qfr", twoInputs());
       importReplay("abc");
     },
     "imported replays\\abc.qfr: 2 inputs, 60 fps", false},
    {"an import of another form names the file it found",
     [] {
       InTempFolder::writeFile("replays/abc.dava", twoInputs(1.0f / 240.0f));
       importReplay("abc");
     },
     "imported replays\\abc.dava: 2 inputs, 240 fps", false},
    {"an import that finds nothing says so", [] { importReplay("nothing here"); },
     "Import: no replay \"nothing here\" in the replays folder", true},
    {"an import of a replay that cannot time a frame says why",
     [] {
       InTempFolder::writeFile("replays/abc.qfr", twoInputs(0.0f));
       importReplay("abc");
     },
     "Import: refused: the replay's frame interval is 0, not a positive finite number", true},
};

using EachSaveAndImportSaysWhatItCameTo = RowsOn<InTempFolder, OutcomeRow>;

TEST_P(EachSaveAndImportSaysWhatItCameTo, Row) {
  const OutcomeRow& row = GetParam();
  // Starts before act, so whatever the row's setup prints counts as well and would break the
  // comparison.
  testing::internal::CaptureStdout();
  row.act();
  const std::string console = testing::internal::GetCapturedStdout();
  // Equality with one line and its line break also rules out a second message.
  EXPECT_EQ(console, std::string(row.line) + "\n");
  EXPECT_EQ(statusLine.text, row.line);
  EXPECT_EQ(statusLine.failed, row.failed);
  // A serial of 1 means that the status line was set once, not written twice with the same text.
  EXPECT_EQ(statusLine.serial, 1u);
}
INSTANTIATE_TEST_SUITE_P(ReplayOperations, EachSaveAndImportSaysWhatItCameTo, testing::ValuesIn(outcomeRows),
                         RowName());
