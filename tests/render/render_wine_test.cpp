// Whole renders through the Windows seam under Wine, with Debian's ffmpeg as the encoder: found on
// the PATH (WINEPATH holds /usr/bin), started as a Linux program through /bin/sh, fed through a
// loopback socket, its exit status read from the file the shell writes. What must hold, as
// natively: a video under the final name only when the encoder succeeded, the reason said
// otherwise, nothing left under the final or temporary names, and the game's thread never held
// up by an encoder that is gone.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "render/encoder_command.h"
#include "render/render_session.h"
#include "tests/support/temp_current_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The encoder's input part of the default command, with OUTPUT after it.
std::string rawInput(const std::string& output) {
  return "\"{encoder}\" -nostdin -y -loglevel error -f rawvideo -pix_fmt bgra -video_size {input_size} "
         "-framerate {rate} -i - " +
         output;
}

struct WineCase {
  const char* name;
  std::string command;
  int width, height;        // of the frames
  bool starts;              // renderOpen succeeds
  const char* messagePart;  // in the message afterwards
};

class RenderUnderWine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.enter("dava-render-wine")); }
  void TearDown() override { folder_.leave(); }
  TempCurrentFolder folder_;
};

TEST_F(RenderUnderWine, TheEncoderSucceedsOrTheRenderSaysWhyAndLeavesNoFile) {
  const WineCase cases[] = {
      {"the default command", defaultEncoderCommand, 64, 32, true, "wrote replays/renders/run.mp4: 150 frames"},
      // Small frames are usually all written before the encoder goes, and the render reports its
      // exit code; on a loaded machine the writer may see it go first ("exited early"). Either
      // way the encoder's own reason is given.
      {"the encoder exits early", rawInput("-c:v nosuchcodec \"{output}\""), 64, 32, true,
       "(Unknown encoder 'nosuchcodec')"},
      // Frames larger than the socket's buffers: the writer sees the encoder go while it writes.
      {"the encoder exits early while frames are written", rawInput("-c:v nosuchcodec \"{output}\""), 1280, 720, true,
       "failed: the encoder exited early"},
      {"the disk is full", rawInput("-f rawvideo /dev/full"), 64, 32, true, "No space left on device"},
      {"the encoder is not there", "\"Z:/no/such/ffmpeg\" -i - \"{output}\"", 64, 32, false,
       "failed: cannot start the encoder: no program Z:/no/such/ffmpeg"},
  };
  for (const WineCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories("replays/renders");
    { std::ofstream("replays/renders/run.mp4") << "earlier video"; }
    render.settings = RenderSettings{};
    std::strncpy(render.settings.encoderCommand, c.command.c_str(), sizeof render.settings.encoderCommand - 1);
    render.finishLimitMs = 20000;
    renderSetEnabled(true);
    renderLevelEntered(true, 1.0f / 120.0f, "run");
    ASSERT_EQ(render.phase, RenderPhase::Armed) << renderMessage();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(renderOpen(c.width, c.height), c.starts) << renderMessage();
    for (int frame = 0; c.starts && frame < 300; ++frame) {
      if (!renderKeepsFrame()) continue;
      uint8_t* slot = renderFrameSlot();
      if (!slot) break;
      std::memset(slot, frame & 0xFF, static_cast<size_t>(c.width) * c.height * 4);
      renderFramePublished();
    }
    renderClose();
    for (int i = 0; i < 3000 && render.writerRunning; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(render.writerRunning) << "the writer did not end";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_NE(renderMessage().find(c.messagePart), std::string::npos) << renderMessage();
    const bool done = std::string(c.name) == "the default command";
    EXPECT_EQ(render.phase, done ? RenderPhase::Done : RenderPhase::Failed);
    std::ifstream video("replays/renders/run.mp4", std::ios::binary);
    char head[8] = {};
    video.read(head, sizeof head);
    if (done) {
      EXPECT_EQ(std::string(head + 4, 4), "ftyp");  // an MP4 file
    } else {
      EXPECT_EQ(std::string(head, sizeof head), "earlier ");
    }
    EXPECT_FALSE(fs::exists("replays/renders/run.part.mp4"));
  }
}

// A Windows program that is no encoder exits at once without reading its input. The game's
// thread fills the queue and waits; the writer, blocked in its send, must see the process end and
// fail the render for that reason, not wait out the stall limit (set far above what the test
// takes, so a writer that does not watch the process fails with the stall's message).
TEST_F(RenderUnderWine, AWindowsProgramThatExitsAtOnceEndsTheRenderAtOnce) {
  const struct {
    const char* what;
    const char* command;
  } rows[] = {
      {"a program that exits with 0", "C:/windows/system32/cmd.exe /c exit 0"},
      {"a program that exits with an error", "C:/windows/system32/cmd.exe /c exit 3"},
      // The program ends, but its input stays open in another process (under Wine: a service
      // started with the session, which inherits it), so the send is never woken by a reset.
      {"a program whose input stays open elsewhere", "\"" DAVA_EXIT_AT_ONCE "\" {pid}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    render.settings = RenderSettings{};
    std::string command = row.command;
    if (const size_t at = command.find("{pid}"); at != std::string::npos)
      command.replace(at, 5, std::to_string(GetCurrentProcessId()));
    std::strncpy(render.settings.encoderCommand, command.c_str(), sizeof render.settings.encoderCommand - 1);
    render.stallLimitMs = 30000;
    render.finishLimitMs = 20000;
    renderSetEnabled(true);
    renderLevelEntered(true, 1.0f / 60.0f, "run");
    ASSERT_EQ(render.phase, RenderPhase::Armed) << renderMessage();
    ASSERT_TRUE(renderOpen(1280, 720)) << renderMessage();
    int slots = 0;
    for (int frame = 0; frame < 120; ++frame) {
      if (!renderKeepsFrame()) continue;
      uint8_t* slot = renderFrameSlot();
      if (!slot) break;
      std::memset(slot, frame, 1280 * 720 * 4);
      renderFramePublished();
      ++slots;
    }
    EXPECT_LT(slots, 120) << "the game's thread was never told that the encoder is gone";
    renderClose();
    for (int i = 0; i < 3000 && render.writerRunning; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(render.writerRunning) << "the writer did not end";
    EXPECT_EQ(render.phase, RenderPhase::Failed);
    EXPECT_NE(renderMessage().find("failed: the encoder exited early"), std::string::npos) << renderMessage();
    EXPECT_FALSE(fs::exists("replays/renders/run.part.mp4"));
    EXPECT_FALSE(fs::exists("replays/renders/run.mp4"));
  }
  render.stallLimitMs = RenderSession{}.stallLimitMs;
}

// A full disk: the shell around a Linux encoder cannot write the exit status into its file (the
// file is made, but no data fits). Here the status file's name is taken by a folder, which the
// shell cannot write into either. The render must still learn the encoder's end at once, finish
// or fail by its exit code, and leave nothing of its own behind but the video and the log.
TEST_F(RenderUnderWine, AnExitStatusThatCannotBeWrittenStillEndsTheRenderAtOnce) {
  const struct {
    const char* what;
    std::string command;
    RenderPhase phase;
    const char* messagePart;
  } rows[] = {
      {"the encoder succeeds", defaultEncoderCommand, RenderPhase::Done, "wrote replays/renders/run.mp4: 30 frames"},
      {"the encoder fails", rawInput("-c:v nosuchcodec \"{output}\""), RenderPhase::Failed,
       "the encoder exited with code 1 (Unknown encoder 'nosuchcodec')"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all("replays/renders");
    fs::create_directories("replays/renders/run.exit");
    render.settings = RenderSettings{};
    std::strncpy(render.settings.encoderCommand, row.command.c_str(), sizeof render.settings.encoderCommand - 1);
    render.finishLimitMs = 30000;  // far above the test's time: a render that waits for it fails
    renderSetEnabled(true);
    renderLevelEntered(true, 1.0f / 60.0f, "run");
    ASSERT_EQ(render.phase, RenderPhase::Armed) << renderMessage();
    ASSERT_TRUE(renderOpen(64, 32)) << renderMessage();
    for (int frame = 0; frame < 30; ++frame) {
      uint8_t* slot = renderKeepsFrame() ? renderFrameSlot() : nullptr;
      if (!slot) break;
      std::memset(slot, frame, 64 * 32 * 4);
      renderFramePublished();
    }
    renderClose();
    for (int i = 0; i < 3000 && render.writerRunning; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(render.writerRunning) << "the writer did not end";
    EXPECT_EQ(render.phase, row.phase) << renderMessage();
    EXPECT_NE(renderMessage().find(row.messagePart), std::string::npos) << renderMessage();
    EXPECT_FALSE(fs::exists("replays/renders/run.part.mp4"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator("replays/renders"))
      if (!entry.is_directory()) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected = row.phase == RenderPhase::Done
                                                  ? std::vector<std::string>{"run.log", "run.mp4"}
                                                  : std::vector<std::string>{"run.log"};
    EXPECT_EQ(left, expected);
  }
  fs::remove_all("replays/renders");
}

// A player's game folder and replay names hold letters of any script, not only those of the
// system's code page: the render's folder, files, encoder and log see them as they are.
TEST_F(RenderUnderWine, RendersIntoFoldersAndNamesOutsideTheCodePage) {
  const fs::path game = fs::path(u8"ラン Téléchargements") / fs::path(u8"Кириллица 🎮");
  fs::create_directories(game / "replays");  // the renders folder is the render's to make
  fs::current_path(game);
  const std::string replayName = "ラン é Ж 🎮";
  const struct {
    const char* what;
    std::string command;
    const char* messagePart;         // in the message afterwards
    std::vector<std::string> files;  // in the renders folder afterwards
  } rows[] = {
      {"the video is written", defaultEncoderCommand, ".mp4: 30 frames", {replayName + ".log", replayName + ".mp4"}},
      {"the encoder's reason is read from its log",
       rawInput("-c:v nosuchcodec \"{output}\""),
       "(Unknown encoder 'nosuchcodec')",
       {replayName + ".log"}},
      {"the encoder lies in such a folder too",
       "\"" DAVA_LINKED_ENCODER "\" -nostdin -y -loglevel error -f rawvideo -pix_fmt bgra -video_size {input_size} "
       "-framerate {rate} -i - \"{output}\"",
       ".mp4: 30 frames",
       {replayName + ".log", replayName + ".mp4"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all("replays/renders");
    render.settings = RenderSettings{};
    std::strncpy(render.settings.encoderCommand, row.command.c_str(), sizeof render.settings.encoderCommand - 1);
    render.finishLimitMs = 20000;
    renderSetEnabled(true);
    renderLevelEntered(true, 1.0f / 120.0f, replayName);
    ASSERT_EQ(render.phase, RenderPhase::Armed) << renderMessage();
    ASSERT_TRUE(renderOpen(64, 32)) << renderMessage();
    for (int frame = 0; frame < 60; ++frame) {
      if (!renderKeepsFrame()) continue;
      uint8_t* slot = renderFrameSlot();
      if (!slot) break;
      std::memset(slot, frame, 64 * 32 * 4);
      renderFramePublished();
    }
    renderClose();
    for (int i = 0; i < 3000 && render.writerRunning; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(render.writerRunning) << "the writer did not end";
    EXPECT_NE(renderMessage().find(row.messagePart), std::string::npos) << renderMessage();
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator("replays/renders")) {
      const std::u8string name = entry.path().filename().u8string();
      files.emplace_back(name.begin(), name.end());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, row.files);
    // A video under exactly its name is an MP4 file.
    std::ifstream video(fs::path(u8"replays/renders/ラン é Ж 🎮.mp4"), std::ios::binary);
    char head[8] = {};
    EXPECT_EQ(static_cast<bool>(video.read(head, sizeof head)), row.files.size() == 2);
    if (video) {
      EXPECT_EQ(std::string(head + 4, 4), "ftyp");
    }
  }
}

}  // namespace
