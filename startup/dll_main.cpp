// The library's entry point, and its unload.
//
// Attach starts startupThread and does nothing else: the loader lock is held here. Unloading
// while the game runs goes through the exported davaUnload, run on a thread of its own (the
// stand-in game's play script or dava-inject.exe --unload start it):
//   1. start-up is asked to stop and waited for, so that no hook is made after this point;
//   2. detachFromGame: hooks disabled (the game's bytes back), clock replacements detached,
//      the game's code patches written back, the game window's procedure restored, the
//      graphics hook's set-up forgotten;
//   3. wait until no other thread runs code of this library: each thread is suspended in turn
//      and its instruction pointer and stack are searched for addresses in the library's code
//      (a handler that was running when the hooks went away returns through it);
//   4. the hook table is cleared and FreeLibraryAndExitThread drops the library. The
//      trampolines stay (trampoline_memory.h): a thread that called out of one returns into it,
//      and from there into the game's code.
// What the bot made that a thread may still use stays valid: respawnCell lives in memory that
// is not the library's, and so do the trampolines. If step 2, 3 or 4 cannot
// finish, the library stays loaded with its hooks disabled: nothing leads into it, and nothing
// is freed under a running thread.
#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>

#include <atomic>

#include "hooking/hook_engine.h"
#include "startup/startup.h"

namespace {

constexpr DWORD startupWaitMs = 5000;  // for the start-up thread to see the stop request
constexpr int quietChecks = 300;       // attempts of step 3, one every quietCheckMs
constexpr DWORD quietCheckMs = 10;

struct LibraryState {
  HMODULE module = nullptr;            // this library
  std::atomic<bool> unloading{false};  // davaUnload runs; a second request returns at once
  HANDLE startupThread = nullptr;      // kept to wait for it at unload
  bool detached = false;               // detachFromGame succeeded
};

LibraryState library;

// The library's executable sections, [start, end).
bool codeRange(uintptr_t& start, uintptr_t& end) {
  const auto base = reinterpret_cast<const BYTE*>(library.module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  start = UINTPTR_MAX;
  end = 0;
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (!(section->Characteristics & IMAGE_SCN_MEM_EXECUTE)) continue;
    const uintptr_t first = reinterpret_cast<uintptr_t>(base) + section->VirtualAddress;
    start = first < start ? first : start;
    const uintptr_t last = first + section->Misc.VirtualSize;
    end = last > end ? last : end;
  }
  return start < end;
}

// True when the suspended thread's instruction pointer or any word of its stack lies in the
// library's code. A stale word can make this true by chance; the caller then tries again.
bool threadInCode(HANDLE thread, uintptr_t start, uintptr_t end) {
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  if (!GetThreadContext(thread, &context)) return true;  // unknown counts as busy
  if (context.Eip >= start && context.Eip < end) return true;
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQuery(reinterpret_cast<void*>(context.Esp), &region, sizeof region)) return true;
  const auto* word = reinterpret_cast<const uintptr_t*>(context.Esp & ~uintptr_t{3});
  const auto* top = reinterpret_cast<const uintptr_t*>(static_cast<BYTE*>(region.BaseAddress) + region.RegionSize);
  for (; word < top; ++word) {
    if (*word >= start && *word < end) return true;
  }
  return false;
}

// One look at every other thread of the process.
bool otherThreadsOutside(uintptr_t start, uintptr_t end) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool outside = true;
  for (BOOL more = Thread32First(snapshot, &entry); more && outside; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
    if (!thread) continue;  // gone meanwhile
    if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
      outside = !threadInCode(thread, start, end);
      ResumeThread(thread);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return outside;
}

bool waitUntilNoThreadInCode() {
  uintptr_t start, end;
  if (!codeRange(start, end)) return false;
  for (int check = 0; check < quietChecks; ++check) {
    if (otherThreadsOutside(start, end)) return true;
    Sleep(quietCheckMs);
  }
  return false;
}

}  // namespace

// Unloads the library while the game runs (see the top of this file). Started as a thread;
// ends that thread, and with it the last reference taken by the loading.
extern "C" __declspec(dllexport) DWORD WINAPI davaUnload(void*) {
  if (library.unloading.exchange(true)) return 3;
  startup.stopRequested = true;
  if (library.startupThread) WaitForSingleObject(library.startupThread, startupWaitMs);
  if (!detachFromGame()) return 1;
  library.detached = true;
  // Stays marked as unloading: what is left of the library is kept, and a later request would
  // find nothing more to do.
  if (!waitUntilNoThreadInCode()) return 2;
  const HookStatus cleared = hookUninitialise();
  if (cleared != HookStatus::Ok && cleared != HookStatus::NotInitialised) return 4;  // a jump into the library stays
  FreeLibraryAndExitThread(library.module, 0);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      library.module = module;
      library.startupThread = CreateThread(nullptr, 0, startupThread, module, 0, nullptr);
      break;
    case DLL_PROCESS_DETACH:
      // At process exit (reserved set) the other threads are gone and the game's code goes
      // with the process: nothing to undo. A FreeLibrary that bypassed davaUnload gets the
      // hooks disabled at least.
      if (!reserved && !library.detached) detachFromGame();
      break;
    default: break;
  }
  return TRUE;
}
