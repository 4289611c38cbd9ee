// The process seam on Windows: OpenProcess for a process's existence, the console's control
// handler for the requests to end this one.
#include <windows.h>

#include "platform/os_process.h"

namespace {

// By the control event's number (CTRL_C_EVENT 0 to CTRL_SHUTDOWN_EVENT 6; 3 and 4 are unused).
constexpr const char* eventNames[] = {"Ctrl-C", "Ctrl-Break",  "the console's closing", nullptr,
                                      nullptr,  "logging off", "shutting down"};

volatile LONG requested = -1;  // the event caught, -1 for none
HANDLE released = nullptr;     // set by osReleaseInterrupts, for a closing console to wait on
bool catching = false;         // between osCatchInterrupts and osReleaseInterrupts

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI onControl(DWORD event) {
  if (event >= sizeof eventNames / sizeof eventNames[0] || !eventNames[event]) return FALSE;
  InterlockedCompareExchange(&requested, static_cast<LONG>(event), -1);
  // Once the handler returns from these, the system ends the process: the job gets the time to
  // clean up, under the 5 s that the system allows.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(released, 4000);
  return TRUE;
}

}  // namespace

int osProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool osProcessIsRunning(uint32_t id) {
  if (id == 0) return false;  // the system's idle process, which no program is
  // Waited on rather than asked for its exit code, which a process may end with as STILL_ACTIVE.
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no process has that id
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return !ended;
}

void osCatchInterrupts() {
  if (catching) return;
  if (!released) released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(released);
  InterlockedExchange(&requested, -1);
  SetConsoleCtrlHandler(onControl, TRUE);
  catching = true;
}

const char* osInterruptRequested() {
  const LONG event = InterlockedCompareExchange(&requested, -1, -1);
  return event < 0 ? nullptr : eventNames[event];
}

void osReleaseInterrupts() {
  if (!catching) return;
  SetConsoleCtrlHandler(onControl, FALSE);
  SetEvent(released);
  catching = false;
}
