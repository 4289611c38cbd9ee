// The code seam on Windows: VirtualProtect, VirtualAlloc near the target, module look-up, and
// the other threads held with SuspendThread while the hook engine writes.
#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "platform/os_code.h"

namespace {

constexpr uintptr_t allocationGranularity = 0x10000;  // VirtualAlloc reserves in 64 KB steps

std::vector<HANDLE> frozenThreads;  // the threads held by the present freeze
std::vector<DWORD> listedThreads;   // the other threads found by the present freeze; kept, not
                                    // freed, since freeing while threads are held could wait
                                    // for a heap lock that a held thread owns

bool isExecutableProtection(DWORD protection) {
  return (protection & (PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

}  // namespace

bool osIsExecutable(const void* address, size_t size) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(address);
  if (first == 0 || size == 0 || first + size < first) return false;
  uintptr_t at = first;
  while (at < first + size) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == 0) return false;
    if (region.State != MEM_COMMIT || !isExecutableProtection(region.Protect) || (region.Protect & PAGE_GUARD))
      return false;
    at = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

bool osWriteCode(void* address, const void* bytes, size_t size) {
  DWORD previous;
  if (!VirtualProtect(address, size, PAGE_EXECUTE_READWRITE, &previous)) return false;
  memcpy(address, bytes, size);
  DWORD ignored;
  VirtualProtect(address, size, previous, &ignored);
  FlushInstructionCache(GetCurrentProcess(), address, size);
  return true;
}

void* osAllocateExecutableNear(const void* target, size_t size) {
  // A 32-bit process: every address is within rel32 reach, so near is a preference. Try the
  // free regions just below the target first (as loaders leave room there), then anywhere.
  const uintptr_t start = reinterpret_cast<uintptr_t>(target) & ~(allocationGranularity - 1);
  uintptr_t at = start;
  for (int tries = 0; tries < 256 && at > allocationGranularity; ++tries) {
    at -= allocationGranularity;
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == 0) break;
    if (region.State != MEM_FREE) {
      at = reinterpret_cast<uintptr_t>(region.AllocationBase);
      continue;
    }
    if (void* block = VirtualAlloc(reinterpret_cast<void*>(at), size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE))
      return block;
  }
  return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
}

void osFreeExecutable(void* block, size_t) {
  if (block) VirtualFree(block, 0, MEM_RELEASE);
}

uintptr_t osMainModuleBase() { return reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)); }

void* osFindModule(const char* name) { return name ? reinterpret_cast<void*>(GetModuleHandleA(name)) : nullptr; }

void* osFindSymbol(void* module, const char* name) {
  if (!module || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

namespace {

// SuspendThread only asks; the registers can be read once the thread has stopped (the read waits
// for it). A thread whose registers cannot be read is not known to be held: it is asked again,
// for up to freezeWaitMs, and then the freeze fails. A thread that ended meanwhile is held too.
constexpr DWORD freezeWaitMs = 2000;

bool hasStopped(HANDLE thread) {
  const DWORD start = GetTickCount();
  for (;;) {
    CONTEXT registers;
    registers.ContextFlags = CONTEXT_CONTROL;
    if (GetThreadContext(thread, &registers) || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) return true;
    if (GetTickCount() - start > freezeWaitMs) return false;
    Sleep(1);
  }
}

}  // namespace

void osPause() { Sleep(1); }

int osFreezeOtherThreads() {
  // Listing allocates: done, and the handle list reserved, before any thread is held. Nothing
  // is freed until the thaw either.
  std::vector<DWORD>& ids = listedThreads;
  ids.clear();
  const DWORD process = GetCurrentProcessId(), self = GetCurrentThreadId();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
      if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) ids.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
  }
  frozenThreads.clear();
  frozenThreads.reserve(ids.size());
  for (DWORD id : ids) {
    HANDLE thread =
        OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | SYNCHRONIZE, FALSE, id);
    if (!thread) continue;  // gone since the listing
    if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
      CloseHandle(thread);
      continue;
    }
    frozenThreads.push_back(thread);
    if (!hasStopped(thread)) {
      osThawThreads();
      return -1;
    }
  }
  return static_cast<int>(frozenThreads.size());
}

bool osMoveFrozenThreads(uintptr_t (*move)(uintptr_t ip, void* context), void* context) {
  bool allMoved = true;
  for (HANDLE thread : frozenThreads) {
    CONTEXT registers;
    registers.ContextFlags = CONTEXT_CONTROL;
    // GetThreadContext also waits until the suspension has taken effect. A thread whose
    // registers cannot be read may stand anywhere, unless it has ended.
    if (!GetThreadContext(thread, &registers)) {
      if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) allMoved = false;
      continue;
    }
    const uintptr_t moved = move(registers.Eip, context);
    if (moved == registers.Eip) continue;
    registers.Eip = static_cast<DWORD>(moved);
    if (!SetThreadContext(thread, &registers)) allMoved = false;
  }
  return allMoved;
}

void osThawThreads() {
  for (HANDLE thread : frozenThreads) {
    ResumeThread(thread);
    CloseHandle(thread);
  }
  frozenThreads.clear();
}
