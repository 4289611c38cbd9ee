// The Windows file seam (the build that ships, under Wine): what the retries on a held file and
// the removal of leftover temporary files cost a read and a save that meet no other process,
// against the same Win32 calls made directly; how the cost of a save grows with the replays in
// its folder; and how long a save takes that meets a file held by another program. Timed by the
// program itself (Google Benchmark has no mingw build here), as medians of repeated runs; each
// figure is printed with its goal.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure_report.h"
#include "platform/os_files.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t replaySize = 8 + 6 * 10000;  // a replay of 10^4 inputs
const std::vector<uint8_t> replayBytes(replaySize, 0x31);

double milliseconds() {
  static const double perMillisecond = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / perMillisecond;
}

// The median time of `runs` runs of `step`, in milliseconds.
template <typename Step>
double medianMilliseconds(int runs, Step step) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const double start = milliseconds();
    step();
    times.push_back(milliseconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Two steps timed in turns (A B A B ...), so that a change in the machine's load falls on both:
// the median time of each, and the median of A's time over B's within each turn (a save's time
// swings with the disk's flush; the ratio within a turn swings less).
struct Pair {
  double first, second, ratio;
};
template <typename A, typename B>
Pair medianPair(int runs, A a, B b) {
  std::vector<double> first, second, ratios;
  for (int run = 0; run < runs; ++run) {
    first.push_back(medianMilliseconds(1, a));
    second.push_back(medianMilliseconds(1, b));
    ratios.push_back(first.back() / second.back());
  }
  for (std::vector<double>* times : {&first, &second, &ratios}) std::sort(times->begin(), times->end());
  return {first[runs / 2], second[runs / 2], ratios[runs / 2]};
}

bool save(const char* path) { return osReplaceFile(path, replayBytes.data(), replayBytes.size()); }

// What osReadFile does, made directly: the short-name check, the open, the size and one read.
bool readDirectly(const wchar_t* path, std::vector<uint8_t>& bytes) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(path, &found);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  DWORD got = 0;
  const bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  const bool read = ok && ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  return read;
}

// What osReplaceFile does, made directly: the checks on the target, a temporary file written,
// flushed and moved over it.
bool saveDirectly(const wchar_t* folder, const wchar_t* path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(path, &found);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  GetFileAttributesW(path);
  const std::wstring temporary = std::wstring(folder) + L"\\direct.tmp";
  const HANDLE file =
      CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, replayBytes.data(), static_cast<DWORD>(replayBytes.size()), &written, nullptr);
  ok = FlushFileBuffers(file) && ok;
  ok = CloseHandle(file) && ok;
  return ok && MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// Holds the file open without letting others delete or replace it, for `hold` ms from now.
struct Holder {
  std::thread closer;
  Holder(const wchar_t* path, DWORD hold) {
    const HANDLE held =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    closer = std::thread([=] {
      if (hold != INFINITE) Sleep(hold);
      CloseHandle(held);
    });
  }
  ~Holder() { closer.join(); }
};

void printUncontended() {
  std::vector<uint8_t> bytes;
  save("replays\\take.qfr");
  const Pair read = medianPair(
      400, [&] { osReadFile("replays\\take.qfr", bytes); }, [&] { readDirectly(L"replays\\take.qfr", bytes); });
  std::printf("read of a %zu-byte replay: %.3f ms through osReadFile, %.3f ms by the same calls made directly\n",
              replaySize, read.first, read.second);
  reportFigure("read through osReadFile / made directly", read.ratio, "x", Goal::AtMost, 1.2);

  const Pair saved = medianPair(
      300, [] { save("replays\\take.qfr"); }, [] { saveDirectly(L"replays", L"replays\\direct.qfr"); });
  std::printf("save of a %zu-byte replay: %.3f ms through osReplaceFile, %.3f ms by the same calls made directly\n",
              replaySize, saved.first, saved.second);
  reportFigure("save through osReplaceFile / made directly", saved.ratio, "x", Goal::AtMost, 1.25);

  // The removal of leftovers lists the folder's temporary files: a folder of many replays. (Under
  // Wine a new name costs a look through the whole folder too, since names are compared without
  // regard to case: the temporary file's, for instance.)
  fs::create_directory("crowded");
  for (int i = 0; i < 1000; ++i) {
    const std::string path = "crowded\\replay " + std::to_string(i) + ".qfr";
    osReplaceFile(path.c_str(), replayBytes.data(), 14);
  }
  const Pair crowded = medianPair(
      300, [] { save("crowded\\take.qfr"); }, [] { save("replays\\take.qfr"); });
  std::printf("save into a folder of 1000 replays: %.3f ms, into a folder of 2: %.3f ms (%.2fx)\n", crowded.first,
              crowded.second, crowded.ratio);
  // The one step of these that the removal of leftovers adds: the listing, made as the seam makes it.
  const double listing = medianMilliseconds(300, [] {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(L"crowded\\dava-save-*.tmp", FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  });
  reportFigure("a save's listing of a folder of 1000 replays for leftovers", listing, " ms", Goal::AtMost, 1);
}

void printContended() {
  // Released while the save waits: it lands in the pause after, at most about twice the hold.
  for (const DWORD hold : {5u, 20u, 50u}) {
    const double taken = medianMilliseconds(15, [&] {
      Holder holder(L"replays\\take.qfr", hold);
      if (!save("replays\\take.qfr")) std::printf("  a save over a file held for %lu ms failed\n", hold);
    });
    const std::string figure = "save over a file held for " + std::to_string(hold) + " ms";
    reportFigure(figure.c_str(), taken, " ms", Goal::AtMost, 2.0 * hold + 10);
  }
  // Held throughout: the bounded wait, then the failure.
  const double bounded = medianMilliseconds(3, [] {
    const HANDLE held = CreateFileW(L"replays\\take.qfr", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (save("replays\\take.qfr")) std::printf("  a save over a file held throughout succeeded\n");
    CloseHandle(held);
  });
  reportFigure("save over a file held throughout, until it fails", bounded, " ms", Goal::AtMost, 600);

  // Two threads saving one replay while a third reads it, against one thread saving alone.
  constexpr int saves = 200;
  std::atomic<int> failedSaves{0}, failedReads{0}, reads{0};
  std::atomic<bool> saving{true};
  std::vector<double> contendedTimes[2];
  std::thread reader([&] {
    std::vector<uint8_t> bytes;
    while (saving) {
      ++reads;
      if (!osReadFile("replays\\take.qfr", bytes)) ++failedReads;
    }
  });
  std::thread savers[2];
  for (int which = 0; which < 2; ++which)
    savers[which] = std::thread([&, which] {
      for (int i = 0; i < saves; ++i) {
        const double start = milliseconds();
        if (!save("replays\\take.qfr")) ++failedSaves;
        contendedTimes[which].push_back(milliseconds() - start);
      }
    });
  for (std::thread& saver : savers) saver.join();
  saving = false;
  reader.join();
  std::vector<double> all = contendedTimes[0];
  all.insert(all.end(), contendedTimes[1].begin(), contendedTimes[1].end());
  std::sort(all.begin(), all.end());
  const double alone = medianMilliseconds(saves, [] { save("replays\\take.qfr"); });
  std::printf(
      "two threads saving one replay %d times each while a third read it %d times: median save %.3f ms, slowest "
      "%.1f ms; alone %.3f ms\n",
      saves, reads.load(), all[all.size() / 2], all.back(), alone);
  reportFigure("saves failed under contention", failedSaves.load(), "", Goal::AtMost, 0);
  reportFigure("reads failed under contention", failedReads.load(), "", Goal::AtMost, 0);
  // Two saves share the disk, and one that meets the other's move lands within the first pauses.
  reportFigure("median save under contention", all[all.size() / 2], " ms", Goal::AtMost, 2 * alone + 5);
  reportFigure("slowest save under contention", all.back(), " ms", Goal::AtMost, 600);
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, temp)) return 1;
  const fs::path folder =
      fs::path(temp) / (L"dava-bench-\u30D5\u30A1\u30A4\u30EB-" + std::to_wstring(GetCurrentProcessId()));
  if (!fs::create_directory(folder) || !SetCurrentDirectoryW(folder.c_str())) return 1;
  fs::create_directory("replays");
  printUncontended();
  printContended();
  SetCurrentDirectoryW(temp);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
