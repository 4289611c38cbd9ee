// The child process seam on POSIX: the program is started with fork and execvp on the arguments
// that platform/command_line.h reads from the command line, with one end of a socket pair as its
// standard input, so that the native tests drive real programs. A program that cannot be started
// says why in its log and exits with 127, as a shell's command that is not found.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "platform/os_child_process.h"

struct OsChildProcess {
  std::string name;  // what messages call it
  pid_t pid = -1;
  int input = -1;  // our end of the socket pair; -1 once closed
  bool reaped = false;
};

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// In the child after fork, where only async-signal-safe calls may be made: everything it needs is
// made before.
[[noreturn]] void runProgram(char* const* argv, int input, int log, const std::string& cannotStart) {
  dup2(input, 0);
  dup2(log, 1);
  dup2(log, 2);
  execvp(argv[0], argv);
  const char* reason = strerrordesc_np(errno);
  [[maybe_unused]] ssize_t written = write(2, cannotStart.data(), cannotStart.size());
  if (reason) written = write(2, reason, std::strlen(reason));
  written = write(2, "\n", 1);
  _exit(127);
}

}  // namespace

OsChildProcess* osStartChild(const OsChildLaunch& launch, std::string& error) {
  std::vector<std::string> arguments = commandArguments(launch.commandLine);
  if (arguments.empty() || arguments[0].empty()) {
    error = launch.name + " command names no program";
    return nullptr;
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string cannotStart = "cannot start " + arguments[0] + ": ";
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    error = systemError("cannot make " + launch.name + "'s input");
    return nullptr;
  }
  const int log = open(launch.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) {
    error = systemError("cannot write " + launch.logPath);
    close(ends[0]);
    close(ends[1]);
    return nullptr;
  }
  auto* child = new OsChildProcess;
  child->name = launch.name;
  const pid_t pid = fork();
  if (pid == 0) runProgram(argv.data(), ends[1], log, cannotStart);
  const int forkError = errno;
  close(ends[1]);
  close(log);
  if (pid < 0) {
    errno = forkError;
    error = systemError("cannot start " + launch.name);
    close(ends[0]);
    delete child;
    return nullptr;
  }
  child->pid = pid;
  child->input = ends[0];
  return child;
}

bool osWriteToChild(OsChildProcess* child, const void* bytes, size_t size, std::string& error) {
  const auto* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t sent = send(child->input, next, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      error = sent < 0 && (errno == EPIPE || errno == ECONNRESET) ? child->name + " exited early"
                                                                  : systemError("cannot write to " + child->name);
      return false;
    }
    next += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

void osInterruptChild(OsChildProcess* child) {
  if (child->input >= 0) shutdown(child->input, SHUT_RDWR);
}

bool osFinishChild(OsChildProcess* child, int timeoutMs, int& exitCode, std::string& error) {
  if (child->input >= 0) {
    close(child->input);
    child->input = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child->pid, &status, WNOHANG);
    if (done == child->pid) {
      child->reaped = true;
      exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (done < 0) {
      error = systemError("cannot wait for " + child->name);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = child->name + " did not finish within " + std::to_string(timeoutMs / 1000) + " s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void osReleaseChild(OsChildProcess* child) {
  if (!child) return;
  if (child->input >= 0) close(child->input);
  if (!child->reaped) {
    kill(child->pid, SIGKILL);
    waitpid(child->pid, nullptr, 0);
  }
  delete child;
}

std::string osFindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string folders = path;
  size_t at = 0;
  while (at <= folders.size()) {
    const size_t end = folders.find(':', at);
    const std::string folder = folders.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

std::string osThisModuleFolder() {
  // The native builds link everything into the executable.
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return "";
  path.resize(static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

std::string osPathForProgram(const std::string&, const std::string& path) { return path; }
