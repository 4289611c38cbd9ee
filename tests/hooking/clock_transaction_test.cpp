// Transactions on fake clocks: emitted functions with the prologue of Wine's clock functions.
#include "hooking/clock_transaction.h"

#include <gtest/gtest.h>

#include <vector>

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
uint8_t* emitClock(EmittedCode& code, uint8_t value) {
  // The value fills only the low byte of imm32, so a clock returns 0 to 255. The first three
  // instructions take 2 + 1 + 2 = 5 bytes, just enough whole instructions for the 5-byte jump of a
  // hook.
  return code.emit({0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, value, 0, 0, 0, 0x5D, 0xC3});
}

void* realFirst = nullptr;  // the variables the transactions rewrite
void* realSecond = nullptr;
// Calls through the variable, so once attached it reaches the trampoline: clock 1 gives 1 + 1000 =
// 1001. If the variable held the hooked target instead, this would call itself without end.
int scaledFirst() { return reinterpret_cast<ClockFn>(realFirst)() + 1000; }
int scaledSecond() { return reinterpret_cast<ClockFn>(realSecond)() + 2000; }

// The volatile pointer makes the compiler perform a real call each time, so a jump written into
// the code meanwhile takes effect.
int callAt(const void* function) {
  volatile ClockFn call = reinterpret_cast<ClockFn>(const_cast<void*>(function));
  return call();
}

// Each test gets fresh clocks returning 1 and 2, with the variables reset to them. TearDown runs
// before the members are destroyed, so hooks are removed while the code page still exists.
class ClockTransaction : public ::testing::Test {
 protected:
  void SetUp() override {
    first = emitClock(code, 1);
    second = emitClock(code, 2);
    realFirst = first;
    realSecond = second;
  }
  void TearDown() override { hookUninitialise(); }

  // The results of the single steps can be ignored here, because the first error sticks and the
  // commit returns it.
  long attachBoth() {
    transactionBegin();
    transactionUpdateThread(osCurrentThread());
    transactionAttach(&realFirst, reinterpret_cast<void*>(scaledFirst));
    transactionAttach(&realSecond, reinterpret_cast<void*>(scaledSecond));
    return transactionCommit();
  }
  // Each detach names the same variable and replacement as its attach; another replacement would
  // be refused with transactionNotAttached.
  long detachBoth() {
    transactionBegin();
    transactionUpdateThread(osCurrentThread());
    transactionDetach(&realFirst, reinterpret_cast<void*>(scaledFirst));
    transactionDetach(&realSecond, reinterpret_cast<void*>(scaledSecond));
    return transactionCommit();
  }

  EmittedCode code;
  uint8_t* first = nullptr;
  uint8_t* second = nullptr;
};

TEST_F(ClockTransaction, AttachHoldsTheTrampolineAndDetachTheTargetAgain) {
  ASSERT_EQ(attachBoth(), transactionOk);
  EXPECT_NE(realFirst, first);
  EXPECT_NE(realSecond, second);
  EXPECT_EQ(callAt(first), 1001);
  EXPECT_EQ(callAt(second), 2002);
  EXPECT_EQ(callAt(realFirst), 1) << "the variable reaches the real function";

  ASSERT_EQ(detachBoth(), transactionOk);
  EXPECT_EQ(realFirst, first);
  EXPECT_EQ(realSecond, second);
  EXPECT_EQ(callAt(first), 1);
  EXPECT_EQ(callAt(second), 2);

  // Attached again, as a new speed does after a speed of 1.0.
  ASSERT_EQ(attachBoth(), transactionOk);
  EXPECT_EQ(callAt(first), 1001);
  EXPECT_EQ(callAt(realFirst), 1);
}

TEST_F(ClockTransaction, EnablingAllHooksLeavesDetachedOnesAlone) {
  ASSERT_EQ(attachBoth(), transactionOk);
  ASSERT_EQ(detachBoth(), transactionOk);
  // Were the jump written again, scaledFirst would call itself through realFirst == first.
  ASSERT_EQ(hookEnableAll(), HookStatus::Ok);
  EXPECT_EQ(callAt(first), 1);
  // A detach removes the hook itself rather than switching it off, so the engine no longer knows
  // this target.
  EXPECT_EQ(hookEnable(first), HookStatus::NotCreated);
}

TEST_F(ClockTransaction, DisablingAllHooksAtUnloadTakesTheAttachedOnesAway) {
  const std::vector<uint8_t> firstBytes(first, first + 12);
  ASSERT_EQ(attachBoth(), transactionOk);
  // This goes past the transactions: the code bytes are restored, but realFirst is not rewritten
  // and still holds its trampoline, unlike after a detach.
  ASSERT_EQ(hookDisableAll(), HookStatus::Ok);
  EXPECT_EQ(std::vector<uint8_t>(first, first + 12), firstBytes);
  EXPECT_EQ(callAt(first), 1);
  EXPECT_EQ(callAt(second), 2);
  EXPECT_EQ(callAt(realFirst), 1) << "the trampoline still works for a replacement still running";
}

TEST_F(ClockTransaction, AFailedCommitChangesNothing) {
  // The function ends after 3 bytes, too few for a 5-byte jump; the rest is int3 padding.
  uint8_t* tooShort = code.emit({0x33, 0xC0, 0xC3, 0xCC, 0xCC, 0xCC});  // xor eax, eax; ret
  void* realShort = tooShort;
  const std::vector<uint8_t> firstBytes(first, first + 12);
  transactionBegin();
  EXPECT_EQ(transactionAttach(&realFirst, reinterpret_cast<void*>(scaledFirst)), transactionOk);
  // The attach accepts the short target; only the commit finds that it cannot be hooked, and then
  // the valid first attach must not take effect either.
  EXPECT_EQ(transactionAttach(&realShort, reinterpret_cast<void*>(scaledSecond)), transactionOk);
  EXPECT_EQ(transactionCommit(), transactionCannotHook);
  EXPECT_EQ(realFirst, first);
  EXPECT_EQ(realShort, tooShort);
  EXPECT_EQ(std::vector<uint8_t>(first, first + 12), firstBytes);
  EXPECT_EQ(callAt(first), 1);
  // Nothing is left behind: the same target attaches in the next transaction.
  ASSERT_EQ(attachBoth(), transactionOk);
  EXPECT_EQ(callAt(first), 1001);
}

TEST_F(ClockTransaction, TheFirstErrorSticksAndTheCommitReportsIt) {
  void* empty = nullptr;
  transactionBegin();
  EXPECT_EQ(transactionAttach(&empty, reinterpret_cast<void*>(scaledFirst)), transactionBadArgument);
  // These arguments are valid, yet the earlier error is returned again and nothing is queued.
  EXPECT_EQ(transactionAttach(&realFirst, reinterpret_cast<void*>(scaledFirst)), transactionBadArgument);
  EXPECT_EQ(transactionUpdateThread(osCurrentThread()), transactionBadArgument);
  EXPECT_EQ(transactionCommit(), transactionBadArgument);
  EXPECT_EQ(realFirst, first);
  EXPECT_EQ(callAt(first), 1);
}

TEST_F(ClockTransaction, MisuseIsRefused) {
  EXPECT_EQ(transactionAttach(&realFirst, reinterpret_cast<void*>(scaledFirst)), transactionNotOpen);
  EXPECT_EQ(transactionCommit(), transactionNotOpen);
  ASSERT_EQ(transactionBegin(), transactionOk);
  // The refused second begin leaves the first transaction open, so the abort still succeeds.
  EXPECT_EQ(transactionBegin(), transactionAlreadyOpen);
  EXPECT_EQ(transactionAbort(), transactionOk);

  struct Row {
    const char* what;
    bool attachFirst;  // attach realFirst in an earlier transaction
    bool detach;       // then try a detach (else an attach)
    void* replacement;
    long status;
  };
  const Row rows[] = {
      {"detach of a variable never attached", false, true, reinterpret_cast<void*>(scaledFirst),
       transactionNotAttached},
      {"detach with another replacement", true, true, reinterpret_cast<void*>(scaledSecond), transactionNotAttached},
      {"attach of a target attached already", true, false, reinterpret_cast<void*>(scaledSecond),
       transactionAlreadyHooked},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.attachFirst) {
      transactionBegin();
      transactionAttach(&realFirst, reinterpret_cast<void*>(scaledFirst));
      ASSERT_EQ(transactionCommit(), transactionOk);
    }
    // After an earlier attach realFirst holds the trampoline, so attaching through it would not
    // name the hooked target again.
    void* target = first;  // a second variable that holds the target, for the attach row
    transactionBegin();
    const long status =
        row.detach ? transactionDetach(&realFirst, row.replacement) : transactionAttach(&target, row.replacement);
    EXPECT_EQ(status, row.status) << row.what;
    // The commit also closes the failed transaction, which lets the next row begin its own.
    EXPECT_EQ(transactionCommit(), row.status) << row.what;
    // Drops the hook an earlier attach left, or the next row would find the target already hooked.
    // realFirst then still holds the old trampoline, so it is pointed back at the target.
    hookUninitialise();
    realFirst = first;
  }
}

}  // namespace
