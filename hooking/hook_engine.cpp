// The hook engine's table and its public API. Creating a hook relocates the target's prologue
// into a trampoline at once; enabling writes E9 rel32 (jmp replacement) over the target's first
// 5 bytes while every other thread is held, and moves held threads that stopped inside those
// bytes to the same instruction in the trampoline (disabling moves them back, all but a thread
// on the trampoline's first instruction: the rule of relocation.h).
#include "hooking/hook_engine.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "hooking/relocation.h"
#include "hooking/trampoline_memory.h"
#include "platform/os_code.h"

namespace {

struct Hook {
  uint8_t* target;                 // the hooked function's first byte
  void* replacement;               // where the jump at the target leads
  uint8_t* trampoline;             // the relocated prologue, then the jump back
  Relocation relocation;           // what was moved, and where each instruction went
  uint8_t original[hookJumpSize];  // the target's bytes under the jump
  bool enabled;                    // the jump is written; false when created
};

struct HookEngine {
  bool initialised = false;  // hookInitialise has run; false at load
  std::vector<Hook> hooks;   // every created hook, in order of creation; empty at load
};

HookEngine engine;
constexpr uint32_t pageBytes = 4096;  // the smallest unit of protection
std::recursive_mutex engineLock;      // API calls may come from the start-up and the main thread

// A held thread inside the bytes that a jump will overwrite (past their first byte) would have to
// be moved into the trampoline by writing its registers. Such a thread is nearly always passing
// through: it is let go for a moment, up to this many times, so that the jumps go in without a
// write to any thread's registers; only a thread that stays there (held by someone else) is moved.
constexpr int passThroughTries = 20;

uint32_t address(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

Hook* findHook(const void* target) {
  for (Hook& hook : engine.hooks)
    if (hook.target == target) return &hook;
  return nullptr;
}

// Two hooks whose overwritten bytes overlap would corrupt each other.
bool overlapsAHook(const uint8_t* target) {
  for (const Hook& hook : engine.hooks)
    if (target < hook.target + hookJumpSize && hook.target < target + hookJumpSize) return true;
  return false;
}

HookStatus createHook(void* target, void* replacement, void** trampoline) {
  if (!engine.initialised) return HookStatus::NotInitialised;
  if (!target || !replacement || !trampoline) return HookStatus::BadArgument;
  uint8_t* code = static_cast<uint8_t*>(target);
  if (findHook(code) || overlapsAHook(code)) return HookStatus::AlreadyCreated;
  if (!osIsExecutable(code, hookJumpSize)) return HookStatus::BadArgument;
  // The decoder reads only the bytes of the instructions it needs; when the code's mapping ends
  // within the longest prologue it might look at, it may read no further than that end.
  size_t readable = relocatedCodeMax;
  if (!osIsExecutable(code, readable)) readable = pageBytes - address(code) % pageBytes;

  uint8_t* slot = trampolineAllocate(code);
  if (!slot) return HookStatus::NoMemory;
  Hook hook{};
  if (relocatePrologue(code, readable, address(code), address(slot), hook.relocation) != RelocationStatus::Ok) {
    trampolineFree(slot);  // never handed out: no thread can be in it
    return HookStatus::CannotRelocate;
  }
  std::memcpy(slot, hook.relocation.code, hook.relocation.size);
  hook.target = code;
  hook.replacement = replacement;
  hook.trampoline = slot;
  std::memcpy(hook.original, code, hookJumpSize);
  engine.hooks.push_back(hook);
  *trampoline = slot;
  return HookStatus::Ok;
}

uintptr_t moveIntoTrampoline(uintptr_t ip, void* context) {
  const Hook& hook = *static_cast<const Hook*>(context);
  return ipIntoTrampoline(hook.relocation, address(hook.target), address(hook.trampoline), static_cast<uint32_t>(ip));
}

uintptr_t moveOutOfTrampoline(uintptr_t ip, void* context) {
  const Hook& hook = *static_cast<const Hook*>(context);
  return ipOutOfTrampoline(hook.relocation, address(hook.target), address(hook.trampoline), static_cast<uint32_t>(ip));
}

struct JumpSite {
  uintptr_t target;
  bool threadInside;
};

uintptr_t noteThreadInside(uintptr_t ip, void* context) {
  JumpSite& site = *static_cast<JumpSite*>(context);
  if (ip > site.target && ip < site.target + hookJumpSize) site.threadInside = true;
  return ip;  // unchanged: nothing is written
}

// Runs while the threads are held: allocates nothing. A thread whose place cannot be read counts
// as inside.
bool aThreadInsideAJumpToWrite(const HookSwitch* switches, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Hook* hook = findHook(switches[i].target);
    if (!hook || !switches[i].enable || hook->enabled) continue;
    JumpSite site{address(hook->target), false};
    if (!osMoveFrozenThreads(noteThreadInside, &site) || site.threadInside) return true;
  }
  return false;
}

// Writes one hook's jump or its target's own bytes while the other threads are held.
HookStatus writeSwitch(Hook& hook, bool enable) {
  if (hook.enabled == enable) return HookStatus::Ok;
  if (enable) {
    // A thread that could not be moved may stand inside the 5 bytes: the jump would tear its
    // instruction apart. The threads moved already are as well off in the trampoline, which runs
    // the same instructions.
    if (!osMoveFrozenThreads(moveIntoTrampoline, &hook)) return HookStatus::ThreadNotMoved;
    // E9 rel32: jmp replacement
    uint8_t jump[hookJumpSize] = {0xE9};
    const uint32_t displacement = address(hook.replacement) - (address(hook.target) + hookJumpSize);
    std::memcpy(jump + 1, &displacement, 4);
    if (!osWriteCode(hook.target, jump, hookJumpSize)) return HookStatus::MemoryProtect;
    hook.enabled = true;
  } else {
    // A thread that could not be moved out of the trampoline stays there, which is as good: the
    // trampoline runs the target's code and lives as long as the process. On the target's first
    // byte, the only place inside the jump's bytes a thread can stand, it runs the original.
    osMoveFrozenThreads(moveOutOfTrampoline, &hook);
    if (!osWriteCode(hook.target, hook.original, hookJumpSize)) return HookStatus::MemoryProtect;
    hook.enabled = false;
  }
  return HookStatus::Ok;
}

// The batch, with the lock held.
HookStatus switchHooks(const HookSwitch* switches, size_t count) {
  if (!engine.initialised) return HookStatus::NotInitialised;
  if (count == 0) return HookStatus::Ok;
  if (!switches) return HookStatus::BadArgument;
  std::vector<Hook*> changing;  // the hooks the batch switches, in its order
  changing.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Hook* hook = findHook(switches[i].target);
    if (!hook) return HookStatus::NotCreated;
    if (hook->enabled != switches[i].enable) changing.push_back(hook);
  }
  if (changing.empty()) return HookStatus::Ok;
  std::vector<Hook*> written;  // reserved here: from the freeze to the thaw nothing may allocate
  written.reserve(changing.size());

  // A held thread may own the heap's lock. A jump written under a thread that still runs could
  // be executed half-written.
  if (osFreezeOtherThreads() < 0) return HookStatus::ThreadsNotHeld;
  for (int tries = 1; tries < passThroughTries && aThreadInsideAJumpToWrite(switches, count); ++tries) {
    osThawThreads();
    osPause();
    if (osFreezeOtherThreads() < 0) return HookStatus::ThreadsNotHeld;
  }
  HookStatus status = HookStatus::Ok;
  for (Hook* hook : changing) {
    status = writeSwitch(*hook, !hook->enabled);
    if (status != HookStatus::Ok) break;
    written.push_back(hook);
  }
  // No thread has run since: putting back what the batch wrote leaves every thread where it was.
  if (status != HookStatus::Ok)
    for (size_t i = written.size(); i-- > 0;) writeSwitch(*written[i], !written[i]->enabled);
  osThawThreads();
  return status;
}

HookStatus switchAll(bool enable) {
  std::vector<HookSwitch> switches;
  for (const Hook& hook : engine.hooks) switches.push_back({hook.target, enable});
  return switchHooks(switches.data(), switches.size());
}

}  // namespace

const char* hookStatusText(HookStatus status) {
  switch (status) {
    case HookStatus::Ok: return "done";
    case HookStatus::NotInitialised: return "the hook engine is not started";
    case HookStatus::AlreadyCreated: return "the function is hooked already";
    case HookStatus::NotCreated: return "the function has no hook";
    case HookStatus::CannotRelocate: return "its first instructions cannot be moved";
    case HookStatus::NoMemory: return "no executable memory near it";
    case HookStatus::MemoryProtect: return "its code could not be made writable";
    case HookStatus::BadArgument: return "no function there";
    case HookStatus::ThreadsNotHeld: return "another thread could not be held still";
    case HookStatus::ThreadNotMoved: return "another thread inside its first bytes could not be moved";
  }
  return "unknown";
}

HookStatus hookInitialise() {
  std::lock_guard lock(engineLock);
  engine.initialised = true;
  return HookStatus::Ok;
}

HookStatus hookCreate(void* target, void* replacement, void** trampoline) {
  std::lock_guard lock(engineLock);
  return createHook(target, replacement, trampoline);
}

HookStatus hookSwitch(const HookSwitch* switches, size_t count) {
  std::lock_guard lock(engineLock);
  return switchHooks(switches, count);
}

HookStatus hookEnable(void* target) {
  const HookSwitch change{target, true};
  return hookSwitch(&change, 1);
}

HookStatus hookEnableAll() {
  std::lock_guard lock(engineLock);
  if (!engine.initialised) return HookStatus::NotInitialised;
  return switchAll(true);
}

HookStatus hookDisableAll() {
  std::lock_guard lock(engineLock);
  if (!engine.initialised) return HookStatus::NotInitialised;
  return switchAll(false);
}

HookStatus hookUninitialise() {
  std::lock_guard lock(engineLock);
  if (!engine.initialised) return HookStatus::NotInitialised;
  const HookStatus status = switchAll(false);
  if (status != HookStatus::Ok) return status;  // keep the hooks whose jump is still written
  engine.hooks.clear();                         // their trampolines stay where they are (trampoline_memory.h)
  engine.initialised = false;
  return HookStatus::Ok;
}
