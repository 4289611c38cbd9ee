/*
 * Gives the tests three clock functions with hand-assembled entry points, each jumping to a C++
 * body that reads fakeClocks or, in live mode, the monotonic clock. registerFakeKernel then
 * publishes those entry points under the Kernel32 names, so code that looks the clocks up by name
 * finds the fakes.
 */
#include "fake_kernel_clocks.h"

#include <ctime>

#include "platform/os_code.h"

FakeClockValues fakeClocks;

namespace {
int64_t monotonicMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The integer division drops the part below a microsecond: 2 s and 1500 ns give 2000001.
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
}  // namespace

// The bodies the fakes jump to after their prologue.
extern "C" {
// In live mode the cast keeps the low 32 bits of the millisecond count, so it wraps at 2^32.
uint32_t DAVA_STDCALL fakeTickCountBody() {
  return fakeClocks.live ? static_cast<uint32_t>(monotonicMicroseconds() / 1000) : fakeClocks.ticks.load();
}
uint64_t DAVA_STDCALL fakeTickCount64Body() {
  return fakeClocks.live ? static_cast<uint64_t>(monotonicMicroseconds() / 1000) : fakeClocks.ticks64.load();
}
int DAVA_STDCALL fakeCounterBody(int64_t* count) {
  *count = fakeClocks.live ? monotonicMicroseconds() : fakeClocks.counter.load();
  return 1;
}
}

// 8B FF 55 8B EC  mov edi,edi; push ebp; mov ebp,esp
// 5D              pop ebp
// E9 rel32        jmp body (same arguments, same stack)
#define FAKE_CLOCK(name, body)           \
  ".globl " name                         \
  "\n"                                   \
  ".type " name ", @function\n" name     \
  ":\n"                                  \
  ".byte 0x8B, 0xFF, 0x55, 0x8B, 0xEC\n" \
  ".byte 0x5D\n"                         \
  "jmp " body "\n"
asm(".text\n" FAKE_CLOCK("fakeGetTickCount", "fakeTickCountBody")
        FAKE_CLOCK("fakeGetTickCount64", "fakeTickCount64Body")
            FAKE_CLOCK("fakeQueryPerformanceCounter", "fakeCounterBody"));
#undef FAKE_CLOCK

void registerFakeKernel() {
  // Its address alone serves as the module handle; being static, it is the same on each call.
  static int kernelHandle;
  osRegisterModule("Kernel32.dll", &kernelHandle);
  osRegisterSymbol(&kernelHandle, "GetTickCount", reinterpret_cast<void*>(fakeGetTickCount));
  osRegisterSymbol(&kernelHandle, "GetTickCount64", reinterpret_cast<void*>(fakeGetTickCount64));
  osRegisterSymbol(&kernelHandle, "QueryPerformanceCounter", reinterpret_cast<void*>(fakeQueryPerformanceCounter));
}
