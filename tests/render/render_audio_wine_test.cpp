// The video's audio under Wine with Debian's ffmpeg, as a player's render makes it: the level's
// song, a synthesised noise whose every stretch is unlike every other, is set as the game played
// it (a file, a position, a drawn frame); the finished video's audio is decoded and
// cross-correlated against the file to find where each stretch of the song landed. The click
// track comes from the dava-replay.exe the build makes, as the bot's from the one beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/os_child_process.h"
#include "render/encoder_command.h"
#include "render/level_song.h"
#include "render/render_session.h"
#include "replay/replay_codec.h"
#include "tests/support/temp_current_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int rate = 48000;           // the mix's, and what the video's audio is decoded to
constexpr int samplesPerFrame = 400;  // at 120 drawn frames per second
const float step120 = 1.0f / 120.0f;

// A mono 16-bit WAV file of these samples (full scale 1).
void writeWav(const fs::path& path, const std::vector<float>& samples, int sampleRate) {
  std::ofstream file(path, std::ios::binary);
  auto put32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  file.write("RIFF", 4);
  put32(36 + bytes);
  file.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<uint32_t>(sampleRate));
  put32(static_cast<uint32_t>(sampleRate * 2));
  put16(2);
  put16(16);
  file.write("data", 4);
  put32(bytes);
  for (const float s : samples) put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))));
}

// Noise of this peak, the same for the same seed.
std::vector<float> noise(size_t count, float peak, uint32_t seed) {
  std::vector<float> samples(count);
  for (float& s : samples) {
    seed = seed * 1664525u + 1013904223u;
    s = peak * (static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f);
  }
  return samples;
}

// Runs Debian's ffmpeg through the child process seam, as the render does; false on failure.
bool ffmpeg(const std::string& arguments) {
  OsChildLaunch launch;
  launch.name = "ffmpeg";
  launch.commandLine = "Z:/usr/bin/ffmpeg -nostdin -y -v error " + arguments;
  launch.logPath = "ffmpeg.log";
  launch.exitStatusPath = "ffmpeg.exit";
  std::string error;
  OsChildProcess* child = osStartChild(launch, error);
  if (!child) {
    ADD_FAILURE() << error;
    return false;
  }
  int code = -1;
  const bool finished = osFinishChild(child, 60000, code, error);
  osReleaseChild(child);
  std::remove("ffmpeg.exit");
  return finished && code == 0;
}

// A file's audio as mono samples at the mix's rate (full scale 1), or nothing when it has none.
std::string fileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<float> decodedAudio(const std::string& path) {
  if (!ffmpeg("-i \"" + path + "\" -map 0:a:0 -ac 1 -ar 48000 -f s16le decoded.raw")) return {};
  std::ifstream file("decoded.raw", std::ios::binary);
  std::vector<float> samples;
  int16_t s;
  while (file.read(reinterpret_cast<char*>(&s), 2)) samples.push_back(static_cast<float>(s) / 32768.0f);
  return samples;
}

double rms(const std::vector<float>& samples, double fromSeconds, double toSeconds) {
  const size_t from = static_cast<size_t>(fromSeconds * rate), to = static_cast<size_t>(toSeconds * rate);
  double sum = 0;
  for (size_t i = from; i < to && i < samples.size(); ++i) sum += samples[i] * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// Where a tenth of a second of the video's audio at `videoSeconds` lies in the song: the lag in
// samples (within 10 ms either way) at which it best matches the song at `songSeconds`, and how
// well (the normalised correlation there).
struct Match {
  int lag = 0;
  double correlation = 0;
};
Match matchSong(const std::vector<float>& video, const std::vector<float>& song, double videoSeconds,
                double songSeconds) {
  const long long v0 = std::llround(videoSeconds * rate), s0 = std::llround(songSeconds * rate);
  const int window = rate / 10, reach = rate / 100;
  Match best{0, -2};
  if (v0 + window > static_cast<long long>(video.size()) || s0 - reach < 0 ||
      s0 + reach + window > static_cast<long long>(song.size()))
    return best;
  for (int lag = -reach; lag <= reach; ++lag) {
    double product = 0, videoEnergy = 0, songEnergy = 0;
    for (int i = 0; i < window; ++i) {
      const double a = video[static_cast<size_t>(v0 + i)], b = song[static_cast<size_t>(s0 + lag + i)];
      product += a * b;
      videoEnergy += a * a;
      songEnergy += b * b;
    }
    const double correlation = product / std::sqrt(videoEnergy * songEnergy + 1e-30);
    if (correlation > best.correlation) best = {lag, correlation};
  }
  return best;
}

// What a render is given: its settings, and the game's music during the level.
struct SongEvent {
  int atDrawnFrame;
  bool move;  // a move of the playing music, else a start
  double seconds;
};
struct AudioRender {
  int from = 0, to = 0;
  std::string songPath = "song.wav";
  std::vector<SongEvent> song;
  bool clickpack = false;
  std::string packName = "pack";
  bool noSong = false;
  int songVolume = 100, clicksVolume = 100;
  float fadeOut = 0;
  int drawnFrames = 240;  // 2 s of the level at 120 fps, a 60 fps video
  std::string toolFolder = DAVA_TOOL_FOLDER;
  bool succeeds = true;
};

class RenderAudioUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.enter("dava-render-audio"));
    // 8 s of song at 44.1 kHz, which the mix resamples; the reference is ffmpeg's resampling of it.
    writeWav("song.wav", noise(8 * 44100, 0.2f, 7), 44100);
    ASSERT_TRUE(ffmpeg("-i song.wav -ar 48000 -f s16le song48.raw"));
    std::ifstream file("song48.raw", std::ios::binary);
    int16_t s;
    while (file.read(reinterpret_cast<char*>(&s), 2)) song_.push_back(static_cast<float>(s) / 32768.0f);
    // A click: 3 ms of a 0.8 square wave at 3 kHz; a silent release.
    std::vector<float> click(144);
    for (size_t i = 0; i < click.size(); ++i) click[i] = (i / 8) % 2 ? -0.8f : 0.8f;
    fs::create_directories("pack/clicks");
    fs::create_directories("pack/releases");
    writeWav("pack/clicks/press.wav", click, rate);
    writeWav("pack/releases/release.wav", std::vector<float>(48, 0.0f), rate);
  }
  void TearDown() override { folder_.leave(); }

  // Renders 64x32 frames of a 120 fps level into a 60 fps video with the default commands; the
  // outcome, and the video's audio.
  std::vector<float> run(const AudioRender& r) {
    render.settings = RenderSettings{};
    std::strncpy(render.settings.encoderCommand, defaultEncoderCommand, sizeof render.settings.encoderCommand - 1);
    std::strncpy(render.settings.muxCommand, defaultMuxCommand, sizeof render.settings.muxCommand - 1);
    render.settings.fromFrame = r.from;
    render.settings.toFrame = r.to;
    render.settings.noSong = r.noSong;
    render.settings.songVolume = r.songVolume;
    render.settings.clicksVolume = r.clicksVolume;
    render.settings.fadeOutSeconds = r.fadeOut;
    std::strncpy(render.settings.clickpack, r.clickpack ? r.packName.c_str() : "",
                 sizeof render.settings.clickpack - 1);
    render.toolFolder = r.toolFolder;
    render.finishLimitMs = 30000;
    renderSetEnabled(true);
    renderLevelEntered(true, step120, "run");
    if (render.phase != RenderPhase::Armed) return {};  // refused at the level's entry
    EXPECT_TRUE(renderOpen(64, 32)) << renderMessage();
    for (int i = 0; i < r.drawnFrames && !render.endAfterFrame; ++i) {
      for (const SongEvent& event : r.song)
        if (event.atDrawnFrame == i)
          event.move ? renderMusicMoved(event.seconds) : renderMusicStarted(r.songPath, event.seconds);
      if (!renderKeepsFrame()) continue;
      uint8_t* slot = renderFrameSlot();
      if (!slot) break;
      std::memset(slot, i & 0xFF, 64 * 32 * 4);
      renderFramePublished();
    }
    renderInputsPlayed(inputs_.data(), inputs_.size());
    if (!render.endAfterFrame) renderLevelFinished();
    renderClose();
    for (int i = 0; i < 6000 && render.writerRunning; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(render.writerRunning) << "the writer did not end";
    EXPECT_EQ(render.phase, r.succeeds ? RenderPhase::Done : RenderPhase::Failed) << renderMessage();
    return r.succeeds ? decodedAudio("replays/renders/run.mp4") : std::vector<float>();
  }

  std::vector<float> song_;  // song.wav at 48 kHz
  const std::vector<Input> inputs_ = {makeInput(20, true, true), makeInput(22, false, true), makeInput(200, true, true),
                                      makeInput(202, false, true)};

 private:
  TempCurrentFolder folder_;
};

// The first sample louder than `level` at or after `fromSeconds`, in seconds; -1 when none.
double onsetAfter(const std::vector<float>& samples, double fromSeconds, float level) {
  for (size_t i = static_cast<size_t>(fromSeconds * rate); i < samples.size(); ++i)
    if (std::fabs(samples[i]) > level) return static_cast<double>(i) / rate;
  return -1;
}

TEST_F(RenderAudioUnderWine, TheSongLandsWhereTheGamePlayedItWithinAMillisecond) {
  const fs::path odd = fs::absolute(fs::path(u8"ソング Ж é") / fs::path(u8"song 🎵.wav"));
  fs::create_directories(odd.parent_path());
  fs::copy_file("song.wav", odd);
  const std::u8string oddName = odd.u8string();
  const struct {
    const char* name;
    AudioRender render;
    double silentUntil;                             // the video is quiet before this (where the song has not begun)
    std::vector<std::pair<double, double>> checks;  // video time, song time that plays there
  } rows[] = {
      {"from an offset at a later frame", {0, 0, "song.wav", {{30, false, 3.25}}}, 0.25, {{0.3, 3.3}, {1.2, 4.2}}},
      {"by a path of any letters from the game's folder",
       {0, 0, std::string(oddName.begin(), oddName.end()), {{30, false, 3.25}}},
       0.25,
       {{0.3, 3.3}, {1.2, 4.2}}},
      {"in a part of the level after the start",
       {60, 0, "song.wav", {{30, false, 3.25}}},
       0,
       {{0.05, 3.55}, {0.6, 4.1}}},
      {"moved while it plays", {0, 0, "song.wav", {{0, false, 1.0}, {120, true, 6.0}}}, 0, {{0.3, 1.3}, {1.3, 6.3}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<float> audio = run(row.render);
    ASSERT_FALSE(audio.empty()) << renderMessage();
    EXPECT_NE(renderMessage().find(", with the song "), std::string::npos) << renderMessage();
    if (row.silentUntil > 0) {
      EXPECT_LT(rms(audio, 0.0, row.silentUntil - 0.002), 0.002);
    }
    for (const auto& [videoSeconds, songSeconds] : row.checks) {
      const Match match = matchSong(audio, song_, videoSeconds, songSeconds);
      EXPECT_GT(match.correlation, 0.8) << "at " << videoSeconds << " s";
      EXPECT_LE(std::abs(match.lag), rate / 1000) << "at " << videoSeconds << " s: " << match.lag << " samples off";
    }
  }
}

// The clicks keep their places on the level's frames with the song under them, and a part of the
// level cuts them with the video: an input of level frame f sounds at (f - From) / 120 s.
TEST_F(RenderAudioUnderWine, TheClicksStayOnTheirFramesUnderTheSongAndInAPart) {
  for (const int from : {0, 60}) {
    SCOPED_TRACE(from);
    AudioRender r;
    r.from = from;
    r.clickpack = true;
    r.song = {{0, false, 0.5}};
    r.songVolume = 20;  // under the clicks' threshold below
    const std::vector<float> audio = run(r);
    const double first = onsetAfter(audio, 0.0, 0.5);
    const double click200 = (200.0 - from) / 120.0;
    if (from == 0) {
      EXPECT_NEAR(first, 20.0 / 120.0, 0.001);
      EXPECT_NEAR(onsetAfter(audio, first + 0.01, 0.5), click200, 0.001);
    } else {
      EXPECT_NEAR(first, click200, 0.001);  // the click of frame 20 lies before the part
    }
    const Match match = matchSong(audio, song_, 0.5, 0.5 + 0.5 + from / 120.0);
    EXPECT_GT(match.correlation, 0.8);
    EXPECT_LE(std::abs(match.lag), rate / 1000);
  }
}

// Each option changes what it should, and nothing else.
TEST_F(RenderAudioUnderWine, VolumesFadeAndNoSongChangeWhatTheyShould) {
  // The song starts at frame 60 (0.5 s), after the first click (frame 20), which sounds alone.
  auto withSong = [](void (*change)(AudioRender&)) {
    AudioRender r;
    r.clickpack = true;
    r.song = {{60, false, 1.0}};
    change(r);
    return r;
  };
  const std::vector<float> reference = run(withSong([](AudioRender&) {}));
  const double songLevel = rms(reference, 0.6, 1.5);
  ASSERT_GT(songLevel, 0.05);
  const double click = 20.0 / 120.0;
  ASSERT_NEAR(onsetAfter(reference, 0.0, 0.5), click, 0.001);
  auto peakNear = [](const std::vector<float>& audio, double seconds) {
    float peak = 0;
    for (size_t i = static_cast<size_t>(seconds * rate); i < static_cast<size_t>((seconds + 0.004) * rate); ++i)
      peak = std::max(peak, std::fabs(audio[i]));
    return peak;
  };
  const float clickPeak = peakNear(reference, click);
  const struct {
    const char* name;
    AudioRender render;
    double songRatio;   // of the song's level in the middle
    double clickRatio;  // of the first click's peak
    double endRatio;    // of the song's level in the video's last tenth of a second
  } rows[] = {
      {"the song at half volume", withSong([](AudioRender& r) { r.songVolume = 50; }), 0.5, 1.0, 0.5},
      {"the clicks at half volume", withSong([](AudioRender& r) { r.clicksVolume = 50; }), 1.0, 0.5, 1.0},
      // A linear fade over the last 0.5 s: its last tenth from 0.2 down to 0, 0.2 / sqrt(3) as RMS.
      {"a fade-out of half a second", withSong([](AudioRender& r) { r.fadeOut = 0.5f; }), 1.0, 1.0, 0.115},
      {"no song", withSong([](AudioRender& r) { r.noSong = true; }), 0.0, 1.0, 0.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<float> audio = run(row.render);
    ASSERT_GT(audio.size(), static_cast<size_t>(2 * rate - 1024)) << renderMessage();
    EXPECT_NEAR(rms(audio, 0.6, 1.4) / songLevel, row.songRatio, 0.05);
    EXPECT_NEAR(peakNear(audio, click) / clickPeak, row.clickRatio, 0.05);
    EXPECT_NEAR(rms(audio, 1.9, 2.0) / songLevel, row.endRatio, 0.05);
  }
}

// A song file the encoder cannot read leaves the clicks alone in the video, and the outcome says
// why; a song heard with no clickpack is the video's only audio.
TEST_F(RenderAudioUnderWine, ASongTheEncoderCannotReadLeavesTheClicksAlone) {
  { std::ofstream("song.mp3") << "no sound at all"; }
  AudioRender r;
  r.clickpack = true;
  r.songPath = "song.mp3";
  r.song = {{0, false, 0.0}};
  const std::vector<float> audio = run(r);
  const std::string message = renderMessage();
  EXPECT_NE(message.find(", with the click track replays/renders/run.wav, without the song: the mux command could not "
                         "use song.mp3: the mux command exited with code 1 ("),
            std::string::npos)
      << message;
  EXPECT_NEAR(onsetAfter(audio, 0.0, 0.5), 20.0 / 120.0, 0.001);
  EXPECT_LT(rms(audio, 0.5, 1.5), 0.001);

  AudioRender songOnly;
  songOnly.song = {{0, false, 2.0}};
  const std::vector<float> songAudio = run(songOnly);
  EXPECT_NE(renderMessage().find(", with the song song.wav"), std::string::npos) << renderMessage();
  EXPECT_EQ(renderMessage().find("click track"), std::string::npos) << renderMessage();
  const Match match = matchSong(songAudio, song_, 1.0, 3.0);
  EXPECT_GT(match.correlation, 0.8);
  EXPECT_LE(std::abs(match.lag), rate / 1000);
}

// The click track comes from dava-replay.exe beside the bot, in a folder of any name: the same
// bytes as the tool makes of the same inputs run by hand, and again in a later render. Without
// the tool, or when it fails, the render says why and leaves nothing behind.
TEST_F(RenderAudioUnderWine, TheClickTrackComesFromTheToolBesideTheBot) {
  const fs::path toolFolder = fs::absolute(fs::path(u8"ツール Ж é 🎬"));
  fs::create_directories(toolFolder);
  const std::string built = std::string(DAVA_TOOL_FOLDER) + "dava-replay.exe";
  fs::copy_file(fs::path(built.substr(2)), toolFolder / "dava-replay.exe");  // past the drive "Z:"
  const std::u8string folder = (toolFolder / "").u8string();
  AudioRender r;
  r.clickpack = true;
  r.toolFolder = std::string(folder.begin(), folder.end());
  std::string tracks[2], videos[2];
  for (int i = 0; i < 2; ++i) {
    run(r);
    tracks[i] = fileBytes("replays/renders/run.wav");
    videos[i] = fileBytes("replays/renders/run.mp4");
    EXPECT_FALSE(fs::exists("replays/renders/run.part-inputs.qfr"));
  }
  EXPECT_EQ(tracks[0], tracks[1]);
  EXPECT_EQ(videos[0], videos[1]);

  Replay played;
  played.frameInterval = step120;
  played.speed = 1;
  played.inputs = inputs_;
  const std::vector<uint8_t> replay = encodeFrameReplay(played);
  std::ofstream("played.qfr", std::ios::binary)
      .write(reinterpret_cast<const char*>(replay.data()), static_cast<std::streamsize>(replay.size()));
  OsChildLaunch launch;
  launch.name = "dava-replay";
  launch.commandLine = "\"" + built + "\" clicks played.qfr pack tool.wav -q";
  launch.logPath = "tool.log";
  launch.exitStatusPath = "tool.exit";
  std::string error;
  OsChildProcess* tool = osStartChild(launch, error);
  ASSERT_NE(tool, nullptr) << error;
  int code = -1;
  EXPECT_TRUE(osFinishChild(tool, 60000, code, error)) << error;
  osReleaseChild(tool);
  EXPECT_EQ(code, 0) << fileBytes("tool.log");
  EXPECT_EQ(fileBytes("tool.wav"), tracks[0]);

  const struct {
    const char* name;
    std::string toolFolder;
    const char* pack;  // the clickpack folder
    const char* messagePart;
  } failures[] = {
      {"no tool beside the bot", "Z:/no tool/", "pack",
       "failed: the click track is made by dava-replay.exe, which is not beside the bot: no file Z:/no "
       "tool/dava-replay.exe"},
      {"the tool fails", r.toolFolder, "bad pack",
       "failed: no click track: dava-replay clicks exited with code 1 (dava-replay: error: bad pack"},
  };
  fs::create_directories("bad pack/clicks");
  { std::ofstream("bad pack/clicks/press.wav") << "not a sound"; }
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    { std::ofstream("replays/renders/run.mp4") << "earlier video"; }
    AudioRender failing = r;
    failing.toolFolder = f.toolFolder;
    failing.packName = f.pack;
    failing.succeeds = false;
    run(failing);
    EXPECT_NE(renderMessage().find(f.messagePart), std::string::npos) << renderMessage();
    EXPECT_EQ(fileBytes("replays/renders/run.mp4"), "earlier video");
    for (const char* gone :
         {"replays/renders/run.part.mp4", "replays/renders/run.part-audio.mp4", "replays/renders/run.part-inputs.qfr"})
      EXPECT_FALSE(fs::exists(gone)) << gone;
  }
}

}  // namespace
