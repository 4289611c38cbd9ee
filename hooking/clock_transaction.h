#pragma once
// Transactions that attach and detach replacements of process functions: begin, enlist
// threads, attach or detach, commit. Each attach and detach is given a variable that holds the
// target; after the commit of an attach it holds the trampoline that reaches the target's own
// code, after the commit of a detach the target's address again. The first failure sticks, and
// a failed commit undoes the whole transaction. Built on the hook engine (initialised on
// demand): the commit writes every jump while all other threads are held, so enlisting threads
// is accepted but needed for nothing.

constexpr long transactionOk = 0;
constexpr long transactionNotOpen = 1;        // no transactionBegin before this call
constexpr long transactionAlreadyOpen = 2;    // transactionBegin while one is open
constexpr long transactionBadArgument = 3;    // a null variable, target or replacement
constexpr long transactionAlreadyHooked = 4;  // attach: the target is hooked already
constexpr long transactionNotAttached = 5;    // detach: the variable holds no attached trampoline
constexpr long transactionCannotHook = 6;     // commit: the engine refused a target
constexpr long transactionWriteFailed = 7;    // commit: a jump could not be written

long transactionBegin();
long transactionUpdateThread(void* thread);
long transactionAttach(void** pointer, void* replacement);
long transactionDetach(void** pointer, void* replacement);
// Applies every attach and detach, or none. Returns the first error of the transaction.
long transactionCommit();
// Drops an open transaction without changing anything.
long transactionAbort();
