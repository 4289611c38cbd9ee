#pragma once
// One console line about a file that import looked at: "Import: replays\NAME: TEXT".
#include <cstdio>
#include <string>

inline void importLine(const std::string& name, const char* extension, const std::string& text) {
  std::printf("Import: replays\\%s%s: %s\n", name.c_str(), extension, text.c_str());
  std::fflush(stdout);
}
