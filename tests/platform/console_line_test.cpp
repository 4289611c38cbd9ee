// The bot's console lines: each is the text as formatted and one line break, whole however long
// it is and however many threads write at once, and cut after a whole letter rather than lost
// when there is no memory for a long one. In a program of its own: it replaces operator new, so
// that an allocation can be made to fail.
#include "platform/console_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
bool failAllocations = false;  // operator new throws while set
}  // namespace

// None of the three is inlined: the optimiser would then see malloc's blocks reach operator
// delete, or operator new's reach free, and report the pairs as mismatched.
__attribute__((noinline)) void* operator new(std::size_t size) {
  if (!failAllocations)
    if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* block) noexcept { std::free(block); }
__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

std::string repeated(const std::string& text, size_t times) {
  std::string all;
  for (size_t i = 0; i < times; ++i) all += text;
  return all;
}

std::string consoleOf(const std::string& text) {
  testing::internal::CaptureStdout();
  consoleLine("%s", text.c_str());
  return testing::internal::GetCapturedStdout();
}

TEST(ConsoleLine, IsTheTextAsFormattedAndOneLineBreak) {
  struct Row {
    const char* what;
    std::string text;
  };
  const Row rows[] = {
      {"plain words", "Dava: the replay \"take\" was not saved: a folder has that name"},
      {"no text", ""},
      {"a name in four scripts", "Dava: the replay \"ラン Кириллица Téléchargé 🎮\" was not saved"},
      {"one byte short of the first buffer's end", std::string(511, 'x')},
      {"as long as the first buffer", std::string(512, 'x')},
      {"one byte longer than the first buffer", std::string(513, 'x')},
      {"thousands of letters beyond 8 bits", repeated("Ж", 3000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(consoleOf(row.text), row.text + "\n");
  }
  testing::internal::CaptureStdout();
  consoleLine("Import: replays\\%s%s: %d inputs", "ラン", ".gdr", 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Import: replays\\ラン.gdr: 3 inputs\n");
}

// A line too long for the first buffer, with no memory for a longer one: what fitted, ending
// after the last whole letter, so that the console gets no broken sequence.
TEST(ConsoleLine, WithoutMemoryForALongLineItIsCutAfterAWholeLetter) {
  struct Row {
    const char* what;
    std::string letter;
    size_t kept;  // letters in the 511 bytes that fit
  };
  const Row rows[] = {
      {"one byte each", "x", 511},
      {"two bytes each: 511 would cut the 256th", "é", 255},
      {"three bytes each: 511 would cut the 171st", "ラ", 170},
      {"four bytes each: 511 would cut the 128th", "🎮", 127},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string text = repeated(row.letter, 1000);
    testing::internal::CaptureStdout();
    failAllocations = true;
    consoleLine("%s", text.c_str());
    failAllocations = false;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), repeated(row.letter, row.kept) + "\n");
  }
}

// Lines written by several threads at once come out whole, each on a line of its own.
TEST(ConsoleLine, LinesOfSeveralThreadsNeverMix) {
  constexpr int threads = 4;
  constexpr int linesEach = 300;
  std::set<std::string> written;
  for (int t = 0; t < threads; ++t) written.insert(std::string(200, static_cast<char>('a' + t)));
  testing::internal::CaptureStdout();
  std::vector<std::thread> writers;
  for (const std::string& line : written)
    writers.emplace_back([&line] {
      for (int i = 0; i < linesEach; ++i) consoleLine("%s", line.c_str());
    });
  for (std::thread& writer : writers) writer.join();
  std::istringstream console(testing::internal::GetCapturedStdout());
  int lines = 0;
  for (std::string line; std::getline(console, line); ++lines)
    ASSERT_TRUE(written.count(line)) << "line " << lines << " is mixed: " << line.substr(0, 80);
  EXPECT_EQ(lines, threads * linesEach);
}

}  // namespace
