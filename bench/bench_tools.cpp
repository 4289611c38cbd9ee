// dava-replay: converting a replay of a million inputs to .gdr (MessagePack) and back to .qfr,
// against reading and writing the same files' bytes raw, alternately in every iteration. Prints
// both times and their ratio; goal: at most 5x the raw reads and writes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/median_reporter.h"
#include "replay/replay.h"
#include "replay/replay_codec.h"
#include "tools/file_io.h"
#include "tools/replay_document.h"

namespace {

constexpr int32_t inputCount = 1'000'000;

struct BenchFolder {
  std::filesystem::path path;
  BenchFolder() {
    char pattern[] = "/tmp/dava-bench-tools-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const char* name) const { return (path / name).string(); }
};

// Both players, presses and releases alternating, a few frames apart: a long two-player level.
std::vector<uint8_t> millionInputReplay() {
  Replay replay;
  replay.frameInterval = 1.0f / 240;
  replay.speed = 1;
  replay.inputs.reserve(inputCount);
  for (int32_t i = 0; i < inputCount; ++i) replay.inputs.push_back(makeInput(i * 3, i % 4 < 2, i % 2 == 0));
  return encodeFrameReplay(replay);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void rawCopy(const std::string& from, const std::string& to) {
  const std::vector<uint8_t> bytes = readWholeFile(from);
  writeWholeFile(to, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void ConvertMillionInputsToGdrAndBack(benchmark::State& state) {
  const BenchFolder folder;
  const std::string qfr = folder.file("level.qfr"), gdr = folder.file("level.gdr"), back = folder.file("back.qfr");
  const std::vector<uint8_t> original = millionInputReplay();
  writeWholeFile(qfr, std::string_view(reinterpret_cast<const char*>(original.data()), original.size()));
  convertReplayFile(qfr, gdr);

  double toGdr = 0, toQfr = 0, raw = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    convertReplayFile(qfr, gdr);
    const double first = secondsSince(start);
    start = std::chrono::steady_clock::now();
    convertReplayFile(gdr, back);
    const double second = secondsSince(start);
    // The same bytes without conversion: the .qfr and the .gdr each read whole and written whole,
    // through the same file functions the conversion uses.
    start = std::chrono::steady_clock::now();
    rawCopy(qfr, folder.file("raw.qfr"));
    rawCopy(gdr, folder.file("raw.gdr"));
    raw += secondsSince(start);
    toGdr += first;
    toQfr += second;
    state.SetIterationTime(first + second);
  }
  if (readWholeFile(back) != original) state.SkipWithError("the round trip changed the bytes");
  const double runs = static_cast<double>(state.iterations());
  state.counters["inputs"] = inputCount;
  state.counters["gdr_MB"] = static_cast<double>(std::filesystem::file_size(gdr)) / 1e6;
  state.counters["to_gdr_ms"] = toGdr / runs * 1e3;
  state.counters["to_qfr_ms"] = toQfr / runs * 1e3;
  state.counters["raw_ms"] = raw / runs * 1e3;
  state.counters["ratio"] = (toGdr + toQfr) / raw;
}
BENCHMARK(ConvertMillionInputsToGdrAndBack)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter, 5);
  reportFigure("convert 10^6 inputs to .gdr and back / raw reads and writes",
               medianCounter(reporter, "ConvertMillionInputsToGdrAndBack", "ratio"), "x", Goal::AtMost, 5);
  return 0;
}
