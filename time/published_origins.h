#pragma once
// One ClockOrigins shared without a lock between the main thread, which changes it on a speed
// change, and every thread that reads a clock. A sequence count is odd while a change is being
// made; a reader copies the origins, reads its real clock and keeps the result only if the
// count did not move meanwhile, so it never mixes old and new values (64-bit values included,
// which a 32-bit target cannot load in one instruction). The real reading is taken inside that
// window: a reader that kept the old origins read its clock before the change took its own
// real reading, which keeps every clock from going backwards across a change.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "time/clock_reading.h"

struct PublishedOrigins {
  static constexpr int wordCount = (sizeof(ClockOrigins) + 3) / 4;
  std::atomic<uint32_t> sequence{0};            // odd while a change is being written; 0 at load
  std::atomic<uint32_t> words[wordCount] = {};  // the ClockOrigins, word by word; all zero at load
};

inline ClockOrigins loadOrigins(const PublishedOrigins& published) {
  uint32_t copy[PublishedOrigins::wordCount];
  for (int i = 0; i < PublishedOrigins::wordCount; ++i) copy[i] = published.words[i].load(std::memory_order_relaxed);
  ClockOrigins origins{};
  std::memcpy(&origins, copy, sizeof origins);
  return origins;
}

// Copies only the rate and the members [first, first + size) of one clock: what a reader needs.
template <size_t first, size_t size>
void loadClockOrigins(const PublishedOrigins& published, ClockOrigins& origins) {
  auto* bytes = reinterpret_cast<unsigned char*>(&origins);
  auto copyWord = [&](size_t word) {
    const uint32_t value = published.words[word].load(std::memory_order_relaxed);
    std::memcpy(bytes + 4 * word, &value, sizeof value);
  };
  static_assert(offsetof(ClockOrigins, rate) == 0 && sizeof(ClockRate) == 8 && first % 4 == 0 && size % 4 == 0);
  copyWord(0);
  copyWord(1);
  for (size_t word = first / 4; word < (first + size) / 4; ++word) copyWord(word);
}

// The hooked value of one clock whose baseline and hooked origin are the members [first,
// first + size) of ClockOrigins: `readReal` gives the real reading, `hook` turns it into the
// hooked one. Retries only while a change overlaps the read.
template <size_t first, size_t size, typename Real, typename Hook>
auto readHooked(const PublishedOrigins& published, Real readReal, Hook hook) {
  for (;;) {
    const uint32_t before = published.sequence.load(std::memory_order_acquire);
    if (before & 1u) {  // a change is being written right now: a few instructions
      __builtin_ia32_pause();
      continue;
    }
    ClockOrigins origins;  // only the members this clock reads are filled in
    loadClockOrigins<first, size>(published, origins);
    const auto real = readReal();
    std::atomic_thread_fence(std::memory_order_acquire);
    if (published.sequence.load(std::memory_order_relaxed) == before) return hook(origins, real);
  }
}

// A change on the one writing thread: begin, take the real readings and work out the new
// origins, then publish them.
inline void beginOriginsChange(PublishedOrigins& published) {
  published.sequence.store(published.sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

inline void endOriginsChange(PublishedOrigins& published, const ClockOrigins& origins) {
  uint32_t copy[PublishedOrigins::wordCount] = {};
  std::memcpy(copy, &origins, sizeof origins);
  for (int i = 0; i < PublishedOrigins::wordCount; ++i) published.words[i].store(copy[i], std::memory_order_relaxed);
  published.sequence.store(published.sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}
