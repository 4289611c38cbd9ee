// Batches of hooks, as the clocks use them, on fake clocks: emitted functions with the prologue
// of Wine's clock functions. The places given the trampolines keep them for good, the hooks on
// or off, so a place read at any moment reaches the real function.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sys/mman.h>

#include <csignal>
#endif

#include "hooking/hook_engine.h"
#include "tests/hooking/emitted_code.h"

namespace {

using ClockFn = int (*)();

// int clock() { return value; }
//   8B FF           mov edi, edi
//   55              push ebp
//   8B EC           mov ebp, esp
//   B8 imm32        mov eax, value
//   5D              pop ebp
//   C3              ret
constexpr uint8_t clockBytes = 12;
uint8_t* emitClock(EmittedCode& code, uint8_t value) {
  return code.emit({0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, value, 0, 0, 0, 0x5D, 0xC3});
}

void* realFirst = nullptr;  // the trampoline places
void* realSecond = nullptr;
int scaledFirst() { return reinterpret_cast<ClockFn>(realFirst)() + 1000; }
int scaledSecond() { return reinterpret_cast<ClockFn>(realSecond)() + 2000; }

int callAt(const void* function) {
  volatile ClockFn call = reinterpret_cast<ClockFn>(const_cast<void*>(function));
  return call();
}

class HookBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    first = emitClock(code, 1);
    second = emitClock(code, 2);
    firstBytes.assign(first, first + clockBytes);
    ASSERT_EQ(hookInitialise(), HookStatus::Ok);
    ASSERT_EQ(hookCreate(first, reinterpret_cast<void*>(scaledFirst), &realFirst), HookStatus::Ok);
    ASSERT_EQ(hookCreate(second, reinterpret_cast<void*>(scaledSecond), &realSecond), HookStatus::Ok);
  }
  void TearDown() override {
    EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
    realFirst = realSecond = nullptr;
  }

  HookStatus switchBoth(bool on) {
    const HookSwitch both[] = {{first, on}, {second, on}};
    return hookSwitch(both, 2);
  }
  bool firstUnchanged() const { return std::vector<uint8_t>(first, first + clockBytes) == firstBytes; }

  EmittedCode code;
  uint8_t* first = nullptr;
  uint8_t* second = nullptr;
  std::vector<uint8_t> firstBytes;
};

TEST_F(HookBatch, SwitchesItsHooksTogetherWhileThePlacesKeepTheirTrampolines) {
  EXPECT_NE(realFirst, first);
  EXPECT_NE(realSecond, second);
  EXPECT_EQ(callAt(first), 1) << "created hooks are off";

  ASSERT_EQ(switchBoth(true), HookStatus::Ok);
  EXPECT_EQ(callAt(first), 1001);
  EXPECT_EQ(callAt(second), 2002);
  EXPECT_EQ(callAt(realFirst), 1) << "the place reaches the real function";

  void* const trampoline = realFirst;
  ASSERT_EQ(switchBoth(false), HookStatus::Ok);
  EXPECT_TRUE(firstUnchanged());
  EXPECT_EQ(callAt(first), 1);
  EXPECT_EQ(callAt(second), 2);
  EXPECT_EQ(realFirst, trampoline) << "off, the place keeps its trampoline, never the target";
  EXPECT_EQ(callAt(realFirst), 1);

  // On again, as a new speed does after a speed of 1.0.
  ASSERT_EQ(switchBoth(true), HookStatus::Ok);
  EXPECT_EQ(callAt(first), 1001);
  EXPECT_EQ(callAt(realFirst), 1);
  ASSERT_EQ(switchBoth(true), HookStatus::Ok) << "hooks in the wanted state are left alone";
  EXPECT_EQ(callAt(first), 1001);
}

// A replacement that read its place while the hooks were off, and calls through what it read
// after they are on again, still reaches the real function: had the place held the target
// then, the call would run the replacement a second time.
TEST_F(HookBatch, APlaceReadWhileTheHooksWereOffStillReachesTheRealFunctionOnceTheyAreOnAgain) {
  ASSERT_EQ(switchBoth(true), HookStatus::Ok);
  ASSERT_EQ(switchBoth(false), HookStatus::Ok);
  void* const readWhileOff = realFirst;
  ASSERT_EQ(switchBoth(true), HookStatus::Ok);
  EXPECT_EQ(callAt(readWhileOff), 1) << "the replacement ran a second time";
  // Enabling every hook switches a batch that was switched off on again, and its replacement
  // calls the real function, not itself.
  ASSERT_EQ(switchBoth(false), HookStatus::Ok);
  ASSERT_EQ(hookEnableAll(), HookStatus::Ok);
  EXPECT_EQ(callAt(first), 1001);
  EXPECT_EQ(callAt(second), 2002);
}

TEST_F(HookBatch, DisablingAllHooksAtUnloadTakesTheBatchAway) {
  ASSERT_EQ(switchBoth(true), HookStatus::Ok);
  ASSERT_EQ(hookDisableAll(), HookStatus::Ok);
  EXPECT_TRUE(firstUnchanged());
  EXPECT_EQ(callAt(first), 1);
  EXPECT_EQ(callAt(second), 2);
  EXPECT_EQ(callAt(realFirst), 1) << "the trampoline still works for a replacement still running";
}

TEST_F(HookBatch, ABatchThatCannotBeWholeSwitchesNothing) {
  uint8_t* tooShort = code.emit({0x33, 0xC0, 0xC3, 0xCC, 0xCC, 0xCC});  // xor eax, eax; ret
  void* realShort = nullptr;
  EXPECT_EQ(hookCreate(tooShort, reinterpret_cast<void*>(scaledSecond), &realShort), HookStatus::CannotRelocate);
  EXPECT_EQ(realShort, nullptr);
  struct Row {
    const char* what;
    std::vector<HookSwitch> switches;
    HookStatus status;
  };
  const Row rows[] = {
      {"a target without a hook", {{first, true}, {tooShort, true}}, HookStatus::NotCreated},
      {"no target", {{first, true}, {nullptr, true}}, HookStatus::NotCreated},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(hookSwitch(row.switches.data(), row.switches.size()), row.status);
    EXPECT_TRUE(firstUnchanged());
    EXPECT_EQ(callAt(first), 1);
  }
  EXPECT_EQ(hookSwitch(nullptr, 1), HookStatus::BadArgument);
  EXPECT_EQ(hookSwitch(nullptr, 0), HookStatus::Ok) << "an empty batch";
  // Nothing is left behind: the same hook switches in the next batch.
  const HookSwitch alone{first, true};
  ASSERT_EQ(hookSwitch(&alone, 1), HookStatus::Ok);
  EXPECT_EQ(callAt(first), 1001);
}

// A hook whose code can no longer be written (here: its page is gone) fails the batch after the
// others were written: they are put back in the same hold of the other threads.
TEST_F(HookBatch, AWriteThatFailsPutsBackWhatTheBatchWroteBeforeIt) {
#ifdef _WIN32
  auto* page = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  ASSERT_NE(page, nullptr);
#else
  auto* page = static_cast<uint8_t*>(
      mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(page, MAP_FAILED);
#endif
  std::memcpy(page, first, clockBytes);
  void* realGone = nullptr;
  ASSERT_EQ(hookCreate(page, reinterpret_cast<void*>(scaledSecond), &realGone), HookStatus::Ok);
#ifdef _WIN32
  VirtualFree(page, 0, MEM_RELEASE);
#else
  munmap(page, 4096);
#endif
  const HookSwitch batch[] = {{first, true}, {second, true}, {page, true}};
  EXPECT_EQ(hookSwitch(batch, 3), HookStatus::MemoryProtect);
  EXPECT_TRUE(firstUnchanged()) << "the first jump stayed written";
  EXPECT_EQ(callAt(first), 1);
  EXPECT_EQ(callAt(second), 2);
  EXPECT_EQ(switchBoth(true), HookStatus::Ok) << "the hooks that can be written still switch";
  EXPECT_EQ(callAt(first), 1001);
}

TEST(HookBatchLifetime, NothingSwitchesBeforeTheEngineRuns) {
  EmittedCode code;
  uint8_t* clock = emitClock(code, 1);
  const HookSwitch on{clock, true};
  EXPECT_EQ(hookSwitch(&on, 1), HookStatus::NotInitialised);
  EXPECT_EQ(callAt(clock), 1);
}

#ifndef _WIN32
// A batch that cannot hold another thread still (it blocks the holding signal) writes nothing.
// The trampoline a place was given stays valid and is never handed to another hook: a thread may
// have read the place and be about to call through it.
TEST_F(HookBatch, ABatchThatCannotHoldTheThreadsWritesNothingAndKeepsTheTrampolines) {
  std::atomic<bool> blocking{false}, stop{false};
  std::atomic<void*> seen{nullptr};
  std::thread unheld([&] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    blocking = true;
    while (!stop) seen = *reinterpret_cast<void* volatile*>(&realFirst);
  });
  while (!blocking) std::this_thread::yield();
  EXPECT_EQ(switchBoth(true), HookStatus::ThreadsNotHeld);
  stop = true;
  unheld.join();
  EXPECT_TRUE(firstUnchanged());
  EXPECT_EQ(callAt(first), 1);
  ASSERT_EQ(seen.load(), realFirst) << "the other thread read the trampoline";

  uint8_t* third = emitClock(code, 3);
  void* realThird = nullptr;
  ASSERT_EQ(hookCreate(third, reinterpret_cast<void*>(scaledSecond), &realThird), HookStatus::Ok);
  EXPECT_NE(realThird, seen.load()) << "the trampoline the other thread read was given to another hook";
  EXPECT_EQ(callAt(seen.load()), 1) << "the trampoline the other thread read no longer reaches the real function";
  EXPECT_EQ(switchBoth(true), HookStatus::Ok);
  EXPECT_EQ(callAt(first), 1001);
}
#endif

}  // namespace
