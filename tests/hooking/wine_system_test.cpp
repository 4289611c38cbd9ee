// Under Wine: the clock transactions on the real clocks of kernel32, and the graphics hook on
// the real opengl32.dll.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "hooking/clock_transaction.h"
#include "hooking/graphics_hook.h"
#include "hooking/hook_engine.h"
#include "platform/calling.h"

namespace {

using TickFn = DWORD(DAVA_STDCALL*)();
using Tick64Fn = ULONGLONG(DAVA_STDCALL*)();
using CounterFn = BOOL(DAVA_STDCALL*)(LARGE_INTEGER*);
using SwapFn = BOOL(DAVA_STDCALL*)(HDC);

void* realTick = nullptr;
void* realTick64 = nullptr;
void* realCounter = nullptr;
std::atomic<long> replacedReads{0};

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

TEST(WineClocks, TransactionsAttachAndDetachTheThreeClocksOfKernel32) {
  HMODULE kernel32 = GetModuleHandleA("Kernel32.dll");
  ASSERT_NE(kernel32, nullptr);
  void* const tick = reinterpret_cast<void*>(GetProcAddress(kernel32, "GetTickCount"));
  void* const tick64 = reinterpret_cast<void*>(GetProcAddress(kernel32, "GetTickCount64"));
  void* const counter = reinterpret_cast<void*>(GetProcAddress(kernel32, "QueryPerformanceCounter"));
  ASSERT_TRUE(tick && tick64 && counter);
  volatile TickFn callTick = reinterpret_cast<TickFn>(tick);
  volatile Tick64Fn callTick64 = reinterpret_cast<Tick64Fn>(tick64);
  volatile CounterFn callCounter = reinterpret_cast<CounterFn>(counter);
  realTick = tick;
  realTick64 = tick64;
  realCounter = counter;

  ASSERT_EQ(transactionBegin(), transactionOk);
  transactionUpdateThread(GetCurrentThread());
  transactionAttach(&realTick, reinterpret_cast<void*>(countedTick));
  transactionAttach(&realTick64, reinterpret_cast<void*>(countedTick64));
  transactionAttach(&realCounter, reinterpret_cast<void*>(countedCounter));
  ASSERT_EQ(transactionCommit(), transactionOk);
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
  DWORD ticked = callTick() - before;
  for (; ticked == 0 && tickReads < 200; ++tickReads) {
    Sleep(10);
    ticked = callTick() - before;
  }
  EXPECT_GT(ticked, 0u) << "the hooked tick count still counts";
  EXPECT_GE(callTick64(), before64);
  EXPECT_EQ(replacedReads, 5 + tickReads) << "every read went through the replacements";

  ASSERT_EQ(transactionBegin(), transactionOk);
  transactionUpdateThread(GetCurrentThread());
  transactionDetach(&realTick, reinterpret_cast<void*>(countedTick));
  transactionDetach(&realTick64, reinterpret_cast<void*>(countedTick64));
  transactionDetach(&realCounter, reinterpret_cast<void*>(countedCounter));
  ASSERT_EQ(transactionCommit(), transactionOk);
  EXPECT_EQ(realTick, tick);
  EXPECT_EQ(realTick64, tick64);
  EXPECT_EQ(realCounter, counter);

  replacedReads = 0;
  EXPECT_GE(callTick(), before);
  EXPECT_GE(callTick64(), before64);
  EXPECT_TRUE(callCounter(&first));
  EXPECT_GE(first.QuadPart, second.QuadPart);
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
  ASSERT_EQ(GetModuleHandleA("opengl32.dll"), nullptr) << "the test needs a process without it";
  EXPECT_EQ(graphicsHookInit(renderTypeAuto), graphicsHookOk);
  EXPECT_EQ(graphicsHookRenderType(), renderTypeNone);
  EXPECT_EQ(graphicsHookBind(swapBuffersIndex, &realSwap, reinterpret_cast<void*>(overlaySwap)),
            graphicsHookNotInitialised);
  EXPECT_EQ(realSwap, nullptr);

  HMODULE opengl = LoadLibraryA("opengl32.dll");
  ASSERT_NE(opengl, nullptr);
  void* const swap = reinterpret_cast<void*>(GetProcAddress(opengl, "wglSwapBuffers"));
  ASSERT_EQ(graphicsHookInit(renderTypeAuto), graphicsHookOk);
  EXPECT_EQ(graphicsHookRenderType(), renderTypeOpenGL);
  EXPECT_EQ(graphicsHookMethod(swapBuffersIndex), swap);
  int found = 0;
  for (int i = 0; i < swapBuffersIndex; ++i) found += graphicsHookMethod(i) != nullptr;
  EXPECT_EQ(found, swapBuffersIndex) << "every OpenGL 1.1 name is exported by opengl32";
  EXPECT_EQ(graphicsHookMethod(0), reinterpret_cast<void*>(GetProcAddress(opengl, "glAccum")));

  unsigned char original[5];
  std::memcpy(original, swap, sizeof original);
  ASSERT_EQ(graphicsHookBind(swapBuffersIndex, &realSwap, reinterpret_cast<void*>(overlaySwap)), graphicsHookOk);
  volatile SwapFn call = reinterpret_cast<SwapFn>(swap);
  call(nullptr);  // no device context: the real function refuses, and the hook still ran
  EXPECT_EQ(swapsSeen, 1);

  graphicsHookShutdown();
  EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
  EXPECT_EQ(std::memcmp(original, swap, sizeof original), 0);
  call(nullptr);
  EXPECT_EQ(swapsSeen, 1);
}

}  // namespace
