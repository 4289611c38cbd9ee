// The engine on real code: functions emitted into executable memory, called through volatile
// pointers so that the compiler can neither inline nor cache them.
#include "hooking/hook_engine.h"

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

#include "tests/hooking/emitted_code.h"

namespace {

using AddFn = int (*)(int, int);
using FastFn = int(__attribute__((fastcall)) *)(int);
using NoArgFn = uintptr_t (*)();

// The typed form takes the replacement and the trampoline place only as the target's own type.
template <typename Fn, typename Replacement>
concept CreateTakes = requires(Replacement replacement, Fn* trampoline) {
  hookCreateTyped<Fn>(nullptr, replacement, trampoline);
};
int addReplacement(int a, int b) { return a + b; }
int __attribute__((fastcall)) fastReplacement(int a) { return a; }
int __attribute__((fastcall)) fastAdd(int a, int b) { return a + b; }
static_assert(CreateTakes<AddFn, decltype(&addReplacement)>);
static_assert(!CreateTakes<AddFn, decltype(&fastReplacement)>, "a replacement of another signature");
static_assert(!CreateTakes<AddFn, decltype(&fastAdd)>, "a replacement of another calling convention");
static_assert(!CreateTakes<FastFn, AddFn*>, "a trampoline place where the replacement goes");

// int add(int a, int b) with the hot-patch prologue of Windows system functions:
//   8B FF     mov edi, edi
//   55        push ebp
//   8B EC     mov ebp, esp
//   8B 45 08  mov eax, [ebp+8]
//   03 45 0C  add eax, [ebp+12]
//   5D        pop ebp
//   C3        ret
constexpr std::initializer_list<uint8_t> addCode = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x8B, 0x45,
                                                    0x08, 0x03, 0x45, 0x0C, 0x5D, 0xC3};

void* realAdd = nullptr;                   // the trampoline place
std::atomic<int64_t> replacementCalls{0};  // 64 bits: a loaded machine makes billions of calls

int tenfoldAdd(int a, int b) {
  ++replacementCalls;
  return reinterpret_cast<AddFn>(realAdd)(a, b) * 10;
}

class HookEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(hookInitialise(), HookStatus::Ok);
    realAdd = nullptr;
    replacementCalls = 0;
  }
  void TearDown() override { EXPECT_EQ(hookUninitialise(), HookStatus::Ok); }
  EmittedCode code;
};

TEST_F(HookEngine, ReplacementRunsWhileEnabledAndTrampolineReachesTheOriginal) {
  uint8_t* add = code.emit(addCode);
  volatile AddFn call = reinterpret_cast<AddFn>(add);
  ASSERT_EQ(call(2, 3), 5);

  ASSERT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), &realAdd), HookStatus::Ok);
  ASSERT_NE(realAdd, nullptr);
  EXPECT_EQ(call(2, 3), 5) << "created hooks are disabled";
  EXPECT_EQ(reinterpret_cast<AddFn>(realAdd)(4, 5), 9) << "the trampoline works before enabling";

  ASSERT_EQ(hookEnable(add), HookStatus::Ok);
  EXPECT_EQ(add[0], 0xE9);
  EXPECT_EQ(call(2, 3), 50);
  EXPECT_EQ(replacementCalls, 1);
  EXPECT_EQ(reinterpret_cast<AddFn>(realAdd)(4, 5), 9);

  ASSERT_EQ(hookDisableAll(), HookStatus::Ok);
  EXPECT_EQ(std::vector<uint8_t>(add, add + 13), std::vector<uint8_t>(addCode));
  EXPECT_EQ(call(2, 3), 5);
  EXPECT_EQ(replacementCalls, 1);

  ASSERT_EQ(hookEnableAll(), HookStatus::Ok);
  EXPECT_EQ(call(1, 1), 20);
}

// int __fastcall sign(int x): x + 1, or -1 for 0, with a short jcc among the moved bytes:
//   85 C9     test ecx, ecx
//   74 04     jz zero            (moved: becomes 0F 84 rel32)
//   8D 41 01  lea eax, [ecx+1]
//   C3        ret
// zero:
//   31 C0     xor eax, eax
//   48        dec eax
//   C3        ret
void* realSign = nullptr;
int __attribute__((fastcall)) negatedSign(int x) { return -reinterpret_cast<FastFn>(realSign)(x); }

TEST_F(HookEngine, MovedConditionalJumpStillBranches) {
  uint8_t* sign = code.emit({0x85, 0xC9, 0x74, 0x04, 0x8D, 0x41, 0x01, 0xC3, 0x31, 0xC0, 0x48, 0xC3});
  volatile FastFn call = reinterpret_cast<FastFn>(sign);
  ASSERT_EQ(hookCreate(sign, reinterpret_cast<void*>(negatedSign), &realSign), HookStatus::Ok);
  ASSERT_EQ(hookEnable(sign), HookStatus::Ok);
  EXPECT_EQ(call(0), 1);   // the trampoline's jz leads to the target's zero branch
  EXPECT_EQ(call(6), -7);  // falls through into the trampoline's copy, then jumps back
}

// A prologue that calls a helper which reads its own return address (as position-independent
// code does): moved, the call must still return into the target's own bytes.
//   target: E8 rel32  call helper
//           40        inc eax
//           C3        ret
//   helper: 8B 04 24  mov eax, [esp]
//           C3        ret
void* realWhere = nullptr;
uintptr_t whereThroughTrampoline() { return reinterpret_cast<NoArgFn>(realWhere)(); }

TEST_F(HookEngine, MovedCallReturnsIntoTheTargetsOwnCode) {
  uint8_t* helper = code.emit({0x8B, 0x04, 0x24, 0xC3});
  uint8_t* target = code.emit({0xE8, 0, 0, 0, 0, 0x40, 0xC3});
  const uint32_t displacement = rel32(target, helper);
  std::memcpy(target + 1, &displacement, 4);
  const uintptr_t expected = reinterpret_cast<uintptr_t>(target) + 6;
  volatile NoArgFn call = reinterpret_cast<NoArgFn>(target);
  ASSERT_EQ(call(), expected);

  ASSERT_EQ(hookCreate(target, reinterpret_cast<void*>(whereThroughTrampoline), &realWhere), HookStatus::Ok);
  ASSERT_EQ(hookEnable(target), HookStatus::Ok);
  EXPECT_EQ(call(), expected);
}

// A prologue that starts with an indirect call, which the trampoline runs as it is, so the
// callee returns into the trampoline. A thread still inside the callee when the hooks go away
// (as at the library's unload) must find the trampoline there when it returns, not freed
// memory or another hook's trampoline.
//   target: FF 15 abs32  call [calleeSlot]
//           40           inc eax
//           C3           ret
std::atomic<bool> calleeEntered{false};
std::atomic<bool> calleeReleased{false};
int blockingCallee() {
  calleeEntered = true;
  while (!calleeReleased) std::this_thread::yield();
  return 41;
}
int (*volatile calleeSlot)() = blockingCallee;
void* realIndirect = nullptr;
int tenfoldIndirect() { return reinterpret_cast<int (*)()>(realIndirect)() * 10; }

TEST_F(HookEngine, ATrampolineThatACallReturnsIntoOutlivesItsHook) {
  uint8_t* target = code.emit({0xFF, 0x15, 0, 0, 0, 0, 0x40, 0xC3});
  const auto slotAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&calleeSlot));
  std::memcpy(target + 2, &slotAddress, 4);
  ASSERT_EQ(hookCreate(target, reinterpret_cast<void*>(tenfoldIndirect), &realIndirect), HookStatus::Ok);
  ASSERT_EQ(hookEnable(target), HookStatus::Ok);
  auto* trampoline = static_cast<uint8_t*>(realIndirect);
  const std::vector<uint8_t> trampolineCode(trampoline, trampoline + 16);

  calleeEntered = false;
  calleeReleased = false;
  std::atomic<int> result{0};
  volatile auto call = reinterpret_cast<int (*)()>(target);
  std::thread caller([&] { result = call(); });
  while (!calleeEntered) std::this_thread::yield();

  // The hooks go away while the caller's return address points into the trampoline; a new
  // hook is made afterwards, as a reloaded library would.
  ASSERT_EQ(hookUninitialise(), HookStatus::Ok);
  ASSERT_EQ(hookInitialise(), HookStatus::Ok);
  uint8_t* add = code.emit(addCode);
  ASSERT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), &realAdd), HookStatus::Ok);
  ASSERT_EQ(hookEnable(add), HookStatus::Ok);
  EXPECT_NE(realAdd, realIndirect) << "the slot was handed out again";
  EXPECT_TRUE(osIsExecutable(trampoline, trampolineCode.size())) << "the trampoline was freed";
  if (osIsExecutable(trampoline, trampolineCode.size())) {
    EXPECT_EQ(std::vector<uint8_t>(trampoline, trampoline + 16), trampolineCode);
  }

  calleeReleased = true;
  caller.join();
  EXPECT_EQ(result, 420) << "the callee's return went on through the trampoline into the target";
  EXPECT_EQ(call(), 42) << "the target is unhooked";
}

TEST_F(HookEngine, SecondHookOnTheSameBytesFailsAndLeavesItsPlaceEmpty) {
  uint8_t* add = code.emit(addCode);
  ASSERT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), &realAdd), HookStatus::Ok);
  void* second = nullptr;
  EXPECT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), &second), HookStatus::AlreadyCreated);
  EXPECT_EQ(second, nullptr);
  // A target inside the first hook's 5 bytes would tear its jump apart.
  EXPECT_EQ(hookCreate(add + 2, reinterpret_cast<void*>(tenfoldAdd), &second), HookStatus::AlreadyCreated);
  EXPECT_EQ(second, nullptr);
}

TEST_F(HookEngine, RefusedTargetsKeepTheirBytesAndThePlaceStaysEmpty) {
  // xor eax, eax; ret: too short for the jump.
  const std::initializer_list<uint8_t> shortCode = {0x33, 0xC0, 0xC3, 0xCC, 0xCC, 0xCC, 0xCC};
  uint8_t* tooShort = code.emit(shortCode);
  uint8_t* add = code.emit(addCode);
  int notCode[4] = {};
  struct Row {
    const char* what;
    void* target;
    void* replacement;
    HookStatus status;
  };
  const Row rows[] = {
      {"too short", tooShort, reinterpret_cast<void*>(tenfoldAdd), HookStatus::CannotRelocate},
      {"no target", nullptr, reinterpret_cast<void*>(tenfoldAdd), HookStatus::BadArgument},
      {"no replacement", add, nullptr, HookStatus::BadArgument},
      {"not code", notCode, reinterpret_cast<void*>(tenfoldAdd), HookStatus::BadArgument},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    void* place = nullptr;
    EXPECT_EQ(hookCreate(row.target, row.replacement, &place), row.status) << row.what;
    EXPECT_EQ(place, nullptr) << row.what;
    EXPECT_EQ(hookEnable(row.target), HookStatus::NotCreated) << row.what;
  }
  EXPECT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), nullptr), HookStatus::BadArgument);
  EXPECT_EQ(std::vector<uint8_t>(tooShort, tooShort + shortCode.size()), std::vector<uint8_t>(shortCode));
  EXPECT_EQ(std::vector<uint8_t>(add, add + 13), std::vector<uint8_t>(addCode));
}

// A compiled function of this program, in its read-only code pages: the write must make them
// writable for a moment and give them back their protection.
int squareBias = 0;
__attribute__((noinline)) int compiledSquare(int x) { return x * x + squareBias; }
void* realSquare = nullptr;
int negatedSquare(int x) { return -reinterpret_cast<int (*)(int)>(realSquare)(x); }

TEST_F(HookEngine, HooksACompiledFunctionOfThisProgram) {
  volatile auto call = compiledSquare;
  ASSERT_EQ(call(7), 49);
  ASSERT_EQ(hookCreate(reinterpret_cast<void*>(compiledSquare), reinterpret_cast<void*>(negatedSquare), &realSquare),
            HookStatus::Ok);
  ASSERT_EQ(hookEnableAll(), HookStatus::Ok);
  EXPECT_EQ(call(7), -49);
  squareBias = 1;
  EXPECT_EQ(call(7), -50);
  ASSERT_EQ(hookDisableAll(), HookStatus::Ok);
  EXPECT_EQ(call(7), 50);
  squareBias = 0;
}

// Code that runs up to the end of its mapping: the decoder must not read past it.
TEST_F(HookEngine, RefusesCodeWhoseInstructionRunsOffItsMapping) {
#ifdef _WIN32
  uint8_t* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD previous;
  ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &previous));
#else
  uint8_t* pages = static_cast<uint8_t*>(
      mmap(nullptr, 8192, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + 4096, 4096, PROT_NONE), 0);
#endif
  // nop x4, then 8B (mov r32, r/m32) whose ModRM byte would lie in the inaccessible page.
  uint8_t* target = pages + 4096 - 5;
  std::memcpy(target, "\x90\x90\x90\x90\x8B", 5);
  void* place = nullptr;
  EXPECT_EQ(hookCreate(target, reinterpret_cast<void*>(tenfoldAdd), &place), HookStatus::CannotRelocate);
  EXPECT_EQ(place, nullptr);
#ifdef _WIN32
  VirtualFree(pages, 0, MEM_RELEASE);
#else
  munmap(pages, 8192);
#endif
}

TEST(HookEngineLifetime, NothingWorksBeforeInitialiseAndUninitialiseRestoresEverything) {
  EmittedCode code;
  uint8_t* add = code.emit(addCode);
  void* place = nullptr;
  EXPECT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), &place), HookStatus::NotInitialised);
  EXPECT_EQ(place, nullptr);
  EXPECT_EQ(hookEnableAll(), HookStatus::NotInitialised);

  ASSERT_EQ(hookInitialise(), HookStatus::Ok);
  ASSERT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), &realAdd), HookStatus::Ok);
  ASSERT_EQ(hookEnableAll(), HookStatus::Ok);
  ASSERT_EQ(hookUninitialise(), HookStatus::Ok);
  EXPECT_EQ(std::vector<uint8_t>(add, add + 13), std::vector<uint8_t>(addCode));
  volatile AddFn call = reinterpret_cast<AddFn>(add);
  EXPECT_EQ(call(2, 3), 5);

  // Initialised again, the same target can be hooked anew.
  ASSERT_EQ(hookInitialise(), HookStatus::Ok);
  EXPECT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), &realAdd), HookStatus::Ok);
  EXPECT_EQ(hookUninitialise(), HookStatus::Ok);
}

TEST_F(HookEngine, AnotherThreadCallingTheTargetSeesOnlyWholeResults) {
  uint8_t* add = code.emit(addCode);
  ASSERT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), &realAdd), HookStatus::Ok);
  volatile AddFn call = reinterpret_cast<AddFn>(add);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> calls{0}, wrong{0};  // 64 bits: a slow machine makes billions of calls
  std::thread caller([&] {
    while (!stop) {
      const int result = call(2, 3);
      if (result != 5 && result != 50) ++wrong;
      ++calls;
    }
  });
  for (int round = 0; round < 300; ++round) {
    ASSERT_EQ(hookEnable(add), HookStatus::Ok);
    ASSERT_EQ(hookDisableAll(), HookStatus::Ok);
  }
  stop = true;
  caller.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(calls, 0);
  EXPECT_GT(replacementCalls, 0);
}

#ifndef _WIN32
// A thread that cannot be held still (here: it blocks the signal that holds threads) could run
// into a jump half written: nothing is written then, and the engine says why.
TEST_F(HookEngine, NothingIsWrittenWhileAThreadCannotBeHeld) {
  uint8_t* add = code.emit(addCode);
  ASSERT_EQ(hookCreate(add, reinterpret_cast<void*>(tenfoldAdd), &realAdd), HookStatus::Ok);
  std::atomic<bool> blocking{false}, stop{false};
  std::thread unheld([&] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    blocking = true;
    while (!stop) std::this_thread::yield();
  });
  while (!blocking) std::this_thread::yield();
  EXPECT_EQ(hookEnable(add), HookStatus::ThreadsNotHeld);
  EXPECT_EQ(std::vector<uint8_t>(add, add + 13), std::vector<uint8_t>(addCode));
  stop = true;
  unheld.join();
  EXPECT_EQ(hookEnable(add), HookStatus::Ok);
  volatile AddFn call = reinterpret_cast<AddFn>(add);
  EXPECT_EQ(call(2, 3), 50);
}
#endif

}  // namespace
