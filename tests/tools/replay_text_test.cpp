// dump --text and from-text: every fixture, of every format, through the text and back byte for
// byte; the text edited by hand; texts that say nothing of the form refused by line.
#include <limits>

#include "edit_fixtures.h"

namespace {

using TextTest = ToolTest;

// Comparing floats by value would lose what these tests are about: 0 equals -0, and a NaN equals
// nothing. The bits tell them apart; bitsOf(1.0f) is 0x3F800000.
uint32_t bitsOf(float value) { return std::bit_cast<uint32_t>(value); }

// Builds a replay file from raw 32-bit words: frame interval, speed, then the records. A record's
// time is a frame number in a .qfr and the bits of an x position in a .dava. The two flag
// characters are press or release and then the player, so "01" is a release by player one and "10"
// a press by player two.
Bytes bitsFile(uint32_t frameInterval, uint32_t speed, const std::vector<std::pair<uint32_t, const char*>>& records) {
  Bytes bytes(8);
  std::memcpy(bytes.data(), &frameInterval, 4);
  std::memcpy(bytes.data() + 4, &speed, 4);
  for (const auto& [time, flags] : records) record(bytes, static_cast<int32_t>(time), flags[0], flags[1]);
  return bytes;
}

// file includes the extension, from which formatOf tells the format. A fixture that is not
// canonical is compared with its conversion alone.
struct Fixture {
  std::string file;
  bool force;      // a header the bot refuses: every step with --force
  bool canonical;  // as Dava writes it: the round trip gives the file's own bytes
};

// Every fixture, written into the current folder.
std::vector<Fixture> writeFixtures() {
  // Binary mode keeps bytes such as 0x0A as they are. The stream is a temporary, closed at the end
  // of the statement, so the file is complete before a tool run reads it.
  const auto write = [](const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  std::vector<Fixture> fixtures;
  // Both players, out of frame order, negative frames and the ends of the 32-bit range.
  write("frames.qfr",
        bitsFile(bitsOf(1.0f / 240), bitsOf(1.0f),
                 {{0, "11"}, {static_cast<uint32_t>(-3), "01"}, {2147483647, "10"}, {17, "00"}, {0x80000000u, "11"}}));
  // A header of a signalling NaN and negative zero.
  write("nan header.qfr", bitsFile(0x7F800001u, 0x80000000u, {{5, "11"}, {9, "01"}}));
  // x positions of every odd kind: negative zero, NaNs signalling and quiet with payloads, the
  // infinities, the smallest denormal, the float whose shortest text rounds to another through a
  // double, ordinary ones.
  write("ラン é.dava", bitsFile(bitsOf(1.0f / 60), bitsOf(2.0f),
                                {{0x80000000u, "11"},
                                 {0x7F800001u, "01"},
                                 {0xFFA00123u, "10"},
                                 {0x7FC00001u, "00"},
                                 {0xFF800000u, "11"},
                                 {0x7F800000u, "01"},
                                 {0x00000001u, "10"},
                                 {0x15AE43FDu, "00"},
                                 {bitsOf(1234.5f), "11"},
                                 {bitsOf(-0.1f), "01"}}));
  write("header only.qfr", bitsFile(bitsOf(1.0f / 60), bitsOf(1.0f), {}));
  fixtures.push_back({"frames.qfr", false, true});
  fixtures.push_back({"nan header.qfr", true, true});
  fixtures.push_back({"ラン é.dava", false, true});
  fixtures.push_back({"header only.qfr", false, true});
  // Each of them in each GDR form, as Dava writes them (negative frames leave GDR 2: not canonical).
  for (const std::string source : {"frames.qfr", "nan header.qfr", "ラン é.dava", "header only.qfr"})
    for (const char* form : {".gdr.json", ".gdr", ".gdr2"}) {
      // The interval 0x7F800001 is a NaN, so this source is converted with --force, and the files
      // made from it are marked to need --force in turn.
      const bool force = source == "nan header.qfr";
      const std::string target = source.substr(0, source.rfind('.')) + form;
      std::vector<std::string> arguments{"convert", source, target};
      if (force) arguments.push_back("--force");
      // EXPECT rather than ASSERT, because ASSERT returns from the function without a value and so
      // does not compile in one that returns a vector.
      EXPECT_EQ(runTool(arguments).status, 0) << target;
      fixtures.push_back({target, force, true});
    }
  // Another writer's GDR 1, as it wrote it and as Dava writes it again.
  std::ofstream("another.gdr.json", std::ios::binary) << anotherWritersGdr;
  // The foreign bytes need not be spelled the way Dava spells them, so this file is held to its
  // conversion, while the two made from it below are held to their own bytes.
  fixtures.push_back({"another.gdr.json", false, false});
  for (const char* target : {"another again.gdr.json", "another again.gdr"}) {
    EXPECT_EQ(runTool({"convert", "another.gdr.json", target}).status, 0) << target;
    fixtures.push_back({target, false, true});
  }
  write("another.gdr2", gdrBytes(gdr2OfAnotherWriter(), GdrFormat::Gdr2));
  fixtures.push_back({"another.gdr2", false, true});
  // Msgpack stores a double by its bits, so the payload of a NaN survives; JSON has no NaN to
  // write.
  write("odd doubles.gdr", gdrBytes(gdr1WithOddDoubles(), GdrFormat::Msgpack));
  fixtures.push_back({"odd doubles.gdr", false, true});
  return fixtures;
}

// Each fixture runs all its steps with the same choice. --force is added just where the fixture
// asks for it, so another file that began to need it would fail the test.
std::vector<std::string> withForce(std::vector<std::string> arguments, bool force) {
  if (force) arguments.push_back("--force");
  return arguments;
}

// Matches whole lines, the first one included: "0 press 1" is not found inside "10 press 1". A
// last line with no line break after it is not found.
bool hasLine(const std::string& text, const std::string& line) {
  return text.rfind(line + "\n", 0) == 0 || text.find("\n" + line + "\n") != std::string::npos;
}

// Compares the end of the name with each known extension, since the part after the last dot would
// give .json for x.gdr.json. The name must be longer than the extension; with no match the result
// is empty.
std::string formatOf(const std::string& file) {
  for (const char* extension : {".gdr.json", ".gdr2", ".gdr", ".qfr", ".dava"})
    if (file.size() > std::strlen(extension) &&
        file.compare(file.size() - std::strlen(extension), std::string::npos, extension) == 0)
      return extension;
  return "";
}

// Through the text and back into the file's own format: the same bytes as a conversion of the
// file into its own format, which for a file Dava wrote are the file's own bytes; the text
// made of the result is the same text; and into every other format, the same bytes as a
// conversion gives.
TEST_F(TextTest, EveryFixtureComesBackThroughTheTextByteForByte) {
  // A folder of its own lets the result keep the fixture's file name. The text's name line comes
  // from that name for a .qfr, so a copy called anything else would give a different text below.
  std::filesystem::create_directory("back");
  for (const Fixture& fixture : writeFixtures()) {
    SCOPED_TRACE(fixture.file);
    const ToolRun dumped = runTool(withForce({"dump", "--text", fixture.file, "-o", "text.txt"}, fixture.force));
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    const ToolRun printed = runTool(withForce({"dump", "--text", fixture.file}, fixture.force));
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, readText("text.txt"));

    const std::string back = "back/" + fixture.file;
    const ToolRun made = runTool(withForce({"from-text", "text.txt", back}, fixture.force));
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(runTool(withForce({"convert", fixture.file, "converted" + formatOf(fixture.file)}, fixture.force)).status,
              0);
    EXPECT_EQ(readFile(back), readFile("converted" + formatOf(fixture.file)));
    // Comparing with the original too catches a fault that convert and from-text share.
    if (fixture.canonical) {
      EXPECT_EQ(readFile(back), readFile(fixture.file));
    }
    ASSERT_EQ(runTool(withForce({"dump", "--text", back, "-o", "again.txt"}, fixture.force)).status, 0);
    EXPECT_EQ(readText("again.txt"), readText("text.txt"));

    for (const char* other : {".qfr", ".dava", ".gdr.json", ".gdr", ".gdr2"}) {
      SCOPED_TRACE(other);
      const ToolRun fromText = runTool(withForce({"from-text", "text.txt", std::string("t") + other}, fixture.force));
      const ToolRun converted = runTool(withForce({"convert", fixture.file, std::string("c") + other}, fixture.force));
      // A conversion may be refused, and then from-text has to end with the same status. The files
      // are compared on success alone, because after a refusal t and c may still hold an earlier
      // fixture's bytes.
      ASSERT_EQ(fromText.status, converted.status) << fromText.err << converted.err;
      if (converted.status == 0) {
        EXPECT_EQ(readFile(std::string("t") + other), readFile(std::string("c") + other));
      }
    }
  }
}

// What the text says of a file, line by line: the exact header, the odd x positions as their
// bits where the decimal cannot give them, GDR's fields and another writer's data.
TEST_F(TextTest, TheTextShowsEveryValueReadablyAndExactly) {
  writeFixtures();
  // The format decides how a time is read: the bits 0x80000000 are frame -2147483648 in a .qfr and
  // x -0 in a .dava, whose inputs all show frame 0. A NaN carries its bits after the decimal,
  // because the word nan cannot tell one payload from another; 0x00000001 needs none, as 1e-45
  // reads back to it. The GDR 2 file made from a .qfr keeps that file's header in exact-header,
  // beside the framerate of 240 that an interval of 1/240 gives.
  const struct {
    const char* file;
    std::vector<std::string> lines;
  } rows[] = {
      {"frames.qfr",
       {"format qfr", "name \"frames\"", "timing frames", "frame-interval 0.004166667 0x3B888889", "speed 1 0x3F800000",
        "0 press 1", "-3 release 1", "2147483647 press 2", "17 release 2", "-2147483648 press 1"}},
      {"ラン é.dava",
       {"format dava", "name \"ラン é\"", "timing positions", "frame-interval 0.016666668 0x3C888889",
        "speed 2 0x40000000", "0 press 1 x -0", "0 release 1 x nan 0x7F800001", "0 press 2 x -nan 0xFFA00123",
        "0 release 2 x nan 0x7FC00001", "0 press 1 x -inf", "0 release 1 x inf", "0 press 2 x 1e-45",
        "0 release 2 x 7.038531e-26", "0 press 1 x 1234.5", "0 release 1 x -0.1"}},
      {"another.gdr.json",
       {"format gdr.json", "framerate 59.94", "game-version 2.2074", "duration 12.5",
        "author \"Zoë \\\"Ж\\\"\\nline\\x01\"", "description \"#not a comment\"", "seed -7", "coins 3", "ldm yes",
        "platformer yes", "bot \"other\" \"3.1\"", "level 128 \"ラン 🎮\"",
        "key \"future\" {\"list\":[1,2.5,\"#\",null],\"deep\":{\"é\":true}}", "3 press 1 keys {\"swift\":1,\"x\":2.5}",
        "4 press 2 button 2", "8 press 2 keys {\"correction\":{\"frame\":1,\"down\":[true]}}", "9 release 1",
        "12 release 2 button 2"}},
      {"another.gdr2",
       {"format gdr2", "input-tag \"other.tag\"", "extension 0001230aff", "deaths 5 40 41", "0 press 1 block 000a2322",
        "5 press 1 button 2", "10 release 1", "10 press 2 block 626c6f636b", "20 press 2 button 3", "30 release 2",
        "35 release 2 button 3"}},
      {"odd doubles.gdr", {"game-version nan 0x7FF0000000000123", "duration -0"}},
      {"frames.gdr2", {"exact-header qfr 0.004166667 0x3B888889 1 0x3F800000", "framerate 240"}},
  };
  for (const auto& [file, lines] : rows) {
    SCOPED_TRACE(file);
    const ToolRun run = runTool({"dump", "--text", file});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& line : lines) EXPECT_TRUE(hasLine(run.out, line)) << line << "\n" << run.out;
  }
}

// The text edited as a player would: lines changed, added and removed, comments, blank lines,
// Windows line ends and the mark some editors put first, and a header decimal edited while its
// old bits stay beside it.
TEST_F(TextTest, AnEditedTextMakesTheEditedReplay) {
  // Every row starts with a byte order mark, a comment ahead of the required first line, and CRLF
  // line ends. None of them may count as content.
  const std::string top = "\xEF\xBB\xBF# made by hand\r\ndava-replay text 1\r\nformat qfr\r\nname \"x\"\r\n";
  // The first row also has leading spaces, a tab, comments after inputs and a frame with a plus
  // sign: +25 is 25. In the second, 0x3C888889 stands for 1/60 while the decimal says 1/240, and
  // the decimal wins. The last two leave out the timing line.
  const struct {
    const char* what;
    std::string text;
    Bytes expected;
  } rows[] = {
      {"inputs edited, comments and blank lines",
       top + "timing frames\r\nframe-interval 0.016666668 0x3C888889\r\nspeed 1 0x3F800000\r\n\r\n"
             "  12 press 1   # moved from 10\r\n\t20 release 1\r\n# 30 press 2 (taken out)\r\n+25 press 2 #\r\n",
       frameFile({{12, true, true}, {20, false, true}, {25, true, false}})},
      {"a header decimal edited beside its old bits",
       top + "frame-interval 0.004166667 0x3C888889\r\nspeed 0.5 0x3F800000\r\n1 press 1\r\n",
       frameFile({{1, true, true}}, 1.0f / 240, 0.5f)},
      {"a header of decimals alone", top + "frame-interval 0.016666668\r\nspeed 1\r\n0 press 1\r\n",
       frameFile({{0, true, true}})},
  };
  for (const auto& [what, text, expected] : rows) {
    SCOPED_TRACE(what);
    writeFile("edited.txt", text);
    const ToolRun run = runTool({"from-text", "edited.txt", "edited.qfr"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile("edited.qfr"), expected);
  }
}

// The decimal decides, and the bits count where the decimal cannot say enough: 2 beside
// 0x3F800000, which is 1, gives 2, while nan beside 0x7F800001 gives exactly that NaN. With no
// bits given, -0 still keeps its sign.
TEST_F(TextTest, ANanDecimalKeepsItsBitsAndAnEditedOneWins) {
  const std::string top = "dava-replay text 1\nformat dava\nframe-interval 0.016666668\nspeed 1\n";
  const struct {
    const char* what;
    const char* x;
    uint32_t bits;
  } rows[] = {
      {"a NaN with its payload", "nan 0x7F800001", 0x7F800001u},
      {"the sign of a NaN is in its bits", "nan 0xFFC00000", 0xFFC00000u},
      {"an x edited from a NaN", "3.5 0x7F800001", bitsOf(3.5f)},
      {"an x edited beside stale bits", "2 0x3F800000", bitsOf(2.0f)},
      {"negative zero", "-0", 0x80000000u},
      {"upper-case bits", "1 0X3F800000", bitsOf(1.0f)},
  };
  for (const auto& [what, x, bits] : rows) {
    SCOPED_TRACE(what);
    writeFile("x.txt", top + "0 press 1 x " + x + "\n");
    const ToolRun run = runTool({"from-text", "x.txt", "x.dava"});
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes expected = header(1.0f / 60, 1.0f);
    // The position goes in as its bits, so the file comparison tells NaN payloads and the two
    // zeros apart, which comparing floats would not.
    record(expected, static_cast<int32_t>(bits), '1', '1');
    EXPECT_EQ(readFile("x.dava"), expected);
  }
}

// Each text that says nothing of the form, or what its format cannot hold, is refused with the
// line and the reason, and nothing is written.
TEST_F(TextTest, TextsThatAreNotTheFormAreRefusedByLine) {
  const std::string qfr = "dava-replay text 1\nformat qfr\nframe-interval 0.016666668\nspeed 1\n";
  const std::string gdr1 = "dava-replay text 1\nformat gdr.json\n";
  const std::string gdr2 = "dava-replay text 1\nformat gdr2\ninput-tag \"t\"\n";
  // Faults of a single line are reported with its number. Those of the text as a whole, such as a
  // missing line, two lines that contradict each other or a header that cannot time a frame, come
  // without one.
  const struct {
    const char* what;
    // The UTF-16 row passes its length of 6, since the text contains zero bytes and would
    // otherwise end at the first. Its literal is split after FE because the d that follows is a
    // hex digit and would join the escape.
    std::string text;
    const char* error;  // after "dava-replay: error: in.txt: "
  } rows[] = {
      {"no first line", "format qfr\n", "line 1: not a replay text: its first line must be \"dava-replay text 1\""},
      {"another version", "dava-replay text 2\n", "line 1: text version \"2\": this dava-replay reads version 1"},
      {"an empty text", "# nothing\n", "no \"dava-replay text 1\" line"},
      {"no format", "dava-replay text 1\nname \"x\"\n", "no format line"},
      {"an unknown format", "dava-replay text 1\nformat mp4\n",
       "line 2: format: one of qfr, dava, gdr.json, gdr, gdr2"},
      {"no header", "dava-replay text 1\nformat qfr\n1 press 1\n", "no frame-interval line"},
      {"an unknown line", qfr + "colour red\n", "line 5: unknown line \"colour\""},
      {"a line given twice", qfr + "speed 2\n", "line 5: speed is given twice"},
      {"the header after the inputs", qfr + "1 press 1\nname \"x\"\n", "line 6: a header line after the inputs"},
      {"a frame that is no number", qfr + "1x press 1\n", "line 5: frame \"1x\": a whole number that fits 32 bits"},
      {"a frame past 32 bits", qfr + "2147483648 press 1\n", "line 5: frame \"2147483648\": a whole number"},
      {"neither press nor release", qfr + "1 hold 1\n", "line 5: press or release expected after the frame"},
      {"a third player", qfr + "1 press 3\n", "line 5: player 1 or 2 expected after press, found \"3\""},
      {"no player", qfr + "1 press\n", "line 5: player 1 or 2 expected after press, found \"\""},
      {"something after the player", qfr + "1 press 1 soon\n", "line 5: unknown part of an input \"soon\""},
      {"x in a replay timed by frames", qfr + "1 press 1 x 5\n", "line 5: x: this replay is timed by frames"},
      {"a position input without x", "dava-replay text 1\nformat dava\nframe-interval 1\nspeed 1\n0 press 1\n",
       "line 5: a position replay's input needs its x position"},
      {"an x that is no number", "dava-replay text 1\nformat dava\nframe-interval 1\nspeed 1\n0 press 1 x far\n",
       "line 5: x \"far\": not a number"},
      {"a header float out of range", "dava-replay text 1\nformat qfr\nframe-interval 1e50\n",
       "line 3: frame-interval \"1e50\": not a number"},
      {"a button in a .qfr", qfr + "1 press 1 button 2\n", "line 5: button: a frame replay (.qfr) holds jump alone"},
      {"jump named as another button", gdr1 + "1 press 1 button 1\n", "line 3: button \"1\": a button other than"},
      {"a button past 255", gdr1 + "1 press 1 button 256\n", "line 3: button \"256\": a button other than"},
      {"keys in GDR 2", gdr2 + "1 press 1 keys {\"a\":1}\n", "line 4: keys: only a GDR 1 replay"},
      {"a block in GDR 1", gdr1 + "1 press 1 block 00\n", "line 3: block: only a GDR 2 replay"},
      {"a block of odd hex", gdr2 + "1 press 1 block 0g\n", "line 4: block: bytes as hex pairs expected"},
      {"keys that are no JSON object", gdr1 + "1 press 1 keys [1]\n", "line 3: keys: a JSON object expected"},
      {"keys of broken JSON", gdr1 + "1 press 1 keys {\"a\":}\n", "line 3: keys: a JSON object expected"},
      {"a GDR field in a .qfr", qfr + "framerate 60\n", "line 5: framerate: a frame replay (.qfr) has no such field"},
      {"a .qfr header in GDR", gdr1 + "speed 1\n", "line 3: speed: a GDR replay's header comes from its framerate"},
      {"a GDR field before the format", "dava-replay text 1\nseed 1\n", "line 2: seed before the format line"},
      {"text without quotes", gdr1 + "author Bob\n", "line 3: author: text in double quotes"},
      {"text that does not end", gdr1 + "author \"Bob\n", "line 3: author: text in double quotes"},
      {"an unknown escape", gdr1 + "author \"B\\qb\"\n", "line 3: author: text in double quotes"},
      {"a key whose value is no JSON", gdr1 + "key \"a\" {\n", "line 3: key \"a\": its value is not JSON"},
      {"yes or no", gdr1 + "ldm maybe\n", "line 3: ldm \"maybe\": yes or no expected"},
      {"a value too many", gdr1 + "seed 1 2\n", "line 3: seed: more than its value, from \"2\""},
      {"timing against the format", "dava-replay text 1\nformat qfr\ntiming positions\nframe-interval 1\nspeed 1\n",
       "a frame replay (.qfr) is timed by frames, not as its timing line says"},
      {"the exact header against the timing", gdr1 + "timing frames\nexact-header dava 0.016666668 1\n",
       "exact-header says dava (positions) and timing the other"},
      {"a frame rate of none", gdr1 + "framerate 0\n", "\"framerate\" must be a positive number of ticks per second"},
      {"a key Dava writes itself among an input's keys", gdr1 + "1 press 1\n2 release 1 keys {\"frame\":3}\n",
       "another writer's keys in it would make a GDR file that does not read back (input 1: duplicate key \"frame\""},
      {"a top-level key Dava writes itself", gdr1 + "key \"inputs\" []\n",
       "another writer's keys in it would make a GDR file that does not read back (duplicate key \"inputs\""},
      {"a header that cannot time a frame", "dava-replay text 1\nformat qfr\nframe-interval 0\nspeed 1\n1 press 1\n",
       "the header cannot time a frame: its frame interval is 0"},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "d\0a\0",
                   6),
       "the text is UTF-16; save it as UTF-8"},
  };
  // The output exists beforehand with known contents, so a run that emptied its target before
  // finding the error would show.
  writeFile("out.qfr", std::string("previous"));
  writeFile("out.gdr.json", std::string("previous"));
  for (const auto& [what, text, error] : rows) {
    SCOPED_TRACE(what);
    writeFile("in.txt", text);
    // Taken after in.txt is written, so the comparison below sees just what the tool adds or
    // removes.
    const std::vector<std::string> before = filesInFolder();
    // The refusal belongs to the text, so it has to be the same for either output format.
    for (const char* out : {"out.qfr", "out.gdr.json"}) {
      const ToolRun run = runTool({"from-text", "in.txt", out});
      EXPECT_EQ(run.status, 1) << out;
      EXPECT_EQ(run.out, "");
      const std::string expected = std::string("dava-replay: error: in.txt: ") + error;
      // The expected words are the start of the message, so the comparison stops at their length.
      // The count of line breaks then makes sure the whole message is a single line.
      EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(filesInFolder(), before);
    EXPECT_EQ(readText("out.qfr"), "previous");
  }
}

TEST_F(TextTest, AHeaderThatCannotTimeAFrameNeedsForceBothWays) {
  // The last argument is the frame interval. With 0 the header cannot time a frame, which is what
  // both commands refuse.
  writeFile("zero.qfr", frameFile({{1, true, true}}, 0.0f));
  const ToolRun refused = runTool({"dump", "--text", "zero.qfr"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  const ToolRun dumped = runTool({"dump", "--text", "zero.qfr", "--force", "-o", "zero.txt"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.err.find("warning: zero.qfr: the header cannot time a frame"), std::string::npos) << dumped.err;
  // The text does not carry the permission along: reading it back needs --force again, and then
  // gives the same bytes as the file it came from.
  EXPECT_EQ(runTool({"from-text", "zero.txt", "back.qfr"}).status, 1);
  ASSERT_EQ(runTool({"from-text", "zero.txt", "back.qfr", "--force"}).status, 0);
  EXPECT_EQ(readFile("back.qfr"), readFile("zero.qfr"));
}

// A text read from standard input; the text never written over the replay it is made of.
TEST_F(TextTest, TextGoesThroughAPipeAndNeverOverTheReplay) {
  writeFile("take.qfr", frameFile({{10, true, true}, {20, false, true}}));
  const std::string program = std::string("'") + DAVA_REPLAY_PROGRAM + "'";
  // The status of a pipeline is that of its last command, so 0 speaks for from-text. It gets no
  // --format for its standard input, as the text names its format itself. sed changes the frame of
  // the press alone, from 10 to 11.
  ASSERT_EQ(std::system((program + " dump --text take.qfr | sed 's/^10 press/11 press/' | " + program +
                         " from-text - edited.qfr >/dev/null 2>err.txt")
                            .c_str()),
            0)
      << readText("err.txt");
  EXPECT_EQ(readFile("edited.qfr"), frameFile({{11, true, true}, {20, false, true}}));
  // The ./ makes the two paths differ as strings, so the tool has to recognise the same file
  // behind them.
  const ToolRun over = runTool({"dump", "--text", "take.qfr", "-o", "./take.qfr"});
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(over.err,
            "dava-replay: error: ./take.qfr is the replay take.qfr: the text goes to a file of its own (see --help)\n");
  EXPECT_EQ(readFile("take.qfr"), frameFile({{10, true, true}, {20, false, true}}));
  // Two more errors of the command line, with status 2: --text together with --json, and -o for a
  // dump without --text.
  EXPECT_EQ(runTool({"dump", "--text", "--json", "take.qfr"}).status, 2);
  EXPECT_EQ(runTool({"dump", "take.qfr", "-o", "x.txt"}).status, 2);
}

}  // namespace
