// The clock speedhack on fake Kernel32 clocks of this test program, hooked for real as one
// batch of the hook engine: exact at 1.0, scaled from the moment of applying, continuous across
// every change of speed (1.0 included), removed by 1.0 only while that changes no reading,
// re-attached, attached whole or not at all, and never backwards under concurrent readers.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "fake_kernel_clocks.h"
#include "hooking/hook_engine.h"
#include "platform/os_code.h"
#include "time/clock_speed.h"

namespace {

constexpr size_t imageSize = 0x210000;

// Calls go through volatile pointers, as every caller in the process would, so the compiler
// cannot bypass the patched entry points.
GetTickCountFn volatile processGetTickCount = fakeGetTickCount;
GetTickCount64Fn volatile processGetTickCount64 = fakeGetTickCount64;
QueryPerformanceCounterFn volatile processQueryPerformanceCounter = fakeQueryPerformanceCounter;

int64_t processCounter() {
  int64_t count = -1;
  EXPECT_EQ(processQueryPerformanceCounter(&count), 1);
  return count;
}

void setRealClocks(uint32_t ticks, uint64_t ticks64, int64_t counter) {
  fakeClocks.ticks = ticks;
  fakeClocks.ticks64 = ticks64;
  fakeClocks.counter = counter;
}

void advanceRealClocks(uint32_t ms, int64_t counterTicks) {
  fakeClocks.ticks += ms;
  fakeClocks.ticks64 += ms;
  fakeClocks.counter += counterTicks;
}

class ClockSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    image = static_cast<uint8_t*>(mmap(nullptr, imageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(image, MAP_FAILED);
    std::memset(image, 0xCC, imageSize);
    image[0x202AAA] = 0x74, image[0x202AAB] = 0x2E;  // the game's je over the step clamp
    osSetMainModuleBase(reinterpret_cast<uintptr_t>(image));
    osClearModules();
    registerFakeKernel();
    hookInitialise();
    fakeClocks.live = false;
    setRealClocks(5000, 1ull << 36, 1000000000);
    for (int i = 0; i < 3; ++i) std::memcpy(originalEntries[i], fakeEntries[i], sizeof originalEntries[i]);
  }

  void TearDown() override {
    removeClockHooks();
    EXPECT_FALSE(clockSpeed.clockHooksInstalled);
    clockSpeed.clockFactor = 1.0;
    clockSpeed.stepClampJumped = false;
    clockSpeed.realGetTickCount = nullptr;
    clockSpeed.realGetTickCount64 = nullptr;
    clockSpeed.realQueryPerformanceCounter = nullptr;
    for (void*& clock : clockSpeed.hookedClocks) clock = nullptr;
    hookUninitialise();
    osClearModules();
    osSetMainModuleBase(0);
    munmap(image, imageSize);
  }

  bool stepClampWritten() const { return image[0x202AAA] == 0xEB && image[0x202AAB] == 0x2E; }
  bool entryRestored(int clock = 2) const {
    return std::memcmp(originalEntries[clock], fakeEntries[clock], sizeof originalEntries[clock]) == 0;
  }
  bool allEntriesRestored() const { return entryRestored(0) && entryRestored(1) && entryRestored(2); }
  bool noEntryRestored() const { return !entryRestored(0) && !entryRestored(1) && !entryRestored(2); }
  // Each real pointer holds a trampoline: set, and not the clock's own entry point.
  bool realClocksAreTrampolines() const {
    const void* const reals[3] = {reinterpret_cast<const void*>(clockSpeed.realGetTickCount),
                                  reinterpret_cast<const void*>(clockSpeed.realGetTickCount64),
                                  reinterpret_cast<const void*>(clockSpeed.realQueryPerformanceCounter)};
    for (int clock = 0; clock < 3; ++clock)
      if (!reals[clock] || reals[clock] == fakeEntries[clock]) return false;
    return true;
  }

  // The three fakes' entry points: GetTickCount, GetTickCount64, QueryPerformanceCounter.
  const void* const fakeEntries[3] = {reinterpret_cast<const void*>(fakeGetTickCount),
                                      reinterpret_cast<const void*>(fakeGetTickCount64),
                                      reinterpret_cast<const void*>(fakeQueryPerformanceCounter)};
  uint8_t* image = nullptr;
  uint8_t originalEntries[3][5] = {};
};

struct Readings {
  uint32_t ticks;
  uint64_t ticks64;
  int64_t counter;
};
Readings processReadings() { return {processGetTickCount(), processGetTickCount64(), processCounter()}; }

TEST_F(ClockSpeed, InstalledAtOneTheHookedClocksAreTheRealOnesExactly) {
  installClockHooks();
  ASSERT_TRUE(clockSpeed.clockHooksInstalled);
  EXPECT_FALSE(entryRestored()) << "the entry point is patched";
  EXPECT_TRUE(stepClampWritten());
  EXPECT_EQ(image[0x202AA9], 0xCC) << "only the two bytes are written";
  EXPECT_EQ(image[0x202AAC], 0xCC);
  const struct {
    const char* what;
    uint32_t ticks;
    uint64_t ticks64;
    int64_t counter;
  } readings[] = {
      {"the readings at the install", 5000, 1ull << 36, 1000000000},
      {"one tick later", 5001, (1ull << 36) + 1, 1000000001},
      {"large readings", 123456789, (1ull << 45) + 987, 9876543210123},
      {"the 32-bit count at its top", 0xFFFFFFFFu, 1ull << 52, 1ll << 52},
  };
  for (const auto& reading : readings) {
    SCOPED_TRACE(reading.what);
    setRealClocks(reading.ticks, reading.ticks64, reading.counter);
    EXPECT_EQ(processGetTickCount(), reading.ticks);
    EXPECT_EQ(processGetTickCount64(), reading.ticks64);
    EXPECT_EQ(processCounter(), reading.counter);
  }
}

TEST_F(ClockSpeed, TwoDoublesTheRateFromTheMomentOfApplying) {
  installClockHooks();
  advanceRealClocks(700, 7000);
  applyClockSpeed(2.0f);
  EXPECT_EQ(clockSpeed.clockFactor, 2.0);
  EXPECT_EQ(processGetTickCount(), 5700u) << "no jump at the moment of applying";
  EXPECT_EQ(processGetTickCount64(), (1ull << 36) + 700);
  EXPECT_EQ(processCounter(), 1000007000);
  advanceRealClocks(250, 10000000);
  EXPECT_EQ(processGetTickCount(), 6200u);
  EXPECT_EQ(processGetTickCount64(), (1ull << 36) + 1200);
  EXPECT_EQ(processCounter(), 1020007000);
  EXPECT_EQ(realPerformanceCounter(), 1010007000) << "the bot's own timing stays real";
}

// While every hooked clock reads what the real one reads, 1.0 detaches the three in one
// batch: no reading changes. That holds whatever speeds ran, as long as they left no
// offset (2.0 for 100 ms gains what 0.5 for 200 ms loses).
TEST_F(ClockSpeed, OneWithoutAnOffsetDetachesAllThreeAndKeepsTheFactor) {
  struct Step {
    uint32_t realMs;  // real time that passes (as many counter ticks)
    float speed;      // then applied
  };
  const struct {
    const char* what;
    std::vector<Step> steps;  // after the install
    uint32_t realMs;          // real time that passes before 1.0
    double factor;            // clockFactor afterwards
  } cases[] = {{"right after the install", {}, 0, 1.0},
               {"700 ms after the install", {}, 700, 1.0},
               {"2.0 with no time passing", {{300, 2.0f}}, 0, 2.0},
               {"2.0 and 0.5 cancelling out", {{300, 2.0f}, {100, 0.5f}}, 200, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setRealClocks(5000, 1ull << 36, 1000000000);
    installClockHooks();
    ASSERT_TRUE(clockSpeed.clockHooksInstalled);
    ASSERT_TRUE(noEntryRestored());
    for (const Step& step : c.steps) {
      advanceRealClocks(step.realMs, step.realMs);
      applyClockSpeed(step.speed);
    }
    advanceRealClocks(c.realMs, c.realMs);
    ASSERT_TRUE(clockSpeed.clockHooksInstalled);
    ASSERT_EQ(processGetTickCount(), fakeClocks.ticks.load()) << "no offset";
    ASSERT_EQ(processGetTickCount64(), fakeClocks.ticks64.load());
    ASSERT_EQ(processCounter(), fakeClocks.counter.load());
    applyClockSpeed(1.0f);
    EXPECT_FALSE(clockSpeed.clockHooksInstalled);
    EXPECT_EQ(clockSpeed.clockFactor, c.factor);
    EXPECT_TRUE(allEntriesRestored());
    EXPECT_TRUE(realClocksAreTrampolines()) << "the real pointers keep the trampolines, never the clocks";
    advanceRealClocks(100, 100);
    EXPECT_EQ(clockSpeed.realGetTickCount(), fakeClocks.ticks.load()) << "the trampolines reach the real clocks";
    EXPECT_EQ(clockSpeed.realGetTickCount64(), fakeClocks.ticks64.load());
    EXPECT_EQ(processGetTickCount(), fakeClocks.ticks.load());
    EXPECT_EQ(processGetTickCount64(), fakeClocks.ticks64.load());
    EXPECT_EQ(processCounter(), fakeClocks.counter.load());
    EXPECT_EQ(realPerformanceCounter(), fakeClocks.counter.load());

    applyClockSpeed(1.0f);  // nothing to do
    EXPECT_FALSE(clockSpeed.clockHooksInstalled);
    EXPECT_EQ(clockSpeed.clockFactor, c.factor);
    EXPECT_TRUE(allEntriesRestored());
    clockSpeed.clockFactor = 1.0;
  }
}

TEST_F(ClockSpeed, ReattachingAfterOneStartsFromThePresentRealReading) {
  installClockHooks();
  advanceRealClocks(1000, 1000);
  applyClockSpeed(1.0f);  // no offset: detached
  ASSERT_FALSE(clockSpeed.clockHooksInstalled);
  image[0x202AAA] = 0x74;  // the game's byte put back by someone: the next install writes the jump again
  advanceRealClocks(1000, 1000);
  applyClockSpeed(0.5f);
  ASSERT_TRUE(clockSpeed.clockHooksInstalled);
  EXPECT_TRUE(stepClampWritten());
  EXPECT_EQ(processGetTickCount(), 7000u);
  EXPECT_EQ(processCounter(), 1000002000);
  advanceRealClocks(1000, 1001);
  EXPECT_EQ(processGetTickCount(), 7500u);
  EXPECT_EQ(processGetTickCount64(), (1ull << 36) + 2500);
  EXPECT_EQ(processCounter(), 1000002500) << "truncated toward zero";
}

// After another speed the hooked clocks are ahead of the real ones (above 1.0) or behind them
// (below): detaching would make every clock of the process jump back or forward by that much.
// So 1.0 keeps the replacements attached and carries each clock on at real rate.
TEST_F(ClockSpeed, OneAfterAnotherSpeedStaysAttachedAndRunsAtRealRateWithoutAJump) {
  for (float speed : {2.0f, 0.5f, 3.0f, 0.25f}) {
    SCOPED_TRACE(testing::Message() << "back to 1.0 after " << speed);
    setRealClocks(5000, 1ull << 36, 1000000000);
    applyClockSpeed(speed);
    advanceRealClocks(1000, 1000000);
    const Readings before = processReadings();
    ASSERT_NE(before.ticks, fakeClocks.ticks.load()) << "an offset";
    applyClockSpeed(1.0f);
    EXPECT_TRUE(clockSpeed.clockHooksInstalled);
    EXPECT_EQ(clockSpeed.clockFactor, speed) << "the previous speed is kept";
    EXPECT_TRUE(noEntryRestored());
    const Readings after = processReadings();
    EXPECT_EQ(after.ticks, before.ticks) << "no jump at the moment of applying";
    EXPECT_EQ(after.ticks64, before.ticks64);
    EXPECT_EQ(after.counter, before.counter);
    advanceRealClocks(250, 250000);
    EXPECT_EQ(processGetTickCount(), before.ticks + 250) << "real rate";
    EXPECT_EQ(processGetTickCount64(), before.ticks64 + 250);
    EXPECT_EQ(processCounter(), before.counter + 250000);
    EXPECT_EQ(realPerformanceCounter(), fakeClocks.counter.load());

    applyClockSpeed(1.0f);  // again: still no jump, still attached
    EXPECT_TRUE(clockSpeed.clockHooksInstalled);
    EXPECT_EQ(processGetTickCount(), before.ticks + 250);
    advanceRealClocks(250, 250000);
    EXPECT_EQ(processCounter(), before.counter + 500000);

    // The unload's detach: the clocks rejoin the real ones, jumping by the offset.
    removeClockHooks();
    EXPECT_FALSE(clockSpeed.clockHooksInstalled);
    EXPECT_TRUE(allEntriesRestored());
    EXPECT_EQ(processGetTickCount(), fakeClocks.ticks.load());
    EXPECT_EQ(processCounter(), fakeClocks.counter.load());
  }
}

// A run of speeds, each applied after one real second: at every change each clock goes on from
// its reading right before, and then advances by the new speed per real millisecond (tick).
TEST_F(ClockSpeed, EveryChangeOfSpeedCarriesEachClockOnWithoutAJump) {
  const std::vector<float> runs[] = {{2.0f, 0.5f},
                                     {0.5f, 2.0f},
                                     {4.0f, 1.5f},
                                     {0.25f, 0.75f},
                                     {2.0f, 1.0f, 0.5f},
                                     {0.5f, 1.0f, 2.0f},
                                     {2.0f, 1.0f, 1.0f, 3.0f},
                                     {3.0f, 1.0f, 0.25f, 1.0f}};
  for (const auto& run : runs) {
    setRealClocks(5000, 1ull << 36, 1000000000);
    Readings expected{5000, 1ull << 36, 1000000000};
    std::string trail;
    for (float speed : run) {
      trail += " -> " + std::to_string(speed);
      SCOPED_TRACE(trail);
      const Readings before = processReadings();
      applyClockSpeed(speed);
      ASSERT_TRUE(clockSpeed.clockHooksInstalled);
      const Readings after = processReadings();
      EXPECT_EQ(after.ticks, before.ticks);
      EXPECT_EQ(after.ticks64, before.ticks64);
      EXPECT_EQ(after.counter, before.counter);
      advanceRealClocks(1000, 1000000);
      expected.ticks += static_cast<uint32_t>(1000 * speed);
      expected.ticks64 += static_cast<uint64_t>(1000 * speed);
      expected.counter += static_cast<int64_t>(1000000 * speed);
      EXPECT_EQ(processGetTickCount(), expected.ticks);
      EXPECT_EQ(processGetTickCount64(), expected.ticks64);
      EXPECT_EQ(processCounter(), expected.counter);
    }
    removeClockHooks();  // a fresh attach for the next run
  }
}

TEST_F(ClockSpeed, RefusesSpeedsThatWouldStopOrReverseTime) {
  applyClockSpeed(2.0f);
  const ClockOrigins before = currentClockOrigins();
  for (float speed : {0.0f, -0.0f, -1.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    advanceRealClocks(10, 10);
    applyClockSpeed(speed);
    EXPECT_EQ(clockSpeed.clockFactor, 2.0) << speed;
    EXPECT_TRUE(clockSpeed.clockHooksInstalled) << speed;
    const ClockOrigins after = currentClockOrigins();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << speed;
  }
  EXPECT_EQ(processGetTickCount(), 5000u + 2 * 70);
}

TEST_F(ClockSpeed, TheThirtyTwoBitCountStaysRightAcrossARealWrap) {
  setRealClocks(0xFFFFFF00u, 0, 0);
  installClockHooks();
  advanceRealClocks(0x200, 0);  // the real count wraps to 0x100
  EXPECT_EQ(processGetTickCount(), 0x100u) << "at 1.0 it wraps exactly with the real count";
  applyClockSpeed(2.0f);
  const uint32_t atChange = processGetTickCount();
  EXPECT_EQ(atChange, 0x100u);
  advanceRealClocks(0x80, 0);
  EXPECT_EQ(processGetTickCount() - atChange, 0x100u);

  removeClockHooks();  // a fresh attach just below the wrap
  setRealClocks(0xFFFFFFF0u, 0, 0);
  applyClockSpeed(3.0f);
  advanceRealClocks(0x20, 0);  // across the wrap while scaled
  EXPECT_EQ(processGetTickCount(), 0xFFFFFFF0u + 0x60u);
}

TEST_F(ClockSpeed, WithoutKernel32ItWritesTheJumpAndTriesAgainLater) {
  osClearModules();
  installClockHooks();
  EXPECT_TRUE(stepClampWritten());
  EXPECT_FALSE(clockSpeed.clockHooksInstalled);
  applyClockSpeed(2.0f);
  EXPECT_FALSE(clockSpeed.clockHooksInstalled);
  EXPECT_EQ(clockSpeed.clockFactor, 2.0) << "the speed is kept for when the clocks can be hooked";
  EXPECT_EQ(realPerformanceCounter(), 0);
  registerFakeKernel();
  applyClockSpeed(2.0f);
  ASSERT_TRUE(clockSpeed.clockHooksInstalled);
  advanceRealClocks(10, 10);
  EXPECT_EQ(processGetTickCount(), 5020u);
}

// The jump goes only over the game's own je, and the unload puts that je back byte for byte;
// bytes of another build, or bytes something else wrote over the jump, are left as they are
// with one console line.
TEST_F(ClockSpeed, TheStepClampJumpReplacesOnlyTheGamesBytesAndTheUnloadPutsThemBack) {
  struct Case {
    const char* name;
    std::vector<uint8_t> before;           // at 0x202AAA before the install
    std::vector<uint8_t> overwrittenWith;  // written over the site after the install, if any
    std::vector<uint8_t> afterInstall;
    std::vector<uint8_t> afterUnload;
    int consoleLines;  // of the install and the unload together
  };
  const Case cases[] = {
      {"the game's je", {0x74, 0x2E}, {}, {0xEB, 0x2E}, {0x74, 0x2E}, 0},
      {"another build's bytes", {0x75, 0x10}, {}, {0x75, 0x10}, {0x75, 0x10}, 1},
      {"the jump overwritten by someone else", {0x74, 0x2E}, {0x90, 0x90}, {0xEB, 0x2E}, {0x90, 0x90}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memcpy(image + 0x202AAA, c.before.data(), 2);
    ::testing::internal::CaptureStdout();
    installClockHooks();
    const std::vector<uint8_t> installed(image + 0x202AAA, image + 0x202AAC);
    if (!c.overwrittenWith.empty()) std::memcpy(image + 0x202AAA, c.overwrittenWith.data(), 2);
    removeClockHooks();
    restoreStepClamp();
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(installed, c.afterInstall);
    EXPECT_EQ(std::vector<uint8_t>(image + 0x202AAA, image + 0x202AAC), c.afterUnload);
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), c.consoleLines) << console;
    if (c.consoleLines) {
      EXPECT_NE(console.find("offset 0x202AAA"), std::string::npos) << console;
    }
    EXPECT_EQ(image[0x202AA9], 0xCC);
    EXPECT_EQ(image[0x202AAC], 0xCC);
    clockSpeed.stepClampJumped = false;
  }
}

TEST_F(ClockSpeed, ANullCounterPointerIsRefusedWithoutAWrite) { EXPECT_EQ(scaledQueryPerformanceCounter(nullptr), 0); }

// A replacement may read a real pointer at any moment and call through it later, after the
// clocks were detached and attached again: every value the pointers ever held reaches the real
// clock. Had one held the clock's own entry point while detached, calling it after the
// re-attach would run the replacement inside itself.
TEST_F(ClockSpeed, EveryValueTheRealPointersHeldReachesTheRealClock) {
  std::vector<QueryPerformanceCounterFn> held;
  installClockHooks();
  held.push_back(clockSpeed.realQueryPerformanceCounter);
  applyClockSpeed(1.0f);  // no offset: detached
  ASSERT_FALSE(clockSpeed.clockHooksInstalled);
  held.push_back(clockSpeed.realQueryPerformanceCounter);
  applyClockSpeed(3.0f);
  ASSERT_TRUE(clockSpeed.clockHooksInstalled);
  held.push_back(clockSpeed.realQueryPerformanceCounter);
  advanceRealClocks(100, 100000);
  ASSERT_NE(processCounter(), fakeClocks.counter.load()) << "the hooked counter runs three times as fast";
  for (QueryPerformanceCounterFn real : held) {
    int64_t count = 0;
    EXPECT_EQ(real(&count), 1);
    EXPECT_EQ(count, fakeClocks.counter.load()) << "a held pointer ran the replacement";
  }
  EXPECT_TRUE(realClocksAreTrampolines());
}

// An attach that cannot hold every thread still (here: one blocks the holding signal) writes no
// clock's entry point and leaves the clocks uninstalled; the next call attaches all three.
TEST_F(ClockSpeed, AnAttachThatCannotBeWrittenChangesNoClockAndIsTriedAgain) {
  std::atomic<bool> blocking{false}, stop{false};
  std::thread unheld([&] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    blocking = true;
    while (!stop) std::this_thread::yield();
  });
  while (!blocking) std::this_thread::yield();
  applyClockSpeed(2.0f);
  stop = true;
  unheld.join();
  EXPECT_FALSE(clockSpeed.clockHooksInstalled);
  EXPECT_TRUE(allEntriesRestored()) << "a clock's entry point was written";
  EXPECT_EQ(clockSpeed.clockFactor, 2.0) << "the speed is kept for when the clocks can be hooked";
  advanceRealClocks(10, 10);
  EXPECT_EQ(processGetTickCount(), fakeClocks.ticks.load());
  EXPECT_EQ(realPerformanceCounter(), fakeClocks.counter.load());

  applyClockSpeed(2.0f);
  ASSERT_TRUE(clockSpeed.clockHooksInstalled);
  EXPECT_TRUE(noEntryRestored());
  advanceRealClocks(10, 10);
  EXPECT_EQ(processGetTickCount(), fakeClocks.ticks.load() + 10);
}

// Readers on other threads while the main thread changes the speed over and over: each
// reader's clock never goes backwards, which a torn or mixed set of origins would break.
TEST_F(ClockSpeed, ConcurrentReadersNeverSeeAClockGoBackwards) {
  fakeClocks.live = true;
  installClockHooks();
  std::atomic<bool> stop{false};
  std::atomic<int> backwards{0};
  std::atomic<long> reads{0};
  auto reader = [&] {
    int64_t lastCounter = processCounter();
    uint64_t lastTicks64 = processGetTickCount64();
    while (!stop) {
      const int64_t counter = processCounter();
      const uint64_t ticks64 = processGetTickCount64();
      if (counter < lastCounter || ticks64 < lastTicks64) ++backwards;
      lastCounter = counter;
      lastTicks64 = ticks64;
      ++reads;
    }
  };
  std::thread first(reader), second(reader);
  const float speeds[] = {3.0f, 0.25f, 1.0f, 7.5f, 0.5f, 1.5f, 1.0f, 0.1f};
  // At least 3000 changes, and on until the readers have read a good deal meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; (i < 3000 || reads < 200000) && std::chrono::steady_clock::now() < deadline; ++i)
    applyClockSpeed(speeds[i % 8]);
  stop = true;
  first.join();
  second.join();
  EXPECT_EQ(backwards, 0);
  EXPECT_GE(reads, 200000);
}

}  // namespace
