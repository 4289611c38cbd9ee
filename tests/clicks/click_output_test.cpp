// The files written: the same seed gives the same bytes, a WAV is a plain WAV, FLAC holds what
// the 16-bit WAV holds, an existing output is replaced whole, the limiter keeps the sum from clipping, the waveform
// picture shows the track and its actions, and --quiet prints nothing.
#include <FLAC/stream_decoder.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "clicks/click_track.h"
#include "clicks_fixture.h"
#include "platform/os_process.h"

namespace {

using OutputTest = ClicksTest;

// Three samples per folder, of different lengths and values, so that the seed's picks show.
void writeVariedPack() {
  for (int player = 1; player <= 2; ++player)
    for (const char* folder : {"clicks", "releases", "softclicks", "hardclicks"})
      for (int i = 0; i < 3; ++i)
        writeSample(
            std::string("pack/player") + std::to_string(player) + "/" + folder + "/" + std::to_string(i) + ".wav",
            0.05f * static_cast<float>(i + player), 300 + 50 * i);
  writeAudio("pack/whitenoise.wav", {48000, 1, {0.01f, -0.02f, 0.03f, 0.0f}});
}

std::vector<TestAction> twoPlayerLevel() {
  std::vector<TestAction> actions;
  for (int32_t i = 0; i < 400; ++i) actions.push_back({7 * i + (i % 5) * 3, i % 3 == 0 ? 2 : 1, i % 2 == 0});
  return actions;
}

TEST_F(OutputTest, TheSameSeedGivesTheSameBytesAndAnotherSeedOtherPicks) {
  writeVariedPack();
  writeGdrJson("level.gdr.json", 240, twoPlayerLevel());
  struct Case {
    const char* name;
    const char* extension;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"16-bit WAV", ".wav", {}},
      {"float WAV", ".wav", {"--float"}},
      {"FLAC", ".flac", {}},
  };
  const auto render = [&](const Case& c, const std::string& out, const char* seed) {
    std::vector<std::string> arguments = {"clicks", "level.gdr.json",    "pack", out,     "--seed",
                                          seed,     "--pitch-variation", "5",    "--pan", "30"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return readBytes(out);
  };
  std::vector<std::vector<uint8_t>> first;
  for (const Case& c : cases) first.push_back(render(c, std::string("first") + c.extension, "7"));
  // A second later, so that a time written into the file would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::vector<uint8_t> again = render(cases[i], std::string("again") + cases[i].extension, "7");
    ASSERT_GT(first[i].size(), 1000u);
    EXPECT_TRUE(first[i] == again) << "two renders with seed 7 differ";
  }
  EXPECT_FALSE(render(cases[0], "other.wav", "8") == first[0]) << "seed 8 picked exactly as seed 7";
}

TEST_F(OutputTest, TheWavIsAPlainWavOfItsSampleFormat) {
  // The format tag and bits of a canonical WAV header, which every editor reads; no extensible
  // header and no extra chunks before the samples.
  writeSample("pack/clicks/a.wav", 0.5f);
  writeGdrJson("level.gdr.json", 60, {{60, 1, true}});
  struct Case {
    const char* name;
    std::vector<std::string> options;
    uint16_t formatTag, bits;
    const char* afterFormat;  // the chunk that follows "fmt "
  };
  const Case cases[] = {
      {"16-bit", {}, 1, 16, "data"}, {"float", {"--float"}, 3, 32, "fact"},  // a float WAV needs its fact chunk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"clicks", "level.gdr.json", "pack", "out.wav"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(runTool(arguments).status, 0);
    const std::vector<uint8_t> bytes = readBytes("out.wav");
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(bytes[20] | bytes[21] << 8, c.formatTag);
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 2) << "channels";
    EXPECT_EQ(bytes[34] | bytes[35] << 8, c.bits);
    const uint32_t formatSize = bytes[16] | bytes[17] << 8 | bytes[18] << 16 | uint32_t{bytes[19]} << 24;
    EXPECT_EQ(std::string(bytes.begin() + 20 + formatSize, bytes.begin() + 24 + formatSize), c.afterFormat);
  }
}

TEST_F(OutputTest, FlacHoldsTheSameSamplesAsThe16BitWav) {
  writeVariedPack();
  writeGdrJson("level.gdr.json", 240, twoPlayerLevel());
  ASSERT_EQ(runTool({"clicks", "level.gdr.json", "pack", "out.wav"}).status, 0);
  const ToolRun flac = runTool({"clicks", "level.gdr.json", "pack", "OUT.FLAC"});
  ASSERT_EQ(flac.status, 0) << flac.err;
  EXPECT_NE(flac.out.find("16-bit FLAC"), std::string::npos) << flac.out;
  SF_INFO info{};
  SNDFILE* file = sf_open("OUT.FLAC", SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  sf_close(file);
  EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  const Audio wav = readAudio("out.wav"), fromFlac = readAudio("OUT.FLAC");
  EXPECT_EQ(fromFlac.rate, 48000);
  EXPECT_TRUE(wav.samples == fromFlac.samples);
  EXPECT_GT(*std::max_element(wav.samples.begin(), wav.samples.end()), 0.1f);
}

// What libFLAC's own decoder finds in a FLAC file: its header, its frames' numbers in order, and
// every error (a CRC that does not match, a frame lost).
struct FlacCheck {
  uint64_t totalSamples = 0;
  unsigned minBlock = 0, maxBlock = 0, minFrame = 0, maxFrame = 0;
  std::vector<int32_t> values;  // interleaved
  size_t frames = 0, numberedWrongly = 0, errors = 0;
};

FlacCheck checkFlac(const std::string& path) {
  FlacCheck check;
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  const auto onFrame = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[],
                          void* context) {
    FlacCheck& c = *static_cast<FlacCheck*>(context);
    // The decoder turns a frame's number into the number of its first sample.
    if (frame->header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER ||
        frame->header.number.sample_number != c.values.size() / 2)
      ++c.numberedWrongly;
    ++c.frames;
    for (unsigned i = 0; i < frame->header.blocksize; ++i)
      c.values.insert(c.values.end(), {buffer[0][i], buffer[1][i]});
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  };
  const auto onMetadata = [](const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* context) {
    FlacCheck& c = *static_cast<FlacCheck*>(context);
    if (block->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
    c.totalSamples = info.total_samples;
    c.minBlock = info.min_blocksize, c.maxBlock = info.max_blocksize;
    c.minFrame = info.min_framesize, c.maxFrame = info.max_framesize;
  };
  const auto onError = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* context) {
    ++static_cast<FlacCheck*>(context)->errors;
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file && FLAC__stream_decoder_init_FILE(decoder, file, onFrame, onMetadata, onError, &check) ==
                  FLAC__STREAM_DECODER_INIT_STATUS_OK)
    FLAC__stream_decoder_process_until_end_of_stream(decoder);
  else
    ++check.errors;
  FLAC__stream_decoder_delete(decoder);  // closes the file
  return check;
}

TEST_F(OutputTest, FlacFramesEncodedInSegmentsAreNumberedInOrderWithMatchingChecksums) {
  writeVariedPack();
  struct Case {
    const char* name;
    std::vector<TestAction> actions;
  };
  // At 48 kHz a segment is 57 blocks of 1152 frames, 65664 frames.
  const Case cases[] = {
      {"shorter than a block", {{0, 1, true}}},
      {"a segment and a part, ending in a part of a block", {{0, 1, true}, {330, 2, true}}},
      {"several segments", twoPlayerLevel()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeGdrJson("level.gdr.json", 240, c.actions);
    ASSERT_EQ(runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--seed", "3"}).status, 0);
    ASSERT_EQ(runTool({"clicks", "level.gdr.json", "pack", "out.flac", "--seed", "3"}).status, 0);
    const Audio wav = readAudio("out.wav");
    const FlacCheck flac = checkFlac("out.flac");
    EXPECT_EQ(flac.errors, 0u);
    EXPECT_EQ(flac.numberedWrongly, 0u);
    EXPECT_EQ(flac.totalSamples, wav.frames());
    EXPECT_EQ(flac.frames, (wav.frames() + 1151) / 1152);
    EXPECT_EQ(flac.minBlock, 1152u);
    EXPECT_EQ(flac.maxBlock, 1152u);
    EXPECT_GT(flac.minFrame, 0u);
    EXPECT_GE(flac.maxFrame, flac.minFrame);
    ASSERT_EQ(flac.values.size(), wav.samples.size());
    size_t differ = 0;
    for (size_t i = 0; i < wav.samples.size(); ++i) differ += flac.values[i] != std::lrint(wav.samples[i] * 32768);
    EXPECT_EQ(differ, 0u) << "values that differ from the 16-bit WAV's";
  }
}

TEST_F(OutputTest, AnExistingOutputIsReplacedByTheCompleteNewTrack) {
  writeSample("pack/clicks/a.wav", 0.5f);
  writeGdrJson("level.gdr.json", 60, {{60, 1, true}});
  writeBytes("out.wav", "an older track");
  const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "") << "--quiet prints no summary";
  EXPECT_EQ(readAudio("out.wav").frames(), 48100u);
  EXPECT_EQ(filesIn(), (std::vector<std::string>{"level.gdr.json", "out.wav", "pack"})) << "no temporary file is left";
}

TEST_F(OutputTest, TheLimiterKeepsPilesOfLoudClicksUnderFullScale) {
  writeSample("pack/player1/clicks/a.wav", 0.9f, 2000);
  writeSample("pack/player2/clicks/a.wav", -0.9f, 2000);
  // Three of each player at the same frame: +-2.7 before limiting; then one alone.
  writeGdrJson(
      "level.gdr.json", 240,
      {{10, 1, true}, {10, 1, true}, {10, 1, true}, {30, 2, true}, {30, 2, true}, {30, 2, true}, {480, 1, true}});
  const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--float", "--volume-variation", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("limiter down to -8.8 dB"), std::string::npos) << run.out;
  const Audio track = readAudio("out.wav");
  float peak = 0;
  for (float value : track.samples) peak = std::max(peak, std::fabs(value));
  EXPECT_LE(peak, std::pow(10.0f, -0.2f / 20)) << "over the ceiling of -0.2 dBFS";
  EXPECT_GT(track.left(2000), 0.95f) << "the pile is limited to the ceiling, not below it";
  EXPECT_EQ(track.left(96000), 0.9f) << "a click alone, after the pile, plays as recorded";
}

TEST_F(OutputTest, ARenderAskedToStopRemovesItsTemporaryFilesAndKeepsThePreviousOutputs) {
  writeSample("pack/clicks/a.wav", 0.5f);
  writeBytes("out.wav", "the previous track");
  writeBytes("wave.png", "the previous picture");
  // A track of some twenty blocks; the stop comes after the first two, or at the very end.
  for (const int stopAt : {3, 1000}) {
    SCOPED_TRACE("stop at question " + std::to_string(stopAt));
    int asked = 0;
    ClickTrackOptions options;
    options.waveformPath = "wave.png";
    options.stop = [&] { return ++asked >= stopAt; };
    ClickTrackSummary summary;
    std::string error;
    const bool rendered =
        renderClickTrack({{0, 0, true}, {1200, 0, true}}, 60, "pack", "out.wav", options, summary, error);
    if (stopAt == 1000) {
      EXPECT_TRUE(rendered) << error;
      EXPECT_LT(asked, 1000);
      continue;
    }
    EXPECT_FALSE(rendered);
    EXPECT_EQ(asked, stopAt);
    EXPECT_EQ(error, "out.wav: stopped before the end: nothing written");
    EXPECT_EQ(filesIn(), (std::vector<std::string>{"out.wav", "pack", "wave.png"})) << "a temporary file was left";
    const std::vector<uint8_t> track = readBytes("out.wav"), picture = readBytes("wave.png");
    EXPECT_EQ(std::string(track.begin(), track.end()), "the previous track");
    EXPECT_EQ(std::string(picture.begin(), picture.end()), "the previous picture");
  }
}

// The id that the test below tells the render still runs: never this process's own, whose files
// are leftovers by rule whatever is said of it (Wine gives its processes small ids, 40 among them).
uint32_t runningId = 0;

TEST_F(OutputTest, TemporaryFilesThatEndedRendersLeftAreRemovedAndThoseOfRunningOnesKept) {
  writeSample("pack/clicks/a.wav", 0.5f);
  const uint32_t self = static_cast<uint32_t>(osProcessId());
  const std::string ended = std::to_string(self + 1), alsoEnded = std::to_string(self + 2);
  runningId = self + 3;
  const std::string running = std::to_string(runningId);
  const std::string left[] = {"out.wav." + ended + ".part", "OUT.WAV." + alsoEnded + ".part",
                              "wave.png." + ended + ".part"};  // ended
  const std::string kept[] = {
      "out.wav." + running + ".part", "wave.png." + running + ".part",                       // running
      "other.wav." + ended + ".part",                                                        // another output
      "out.wav.x" + ended + ".part",  "out.wav." + ended + ".partial", "out.wav." + ended};  // not of the pattern
  for (const std::string& name : left) writeBytes(name, "left");
  for (const std::string& name : kept) writeBytes(name, "kept");
  ClickTrackOptions options;
  options.waveformPath = "wave.png";
  options.processRunning = [](uint32_t id) { return id == runningId; };
  ClickTrackSummary summary;
  std::string error;
  ASSERT_TRUE(renderClickTrack({{60, 0, true}}, 60, "pack", "out.wav", options, summary, error)) << error;
  std::vector<std::string> expected = {"out.wav", "pack", "wave.png"};
  expected.insert(expected.end(), std::begin(kept), std::end(kept));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesIn(), expected);
}

#ifndef _WIN32
TEST_F(OutputTest, AWriteThatFailsPartWayIsReportedAndLeavesThePreviousTrack) {
  // Files of this process may not grow past 1 MB: the disk is full, as far as the render knows.
  // A second of noise pressed every second for 30 s: 5.8 MB as 16-bit WAV, some 3 MB as FLAC.
  Audio noise{48000, 1, {}};
  uint32_t state = 1;
  for (int n = 0; n < 48000; ++n) {
    state = state * 1664525u + 1013904223u;
    noise.samples.push_back(static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
  }
  writeAudio("pack/clicks/a.wav", noise);
  std::vector<TestAction> presses;
  for (int32_t second = 0; second < 30; ++second) presses.push_back({60 * second, 1, true});
  writeGdrJson("level.gdr.json", 60, presses);
  for (const char* out : {"out.wav", "out.flac"}) {
    SCOPED_TRACE(out);
    writeBytes(out, "the previous track");
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 1 << 20;
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", out});
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("dava-replay: error: ") + out + ": cannot write: File too large\n");
    const std::vector<uint8_t> kept = readBytes(out);
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "the previous track") << "the previous track was replaced";
    EXPECT_EQ(filesIn(), (std::vector<std::string>{"level.gdr.json", out, "pack"})) << "a temporary file was left";
    std::filesystem::remove(out);
  }
}
#endif

TEST_F(OutputTest, TheWaveformShowsTheTrackWithEachPlayersActionsMarked) {
  writeSample("pack/clicks/a.wav", 0.8f, 4800);
  // Ten seconds at 60 fps: player one presses at 2.67 s, player two at 7.67 s (between grid lines).
  writeGdrJson("level.gdr.json", 60, {{160, 1, true}, {460, 2, true}, {594, 1, false}});
  const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--waveform", "wave.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture picture = decodeRendererPng(readBytes("wave.png"));
  // From the top: a legend of 24 rows, player one's lane of 28, the envelope (its middle at row
  // 204, full scale 152 rows away), player two's lane of 28, the time axis of 26.
  ASSERT_EQ(picture.width, 1600u);
  ASSERT_EQ(picture.height, 410u);
  const uint32_t length = 594 * 800 + 1;  // track frames: to just past the last action, a silent release
  const auto column = [&](int64_t frame) { return static_cast<uint32_t>(frame * 1600 / length); };
  const std::vector<int> background = picture.colour(column(52000), 120);  // between grid lines
  EXPECT_NE(picture.colour(column(160 * 800), 34), background) << "player one's press, above";
  EXPECT_EQ(picture.colour(column(160 * 800), 374), background);
  EXPECT_NE(picture.colour(column(460 * 800), 374), background) << "player two's press, below";
  EXPECT_EQ(picture.colour(column(460 * 800), 34), background);
  EXPECT_NE(picture.colour(column(160 * 800) + 1, 204 - 100), background) << "the click's envelope";
  EXPECT_EQ(picture.colour(column(160 * 800) + 1, 204 - 140), background) << "above the envelope at 0.8";
  EXPECT_EQ(filesIn(), (std::vector<std::string>{"level.gdr.json", "out.wav", "pack", "wave.png"}));
}

TEST_F(OutputTest, TheWaveformHasATimeAxisLabelledAtItsGridLinesAndALegend) {
  writeSample("pack/clicks/a.wav", 0.8f, 4800);
  writeGdrJson("level.gdr.json", 60, {{160, 1, true}, {460, 2, true}, {599, 1, false}});  // 10 s
  const ToolRun run = runTool({"clicks", "level.gdr.json", "pack", "out.wav", "--waveform", "wave.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture picture = decodeRendererPng(readBytes("wave.png"));
  ASSERT_GT(picture.height, 60u);
  // Letters and numbers are light grey, brighter than the envelope's blue and the players' colours.
  const auto inkIn = [&](uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    size_t ink = 0;
    for (uint32_t y = top; y < bottom; ++y)
      for (uint32_t x = left; x < right && x < picture.width; ++x) {
        const std::vector<int> c = picture.colour(x, y);
        if (c[0] + c[1] + c[2] > 600) ++ink;
      }
    return ink;
  };
  const auto colourIn = [&](std::vector<int> wanted, uint32_t rows) {
    size_t found = 0;
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < picture.width; ++x) found += picture.colour(x, y) == wanted;
    return found;
  };
  // The grid lines are half a second apart (80 columns), each with its time on the bottom rows.
  const uint32_t axisTop = picture.height - 26;
  for (int half = 0; half < 20; ++half) {
    SCOPED_TRACE("at " + std::to_string(half * 0.5) + " s");
    const uint32_t x = static_cast<uint32_t>(half * 24000.0 * 1600 / (599 * 800 + 1));
    EXPECT_GT(inkIn(x + 2, axisTop, x + 70, picture.height), 40u) << "no label right of its grid line";
    EXPECT_EQ(inkIn(x - 10, axisTop, x, picture.height), 0u) << "a label reaches into the one before";
  }
  EXPECT_GT(colourIn({255, 168, 60}, 24), 100u) << "no key of player one's colour at the top";
  EXPECT_GT(colourIn({90, 215, 140}, 24), 100u) << "no key of player two's colour at the top";
  EXPECT_GT(inkIn(0, 0, picture.width, 24), 300u) << "no words in the legend";
}

}  // namespace
