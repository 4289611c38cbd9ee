// The replay model: Inputs, truncation, the two time values and the host's level name.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "core/bot_state.h"
#include "core/frame_interval.h"
#include "host/engine_native.h"
#include "level/level_objects.h"
#include "tests/support/named_rows.h"

namespace {

// Keeps only the frame numbers, in stored order, so one comparison with a plain vector checks both
// which inputs are left and their order.
std::vector<int32_t> frames(const Replay& replay) {
  std::vector<int32_t> result;
  for (const Input& input : replay.inputs) result.push_back(input.frame);
  return result;
}

TEST(ReplayModel, InputIsSmallAndMadeZeroFilledWithReservedOne) {
  // A larger Input stops the build here, before any test runs.
  static_assert(sizeof(Input) <= 16);
  bot = BotState{};
  bot.currentReplay = std::make_unique<Replay>();
  // recordInput takes no frame argument; the 42 expected below can only come from this counter.
  bot.frameCounter = 42;
  recordInput(true, false);
  const Input& input = bot.currentReplay->inputs.at(0);
  EXPECT_EQ(input.frame, 42);
  EXPECT_EQ(input.xPosition, 0.0f);
  // The comparison above can't tell -0.0f from 0.0f, as the two compare equal, so the sign bit
  // gets a check of its own.
  EXPECT_FALSE(std::signbit(input.xPosition));
  EXPECT_EQ(input.reserved, 1);
  EXPECT_TRUE(input.pressed);
  EXPECT_FALSE(input.playerFlag);
}

TEST(ReplayModel, RecordInputWithoutReplayDoesNothing) {
  bot = BotState{};
  recordInput(true, true);
  EXPECT_FALSE(bot.currentReplay);
}

TEST(ReplayModel, TruncateInputsRemovesFramesAtOrAfterAndKeepsOrder) {
  struct Row {
    const char* what;
    std::vector<int32_t> before;
    // The first frame to go: an input at exactly this frame is removed too.
    int32_t cut;
    std::vector<int32_t> after;
  };
  // The unsorted row, cut at 3, loses 5 and 7 wherever they stand and leaves {1, 2}, so stopping
  // at the first frame past the cut would not do. The rows with INT_MIN and INT_MAX hold only if
  // frames are compared directly; a difference of the two would overflow.
  const Row rows[] = {
      {"cut in the middle", {0, 1, 2, 3}, 2, {0, 1}},
      {"frame 0 empties non-negative frames", {0, 0, 4}, 0, {}},
      {"negative frames stay", {-5, 0, 3, -1}, 0, {-5, -1}},
      {"unsorted stays unsorted", {5, 1, 7, 2}, 3, {1, 2}},
      {"cut past every frame keeps all", {1, 2}, 10, {1, 2}},
      {"signed extremes, cut at the minimum", {INT_MIN, INT_MAX}, INT_MIN, {}},
      {"signed extremes, cut at the maximum", {INT_MIN, INT_MAX}, INT_MAX, {INT_MIN}},
      {"empty replay", {}, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Replay replay;
    for (int32_t frame : row.before) replay.inputs.push_back(makeInput(frame, true, true));
    truncateInputs(replay, row.cut);
    EXPECT_EQ(frames(replay), row.after) << row.what;
  }
}

// Restarts while recording: appends and cuts in turn, some appends out of frame order. The
// ordered run truncateInputs keeps between calls must never change what is cut.
TEST(ReplayModel, TruncateInputsBetweenAppendsCutsWhatAFullScanCuts) {
  // The fixed seed gives the same sequence on every run, so a failing run and step can be
  // repeated.
  std::mt19937 random(14);
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    Replay replay;
    std::vector<int32_t> expected;
    int32_t frame = 0;
    for (int step = 0; step < 30; ++step) {
      const int appended = static_cast<int>(random() % 5);
      for (int i = 0; i < appended; ++i) {
        // About one append in ten steps back by 0 to 19 frames, the others go forward by 0 to 3.
        // The cast comes before the minus sign because random() is unsigned and its negation would
        // wrap to a huge value.
        frame += random() % 10 == 0 ? -static_cast<int32_t>(random() % 20) : static_cast<int32_t>(random() % 4);
        replay.inputs.push_back(makeInput(frame, true, true));
        expected.push_back(frame);
      }
      // Lies 0 to 11 frames before the latest frame. With a distance of 0 the input at that frame
      // still goes, since the cut itself is removed.
      const int32_t cut = frame - static_cast<int32_t>(random() % 12);
      truncateInputs(replay, cut);
      // The model for comparison: it looks at every element on each call and keeps nothing between
      // calls.
      std::erase_if(expected, [cut](int32_t f) { return f >= cut; });
      ASSERT_EQ(frames(replay), expected) << "cut at " << cut;
      // Recording goes on from the cut, as after a restart. Every frame left is below it, so later
      // appends are in order unless a step back takes them under a frame already held.
      frame = cut;
    }
  }
}

// What reserveInputs handed to the advice, and what the inputs held at that moment.
struct AdviceSeen {
  // Start address and size in bytes, one pair for each call.
  std::vector<std::pair<const void*, size_t>> blocks;
  std::vector<const void*> inputsAtAdvice;  // where the inputs lay when the advice came
};
AdviceSeen adviceSeen;
// recordAdvice receives only the block and its size, so it reaches the replay through this
// pointer. It must be set before reserveInputs runs, as recordAdvice reads through it without a
// check.
const Replay* advisedReplay = nullptr;
void recordAdvice(void* data, size_t size) {
  adviceSeen.blocks.emplace_back(data, size);
  adviceSeen.inputsAtAdvice.push_back(advisedReplay->inputs.data());
}

TEST(ReplayModel, ReserveInputsAdvisesTheNewRoomBeforeMovingTheInputsInto) {
  struct Case {
    const char* name;
    size_t held, reserved;
    bool advised;
  };
  const Case cases[] = {
      {"empty replay", 0, 1000, true},
      {"inputs moved into larger room", 300, 5000, true},
      {"room enough already", 300, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    for (size_t i = 0; i < c.held; ++i)
      replay.inputs.push_back(makeInput(static_cast<int32_t>(i * 7), i % 2 == 0, i % 3 == 0));
    const std::vector<int32_t> before = frames(replay);
    const void* oldData = replay.inputs.data();
    // The record is global and would otherwise still hold the block of the case before.
    adviceSeen = {};
    advisedReplay = &replay;
    reserveInputs(replay, c.reserved, recordAdvice);
    EXPECT_EQ(frames(replay), before);
    EXPECT_GE(replay.inputs.capacity(), c.reserved);
    if (!c.advised) {
      EXPECT_TRUE(adviceSeen.blocks.empty());
      // An unchanged address shows that nothing was moved: 300 inputs are held and room for only
      // 200 is asked.
      EXPECT_EQ(replay.inputs.data(), oldData);
      continue;
    }
    ASSERT_EQ(adviceSeen.blocks.size(), 1u);
    EXPECT_EQ(adviceSeen.blocks[0].first, replay.inputs.data());
    // The size is in bytes and covers the whole room asked for, not just the inputs held: the
    // second case advises 5000 * sizeof(Input), though 300 are held.
    EXPECT_EQ(adviceSeen.blocks[0].second, c.reserved * sizeof(Input));
    // Inputs held came into the new room only after the advice, while it was unwritten.
    if (c.held) {
      EXPECT_EQ(adviceSeen.inputsAtAdvice[0], oldData);
    }
  }
}

// The bot state at its values at load for each test, and again afterwards.
class FreshBot : public testing::Test {
 protected:
  void SetUp() override { bot = BotState{}; }
  // A test may leave the global bot pointing at one of its own local objects, as playerOne does
  // below; the reset drops that pointer before another test can follow it.
  void TearDown() override { bot = BotState{}; }
};

struct TimeValueRow {
  const char* what;
  bool positionMode;
  bool hasPlayer;
  float inputTime;  // replayTime of makeInput(7, ..., x = 2.5)
  float now;        // currentTime with frameCounter 3 and player one at x = 9.25
};
const TimeValueRow timeValueRows[] = {
    {"frame mode: frames", false, true, 7.0f, 3.0f},
    {"position mode: x positions", true, true, 2.5f, 9.25f},
    {"position mode with no player one yet: the present x reads as 0", true, false, 2.5f, 0.0f},
};
using TimeValuesFollowPositionMode = RowsOn<FreshBot, TimeValueRow>;

TEST_P(TimeValuesFollowPositionMode, Row) {
  const TimeValueRow& row = GetParam();
  Player player{};
  player.xPosition = 9.25f;
  bot.currentReplay = std::make_unique<Replay>();
  bot.currentReplay->positionMode = row.positionMode;
  bot.frameCounter = 3;
  bot.playerOne = row.hasPlayer ? &player : nullptr;
  // Both values follow the same switch, so they can be compared with each other: 7 against 3 in
  // frames, 2.5 against 9.25 in x positions.
  EXPECT_EQ(replayTime(makeInput(7, true, true, 2.5f)), row.inputTime);
  EXPECT_EQ(currentTime(), row.now);
}
INSTANTIATE_TEST_SUITE_P(ReplayModel, TimeValuesFollowPositionMode, testing::ValuesIn(timeValueRows), RowName());

TEST(ReplayModel, LevelNameFollowsTheShortStringRule) {
  struct Row {
    const char* what;
    const char* name;
  };
  const Row rows[] = {
      {"empty name", ""},
      {"short name", "Short"},
      {"15 characters, the longest kept inline", "Exactly15Chars!"},
      {"16 characters, the shortest kept in a block of its own", "Sixteen chars ok"},
      {"long name", "A rather long level name"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LevelInfo level{};
    setLevelName(&level, row.name);
    EXPECT_EQ(levelName(&level), row.name);
    // The capacity tells where the characters lie, so it must cross 16 exactly when the length
    // does: 15 characters stay below it, 16 reach it.
    EXPECT_EQ(level.nameCapacity >= 16, std::strlen(row.name) >= 16) << row.name;
    // Names of 16 characters or more own a block, which has to be given back before level goes out
    // of scope.
    releaseLevelName(&level);
  }
  LevelInfo broken{};
  broken.nameCapacity = 31;
  broken.nameLength = 10;  // a long-string capacity with no characters behind it
  // Going by the capacity alone would read 10 characters through a null pointer; the empty name is
  // the answer instead.
  EXPECT_EQ(levelName(&broken), "");
}

TEST(ReplayModel, LevelReplayTakesIntervalAndLevelName) {
  bot = BotState{};
  nativeEngine = NativeEngine{};
  frameIntervalState = FrameIntervalState{};
  gameSetsInterval(1.0 / 144.0);
  // Made while bot.currentLevel is still null, which gives an empty name rather than a failure.
  auto nameless = makeLevelReplay(1.0f);
  EXPECT_EQ(nameless->name, "");
  LevelInfo level{};
  setLevelName(&level, "Level with a long name");
  bot.currentLevel = &level;
  auto replay = makeLevelReplay(0.5f);
  // The Replay holds its interval in single precision. 1/144 has no exact binary form, so the
  // expected value is narrowed in the same way before comparing.
  EXPECT_EQ(replay->frameInterval, static_cast<float>(1.0 / 144.0));
  EXPECT_EQ(replay->speed, 0.5f);
  EXPECT_EQ(replay->name, "Level with a long name");
  EXPECT_FALSE(replay->positionMode);
  EXPECT_TRUE(replay->inputs.empty());
  releaseLevelName(&level);
  // bot.currentLevel still points at the local level, so it is cleared before the test returns.
  bot = BotState{};
}

}  // namespace
