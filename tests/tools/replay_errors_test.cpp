// Bad input: one clear error line naming the file, a non-zero exit status, and no output file
// made or changed.
#include <sys/wait.h>

#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "tool_fixture.h"

namespace {

using Json = nlohmann::json;
using ErrorTest = ToolTest;

// Feeds the replay tool broken files, wrong paths and bad command lines, and checks the exit
// status, the error text and what is left in the folder. Small builders make the input as bytes:
// own-format files from a header plus records, GDR files from JSON text or its MessagePack form.
// Tables then pair each input with the error it must give. Status 1 stands for a file that cannot
// be read or written, status 2 for a command line that cannot be understood. The later tests check
// the help texts and run the built program through the shell.
size_t lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// Lets a MessagePack case be written as readable JSON. The literal itself must be valid JSON,
// since parse throws otherwise; damage is done to the bytes afterwards.
Bytes msgpackOf(const char* json) { return Json::to_msgpack(Json::parse(json)); }

// A header that the bot would refuse or bytes it would read as what they are not.
Bytes ownFile(float frameInterval, float speed, char pressed = '1', char playerFlag = '1') {
  // The result is 20 bytes: the 8-byte header and two records of 6. Only the header and the second
  // record vary, so a bad flag is reported as record 1, counting from 0.
  Bytes bytes = header(frameInterval, speed);
  record(bytes, 5, '1', '1');
  return record(bytes, 9, pressed, playerFlag);
}

TEST_F(ErrorTest, MalformedFilesAreRefusedWithOneLineAndLeaveTheOutputAlone) {
  const float infinity = std::numeric_limits<float>::infinity();
  Bytes deepMsgpack = {0x81, 0xA1, 'a'};  // {"a": [[[...]]]}, nested a million times
  // Each 0x91 opens a list of one element and the final 0x90 is an empty list, so the document is
  // complete and well formed. Depth is the only reason to refuse it, and a reader that recursed
  // without a limit could exhaust the stack here.
  deepMsgpack.insert(deepMsgpack.end(), 1000000, 0x91);
  deepMsgpack.push_back(0x90);
  Bytes truncatedMsgpack = msgpackOf(R"({"inputs": [{"frame": 1, "down": true}]})");
  // The library keeps object keys sorted, so "down" is written before "frame". The last three
  // bytes are therefore the "me" of "frame" and its value 1, and the data stop inside a key.
  truncatedMsgpack.resize(truncatedMsgpack.size() - 3);
  const std::string reasonPrefix = "dava-replay: error: ";
  struct Case {
    const char* file;
    Bytes bytes;
    const char* reason;  // the error line after "dava-replay: error: FILE: "
  };
  // strlen ends the copy before the terminating NUL, so a zero byte cannot come from here;
  // nul.dava gets its zero flag through ownFile instead.
  const auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
  // Reasons are matched as prefixes, so some stop before the message does. The time step is speed
  // times frame interval as a float: 1e-30 x 1e-30 underflows to 0 in tiny.qfr, while the first
  // eight letters of words.qfr make two finite floats whose product overflows to inf. In
  // document.qfr "%PDF-1.4" passes as a header; the next 31 bytes give five records and one spare
  // byte, and record 0 is " not" plus the flags ' ' and 'a'. The count "in all" is of bad records:
  // flags.qfr holds two but reports 1.
  const Case cases[] = {
      {"empty.qfr", {}, "empty file"},
      {"empty.dava", {}, "empty file"},
      {"empty.gdr.json", {}, "empty file"},
      {"empty.gdr", {}, "empty file"},
      {"short.qfr", {1, 2, 3}, "too short for a replay (3 bytes; the header alone is 8)"},
      {"zero.qfr", ownFile(0, 1),
       "the header cannot time a frame: its frame interval is 0, not a positive finite number (the bot refuses such "
       "a replay; convert --force converts it anyway)"},
      {"negative.dava", ownFile(-1.0f / 60, 1), "the header cannot time a frame: its frame interval is -0.0166667"},
      {"nanspeed.qfr", ownFile(1.0f / 60, std::numeric_limits<float>::quiet_NaN()),
       "the header cannot time a frame: its speed is nan"},
      {"infinite.qfr", ownFile(infinity, 1), "the header cannot time a frame: its frame interval is inf"},
      {"tiny.qfr", ownFile(1e-30f, 1e-30f), "the header cannot time a frame: its time step is 0"},
      {"headeronly.qfr", header(0, 0), "the header cannot time a frame: its frame interval is 0"},
      {"garbage.qfr", text("\xFF\xFF\xFF\xFF this is no replay, only words"),
       "the header cannot time a frame: its frame interval is -nan"},
      {"words.qfr", text("These are only words: no replay at all."),
       "the header cannot time a frame: its time step is inf"},
      {"document.qfr", text("%PDF-1.4 not a replay but some document"),
       "record 0 has the flag bytes ' ' 'a' where each is \"0\" or \"1\" (5 records in all; convert --force writes "
       "them as \"1\")"},
      {"flags.qfr", ownFile(1.0f / 60, 1, 'x', '1'),
       "record 1 has the flag bytes 'x' '1' where each is \"0\" or \"1\" (1 record in all; convert --force writes "
       "them as \"1\")"},
      {"nul.dava", ownFile(1.0f / 60, 1, '1', 0), "record 1 has the flag bytes '1' 0x00 where each is"},
      {"untimed.gdr.json",
       text(R"({"dava": {"format": "qfr", "frameInterval": 0, "speed": 1065353216}, "inputs": []})"),
       "the header cannot time a frame: its frame interval is 0"},
      {"cut.gdr.json", text(R"({"inputs": [{"frame": 1,)"),
       "not valid JSON: the data ends before the document does, at byte 24"},
      {"words.gdr.json", text("hello"), "not valid JSON at byte 0: not a JSON value"},
      {"cut.gdr", truncatedMsgpack, "not valid MessagePack: the data ends inside a value, at byte "},
      {"junk.gdr", {0xC1}, "not valid MessagePack: a byte that begins no value, at byte 0"},
      {"deep.gdr", deepMsgpack, "values nested deeper than 512 levels"},
      {"list.gdr", msgpackOf("[1, 2]"), "a GDR replay is an object, not a list"},
      {"number.gdr.json", text("42"), "a GDR replay is an object, not a number"},
      {"inputsobject.gdr.json", text(R"({"inputs": {}})"), "\"inputs\" must be a list (found an object)"},
      {"inputnumber.gdr.json", text(R"({"inputs": [3]})"), "input 0 must be an object (found a number)"},
      {"noframe.gdr.json", text(R"({"inputs": [{"frame": 1, "down": true}, {"down": true}]})"),
       "input 1: no \"frame\""},
      {"textframe.gdr", msgpackOf(R"({"inputs": [{"frame": "1", "down": true}]})"),
       "input 0: \"frame\" must be a whole number that fits 32 bits"},
      {"listframe.gdr.json", text(R"({"inputs": [{"frame": [1], "down": true}]})"),
       "input 0: \"frame\" must be a whole number (found a list)"},
      {"hugeframe.gdr.json", text(R"({"inputs": [{"frame": 4294967296, "down": true}]})"),
       "input 0: \"frame\" must be a whole number that fits 32 bits"},
      {"halfframe.gdr.json", text(R"({"inputs": [{"frame": 1.5, "down": true}]})"),
       "input 0: \"frame\" must be a whole number that fits 32 bits"},
      {"nodown.gdr.json", text(R"({"inputs": [{"frame": 1}]})"), "input 0: no \"down\""},
      {"textdown.gdr.json", text(R"({"inputs": [{"frame": 1, "down": "yes"}]})"),
       "input 0: \"down\" must be true or false"},
      {"bad2p.gdr.json", text(R"({"inputs": [{"frame": 1, "down": true, "2p": 2}]})"),
       "input 0: \"2p\" must be true or false"},
      {"zerorate.gdr.json", text(R"({"framerate": 0, "inputs": []})"),
       "\"framerate\" must be a positive number of ticks per second"},
      {"textrate.gdr.json", text(R"({"framerate": "fast", "inputs": []})"),
       "\"framerate\" must be a number (found a string)"},
      {"badbits.gdr.json", text(R"({"dava": {"frameInterval": -1, "speed": 0}, "inputs": []})"),
       "\"dava.frameInterval\" must be the 32-bit raw bits of a float"},
      {"nox.gdr.json",
       text(R"({"dava": {"format": "dava", "frameInterval": 0, "speed": 0}, "inputs": [{"frame": 0, "down": true}]})"),
       "input 0: no position \"x\" in a position replay"},
  };
  // Stands in the place of the output for the commands below. Its name has a valid ending, so a
  // refusal can only come from the input, and its known text shows whether anything wrote to it.
  writeFile("keep.qfr", text("previous content"));
  // The sound partner for merge and splice, which read two replays: the error must name the bad
  // file whichever place it takes.
  writeFile("good.qfr", ownFile(1.0f / 60, 1, '0', '0'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    writeFile(c.file, c.bytes);
    // Taken after the bad file is written and anew for each case, because the inputs of earlier
    // cases stay in the folder.
    const std::vector<std::string> before = filesInFolder();
    // Each command that reads a replay, the file in each place it reads one ("F").
    const std::vector<std::vector<std::string>> commands = {
        {"info", "F"},
        {"dump", "F"},
        {"dump", "--text", "F"},
        {"convert", "F", "keep.qfr"},
        {"plot", "F", "-o", "keep.svg"},
        {"merge", "F", "good.qfr", "keep.qfr"},
        {"merge", "good.qfr", "F", "keep.qfr"},
        {"splice", "good.qfr", "F", "keep.qfr", "--at", "6"},
        {"cut", "F", "keep.qfr", "--from", "1", "--to", "2"},
        {"shift", "F", "keep.qfr", "--by", "1"},
        {"retime", "F", "keep.qfr", "--fps", "30"},
    };
    // The arguments are copied on purpose: the replacement below must not alter the table. Only an
    // element that is exactly "F" is replaced, so options and other file names stay as they are.
    for (std::vector<std::string> arguments : commands) {
      std::replace(arguments.begin(), arguments.end(), std::string("F"), std::string(c.file));
      // Built after the replacement, for failure messages only; it tells apart the two merge rows,
      // which differ in their first file.
      const std::string command = arguments[0] + " " + arguments[1];
      const ToolRun run = runTool(arguments);
      EXPECT_EQ(run.status, 1) << command << " " << c.file;
      EXPECT_EQ(run.out, "") << command << " " << c.file;
      const std::string expected = reasonPrefix + c.file + ": " + c.reason;
      // substr stops at the end of a shorter string, so an error that is too brief or empty fails
      // the comparison and does not throw.
      EXPECT_EQ(run.err.substr(0, expected.size()), expected) << command << " " << c.file;
      // Counts newlines, so the message must end with one and contain no other. This also covers
      // the part of the line beyond the compared prefix.
      EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    }
    // Catches a newly made file such as keep.svg, which does not exist beforehand. The content
    // check after it catches an overwritten keep.qfr.
    EXPECT_EQ(filesInFolder(), before) << c.file;
    EXPECT_EQ(readText("keep.qfr"), "previous content") << c.file;
  }
}

TEST_F(ErrorTest, MissingFilesAndUnknownNamesAreErrors) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* error;
  };
  // A header with no records is enough here: the rows that use it as input must fail because of
  // their output name or place.
  writeFile("take.qfr", header(1.0f / 60, 1));
  // The name ends in a known format, so the tool gets past the check of the ending and has to
  // notice the directory, once as input and once as output.
  std::filesystem::create_directory("folder.qfr");
  writeFile("kept.gdr", "an earlier conversion");
  // Removes only the write bits. The read bits stay, so the content can still be compared at the
  // end.
  std::filesystem::permissions(
      "kept.gdr",
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
  const Case cases[] = {
      {"a missing replay",
       {"info", "missing.qfr"},
       "dava-replay: error: missing.qfr: cannot open: No such file or directory\n"},
      {"a missing input to convert",
       {"convert", "missing.gdr", "out.qfr"},
       "dava-replay: error: missing.gdr: cannot open: No such file or directory\n"},
      {"a folder named like a replay",
       {"info", "folder.qfr"},
       "dava-replay: error: folder.qfr: is a directory, not a replay file\n"},
      {"an input of no known format",
       {"info", "take.txt"},
       "dava-replay: error: take.txt: unknown replay format (the name must end in .qfr, .dava, .gdr.json, .gdr or "
       ".gdr2)\n"},
      {"an output of no known format",
       {"convert", "take.qfr", "take.json"},
       "dava-replay: error: take.json: unknown replay format (the name must end in .qfr, .dava, .gdr.json, .gdr or "
       ".gdr2)\n"},
      {"an output in a folder that does not exist",
       {"convert", "take.qfr", "no/such/folder/out.gdr"},
       "dava-replay: error: no/such/folder/out.gdr: cannot write: No such file or directory\n"},
      {"an output that is a folder",
       {"convert", "take.qfr", "folder.qfr"},
       "dava-replay: error: folder.qfr: cannot write: Is a directory\n"},
      {"an output that is read-only",
       {"convert", "take.qfr", "kept.gdr"},
       "dava-replay: error: kept.gdr: cannot write: the file is read-only\n"},
      {"a timeline in a format not written",
       {"plot", "take.qfr", "-o", "take.pdf"},
       "dava-replay: error: take.pdf: the timeline is written as .svg or .png (or SVG to \"-\")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments[1];
    // The whole of stderr is compared, newline included, so any extra line fails too. Texts such
    // as "No such file or directory" are the system's own wording.
    EXPECT_EQ(run.err, c.error);
  }
  EXPECT_EQ(readText("kept.gdr"), "an earlier conversion");
}

TEST_F(ErrorTest, BadArgumentsExitWithTwoAndOneLine) {
  // No row needs its file to exist: a.qfr is not written in this test, and status 2 instead of 1
  // shows that the arguments are judged before the file is opened.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } rows[] = {
      {"no command", {}},
      {"an unknown command", {"frobnicate"}},
      {"info without a file", {"info"}},
      {"convert without an output", {"convert", "a.qfr"}},
      {"plot without an output", {"plot", "a.qfr"}},
      {"an unknown option", {"info", "a.qfr", "--bogus"}},
  };
  for (const auto& [what, arguments] : rows) {
    SCOPED_TRACE(what);
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test that
    // does not search the rest of the text.
    EXPECT_EQ(run.err.rfind("dava-replay: error: ", 0), 0u) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
  }
}

TEST_F(ErrorTest, AnUnknownCommandIsNamedWithTheCommandsThereAre) {
  // The first element spells out its type because the list's element type is deduced from it; the
  // bare braces after it could not supply one. "Info" shows that command names are case-sensitive.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"frobnicate"}, {"frobnicate", "take.qfr"}, {"--version2"}, {"Info", "take.qfr"}}) {
    SCOPED_TRACE(arguments[0]);
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // A first word with a dash is taken as an option, so only the prefix is fixed. Any other word
    // must give the full list of commands, which has to be updated here when a command is added.
    if (arguments[0][0] == '-')
      EXPECT_EQ(run.err.rfind("dava-replay: error: ", 0), 0u) << run.err;  // an option: CLI11's own words
    else
      EXPECT_EQ(run.err, "dava-replay: error: " + arguments[0] +
                             ": not a command; the commands are info, dump, convert, plot, clicks, merge, splice, cut, "
                             "shift, retime and from-text (see --help)\n");
  }
}

// Each command that takes a replay names every format it reads in its help.
TEST_F(ErrorTest, HelpNamesEveryFormat) {
  for (const char* command : {"info", "dump", "convert", "plot"}) {
    SCOPED_TRACE(command);
    const ToolRun run = runTool({command, "--help"});
    // Stops the test on failure, since the lines below cut pieces out of the help text.
    ASSERT_EQ(run.status, 0);
    const std::string firstLine = run.out.substr(0, run.out.find('\n'));
    // Runs from the first "--format" to the end of the help, so names on continuation lines are
    // found as well.
    const std::string formatOption = run.out.substr(run.out.find("--format"));
    for (const char* extension : {".qfr", ".dava", ".gdr.json", ".gdr", ".gdr2"}) {
      SCOPED_TRACE(extension);
      // Skips the leading dot: ".gdr.json" becomes "gdr.json".
      const std::string name = extension + 1;
      // The space before and the comma or newline after make it a whole-word match; without them
      // "gdr" would be found inside "gdr.json" or "gdr2".
      EXPECT_TRUE(formatOption.find(" " + name + ",") != std::string::npos ||
                  formatOption.find(" " + name + "\n") != std::string::npos)
          << formatOption.substr(0, formatOption.find('\n'));
      // Only convert must also list the endings, with their dots, in the first line of its help.
      if (std::string(command) != "convert") continue;
      EXPECT_TRUE(firstLine.find(std::string(extension) + ",") != std::string::npos ||
                  firstLine.find(std::string(extension) + " ") != std::string::npos)
          << firstLine;
    }
  }
}

TEST_F(ErrorTest, HelpStatesThePlayerMappingAndHowPositionsAreKept) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } rows[] = {{"the program's help", {"--help"}}, {"the convert command's help", {"convert", "--help"}}};
  for (const auto& [what, arguments] : rows) {
    SCOPED_TRACE(what);
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.status, 0);
    // The phrase is searched as one unbroken run, so a line break inside it in the help would fail
    // the test. The two notations are opposites: playerFlag true is "2p" false.
    EXPECT_NE(run.out.find("playerFlag is true for player ONE, so GDR \"2p\" = not playerFlag"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("each input's x position in an extra key \"x\""), std::string::npos) << run.out;
  }
}

// The built program itself: the exit status reaches the shell and the error goes to stderr.
TEST_F(ErrorTest, TheProgramExitsNonZeroWithTheErrorOnStderr) {
  // The single quotes keep a program path with spaces as one word. Both streams go to files so
  // that each can be checked apart.
  const std::string command = std::string("'") + DAVA_REPLAY_PROGRAM + "' info missing.qfr >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  // system returns a wait status, not the exit code: on Linux an exit with 1 comes back as 256.
  // WEXITSTATUS has a meaning only after a normal exit, hence the assertion first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(readText("out.txt"), "");
  EXPECT_EQ(readText("err.txt"), "dava-replay: error: missing.qfr: cannot open: No such file or directory\n");
}

}  // namespace
