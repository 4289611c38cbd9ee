/*
 * Passes frames through a ring of slots guarded by one mutex and one condition variable. The
 * filling side calls frameQueueFreeSlot, fills the slot without holding the lock, then calls
 * frameQueuePublish; the writing side reads the frame from frameQueueNextFrame, then calls
 * frameQueueFrameWritten. A slot changes sides only when `filled` changes, so the calls of each
 * pair must alternate, with one thread on each side.
 */
#include "render/frame_queue.h"

#include <new>

bool frameQueueStart(FrameQueue& queue, size_t slotCount, size_t frameBytes) {
  std::lock_guard<std::mutex> hold(queue.lock);
  try {
    queue.slots.assign(slotCount, std::vector<uint8_t>());
    for (auto& slot : queue.slots) slot.resize(frameBytes);
  } catch (const std::bad_alloc&) {
    queue.slots.clear();
    queue.slots.shrink_to_fit();
    return false;
  }
  queue.frameBytes = frameBytes;
  queue.first = 0;
  queue.filled = 0;
  queue.closed = false;
  queue.failed = false;
  queue.captured = 0;
  queue.written = 0;
  return true;
}

// Pointers handed out earlier dangle after this, so both sides must be done with their slots. A
// later frameQueueFreeSlot reports Failed until the queue is started again.
void frameQueueRelease(FrameQueue& queue) {
  std::lock_guard<std::mutex> hold(queue.lock);
  queue.slots.clear();
  queue.slots.shrink_to_fit();
  queue.filled = 0;
}

size_t frameQueueDepth(FrameQueue& queue) {
  std::lock_guard<std::mutex> hold(queue.lock);
  return queue.filled;
}

uint8_t* frameQueueFreeSlot(FrameQueue& queue, std::chrono::milliseconds stallLimit, SlotWait& outcome) {
  std::unique_lock<std::mutex> hold(queue.lock);
  uint64_t lastWritten = queue.written;
  auto lastProgress = std::chrono::steady_clock::now();
  for (;;) {
    if (queue.failed || queue.slots.empty()) {
      outcome = SlotWait::Failed;
      return nullptr;
    }
    if (queue.filled < queue.slots.size()) {
      outcome = SlotWait::Ready;
      // With 4 slots, first 3 and filled 2, the free slot is (3 + 2) % 4 = 1.
      return queue.slots[(queue.first + queue.filled) % queue.slots.size()].data();
    }
    const auto now = std::chrono::steady_clock::now();
    // Each frame written restarts the stall clock, so a slow writer is waited for as long as it
    // makes progress.
    if (queue.written != lastWritten) {
      lastWritten = queue.written;
      lastProgress = now;
    } else if (now - lastProgress >= stallLimit) {
      outcome = SlotWait::Stalled;
      return nullptr;
    }
    // Sleeps only for the rest of the limit: 3 s when 2 s of 5 s have passed. Every wake-up goes
    // through the checks above again.
    queue.changed.wait_for(hold, stallLimit - (now - lastProgress));
  }
}

void frameQueuePublish(FrameQueue& queue) {
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    ++queue.filled;
    ++queue.captured;
  }
  queue.changed.notify_all();
}

void frameQueueClose(FrameQueue& queue) {
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.closed = true;
  }
  queue.changed.notify_all();
}

const uint8_t* frameQueueNextFrame(FrameQueue& queue) {
  std::unique_lock<std::mutex> hold(queue.lock);
  queue.changed.wait(hold, [&] { return queue.failed || queue.filled > 0 || queue.closed; });
  // A failure abandons the frames still queued; a close lets them all be handed out before
  // nullptr.
  if (queue.failed || queue.filled == 0) return nullptr;
  return queue.slots[queue.first].data();
}

void frameQueueFrameWritten(FrameQueue& queue) {
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.first = (queue.first + 1) % queue.slots.size();
    --queue.filled;
    ++queue.written;
  }
  queue.changed.notify_all();
}

void frameQueueFail(FrameQueue& queue) {
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.failed = true;
  }
  queue.changed.notify_all();
}

bool frameQueueFailed(FrameQueue& queue) {
  std::lock_guard<std::mutex> hold(queue.lock);
  return queue.failed;
}
