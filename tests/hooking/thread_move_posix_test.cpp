// Threads that the hook engine holds while it switches a hook, on real code: each test's thread
// blocks in a system call entered straight with int 0x80 from emitted code, so the kernel
// reports exactly where it stands (/proc/.../syscall).
//  - A thread stopped inside the bytes that the hook's jump overwrites is let go until it has
//    left them, and only then is the jump written: no thread's registers are written. (A thread
//    that stays inside, held by someone else, is moved into the trampoline:
//    thread_move_win32_test.cpp.)
//  - A thread that stays inside those bytes is moved into the trampoline, and where it cannot
//    be moved no jump is written over it.
//  - A thread held in the trampoline while the hook is disabled and enabled again runs the
//    replacement exactly once.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hooking/hook_engine.h"
#include "tests/hooking/emitted_code.h"

namespace {

using StubFn = int (*)();

constexpr const char* pauseCall = "29";  // i386 system call numbers, as /proc reports them
constexpr const char* readCall = "3";

// The instruction pointer of a thread blocked in the system call `number`, or 0 when it is not.
uintptr_t blockedAt(pid_t tid, const std::string& number) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string line;
  std::getline(file, line);
  std::istringstream fields(line);
  std::string current, field, last;
  fields >> current;
  while (fields >> field) last = field;
  if (current != number || last.empty()) return 0;
  return static_cast<uintptr_t>(std::stoul(last, nullptr, 16));
}

// Waits until the thread is blocked in the system call at ip (it has not returned yet, or is
// blocked again).
bool waitBlockedAt(pid_t tid, const std::string& number, uintptr_t ip) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (blockedAt(tid, number) == ip) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void* realTarget = nullptr;
int unusedReplacement() { return 0; }

TEST(ThreadMove, AThreadStoppedInsideTheOverwrittenBytesPassesThemBeforeTheJumpIsWritten) {
  EmittedCode code;
  //   target: CD 80  int 0x80      pause (eax = 29); the freeze's signal ends it with -EINTR
  //           92     xchg eax, edx eax = 29 again
  //           CD 80  int 0x80      pause             (bytes 0..4 move to the trampoline)
  //           C3     ret
  uint8_t* target = code.emit({0xCD, 0x80, 0x92, 0xCD, 0x80, 0xC3});
  //   stub:   BA 1D 00 00 00  mov edx, 29
  //           89 D0           mov eax, edx
  //           E8 rel32        call target
  //           C3              ret
  uint8_t* stub = code.emit({0xBA, 29, 0, 0, 0, 0x89, 0xD0, 0xE8, 0, 0, 0, 0, 0xC3});
  const uint32_t displacement = rel32(stub + 7, target);
  std::memcpy(stub + 8, &displacement, 4);

  ASSERT_EQ(hookInitialise(), HookStatus::Ok);
  ASSERT_EQ(hookCreate(target, reinterpret_cast<void*>(unusedReplacement), &realTarget), HookStatus::Ok);
  std::atomic<pid_t> tid{0};
  std::atomic<int> result{0};
  std::thread paused([&] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    volatile StubFn call = reinterpret_cast<StubFn>(stub);
    result = call();
  });
  while (tid == 0) std::this_thread::yield();
  // A thread left blocked cannot be joined: on failure it is let go, and dies with the process.
  if (!waitBlockedAt(tid, pauseCall, reinterpret_cast<uintptr_t>(target) + 2)) {
    paused.detach();
    FAIL() << "the thread never blocked in the target";
  }

  // Enabling stops the thread right after the first int 0x80, inside the jump's bytes. Let go,
  // it runs the xchg and blocks in the second int 0x80, past them; the freeze that then finds it
  // there writes the jump, and its signal ends that pause: the thread returns through the
  // target's own ret.
  ASSERT_EQ(hookEnable(target), HookStatus::Ok);
  EXPECT_EQ(target[0], 0xE9) << "the jump is written";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (result == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (result == 0) {
    paused.detach();
    FAIL() << "the thread did not go on in the target's own code";
  }
  paused.join();
  EXPECT_EQ(result, -4);  // -EINTR
  EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
}

// A thread that stays inside the bytes the jump overwrites (blocked in read(2) from the target's
// own int 0x80, which the holding signal restarts at that instruction) is moved into the
// trampoline once letting it go does not help. Where its registers cannot be written, no jump
// may go in over it: the enable fails and the target keeps its bytes; with the registers
// writable again the enable moves it, and its call returns through the target's own code.
TEST(ThreadMove, NoJumpIsWrittenOverAThreadThatCouldNotBeMovedOutOfItsBytes) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EmittedCode code;
  //   target: 90 90   nop; nop
  //           CD 80   int 0x80      read(ebx, ecx, edx), eax = 3: gives 1
  //           90      nop           (bytes 0..4 move to the trampoline)
  //           C3      ret
  uint8_t* target = code.emit({0x90, 0x90, 0xCD, 0x80, 0x90, 0xC3});
  const std::vector<uint8_t> targetCode(target, target + 6);
  //   call:   53              push ebx
  //           BB imm32        mov ebx, the pipe's read end
  //           B9 imm32        mov ecx, &readByte
  //           BA 01 00 00 00  mov edx, 1
  //           B8 03 00 00 00  mov eax, 3
  //           E8 rel32        call target
  //           5B              pop ebx
  //           C3              ret
  uint8_t* call = code.emit(
      {0x53, 0xBB, 0, 0, 0, 0, 0xB9, 0, 0, 0, 0, 0xBA, 1, 0, 0, 0, 0xB8, 3, 0, 0, 0, 0xE8, 0, 0, 0, 0, 0x5B, 0xC3});
  static char byte = 0;
  const auto byteAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&byte));
  const auto readEnd = static_cast<uint32_t>(pipeEnds[0]);
  const uint32_t intoTarget = rel32(call + 21, target);
  std::memcpy(call + 2, &readEnd, 4);
  std::memcpy(call + 7, &byteAddress, 4);
  std::memcpy(call + 22, &intoTarget, 4);

  ASSERT_EQ(hookInitialise(), HookStatus::Ok);
  ASSERT_EQ(hookCreate(target, reinterpret_cast<void*>(unusedReplacement), &realTarget), HookStatus::Ok);
  std::atomic<pid_t> tid{0};
  std::atomic<int> result{-1};
  std::thread caller([&] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    volatile StubFn function = reinterpret_cast<StubFn>(call);
    result = function();
  });
  while (tid == 0) std::this_thread::yield();
  if (!waitBlockedAt(tid, readCall, reinterpret_cast<uintptr_t>(target) + 4)) {
    caller.detach();
    FAIL() << "the thread never blocked in the target";
  }

  osFailThreadMoves(true);
  const HookStatus refused = hookEnable(target);
  osFailThreadMoves(false);
  EXPECT_EQ(refused, HookStatus::ThreadNotMoved);
  EXPECT_EQ(std::vector<uint8_t>(target, target + 6), targetCode) << "a jump was written over the thread";

  ASSERT_EQ(hookEnable(target), HookStatus::Ok);
  EXPECT_EQ(target[0], 0xE9);
  ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (result == -1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (result == -1) {
    caller.detach();
    FAIL() << "the call did not return";
  }
  caller.join();
  EXPECT_EQ(result, 1) << "the moved thread went on in the trampoline, past the replacement";
  EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// A thread held in the trampoline has passed the hook's choice between the replacement and the
// original: however the hook is switched while it is held, the call runs the replacement once.
// The thread blocks in read(2) on an empty pipe with the trampoline's own int 0x80. The holding
// signal interrupts the read, and since the engine's handler restarts system calls, the kernel
// hands the handler the thread at the int 0x80 itself, an instruction it has yet to run: on the
// trampoline's first instruction, the place where a disable and an enable that meet a thread
// could send it through the replacement a second time.
int32_t replacementRuns = 0;  // counted by the emitted replacement; read once its thread has ended
char readByte = 0;            // where the target's read puts the pipe's byte

struct HeldRow {
  const char* what;
  uint8_t offset;  // where the int 0x80 lies among the target's first 5 bytes
};
const HeldRow heldRows[] = {
    {"held on the trampoline's first instruction", 0},
    {"held on a later instruction of the trampoline", 2},
};

TEST(ThreadMove, AThreadHeldInTheTrampolineRunsTheReplacementOnceWhileTheHookIsSwitchedOffAndOn) {
  for (const HeldRow& row : heldRows) {
    SCOPED_TRACE(row.what);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EmittedCode code;
    //   target:      90 ... 90     nop up to the row's offset
    //                CD 80         int 0x80        read(ebx, ecx, edx), eax = 3: gives 1
    //                90 ... 90     nop             (bytes 0..4 move to the trampoline)
    //                C3            ret
    uint8_t* target = code.emit({0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3});
    target[row.offset] = 0xCD;
    target[row.offset + 1] = 0x80;
    //   replacement: FF 05 abs32   inc dword [replacementRuns]
    //                E8 rel32      call trampoline
    //                6B C0 0A      imul eax, eax, 10
    //                C3            ret
    uint8_t* replacement = code.emit({0xFF, 0x05, 0, 0, 0, 0, 0xE8, 0, 0, 0, 0, 0x6B, 0xC0, 0x0A, 0xC3});
    //   call:        53            push ebx
    //                BB imm32      mov ebx, the pipe's read end
    //                B9 imm32      mov ecx, &readByte
    //                BA 01 00 00 00  mov edx, 1
    //                B8 03 00 00 00  mov eax, 3
    //                E8 rel32      call target
    //                5B            pop ebx
    //                C3            ret
    uint8_t* call = code.emit(
        {0x53, 0xBB, 0, 0, 0, 0, 0xB9, 0, 0, 0, 0, 0xBA, 1, 0, 0, 0, 0xB8, 3, 0, 0, 0, 0xE8, 0, 0, 0, 0, 0x5B, 0xC3});
    const auto runsAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&replacementRuns));
    const auto byteAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&readByte));
    const auto readEnd = static_cast<uint32_t>(pipeEnds[0]);
    const uint32_t intoTarget = rel32(call + 21, target);
    std::memcpy(replacement + 2, &runsAddress, 4);
    std::memcpy(call + 2, &readEnd, 4);
    std::memcpy(call + 7, &byteAddress, 4);
    std::memcpy(call + 22, &intoTarget, 4);

    ASSERT_EQ(hookInitialise(), HookStatus::Ok);
    void* trampoline = nullptr;
    ASSERT_EQ(hookCreate(target, replacement, &trampoline), HookStatus::Ok);
    const uint32_t intoTrampoline = rel32(replacement + 6, trampoline);
    std::memcpy(replacement + 7, &intoTrampoline, 4);
    ASSERT_EQ(hookEnable(target), HookStatus::Ok);

    replacementRuns = 0;
    std::atomic<pid_t> tid{0};
    std::atomic<int> result{-1};
    std::thread caller([&] {
      tid = static_cast<pid_t>(syscall(SYS_gettid));
      volatile StubFn function = reinterpret_cast<StubFn>(call);
      result = function();
    });
    while (tid == 0) std::this_thread::yield();
    const uintptr_t inTrampoline = reinterpret_cast<uintptr_t>(trampoline) + row.offset + 2;
    if (!waitBlockedAt(tid, readCall, inTrampoline)) {
      caller.detach();
      FAIL() << "the thread never blocked in the trampoline";
    }

    ASSERT_EQ(hookDisableAll(), HookStatus::Ok);
    ASSERT_EQ(hookEnable(target), HookStatus::Ok);
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (result == -1 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (result == -1) {
      caller.detach();
      FAIL() << "the call did not return";
    }
    caller.join();
    EXPECT_EQ(replacementRuns, 1) << "the replacement ran " << replacementRuns << " times in one call";
    EXPECT_EQ(result, 10) << "1 from the read, times 10 for each run of the replacement";
    EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
  }
}

}  // namespace
