// Bad input: one error line that says what is wrong and names the file, exit status 1, nothing
// else printed (no library's own notes either), and no output written: an existing output and
// waveform keep their bytes and no temporary is left.
#include <algorithm>

#include "clicks_fixture.h"

namespace {

using ErrorTest = ClicksTest;

// One row of the table below. The parts are searched for separately in the error text, so neither
// their order nor the words between them are checked.
struct ErrorCase {
  const char* name;
  // Runs before the folder is listed and the files are read, so what it creates or overwrites
  // counts as the state to be kept. It is empty where the arguments alone are wrong.
  std::function<void()> make;  // makes what is wrong, after a good pack and replay were made
  std::vector<std::string> arguments;
  // A part that holds the "dava-replay: error: " prefix and the final newline pins the whole line;
  // the others leave the rest of the wording free.
  std::vector<std::string> messageParts;  // all in the error line
};

TEST_F(ErrorTest, BadInputIsRefusedWithAReasonAndWritesNothing) {
  // The rows replace by position: 1 is the replay, 2 the pack, 3 the track and 5 the picture.
  const std::vector<std::string> good = {"clicks", "level.gdr.json", "pack", "out.wav", "--waveform", "wave.png"};
  // Copies the good arguments and swaps single ones: with({{2, "nowhere"}}) changes the pack
  // alone. It cannot add or drop an argument, so rows with --offset or --float spell out their
  // whole list.
  const auto with = [&](std::initializer_list<std::pair<size_t, const char*>> changes) {
    std::vector<std::string> arguments = good;
    // The index is not checked, so it must stay below the six arguments of the good list.
    for (const auto& [at, value] : changes) arguments[at] = value;
    return arguments;
  };
  const ErrorCase cases[] = {
      {"missing pack", [] {}, with({{2, "nowhere"}}), {"nowhere: no such clickpack folder"}},
      {"pack is a file", [] { writeBytes("file", "x"); }, with({{2, "file"}}), {"file: a clickpack is a folder"}},
      {"empty pack",
       [] { std::filesystem::create_directory("empty"); },
       with({{2, "empty"}}),
       {"empty: no click samples: looked for player1/, player2/, clicks/, releases/",
        "sample files in the pack folder"}},
      {"player folders without clicks",
       [] {
         // Player one gets only a release and player two an empty clicks folder: both player
         // folders exist, yet neither supplies a click.
         writeSample("players/player1/releases/a.wav", 0.1f);
         std::filesystem::create_directories("players/player2/clicks");
       },
       with({{2, "players"}}),
       {"players: no click samples: looked in player1/ and player2/ for clicks/"}},
      {"corrupt sample",
       [] { writeBytes("pack/clicks/b.wav", "RIFF\x10\x01\x02\x03WAVEfmt garbage"); },
       good,
       {"pack/clicks/b.wav: not a readable sample", "this build reads", "wav", "flac", "ogg", "mp3"}},
      {"sample in another format",
       [] { writeBytes("pack/hardclicks/readme.txt", "a text"); },
       good,
       {"pack/hardclicks/readme.txt: not a readable sample"}},
      // The MPEG decoder takes anything for a damaged stream and says so on standard error.
      {"text named as an MP3",
       [] { writeBytes("pack/clicks/b.mp3", "a text, not a sound\n"); },
       good,
       {"pack/clicks/b.mp3: not a readable sample (its contents are in no audio format this build reads)"}},
      {"MP3 frame header followed by garbage",
       [] { writeBytes("pack/clicks/b.mp3", std::string("\xff\xfb\x90\x00", 4) + std::string(3000, 'x')); },
       good,
       {"pack/clicks/b.mp3: not a readable sample (no MPEG audio frame in it could be decoded)"}},
      {"truncated replay",
       [] { writeBytes("level.qfr", "\x01\x02\x03"); },
       with({{1, "level.qfr"}}),
       {"level.qfr: too short for a replay"}},
      {"replay that is not JSON",
       [] { writeBytes("level.gdr.json", "{\"inputs\": [{"); },
       good,
       {"level.gdr.json: not valid JSON"}},
      {"replay without inputs",
       [] { writeGdrJson("level.gdr.json", 60, {}); },
       good,
       {"level.gdr.json: the replay has no inputs"}},
      {"every input at a negative frame",
       [] {
         // Both inputs lie before frame 0, and the range in the message, -10 to -5, is taken from
         // these two.
         writeGdrJson("level.gdr.json", 60, {{-10, 1, true}, {-5, 1, false}});
       },
       good,
       {"dava-replay: error: level.gdr.json: the replay's inputs are all before the track's start at frame 0 (frames "
        "-10 to -5): there is nothing to render\n"}},
      {"every sound before the track with the offset",
       [] {},
       {"clicks", "level.gdr.json", "pack", "out.wav", "--offset", "-2000"},
       {"dava-replay: error: level.gdr.json: the replay's inputs all sound before the track's start with the offset "
        "of -2000 ms (frames 10 to 20): there is nothing to render\n"}},
      {"position replay",
       [] { writeBytes("level.dava", std::string(8, '\0') + "abcd11"); },
       with({{1, "level.dava"}}),
       {"level.dava: a position replay", "has no frames"}},
      {"zero frame rate",
       [] {
         // The input itself is good, so that the rate of 0 is the only thing to refuse.
         writeFrameReplay("level.qfr", 0, {{1, 1, true}});
       },
       with({{1, "level.qfr"}}),
       {"level.qfr: the replay has no usable frame rate"}},
      {"absurd length",
       [] {
         // At 1 frame per second the last input is 2000000000 seconds in, over 555000 hours. The
         // frame number still fits a signed 32-bit integer, so it is the length that is refused.
         writeGdrJson("level.gdr.json", 1, {{1, 1, true}, {2000000000, 1, true}});
       },
       good,
       {"hours is refused", "frame 2000000000"}},
      {"output folder missing", [] {}, with({{3, "no/such/out.wav"}}), {"no/such/out.wav: cannot write"}},
      {"output of another format",
       [] {},
       with({{3, "out.mp3"}}),
       {"out.mp3: the click track is written as .wav or .flac"}},
      {"float FLAC",
       [] {},
       {"clicks", "level.gdr.json", "pack", "out.flac", "--float"},
       {"out.flac: FLAC holds whole-number"}},
      {"waveform of another format", [] {}, with({{5, "wave.jpg"}}), {"wave.jpg: the waveform is written as .png"}},
      {"output that is one of the pack's samples",
       [] {},
       with({{3, "pack/clicks/a.wav"}}),
       {"pack/clicks/a.wav: refused: it is the same file as the clickpack's sample pack"}},
      {"output that is a sample by another name",
       [] {},
       with({{3, "pack/./clicks/../clicks/a.wav"}}),
       {"pack/./clicks/../clicks/a.wav: refused: it is the same file as the clickpack's sample pack"}},
      {"output that is the pack's noise loop",
       [] { writeSample("pack/noise.wav", 0.01f); },
       with({{3, "pack/noise.wav"}}),
       {"pack/noise.wav: refused: it is the same file as the clickpack's sample pack/noise.wav"}},
      {"output that is the replay under another name",
       [] { std::filesystem::create_hard_link("level.gdr.json", "link.wav"); },
       with({{3, "link.wav"}}),
       {"link.wav: refused: it is the same file as the replay level.gdr.json"}},
      {"unwritable waveform", [] {}, with({{5, "no/wave.png"}}), {"no/wave.png"}},
  };
  // All rows share one working folder, so each starts by rebuilding the good files and ends by
  // removing its own. The checks are EXPECT, not ASSERT, so that a failed row still reaches that
  // removal.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows add broken samples to the pack; one left behind would make a later row fail for the
    // wrong reason.
    std::filesystem::remove_all("pack");
    writeSample("pack/clicks/a.wav", 0.3f);
    // Frames 10 and 20 at 60 per second are about 167 and 333 ms, so an offset of -2000 ms puts
    // both before the start. That row's message quotes these frames.
    writeGdrJson("level.gdr.json", 60, {{10, 1, true}, {20, 1, false}});
    writeBytes("out.wav", "the previous track");
    writeBytes("wave.png", "the previous picture");
    c.make();
    const std::vector<std::string> before = filesIn();
    // Read after the row's own changes, since some rows replace the replay. In the hard link row,
    // link.wav and the replay are one file, so writing in place through the link would show here.
    const std::vector<uint8_t> sample = readBytes("pack/clicks/a.wav"), replay = readBytes("level.gdr.json");
    // The tool's own message comes back in run.err, so whatever is captured here was printed past
    // it, as a decoding library might do.
    testing::internal::CaptureStderr();
    ToolRun run = runTool(c.arguments);
    // Fetching the text also ends the capture, which must happen before the next row starts
    // another.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "printed by a library";
#ifdef _WIN32
    // Paths the pack's folders were listed into are joined with the system's separator.
    std::replace(run.err.begin(), run.err.end(), '\\', '/');
#endif
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(run.err.rfind("dava-replay: error: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const std::string& part : c.messageParts) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    EXPECT_EQ(readBytes("out.wav"), (std::vector<uint8_t>{'t', 'h', 'e', ' ', 'p', 'r', 'e', 'v', 'i', 'o', 'u', 's',
                                                          ' ', 't', 'r', 'a', 'c', 'k'}));
    const std::vector<uint8_t> picture = readBytes("wave.png");
    EXPECT_EQ(std::string(picture.begin(), picture.end()), "the previous picture");
    // Compares names only, which shows a file added or lost, such as an out.mp3 that should not
    // exist; contents are compared separately.
    EXPECT_EQ(filesIn(), before) << "a temporary file was left";
    EXPECT_TRUE(readBytes("pack/clicks/a.wav") == sample) << "a sample was changed";
    EXPECT_TRUE(readBytes("level.gdr.json") == replay) << "the replay was changed";
    // Removing a name that a row never made is no error, so one list serves all rows. Removing
    // both the replay and link.wav ends their sharing of one file before the next row writes a
    // replay.
    for (const char* file : {"out.wav", "wave.png", "level.gdr.json", "level.qfr", "level.dava", "file", "link.wav"})
      std::filesystem::remove(file);
    std::filesystem::remove_all("empty");
    std::filesystem::remove_all("players");
  }
}

}  // namespace
