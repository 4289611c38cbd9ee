#pragma once
// A fresh temporary folder made the current directory for one test, so that what the code under
// test writes relative to it (the replays folder, tool output) stays there; leaving it goes back
// and removes the folder with everything in it, read-only entries included.
#include <stdlib.h>

#include <filesystem>
#include <string>

struct TempCurrentFolder {
  std::filesystem::path previous;  // the current directory before enter()
  std::filesystem::path folder;    // the temporary folder; empty while not entered

  // False when no folder could be made; the current directory is then unchanged.
  bool enter(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    previous = std::filesystem::current_path();
    folder = pattern;
    std::filesystem::current_path(folder);
    return true;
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
