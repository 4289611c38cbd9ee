// Load and save of a frame replay file of 10^6 inputs, against reading and writing the same
// number of bytes raw in one call each. Goal: load/raw read and save/raw write at most 2x. Two
// raw reads: into a buffer made beforehand, and into a fresh buffer of the file's size as any
// reader needs; and the decoding alone, from bytes already in memory, which shows how much of a
// load is making the Replay's 16 bytes per Input. And what a save's listing of its folder for
// leftover temporary files adds in a folder of 1000 replays (goal: at most 1 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "core/bot_state.h"
#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "platform/os_files.h"
#include "replay/replay_codec.h"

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

// A small save into a folder of `state.range(0)` other replays: the save lists the folder's
// temporary files to remove those left behind.
void BM_SaveSmallInFolderOf(benchmark::State& state) {
  const std::string folder = "folder-" + std::to_string(state.range(0));
  std::filesystem::create_directory(folder);
  const uint8_t bytes[14] = {};
  for (int64_t i = 0; i < state.range(0); ++i)
    osReplaceFile((folder + "\\replay " + std::to_string(i) + ".qfr").c_str(), bytes, sizeof bytes);
  const std::string target = folder + "\\take.qfr";
  for (auto _ : state)
    if (!osReplaceFile(target.c_str(), bytes, sizeof bytes)) state.SkipWithError("save failed");
}

BENCHMARK(BM_SaveReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSmallInFolderOf)->Arg(2)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Files go to a fresh temporary folder; the replays folder is made there as in the game.
  char pattern[] = "/tmp/dava-bench-files-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(pattern);
  if (!ensureReplaysFolder()) return 1;
  makeReplay();

  MedianReporter reporter;
  runInterleaved(argc, argv, reporter, 5);
  auto ratio = [&](const char* slow, const char* raw) {
    const std::string figure = std::string(slow) + " / " + raw;
    reportFigure(figure.c_str(), medianNanoseconds(reporter, slow) / medianNanoseconds(reporter, raw), "x",
                 Goal::AtMost, 2);
  };
  ratio("BM_LoadReplay", "BM_RawRead");
  ratio("BM_LoadReplay", "BM_RawReadFreshBuffer");
  ratio("BM_SaveReplay", "BM_RawWrite");
  reportFigure("small save into a folder of 1000 replays, more than into a folder of 2",
               (medianNanoseconds(reporter, "BM_SaveSmallInFolderOf/1000") -
                medianNanoseconds(reporter, "BM_SaveSmallInFolderOf/2")) /
                   1e6,
               " ms", Goal::AtMost, 1);

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
  return 0;
}
