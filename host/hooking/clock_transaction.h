#pragma once
// Transactions that attach and detach replacements of process functions: begin, enlist
// threads, attach or detach, commit. Each attach and detach is given a variable that holds the
// target; after the commit of an attach it holds the trampoline that reaches the target's own
// code, after the commit of a detach the target's address again. The first failure sticks, and
// a failed commit undoes the whole transaction.

long transactionBegin();
long transactionUpdateThread(void* thread);
long transactionAttach(void** pointer, void* replacement);
long transactionDetach(void** pointer, void* replacement);
long transactionCommit();
