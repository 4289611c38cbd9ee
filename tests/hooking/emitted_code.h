#pragma once
// Machine code that a test writes into executable memory of its own, to hook real functions
// whose every byte the test knows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/os_code.h"

struct EmittedCode {
  uint8_t* page = nullptr;  // one page of executable memory
  size_t used = 0;          // bytes written so far

  EmittedCode() { page = static_cast<uint8_t*>(osAllocateExecutableNear(&used, pageSize)); }
  ~EmittedCode() { osFreeExecutable(page, pageSize); }
  EmittedCode(const EmittedCode&) = delete;
  EmittedCode& operator=(const EmittedCode&) = delete;

  // Writes a function at the next 16-byte boundary and returns its address.
  uint8_t* emit(std::initializer_list<uint8_t> bytes) {
    used = (used + 15) & ~size_t{15};
    uint8_t* at = page + used;
    std::memcpy(at, bytes.begin(), bytes.size());
    used += bytes.size();
    return at;
  }

  static constexpr size_t pageSize = 4096;
};

// rel32 from the end of a 5-byte instruction at `at` to `to`, as little-endian bytes.
inline uint32_t rel32(const uint8_t* at, const void* to) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(to) - (reinterpret_cast<uintptr_t>(at) + 5));
}
