// The code seam on 32-bit Linux, for the native tests: mprotect and mmap, protections read from
// /proc/self/maps, other threads held in a signal handler, and a registry of fake modules.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/os_code.h"

namespace {

constexpr uintptr_t pageSize = 4096;

// The protection (PROT_* flags) of the mapping holding address, or -1 when none does. Reads
// /proc/self/maps in pieces into a buffer on the stack: no allocation, so it is safe while
// other threads are held.
int mappingProtection(uintptr_t address) {
  const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  char buffer[4096];
  char line[512];
  size_t lineLength = 0;
  int protection = -1;
  ssize_t got;
  while (protection < 0 && (got = read(file, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < got && protection < 0; ++i) {
      if (buffer[i] != '\n') {
        if (lineLength + 1 < sizeof line) line[lineLength++] = buffer[i];
        continue;
      }
      line[lineLength] = '\0';
      lineLength = 0;
      // "start-end perms offset dev inode path"
      char* rest;
      const uintptr_t start = strtoul(line, &rest, 16);
      if (*rest != '-') continue;
      const uintptr_t end = strtoul(rest + 1, &rest, 16);
      if (address < start || address >= end || rest[0] != ' ') continue;
      protection =
          (rest[1] == 'r' ? PROT_READ : 0) | (rest[2] == 'w' ? PROT_WRITE : 0) | (rest[3] == 'x' ? PROT_EXEC : 0);
    }
  }
  close(file);
  return protection;
}

// Fake modules of the native tests.
struct FakeSymbol {
  void* module;      // the handle it belongs to
  std::string name;  // exported name
  void* address;     // what the look-up gives
};
struct FakeModules {
  std::vector<std::pair<std::string, void*>> modules;  // name (any case), handle
  std::vector<FakeSymbol> symbols;
  uintptr_t mainBase = 0;  // osSetMainModuleBase; 0 at load
};
FakeModules fakes;

// Other threads are held in a handler of this signal until the freezer lets them go.
int freezeSignal() { return SIGRTMIN + 5; }
constexpr int heldThreadMax = 256;
constexpr long freezeWaitNanoseconds = 1000000000;  // a thread that blocks the signal: 1 s

enum HeldState : int { signalled, parked, released };
struct HeldThread {
  std::atomic<pid_t> tid;            // the kernel's thread id; 0 when the slot is unused
  std::atomic<int> state;            // HeldState
  std::atomic<ucontext_t*> context;  // the registers the thread resumes with, when parked
};
HeldThread heldThreads[heldThreadMax];
std::atomic<int> heldCount{0};     // slots in use by the present freeze
std::atomic<bool> holding{false};  // parked threads wait while true
bool failingMoves = false;         // osFailThreadMoves: registers are not written

pid_t currentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void parkThread(int, siginfo_t*, void* context) {
  const int savedErrno = errno;
  const pid_t self = currentTid();
  const int count = heldCount.load();
  for (int i = 0; i < count; ++i) {
    HeldThread& held = heldThreads[i];
    if (held.tid.load() != self) continue;
    if (!holding.load()) break;
    // The registers are published before the thread counts as parked: the freezer reads them as
    // soon as it sees the state.
    held.context.store(static_cast<ucontext_t*>(context));
    int expected = signalled;
    if (!held.state.compare_exchange_strong(expected, parked)) break;
    while (holding.load()) sched_yield();
    held.state.store(released);
    break;
  }
  errno = savedErrno;
}

long long monotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void installParkHandler() {
  static bool installed = false;
  if (installed) return;
  struct sigaction action {};
  action.sa_sigaction = parkThread;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigfillset(&action.sa_mask);
  sigaction(freezeSignal(), &action, nullptr);
  installed = true;
}

}  // namespace

bool osIsExecutable(const void* address, size_t size) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(address);
  if (first == 0 || size == 0 || first + size < first) return false;
  for (uintptr_t page = first & ~(pageSize - 1); page < first + size; page += pageSize) {
    const int protection = mappingProtection(page);
    if (protection < 0 || !(protection & PROT_EXEC) || !(protection & PROT_READ)) return false;
  }
  return true;
}

bool osWriteCode(void* address, const void* bytes, size_t size) {
  uint8_t* at = static_cast<uint8_t*>(address);
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(at) & ~(pageSize - 1);
    const size_t part = std::min<size_t>(size, page + pageSize - reinterpret_cast<uintptr_t>(at));
    const int previous = mappingProtection(page);
    if (previous < 0) return false;
    void* pagePointer = reinterpret_cast<void*>(page);
    if (mprotect(pagePointer, pageSize, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return false;
    std::memcpy(at, from, part);
    mprotect(pagePointer, pageSize, previous);
    __builtin___clear_cache(reinterpret_cast<char*>(at), reinterpret_cast<char*>(at + part));
    at += part;
    from += part;
    size -= part;
  }
  return true;
}

void* osAllocateExecutableNear(const void* target, size_t size) {
  // In a 32-bit process a rel32 jump reaches every address (displacements wrap modulo 2^32),
  // so near is only a hint: the pages just below the target.
  const uintptr_t hint = (reinterpret_cast<uintptr_t>(target) & ~(pageSize - 1)) - 16 * pageSize;
  void* block =
      mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void osFreeExecutable(void* block, size_t size) {
  if (block) munmap(block, size);
}

uintptr_t osMainModuleBase() { return fakes.mainBase; }

void* osFindModule(const char* name) {
  if (!name) return nullptr;
  for (const auto& [moduleName, handle] : fakes.modules)
    if (strcasecmp(moduleName.c_str(), name) == 0) return handle;
  return nullptr;
}

void* osFindSymbol(void* module, const char* name) {
  if (!module || !name) return nullptr;
  for (const FakeSymbol& symbol : fakes.symbols)
    if (symbol.module == module && symbol.name == name) return symbol.address;
  return nullptr;
}

void osPause() {
  const timespec millisecond{0, 1000000};
  nanosleep(&millisecond, nullptr);
}

int osFreezeOtherThreads() {
  installParkHandler();
  // Listing the threads allocates (opendir): done before any thread is held.
  const pid_t self = currentTid();
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) {
      const pid_t tid = static_cast<pid_t>(atoi(entry->d_name));
      if (tid <= 0 || tid == self || count == heldThreadMax) continue;
      heldThreads[count].state.store(signalled);
      heldThreads[count].context.store(nullptr);
      heldThreads[count].tid.store(tid);
      ++count;
    }
    closedir(tasks);
  }
  holding.store(true);
  heldCount.store(count);
  const pid_t process = getpid();
  for (int i = 0; i < count; ++i)
    if (syscall(SYS_tgkill, process, heldThreads[i].tid.load(), freezeSignal()) != 0)
      heldThreads[i].tid.store(0);  // gone already
  const long long deadline = monotonicNanoseconds() + freezeWaitNanoseconds;
  int heldNow = 0;
  for (int i = 0; i < count; ++i) {
    const pid_t tid = heldThreads[i].tid.load();
    if (tid == 0) continue;
    while (heldThreads[i].state.load() != parked && monotonicNanoseconds() < deadline) sched_yield();
    if (heldThreads[i].state.load() == parked) {
      ++heldNow;
    } else if (syscall(SYS_tgkill, process, tid, 0) == 0) {  // still there, and not held (it blocks the signal)
      osThawThreads();
      return -1;
    }
  }
  return heldNow;
}

bool osMoveFrozenThreads(uintptr_t (*move)(uintptr_t ip, void* context), void* context) {
  bool allMoved = true;
  const int count = heldCount.load();
  for (int i = 0; i < count; ++i) {
    if (heldThreads[i].state.load() != parked) continue;
    ucontext_t* registers = heldThreads[i].context.load();
    greg_t& ip = registers->uc_mcontext.gregs[REG_EIP];
    const auto moved = static_cast<greg_t>(move(static_cast<uintptr_t>(ip), context));
    if (moved == ip) continue;
    if (failingMoves) {
      allMoved = false;
      continue;
    }
    ip = moved;
  }
  return allMoved;
}

void osThawThreads() {
  holding.store(false);
  const int count = heldCount.load();
  // Wait until every parked thread has left the handler, so the slots can be used again.
  for (int i = 0; i < count; ++i)
    while (heldThreads[i].state.load() == parked) sched_yield();
  heldCount.store(0);
  for (int i = 0; i < count; ++i) heldThreads[i].tid.store(0);
}

void osSetMainModuleBase(uintptr_t base) { fakes.mainBase = base; }

void osRegisterModule(const char* name, void* handle) { fakes.modules.emplace_back(name, handle); }

void osRegisterSymbol(void* handle, const char* name, void* address) {
  fakes.symbols.push_back({handle, name, address});
}

void osFailThreadMoves(bool fail) { failingMoves = fail; }

void osClearModules() {
  fakes.modules.clear();
  fakes.symbols.clear();
}
