// A thread stopped inside the bytes that the hook's jump overwrites is let go until it has left
// them, and only then is the jump written: no thread's registers are written. The thread blocks
// in pause(2), entered straight with int 0x80 from emitted code, so the kernel reports exactly
// where it stands (/proc/.../syscall). (A thread that stays inside, held by someone else, is
// moved into the trampoline: thread_move_win32_test.cpp.)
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

#include "hooking/hook_engine.h"
#include "tests/hooking/emitted_code.h"

namespace {

using StubFn = int (*)();

// The instruction pointer of a thread blocked in pause (syscall 29), or 0 when it is not.
uintptr_t pausedAt(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string line;
  std::getline(file, line);
  std::istringstream fields(line);
  std::string number, field, last;
  fields >> number;
  while (fields >> field) last = field;
  if (number != "29" || last.empty()) return 0;
  return static_cast<uintptr_t>(std::stoul(last, nullptr, 16));
}

// Waits until the thread is blocked at ip (pause has not returned yet, or blocked again).
bool waitPausedAt(pid_t tid, uintptr_t ip) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pausedAt(tid) == ip) return true;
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
  if (!waitPausedAt(tid, reinterpret_cast<uintptr_t>(target) + 2)) {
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

}  // namespace
