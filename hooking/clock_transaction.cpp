// Attach creates an engine hook (or re-uses one a transaction detached before) and enables it;
// detach disables it but keeps its trampoline, since a replacement running on another thread
// may still be about to call through the variable's old value.
#include "hooking/clock_transaction.h"

#include <vector>

#include "hooking/hook_table.h"

namespace {

struct PendingChange {
  void** pointer;     // the caller's variable
  void* replacement;  // the replacement attached or detached
  void* target;       // the function hooked: *pointer at attach, the hook's target at detach
  bool attach;        // attach (true) or detach
};

struct Transaction {
  bool open = false;                   // between begin and commit; false at load
  long error = transactionOk;          // the first failure; sticks until the commit
  std::vector<PendingChange> changes;  // in the order they were asked for
};

Transaction transaction;

long fail(long error) {
  if (transaction.error == transactionOk) transaction.error = error;
  return transaction.error;
}

bool pendingOn(const void* target) {
  for (const PendingChange& change : transaction.changes)
    if (change.target == target) return true;
  return false;
}

long closeWith(long result) {
  transaction.open = false;
  transaction.error = transactionOk;
  transaction.changes.clear();
  return result;
}

}  // namespace

long transactionBegin() {
  if (transaction.open) return transactionAlreadyOpen;
  auto lock = lockHookTable();
  if (!hookEngineInitialised()) hookInitialise();
  transaction.open = true;
  transaction.error = transactionOk;
  transaction.changes.clear();
  return transactionOk;
}

long transactionUpdateThread(void* thread) {
  if (!transaction.open) return transactionNotOpen;
  if (transaction.error != transactionOk) return transaction.error;
  return thread ? transactionOk : fail(transactionBadArgument);
}

long transactionAttach(void** pointer, void* replacement) {
  if (!transaction.open) return transactionNotOpen;
  if (transaction.error != transactionOk) return transaction.error;
  if (!pointer || !*pointer || !replacement) return fail(transactionBadArgument);
  auto lock = lockHookTable();
  const Hook* hook = findHook(*pointer);
  if ((hook && !hook->detached) || pendingOn(*pointer)) return fail(transactionAlreadyHooked);
  transaction.changes.push_back({pointer, replacement, *pointer, true});
  return transactionOk;
}

long transactionDetach(void** pointer, void* replacement) {
  if (!transaction.open) return transactionNotOpen;
  if (transaction.error != transactionOk) return transaction.error;
  if (!pointer || !*pointer || !replacement) return fail(transactionBadArgument);
  auto lock = lockHookTable();
  const Hook* hook = findHookByTrampoline(*pointer);
  if (!hook || hook->detached || hook->replacement != replacement || pendingOn(hook->target))
    return fail(transactionNotAttached);
  transaction.changes.push_back({pointer, replacement, hook->target, false});
  return transactionOk;
}

long transactionAbort() {
  if (!transaction.open) return transactionNotOpen;
  return closeWith(transactionOk);
}

long transactionCommit() {
  if (!transaction.open) return transactionNotOpen;
  if (transaction.error != transactionOk) return closeWith(transaction.error);
  auto lock = lockHookTable();

  // 1. A hook for every attach; on a refusal remove the ones made here and change nothing.
  std::vector<void*> created;
  std::vector<HookSwitch> switches;
  for (const PendingChange& change : transaction.changes) {
    if (change.attach && !findHook(change.target)) {
      Hook* hook = nullptr;
      if (createHook(change.target, change.replacement, hook) != HookStatus::Ok) {
        for (void* target : created) removeHook(target);
        return closeWith(transactionCannotHook);
      }
      created.push_back(change.target);
    }
    switches.push_back({change.target, change.attach});
  }

  // 2. The variables of attaches hold the trampolines before the jumps lead to replacements
  //    that call through them.
  std::vector<void*> previous;
  for (const PendingChange& change : transaction.changes) {
    previous.push_back(*change.pointer);
    if (change.attach) {
      Hook* hook = findHook(change.target);
      hook->replacement = change.replacement;
      *change.pointer = hook->trampoline;
    }
  }

  // 3. All jumps in one freeze; if one cannot be written, put everything back.
  if (switchHooks(switches.data(), switches.size()) != HookStatus::Ok) {
    for (HookSwitch& change : switches) change.enable = !change.enable;
    switchHooks(switches.data(), switches.size());
    for (size_t i = 0; i < transaction.changes.size(); ++i) *transaction.changes[i].pointer = previous[i];
    for (void* target : created) removeHook(target);
    return closeWith(transactionWriteFailed);
  }

  // 4. Detached variables hold their targets again; their hooks stay, disabled, for later.
  for (const PendingChange& change : transaction.changes) {
    Hook* hook = findHook(change.target);
    hook->detached = !change.attach;
    if (!change.attach) *change.pointer = change.target;
  }
  return closeWith(transactionOk);
}
