// dava-replay's conversions, against raw reads and writes of the same bytes.
//   Time: every conversion between .qfr, .gdr.json, .gdr and .gdr2 of a replay of 10^6 inputs,
//   done the way the command does it (read the file, decode, encode, write through a temporary
//   file), against reading the input file and writing the output file's bytes through the same
//   file functions. Goal: at most 5x.
//   Memory: the same conversions run by the built program, its peak resident memory over that
//   of a run that converts nothing. Goal: at most twice the larger file plus 16 bytes per input.
//   10^7 inputs: .qfr to each GDR form and back, by the built program, native and (when scripts/bench
//   hands it over) the Windows build under Wine: exit status, time, memory against the same goal.
//   Edits: merge, splice, cut, shift (everyone, one player), retime, dump --text and from-text on
//   10^6 inputs in each format, run as the command line runs them, against reading the input
//   files and writing the output's bytes through the same file functions. Goal: at most 3x.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "replay/replay.h"
#include "replay/replay_codec.h"
#include "tools/file_io.h"
#include "tools/replay_document.h"
#include "tools/replay_tool.h"

extern char** environ;

namespace {

constexpr const char* formats[] = {"qfr", "gdr.json", "gdr", "gdr2"};
constexpr const char* editFormats[] = {"qfr", "dava", "gdr.json", "gdr", "gdr2"};
// "same-format": a conversion into the file's own format, what every edit reads and writes, as a
// reference for the edits' figures.
constexpr const char* edits[] = {"merge",  "splice",    "cut",       "shift",      "shift-player",
                                 "retime", "dump-text", "from-text", "same-format"};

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
  std::string file(const std::string& name) const { return (path / name).string(); }
};

BenchFolder* folder;

// Both players, presses and releases alternating, a few frames apart: a long two-player level.
// `offset` moves every input; a position replay has each input's x at 1.5 a frame.
void writeReplay(const std::string& path, int32_t count, int32_t offset = 0, bool positions = false) {
  Replay replay;
  replay.frameInterval = 1.0f / 240;
  replay.speed = 1;
  replay.inputs.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) replay.inputs.push_back(makeInput(offset + i * 3, i % 4 < 2, i % 2 == 0));
  std::vector<uint8_t> bytes = encodeFrameReplay(replay);
  if (positions)
    for (size_t i = 0; i < replay.inputs.size(); ++i) {
      const float x = static_cast<float>(replay.inputs[i].frame) * 1.5f;
      std::memcpy(bytes.data() + 8 + 6 * i, &x, 4);
    }
  writeWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Convert(benchmark::State& state, const std::string& from, const std::string& to) {
  const std::string in = folder->file("million." + from), out = folder->file("out." + to);
  const std::string rawOut = folder->file("raw." + to);
  convertReplayFile(in, out);
  const std::vector<uint8_t> outBytes = readWholeFile(out);
  const std::string_view outView(reinterpret_cast<const char*>(outBytes.data()), outBytes.size());
  double convert = 0, raw = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    convertReplayFile(in, out);
    const double once = secondsSince(start);
    start = std::chrono::steady_clock::now();
    const std::vector<uint8_t> inBytes = readWholeFile(in);
    writeWholeFile(rawOut, outView);
    benchmark::DoNotOptimize(inBytes.data());
    raw += secondsSince(start);
    convert += once;
    state.SetIterationTime(once);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["raw_ms"] = raw / runs * 1e3;
  state.counters["ratio"] = convert / raw;
}

// An edit's command line on the files of one format (10^6 inputs, frames 0 to 3 x 10^6), the
// files it reads, and the file it writes.
struct EditRun {
  std::vector<std::string> arguments;
  std::vector<std::string> inputs;
  std::string output;
};
EditRun editRun(const std::string& edit, const std::string& format) {
  const std::string in = folder->file("million." + format), second = folder->file("second." + format);
  const std::string out = folder->file("edited." + format), text = folder->file("million." + format + ".txt");
  const bool positions = format == "dava";
  // Splice and cut in the middle: in a position replay, at the x of that frame.
  const std::string middle = positions ? "2250000" : "1500000", quarter = positions ? "1125000" : "750000";
  if (edit == "merge") return {{"merge", in, second, out}, {in, second}, out};
  if (edit == "splice") return {{"splice", in, second, out, "--at", middle}, {in, second}, out};
  if (edit == "cut") return {{"cut", in, out, "--from", quarter, "--to", middle}, {in}, out};
  if (edit == "shift") return {{"shift", in, out, "--by", "7"}, {in}, out};
  if (edit == "shift-player") return {{"shift", in, out, "--by", "7", "--player", "2"}, {in}, out};
  if (edit == "retime") return {{"retime", in, out, "--fps", "120"}, {in}, out};
  if (edit == "dump-text") return {{"dump", "--text", in, "-o", text}, {in}, text};
  if (edit == "same-format") return {{"convert", in, out}, {in}, out};
  return {{"from-text", text, out}, {text}, out};
}

void Edit(benchmark::State& state, const std::string& edit, const std::string& format) {
  const EditRun run = editRun(edit, format);
  const std::string rawOut = folder->file("raw-edited");
  const auto command = [&] {
    std::ostringstream out, err;
    if (runReplayTool(run.arguments, out, err) != 0) state.SkipWithError(err.str().c_str());
  };
  command();
  const std::vector<uint8_t> outBytes = readWholeFile(run.output);
  const std::string_view outView(reinterpret_cast<const char*>(outBytes.data()), outBytes.size());
  double edited = 0, raw = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    command();
    const double once = secondsSince(start);
    start = std::chrono::steady_clock::now();
    for (const std::string& input : run.inputs) {
      const std::vector<uint8_t> inBytes = readWholeFile(input);
      benchmark::DoNotOptimize(inBytes.data());
    }
    writeWholeFile(rawOut, outView);
    raw += secondsSince(start);
    edited += once;
    state.SetIterationTime(once);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["raw_ms"] = raw / runs * 1e3;
  state.counters["ratio"] = edited / raw;
}

void writeEditFiles(int32_t count) {
  writeReplay(folder->file("million.dava"), count, 0, true);
  writeReplay(folder->file("second.qfr"), count, 1);
  writeReplay(folder->file("second.dava"), count, 1, true);
  for (const char* format : formats)
    if (std::string(format) != "qfr")
      convertReplayFile(folder->file("second.qfr"), folder->file(std::string("second.") + format));
  for (const char* format : editFormats) {
    std::ostringstream out, err;
    const std::string in = folder->file(std::string("million.") + format);
    runReplayTool({"dump", "--text", in, "-o", in + ".txt"}, out, err);
  }
}

void printEditTimes(const MedianReporter& reporter) {
  for (const char* edit : edits)
    for (const char* format : editFormats) {
      const std::string name = std::string("Edit/") + edit + "/" + format;
      const double ratio = medianCounter(reporter, name, "ratio");
      if (std::string(edit) == "same-format") {
        std::printf("for comparison, convert 10^6 inputs .%s -> .%s / raw I/O: %.3gx (no goal)\n", format, format,
                    ratio);
        continue;
      }
      const std::string figure = std::string(edit) + " 10^6 inputs ." + format + " / raw I/O";
      reportFigure(figure.c_str(), ratio, "x", Goal::AtMost, 3);
    }
}

// The built program, run on `arguments`: its exit status, wall time and peak memory.
struct ProgramRun {
  int status = -1;
  double seconds = 0;
  long peakKilobytes = 0;
};

// Spawns the program and waits for it. The peak memory that the system reports for a child
// counts the memory of the process it was spawned from, so a fresh copy of this benchmark, still
// small, does the spawning and reports it (see main).
ProgramRun spawnAndWait(char** argv) {
  ProgramRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = secondsSince(start);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

// How the program is started: the native build, or the Windows build through a Wine launcher.
using Program = std::vector<std::string>;
const Program nativeProgram{DAVA_REPLAY_PROGRAM};

ProgramRun runProgram(const std::vector<std::string>& arguments, const Program& program = nativeProgram) {
  const std::string report = folder->file("peak.txt");
  std::vector<std::string> words{"/proc/self/exe", "--peak-of", report};
  words.insert(words.end(), program.begin(), program.end());
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ProgramRun run;
  if (spawnAndWait(argv.data()).status != 0) return run;
  std::FILE* file = std::fopen(report.c_str(), "r");
  if (!file) return run;
  if (std::fscanf(file, "%d %lf %ld", &run.status, &run.seconds, &run.peakKilobytes) != 3) run.status = -1;
  std::fclose(file);
  return run;
}

double megabytes(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

void printMemory(int32_t count) {
  const long idle = runProgram({"--version"}).peakKilobytes;
  std::printf("Peak memory of dava-replay convert, %d inputs, over its %ld KB converting nothing;\n", count, idle);
  std::printf("each goal: 2 x the larger file + 16 bytes per input\n");
  for (const char* from : formats)
    for (const char* to : formats) {
      if (std::string(from) == to) continue;
      const std::string in = folder->file(std::string("million.") + from), out = folder->file(std::string("mem.") + to);
      const ProgramRun run = runProgram({"convert", in, out});
      const uint64_t larger = std::max(std::filesystem::file_size(in), std::filesystem::file_size(out));
      const double used = run.status == 0 ? static_cast<double>(run.peakKilobytes - idle) * 1024 : std::nan("");
      const double goal = 2.0 * static_cast<double>(larger) + 16.0 * count;
      const std::string figure = std::string("memory of convert ") + from + " -> " + to;
      reportFigure(figure.c_str(), used / 1e6, " MB", Goal::AtMost, std::round(goal / 1e5) / 10);
    }
}

void printTimes(const MedianReporter& reporter) {
  for (const char* from : formats)
    for (const char* to : formats) {
      if (std::string(from) == to) continue;
      const std::string name = std::string("Convert/") + from + "/" + to;
      const std::string figure = std::string("convert 10^6 inputs ") + from + " -> " + to + " / raw I/O";
      reportFigure(figure.c_str(), medianCounter(reporter, name, "ratio"), "x", Goal::AtMost, 5);
    }
}

// Every conversion of 10^7 inputs there and back, by the program of one build: it must finish
// with the same inputs, within the memory goal (its peak, all of it, against 2 x the larger file
// + 16 bytes per input).
void printTenMillion(const char* build, const Program& program) {
  constexpr int32_t count = 10'000'000;
  const std::string qfr = folder->file("ten.qfr");
  if (!std::filesystem::exists(qfr)) writeReplay(qfr, count);
  std::printf("10^7 inputs, by the %s build of the program (exit status, time, peak memory):\n", build);
  for (const char* format : {"gdr.json", "gdr", "gdr2"}) {
    const std::string there = folder->file(std::string("ten.") + format), back = folder->file("back.qfr");
    for (const auto& [in, out] : {std::pair{qfr, there}, std::pair{there, back}}) {
      const ProgramRun run = runProgram({"convert", in, out}, program);
      const std::string from = std::filesystem::path(in).filename().string();
      const std::string to = std::filesystem::path(out).filename().string();
      std::printf("  %-12s -> %-12s exit %d, %6.2f s, output %7.1f MB\n", from.c_str(), to.c_str(), run.status,
                  run.seconds, run.status == 0 ? megabytes(std::filesystem::file_size(out)) : 0.0);
      const double larger =
          run.status == 0
              ? static_cast<double>(std::max(std::filesystem::file_size(in), std::filesystem::file_size(out)))
              : 0.0;
      const std::string figure = std::string("  peak memory of ") + build + " convert " + from + " -> " + to;
      reportFigure(figure.c_str(), run.status == 0 ? static_cast<double>(run.peakKilobytes) * 1024 / 1e6 : std::nan(""),
                   " MB", Goal::AtMost, std::round((2 * larger + 16.0 * count) / 1e5) / 10);
    }
    const bool same = std::filesystem::exists(back) && readWholeFile(back) == readWholeFile(qfr);
    const std::string figure =
        std::string("10^7 inputs .qfr -> .") + format + " -> .qfr by the " + build + " build, inputs changed";
    reportFigure(figure.c_str(), same ? 0 : 1, "", Goal::AtMost, 0);
    std::filesystem::remove(there);
    std::filesystem::remove(back);
  }
}

// The Windows build under Wine, when scripts/bench hands over the program and the launcher.
void printTenMillionOnWindows() {
  const char* program = std::getenv("DAVA_REPLAY_WINDOWS_PROGRAM");
  const char* launcher = std::getenv("DAVA_WINE_RUN");
  if (!program || !launcher) {
    std::printf(
        "10^7 inputs by the Windows build: not measured (DAVA_REPLAY_WINDOWS_PROGRAM and DAVA_WINE_RUN unset)\n");
    return;
  }
  printTenMillion("Windows", {launcher, program});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--peak-of") {
    const ProgramRun run = spawnAndWait(argv + 3);
    std::FILE* report = std::fopen(argv[2], "w");
    if (!report) return 1;
    std::fprintf(report, "%d %f %ld\n", run.status, run.seconds, run.peakKilobytes);
    return std::fclose(report) == 0 ? 0 : 1;
  }
  BenchFolder benchFolder;
  folder = &benchFolder;
  constexpr int32_t count = 1'000'000;
  writeReplay(folder->file("million.qfr"), count);
  for (const char* format : formats)
    if (std::string(format) != "qfr")
      convertReplayFile(folder->file("million.qfr"), folder->file(std::string("million.") + format));
  writeEditFiles(count);
  for (const char* from : formats)
    for (const char* to : formats)
      if (std::string(from) != to)
        benchmark::RegisterBenchmark((std::string("Convert/") + from + "/" + to).c_str(), Convert, from, to)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
  for (const char* edit : edits)
    for (const char* format : editFormats)
      benchmark::RegisterBenchmark((std::string("Edit/") + edit + "/" + format).c_str(), Edit, edit, format)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter, 3);
  printTimes(reporter);
  printEditTimes(reporter);
  printMemory(count);
  printTenMillion("native", nativeProgram);
  printTenMillionOnWindows();
  return 0;
}
