// Threads that the hook engine holds while it switches a hook: a suspended thread is placed by
// hand where the test needs it, and it ends with its result as the exit code.
//  - A thread stopped inside the bytes that the hook's jump overwrites is moved to the same
//    instruction in the trampoline; its registers after enabling show where it will go on.
//  - A thread held in the trampoline while the hook is disabled and enabled again runs the
//    replacement exactly once.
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

// A thread held in the trampoline has passed the hook's choice between the replacement and the
// original: however the hook is switched while it is held, the call runs the replacement once.
// The thread is placed in the trampoline with the stack that the replacement's call into it
// leaves, as if the replacement had run up to there.
int32_t replacementRuns = 0;  // counted by the emitted replacement

struct HeldRow {
  const char* what;
  uint8_t offset;  // the instruction of the trampoline the thread is placed on
};
const HeldRow heldRows[] = {
    {"held on the trampoline's first instruction", 0},
    {"held on a later instruction of the trampoline", 2},
};

TEST(ThreadMove, AThreadHeldInTheTrampolineRunsTheReplacementOnceWhileTheHookIsSwitchedOffAndOn) {
  exitThreadAddress = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitThread"));
  for (const HeldRow& row : heldRows) {
    SCOPED_TRACE(row.what);
    EmittedCode code;
    //   target:      31 C0         xor eax, eax
    //                40            inc eax      (x3: bytes 0..4 move to the trampoline)
    //                40 40
    //                40            inc eax
    //                C3            ret          gives 4
    uint8_t* target = code.emit({0x31, 0xC0, 0x40, 0x40, 0x40, 0x40, 0xC3});
    //   replacement: FF 05 abs32   inc dword [replacementRuns]
    //                E8 rel32      call trampoline
    //                6B C0 0A      imul eax, eax, 10
    //                C3            ret
    uint8_t* replacement = code.emit({0xFF, 0x05, 0, 0, 0, 0, 0xE8, 0, 0, 0, 0, 0x6B, 0xC0, 0x0A, 0xC3});
    //   exit:        50            push eax
    //                FF 15 abs32   call [exitThreadAddress]
    uint8_t* exitStub = code.emit({0x50, 0xFF, 0x15, 0, 0, 0, 0});
    const auto runsAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&replacementRuns));
    const auto slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&exitThreadAddress));
    std::memcpy(replacement + 2, &runsAddress, 4);
    std::memcpy(exitStub + 3, &slot, 4);

    ASSERT_EQ(hookInitialise(), HookStatus::Ok);
    void* trampoline = nullptr;
    ASSERT_EQ(hookCreate(target, replacement, &trampoline), HookStatus::Ok);
    const uint32_t intoTrampoline = rel32(replacement + 6, trampoline);
    std::memcpy(replacement + 7, &intoTrampoline, 4);
    ASSERT_EQ(hookEnable(target), HookStatus::Ok);

    // On the row's instruction with eax = 0, returning into the replacement, which returns into exit.
    HANDLE thread = CreateThread(nullptr, 0, idle, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    CONTEXT registers{};
    registers.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    ASSERT_TRUE(GetThreadContext(thread, &registers));
    registers.Esp = (registers.Esp - 64) & ~15u;
    const uint32_t returns[] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(replacement + 11)),
                                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(exitStub))};
    ASSERT_TRUE(WriteProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(registers.Esp), returns, sizeof returns,
                                   nullptr));
    registers.Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(trampoline) + row.offset);
    registers.Eax = 0;
    ASSERT_TRUE(SetThreadContext(thread, &registers));
    replacementRuns = 0;

    ASSERT_EQ(hookDisableAll(), HookStatus::Ok);
    ASSERT_EQ(hookEnable(target), HookStatus::Ok);
    ResumeThread(thread);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeThread(thread, &exitCode);
    CloseHandle(thread);
    EXPECT_EQ(replacementRuns, 0) << "the replacement ran again, " << replacementRuns << " more times";
    EXPECT_EQ(exitCode, 40u) << "4 from the target, times 10 for each run of the replacement";
    EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
  }
}

}  // namespace
