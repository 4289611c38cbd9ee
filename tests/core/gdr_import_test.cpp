// Import by name of GDR files: each form found after the bot's own files, players and buttons
// mapped as the converter maps them, and a broken file refused with its reason on the console.
#include <cstring>

#include "core/replay_operations.h"
#include "gdr/gdr_codecs.h"
#include "host/game_build.h"
#include "tests/files/in_temp_folder.h"
#include "tests/support/named_rows.h"

namespace {

using GdrImportByName = InTempFolder;

// Player one presses at 3, player two releases at 9, and a press of "left" at 5 between them.
GdrReplay threeInputs() {
  Replay replay;
  replay.frameInterval = 1.0f / 120.0f;
  replay.speed = 1.0f;
  replay.inputs = {makeInput(3, true, true), makeInput(9, false, false)};
  // Built through the bot's own converter, so players and frames stand in the GDR as an export
  // would put them.
  GdrReplay gdr = gdrFromReplay(replay, gameBuildVersion);
  // Added after the conversion because the bot's inputs carry a player and a press but no button,
  // so a Replay could not hold this one.
  gdr.otherInputs = {{1, 5, 0.0f, 2, false, true}};
  return gdr;
}

// Encodes a replay in memory as one of the three GDR forms. The writer's warnings are not looked
// at.
Bytes written(const GdrReplay& gdr, GdrFormat format) {
  Bytes bytes;
  GdrWarnings warnings;
  writeGdr(gdr, format,
           {[](void* context, const char* data, size_t size) {
              // The writer may deliver the file in several pieces, so each is appended. The lambda
              // captures nothing and reaches bytes through the context pointer, which is valid for
              // the whole call.
              auto& out = *static_cast<Bytes*>(context);
              out.insert(out.end(), data, data + size);
            },
            &bytes},
           warnings);
  return bytes;
}

// Returns what the import printed. Its other effects are left in bot and nativeFiles, where the
// tests check them.
std::string importCapturingConsole(const char* name) {
  testing::internal::CaptureStdout();
  importReplay(name);
  return testing::internal::GetCapturedStdout();
}

struct FormRow {
  const char* what;
  const char* file;
  GdrFormat format;
};
const FormRow formRows[] = {
    {"GDR 2", "replays/take.gdr2", GdrFormat::Gdr2},
    {"GDR 1 as MessagePack", "replays/take.gdr", GdrFormat::Msgpack},
    {"GDR 1 as JSON", "replays/take.gdr.json", GdrFormat::Json},
};
using EachFormIsImportedAsAFrameReplayWithoutOtherButtons = RowsOn<InTempFolder, FormRow>;

TEST_P(EachFormIsImportedAsAFrameReplayWithoutOtherButtons, Row) {
  const FormRow& row = GetParam();
  // Must still be Record at the end: importing a frame replay leaves the mode alone, while a
  // position replay switches it to Playback.
  bot.mode = BotMode::Record;
  writeFile(row.file, written(threeInputs(), row.format));
  // Typed without an extension, so the importer itself has to find the file in each of the three
  // forms.
  const std::string console = importCapturingConsole("take");
  ASSERT_NE(bot.currentReplay, nullptr);
  const Replay& replay = *bot.currentReplay;
  EXPECT_EQ(replay.name, "take");
  EXPECT_FALSE(replay.positionMode);
  // Compared exactly: the interval has to come back as the same float, not merely a near one.
  EXPECT_EQ(replay.frameInterval, 1.0f / 120.0f);
  EXPECT_EQ(replay.speed, 1.0f);
  ASSERT_EQ(replay.inputs.size(), 2u);
  EXPECT_EQ(replay.inputs[0].frame, 3);
  EXPECT_TRUE(replay.inputs[0].playerFlag);  // GDR "2p" false: player one
  EXPECT_TRUE(replay.inputs[0].pressed);
  // The press of the other button at frame 5 would stand at this index had it not been left out.
  EXPECT_EQ(replay.inputs[1].frame, 9);
  EXPECT_FALSE(replay.inputs[1].playerFlag);
  EXPECT_EQ(bot.mode, BotMode::Record);
  // Leaving inputs out is reported on the console alone, with no message, unlike a file that is
  // refused.
  EXPECT_EQ(nativeFiles.messageCount, 0);
  EXPECT_NE(
      console.find(std::string("Import: replays\\") + (row.file + 8) + ": 1 input of buttons other than jump left out"),
      std::string::npos)
      << console;
}
INSTANTIATE_TEST_SUITE_P(GdrImportByName, EachFormIsImportedAsAFrameReplayWithoutOtherButtons,
                         testing::ValuesIn(formRows), RowName());

// The files present under one name, and the interval of the one that must win.
struct OrderRow {
  const char* what;
  std::vector<const char*> files;  // each holds a replay whose step tells it apart
  float expectedInterval;
};
const OrderRow orderRows[] = {
    {"a frame file before any GDR", {"x.qfr", "x.gdr2", "x.gdr", "x.gdr.json"}, 1.0f / 10},
    {"GDR 2 before GDR 1", {"x.gdr2", "x.gdr", "x.gdr.json"}, 1.0f / 20},
    {"MessagePack before JSON", {"x.gdr", "x.gdr.json"}, 1.0f / 30},
    {"JSON last", {"x.gdr.json"}, 1.0f / 40},
};
using TheBotsOwnFilesComeFirstThenGdr2ThenMessagePackThenJson = RowsOn<InTempFolder, OrderRow>;

TEST_P(TheBotsOwnFilesComeFirstThenGdr2ThenMessagePackThenJson, Row) {
  const OrderRow& row = GetParam();
  // Gives each extension an interval of its own, so the interval of the imported replay names the
  // file it came from. A .gdr.json file does not end in .gdr and so falls through to 1/40.
  const auto intervalOf = [](const std::string& file) {
    return file.ends_with(".qfr")    ? 1.0f / 10
           : file.ends_with(".gdr2") ? 1.0f / 20
           : file.ends_with(".gdr")  ? 1.0f / 30
                                     : 1.0f / 40;
  };
  for (const std::string file : row.files) {
    const float interval = intervalOf(file);
    // The bot's own format does not go through the GDR writer, so its bytes are built directly.
    if (file.ends_with(".qfr")) {
      writeFile("replays/" + file, replayBytes(interval, 1.0f, {{3, '1', '1'}}));
      continue;
    }
    Replay replay;
    replay.frameInterval = interval;
    replay.speed = 1.0f;
    replay.inputs = {makeInput(3, true, true)};
    // The extension picks the form written, so each file's content agrees with its name.
    const GdrFormat format = file.ends_with(".gdr2")  ? GdrFormat::Gdr2
                             : file.ends_with(".gdr") ? GdrFormat::Msgpack
                                                      : GdrFormat::Json;
    writeFile("replays/" + file, written(gdrFromReplay(replay, gameBuildVersion), format));
  }
  importCapturingConsole("x");
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bot.currentReplay->frameInterval, row.expectedInterval);
}
INSTANTIATE_TEST_SUITE_P(GdrImportByName, TheBotsOwnFilesComeFirstThenGdr2ThenMessagePackThenJson,
                         testing::ValuesIn(orderRows), RowName());

// A typed GDR extension means that file, never that name with an extension appended. The replay
// keeps the whole name, so that its save writes a frame file of that name: neither the GDR file
// (which may hold inputs the bot leaves out) nor a frame replay of the name without extension.
struct TypedGdrRow {
  // A GDR name typed in full, and the decoy that an importer adding extensions blindly would open
  // instead.
  const char* what;
  const char* typed;
  const char* file;  // the GDR file typed
  GdrFormat format;
  const char* decoy;  // what the typed name with an extension appended would find
};
// The row in capitals shows that the extension is recognised in any case, while the name keeps its
// spelling.
const TypedGdrRow typedGdrRows[] = {
    {"GDR 2", "run.gdr2", "run.gdr2", GdrFormat::Gdr2, "run.gdr2.gdr2"},
    {"GDR 1 as MessagePack", "run.gdr", "run.gdr", GdrFormat::Msgpack, "run.gdr.gdr"},
    {"GDR 1 as JSON", "run.gdr.json", "run.gdr.json", GdrFormat::Json, "run.gdr.json.gdr.json"},
    {"GDR 1 as JSON typed in capitals", "Run.GDR.JSON", "Run.GDR.JSON", GdrFormat::Json, "Run.GDR.JSON.gdr.json"},
};
using ATypedGdrExtensionMeansThatFileAndItsSaveReplacesNoOtherFile = RowsOn<InTempFolder, TypedGdrRow>;

TEST_P(ATypedGdrExtensionMeansThatFileAndItsSaveReplacesNoOtherFile, Row) {
  const TypedGdrRow& row = GetParam();
  // The interval marks each file: 1/30 the one typed, 1/20 the decoy and 1/10 the frame replays of
  // the bare name.
  const auto replayOfInterval = [](float interval) {
    Replay replay;
    replay.frameInterval = interval;
    replay.speed = 1.0f;
    replay.inputs = {makeInput(3, true, true)};
    return replay;
  };
  const Bytes typedFile = written(gdrFromReplay(replayOfInterval(1.0f / 30), gameBuildVersion), row.format);
  const Bytes decoy = written(gdrFromReplay(replayOfInterval(1.0f / 20), gameBuildVersion), row.format);
  const Bytes otherReplay = replayBytes(1.0f / 10, 1.0f, {{3, '1', '1'}});
  writeFile(std::string("replays/") + row.file, typedFile);
  writeFile(std::string("replays/") + row.decoy, decoy);
  writeFile("replays/run.qfr", otherReplay);
  // The row in capitals would become Run without its extension and the others run, so both
  // spellings are there to be found, or overwritten, by mistake.
  writeFile("replays/Run.qfr", otherReplay);
  importCapturingConsole(row.typed);
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bot.currentReplay->frameInterval, 1.0f / 30);
  EXPECT_EQ(bot.currentReplay->name, row.typed);
  // With the whole typed name kept, run.gdr2 is saved as run.gdr2.qfr. Had the extension been
  // dropped, the save would land on run.qfr.
  saveReplay();
  EXPECT_EQ(readFile(std::string("replays/") + row.typed + ".qfr"), replayBytes(1.0f / 30, 1.0f, {{3, '1', '1'}}));
  // The files that were there before are compared byte for byte, since a save over any of them
  // would change its interval.
  EXPECT_EQ(readFile(std::string("replays/") + row.file), typedFile);
  EXPECT_EQ(readFile(std::string("replays/") + row.decoy), decoy);
  EXPECT_EQ(readFile("replays/run.qfr"), otherReplay);
  EXPECT_EQ(readFile("replays/Run.qfr"), otherReplay);
  // The typed file, the decoy, run.qfr, Run.qfr and the new save make five, so nothing else was
  // written. This counts names that differ only in case as separate files.
  EXPECT_EQ(folderEntries().size(), 5u);
  EXPECT_EQ(nativeFiles.messageCount, 0);
}
INSTANTIATE_TEST_SUITE_P(GdrImportByName, ATypedGdrExtensionMeansThatFileAndItsSaveReplacesNoOtherFile,
                         testing::ValuesIn(typedGdrRows), RowName());

TEST_F(GdrImportByName, APositionReplayInGdrSwitchesToPlaybackAsADavaFileDoes) {
  Replay replay;
  replay.frameInterval = 1.0f / 60.0f;
  replay.speed = 1.0f;
  replay.positionMode = true;
  // The frame is 0 and the place is held in x alone. 120.5 is exact in a float, so the check below
  // can ask for equality.
  replay.inputs = {makeInput(0, true, true, 120.5f)};
  writeFile("replays/run.gdr2", written(gdrFromReplay(replay, gameBuildVersion), GdrFormat::Gdr2));
  importCapturingConsole("run");
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_TRUE(bot.currentReplay->positionMode);
  EXPECT_EQ(bot.currentReplay->inputs.at(0).xPosition, 120.5f);
  EXPECT_EQ(bot.mode, BotMode::Playback);
}

// A file that cannot be read, and the console text that must give its path and the reason.
struct BrokenFileRow {
  const char* what;
  const char* file;
  std::string bytes;
  const char* reason;
};
// One row for each form, and a different fault in each: an unknown version, an early end and a
// repeated key. The first gives its length explicitly so that exactly four bytes are taken.
const BrokenFileRow brokenFileRows[] = {
    {"GDR 2 of another version", "replays/bad.gdr2", std::string("GDR\x03", 4),
     "Import: replays\\bad.gdr2: not imported: GDR version 3; this reader knows version 2"},
    {"JSON cut short", "replays/bad.gdr.json", R"({"inputs": [)",
     "Import: replays\\bad.gdr.json: not imported: not valid JSON: the data ends before the document does"},
    {"MessagePack with a duplicate key", "replays/bad.gdr", "\x82\xA6inputs\x90\xA6inputs\x90",
     "Import: replays\\bad.gdr: not imported: duplicate key \"inputs\""},
};
using ABrokenFileIsRefusedWithItsReasonAndChangesNothing = RowsOn<InTempFolder, BrokenFileRow>;

TEST_P(ABrokenFileIsRefusedWithItsReasonAndChangesNothing, Row) {
  const BrokenFileRow& row = GetParam();
  // A replay already current, whose address is compared at the end: a refused import must leave
  // this very object in place, not an equal copy.
  Replay& previous = makeCurrent("previous", {makeInput(1, true, true)});
  writeFile(row.file, Bytes(row.bytes.begin(), row.bytes.end()));
  const std::string console = importCapturingConsole("bad");
  // Searched for rather than compared whole, so other console output does not matter.
  EXPECT_NE(console.find(row.reason), std::string::npos) << console;
  // A refusal is also shown as a message, exactly once, and its caption points to the console for
  // the reason.
  EXPECT_EQ(nativeFiles.messageCount, 1);
  EXPECT_EQ(nativeFiles.messageCaption, "Replay file could not be read (see the console)");
  EXPECT_EQ(bot.currentReplay.get(), &previous);
}
INSTANTIATE_TEST_SUITE_P(GdrImportByName, ABrokenFileIsRefusedWithItsReasonAndChangesNothing,
                         testing::ValuesIn(brokenFileRows), RowName());

}  // namespace
