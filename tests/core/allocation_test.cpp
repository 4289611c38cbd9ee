// The frame step allocates nothing but the Inputs it appends: counted with a replaced global
// operator new, in a program of its own so no other test runs under it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <new>

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/handlers.h"
#include "tests/core/level_host.h"
#include "tests/support/named_rows.h"

namespace {
int allocations = 0;  // operator new calls since the program started
}  // namespace

// None of the three is inlined: the optimiser would then see malloc's blocks reach operator
// delete, or operator new's reach free, and report the pairs as mismatched.
__attribute__((noinline)) void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* block) noexcept { std::free(block); }
__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

// Frames of the level with nobody touching the buttons, straight through the scheduler hook.
int allocationsOverFrames(int frames) {
  const int before = allocations;
  for (int i = 0; i < frames; ++i) onSchedulerUpdate(&host.layer, 1.0f / 60.0f);
  return allocations - before;
}

// The level host afresh for each test, without spikes: plain frames, no deaths.
class FrameStep : public testing::Test {
 protected:
  void SetUp() override {
    resetHost();
    host.info.spikeCount = 0;
  }
  void TearDown() override { releaseHost(); }
};

struct ModeRow {
  const char* what;
  BotMode mode;
};
const ModeRow modeRows[] = {{"recording", BotMode::Record}, {"playing with nothing due", BotMode::Playback}};
using AllocatesNothingWhileRecordingOrPlayingWithNothingDue = RowsOn<FrameStep, ModeRow>;

TEST_P(AllocatesNothingWhileRecordingOrPlayingWithNothingDue, Row) {
  const BotMode mode = GetParam().mode;
  bot.currentReplay = makeLevelReplay(1.0f);
  bot.currentReplay->inputs.push_back(makeInput(INT_MAX, true, true));  // never due
  bot.mode = mode;
  enterLevel();
  bot.checkpoints.reserve(4);
  EXPECT_EQ(allocationsOverFrames(300), 0) << static_cast<int>(mode);
  EXPECT_GT(bot.frameCounter, 250);
}
INSTANTIATE_TEST_SUITE_P(FrameStep, AllocatesNothingWhileRecordingOrPlayingWithNothingDue, testing::ValuesIn(modeRows),
                         RowName());

TEST_F(FrameStep, RecordingAllocatesOnlyToGrowTheInputs) {
  bot.mode = BotMode::Record;
  enterLevel();
  bot.currentReplay->inputs.reserve(64);
  const int before = allocations;
  for (int i = 0; i < 30; ++i) {
    press(i % 2 == 0);
    release(i % 2 == 0);
    onSchedulerUpdate(&host.layer, 1.0f / 60.0f);
  }
  EXPECT_EQ(allocations - before, 0);
  EXPECT_EQ(bot.currentReplay->inputs.size(), 60u);
}

}  // namespace
