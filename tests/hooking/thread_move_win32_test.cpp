// A thread stopped inside the bytes that the hook's jump overwrites is moved to the same
// instruction in the trampoline: a suspended thread is placed there by hand, and its registers
// after enabling show where it will go on.
#include <windows.h>

#include <gtest/gtest.h>

#include "hooking/hook_engine.h"
#include "tests/hooking/emitted_code.h"

namespace {

void* realTarget = nullptr;
int unusedReplacement() { return 0; }
void* exitThreadAddress = nullptr;  // read by the exit stub's call [abs]

DWORD WINAPI idle(void*) { return 0; }

TEST(ThreadMove, AThreadStoppedInsideTheOverwrittenBytesGoesOnInTheTrampoline) {
  EmittedCode code;
  //   target: 31 C0  xor eax, eax
  //           40     inc eax      (x3: bytes 0..4 move to the trampoline)
  //           40 40
  //           40     inc eax
  //           C3     ret
  uint8_t* target = code.emit({0x31, 0xC0, 0x40, 0x40, 0x40, 0x40, 0xC3});
  //   exit:   50              push eax
  //           FF 15 abs32     call [exitThreadAddress]
  exitThreadAddress = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitThread"));
  uint8_t* exitStub = code.emit({0x50, 0xFF, 0x15, 0, 0, 0, 0});
  const uint32_t slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&exitThreadAddress));
  std::memcpy(exitStub + 3, &slot, 4);

  ASSERT_EQ(hookInitialise(), HookStatus::Ok);
  ASSERT_EQ(hookCreate(target, reinterpret_cast<void*>(unusedReplacement), &realTarget), HookStatus::Ok);

  // A suspended thread that will run from the first inc with eax = 100 and return into exit.
  HANDLE thread = CreateThread(nullptr, 0, idle, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  CONTEXT registers{};
  registers.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  ASSERT_TRUE(GetThreadContext(thread, &registers));
  registers.Esp = (registers.Esp - 64) & ~15u;
  const uint32_t exitAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(exitStub));
  ASSERT_TRUE(
      WriteProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(registers.Esp), &exitAddress, 4, nullptr));
  registers.Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(target) + 2);
  registers.Eax = 100;
  ASSERT_TRUE(SetThreadContext(thread, &registers));

  ASSERT_EQ(hookEnable(target), HookStatus::Ok);
  registers.ContextFlags = CONTEXT_CONTROL;
  ASSERT_TRUE(GetThreadContext(thread, &registers));
  EXPECT_EQ(registers.Eip, reinterpret_cast<uintptr_t>(realTarget) + 2) << "not moved";

  // It runs the trampoline's two incs, jumps back to the last one and returns 104.
  ResumeThread(thread);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  GetExitCodeThread(thread, &exitCode);
  EXPECT_EQ(exitCode, 104u);
  CloseHandle(thread);
  EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
}

}  // namespace
