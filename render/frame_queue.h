#pragma once
// A bounded queue of whole frames between the game's thread, which fills them, and the writer
// thread, which hands them to the encoder. Its slots are allocated once, when a render starts.
// When every slot is full the game's thread waits for the writer: a frame is never dropped. The
// wait ends when the writer frees a slot, when the render has failed, or when the writer has
// written nothing for the stall limit (an encoder that stopped reading).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct FrameQueue {
  std::mutex lock;
  std::condition_variable changed;          // a slot filled or freed, the queue closed or failed
  std::vector<std::vector<uint8_t>> slots;  // each frameBytes long
  size_t frameBytes = 0;
  size_t first = 0;                   // the oldest filled slot, next to be written
  size_t filled = 0;                  // slots filled and not yet written
  bool closed = false;                // the game's thread sends no more frames
  bool failed = false;                // the render failed: nothing more is filled or written
  std::atomic<uint64_t> captured{0};  // frames filled so far
  std::atomic<uint64_t> written{0};   // frames handed to the encoder so far
};

enum class SlotWait {
  Ready,    // a free slot is there
  Failed,   // the render failed meanwhile
  Stalled,  // the writer wrote nothing for the stall limit
};

// Allocates slotCount slots of frameBytes each; false when the memory cannot be had.
bool frameQueueStart(FrameQueue& queue, size_t slotCount, size_t frameBytes);
// Frees the slots; the queue can be started again.
void frameQueueRelease(FrameQueue& queue);
// Frames filled and not yet written.
size_t frameQueueDepth(FrameQueue& queue);

// The game's side. A free slot to fill, or nullptr with the reason.
uint8_t* frameQueueFreeSlot(FrameQueue& queue, std::chrono::milliseconds stallLimit, SlotWait& outcome);
void frameQueuePublish(FrameQueue& queue);  // the slot from frameQueueFreeSlot is filled
void frameQueueClose(FrameQueue& queue);    // no more frames: the writer finishes what is queued

// The writer's side. The oldest filled frame, waiting for one; nullptr once the queue is closed
// and empty, or failed.
const uint8_t* frameQueueNextFrame(FrameQueue& queue);
void frameQueueFrameWritten(FrameQueue& queue);  // the frame from frameQueueNextFrame is written

// Either side: the render failed; both sides stop waiting.
void frameQueueFail(FrameQueue& queue);
bool frameQueueFailed(FrameQueue& queue);
