// dava-replay's reads and writes of whole files through the wide-character API (the Windows
// build, run under Wine), against the ANSI C library calls with plain strings that the tool used
// before: the same file read whole, and written whole through a temporary file renamed over it,
// for a small replay (100 inputs), where opening the file is most of the work, and for one of 10^6
// inputs. The wide calls are timed on a path in ASCII, against the ANSI calls on the same path,
// and on a path whose folder and name hold Japanese, Cyrillic, accented Latin and an emoji (which
// the ANSI calls cannot open at all).
// Goal: each wide figure at most 1.1x the ANSI one.
//
// The cases take turns run by run, in 15 rounds of about 0.6 s; a figure is the median over the
// rounds of a wide case's time over the ANSI case's in the same round.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figure_report.h"
#include "tools/file_io.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 15;
constexpr double roundSeconds = 0.6;  // all cases together

// The tool's read as it was: std::filesystem and fopen on the path as a plain string, which
// Windows takes in the system's code page.
std::vector<uint8_t> readAnsi(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) throw std::runtime_error(path + ": is a directory");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error(path + ": cannot open");
  std::vector<uint8_t> bytes;
  const auto size = fs::file_size(path, error);
  if (!error) {
    bytes.resize(static_cast<size_t>(size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  }
  uint8_t chunk[1 << 16];
  while (const size_t got = std::fread(chunk, 1, sizeof chunk, file)) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return bytes;
}

// The tool's write as it was: a temporary file beside the target, renamed over it.
void writeAnsi(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) throw std::runtime_error(path + ": cannot write");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) throw std::runtime_error(path + ": cannot write");
  fs::rename(temporary, path);
}

struct Case {
  std::string name;
  std::function<void()> run;      // one read or one write
  std::vector<double> seconds{};  // per run, one figure per round
};

// Each round runs every case `runs` times, one run of each in turn (in an order shuffled each
// time), so that a change in the machine's load falls on all cases alike.
void measure(std::vector<Case>& cases) {
  for (Case& c : cases) c.run();  // once untimed: the file is in the cache and every path was opened
  const auto start = Clock::now();
  for (Case& c : cases) c.run();
  const double all = std::chrono::duration<double>(Clock::now() - start).count();
  const int runs = std::max(1, static_cast<int>(roundSeconds / all));
  std::mt19937 random(12345);
  std::vector<size_t> order(cases.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> total(cases.size(), 0.0);
    for (int run = 0; run < runs; ++run) {
      std::shuffle(order.begin(), order.end(), random);
      for (const size_t i : order) {
        const auto before = Clock::now();
        cases[i].run();
        total[i] += std::chrono::duration<double>(Clock::now() - before).count();
      }
    }
    for (size_t i = 0; i < cases.size(); ++i) cases[i].seconds.push_back(total[i] / runs);
  }
}

// The median over the rounds of one case's time, or of its time over another's in each round.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
double medianRatio(const Case& c, const Case& baseline) {
  std::vector<double> ratios;
  for (size_t round = 0; round < c.seconds.size(); ++round)
    ratios.push_back(c.seconds[round] / baseline.seconds[round]);
  return median(ratios);
}

std::vector<uint8_t> replayBytes(int inputs) {
  std::vector<uint8_t> bytes = {0x89, 0x88, 0x88, 0x3C, 0x00, 0x00, 0x80, 0x3F};  // 1/60 s, speed 1
  for (int i = 0; i < inputs; ++i) {
    const int frame = i * 3;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(frame >> shift));
    bytes.push_back(i % 2 == 0 ? '1' : '0');
    bytes.push_back('1');
  }
  return bytes;
}

}  // namespace

int main() {
  const fs::path base = fs::temp_directory_path() / ("dava-bench-wide-" + std::to_string(GetCurrentProcessId()));
  const fs::path named = base / fs::path(u8"ラン Téléchargements Кириллица 🎮");
  fs::create_directories(named);
  const auto utf8 = [](const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  };
  const std::string asciiFolder = utf8(base), namedFolder = utf8(named);

  for (const int inputs : {100, 1000000}) {
    const std::vector<uint8_t> bytes = replayBytes(inputs);
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string ascii = asciiFolder + "\\take.qfr", other = namedFolder + "\\ラン é Ж 🎮.qfr";
    writeWholeFile(ascii, view);
    writeWholeFile(other, view);
    if (readWholeFile(other) != bytes || readAnsi(ascii) != bytes) {
      std::printf("the files read back differ from those written\n");
      return 1;
    }
    std::vector<Case> cases = {
        {"read, ANSI", [&] { readAnsi(ascii); }},
        {"read, wide", [&] { readWholeFile(ascii); }},
        {"read, wide, outside ASCII", [&] { readWholeFile(other); }},
        {"write, ANSI", [&] { writeAnsi(ascii, bytes); }},
        {"write, wide", [&] { writeWholeFile(ascii, view); }},
        {"write, wide, outside ASCII", [&] { writeWholeFile(other, view); }},
    };
    measure(cases);
    std::printf("%d inputs (%zu bytes), median time per file:\n", inputs, bytes.size());
    for (const Case& c : cases) std::printf("  %-28s %10.1f us\n", c.name.c_str(), median(c.seconds) * 1e6);
    for (const int operation : {0, 3}) {
      for (int wide = operation + 1; wide <= operation + 2; ++wide) {
        const std::string figure = std::to_string(inputs) + " inputs, " + cases[wide].name + " / ANSI";
        reportFigure(figure.c_str(), medianRatio(cases[wide], cases[operation]), "x", Goal::AtMost, 1.1);
      }
    }
  }
  std::error_code ignored;
  fs::remove_all(base, ignored);
  return 0;
}
