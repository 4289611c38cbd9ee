// Allocation failure at every step of loading and saving: nothing escapes into the game's
// call, a load gives a whole Replay or nothing, and a save leaves the previous file and no
// temporary file. Its own program, since it replaces the global operator new.
#include <cstdlib>
#include <new>

#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "in_temp_folder.h"

namespace {

// From the armed count on, every allocation fails; -1 disarms.
long allocationsBeforeFailure = -1;

void* allocate(size_t size) {
  if (allocationsBeforeFailure == 0) throw std::bad_alloc();
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace {

using AllocationFailure = InTempFolder;

// Runs `step` with the allocation number `n` failing, for every n until one run needs fewer
// than n allocations; `check` looks at the outcome with allocation working again. Returns how
// many runs it took.
template <typename Step, typename Check>
long failEachAllocationIn(Step step, Check check) {
  for (long n = 0;; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
    allocationsBeforeFailure = n;
    bool escaped = false;
    try {
      step();
    } catch (...) {
      escaped = true;
    }
    const bool completed = allocationsBeforeFailure > 0;  // fewer than n allocations were made
    allocationsBeforeFailure = -1;
    EXPECT_FALSE(escaped) << "an exception left the bot";
    check(completed);
    if (completed || n > 100) return n + 1;
  }
}

TEST_F(AllocationFailure, ALoadGivesTheWholeReplayOrNothing) {
  writeFile("replays/take.qfr", replayBytes(0.5f, 1.0f, {{1, '1', '0'}, {2, '0', '0'}, {3, '1', '1'}}));
  writeFile("replays/run.dava", replayBytes(0.5f, 1.0f, {{0x449A5000u, '1', '1'}}));
  std::unique_ptr<Replay> loaded;
  auto wholeOrNothing = [&](size_t inputs) {
    return [&loaded, inputs](bool completed) {
      if (completed) {
        ASSERT_NE(loaded, nullptr);
      }
      if (loaded) {
        EXPECT_EQ(loaded->inputs.size(), inputs);
      }
      loaded.reset();
    };
  };
  // Each load allocates at least the file's bytes, the Replay, its Inputs and its name.
  EXPECT_GE(failEachAllocationIn([&] { loaded = loadFrameReplay("take"); }, wholeOrNothing(3)), 4);
  EXPECT_GE(failEachAllocationIn([&] { loaded = loadPositionReplay("run"); }, wholeOrNothing(1)), 4);
}

TEST_F(AllocationFailure, ASaveReplacesTheFileWhollyOrNotAtAll) {
  const Bytes previous = replayBytes(0.5f, 1.0f, {{1, '1', '0'}});
  const Bytes next = replayBytes(1.0f / 60.0f, 1.0f, {{7, '0', '1'}, {8, '1', '1'}});
  // The save allocates at least its path, the temporary path and the write buffer.
  const long runs = failEachAllocationIn(
      [&] {
        // The test's own set-up, with allocation still working.
        const long armed = allocationsBeforeFailure;
        allocationsBeforeFailure = -1;
        writeFile("replays/take.qfr", previous);
        makeCurrent("take", {makeInput(7, false, true), makeInput(8, true, true)});
        allocationsBeforeFailure = armed;
        saveReplay();
      },
      [&](bool completed) {
        const Bytes now = readFile("replays/take.qfr");
        if (completed) {
          EXPECT_EQ(now, next);
        }
        EXPECT_TRUE(now == previous || now == next);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"take.qfr"});
      });
  EXPECT_GE(runs, 3);
}

}  // namespace
