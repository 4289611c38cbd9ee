// Whole renders without a picture: the session is driven as the frame path drives it, with
// frames of a few bytes, and sh -c commands stand in for the encoder. What must hold: a
// complete file under the final name only after the encoder succeeded, nothing under it
// otherwise (and an earlier video of that name kept), every failure said on the console and in
// the session's message, and the game's thread never left waiting on a dead or stuck encoder.
#include "render/render_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "render/encoder_command.h"
#include "render/level_song.h"
#include "replay/replay_codec.h"
#include "tests/clicks/clicks_fixture.h"
#include "tests/support/temp_current_folder.h"
#include "tools/replay_tool.h"

namespace {

using namespace std::chrono_literals;
const char* const clickToolNameForTests = "dava-replay";
namespace fs = std::filesystem;

constexpr int frameWidth = 4;
constexpr int frameHeight = 2;
constexpr size_t frameBytes = frameWidth * frameHeight * 4;
const float step120 = 1.0f / 120.0f;
// An encoder that writes what it reads to its output. Commands are read as a Windows program
// reads its command line, by no shell: what needs one names it.
const char* const catToOutput = "sh -c \"cat > \\\"{output}\\\"\"";

std::string fileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class RenderSession_ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.enter("dava-render"));
    render.settings = RenderSettings{};
    command(defaultEncoderCommand);
    render.phase = RenderPhase::Idle;
    render.stallLimitMs = 10000;
    render.finishLimitMs = 20000;
    render.toolFolder = DAVA_TOOL_FOLDER;
    {
      std::lock_guard<std::mutex> hold(render.messageLock);
      render.message.clear();
    }
  }
  void TearDown() override {
    waitForWriter();
    folder_.leave();
  }

  void command(const std::string& text) {
    std::strncpy(render.settings.encoderCommand, text.c_str(), sizeof render.settings.encoderCommand - 1);
  }
  // Enters a 120 fps level in Playback with Render on, output at 60.
  void enterLevel(const char* replay = "run") {
    renderSetEnabled(true);
    renderLevelEntered(true, step120, replay);
  }
  // Drawn frames as the frame path hands them over: every kept one filled with its own index.
  // Returns how many were kept; stops at the first refused slot.
  int drawFrames(int count) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      if (!renderKeepsFrame()) continue;
      uint8_t* slot = renderFrameSlot();
      if (!slot) break;
      std::memset(slot, 'a' + kept % 26, frameBytes);
      renderFramePublished();
      ++kept;
    }
    return kept;
  }
  // Drawn frames as the frame path hands them over, each kept one filled with the letter of its
  // level frame, until the part's last frame; the level frames kept.
  std::string drawLevelFrames(int count) {
    std::string kept;
    for (int i = 0; i < count && !render.endAfterFrame; ++i) {
      if (!renderKeepsFrame()) continue;
      uint8_t* slot = renderFrameSlot();
      if (!slot) break;
      std::memset(slot, 'A' + i % 58, frameBytes);
      renderFramePublished();
      kept.push_back(static_cast<char>('A' + i % 58));
    }
    return kept;
  }
  void waitForWriter() {
    for (int i = 0; i < 2000 && render.writerRunning; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(render.writerRunning) << "the writer did not end";
  }
  // A clickpack of one press and one release sample, and inputs at 120 fps.
  void writeClickpack() {
    writeSample("pack/clicks/press.wav", 0.5f);
    writeSample("pack/releases/release.wav", 0.25f);
    inputs_ = {makeInput(0, true, true), makeInput(3, false, true), makeInput(7, true, false),
               makeInput(9, false, false), makeInput(40, true, true)};
  }
  std::string expectedBytes(int frames) {
    std::string bytes;
    for (int i = 0; i < frames; ++i) bytes.append(frameBytes, static_cast<char>('a' + i % 26));
    return bytes;
  }

  std::vector<Input> inputs_;

 private:
  TempCurrentFolder folder_;
};

TEST_F(RenderSession_, ACompleteRenderEndsUnderTheFinalNameWithEveryKeptFrame) {
  command("sh -c \"cat > \\\"{output}\\\"; echo {input_size} {size} {rate} >&2\"");
  enterLevel();
  EXPECT_EQ(render.phase, RenderPhase::Armed);
  ASSERT_TRUE(renderOpen(frameWidth, frameHeight)) << renderMessage();
  EXPECT_EQ(render.phase, RenderPhase::Running);
  EXPECT_EQ(drawFrames(20), 10);  // every 2nd of 20 drawn frames
  testing::internal::CaptureStdout();
  renderClose();
  waitForWriter();
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(render.phase, RenderPhase::Done) << renderMessage();
  EXPECT_EQ(fileText("replays/renders/run.mp4"), expectedBytes(10));
  EXPECT_FALSE(fs::exists("replays/renders/run.part.mp4"));
  EXPECT_EQ(fileText("replays/renders/run.log"), "4x2 4x2 60\n");
  // The end's line says how long the render took and how fast that was against the video's length,
  // and what audio the video has.
  const std::regex written(
      "wrote replays/renders/run\\.mp4: 10 frames in [0-9]+\\.[0-9] s, [0-9]+\\.[0-9]x real time "
      "\\(readback [0-9]+\\.[0-9] s, waiting for the encoder [0-9]+\\.[0-9] s\\), without the song: the game "
      "played no music in the level");
  EXPECT_TRUE(std::regex_match(renderMessage(), written)) << renderMessage();
  EXPECT_TRUE(std::regex_search(
      console, std::regex("Render: wrote replays/renders/run\\.mp4: 10 frames in [^\\n]+ real time [^\\n]*\\), "
                          "without the song: the game played no music in the level\n")))
      << console;
}

// The command reaches the encoder as the arguments a Windows program reads from it, with no shell
// between: its ; $ * and runs of spaces are the encoder's own.
TEST_F(RenderSession_, TheCommandReachesTheEncoderAsItsArgumentsWithNoShellBetween) {
  command(
      "sh -c \"cat > \\\"$1\\\"; shift; printf '%s|' \\\"$@\\\" >&2\" sh \"{output}\" \"a;b\" $HOME \"*\" "
      "\"two  spaces\"");
  enterLevel();
  ASSERT_TRUE(renderOpen(frameWidth, frameHeight)) << renderMessage();
  drawFrames(4);
  renderClose();
  waitForWriter();
  EXPECT_EQ(render.phase, RenderPhase::Done) << renderMessage();
  EXPECT_EQ(fileText("replays/renders/run.mp4"), expectedBytes(2));
  EXPECT_EQ(fileText("replays/renders/run.log"), "a;b|$HOME|*|two  spaces|");
}

TEST_F(RenderSession_, TheSizeSettingGoesToTheEncoder) {
  command("sh -c \"cat > \\\"{output}\\\"; echo {input_size} {size} >&2\"");
  render.settings.width = 1920;
  render.settings.height = 1080;
  enterLevel();
  ASSERT_TRUE(renderOpen(frameWidth, frameHeight));
  renderClose();
  waitForWriter();
  EXPECT_EQ(fileText("replays/renders/run.log"), "4x2 1920x1080\n");
}

struct FailureCase {
  const char* name;
  const char* command;
  const char* mux;          // with a clickpack when not null
  int frames;               // drawn frames before the level ends
  const char* messagePart;  // in the session's message and on the console
};

TEST_F(RenderSession_, AFailedRenderLeavesNoFileUnderTheFinalNameAndSaysWhy) {
  writeClickpack();
  const FailureCase cases[] = {
      {"exits before reading", "sh -c \"echo cannot open the output >&2; exit 1\"", nullptr, 2000,
       "the encoder exited early (cannot open the output)"},
      {"exits with an error at the end", "sh -c \"cat > \\\"{output}\\\"; echo disk full >&2; exit 2\"", nullptr, 20,
       "the encoder exited with code 2 (disk full)"},
      {"the disk is full", "sh -c \"cat > /dev/full\"", nullptr, 2000, "No space left on device"},
      {"killed", "sh -c \"cat > \\\"{output}\\\"; kill -9 $$\"", nullptr, 20, "the encoder exited with code 137"},
      {"not a program", "/no/such/encoder", nullptr, 2000, "exited"},
      {"the mux command fails", catToOutput, "sh -c \"echo no audio encoder >&2; exit 1\"", 20,
       "the mux command exited with code 1 (no audio encoder)"},
      {"the click track cannot be written",
       "sh -c \"cat > \\\"{output}\\\"; mkdir -p replays/renders/run.wav/in-the-way\"", "cat", 20,
       "no click track: dava-replay clicks exited with code 1 (dava-replay: error: replays/renders/run.wav"},
      {"the mux command is not a program", catToOutput, "/no/such/muxer", 20, "the mux command exited with code 127"},
      {"the mux command has an unknown placeholder", catToOutput, "cat {audio}", 20,
       "mux: the encoder command has an unknown placeholder {audio}"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories("replays/renders");
    fs::remove_all("replays/renders/run.wav");
    { std::ofstream("replays/renders/run.mp4") << "earlier video"; }
    command(c.command);
    std::strncpy(render.settings.clickpack, c.mux ? "pack" : "", sizeof render.settings.clickpack - 1);
    if (c.mux) std::strncpy(render.settings.muxCommand, c.mux, sizeof render.settings.muxCommand - 1);
    testing::internal::CaptureStdout();
    enterLevel();
    ASSERT_TRUE(renderOpen(frameWidth, frameHeight)) << renderMessage();
    const auto start = std::chrono::steady_clock::now();
    drawFrames(c.frames);  // never stuck on the dead encoder
    renderInputsPlayed(inputs_.data(), inputs_.size());
    renderClose();
    waitForWriter();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(render.phase, RenderPhase::Failed);
    EXPECT_NE(renderMessage().find(c.messagePart), std::string::npos) << renderMessage();
    EXPECT_NE(console.find("Render: failed: "), std::string::npos) << console;
    EXPECT_EQ(fileText("replays/renders/run.mp4"), "earlier video");
    for (const char* partial : {"replays/renders/run.part.mp4", "replays/renders/run.part-audio.mp4"})
      EXPECT_FALSE(fs::exists(partial)) << partial;
  }
}

// The track beside the video is the one `dava-replay clicks` makes of the inputs played, at the
// level's frame rate; the mux command gets the encoder's video and that track, and its output
// becomes the video.
TEST_F(RenderSession_, WithAClickpackTheTrackOfThePlayedInputsIsMuxedIntoTheVideo) {
  writeClickpack();
  command(catToOutput);
  std::strncpy(render.settings.clickpack, "pack", sizeof render.settings.clickpack - 1);
  std::strncpy(render.settings.muxCommand,
               "sh -c \"cat \\\"{video}\\\" \\\"{clicks}\\\" > \\\"{output}\\\"; echo {duration} >&2\"",
               sizeof render.settings.muxCommand - 1);
  enterLevel();
  ASSERT_TRUE(renderOpen(frameWidth, frameHeight)) << renderMessage();
  drawFrames(20);
  renderInputsPlayed(inputs_.data(), inputs_.size() - 1);  // the last one was not reached
  renderClose();
  waitForWriter();
  ASSERT_EQ(render.phase, RenderPhase::Done) << renderMessage();
  EXPECT_TRUE(std::regex_match(renderMessage(),
                               std::regex("wrote replays/renders/run\\.mp4: 10 frames in .* real time .*\\), "
                                          "with the click track replays/renders/run\\.wav, without the song: the game "
                                          "played no music in the level")))
      << renderMessage();

  Replay played;
  played.frameInterval = step120;
  played.speed = 1;
  played.inputs.assign(inputs_.begin(), inputs_.end() - 1);
  const std::vector<uint8_t> replayBytes = encodeFrameReplay(played);
  std::ofstream("played.qfr", std::ios::binary)
      .write(reinterpret_cast<const char*>(replayBytes.data()), static_cast<std::streamsize>(replayBytes.size()));
  std::ostringstream out, err;
  ASSERT_EQ(runReplayTool({"clicks", "played.qfr", "pack", "tool.wav", "-q"}, out, err), 0) << err.str();
  const std::string track = fileText("tool.wav");
  EXPECT_EQ(fileText("replays/renders/run.wav"), track);
  EXPECT_EQ(fileText("replays/renders/run.mp4"), expectedBytes(10) + track);
  EXPECT_EQ(fileText("replays/renders/run.log"), "0.166667\n");  // 10 frames at 60
  for (const char* partial : {"replays/renders/run.part.mp4", "replays/renders/run.part-audio.mp4"})
    EXPECT_FALSE(fs::exists(partial)) << partial;
}

TEST_F(RenderSession_, AClickpackThatCannotBeReadStopsTheRenderAtTheLevelsEntry) {
  std::strncpy(render.settings.clickpack, "no such pack", sizeof render.settings.clickpack - 1);
  enterLevel();
  EXPECT_EQ(render.phase, RenderPhase::Failed);
  EXPECT_EQ(renderMessage().rfind("failed: the clickpack: ", 0), 0u) << renderMessage();
}

TEST_F(RenderSession_, AnEncoderThatStopsReadingFailsTheRenderInsteadOfHoldingTheGame) {
  command("sleep 5");
  render.stallLimitMs = 300;
  enterLevel();
  ASSERT_TRUE(renderOpen(1024, 1024));  // 4 MB frames: the socket's buffer holds few of them
  const auto start = std::chrono::steady_clock::now();
  const int kept = drawFrames(200);
  EXPECT_LT(kept, 100);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(render.phase, RenderPhase::Failed);
  EXPECT_EQ(renderMessage(), "failed: the encoder took no frame for 0.3 s");
  renderClose();
  waitForWriter();
  EXPECT_FALSE(fs::exists("replays/renders/run.mp4"));
  EXPECT_FALSE(fs::exists("replays/renders/run.part.mp4"));
}

// The level left half way is a render that cannot finish: a clear line, nothing under the final
// name, an earlier video of it kept. Render switched off ends it with what was captured.
TEST_F(RenderSession_, LeavingFailsTheRenderAndSwitchingOffEndsItWithWhatWasCaptured) {
  command(catToOutput);
  fs::create_directories("replays/renders");
  { std::ofstream("replays/renders/run.mp4") << "earlier video"; }
  enterLevel();
  ASSERT_TRUE(renderOpen(frameWidth, frameHeight));
  drawFrames(7);
  renderLevelLeft();
  EXPECT_EQ(render.phase, RenderPhase::Failed);
  EXPECT_EQ(renderMessage(),
            "failed: the level was left after 4 frames: the video was not finished and nothing was written under "
            "replays/renders/run.mp4");
  renderClose();
  waitForWriter();
  EXPECT_EQ(fileText("replays/renders/run.mp4"), "earlier video");
  EXPECT_FALSE(fs::exists("replays/renders/run.part.mp4"));
  EXPECT_FALSE(fs::exists("replays/renders/run.exit"));

  enterLevel("second");
  ASSERT_TRUE(renderOpen(frameWidth, frameHeight));
  renderSetEnabled(false);
  EXPECT_TRUE(render.endNow);
  renderClose();
  waitForWriter();
  EXPECT_EQ(render.phase, RenderPhase::Done);
  EXPECT_TRUE(fs::exists("replays/renders/second.mp4"));
}

TEST_F(RenderSession_, TakingTheBotOutEndsARenderWithoutLeavingItsFilesOrItsWriter) {
  command(catToOutput);
  enterLevel();
  ASSERT_TRUE(renderOpen(frameWidth, frameHeight));
  drawFrames(10);
  renderAbandon("the bot was taken out of the game");  // no frame, and no close, follows
  waitForWriter();
  EXPECT_EQ(render.phase, RenderPhase::Failed);
  EXPECT_EQ(renderMessage(), "failed: the bot was taken out of the game");
  EXPECT_FALSE(fs::exists("replays/renders/run.mp4"));
  EXPECT_FALSE(fs::exists("replays/renders/run.part.mp4"));

  enterLevel();
  renderAbandon("the bot was taken out of the game");
  EXPECT_EQ(render.phase, RenderPhase::Idle);
}

TEST_F(RenderSession_, TheLevelsFinishEndsAfterItsFrame) {
  command(catToOutput);
  enterLevel();
  renderLevelFinished();
  EXPECT_TRUE(render.endAfterFrame);
  EXPECT_FALSE(render.endNow);
}

TEST_F(RenderSession_, NothingStartsWithoutRenderPlaybackAndAFittingRate) {
  command(catToOutput);
  renderLevelEntered(true, step120, "run");  // Render off
  EXPECT_EQ(render.phase, RenderPhase::Idle);
  renderSetEnabled(true);
  renderLevelEntered(false, step120, "run");  // Record or Disabled
  EXPECT_EQ(render.phase, RenderPhase::Idle);

  testing::internal::CaptureStdout();
  renderLevelEntered(true, 1.0f / 144.0f, "run");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Render: failed: cannot start: the game runs at 144"),
            std::string::npos);
  EXPECT_EQ(render.phase, RenderPhase::Failed);

  EXPECT_EQ(renderStartProblem(true, false, 0.0f), "needs a replay to play back");
  EXPECT_EQ(renderStartProblem(true, true, 1.0f / 144.0f),
            "cannot start: the game runs at 144 frames per second, not a whole multiple of 60");
  EXPECT_EQ(renderStartProblem(false, true, step120), "starts when a level is entered in Playback");
  EXPECT_EQ(renderStartProblem(true, true, step120), "");

  renderLevelEntered(true, step120, "a/b");
  EXPECT_EQ(renderMessage(), "failed: the output name is not one plain file name");

  renderLevelEntered(true, step120, "run");
  EXPECT_EQ(render.phase, RenderPhase::Armed);
  renderSetEnabled(false);  // before the first frame: nothing to write
  EXPECT_EQ(render.phase, RenderPhase::Idle);
  EXPECT_FALSE(fs::exists("replays/renders/run.log"));
}

TEST_F(RenderSession_, TheEncoderIsLookedForOnThePath) {
  const char* path = getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", "/nonexistent", 1);
  enterLevel();
  EXPECT_FALSE(renderOpen(frameWidth, frameHeight));
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(render.phase, RenderPhase::Failed);
  EXPECT_EQ(renderMessage(), "failed: ffmpeg was not found beside the game or on the PATH");
}

TEST_F(RenderSession_, ACommandThatCannotBeExpandedDoesNotStart) {
  const struct {
    const char* name;
    const char* command;
    const char* message;
  } cases[] = {
      {"unknown placeholder", "cat > {file}", "failed: the encoder command has an unknown placeholder {file}"},
      {"unclosed placeholder", "cat > {output", "failed: the encoder command has a '{' without '}'"},
      {"empty", "  ", "failed: the encoder command is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    command(c.command);
    enterLevel();
    EXPECT_FALSE(renderOpen(frameWidth, frameHeight));
    EXPECT_EQ(renderMessage(), c.message);
    EXPECT_EQ(render.phase, RenderPhase::Failed);
    EXPECT_FALSE(render.writerRunning);
  }
}

// The part of the level from From frame to To frame, both included: the video's frame 0 is From,
// a level that ends first says where, and a level left fails the render and keeps the earlier video.
TEST_F(RenderSession_, APartOfTheLevelIsRenderedFromItsFirstFrameToItsLast) {
  const struct {
    const char* name;
    int from, to;      // the section's fields
    int levelFrames;   // drawn before the level ends
    bool left;         // the level is left, not finished
    const char* kept;  // the level frames in the video, by their letters ('A' + frame)
    const char* outcome;
  } rows[] = {
      {"the whole level", 0, 0, 10, false, "ACEGI", "wrote replays/renders/run.mp4: 5 frames"},
      {"a part", 6, 15, 30, false, "GIKMO", "wrote replays/renders/run.mp4: 5 frames"},
      {"a part of one frame", 7, 7, 30, false, "H", "wrote replays/renders/run.mp4: 1 frames"},
      {"a part past the level's end", 6, 40, 20, false, "GIKMOQS",
       "wrote replays/renders/run.mp4: 7 frames, without the song: the game played no music in the level (the level "
       "ended at frame 19, before To frame 40: the video ends there)"},
      {"the level left during the part", 6, 40, 12, true, "GIK",
       "failed: the level was left after 3 frames: the video was not finished and nothing was written under "
       "replays/renders/run.mp4"},
      {"the level ends before the part", 30, 40, 20, false, "",
       "failed: the level ended at frame 19, before From frame 30: nothing rendered"},
      {"the level left before the part", 30, 0, 20, true, "",
       "failed: the level was left after 0 frames: the video was not finished and nothing was written under "
       "replays/renders/run.mp4"},
  };
  command(catToOutput);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::create_directories("replays/renders");
    { std::ofstream("replays/renders/run.mp4") << "earlier video"; }
    render.settings.fromFrame = row.from;
    render.settings.toFrame = row.to;
    enterLevel();
    ASSERT_TRUE(renderOpen(frameWidth, frameHeight)) << renderMessage();
    EXPECT_EQ(drawLevelFrames(row.levelFrames), row.kept);
    if (row.left)
      renderLevelLeft();
    else if (!render.endAfterFrame)
      renderLevelFinished();
    renderClose();
    waitForWriter();
    // The end's pace (how long it took) is left out of the comparison.
    const std::string outcome =
        std::regex_replace(renderMessage(),
                           std::regex(" in [0-9.]+ s, [0-9.]+x real time \\(readback [0-9.]+ s, waiting for the "
                                      "encoder [0-9.]+ s\\)"),
                           "");
    EXPECT_EQ(outcome.rfind(row.outcome, 0), 0u) << renderMessage();
    std::string video;
    for (const char letter : std::string(row.kept)) video.append(frameBytes, letter);
    const bool written = outcome.rfind("wrote", 0) == 0;
    EXPECT_EQ(fileText("replays/renders/run.mp4"), written ? video : "earlier video");
    EXPECT_FALSE(fs::exists("replays/renders/run.part.mp4"));
  }
}

// A part that ends before the level asks for the inputs played by then, for its click track; a
// level that ends or is left has handed them over itself.
int inputsAsked = 0;
void countInputsAsked() { ++inputsAsked; }

TEST_F(RenderSession_, APartThatEndsFirstAsksForTheInputsPlayed) {
  command(catToOutput);
  renderSetInputsSource(countInputsAsked);
  for (const int to : {9, 0}) {
    SCOPED_TRACE(to);
    inputsAsked = 0;
    render.settings.toFrame = to;
    enterLevel();
    ASSERT_TRUE(renderOpen(frameWidth, frameHeight));
    drawLevelFrames(20);
    if (to == 0) renderLevelFinished();
    renderClose();
    waitForWriter();
    EXPECT_EQ(inputsAsked, to == 0 ? 0 : 1);
  }
  renderSetInputsSource(nullptr);
}

TEST_F(RenderSession_, APartThatEndsBeforeItBeginsIsRefusedAtTheLevelsEntry) {
  render.settings.fromFrame = 10;
  render.settings.toFrame = 5;
  EXPECT_EQ(renderStartProblem(true, true, step120), "cannot start: To frame 5 comes before From frame 10");
  enterLevel();
  EXPECT_EQ(render.phase, RenderPhase::Failed);
  EXPECT_EQ(renderMessage(), "failed: cannot start: To frame 5 comes before From frame 10");
}

// The click track comes from dava-replay beside the bot, fed through a temporary replay that
// never stays; without the tool the render does not start.
TEST_F(RenderSession_, TheClickTrackNeedsTheToolBesideTheBot) {
  writeClickpack();
  std::strncpy(render.settings.clickpack, "pack", sizeof render.settings.clickpack - 1);
  render.toolFolder = "no tool here/";
  enterLevel();
  EXPECT_EQ(render.phase, RenderPhase::Failed);
  EXPECT_EQ(renderMessage(), std::string("failed: the click track is made by ") + clickToolNameForTests +
                                 ", which is not beside the bot: no file no tool here/" + clickToolNameForTests);

  render.toolFolder = DAVA_TOOL_FOLDER;
  writeSample("bad pack/clicks/press.wav", 0.5f);
  { std::ofstream("bad pack/clicks/notes.wav") << "not a sound"; }
  std::strncpy(render.settings.clickpack, "bad pack", sizeof render.settings.clickpack - 1);
  std::strncpy(render.settings.muxCommand, "cat", sizeof render.settings.muxCommand - 1);
  command(catToOutput);
  enterLevel();
  ASSERT_TRUE(renderOpen(frameWidth, frameHeight)) << renderMessage();
  drawFrames(10);
  renderInputsPlayed(inputs_.data(), inputs_.size());
  renderClose();
  waitForWriter();
  EXPECT_EQ(render.phase, RenderPhase::Failed);
  EXPECT_NE(renderMessage().find("failed: no click track: dava-replay clicks exited with code 1 (dava-replay: error: "),
            std::string::npos)
      << renderMessage();
  EXPECT_NE(renderMessage().find("notes.wav"), std::string::npos) << renderMessage();
  for (const char* gone : {"replays/renders/run.mp4", "replays/renders/run.part.mp4",
                           "replays/renders/run.part-inputs.qfr", "replays/renders/run.wav"})
    EXPECT_FALSE(fs::exists(gone)) << gone;
}

// The inputs of a position replay carry the frames they were played at: the track is the tool's
// of those frames, and a later render of the same inputs writes the same bytes.
TEST_F(RenderSession_, ALaterRenderOfTheSameInputsWritesTheSameTrack) {
  writeClickpack();
  for (size_t i = 0; i < inputs_.size(); ++i) inputs_[i].xPosition = 100.0f + 7.0f * static_cast<float>(i);
  command(catToOutput);
  std::strncpy(render.settings.clickpack, "pack", sizeof render.settings.clickpack - 1);
  std::strncpy(render.settings.muxCommand, "sh -c \"cat \\\"{video}\\\" \\\"{clicks}\\\" > \\\"{output}\\\"\"",
               sizeof render.settings.muxCommand - 1);
  std::string videos[2];
  for (std::string& video : videos) {
    enterLevel();
    ASSERT_TRUE(renderOpen(frameWidth, frameHeight)) << renderMessage();
    drawFrames(50);
    renderInputsPlayed(inputs_.data(), inputs_.size());
    renderClose();
    waitForWriter();
    ASSERT_EQ(render.phase, RenderPhase::Done) << renderMessage();
    video = fileText("replays/renders/run.mp4");
    EXPECT_FALSE(fs::exists("replays/renders/run.part-inputs.qfr"));
  }
  EXPECT_EQ(videos[0], videos[1]);
  Replay played;
  played.frameInterval = step120;
  played.speed = 1;
  played.inputs = inputs_;
  for (Input& input : played.inputs) input.xPosition = 0;
  const std::vector<uint8_t> replayBytes = encodeFrameReplay(played);
  std::ofstream("played.qfr", std::ios::binary)
      .write(reinterpret_cast<const char*>(replayBytes.data()), static_cast<std::streamsize>(replayBytes.size()));
  std::ostringstream out, err;
  ASSERT_EQ(runReplayTool({"clicks", "played.qfr", "pack", "tool.wav", "-q"}, out, err), 0) << err.str();
  EXPECT_EQ(fileText("replays/renders/run.wav"), fileText("tool.wav"));
}

// What the mux command gets of the song, and what the outcome says of it: the song's file as an
// input when it is known and can be used; else the clicks alone, and why.
TEST_F(RenderSession_, TheSongGoesIntoTheVideoWhenItIsKnownOrTheOutcomeSaysWhyNot) {
  writeClickpack();
  { std::ofstream("ソング é.wav") << "the song"; }
  const struct {
    const char* name;
    const char* songPath;    // started at level frame 4 from 1.5 s; nullptr: no music heard
    const char* unknownWhy;  // reported after the start, when not null
    bool noSong;
    const char* muxFails;  // the mux fails while its arguments hold this
    bool songInMux;
    const char* outcomeEnd;
  } rows[] = {
      {"the song is known", "ソング é.wav", nullptr, false, nullptr, true, ", with the song ソング é.wav"},
      {"no song asked for", "ソング é.wav", nullptr, true, nullptr, false, "run.wav"},
      {"no music heard", nullptr, nullptr, false, nullptr, false,
       ", without the song: the game played no music in the level"},
      {"music that cannot be known", "ソング é.wav", "the music streams from memory", false, nullptr, false,
       ", without the song: the music streams from memory"},
      {"a file that is not there", "gone.wav", nullptr, false, nullptr, false,
       ", without the song: its file gone.wav cannot be opened"},
      {"a file the encoder cannot read", "ソング é.wav", nullptr, false, "ソング", false,
       ", without the song: the mux command could not use ソング é.wav: the mux command exited with code 1 (cannot "
       "read the song)"},
  };
  command(catToOutput);
  std::strncpy(render.settings.clickpack, "pack", sizeof render.settings.clickpack - 1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string mux = std::string("sh -c \"case \\\"$*\\\" in *") +
                            (row.muxFails ? row.muxFails : "nothing-matches") +
                            "*) echo cannot read the song >&2; exit 1;; esac; printf '%s\\n' \\\"$@\\\" >&2; cat "
                            "\\\"{video}\\\" > \\\"{output}\\\"\" sh {audio_inputs} \"{audio_filter}\"";
    std::strncpy(render.settings.muxCommand, mux.c_str(), sizeof render.settings.muxCommand - 1);
    render.settings.noSong = row.noSong;
    enterLevel();
    ASSERT_TRUE(renderOpen(frameWidth, frameHeight)) << renderMessage();
    drawFrames(4);
    if (row.songPath) renderMusicStarted(row.songPath, 1.5);
    if (row.unknownWhy) renderMusicUnknown(row.unknownWhy);
    drawFrames(16);
    renderInputsPlayed(inputs_.data(), inputs_.size());
    renderClose();
    waitForWriter();
    ASSERT_EQ(render.phase, RenderPhase::Done) << renderMessage();
    const std::string message = renderMessage();
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), std::strlen(row.outcomeEnd))), row.outcomeEnd)
        << message;
    const std::string log = fileText("replays/renders/run.log");
    EXPECT_EQ(log.find("-i\nreplays/renders/run.wav\n"), 0u) << log;
    EXPECT_EQ(log.find("ソング é.wav") != std::string::npos, row.songInMux) << log;
    EXPECT_EQ(fileText("replays/renders/run.mp4"), expectedBytes(2) + expectedBytes(8));  // the two draws
  }

  // A mux command of its own that takes the click track alone says the song is not in the video.
  std::strncpy(render.settings.muxCommand, "sh -c \"cat \\\"{video}\\\" \\\"{clicks}\\\" > \\\"{output}\\\"\"",
               sizeof render.settings.muxCommand - 1);
  render.settings.noSong = false;
  enterLevel();
  ASSERT_TRUE(renderOpen(frameWidth, frameHeight)) << renderMessage();
  renderMusicStarted("ソング é.wav", 0.0);
  drawFrames(20);
  renderInputsPlayed(inputs_.data(), inputs_.size());
  renderClose();
  waitForWriter();
  EXPECT_EQ(render.phase, RenderPhase::Done) << renderMessage();
  const std::string message = renderMessage();
  EXPECT_NE(message.find(", without the song: the mux command has no {audio_inputs}"), std::string::npos) << message;
}

}  // namespace
