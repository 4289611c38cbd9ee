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

namespace {
int allocations = 0;  // operator new calls since the program started
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

// Frames of the level with nobody touching the buttons, straight through the scheduler hook.
int allocationsOverFrames(int frames) {
  const int before = allocations;
  for (int i = 0; i < frames; ++i) onSchedulerUpdate(&host.layer, 1.0f / 60.0f);
  return allocations - before;
}

TEST(FrameStep, AllocatesNothingWhileRecordingOrPlayingWithNothingDue) {
  for (const BotMode mode : {BotMode::Record, BotMode::Playback}) {
    SCOPED_TRACE(mode == BotMode::Record ? "recording" : "playing with nothing due");
    resetHost();
    host.info.spikeCount = 0;  // no deaths: plain frames
    bot.currentReplay = makeLevelReplay(1.0f);
    bot.currentReplay->inputs.push_back(makeInput(INT_MAX, true, true));  // never due
    bot.mode = mode;
    enterLevel();
    bot.checkpoints.reserve(4);
    EXPECT_EQ(allocationsOverFrames(300), 0) << static_cast<int>(mode);
    EXPECT_GT(bot.frameCounter, 250);
    releaseHost();
  }
}

TEST(FrameStep, RecordingAllocatesOnlyToGrowTheInputs) {
  resetHost();
  host.info.spikeCount = 0;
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
  releaseHost();
}

}  // namespace
