// The bounded queue between the game's thread and the writer: the game waits while it is full
// and never drops a frame, and it never waits for good on a writer that failed or stalled.
#include "render/frame_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The test's thread plays the game and a second thread the writer, which sleeps 1 ms per frame so
// that the 2 slots fill and the game has to wait for one. Each frame carries its number in its
// first byte, which shows a lost, repeated or reordered frame.
TEST(FrameQueue, EveryFrameArrivesInOrderThroughAFullQueue) {
  FrameQueue queue;
  ASSERT_TRUE(frameQueueStart(queue, 2, 4));
  std::vector<uint8_t> seen;
  std::thread writer([&] {
    while (const uint8_t* frame = frameQueueNextFrame(queue)) {
      std::this_thread::sleep_for(1ms);  // slower than the game: the queue fills
      seen.push_back(frame[0]);
      frameQueueFrameWritten(queue);
    }
  });
  size_t deepest = 0;
  for (int i = 0; i < 50; ++i) {
    SlotWait outcome;
    uint8_t* slot = frameQueueFreeSlot(queue, 5s, outcome);
    ASSERT_EQ(outcome, SlotWait::Ready);
    ASSERT_NE(slot, nullptr);
    slot[0] = static_cast<uint8_t>(i);
    frameQueuePublish(queue);
    deepest = std::max(deepest, frameQueueDepth(queue));
  }
  // Closing has to come before the join: the writer's loop ends only when frameQueueNextFrame
  // returns nullptr. After the join `seen` can be read without a lock.
  frameQueueClose(queue);
  writer.join();
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(queue.captured, 50u);
  EXPECT_EQ(queue.written, 50u);
  EXPECT_LE(deepest, 2u);
}

TEST(FrameQueue, AFullQueueWithAWriterThatWritesNothingStalls) {
  FrameQueue queue;
  ASSERT_TRUE(frameQueueStart(queue, 1, 4));
  SlotWait outcome;
  ASSERT_NE(frameQueueFreeSlot(queue, 1s, outcome), nullptr);
  frameQueuePublish(queue);
  // Taken before the call, so the measured time includes the whole wait; only a lower bound is
  // checked, which a slow machine cannot break.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(frameQueueFreeSlot(queue, 200ms, outcome), nullptr);
  EXPECT_EQ(outcome, SlotWait::Stalled);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST(FrameQueue, AFailureReleasesBothSides) {
  FrameQueue queue;
  ASSERT_TRUE(frameQueueStart(queue, 1, 4));
  SlotWait outcome;
  ASSERT_NE(frameQueueFreeSlot(queue, 1s, outcome), nullptr);
  frameQueuePublish(queue);
  std::thread failer([&] {
    std::this_thread::sleep_for(50ms);
    frameQueueFail(queue);
  });
  EXPECT_EQ(frameQueueFreeSlot(queue, 60s, outcome), nullptr);  // woken long before the limit
  EXPECT_EQ(outcome, SlotWait::Failed);
  failer.join();
  // The published frame was never taken, yet the writer gets nullptr: a failure drops what is
  // queued, where a close still hands it out.
  EXPECT_EQ(frameQueueNextFrame(queue), nullptr);
  EXPECT_TRUE(frameQueueFailed(queue));
}

TEST(FrameQueue, AClosedQueueIsWrittenOutBeforeTheWriterStops) {
  FrameQueue queue;
  ASSERT_TRUE(frameQueueStart(queue, 3, 4));
  SlotWait outcome;
  // Two frames in three slots never fill the queue, so one thread can play both sides in turn.
  for (int i = 0; i < 2; ++i) {
    frameQueueFreeSlot(queue, 1s, outcome)[0] = static_cast<uint8_t>(10 + i);
    frameQueuePublish(queue);
  }
  frameQueueClose(queue);
  for (int i = 0; i < 2; ++i) {
    const uint8_t* frame = frameQueueNextFrame(queue);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame[0], 10 + i);
    frameQueueFrameWritten(queue);
  }
  EXPECT_EQ(frameQueueNextFrame(queue), nullptr);
}

}  // namespace
