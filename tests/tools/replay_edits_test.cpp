// merge, splice, cut, shift and retime: a table of named cases per edit, each run on the
// replays in every format that holds them; the edits that make no sense refused with nothing
// written; position replays edited by x; GDR's other buttons, another writer's data and deaths
// carried; the input files never replaced unless --overwrite says so.
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "edit_fixtures.h"

namespace {

using Json = nlohmann::ordered_json;
using EditTest = ToolTest;

// The names are suffixes put after "A", "B" and "out". The cases run through this list keep their
// frames at 0 or later and in frame order, because GDR 2 can hold nothing else; negative and
// unordered frames are tested separately, on .qfr files.
constexpr const char* frameFormats[] = {".qfr", ".gdr.json", ".gdr", ".gdr2"};

// A case of an edit: the command and its options, the replays A and (for merge and splice) B
// as .qfr bytes, and the .qfr the result must be.
struct EditCase {
  const char* what;
  std::vector<std::string> command;  // the command and its options, without the files
  // An empty b marks an edit that takes one replay. It differs from a replay without inputs, which
  // still has a header.
  Bytes a, b;
  Bytes expected;
};

// Puts the files between the edit's name and its options: {"splice", "--at", "20"} in .gdr becomes
// splice A.gdr B.gdr out.gdr --at 20. command must hold at least the name, since command[0] is
// read unchecked.
std::vector<std::string> argumentsOf(const EditCase& c, const std::string& format, const std::string& out) {
  std::vector<std::string> arguments{c.command[0], "A" + format};
  if (!c.b.empty()) arguments.push_back("B" + format);
  arguments.push_back(out);
  arguments.insert(arguments.end(), c.command.begin() + 1, c.command.end());
  return arguments;
}

// Each case with its replays in each format: the result written as .qfr, and in the replays'
// own format (read back as .qfr), is the expected replay.
void runEveryFormat(const std::vector<EditCase>& cases) {
  // The ASSERTs below return from this helper, not from the test that called it, so the first
  // failure skips the remaining cases. They also need the helper to return void.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string format : frameFormats) {
      SCOPED_TRACE(format);
      // The stream is a temporary that closes at the end of the statement, so the file is complete
      // before the tool reads it. The names are relative: the working directory has to be the
      // test's own folder.
      std::ofstream("A.qfr", std::ios::binary).write(reinterpret_cast<const char*>(c.a.data()), c.a.size());
      // Written for one-replay edits as well, then without content; argumentsOf leaves it off
      // their command line.
      std::ofstream("B.qfr", std::ios::binary).write(reinterpret_cast<const char*>(c.b.data()), c.b.size());
      if (format != ".qfr") {
        ASSERT_EQ(runTool({"convert", "A.qfr", "A" + format}).status, 0);
        if (!c.b.empty()) {
          ASSERT_EQ(runTool({"convert", "B.qfr", "B" + format}).status, 0);
        }
      }
      // The first pass writes a .qfr whatever the input format, the second writes the input's own
      // format. For .qfr both names are the same, so the second run replaces the first result,
      // which needs no --overwrite because out.qfr is not an input.
      for (const std::string& out : {std::string("out.qfr"), "out" + format}) {
        const ToolRun run = runTool(argumentsOf(c, format, out));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("dava-replay: " + out + ": ", 0), 0u) << run.out;
        // The result is brought back to .qfr, so that one expected byte string serves for every
        // format. It replaces the out.qfr of the first pass, and the ASSERT on the status keeps
        // that older file from being compared by mistake.
        if (out != "out.qfr") {
          ASSERT_EQ(runTool({"convert", out, "out.qfr"}).status, 0);
        }
        std::ifstream file("out.qfr", std::ios::binary);
        EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(file), {}), c.expected) << out;
      }
    }
  }
}

const bool one = true, two = false;  // playerFlag of player one and of player two

// The other player's inputs are dropped from both sides. In the first case A loses its player two
// at 15 and 25, B loses its player one at 100 and 200, and 10, 12, 20, 30 remain in frame order.
// At a shared frame player one's input is written first.
TEST_F(EditTest, MergeTakesPlayerOneFromTheFirstAndPlayerTwoFromTheSecond) {
  runEveryFormat({
      {"merged by frame",
       {"merge"},
       frameFile({{10, true, one}, {15, true, two}, {20, false, one}, {25, false, two}}),
       frameFile({{12, true, two}, {100, true, one}, {30, false, two}, {200, false, one}}),
       frameFile({{10, true, one}, {12, true, two}, {20, false, one}, {30, false, two}})},
      {"player one first at a frame they share",
       {"merge"},
       frameFile({{10, true, one}, {20, false, one}}),
       frameFile({{10, true, two}, {20, false, two}}),
       frameFile({{10, true, one}, {10, true, two}, {20, false, one}, {20, false, two}})},
      {"the second's player two alone, before and after the first's",
       {"merge"},
       frameFile({{50, true, one}, {60, false, one}}),
       frameFile({{0, true, two}, {1, false, two}, {99, true, two}, {100, false, two}}),
       frameFile(
           {{0, true, two}, {1, false, two}, {50, true, one}, {60, false, one}, {99, true, two}, {100, false, two}})},
      {"of 240 fps replays, the header of the first",
       {"merge"},
       frameFile({{1, true, one}}, 1.0f / 240),
       frameFile({{2, true, two}}, 1.0f / 240),
       frameFile({{1, true, one}, {2, true, two}}, 1.0f / 240)},
  });
}

// A gives the inputs before --at and B those at or after it, with their frames unchanged. Where a
// button's state just before that frame differs between the two, an input is added at the frame so
// that B's part starts as it did in B.
TEST_F(EditTest, SpliceTakesTheFirstBeforeTheFrameAndTheSecondFromIt) {
  // In the second case A's press at 10 loses its release at 30, so a release is made at 20. In the
  // third, B's press at 15 falls before the join, so a press is made at 20. At frame 1 both
  // replays hold the button and nothing is added. In the last, the added press at 9 has to come
  // before B's own release at 9.
  runEveryFormat({
      {"both players of each part",
       {"splice", "--at", "20"},
       frameFile(
           {{10, true, one}, {15, false, one}, {18, true, two}, {19, false, two}, {25, true, one}, {30, false, one}}),
       frameFile(
           {{5, true, one}, {6, false, one}, {20, true, one}, {22, false, one}, {40, true, two}, {50, false, two}}),
       frameFile({{10, true, one},
                  {15, false, one},
                  {18, true, two},
                  {19, false, two},
                  {20, true, one},
                  {22, false, one},
                  {40, true, two},
                  {50, false, two}})},
      {"held in the first, not in the second: released at the frame",
       {"splice", "--at", "20"},
       frameFile({{10, true, one}, {30, false, one}}),
       frameFile({{25, true, one}, {27, false, one}}),
       frameFile({{10, true, one}, {20, false, one}, {25, true, one}, {27, false, one}})},
      {"held in the second, not in the first: pressed at the frame",
       {"splice", "--at", "20"},
       frameFile({{5, true, two}, {8, false, two}}),
       frameFile({{15, true, two}, {30, false, two}}),
       frameFile({{5, true, two}, {8, false, two}, {20, true, two}, {30, false, two}})},
      {"at the first frame",
       {"splice", "--at", "1"},
       frameFile({{0, true, one}, {1, false, one}}),
       frameFile({{0, true, one}, {1, false, one}, {2, true, one}}),
       frameFile({{0, true, one}, {1, false, one}, {2, true, one}})},
      {"at the second's last frame",
       {"splice", "--at", "9"},
       frameFile({{1, true, one}, {2, false, one}}),
       frameFile({{3, true, two}, {9, false, two}}),
       frameFile({{1, true, one}, {2, false, one}, {9, true, two}, {9, false, two}})},
  });
}

// The range takes in --from and leaves out --to, and later inputs move up by the difference. In
// the first case 50 and 55 go, and 70 and 80 become 50 and 60, being 20 frames earlier.
TEST_F(EditTest, CutDropsARangeAndMovesLaterInputsUp) {
  // The release at 20 in the second result is one added at the join: the original lies in the
  // range and goes, but the button is held just before 20 and up just before 30. The added release
  // stands before the press that moves from 30 to 20. The last case ends its range at 100, past
  // the last input at 99, which is allowed.
  runEveryFormat({
      {"inputs in the range dropped, later ones moved up",
       {"cut", "--from", "40", "--to", "60"},
       frameFile(
           {{10, true, one}, {12, false, one}, {50, true, one}, {55, false, one}, {70, true, two}, {80, false, two}}),
       {},
       frameFile({{10, true, one}, {12, false, one}, {50, true, two}, {60, false, two}})},
      {"an input at --from goes, one at --to stays at --from",
       {"cut", "--from", "20", "--to", "30"},
       frameFile({{10, true, one}, {20, false, one}, {30, true, one}, {40, false, one}}),
       {},
       frameFile({{10, true, one}, {20, false, one}, {20, true, one}, {30, false, one}})},
      {"a range without inputs moves the later ones up",
       {"cut", "--from", "30", "--to", "90"},
       frameFile({{10, true, one}, {20, false, one}, {100, true, two}, {110, false, two}}),
       {},
       frameFile({{10, true, one}, {20, false, one}, {40, true, two}, {50, false, two}})},
      {"held across the cut: released at the join",
       {"cut", "--from", "20", "--to", "40"},
       frameFile({{10, true, one}, {30, false, one}, {50, true, one}, {60, false, one}}),
       {},
       frameFile({{10, true, one}, {20, false, one}, {30, true, one}, {40, false, one}})},
      {"from the first frame",
       {"cut", "--from", "0", "--to", "5"},
       frameFile({{0, true, one}, {4, false, one}, {5, true, one}, {6, false, one}}),
       {},
       frameFile({{0, true, one}, {1, false, one}})},
      {"up to the last input",
       {"cut", "--from", "5", "--to", "100"},
       frameFile({{1, true, two}, {2, false, two}, {5, true, two}, {99, false, two}}),
       {},
       frameFile({{1, true, two}, {2, false, two}})},
  });
}

// Out of frame order (a file another program made, say), the parts are taken in the replay's
// order, and a button's state at a point is that of its last input before it in that order.
TEST_F(EditTest, AReplayOutOfFrameOrderIsCutInItsOwnOrder) {
  writeFile("mixed.qfr",
            frameFile({{50, true, one}, {60, false, one}, {10, true, two}, {20, false, two}, {30, true, one}}));
  // Frames 50 and 30 lie in the range and go; 60 moves up by 30 to frame 30. Player one has no
  // input before 25, so the jump is up there, but the last one before 55 in file order is the
  // press at 30, so it is held. The press added at 25 gives the moved release something to end.
  const ToolRun run = runTool({"cut", "mixed.qfr", "out.qfr", "--from", "25", "--to", "55"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile("out.qfr"), frameFile({{10, true, two}, {20, false, two}, {25, true, one}, {30, false, one}}));
  EXPECT_EQ(
      run.err,
      "dava-replay: warning: mixed.qfr: player 1's jump is not held just before frame 25 but is just before frame "
      "55: a press added at frame 25, so that what follows plays as it was\n");
}

// Moving one player can change the order, so the result is merged by frame again: player two's
// press goes from 12 to 22 and lands after player one's release at 20. Frame 0 is the lowest an
// input may reach. A negative distance is given both as a separate argument and after an equals
// sign.
TEST_F(EditTest, ShiftMovesEveryInputOrOnePlayers) {
  runEveryFormat({
      {"every input later",
       {"shift", "--by", "5"},
       frameFile({{0, true, one}, {3, true, two}, {4, false, one}, {9, false, two}}),
       {},
       frameFile({{5, true, one}, {8, true, two}, {9, false, one}, {14, false, two}})},
      {"every input earlier, to the first frame",
       {"shift", "--by", "-10"},
       frameFile({{10, true, one}, {12, false, one}}),
       {},
       frameFile({{0, true, one}, {2, false, one}})},
      {"player two alone, merged by frame again",
       {"shift", "--by", "10", "--player", "2"},
       frameFile({{10, true, one}, {12, true, two}, {20, false, one}, {22, false, two}}),
       {},
       frameFile({{10, true, one}, {20, false, one}, {22, true, two}, {32, false, two}})},
      {"player one alone, earlier",
       {"shift", "--by=-9", "--player", "1"},
       frameFile({{10, true, two}, {12, true, one}, {20, false, two}, {22, false, one}}),
       {},
       frameFile({{3, true, one}, {10, true, two}, {13, false, one}, {20, false, two}})},
  });
}

// A frame is multiplied by the new rate over the old, then rounded. From 240 to 60 fps, 2 becomes
// 0.5 and so 1, 6 becomes 1.5 and so 2, 9 becomes 2.25 and so 2, and 14 becomes 3.5 and so 4. From
// 60 to 59.94 fps, frame 1000 becomes 999.
TEST_F(EditTest, RetimeScalesEachFrameToTheNearestOfTheNewRate) {
  runEveryFormat({
      {"60 to 240 fps",
       {"retime", "--fps", "240"},
       frameFile({{7, true, two}, {10, true, one}, {25, false, one}}),
       {},
       frameFile({{28, true, two}, {40, true, one}, {100, false, one}}, 1.0f / 240)},
      {"240 to 60 fps, halves away from zero",
       {"retime", "--fps", "60"},
       frameFile({{2, true, one}, {6, false, one}, {9, true, two}, {14, false, two}}, 1.0f / 240),
       {},
       frameFile({{1, true, one}, {2, false, one}, {2, true, two}, {4, false, two}})},
      {"to a rate that is no whole number",
       {"retime", "--fps", "59.94"},
       frameFile({{1000, true, one}}),
       {},
       frameFile({{999, true, one}}, 1.0f / 59.94f)},
  });
}

// A .qfr keeps the speed through a retime, and negative frames round away from zero as well.
TEST_F(EditTest, RetimeKeepsTheSpeedAndRoundsNegativeFramesAlike) {
  // The factor is 90 / 60, so -1 and 1 become -1.5 and 1.5, then -2 and 2. --fps sets the interval
  // to 1 / 90 without regard to the speed of 0.5, which is copied as it is.
  writeFile("slow.qfr", frameFile({{-1, true, one}, {1, false, one}}, 1.0f / 60, 0.5f));
  ASSERT_EQ(runTool({"retime", "slow.qfr", "out.qfr", "--fps", "90"}).status, 0);
  EXPECT_EQ(readFile("out.qfr"), frameFile({{-2, true, one}, {2, false, one}}, 1.0f / 90, 0.5f));
}

TEST_F(EditTest, RetimeNamesTheInputsThatLandOnTheFrameOfTheirPlayersInputBefore) {
  // At 240 fps: player one presses at 4 and releases at 5, both frame 1 at 60 fps; player two's
  // press at 6 lands on frame 2 with player one's nothing (players apart); player two's release
  // at 8 lands on 2 as well.
  writeFile("fast.qfr",
            frameFile({{4, true, one}, {5, false, one}, {6, true, two}, {8, false, two}, {40, true, one}}, 1.0f / 240));
  const ToolRun run = runTool({"retime", "fast.qfr", "out.qfr", "--fps", "60"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The warning gives frames as they were before the retime and numbers the inputs from 0 in file
  // order, so a reader can find them in the file that was read. Inputs that collide are reported,
  // not dropped.
  EXPECT_EQ(run.err,
            "dava-replay: warning: fast.qfr: retimed from 240 fps to 60 fps, 2 inputs land on the frame of their "
            "player's input before them: the player 1 release at frame 5 (input 1) lands on frame 1 with the player 1 "
            "press at frame 4 (input 0); the player 2 release at frame 8 (input 3) lands on frame 2 with the player 2 "
            "press at frame 6 (input 2)\n");
  // The summary goes to stdout and the warning to stderr, so a script can read one without the
  // other.
  EXPECT_EQ(run.out, "dava-replay: out.qfr: 5 inputs retimed from 240 fps to 60 fps; 5 inputs written\n");
  // Inputs that share a frame keep their order, press before release; the other way round the
  // press would be left held.
  EXPECT_EQ(readFile("out.qfr"),
            frameFile({{1, true, one}, {1, false, one}, {2, true, two}, {2, false, two}, {10, true, one}}));

  // Many collisions: the first eight named, the rest counted.
  std::vector<Press> spam;
  // At 30 fps a frame is divided by 8: 0 to 3 land on 0, 4 to 11 on 1, and 12 to 19 on 2. Of the
  // 20 inputs three are the first on their frame and 17 land on the one before; with eight named,
  // 9 are left to count.
  for (int32_t i = 0; i < 20; ++i) spam.push_back({i, i % 2 == 0, one});
  writeFile("spam.qfr", frameFile(spam, 1.0f / 240));
  const ToolRun many = runTool({"retime", "spam.qfr", "out.qfr", "--fps", "30"});
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_NE(many.err.find(", 17 inputs land on"), std::string::npos) << many.err;
  EXPECT_NE(many.err.find("; and 9 more\n"), std::string::npos) << many.err;
}

TEST_F(EditTest, MergeAndSpliceRetimeTheSecondWhenAskedAndRefuseOtherwise) {
  writeFile("A.qfr", frameFile({{10, true, one}, {20, false, one}}));
  writeFile("B.qfr", frameFile({{4, true, two}, {5, false, two}, {200, true, two}}, 1.0f / 240));
  // The folder is listed before the refused merge, so an output file left by it would show as a
  // difference.
  const std::vector<std::string> before = filesInFolder();
  const ToolRun refused = runTool({"merge", "A.qfr", "B.qfr", "out.qfr"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(
      refused.err,
      "dava-replay: error: A.qfr plays at 60 fps and B.qfr at 240 fps: give --retime to retime B.qfr to 60 fps\n");
  EXPECT_EQ(filesInFolder(), before);

  // The second replay is retimed and the first sets the rate: frames 4, 5 and 200 at 240 fps
  // become 1, 1 and 50 at 60 fps, and then the two are merged.
  const ToolRun merged = runTool({"merge", "A.qfr", "B.qfr", "out.qfr", "--retime"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_NE(merged.err.find("warning: B.qfr: retimed from 240 fps to 60 fps, 1 input lands on the frame of their "
                            "player's input before them: the player 2 release at frame 5 (input 1) lands on frame 1"),
            std::string::npos)
      << merged.err;
  EXPECT_EQ(readFile("out.qfr"),
            frameFile({{1, true, two}, {1, false, two}, {10, true, one}, {20, false, one}, {50, true, two}}));

  EXPECT_EQ(runTool({"splice", "A.qfr", "B.qfr", "out.qfr", "--at", "15"}).status, 1);
  // --at counts in the first replay's frames, after the second is retimed. Frames 1 and 1 of B
  // fall before 15 and go, 50 stays. A holds player one's jump at 15 and B does not, so a release
  // is added there.
  ASSERT_EQ(runTool({"splice", "A.qfr", "B.qfr", "out.qfr", "--at", "15", "--retime"}).status, 0);
  EXPECT_EQ(readFile("out.qfr"), frameFile({{10, true, one}, {15, false, one}, {50, true, two}}));
}

// Every edit that makes no sense for the replays, or an argument that is no value of its kind:
// one error line, exit 1 (2 for the argument), and the folder as it was.
TEST_F(EditTest, EditsThatMakeNoSenseAreRefusedAndNothingIsWritten) {
  // Player two's press at 15 stands after player one's release at 20. The errors number inputs by
  // their place in the file, so the press at 15 is input 2.
  writeFile("A.qfr", frameFile({{10, true, one}, {20, false, one}, {15, true, two}, {30, false, two}}));
  writeFile("ones.qfr", frameFile({{10, true, one}, {20, false, one}}));
  writeFile("twos.qfr", frameFile({{10, true, two}, {20, false, two}}));
  writeFile("empty.qfr", frameFile({}));
  // Chosen to pass the largest signed 32-bit frame, 2147483647, by two ways: a shift by 2000000000
  // gives 4000000000, and a retime from 60 to 240 fps gives 8000000000.
  writeFile("huge.qfr", frameFile({{2000000000, true, one}}));
  writeFile("late.qfr", frameFile({{50, true, one}}));
  writeFile("fast.qfr", frameFile({{10, true, two}}, 1.0f / 240));
  Bytes positions = header(1.0f / 60, 1);
  writeFile("x.dava", positionRecord(positions, 5.0f, '1', '0'));
  // Not a replay at all, just a mark: a refused edit that opened or truncated its output would
  // change this text, even where the list of file names stays the same.
  writeFile("out.qfr", std::string("previous"));
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    // Just the beginning of the line is compared, so a row may stop early, as the cut from 20 to
    // 10 does, leaving out the explanation in brackets.
    const char* error;  // the line after "dava-replay: error: "
  } rows[] = {
      {"merge: no player one in the first",
       {"merge", "twos.qfr", "A.qfr", "out.qfr"},
       1,
       "twos.qfr: no inputs of player 1 to merge"},
      {"merge: no player two in the second",
       {"merge", "A.qfr", "ones.qfr", "out.qfr"},
       1,
       "ones.qfr: no inputs of player 2 to merge"},
      {"merge: an empty replay",
       {"merge", "empty.qfr", "A.qfr", "out.qfr"},
       1,
       "empty.qfr: no inputs of player 1 to merge"},
      {"merge: different frame rates",
       {"merge", "A.qfr", "fast.qfr", "out.qfr"},
       1,
       "A.qfr plays at 60 fps and fast.qfr at 240 fps: give --retime to retime fast.qfr to 60 fps"},
      {"merge: frames and positions",
       {"merge", "A.qfr", "x.dava", "out.qfr"},
       1,
       "A.qfr is timed by frames and x.dava by x position: the two replays must be timed alike"},
      {"splice: a frame past the end of the second",
       {"splice", "A.qfr", "ones.qfr", "out.qfr", "--at", "21"},
       1,
       "ones.qfr: frame 21 is past the end (its last input is at frame 20): nothing of it would be spliced in"},
      {"splice: nothing of the first before the frame",
       {"splice", "late.qfr", "A.qfr", "out.qfr", "--at", "30"},
       1,
       "late.qfr: no inputs before frame 30 (its first input is at frame 50): the splice would be A.qfr's part alone"},
      {"splice: an empty second",
       {"splice", "A.qfr", "empty.qfr", "out.qfr", "--at", "15"},
       1,
       "empty.qfr: frame 15 is past the end (it has no inputs)"},
      {"splice: half a frame",
       {"splice", "A.qfr", "ones.qfr", "out.qfr", "--at", "2.5"},
       2,
       "--at 2.5: A.qfr is timed by frames, which are whole numbers (see --help)"},
      {"splice: no frame", {"splice", "A.qfr", "ones.qfr", "out.qfr"}, 2, "--at is required"},
      {"cut: a cut of nothing",
       {"cut", "A.qfr", "out.qfr", "--from", "20", "--to", "20"},
       1,
       "--from frame 20 --to frame 20: a cut of nothing (the range must end after it begins)"},
      {"cut: a range that ends first",
       {"cut", "A.qfr", "out.qfr", "--from", "20", "--to", "10"},
       1,
       "--from frame 20 --to frame 10: a cut of nothing"},
      {"cut: a frame past the end",
       {"cut", "A.qfr", "out.qfr", "--from", "31", "--to", "40"},
       1,
       "A.qfr: frame 31 is past the end (its last input is at frame 30): the cut would change nothing"},
      {"cut: an empty replay",
       {"cut", "empty.qfr", "out.qfr", "--from", "0", "--to", "1"},
       1,
       "empty.qfr: frame 0 is past the end (it has no inputs): the cut would change nothing"},
      {"cut: a frame past 32 bits",
       {"cut", "A.qfr", "out.qfr", "--from", "0", "--to", "3000000000"},
       2,
       "--to 3000000000: a frame fits 32 bits (see --help)"},
      {"shift: by nothing",
       {"shift", "A.qfr", "out.qfr", "--by", "0"},
       1,
       "--by 0: a shift by nothing would change nothing"},
      {"shift: before the first frame",
       {"shift", "A.qfr", "out.qfr", "--by", "-11"},
       1,
       "A.qfr: a shift by -11 frames would move the player 1 press at frame 10 (input 0) before the level's first "
       "frame, 0"},
      {"shift: one player before the first frame",
       {"shift", "A.qfr", "out.qfr", "--by=-16", "--player", "2"},
       1,
       "A.qfr: a shift by -16 frames would move the player 2 press at frame 15 (input 2) before the level's first "
       "frame, 0"},
      {"shift: past 32 bits",
       {"shift", "huge.qfr", "out.qfr", "--by", "2000000000"},
       1,
       "huge.qfr: a shift by 2000000000 frames would move the player 1 press at frame 2000000000 (input 0) past what "
       "a frame can count (32 bits)"},
      {"shift: a player without inputs",
       {"shift", "ones.qfr", "out.qfr", "--by", "1", "--player", "2"},
       1,
       "ones.qfr: no inputs of player 2 to shift"},
      {"shift: an empty replay", {"shift", "empty.qfr", "out.qfr", "--by", "1"}, 1, "empty.qfr: no inputs to shift"},
      {"shift: a third player",
       {"shift", "A.qfr", "out.qfr", "--by", "1", "--player", "3"},
       2,
       "--player 3: 1 or 2 (see --help)"},
      {"shift: half a frame",
       {"shift", "A.qfr", "out.qfr", "--by", "0.5"},
       2,
       "--by 0.5: A.qfr is timed by frames, which are whole numbers (see --help)"},
      {"shift: no number", {"shift", "A.qfr", "out.qfr", "--by", "soon"}, 2, "Could not convert: --by = soon"},
      {"retime: the same rate",
       {"retime", "A.qfr", "out.qfr", "--fps", "60"},
       1,
       "A.qfr: already at 60 fps (the same step a frame): retiming would change nothing"},
      {"retime: no rate",
       {"retime", "A.qfr", "out.qfr", "--fps", "0"},
       2,
       "--fps: a frame rate is a positive number of frames a second (see --help)"},
      {"retime: a negative rate",
       {"retime", "A.qfr", "out.qfr", "--fps=-60"},
       2,
       "--fps: a frame rate is a positive number of frames a second (see --help)"},
      {"retime: frames past 32 bits",
       {"retime", "huge.qfr", "out.qfr", "--fps", "240"},
       1,
       "huge.qfr: the player 1 press at frame 2000000000 (input 0) would move to frame 8000000000, past what a frame "
       "can count (32 bits)"},
      {"an output of no format",
       {"shift", "A.qfr", "out.txt", "--by", "1"},
       1,
       "out.txt: unknown replay format (the name must end in .qfr, .dava, .gdr.json, .gdr or .gdr2)"},
      {"a missing input",
       {"shift", "missing.qfr", "out.qfr", "--by", "1"},
       1,
       "missing.qfr: cannot open: No such file or directory"},
      {"a position replay into a .qfr",
       {"shift", "x.dava", "out.qfr", "--by", "1"},
       1,
       "x.dava: a position replay (inputs timed by x position) has no frames for a .qfr"},
  };
  // The rows share one folder and no row may change it, so their order does not matter and a new
  // row can go anywhere.
  for (const auto& [what, arguments, status, error] : rows) {
    SCOPED_TRACE(what);
    const std::vector<std::string> before = filesInFolder();
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.status, status) << run.err;
    // A refused edit prints nothing on stdout, so no summary can be taken for a success.
    EXPECT_EQ(run.out, "");
    const std::string expected = std::string("dava-replay: error: ") + error;
    EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
    // Exactly one line break means one error line, with no warning before it and no usage text
    // after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(filesInFolder(), before);
    EXPECT_EQ(readText("out.qfr"), "previous");
  }
}

// OUT is never one of the files read, by whatever name, unless --overwrite says so.
TEST_F(EditTest, AnInputIsReplacedOnlyWithOverwrite) {
  // Holds an input of either player, so that the merge and the splice in the table have something
  // to take from it and get past their other refusals to the one about the output.
  const Bytes original = frameFile({{10, true, one}, {20, false, two}});
  writeFile("A.qfr", original);
  writeFile("B.qfr", frameFile({{5, true, two}}));
  // A second name for the same file on disk. Comparing names or cleaned-up paths would not find
  // it, so the tool has to recognise the file itself.
  std::filesystem::create_hard_link("A.qfr", "link.qfr");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } rows[] = {
      {"the same name", {"shift", "A.qfr", "A.qfr", "--by", "1"}},
      {"another spelling", {"cut", "A.qfr", "./A.qfr", "--from", "10", "--to", "11"}},
      {"a hard link", {"retime", "A.qfr", "link.qfr", "--fps", "30"}},
      {"the second replay of a merge", {"merge", "A.qfr", "B.qfr", "B.qfr"}},
      {"the first of a splice", {"splice", "A.qfr", "B.qfr", "A.qfr", "--at", "5"}},
  };
  for (const auto& [what, arguments] : rows) {
    SCOPED_TRACE(what);
    // Exit status 2 puts this with the wrong arguments, not with the edits the replays do not
    // allow, which give 1.
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(": the result goes to a new file (--overwrite replaces it)"), std::string::npos) << run.err;
    EXPECT_EQ(readFile("A.qfr"), original);
  }
  // Reading and replacing the same file works because the input is read whole before the result
  // takes its name: both inputs come out one frame later, at 11 and 21.
  const ToolRun replaced = runTool({"shift", "A.qfr", "A.qfr", "--by", "1", "--overwrite"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(readFile("A.qfr"), frameFile({{11, true, one}, {21, false, two}}));
  EXPECT_EQ(readFile("link.qfr"), original);  // the rename made A.qfr a new file; the link keeps the old one
}

// A position replay is edited by player one's x position: merged by x, spliced and cut at an x,
// shifted by an x distance; a retime changes its header alone.
TEST_F(EditTest, APositionReplayIsEditedByX) {
  // Builds a .dava file from x, pressed and playerFlag. The x values used below are multiples of
  // 1/4, which a float holds exactly, so sums and differences of them can be compared byte for
  // byte.
  const auto positions = [](const std::vector<std::tuple<float, bool, bool>>& inputs, float frameInterval = 1.0f / 60) {
    Bytes bytes = header(frameInterval, 1);
    for (const auto& [x, pressed, playerFlag] : inputs)
      positionRecord(bytes, x, pressed ? '1' : '0', playerFlag ? '1' : '0');
    return bytes;
  };
  writeFile("A.dava", positions({{10.5f, true, one}, {11, true, two}, {12.25f, false, one}, {30, false, two}}));
  writeFile("B.dava", positions({{5, true, two}, {11.5f, false, two}, {20, true, one}}));
  // The splice at 11.25 adds a release for player one, held in A and not in B; player two is held
  // in both, so nothing is added. The cut takes 17.5 away: 30 becomes 12.5, and the release at
  // 12.25 is dropped and made again at 12, because the jump is held before the range and up at its
  // end.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    Bytes expected;
  } rows[] = {
      {"merged by x",
       {"merge", "A.dava", "B.dava", "out.dava"},
       positions({{5, true, two}, {10.5f, true, one}, {11.5f, false, two}, {12.25f, false, one}})},
      {"spliced at an x",
       {"splice", "A.dava", "B.dava", "out.dava", "--at", "11.25"},
       positions({{10.5f, true, one}, {11, true, two}, {11.25f, false, one}, {11.5f, false, two}, {20, true, one}})},
      {"cut from one x to another",
       {"cut", "A.dava", "out.dava", "--from", "12", "--to", "29.5"},
       positions({{10.5f, true, one}, {11, true, two}, {12, false, one}, {12.5f, false, two}})},
      {"player two shifted by an x distance",
       {"shift", "A.dava", "out.dava", "--by", "0.75", "--player", "2"},
       positions({{10.5f, true, one}, {11.75f, true, two}, {12.25f, false, one}, {30.75f, false, two}})},
      {"retimed: the header alone",
       {"retime", "A.dava", "out.dava", "--fps", "240"},
       positions({{10.5f, true, one}, {11, true, two}, {12.25f, false, one}, {30, false, two}}, 1.0f / 240)},
  };
  for (const auto& [what, arguments, expected] : rows) {
    SCOPED_TRACE(what);
    for (const char* format : {".dava", ".gdr.json", ".gdr", ".gdr2"}) {
      SCOPED_TRACE(format);
      // A copy for this format, since the loop below rewrites the file names in place and the row
      // is needed again for the next format.
      std::vector<std::string> inFormat = arguments;
      for (std::string& argument : inFormat)
        if (argument.size() > 5 && argument.compare(argument.size() - 5, 5, ".dava") == 0) {
          const std::string stem = argument.substr(0, argument.size() - 5);
          // The output does not exist yet and is just renamed; the inputs are first converted to
          // the format under test. With .dava itself the old and new names are equal, so convert
          // is given one file as both input and output and must still succeed.
          if (stem != "out") {
            ASSERT_EQ(runTool({"convert", argument, stem + format}).status, 0);
          }
          argument = stem + format;
        }
      const ToolRun run = runTool(inFormat);
      ASSERT_EQ(run.status, 0) << run.err;
      // Other formats are brought back to .dava, so that one expected byte string per row is
      // enough.
      if (std::string(format) != ".dava") {
        ASSERT_EQ(runTool({"convert", std::string("out") + format, "out.dava"}).status, 0);
      }
      EXPECT_EQ(readFile("out.dava"), expected);
    }
  }
}

// What only GDR holds travels through the edits: inputs of other buttons and another writer's
// keys go with their inputs, deaths move with the frames, and a GDR second replay makes the
// result GDR where the first was a .qfr, so that a GDR output keeps them.
TEST_F(EditTest, OtherButtonsAnotherWritersDataAndDeathsTravelWithTheInputs) {
  writeFile("other.gdr.json", std::string(anotherWritersGdr));
  // Player two's inputs move from 4, 8 and 12 to 14, 18 and 22 and player one's stay. The "frame"
  // inside "correction" belongs to the other writer and must keep its 1.
  ASSERT_EQ(runTool({"shift", "other.gdr.json", "shifted.gdr.json", "--by", "10", "--player", "2"}).status, 0);
  const Json shifted = Json::parse(readText("shifted.gdr.json"));
  EXPECT_EQ(shifted["inputs"], Json::parse(R"([
      {"frame": 3, "btn": 1, "2p": false, "down": true, "swift": 1, "x": 2.5},
      {"frame": 9, "btn": 1, "2p": false, "down": false},
      {"frame": 14, "btn": 2, "2p": true, "down": true},
      {"frame": 18, "btn": 1, "2p": true, "down": true, "correction": {"frame": 1, "down": [true]}},
      {"frame": 22, "btn": 2, "2p": true, "down": false}])"));
  EXPECT_EQ(shifted["future"], Json::parse(R"({"list": [1, 2.5, "#", null], "deep": {"é": true}})"));
  // The duration is worked out anew from the last input, now at frame 22, at the file's own 59.94
  // fps.
  EXPECT_DOUBLE_EQ(shifted["duration"].get<double>(), 22 / 59.94);

  writeFile("blocks.gdr2", gdrBytes(gdr2OfAnotherWriter(), GdrFormat::Gdr2));
  // The range is 4 frames long, so the inputs at 10 move to 6 and later deaths move by the same
  // amount, while the death at 5 lies before the range and stays. The block data must stay with
  // its input.
  ASSERT_EQ(runTool({"cut", "blocks.gdr2", "cut.gdr2", "--from", "6", "--to", "10"}).status, 0);
  ASSERT_EQ(runTool({"dump", "--text", "cut.gdr2", "-o", "cut.txt"}).status, 0);
  const std::string text = readText("cut.txt");
  // The line breaks at both ends make this match the whole deaths line, so an extra death at its
  // end would fail.
  EXPECT_NE(text.find("\ndeaths 5 36 37\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n0 press 1 block 000a2322\n5 press 1 button 2\n6 release 1\n6 press 2 block 626c6f636b\n"
                      "16 press 2 button 3\n26 release 2\n31 release 2 button 3\n"),
            std::string::npos)
      << text;

  // A .qfr first, a GDR second with another button: the result keeps it in GDR.
  writeFile("ones.qfr", frameFile({{1, true, one}, {2, false, one}}));
  // --retime is needed because the rates are 60 and 59.94 fps. The difference is too small to show
  // at these frames: 12 becomes about 12.01 and rounds back to 12.
  ASSERT_EQ(runTool({"merge", "ones.qfr", "other.gdr.json", "merged.gdr", "--retime"}).status, 0);
  const Json merged = Json::from_msgpack(readFile("merged.gdr"));
  EXPECT_EQ(merged["inputs"], Json::parse(R"([
      {"frame": 1, "btn": 1, "2p": false, "down": true},
      {"frame": 2, "btn": 1, "2p": false, "down": false},
      {"frame": 4, "btn": 2, "2p": true, "down": true},
      {"frame": 8, "btn": 1, "2p": true, "down": true, "correction": {"frame": 1, "down": [true]}},
      {"frame": 12, "btn": 2, "2p": true, "down": false}])"));
  // The first replay decides the kept format, so although the output is a GDR file it still says
  // qfr.
  EXPECT_EQ(merged["dava"]["format"], "qfr");

  // GDR 1 keys cannot go into a GDR 2 replay's inputs: left out, and said. Each button held on
  // one side of the join and not on the other is made as the second replay has it.
  const ToolRun mixed = runTool({"splice", "blocks.gdr2", "other.gdr.json", "mixed.gdr2", "--at", "20", "--retime"});
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  // One input is counted, the one with "correction". The input with "swift" falls before the join
  // once it is retimed, so it is not spliced in and nothing is said of it.
  EXPECT_NE(mixed.err.find("warning: other.gdr.json: 1 input's keys of another writer (\"correction\") left out: the "
                           "inputs of blocks.gdr2 hold data of another kind\n"),
            std::string::npos)
      << mixed.err;
  ASSERT_EQ(runTool({"dump", "--text", "mixed.gdr2", "-o", "mixed.txt"}).status, 0);
  const std::string mixedText = readText("mixed.txt");
  // The first replay's deaths after the join go with the part that is cut off; the cut above shows
  // that it had two more.
  EXPECT_NE(mixedText.find("\ndeaths 5\n"), std::string::npos) << mixedText;
  // Retimed, the second's frames 3, 4, 8, 9 and 12 become 12, 16, 32, 36 and 48. Just before 20 it
  // holds player 1's jump and player 2's button 2; the first holds player 1's button 2 and player
  // 2's jump. These four differences are the four inputs made at 20, and the second's own inputs
  // follow from 32.
  EXPECT_NE(mixedText.find("\n0 press 1 block 000a2322\n5 press 1 button 2\n10 release 1\n10 press 2 block 626c6f636b\n"
                           "20 press 1\n20 release 1 button 2\n20 release 2\n20 press 2 button 2\n32 press 2\n"
                           "36 release 1\n48 release 2 button 2\n"),
            std::string::npos)
      << mixedText;
}

TEST_F(EditTest, ARetimedGdrReplaySaysItsNewRateAndKeepsItsExactHeader) {
  writeFile("take.qfr", frameFile({{60, true, one}, {120, false, one}}));
  ASSERT_EQ(runTool({"convert", "take.qfr", "take.gdr.json"}).status, 0);
  // Frames 60 and 120 are multiplied by 144 / 60 and become 144 and 288. The duration stays what
  // it was: 288 / 144 is 2 seconds, as 120 / 60 was.
  ASSERT_EQ(runTool({"retime", "take.gdr.json", "fast.gdr.json", "--fps", "144"}).status, 0);
  const Json fast = Json::parse(readText("fast.gdr.json"));
  EXPECT_EQ(fast["framerate"], 144);
  EXPECT_EQ(fast["dava"]["frameInterval"], std::bit_cast<uint32_t>(1.0f / 144));
  EXPECT_EQ(fast["inputs"][1]["frame"], 288);
  EXPECT_DOUBLE_EQ(fast["duration"].get<double>(), 2.0);
  // Another writer's file, whose rate alone says its header, gets the exact header once its speed is not 1.
  writeFile("other.gdr.json", std::string(R"({"framerate": 240, "inputs": [{"frame": 240, "down": true}]})"));
  ASSERT_EQ(runTool({"retime", "other.gdr.json", "slow.gdr.json", "--fps", "60"}).status, 0);
  const Json slow = Json::parse(readText("slow.gdr.json"));
  EXPECT_EQ(slow["framerate"], 60);
  // With speed 1 the framerate says everything the header needs, so a file that came without the
  // "dava" key does not get one.
  EXPECT_FALSE(slow.contains("dava"));
  EXPECT_EQ(slow["inputs"][0]["frame"], 60);
}

// The built program writes through a temporary file: a save cut short by the file-size limit,
// whether the program is killed there or told the write failed, leaves the previous file whole.
TEST_F(EditTest, AnInterruptedSaveLeavesThePreviousFileWhole) {
  std::vector<Press> many;
  // 20000 records of 6 bytes and a header of 8 make 120008 bytes, far more than the limit of 16
  // blocks set below, so the save cannot finish.
  for (int32_t i = 0; i < 20000; ++i) many.push_back({i, i % 2 == 0, one});
  writeFile("long.qfr", frameFile(many));
  writeFile("previous.qfr", frameFile({{1, true, one}}));
  // Going over the limit raises SIGXFSZ, which by default kills the program. With the trap set to
  // nothing the signal is ignored, the program inherits that, and the write returns an error it
  // can report.
  for (const char* signal : {"", "trap '' XFSZ; "}) {
    SCOPED_TRACE(*signal ? "the write fails" : "the program is killed");
    // The inner bash takes the limit and the trap, so neither touches the test process. The
    // program itself is started, not runTool, because it is meant to die.
    const std::string command = std::string("bash -c \"") + signal + "ulimit -f 16; '" + DAVA_REPLAY_PROGRAM +
                                "' shift long.qfr previous.qfr --by 5 2>err.txt\"";
    const int status = std::system(command.c_str());
    EXPECT_NE(status, 0);
    EXPECT_EQ(readFile("previous.qfr"), frameFile({{1, true, one}}));
    if (!*signal) {  // a killed program leaves its temporary file, which nothing reads
      // The leftover has to go before the second pass, which expects to find no .part file at all.
      for (const std::string& name : filesInFolder())
        if (name.find(".part") != std::string::npos) std::filesystem::remove(name);
    } else {
      EXPECT_EQ(readText("err.txt").rfind("dava-replay: error: previous.qfr: cannot write: File too large", 0), 0u)
          << readText("err.txt");
      // A program that is told of the failed write is still running and has to remove its
      // temporary file itself.
      for (const std::string& name : filesInFolder()) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
  }
}

}  // namespace
