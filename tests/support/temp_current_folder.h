#pragma once
// A fresh temporary folder made the current directory for one test, so that what the code under
// test writes relative to it (the replays folder, tool output) stays there; leaving it goes back
// and removes the folder with everything in it, read-only entries included.
#include <filesystem>
#include <random>
#include <string>

struct TempCurrentFolder {
  std::filesystem::path previous;  // the current directory before enter()
  std::filesystem::path folder;    // the temporary folder; empty while not entered

  // False when no folder could be made; the current directory is then unchanged. The folder is
  // made under the system's temporary folder with a random name, on POSIX and Windows alike.
  bool enter(const char* prefix) {
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
    if (failed) return false;
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = base / (std::string(prefix) + "-" + std::to_string(random()));
      if (!std::filesystem::create_directory(candidate, failed)) continue;  // taken, or failed
      previous = std::filesystem::current_path();
      folder = candidate;
      std::filesystem::current_path(folder);
      return true;
    }
    return false;
  }

  void leave() {
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    std::filesystem::permissions(folder, std::filesystem::perms::all, ignored);
    std::filesystem::remove_all(folder, ignored);
    folder.clear();
  }
};
