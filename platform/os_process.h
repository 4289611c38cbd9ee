#pragma once
// The OS seam for processes: this process's id, whether another process still runs, and requests
// to end this process (SIGINT, SIGTERM and SIGHUP; on Windows Ctrl-C, Ctrl-Break, the console's
// closing, logging off and shutting down) caught while a long job runs, so that the job stops at a
// point of its own and removes what it has half written instead of being ended in the middle. One
// implementation per platform: os_process_posix.cpp (signals) and os_process_win32.cpp (the
// console's control handler).

#include <cstdint>

int osProcessId();

// Whether a process of this id still runs: false only when it is known that none does (an id
// of no process, one that has ended); a process that may not be signalled or opened counts as
// running. The removal of temporary files left behind asks it (platform/stale_temporaries.h).
bool osProcessIsRunning(uint32_t id);

// From now until osReleaseInterrupts, a request to end the process is kept for
// osInterruptRequested instead of ending it; a POSIX signal that the process ignores stays
// ignored. Calls do not nest.
void osCatchInterrupts();
// The first request caught since osCatchInterrupts, by name ("SIGINT", "Ctrl-C", ...); null for none.
const char* osInterruptRequested();
// Back to the default handling. On Windows a console that is closing waits for this call (up to
// 4 s; then the system ends the process anyway) so that the job can clean up first.
void osReleaseInterrupts();
