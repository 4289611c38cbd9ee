// The frame step allocates nothing but the Inputs it appends, and an edit of the inputs that
// runs out of memory changes nothing: counted, and made to fail, with a replaced global operator
// new, in a program of its own so no other test runs under it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <new>

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/handlers.h"
#include "core/input_edits.h"
#include "tests/core/level_host.h"
#include "tests/support/named_rows.h"

namespace {
int allocations = 0;       // operator new calls since the program started
int allocationsLeft = -1;  // operator new calls that may still succeed; -1: all of them
}  // namespace

// None of the three is inlined: the optimiser would then see malloc's blocks reach operator
// delete, or operator new's reach free, and report the pairs as mismatched.
__attribute__((noinline)) void* operator new(std::size_t size) {
  ++allocations;
  if (allocationsLeft == 0) throw std::bad_alloc();
  if (allocationsLeft > 0) --allocationsLeft;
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

// Each allocation of a mended edit failing in turn: the edit is made whole or not at all, with
// nextInput and the undo history as they were.
TEST(InputEditOutOfMemory, ChangesNothingOrEverything) {
  const std::vector<Input> before = {makeInput(10, true, true), makeInput(20, false, true), makeInput(30, true, true),
                                     makeInput(40, false, true)};
  bool made = false;
  for (int left = 0; !made && left < 1000; ++left) {
    SCOPED_TRACE(left);
    bot = BotState{};
    inputEdits = InputEditHistory{};
    bot.currentReplay = makeLevelReplay(1.0f);
    bot.currentReplay->inputs = before;
    bot.currentReplay->inputs.shrink_to_fit();
    bot.nextInput = 3;
    allocationsLeft = left;
    made = makeInputEdit({EditKind::Delete, 1, 0, false, true}, true);  // mended: the press at 30 goes too
    allocationsLeft = -1;
    const std::vector<Input>& inputs = bot.currentReplay->inputs;
    if (made) {
      ASSERT_EQ(inputs.size(), 2u);
      EXPECT_EQ(inputs[1].frame, 40);
      EXPECT_EQ(bot.nextInput, 1u);
      EXPECT_EQ(inputEdits.entries.size(), 1u);
    } else {
      ASSERT_EQ(inputs.size(), before.size());
      for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(inputs[i].frame, before[i].frame);
      EXPECT_EQ(bot.nextInput, 3u);
      EXPECT_TRUE(inputEdits.entries.empty());
    }
  }
  EXPECT_TRUE(made);
  bot = BotState{};
  inputEdits = InputEditHistory{};
}

}  // namespace
