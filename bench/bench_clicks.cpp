// Click track rendering: a two-player replay of 100,000 presses and releases at 240 fps with a
// clickpack of several samples per kind and a noise loop, rendered to a 16-bit WAV and to FLAC,
// against the track's own length. Goal, for each: at least 500 times faster than real time. The
// mixing runs on one thread, the file is written on another and FLAC is encoded on two more.
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "clicks/click_track.h"

namespace {

constexpr int32_t actionCount = 100'000;
constexpr double goal = 500;

struct BenchFolder {
  std::filesystem::path path;
  BenchFolder() {
    char pattern[] = "/tmp/dava-bench-clicks-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// A decaying tone of `frames` frames at 44.1 kHz, so that every sample is resampled to 48 kHz.
void writeTone(const std::string& path, double hertz, int frames) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::vector<float> samples(static_cast<size_t>(frames));
  for (int n = 0; n < frames; ++n)
    samples[n] = static_cast<float>(0.6 * std::exp(-n / 900.0) * std::sin(n * hertz / 44100 * 6.2832));
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
}

void writePack(const BenchFolder& folder) {
  int tone = 0;
  for (const char* player : {"player1", "player2"})
    for (const char* kind : {"clicks", "releases", "softclicks", "softreleases", "hardclicks", "microclicks"})
      for (int i = 0; i < 4; ++i, ++tone)
        writeTone(folder.file(std::string("pack/") + player + "/" + kind + "/" + std::to_string(i) + ".wav"),
                  800 + 37 * tone, 3000 + 300 * i);
  writeTone(folder.file("pack/noise.wav"), 5000, 44100);
}

// Presses and releases by turns, 2 to 12 frames apart, player two now and then: some 48 minutes.
std::vector<ClickAction> longReplay() {
  std::vector<ClickAction> actions;
  uint32_t state = 12345;
  int32_t frame = 0;
  for (int32_t i = 0; i < actionCount; ++i) {
    state = state * 1664525u + 1013904223u;
    frame += 2 + static_cast<int32_t>(state >> 28) % 11;
    actions.push_back({frame, static_cast<uint8_t>(i % 8 >= 6 ? 1 : 0), i % 2 == 0});
  }
  return actions;
}

// Argument 0: a 16-bit WAV; 1: FLAC.
void BM_RenderClickTrack(benchmark::State& state) {
  const std::string out = state.range(0) == 0 ? "out.wav" : "out.flac";
  const BenchFolder folder;
  writePack(folder);
  const std::vector<ClickAction> actions = longReplay();
  ClickTrackOptions options;
  options.pitchVariation = 0.03;
  options.pan = 0.3;
  ClickTrackSummary summary;
  std::string error;
  for (auto _ : state) {
    if (!renderClickTrack(actions, 240, folder.file("pack"), folder.file(out), options, summary, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["track_s"] = static_cast<double>(summary.frames) / summary.sampleRate;
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(folder.file(out))) / 1e6;
}
BENCHMARK(BM_RenderClickTrack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter, 5);
  const struct {
    const char* name;
    const char* figure;
  } outputs[] = {
      {"BM_RenderClickTrack/0", "click track of 10^5 actions as a 16-bit WAV: its length / the time to render it"},
      {"BM_RenderClickTrack/1", "click track of 10^5 actions as FLAC: its length / the time to render it"}};
  for (const auto& output : outputs) {
    const double seconds = medianNanoseconds(reporter, output.name) / 1e9;
    const double trackSeconds = medianCounter(reporter, output.name, "track_s");
    reportFigure(output.figure, trackSeconds / seconds, "x real time", Goal::AtLeast, goal);
  }
  return 0;
}
