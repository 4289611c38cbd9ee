// Under Wine: a batch of hooks on the real clocks of kernel32, as the clocks use it, and the
// graphics hook on the real opengl32.dll.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "hooking/graphics_hook.h"
#include "hooking/hook_engine.h"
#include "platform/calling.h"

namespace {

using TickFn = DWORD(DAVA_STDCALL*)();
using Tick64Fn = ULONGLONG(DAVA_STDCALL*)();
using CounterFn = BOOL(DAVA_STDCALL*)(LARGE_INTEGER*);
using SwapFn = BOOL(DAVA_STDCALL*)(HDC);

// Filled in by hookCreate with the address that leads to the real clock. It is null until then, so
// the replacements below must not run before their hooks are created.
void* realTick = nullptr;
void* realTick64 = nullptr;
void* realCounter = nullptr;
std::atomic<long> replacedReads{0};

// Calls on through realTick and not by name: while the hook is on, GetTickCount itself leads back
// here and the call would recurse without end. Signature and calling convention have to match the
// clock's, since callers believe they are calling it.
DWORD DAVA_STDCALL countedTick() {
  ++replacedReads;
  return reinterpret_cast<TickFn>(realTick)();
}
ULONGLONG DAVA_STDCALL countedTick64() {
  ++replacedReads;
  return reinterpret_cast<Tick64Fn>(realTick64)();
}
BOOL DAVA_STDCALL countedCounter(LARGE_INTEGER* count) {
  ++replacedReads;
  return reinterpret_cast<CounterFn>(realCounter)(count);
}

TEST(WineClocks, ABatchSwitchesTheThreeClocksOfKernel32OnAndOff) {
  HMODULE kernel32 = GetModuleHandleA("Kernel32.dll");
  ASSERT_NE(kernel32, nullptr);
  void* const tick = reinterpret_cast<void*>(GetProcAddress(kernel32, "GetTickCount"));
  void* const tick64 = reinterpret_cast<void*>(GetProcAddress(kernel32, "GetTickCount64"));
  void* const counter = reinterpret_cast<void*>(GetProcAddress(kernel32, "QueryPerformanceCounter"));
  ASSERT_TRUE(tick && tick64 && counter);
  // The pointers are volatile so that the compiler loads them again for each call and really calls
  // the exported address, where the hook takes effect.
  volatile TickFn callTick = reinterpret_cast<TickFn>(tick);
  volatile Tick64Fn callTick64 = reinterpret_cast<Tick64Fn>(tick64);
  volatile CounterFn callCounter = reinterpret_cast<CounterFn>(counter);
  // Five bytes are what a jmp rel32 takes (E9 and a 4-byte displacement). They are copied before
  // any hook exists, so the later comparison is with untouched code.
  unsigned char entries[3][5];
  std::memcpy(entries[0], tick, 5);
  std::memcpy(entries[1], tick64, 5);
  std::memcpy(entries[2], counter, 5);

  ASSERT_EQ(hookInitialise(), HookStatus::Ok);
  ASSERT_EQ(hookCreate(tick, reinterpret_cast<void*>(countedTick), &realTick), HookStatus::Ok);
  ASSERT_EQ(hookCreate(tick64, reinterpret_cast<void*>(countedTick64), &realTick64), HookStatus::Ok);
  ASSERT_EQ(hookCreate(counter, reinterpret_cast<void*>(countedCounter), &realCounter), HookStatus::Ok);
  // Switched on only after the three creations succeeded, so no replacement can run with a null
  // real pointer.
  const HookSwitch on[] = {{tick, true}, {tick64, true}, {counter, true}};
  ASSERT_EQ(hookSwitch(on, 3), HookStatus::Ok);
  EXPECT_NE(realTick, tick);
  EXPECT_NE(realTick64, tick64);
  EXPECT_NE(realCounter, counter);

  replacedReads = 0;
  const DWORD before = callTick();
  const ULONGLONG before64 = callTick64();
  LARGE_INTEGER first{}, second{};
  EXPECT_TRUE(callCounter(&first));
  Sleep(20);
  EXPECT_TRUE(callCounter(&second));
  EXPECT_GT(second.QuadPart, first.QuadPart) << "the hooked counter still counts";
  // The tick count moves in coarse steps, and a loaded machine may sleep long: wait, within a
  // bound, for it to move at all.
  long tickReads = 1;
  // Unsigned subtraction stays right when the 32-bit count wraps: from 0xFFFFFFF0 to 0x10 gives
  // 0x20, 32 ms.
  DWORD ticked = callTick() - before;
  // One read is already counted, and each pass adds one read and one to tickReads. At most 199
  // passes of 10 ms bound the wait to about two seconds of sleep.
  for (; ticked == 0 && tickReads < 200; ++tickReads) {
    Sleep(10);
    ticked = callTick() - before;
  }
  EXPECT_GT(ticked, 0u) << "the hooked tick count still counts";
  EXPECT_GE(callTick64(), before64);
  // The 5 are before, before64, the two counter reads and the last callTick64. With two passes of
  // the loop tickReads is 3 and the total 8.
  EXPECT_EQ(replacedReads, 5 + tickReads) << "every read went through the replacements";

  const HookSwitch off[] = {{tick, false}, {tick64, false}, {counter, false}};
  ASSERT_EQ(hookSwitch(off, 3), HookStatus::Ok);
  EXPECT_EQ(std::memcmp(entries[0], tick, 5), 0) << "GetTickCount's own bytes are back";
  EXPECT_EQ(std::memcmp(entries[1], tick64, 5), 0);
  EXPECT_EQ(std::memcmp(entries[2], counter, 5), 0);
  EXPECT_NE(realTick, tick) << "the places keep their trampolines";
  EXPECT_NE(realTick64, tick64);
  EXPECT_NE(realCounter, counter);

  replacedReads = 0;
  EXPECT_GE(callTick(), before);
  EXPECT_GE(callTick64(), before64);
  // The variables change roles from here: first now holds a later reading than second, and second
  // is then read again through the trampoline.
  EXPECT_TRUE(callCounter(&first));
  EXPECT_GE(first.QuadPart, second.QuadPart);
  EXPECT_GE(reinterpret_cast<TickFn>(realTick)(), before) << "a trampoline reaches the real clock";
  EXPECT_TRUE(reinterpret_cast<CounterFn>(realCounter)(&second));
  EXPECT_GE(second.QuadPart, first.QuadPart);
  // Still 0, because the entries are unhooked and a call through a trampoline bypasses the
  // replacements.
  EXPECT_EQ(replacedReads, 0);
  EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
}

void* realSwap = nullptr;
std::atomic<long> swapsSeen{0};
BOOL DAVA_STDCALL overlaySwap(HDC dc) {
  ++swapsSeen;
  return reinterpret_cast<SwapFn>(realSwap)(dc);
}

TEST(WineGraphics, NothingBoundWithoutOpenGlThenSwapBuffersBoundOnceLoaded) {
  // LoadLibraryA below is not paired with a FreeLibrary, so this precondition holds for one run
  // per process.
  ASSERT_EQ(GetModuleHandleA("opengl32.dll"), nullptr) << "the test needs a process without it";
  EXPECT_EQ(graphicsHookSetUp(), HookStatus::Ok);
  EXPECT_EQ(graphicsHookSwapBuffers(), nullptr);
  // With no swap function found there is nothing to hook. The refusal must also leave realSwap
  // null, as checked next.
  EXPECT_EQ(graphicsHookBind(&realSwap, reinterpret_cast<void*>(overlaySwap)), HookStatus::BadArgument);
  EXPECT_EQ(realSwap, nullptr);

  HMODULE opengl = LoadLibraryA("opengl32.dll");
  ASSERT_NE(opengl, nullptr);
  void* const swap = reinterpret_cast<void*>(GetProcAddress(opengl, "wglSwapBuffers"));
  // A second set-up in the same process has to look for the module again, not keep the earlier
  // empty result.
  ASSERT_EQ(graphicsHookSetUp(), HookStatus::Ok);
  EXPECT_EQ(graphicsHookSwapBuffers(), swap);

  unsigned char original[5];
  std::memcpy(original, swap, sizeof original);
  ASSERT_EQ(graphicsHookBind(&realSwap, reinterpret_cast<void*>(overlaySwap)), HookStatus::Ok);
  volatile SwapFn call = reinterpret_cast<SwapFn>(swap);
  call(nullptr);  // no device context: the real function refuses, and the hook still ran
  EXPECT_EQ(swapsSeen, 1);

  graphicsHookShutdown();
  EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
  // Compared after both the shutdown and the uninitialise, and the call that follows must leave
  // swapsSeen at 1.
  EXPECT_EQ(std::memcmp(original, swap, sizeof original), 0);
  call(nullptr);
  EXPECT_EQ(swapsSeen, 1);
}

}  // namespace
