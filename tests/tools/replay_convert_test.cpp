// `convert` between the bot's files and GDR, both ways.
#include <limits>

#include <nlohmann/json.hpp>

#include "tool_fixture.h"

namespace {

using Json = nlohmann::ordered_json;
using ConvertTest = ToolTest;

// Floats are built and compared by their bit pattern, so that values == cannot tell apart or
// match, such as negative zero and NaN, are still checked exactly. bitsOf(1.0f) is 0x3F800000,
// which is 1065353216 as a number in a GDR file.
uint32_t bitsOf(float value) { return std::bit_cast<uint32_t>(value); }

// The 14-byte file of a press at frame 120 by the player whose playerFlag is false, 1/60 s.
const Bytes pressAt120 = {0x89, 0x88, 0x88, 0x3C, 0x00, 0x00, 0x80, 0x3F, 0x78, 0x00, 0x00, 0x00, 0x31, 0x30};

// Json objects keep their key order and compare with it, so the expected inputs fix the order
// frame, btn, 2p, down as well as the values. The flag is turned round on the way: playerFlag '0'
// becomes "2p": true.
TEST_F(ConvertTest, FrameReplayBecomesGdrWithPlayerTwoForPlayerFlagFalse) {
  Bytes bytes = pressAt120;
  record(bytes, 130, '0', '0');
  record(bytes, 140, '1', '1');  // playerFlag true: player one
  writeFile("Stereo.qfr", bytes);
  const ToolRun run = runTool({"convert", "Stereo.qfr", "Stereo.gdr.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Json gdr = Json::parse(readText("Stereo.gdr.json"));
  EXPECT_EQ(gdr["inputs"], Json::parse(R"([{"frame": 120, "btn": 1, "2p": true, "down": true},
                                           {"frame": 130, "btn": 1, "2p": true, "down": false},
                                           {"frame": 140, "btn": 1, "2p": false, "down": true}])"));
  EXPECT_EQ(gdr["framerate"], 60);  // the rate people know; 1 / 60 in single precision is the header's interval
  // The duration is the last input's frame over the frame rate, here 140 / 60, about 2.33 seconds.
  EXPECT_DOUBLE_EQ(gdr["duration"].get<double>(), 140 / gdr["framerate"].get<double>());
  EXPECT_EQ(gdr["level"]["name"], "Stereo");
  EXPECT_EQ(gdr["version"], 1.0);
  // The header's two floats are kept as the integers of their bits: 1015580809 is 0x3C888889, the
  // first four bytes of pressAt120 read little-endian. The frame rate alone could carry neither
  // the speed nor a NaN.
  EXPECT_EQ(gdr["dava"], Json::parse(R"({"format": "qfr", "frameInterval": 1015580809, "speed": 1065353216})"));
}

// Headers that cannot time a frame go through with --force, as their bits.
TEST_F(ConvertTest, FrameReplayThroughEachGdrFormatComesBackByteIdentical) {
  struct Case {
    const char* what;
    uint32_t frameInterval, speed;  // bits
    // False where the interval or the speed is not a positive finite number; such a case is
    // converted with --force in both directions.
    bool timed;
  };
  // The smallest denormal is still positive and finite, so it counts as timed, while zero,
  // negative zero, a negative number and NaN do not.
  const Case headers[] = {
      {"1/240 s", bitsOf(1.0f / 240), bitsOf(1.0f), true},
      {"1/60 s at half speed", bitsOf(1.0f / 60), bitsOf(0.5f), true},
      {"1/144 s fast", bitsOf(1.0f / 144), bitsOf(1.75f), true},
      {"denormal interval", 0x00000001, bitsOf(1.0f), true},
      {"zero interval", 0, bitsOf(1.0f), false},
      {"negative speed", bitsOf(1.0f / 60), bitsOf(-1.0f), false},
      {"negative zero speed", bitsOf(1.0f / 60), 0x80000000, false},
      {"quiet NaN interval", 0x7FC00001, bitsOf(1.0f), false},
      {"signalling NaN interval", 0x7F800001, bitsOf(1.0f), false},
      {"signalling NaN speed", bitsOf(1.0f / 60), 0xFFA00123, false},
  };
  for (const Case& c : headers) {
    SCOPED_TRACE(c.what);
    Bytes bytes(8);
    // The bits are copied in as integers, because passing a signalling NaN around as a float may
    // turn it quiet and change the very bytes the test compares.
    std::memcpy(bytes.data(), &c.frameInterval, 4);
    std::memcpy(bytes.data() + 4, &c.speed, 4);
    record(bytes, 0, '1', '1');
    record(bytes, -3, '0', '1');  // out of order and negative: kept as they are
    record(bytes, 2147483647, '1', '0');
    record(bytes, 17, '0', '0');
    writeFile("take.qfr", bytes);
    for (const char* gdr : {"take.gdr.json", "take.gdr", "take.gdr2"}) {
      SCOPED_TRACE(gdr);
      std::vector<std::string> there = {"convert", "take.qfr", gdr}, back = {"convert", gdr, "back.qfr"};
      if (!c.timed) there.push_back("--force"), back.push_back("--force");
      // A failed ASSERT leaves the whole test, so the remaining headers and formats are not tried;
      // the two traces say which pair it was.
      ASSERT_EQ(runTool(there).status, 0);
      const ToolRun run = runTool(back);
      ASSERT_EQ(run.status, 0) << run.err;
      const Bytes out = readFile("back.qfr");
      if (std::string(gdr) != "take.gdr2")
        EXPECT_EQ(out, bytes);
      else  // GDR 2 counts frames from 0 and holds each player's inputs in frame order: the header
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), Bytes(bytes.begin(), bytes.begin() + 8));
    }
  }
}

TEST_F(ConvertTest, ForceConvertsWhatIsRefusedOtherwiseAndSaysWhat) {
  Bytes bytes = header(0.0f, 1.0f);
  record(bytes, 7, '1', '1');
  writeFile("zero.qfr", bytes);
  const ToolRun refused = runTool({"convert", "zero.qfr", "zero.gdr"});
  EXPECT_EQ(refused.status, 1);
  const ToolRun forced = runTool({"convert", "zero.qfr", "zero.gdr", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  // The whole of stderr is compared, so a second warning or a changed word fails the test.
  EXPECT_EQ(forced.err,
            "dava-replay: warning: zero.qfr: the header cannot time a frame: its frame interval is 0, not a positive "
            "finite number; converted as it is (--force), but the bot refuses such a replay\n");
  // The zero interval travels in the GDR file too, so the way back also gets --force. All 14 bytes
  // must match, the header included.
  ASSERT_EQ(runTool({"convert", "zero.gdr", "back.qfr", "--force"}).status, 0);
  EXPECT_EQ(readFile("back.qfr"), bytes);
}

// Keys with the names of real ones sit at the wrong depth: "inputs" inside "level", and "frame"
// and "down" inside "correction". The third input must still come out at frame 9, not 1.
TEST_F(ConvertTest, GdrFromAnotherBotTakesItsFrameRateAndMapsPlayers) {
  // No "dava" key, no btn, no 2p on the first input, keys of other tools everywhere.
  writeFile("other.gdr.json", std::string(R"({
      "author": "x", "gameVersion": 2.2, "seed": 12, "coins": 3, "ldm": true, "futureKey": {"a": [1, 2]},
      "bot": {"name": "another", "version": "9"}, "framerate": 120.0, "level": {"inputs": 5, "name": "L"},
      "inputs": [{"frame": 3, "down": true, "swift": 1},
                 {"frame": 8, "btn": 1, "2p": true, "down": true},
                 {"frame": 9, "btn": 1, "2p": false, "down": false, "correction": {"frame": 1, "down": [true]}}]})"));
  const ToolRun run = runTool({"convert", "other.gdr.json", "other.qfr"});
  ASSERT_EQ(run.status, 0) << run.err;
  // With no kept header the interval comes from the framerate, 1 / 120, and the speed is 1. The
  // input without btn and 2p counts as a jump of player one.
  Bytes expected = header(1.0f / 120.0f, 1.0f);
  record(expected, 3, '1', '1');
  record(expected, 8, '1', '0');
  record(expected, 9, '0', '1');
  EXPECT_EQ(readFile("other.qfr"), expected);
}

TEST_F(ConvertTest, GdrWithOnlyItsInputsUsesTheDefaultFrameRate) {
  const Json minimal = Json::parse(R"({"inputs": [{"frame": 1, "down": true}]})");
  std::vector<uint8_t> packed = Json::to_msgpack(minimal);
  writeFile("bare.gdr", packed);
  ASSERT_EQ(runTool({"convert", "bare.gdr", "bare.qfr"}).status, 0);
  // Nothing in the file gives a rate, so 240 frames a second is taken, with speed 1.
  Bytes expected = header(1.0f / 240.0f, 1.0f);
  record(expected, 1, '1', '1');
  EXPECT_EQ(readFile("bare.qfr"), expected);
}

TEST_F(ConvertTest, EditedFrameRateWinsOverTheKeptHeader) {
  writeFile("take.qfr", pressAt120);
  ASSERT_EQ(runTool({"convert", "take.qfr", "take.gdr.json"}).status, 0);
  Json gdr = Json::parse(readText("take.gdr.json"));
  // The rate alone is edited; the "dava" bits still say 1/60, so the two disagree. The new rate
  // decides and the frame numbers stay, so the press at frame 120 moves from 2 seconds to 4.
  gdr["framerate"] = 30;
  writeFile("take.gdr.json", gdr.dump());
  ASSERT_EQ(runTool({"convert", "take.gdr.json", "slow.qfr"}).status, 0);
  Bytes expected = header(1.0f / 30.0f, 1.0f);
  record(expected, 120, '1', '0');
  EXPECT_EQ(readFile("slow.qfr"), expected);
}

TEST_F(ConvertTest, OtherButtonsAreLeftOutWithAWarning) {
  writeFile("platformer.gdr.json",
            std::string(R"({"inputs": [{"frame": 1, "btn": 2, "down": true}, {"frame": 2, "btn": 1, "down": true}]})"));
  const ToolRun run = runTool({"convert", "platformer.gdr.json", "p.qfr"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "dava-replay: warning: platformer.gdr.json: 1 input of buttons other than jump left out (the bot has only "
            "jump)\n");
  // The input of button 2 is gone and the jump keeps its frame 2. Such a loss is a warning with
  // exit status 0, not an error.
  Bytes expected = header(1.0f / 240.0f, 1.0f);
  record(expected, 2, '1', '1');
  EXPECT_EQ(readFile("p.qfr"), expected);
}

// Other writers' keys travel between the two GDR 1 forms, at the top level and in inputs; what
// the bot's files cannot hold is said.
TEST_F(ConvertTest, GdrToGdrKeepsEveryKeyOfAnotherWriter) {
  const std::string text = R"({"author": "a", "mystery": [1, {"b": null, "c": "\u00e9"}], "seed": 5, "platformer": true,
      "inputs": [{"frame": 4, "down": true, "extra": "e"}, {"frame": 5, "btn": 3, "2p": true, "down": false}]})";
  writeFile("in.gdr.json", text);
  const ToolRun there = runTool({"convert", "in.gdr.json", "mid.gdr"});
  ASSERT_EQ(there.status, 0) << there.err;
  // Between the two GDR 1 forms nothing is lost, so stderr must be empty, although button 3 and
  // "extra" are reported below on the way to a .qfr.
  EXPECT_EQ(there.err, "");
  const ToolRun back = runTool({"convert", "mid.gdr", "out.gdr.json"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.err, "");
  Json out = Json::parse(readText("out.gdr.json"));
  EXPECT_EQ(out["mystery"], Json::parse(R"([1, {"b": null, "c": "\u00e9"}])"));
  EXPECT_EQ(out["author"], "a");
  EXPECT_EQ(out["seed"], 5);
  EXPECT_EQ(out["platformer"], true);
  // The first input had neither btn nor 2p: both are written out with their defaults, 1 and false,
  // and the foreign key follows the known ones.
  EXPECT_EQ(out["inputs"], Json::parse(R"([{"frame": 4, "btn": 1, "2p": false, "down": true, "extra": "e"},
                                           {"frame": 5, "btn": 3, "2p": true, "down": false}])"));
  const ToolRun frames = runTool({"convert", "mid.gdr", "out.qfr"});
  ASSERT_EQ(frames.status, 0) << frames.err;
  EXPECT_EQ(
      frames.err,
      "dava-replay: warning: mid.gdr: 1 input of buttons other than jump left out (the bot has only jump)\n"
      "dava-replay: warning: mid.gdr: 1 input's keys of another writer (\"extra\") left out: the bot's files have "
      "no place for them\n");
}

TEST_F(ConvertTest, PositionReplayKeepsItsPositionsThroughGdr) {
  Bytes bytes = header(1.0f / 60, 2.0f);
  positionRecord(bytes, 1234.5f, '1', '1');
  positionRecord(bytes, 1240.125f, '0', '1');
  positionRecord(bytes, std::numeric_limits<float>::infinity(), '1', '0');  // no JSON number: kept as bits
  writeFile("jump.dava", bytes);
  ASSERT_EQ(runTool({"convert", "jump.dava", "jump.gdr.json"}).status, 0);
  const Json gdr = Json::parse(readText("jump.gdr.json"));
  EXPECT_EQ(gdr["dava"]["format"], "dava");
  // A position has no frame, so the frame is written as 0 and "x" carries the timing.
  EXPECT_EQ(gdr["inputs"][0], Json::parse(R"({"frame": 0, "btn": 1, "2p": false, "down": true, "x": 1234.5})"));
  EXPECT_EQ(gdr["inputs"][1]["x"], 1240.125);
  EXPECT_EQ(gdr["inputs"][2]["xBits"], bitsOf(std::numeric_limits<float>::infinity()));
  EXPECT_EQ(gdr["inputs"][2]["2p"], true);

  ASSERT_EQ(runTool({"convert", "jump.gdr.json", "back.dava"}).status, 0);
  EXPECT_EQ(readFile("back.dava"), bytes);

  // MessagePack: the longest input record, with "xBits", and back.
  ASSERT_EQ(runTool({"convert", "jump.dava", "jump.gdr"}).status, 0);
  const Json packed = Json::from_msgpack(readFile("jump.gdr"));
  EXPECT_EQ(packed["inputs"][0], Json::parse(R"({"frame": 0, "btn": 1, "2p": false, "down": true, "x": 1234.5})"));
  EXPECT_EQ(packed["inputs"][2]["xBits"], bitsOf(std::numeric_limits<float>::infinity()));
  ASSERT_EQ(runTool({"convert", "jump.gdr", "back2.dava"}).status, 0);
  EXPECT_EQ(readFile("back2.dava"), bytes);
}

// Every x as its bits: negative zero, NaNs signalling and quiet with their payloads, infinity.
TEST_F(ConvertTest, PositionReplayThroughEachGdrFormatComesBackByteIdentical) {
  Bytes bytes = header(1.0f / 60, 1.0f);
  // The frame helper writes the x values here: in both kinds of file four bytes stand before the
  // two flags, and an integer keeps a NaN's payload where a float parameter might not.
  for (const uint32_t bits : {0x80000000u, 0x7F800001u, 0xFFA00123u, 0x7FC00001u, 0xFF800000u, 0x00000001u})
    record(bytes, static_cast<int32_t>(bits), '1', '1');
  writeFile("odd.dava", bytes);
  // Unlike in the frame test, GDR 2 is held to every byte: these inputs are all player one's, and
  // their order must survive although the x values do not ascend.
  for (const char* gdr : {"odd.gdr.json", "odd.gdr", "odd.gdr2"}) {
    SCOPED_TRACE(gdr);
    ASSERT_EQ(runTool({"convert", "odd.dava", gdr}).status, 0);
    const ToolRun back = runTool({"convert", gdr, "back.dava"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(readFile("back.dava"), bytes);
  }
}

TEST_F(ConvertTest, TimingsTheTargetCannotHoldAreRefusedAndNothingIsWritten) {
  Bytes positions = header(1.0f / 60, 1);
  positionRecord(positions, 5.0f, '1', '1');
  writeFile("jump.dava", positions);
  writeFile("take.qfr", pressAt120);
  ASSERT_EQ(runTool({"convert", "jump.dava", "jump.gdr"}).status, 0);
  // Taken after jump.gdr is made, so that the comparison at the end shows what the refused
  // conversions alone left behind.
  const std::vector<std::string> before = filesInFolder();
  const struct {
    const char* what;
    std::string in, out;
  } rows[] = {
      {"a position replay into frames", "jump.dava", "a.qfr"},
      {"a GDR file holding positions into frames", "jump.gdr", "b.qfr"},
      {"frames into a position replay", "take.qfr", "c.dava"},
  };
  for (const auto& [what, in, out] : rows) {
    SCOPED_TRACE(what);
    const ToolRun run = runTool({"convert", in, out});
    EXPECT_EQ(run.status, 1) << in;
    // rfind with position 0 can match at the start alone, so this checks that the error begins
    // with the input's name.
    EXPECT_EQ(run.err.rfind("dava-replay: error: " + in + ": ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(filesInFolder(), before);
}

TEST_F(ConvertTest, LossesFromTheBytesAreWarnedAbout) {
  Bytes bytes = header(1.0f / 60, 1);
  record(bytes, 7, 0, '1');                 // a flag byte other than "0"/"1": refused without --force
  bytes.insert(bytes.end(), {9, 0, 0, 0});  // a record cut short
  writeFile("odd.qfr", bytes);
  EXPECT_EQ(runTool({"convert", "odd.qfr", "fixed.qfr"}).status, 1);
  const ToolRun run = runTool({"convert", "odd.qfr", "fixed.qfr", "--force"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "dava-replay: warning: odd.qfr: partial trailing record of 4 bytes dropped\n"
            "dava-replay: warning: odd.qfr: 1 record with flag bytes other than \"0\"/\"1\" written as \"1\" (true)\n");
  // The pressed byte 0 is not the character '0' (0x30), so it is written as '1' and the record
  // becomes a press, not a release. The four stray bytes are too few for a record of six.
  Bytes expected = header(1.0f / 60, 1);
  record(expected, 7, '1', '1');
  EXPECT_EQ(readFile("fixed.qfr"), expected);
}

}  // namespace
