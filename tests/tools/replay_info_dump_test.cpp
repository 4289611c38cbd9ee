// `info` and `dump` on small files with known contents.
#include <cmath>

#include <nlohmann/json.hpp>

#include "tool_fixture.h"

namespace {

// 1/60 s, speed 1: player one presses at 10 and releases at 70, player two presses at 30 and
// holds to the end, player one presses again at 240.
Bytes twoPlayerReplay() {
  // The arguments of record are frame, pressed and player flag, where flag '1' is player one and
  // '0' player two. Four records make 8 + 4 x 6 = 32 bytes, the size that info reports.
  Bytes bytes = header(1.0f / 60.0f, 1.0f);
  record(bytes, 10, '1', '1');
  record(bytes, 30, '1', '0');
  record(bytes, 70, '0', '1');
  record(bytes, 240, '1', '1');
  return bytes;
}

using InfoTest = ToolTest;

TEST_F(InfoTest, ReportsHeaderCountsPerPlayerFramesAndDuration) {
  writeFile("take.qfr", twoPlayerReplay());
  const ToolRun run = runTool({"info", "take.qfr"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The interval is the float nearest to 1/60, shown with nine digits, which is why the exact rate
  // is 59.9999962 while the plain one is rounded to 60. The duration comes from the last frame:
  // 240 x 1/60 s = 4.000 s. Player two's missing release is not reported as suspicious.
  EXPECT_EQ(run.out,
            "file: take.qfr (32 bytes)\n"
            "format: frame replay (.qfr)\n"
            "frame interval: 0.0166666675 s\n"
            "speed: 1\n"
            "frame rate: 60 fps (exact: 59.9999962 = 1 / (speed x frame interval))\n"
            "inputs: 4\n"
            "player one (playerFlag true, 2p false): 2 presses, 1 release\n"
            "player two (playerFlag false, 2p true): 1 press, 0 releases\n"
            "first frame: 10\n"
            "last frame: 240\n"
            "duration: 4.000 s\n"
            "suspicious: none\n");
}

// What the bot would refuse is refused (see replay_errors_test.cpp); the rest is named.
TEST_F(InfoTest, NamesEachOddityOfTheBytes) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* line;  // expected among the output lines
  };
  // All four start from the same sound header, so the only oddity in each is the one added below.
  Bytes outOfOrder = header(1.0f / 60, 1), negative = header(1.0f / 60, 1), partial = header(1.0f / 60, 1),
        headerOnly = header(1.0f / 60, 1);
  // record appends to the buffer it is given and returns it, so the calls nest, with the innermost
  // written first. Frames 50, 20, 60 step back once, at input 1; 60 is above both and is not
  // counted.
  record(record(record(outOfOrder, 50, '1', '1'), 20, '0', '1'), 60, '1', '1');
  // Frame 3 follows -5 in rising order, so only the negative frame is reported.
  record(record(negative, -5, '1', '1'), 3, '0', '1');
  // The append takes place before partial.end() is evaluated, an order guaranteed since C++17, so
  // the iterator is valid. The size is 8 + 6 + 3 = 17 bytes, leaving three after the only whole
  // record.
  record(partial, 7, '1', '1').insert(partial.end(), {1, 2, 3});
  const Case cases[] = {
      {"out of order", outOfOrder, "suspicious: 1 input out of frame order (first: input 1 at 20 after 50)"},
      {"negative frames", negative, "suspicious: 1 input at negative frames (first: input 0 at frame -5)"},
      {"partial record", partial,
       "suspicious: partial trailing record: 3 bytes after the last whole record (17 bytes is not 8 + 6 x n); not "
       "read"},
      {"header only", headerOnly, "suspicious: no inputs: the bot loads nothing from this file"},
  };
  for (const Case& c : cases) {
    writeFile("odd.qfr", c.bytes);
    const ToolRun run = runTool({"info", "odd.qfr"});
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    // The added newline pins the end of the line, so extra text after the expected wording fails.
    EXPECT_NE(run.out.find(std::string(c.line) + "\n"), std::string::npos) << c.what << ":\n" << run.out;
    EXPECT_EQ(run.out.find("suspicious: none"), std::string::npos) << c.what;
  }
}

TEST_F(InfoTest, PositionReplayReportsXRangeAndNoDuration) {
  Bytes bytes = header(1.0f / 240, 1);
  // Both positions are exact in binary (a half and a quarter), so they print without rounding
  // digits.
  positionRecord(bytes, 1234.5f, '1', '1');
  positionRecord(bytes, 1300.25f, '0', '1');
  writeFile("jump.dava", bytes);
  const ToolRun run = runTool({"info", "jump.dava"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("format: position replay (.dava)\n"), std::string::npos);
  EXPECT_NE(run.out.find("first x: 1234.5\nlast x: 1300.25\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("duration: unknown (inputs are timed by x position)\n"), std::string::npos);
  EXPECT_NE(run.out.find("suspicious: none\n"), std::string::npos) << run.out;
}

TEST_F(InfoTest, GdrReportsItsLevelAndWhereTheHeaderCameFrom) {
  // The second input has "btn" 2, which is not jump, so it is left out and counted as suspicious:
  // one input remains, a press by player two. The interval is 1/120 as a float, 0.00833333377.
  writeFile("shared.gdr.json",
            std::string(R"({"author": "someone", "level": {"id": 7, "name": "Cycles"}, "framerate": 120,
      "inputs": [{"frame": 5, "btn": 1, "2p": true, "down": true}, {"frame": 9, "btn": 2, "down": true}]})"));
  const ToolRun run = runTool({"info", "shared.gdr.json"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Each entry needs only to begin some line; neither the order of the lines nor their endings are
  // checked.
  for (const char* line :
       {"format: GDR JSON (.gdr.json)", "level: Cycles", "author: someone", "level id: 7",
        "header: from the framerate (frame interval 1 / framerate, speed 1)", "framerate (as stored): 120",
        "frame interval: 0.00833333377 s", "frame rate: 120 fps (exact: 119.999992 = 1 / (speed x frame interval))",
        "player two (playerFlag false, 2p true): 1 press, 0 releases", "inputs: 1",
        "suspicious: 1 input is for buttons other than jump (left out)"})
    EXPECT_TRUE(hasLineStartingWith(run.out, line)) << line << "\n" << run.out;
}

TEST_F(InfoTest, AGdrFileWithoutAFrameRateSaysTheRateIsAssumed) {
  writeFile("bare.gdr.json", std::string(R"({"inputs": [{"frame": 5, "down": true}]})"));
  const ToolRun run = runTool({"info", "bare.gdr.json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(hasLineStartingWith(run.out, "framerate: 240 (assumed: the file gives none)")) << run.out;
  // "as stored" is the label for a rate found in the file, so it must not appear next to an
  // assumed one.
  EXPECT_EQ(run.out.find("as stored"), std::string::npos) << run.out;
}

using DumpTest = ToolTest;

TEST_F(DumpTest, PrintsEveryInputOnItsOwnLineInFileOrder) {
  writeFile("take.qfr", twoPlayerReplay());
  const ToolRun run = runTool({"dump", "take.qfr"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Compared whole, so order, numbering from 0 and the absence of any header line are all fixed.
  // Flag '0' in the second record shows as player 2.
  EXPECT_EQ(run.out,
            "0: frame 10 press player 1\n"
            "1: frame 30 press player 2\n"
            "2: frame 70 release player 1\n"
            "3: frame 240 press player 1\n");
}

TEST_F(DumpTest, PositionReplayShowsX) {
  Bytes bytes = header(1.0f / 240, 1);
  positionRecord(bytes, 1234.5f, '1', '0');
  writeFile("jump.dava", bytes);
  EXPECT_EQ(runTool({"dump", "jump.dava"}).out, "0: x 1234.5 press player 2\n");
}

TEST_F(DumpTest, JsonHoldsHeaderAndInputsWithBothPlayerNotations) {
  writeFile("take.qfr", twoPlayerReplay());
  const ToolRun run = runTool({"dump", "take.qfr", "--json"});
  // Must hold before parsing, because parse throws on anything that is not a complete JSON
  // document.
  ASSERT_EQ(run.status, 0) << run.err;
  const auto dump = nlohmann::json::parse(run.out);
  EXPECT_EQ(dump["format"], "qfr");
  // Read back as float because 1/60 as a double is a different number; the printed digits must
  // lead back to the very same float.
  EXPECT_EQ(dump["frameInterval"].get<float>(), 1.0f / 60.0f);
  EXPECT_EQ(dump["speed"].get<float>(), 1.0f);
  // An assertion, since indexing a const JSON array past its end is not checked by the library.
  ASSERT_EQ(dump["inputs"].size(), 4u);
  // Objects are equal whatever the order of their keys, but a missing or extra key fails. Input 1
  // has flag '0', so playerFlag is false and "2p" true.
  EXPECT_EQ(dump["inputs"][1],
            nlohmann::json::parse(R"({"frame": 30, "down": true, "playerFlag": false, "2p": true})"));
  EXPECT_EQ(dump["inputs"][2],
            nlohmann::json::parse(R"({"frame": 70, "down": false, "playerFlag": true, "2p": false})"));
}

}  // namespace
