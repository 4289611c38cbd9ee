// The clock speedhack on the real clocks of the process under Wine: after 2.0 the process's
// QueryPerformanceCounter and GetTickCount run twice as fast as the system time, which is not
// hooked; 1.0 after that runs them at real speed again from where they stood, never back; 1.0
// while they still read the real time gives back the real functions' first bytes.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>

#include "hooking/hook_engine.h"
#include "host/host_code.h"
#include "host/patch_table.h"
#include "time/clock_speed.h"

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

using Tick64Fn = ULONGLONG(WINAPI*)();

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

class ClockSpeedUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    // This program's own image is not the game's: the step-clamp jump goes into a buffer.
    gameImage = static_cast<uint8_t*>(VirtualAlloc(nullptr, gameImageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(gameImage, nullptr);
    std::memcpy(gameImage + stepClampPatch.offset, stepClampPatch.original, stepClampPatch.size);
    overrideHostBase(reinterpret_cast<uintptr_t>(gameImage));
    HMODULE kernel = GetModuleHandleA("Kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    counter = reinterpret_cast<CounterFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "QueryPerformanceCounter")));
    ticks = reinterpret_cast<TickFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount")));
    ticks64 = reinterpret_cast<Tick64Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount64")));
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(ticks, nullptr);
    ASSERT_NE(ticks64, nullptr);
    std::memcpy(counterEntry, reinterpret_cast<const void*>(counter), sizeof counterEntry);
    std::memcpy(ticksEntry, reinterpret_cast<const void*>(ticks), sizeof ticksEntry);
    std::memcpy(ticks64Entry, reinterpret_cast<const void*>(ticks64), sizeof ticks64Entry);
  }

  void TearDown() override {
    removeClockHooks();
    EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
    clockSpeed.realGetTickCount = nullptr;
    clockSpeed.realGetTickCount64 = nullptr;
    clockSpeed.realQueryPerformanceCounter = nullptr;
    for (void*& clock : clockSpeed.hookedClocks) clock = nullptr;
    clockSpeed.clockFactor = 1.0;
    clockSpeed.stepClampJumped = false;
    overrideHostBase(0);
    if (gameImage) VirtualFree(gameImage, 0, MEM_RELEASE);
  }

  bool entriesRestored() const {
    return std::memcmp(counterEntry, reinterpret_cast<const void*>(counter), sizeof counterEntry) == 0 &&
           std::memcmp(ticksEntry, reinterpret_cast<const void*>(ticks), sizeof ticksEntry) == 0 &&
           std::memcmp(ticks64Entry, reinterpret_cast<const void*>(ticks64), sizeof ticks64Entry) == 0;
  }

  uint8_t* gameImage = nullptr;
  // Calls go through volatile pointers, as every caller in the process would.
  CounterFn volatile counter = nullptr;
  TickFn volatile ticks = nullptr;
  Tick64Fn volatile ticks64 = nullptr;
  uint8_t counterEntry[8] = {}, ticksEntry[8] = {}, ticks64Entry[8] = {};
};

TEST_F(ClockSpeedUnderWine, OneWhileTheClocksReadTheRealTimeRestoresTheRealFunctions) {
  installClockHooks();
  ASSERT_TRUE(clockSpeed.clockHooksInstalled);
  EXPECT_EQ(gameImage[stepClampPatch.offset], 0xEB);
  EXPECT_EQ(gameImage[stepClampPatch.offset + 1], 0x2E);
  EXPECT_NE(std::memcmp(counterEntry, reinterpret_cast<const void*>(counter), 5), 0) << "the entry is patched";
  const Rates atOne = measureRates(counter, ticks);
  EXPECT_NEAR(atOne.counter, 1.0, 0.1);

  applyClockSpeed(1.0f);  // no other speed since the install: no offset
  EXPECT_FALSE(clockSpeed.clockHooksInstalled);
  EXPECT_TRUE(entriesRestored()) << "the real functions' first bytes are back";
  // The real pointers keep their trampolines, never the clocks themselves, and reach the clocks.
  EXPECT_NE(reinterpret_cast<void*>(clockSpeed.realQueryPerformanceCounter), reinterpret_cast<void*>(counter));
  EXPECT_NE(reinterpret_cast<void*>(clockSpeed.realGetTickCount), reinterpret_cast<void*>(ticks));
  EXPECT_NE(reinterpret_cast<void*>(clockSpeed.realGetTickCount64), reinterpret_cast<void*>(ticks64));
  const ULONGLONG realTicks64 = clockSpeed.realGetTickCount64();
  EXPECT_LE(realTicks64, ticks64());
  EXPECT_GE(realTicks64 + 1000, ticks64());
  const Rates afterOne = measureRates(counter, ticks);
  EXPECT_NEAR(afterOne.counter, 1.0, 0.1);
}

TEST_F(ClockSpeedUnderWine, TwoDoublesTheProcessClocksAndOneAfterItGoesOnAtRealRateNeverBack) {
  applyClockSpeed(2.0f);
  ASSERT_TRUE(clockSpeed.clockHooksInstalled);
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

  // Half a second at 2.0 put the clocks half a second ahead: 1.0 keeps them there.
  LARGE_INTEGER counterBefore, counterAfter;
  counter(&counterBefore);
  const DWORD ticksBefore = ticks();
  const ULONGLONG ticks64Before = ticks64();
  applyClockSpeed(1.0f);
  counter(&counterAfter);
  const DWORD ticksAfter = ticks();
  const ULONGLONG ticks64After = ticks64();
  EXPECT_TRUE(clockSpeed.clockHooksInstalled);
  EXPECT_EQ(clockSpeed.clockFactor, 2.0);
  EXPECT_GE(counterAfter.QuadPart, counterBefore.QuadPart) << "the counter went back";
  EXPECT_GE(ticksAfter, ticksBefore) << "GetTickCount went back";
  EXPECT_GE(ticks64After, ticks64Before) << "GetTickCount64 went back";
  const double counterStep =
      static_cast<double>(counterAfter.QuadPart - counterBefore.QuadPart) / static_cast<double>(frequency.QuadPart);
  EXPECT_LT(counterStep, 0.25) << "the counter leapt forward";
  const Rates afterOne = measureRates(counter, ticks);
  EXPECT_NEAR(afterOne.counter, 1.0, 0.1);
  EXPECT_NEAR(afterOne.ticks, 1.0, 0.15);
}

}  // namespace
