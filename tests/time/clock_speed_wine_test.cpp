// The clock speedhack on the real clocks of the process under Wine: after 2.0 the process's
// QueryPerformanceCounter and GetTickCount run twice as fast as the system time, which is not
// hooked; after 1.0 the real functions' first bytes are back and they run at real speed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "time/clock_speed.h"
#include "tweaks/host_code.h"

namespace {

constexpr size_t gameImageSize = 0x210000;

using CounterFn = BOOL(WINAPI*)(LARGE_INTEGER*);
using TickFn = DWORD(WINAPI*)();

// Nanoseconds of system time, a clock the speedhack leaves alone.
int64_t systemTimeNs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return ((static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) * 100;
}

struct Rates {
  double counter;  // process counter seconds per system second
  double ticks;    // process tick-count milliseconds per system millisecond
};

// Measures the process's clocks against the system time over about 400 ms.
Rates measureRates(CounterFn counter, TickFn ticks) {
  LARGE_INTEGER frequency, counterBefore, counterAfter;
  QueryPerformanceFrequency(&frequency);
  const int64_t systemBefore = systemTimeNs();
  counter(&counterBefore);
  const DWORD ticksBefore = ticks();
  Sleep(400);
  counter(&counterAfter);
  const DWORD ticksAfter = ticks();
  const double systemSeconds = static_cast<double>(systemTimeNs() - systemBefore) / 1e9;
  const double counterSeconds =
      static_cast<double>(counterAfter.QuadPart - counterBefore.QuadPart) / static_cast<double>(frequency.QuadPart);
  return {counterSeconds / systemSeconds, static_cast<double>(ticksAfter - ticksBefore) / 1000.0 / systemSeconds};
}

TEST(ClockSpeedUnderWine, TwoDoublesTheProcessClocksAndOneRestoresTheRealFunctions) {
  // This program's own image is not the game's: the step-clamp jump goes into a buffer.
  auto* gameImage = static_cast<uint8_t*>(VirtualAlloc(nullptr, gameImageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(gameImage, nullptr);
  overrideHostBase(reinterpret_cast<uintptr_t>(gameImage));

  HMODULE kernel = GetModuleHandleA("Kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  CounterFn volatile counter = reinterpret_cast<CounterFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "QueryPerformanceCounter")));
  TickFn volatile ticks = reinterpret_cast<TickFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount")));
  ASSERT_NE(counter, nullptr);
  ASSERT_NE(ticks, nullptr);
  uint8_t counterEntry[8], ticksEntry[8];
  std::memcpy(counterEntry, reinterpret_cast<const void*>(counter), sizeof counterEntry);
  std::memcpy(ticksEntry, reinterpret_cast<const void*>(ticks), sizeof ticksEntry);

  installClockHooks();
  ASSERT_TRUE(clockSpeed.clockHooksInstalled);
  EXPECT_EQ(gameImage[stepClampOffset], 0xEB);
  EXPECT_EQ(gameImage[stepClampOffset + 1], 0x2E);
  EXPECT_NE(std::memcmp(counterEntry, reinterpret_cast<const void*>(counter), 5), 0) << "the entry is patched";

  const Rates atOne = measureRates(counter, ticks);
  EXPECT_NEAR(atOne.counter, 1.0, 0.1);

  applyClockSpeed(2.0f);
  const Rates atTwo = measureRates(counter, ticks);
  EXPECT_NEAR(atTwo.counter, 2.0, 0.15);
  EXPECT_NEAR(atTwo.ticks, 2.0, 0.15);
  const int64_t realBefore = realPerformanceCounter();
  Sleep(100);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  EXPECT_NEAR(static_cast<double>(realPerformanceCounter() - realBefore) / static_cast<double>(frequency.QuadPart), 0.1,
              0.03)
      << "the bot's own timing stays real";

  applyClockSpeed(1.0f);
  EXPECT_FALSE(clockSpeed.clockHooksInstalled);
  EXPECT_EQ(std::memcmp(counterEntry, reinterpret_cast<const void*>(counter), sizeof counterEntry), 0);
  EXPECT_EQ(std::memcmp(ticksEntry, reinterpret_cast<const void*>(ticks), sizeof ticksEntry), 0);
  EXPECT_EQ(reinterpret_cast<void*>(clockSpeed.realQueryPerformanceCounter), reinterpret_cast<void*>(counter));
  const Rates afterOne = measureRates(counter, ticks);
  EXPECT_NEAR(afterOne.counter, 1.0, 0.1);

  overrideHostBase(0);
  VirtualFree(gameImage, 0, MEM_RELEASE);
}

}  // namespace
