// The process seam: this process runs and one that has ended does not; a request to end the
// process is caught and named while interrupts are caught, and the handling before is back after.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/os_process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The id of a process that was started and has ended.
int endedProcess() {
#ifdef _WIN32
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  wchar_t command[] = L"cmd.exe /c exit 0";
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process))
    return 0;
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(process.dwProcessId);
#else
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<int>(child);
#endif
}

TEST(OsProcess, ThisProcessRunsAndAnEndedOneDoesNot) {
  EXPECT_TRUE(osProcessIsRunning(osProcessId()));
  const int ended = endedProcess();
  ASSERT_GT(ended, 0);
  EXPECT_FALSE(osProcessIsRunning(ended));
  EXPECT_FALSE(osProcessIsRunning(0));
  EXPECT_FALSE(osProcessIsRunning(-1));
}

#ifndef _WIN32
TEST(OsProcess, SignalsToEndTheProcessAreCaughtAndNamedUntilReleased) {
  const struct {
    int signal;
    const char* name;
  } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    osCatchInterrupts();
    EXPECT_EQ(osInterruptRequested(), nullptr);
    raise(c.signal);  // would end the test program if it were not caught
    raise(SIGINT);    // the first request is the one named
    ASSERT_NE(osInterruptRequested(), nullptr);
    EXPECT_STREQ(osInterruptRequested(), c.name);
    osReleaseInterrupts();
    struct sigaction now = {};
    sigaction(c.signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the handling before is not back";
  }
}

TEST(OsProcess, ASignalIgnoredFromTheStartStaysIgnored) {
  signal(SIGINT, SIG_IGN);
  osCatchInterrupts();
  raise(SIGINT);
  EXPECT_EQ(osInterruptRequested(), nullptr);
  osReleaseInterrupts();
  struct sigaction now = {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  signal(SIGINT, SIG_DFL);
}
#else
TEST(OsProcess, CtrlCIsCaughtAndNamedUntilReleased) {
  // A console of the test's own, so that the Ctrl-C reaches no other program.
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  osCatchInterrupts();
  EXPECT_EQ(osInterruptRequested(), nullptr);
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  for (int wait = 0; wait < 500 && !osInterruptRequested(); ++wait) Sleep(10);  // the handler's thread
  ASSERT_NE(osInterruptRequested(), nullptr);
  EXPECT_STREQ(osInterruptRequested(), "Ctrl-C");
  osReleaseInterrupts();
  FreeConsole();
}
#endif

}  // namespace
