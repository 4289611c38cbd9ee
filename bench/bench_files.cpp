// Load and save of a frame replay file of 10^6 inputs, against reading and writing the same
// number of bytes raw in one call each. Prints load/raw-read and save/raw-write ratios (goal:
// at most 2x). Two raw reads: into a buffer made beforehand, and into a fresh buffer of the
// file's size as any reader needs; and the decoding alone, from bytes already in memory, which
// shows how much of a load is making the Replay's 16 bytes per Input.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/bot_state.h"
#include "replay/replay_codec.h"
#include "core/replay_operations.h"
#include "files/replay_files.h"

namespace {

constexpr size_t inputCount = 1000000;
constexpr size_t fileSize = 8 + 6 * inputCount;
const char* const replayPath = "replays/bench.qfr";
const char* const rawPath = "replays/raw.bin";

void makeReplay() {
  bot.currentReplay = std::make_unique<Replay>();
  Replay& replay = *bot.currentReplay;
  replay.name = "bench";
  replay.frameInterval = 1.0f / 240.0f;
  replay.speed = 1.0f;
  replay.inputs.reserve(inputCount);
  for (size_t i = 0; i < inputCount; ++i)
    replay.inputs.push_back(makeInput(static_cast<int32_t>(i / 2), i % 2 == 0, i % 3 == 0));
}

void BM_SaveReplay(benchmark::State& state) {
  for (auto _ : state) saveReplay();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void BM_RawWrite(benchmark::State& state) {
  const std::vector<uint8_t> bytes(fileSize, 0x31);
  for (auto _ : state) {
    const int fd = open(rawPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("raw write failed");
    }
    close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void BM_LoadReplay(benchmark::State& state) {
  saveReplay();
  for (auto _ : state) {
    auto replay = loadFrameReplay("bench");
    if (!replay || replay->inputs.size() != inputCount) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(replay);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void BM_RawRead(benchmark::State& state) {
  saveReplay();
  std::vector<uint8_t> bytes(fileSize);
  for (auto _ : state) {
    const int fd = open(replayPath, O_RDONLY);
    if (fd < 0 || read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("raw read failed");
    }
    close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void BM_RawReadFreshBuffer(benchmark::State& state) {
  saveReplay();
  for (auto _ : state) {
    std::vector<uint8_t> bytes(fileSize);
    const int fd = open(replayPath, O_RDONLY);
    if (fd < 0 || read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("raw read failed");
    }
    close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void BM_DecodeInMemory(benchmark::State& state) {
  const std::vector<uint8_t> bytes = encodeFrameReplay(*bot.currentReplay);
  for (auto _ : state) {
    auto replay = decodeFrameReplay(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(replay);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

BENCHMARK(BM_SaveReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeInMemory)->Unit(benchmark::kMillisecond);

// Keeps the mean time per iteration of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Files go to a fresh temporary folder; the replays folder is made there as in the game.
  char pattern[] = "/tmp/dava-bench-files-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(pattern);
  if (!ensureReplaysFolder()) return 1;
  makeReplay();

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* slow, const char* raw) {
    const auto a = reporter.seconds.find(slow), b = reporter.seconds.find(raw);
    if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) return;
    std::printf("%s / %s = %.2fx (goal: at most 2x)\n", slow, raw, a->second / b->second);
  };
  ratio("BM_LoadReplay", "BM_RawRead");
  ratio("BM_LoadReplay", "BM_RawReadFreshBuffer");
  ratio("BM_SaveReplay", "BM_RawWrite");

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
  return 0;
}
