// The rendering seam on POSIX: the encoder runs as `/bin/sh -c COMMAND` with one end of a
// socket pair as its standard input, so that the native tests drive real child processes.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "render/render_platform.h"

struct EncoderProcess {
  pid_t pid = -1;
  int input = -1;  // our end of the socket pair; -1 once closed
  // Set once waitpid has collected the child. Its pid may then belong to another process, so it
  // must not be signalled or waited for again.
  bool reaped = false;
};

namespace {

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

EncoderProcess* encoderStart(const EncoderLaunch& launch, std::string& error) {
  int ends[2];
  // Close-on-exec keeps our end out of the encoder. If the encoder inherited it, closing ours
  // would never give it an end of input. The dup2 copies in the child lose the flag and survive
  // the exec.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    error = systemError("cannot make the encoder's input");
    return nullptr;
  }
  const int log = open(launch.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) {
    // The message is built before the closes, which could change errno.
    error = systemError(("cannot write " + launch.logPath).c_str());
    close(ends[0]);
    close(ends[1]);
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], 0);
    dup2(log, 1);
    dup2(log, 2);
    execl("/bin/sh", "sh", "-c", launch.commandLine.c_str(), static_cast<char*>(nullptr));
    // Reached only when the exec failed. The caller already holds a process by then, so the
    // failure shows up later, as a failed write or as exit code 127.
    _exit(127);
  }
  // With this copy left open, writes would not fail after the encoder exits.
  close(ends[1]);
  close(log);
  if (pid < 0) {
    error = systemError("cannot start the encoder");
    close(ends[0]);
    return nullptr;
  }
  auto* process = new EncoderProcess;
  process->pid = pid;
  process->input = ends[0];
  return process;
}

bool encoderWrite(EncoderProcess* process, const void* bytes, size_t size, std::string& error) {
  const auto* next = static_cast<const char*>(bytes);
  while (size > 0) {
    // A send may take only part of the bytes: of 1000, 600 may go now and 400 on the next pass.
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the program.
    const ssize_t sent = send(process->input, next, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      error = sent < 0 && (errno == EPIPE || errno == ECONNRESET) ? "the encoder exited early"
                                                                  : systemError("cannot write to the encoder");
      return false;
    }
    next += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

void encoderInterrupt(EncoderProcess* process) {
  // Shut down, not closed: the descriptor stays valid for the thread still inside send, and its
  // number cannot be reused meanwhile.
  if (process->input >= 0) shutdown(process->input, SHUT_RDWR);
}

// Closing the input tells the encoder that no more frames come; then its exit is polled every 5
// ms. After a timeout the child still runs and stays unreaped, which leaves it to encoderRelease
// to kill.
bool encoderFinish(EncoderProcess* process, int timeoutMs, int& exitCode, std::string& error) {
  if (process->input >= 0) {
    close(process->input);
    process->input = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(process->pid, &status, WNOHANG);
    if (done == process->pid) {
      process->reaped = true;
      // An end by signal is reported the way shells do it: SIGKILL, 9, gives 137.
      exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (done < 0) {
      error = systemError("cannot wait for the encoder");
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "the encoder did not finish within " + std::to_string(timeoutMs / 1000) + " s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void encoderRelease(EncoderProcess* process) {
  if (!process) return;
  if (process->input >= 0) close(process->input);
  if (!process->reaped) {
    kill(process->pid, SIGKILL);
    // Collects the killed child so that no zombie stays behind.
    waitpid(process->pid, nullptr, 0);
  }
  delete process;
}

std::string locateEncoder(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string folders = path;
  size_t at = 0;
  // An empty PATH entry means the current folder: "/usr/bin::/opt" tries "/usr/bin", "." and
  // "/opt". The `<=` lets a trailing colon count as such an entry too.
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

bool renderEnsureFolder(const char* path) {
  struct stat info {};
  if (mkdir(path, 0755) == 0) return true;
  // mkdir also fails when the name exists, which is fine for a folder but not for a file.
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// rename replaces an existing target atomically, but fails across file systems.
bool renderMoveOver(const char* from, const char* to) { return std::rename(from, to) == 0; }

void renderRemoveFile(const char* path) { unlink(path); }

// Natively the frame path draws into whatever OpenGL library the program links (the benchmark's
// off-screen one): its functions come from the process, and the drawable is the viewport.
void* renderGlFunction(const char* name) { return dlsym(RTLD_DEFAULT, name); }

bool renderDrawableSize(void*, int& width, int& height) {
  using GetIntegerv = void (*)(unsigned, int*);
  const auto getIntegerv = reinterpret_cast<GetIntegerv>(renderGlFunction("glGetIntegerv"));
  if (!getIntegerv) return false;
  int viewport[4] = {};
  getIntegerv(0x0BA2, viewport);  // GL_VIEWPORT
  width = viewport[2];
  height = viewport[3];
  return width > 0 && height > 0;
}
