#pragma once
// Every dava-replay test runs in its own temporary folder and drives the tool through its
// command line, as a user would, collecting what it prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_current_folder.h"
#include "tools/replay_tool.h"

using Bytes = std::vector<uint8_t>;

struct ToolRun {
  int status;       // exit status
  std::string out;  // what went to stdout
  std::string err;  // what went to stderr
};

inline ToolRun runTool(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = runReplayTool(arguments, out, err);
  return {status, out.str(), err.str()};
}

// The 8-byte header of a .qfr or .dava file.
inline Bytes header(float frameInterval, float speed) {
  Bytes bytes(8);
  std::memcpy(bytes.data(), &frameInterval, 4);
  std::memcpy(bytes.data() + 4, &speed, 4);
  return bytes;
}

// Appends one 6-byte record: a frame (or the bits of an x position) and the two flag bytes.
inline Bytes& record(Bytes& bytes, int32_t time, char pressed, char playerFlag) {
  uint8_t field[4];
  std::memcpy(field, &time, 4);
  bytes.insert(bytes.end(), field, field + 4);
  bytes.push_back(static_cast<uint8_t>(pressed));
  bytes.push_back(static_cast<uint8_t>(playerFlag));
  return bytes;
}

inline Bytes& positionRecord(Bytes& bytes, float x, char pressed, char playerFlag) {
  return record(bytes, std::bit_cast<int32_t>(x), pressed, playerFlag);
}

inline bool hasLineStartingWith(const std::string& text, const std::string& start) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.enter("dava-replay")); }
  void TearDown() override { folder_.leave(); }

  static void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static Bytes readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }
  static std::string readText(const std::string& path) {
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
  }
  // Names of the files in the folder, to see that nothing half-written was left behind.
  std::vector<std::string> filesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempCurrentFolder folder_;
};
