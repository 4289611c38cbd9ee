#pragma once
// Every test of the replay files runs in a fresh temporary current directory, with the bot, the
// engine, the overlay and the file seam's records back at their values at load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bot_state.h"
#include "core/frame_interval.h"
#include "core/status_line.h"
#include "host/engine_native.h"
#include "overlay/overlay_state.h"
#include "platform/os_files_native.h"
#include "tests/support/temp_current_folder.h"

using Bytes = std::vector<uint8_t>;

class InTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.enter("dava-files"));
    bot = BotState{};
    nativeEngine = NativeEngine{};
    frameIntervalState = FrameIntervalState{};
    nativeFiles = NativeFiles{};
    overlay = OverlayState{};
    statusLine = StatusLine{};
  }
  void TearDown() override {
    bot = BotState{};
    folder_.leave();
  }

 public:
  static void writeFile(const std::string& path, const Bytes& bytes) {
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool exists(const std::string& path) { return std::filesystem::exists(path); }
  // The names of everything in the replays folder, sorted.
  static std::vector<std::string> folderEntries() {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("replays", ignored))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static Bytes header(float frameInterval, float speed) {
    Bytes bytes(8);
    std::memcpy(bytes.data(), &frameInterval, 4);
    std::memcpy(bytes.data() + 4, &speed, 4);
    return bytes;
  }
  // A header and one record per (time bits, pressed byte, player byte).
  struct Record {
    uint32_t time;
    uint8_t pressed, player;
  };
  static Bytes replayBytes(float frameInterval, float speed, std::initializer_list<Record> records) {
    Bytes bytes = header(frameInterval, speed);
    for (const Record& record : records) {
      const size_t at = bytes.size();
      bytes.resize(at + 6);
      std::memcpy(bytes.data() + at, &record.time, 4);
      bytes[at + 4] = record.pressed;
      bytes[at + 5] = record.player;
    }
    return bytes;
  }

  // Makes the current Replay from the given values.
  static Replay& makeCurrent(const std::string& name, std::vector<Input> inputs, float frameInterval = 1.0f / 60.0f,
                             float speed = 1.0f) {
    bot.currentReplay = std::make_unique<Replay>();
    bot.currentReplay->name = name;
    bot.currentReplay->inputs = std::move(inputs);
    bot.currentReplay->frameInterval = frameInterval;
    bot.currentReplay->speed = speed;
    return *bot.currentReplay;
  }

 private:
  TempCurrentFolder folder_;
};
