#pragma once
// Three clock functions of the test program standing in for Kernel32's: each begins with the
// prologue the real ones have (8B FF 55 8B EC: mov edi,edi; push ebp; mov ebp,esp), so the
// clock hooks take them as they would the real ones. They read the values below, or,
// with `live` set, the monotonic clock of the system in microseconds.
#include <atomic>
#include <cstdint>

#include "platform/calling.h"

struct FakeClockValues {
  std::atomic<uint32_t> ticks{0};    // what GetTickCount returns
  std::atomic<uint64_t> ticks64{0};  // what GetTickCount64 returns
  std::atomic<int64_t> counter{0};   // what QueryPerformanceCounter writes
  std::atomic<bool> live{false};     // all three follow the system's monotonic clock instead
};
extern FakeClockValues fakeClocks;

extern "C" {
uint32_t DAVA_STDCALL fakeGetTickCount();
uint64_t DAVA_STDCALL fakeGetTickCount64();
int DAVA_STDCALL fakeQueryPerformanceCounter(int64_t* count);
}

// Registers them as "Kernel32.dll" with the OS seam's fake modules.
void registerFakeKernel();
