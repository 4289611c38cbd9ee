#pragma once
// Click track tests: each runs in its own temporary folder, makes a clickpack of short synthetic
// samples (each folder's samples hold their own constant value, so the track shows which folder
// played where), writes a replay and runs `dava-replay clicks` as a user would.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "replay/replay_codec.h"
#include "tests/support/temp_current_folder.h"
#include "tools/replay_tool.h"

struct ToolRun {
  int status;
  std::string out, err;
};

inline ToolRun runTool(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = runReplayTool(arguments, out, err);
  return {status, out.str(), err.str()};
}

struct Audio {
  int rate = 0, channels = 0;
  std::vector<float> samples;  // interleaved
  size_t frames() const { return channels ? samples.size() / channels : 0; }
  float left(int64_t frame) const { return samples.at(static_cast<size_t>(frame) * channels); }
  float right(int64_t frame) const { return samples.at(static_cast<size_t>(frame) * channels + 1); }
};

// Writes interleaved samples through libsndfile; `format` is a libsndfile format word.
inline void writeAudio(const std::string& path, const Audio& audio, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  SF_INFO info{};
  info.samplerate = audio.rate;
  info.channels = audio.channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  sf_writef_float(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames()));
  sf_close(file);
}

// A mono sample of `frames` frames all at `value`: its first frame marks its onset in the track.
inline void writeSample(const std::string& path, float value, int frames = 100, int rate = 48000) {
  writeAudio(path, {rate, 1, std::vector<float>(static_cast<size_t>(frames), value)});
}

inline Audio readAudio(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return {};
  }
  Audio audio{info.samplerate, info.channels, std::vector<float>(static_cast<size_t>(info.frames * info.channels))};
  sf_readf_float(file, audio.samples.data(), info.frames);
  sf_close(file);
  return audio;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::absolute(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct TestAction {
  int32_t frame;
  int player;  // 1 or 2
  bool down;
};

// A .qfr at `fps` (frame interval 1 / fps, speed 1).
inline void writeFrameReplay(const std::string& path, float fps, const std::vector<TestAction>& actions) {
  Replay replay;
  replay.frameInterval = 1.0f / fps;
  replay.speed = 1;
  for (const TestAction& action : actions)
    replay.inputs.push_back(makeInput(action.frame, action.down, action.player == 1));
  const std::vector<uint8_t> bytes = encodeFrameReplay(replay);
  writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

// A GDR replay as JSON at `fps`.
inline void writeGdrJson(const std::string& path, double fps, const std::vector<TestAction>& actions) {
  std::string text = "{\"framerate\": " + std::to_string(fps) + ", \"inputs\": [";
  for (size_t i = 0; i < actions.size(); ++i)
    text += std::string(i ? ", " : "") + "{\"frame\": " + std::to_string(actions[i].frame) +
            ", \"down\": " + (actions[i].down ? "true" : "false") +
            ", \"2p\": " + (actions[i].player == 2 ? "true" : "false") + "}";
  writeBytes(path, text + "]}");
}

// round(frame / fps * rate), half away from zero, in whole numbers: for whole frame rates.
inline int64_t expectedOnset(int64_t frame, int64_t fps, int64_t rate) {
  const int64_t twice = 2 * frame * rate;
  return twice >= 0 ? (twice + fps) / (2 * fps) : -((-twice + fps) / (2 * fps));
}

// The RGB pixels of a PNG written by the renderer (8-bit RGB, filter type 0 on every row).
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(uint32_t x, uint32_t y) const { return &rgb[3 * (size_t{y} * width + x)]; }
  std::vector<int> colour(uint32_t x, uint32_t y) const {
    const uint8_t* p = at(x, y);
    return {p[0], p[1], p[2]};
  }
};

inline Picture decodeRendererPng(const std::vector<uint8_t>& png) {
  Picture picture;
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) return picture;
  const auto word = [&](size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  std::vector<uint8_t> packed;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = word(at);
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    EXPECT_EQ(crc32(0, png.data() + at + 4, length + 4), word(at + 8 + length)) << type << " CRC";
    if (type == "IHDR") picture.width = word(at + 8), picture.height = word(at + 12);
    if (type == "IDAT") packed.insert(packed.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + length;
  }
  uLongf size = (3 * picture.width + 1) * picture.height;
  std::vector<uint8_t> raw(size);
  if (uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK || size != raw.size()) return {};
  for (uint32_t y = 0; y < picture.height; ++y) {
    EXPECT_EQ(raw[y * (3 * picture.width + 1)], 0) << "filter of row " << y;
    picture.rgb.insert(picture.rgb.end(), raw.begin() + y * (3 * picture.width + 1) + 1,
                       raw.begin() + (y + 1) * (3 * picture.width + 1));
  }
  return picture;
}

class ClicksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.enter("dava-clicks")); }
  void TearDown() override { folder_.leave(); }

  std::vector<std::string> filesIn(const std::string& folder = ".") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempCurrentFolder folder_;
};
