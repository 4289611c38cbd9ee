// The process seam on POSIX: kill(pid, 0) for a process's existence, sigaction for the requests to
// end this one.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/os_process.h"

namespace {

constexpr int caughtSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr const char* signalNames[] = {"SIGINT", "SIGTERM", "SIGHUP"};
constexpr size_t signalCount = 3;

volatile sig_atomic_t requested = 0;     // 1 + the index of the signal caught, 0 for none
struct sigaction previous[signalCount];  // the handling before osCatchInterrupts
bool catching = false;                   // between osCatchInterrupts and osReleaseInterrupts

void onSignal(int signal) {
  if (requested != 0) return;
  for (size_t i = 0; i < signalCount; ++i)
    if (caughtSignals[i] == signal) requested = static_cast<sig_atomic_t>(i + 1);
}

}  // namespace

int osProcessId() { return static_cast<int>(getpid()); }

bool osProcessIsRunning(uint32_t id) {
  // kill(0 or less, 0) would ask about process groups instead; a pid_t holds no larger id.
  if (id == 0 || id > static_cast<uint32_t>(INT32_MAX)) return false;
  return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

void osCatchInterrupts() {
  if (catching) return;
  requested = 0;
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a write under way goes on; the job looks at the request itself
  for (size_t i = 0; i < signalCount; ++i) {
    sigaction(caughtSignals[i], nullptr, &previous[i]);
    // A signal ignored from the start stays ignored: a shell does that to the jobs that it runs
    // in the background, or nohup, so that a Ctrl-C meant for another does not stop them.
    if (previous[i].sa_handler != SIG_IGN) sigaction(caughtSignals[i], &action, nullptr);
  }
  catching = true;
}

const char* osInterruptRequested() { return requested == 0 ? nullptr : signalNames[requested - 1]; }

void osReleaseInterrupts() {
  if (!catching) return;
  for (size_t i = 0; i < signalCount; ++i) sigaction(caughtSignals[i], &previous[i], nullptr);
  catching = false;
}
