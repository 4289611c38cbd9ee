// The hook table and the public API of the engine. Creating a hook relocates the target's
// prologue into a trampoline at once; enabling writes E9 rel32 (jmp replacement) over the
// target's first 5 bytes while every other thread is held, and moves held threads that stopped
// inside those bytes to the same instruction in the trampoline (disabling moves them back, all
// but a thread on the trampoline's first instruction: the rule of relocation.h).
#include <cstring>
#include <vector>

#include "hooking/hook_table.h"
#include "hooking/trampoline_memory.h"
#include "platform/os_code.h"

namespace {

struct HookEngine {
  bool initialised = false;  // hookInitialise has run; false at load
  std::vector<Hook> hooks;   // every created hook, in order of creation; empty at load
};

HookEngine engine;
constexpr uint32_t pageBytes = 4096;  // the smallest unit of protection
std::recursive_mutex engineLock;      // API calls may come from the start-up and the main thread

uint32_t address(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

uintptr_t moveIntoTrampoline(uintptr_t ip, void* context) {
  const Hook& hook = *static_cast<const Hook*>(context);
  return ipIntoTrampoline(hook.relocation, address(hook.target), address(hook.trampoline), static_cast<uint32_t>(ip));
}

uintptr_t moveOutOfTrampoline(uintptr_t ip, void* context) {
  const Hook& hook = *static_cast<const Hook*>(context);
  return ipOutOfTrampoline(hook.relocation, address(hook.target), address(hook.trampoline), static_cast<uint32_t>(ip));
}

// Two hooks whose overwritten bytes overlap would corrupt each other.
bool overlapsAHook(const uint8_t* target) {
  for (const Hook& hook : engine.hooks)
    if (target < hook.target + hookJumpSize && hook.target < target + hookJumpSize) return true;
  return false;
}

HookStatus switchAll(bool enable) {
  std::vector<HookSwitch> switches;
  for (const Hook& hook : engine.hooks)
    if (hook.enabled != enable && !hook.detached) switches.push_back({hook.target, enable});
  return switchHooks(switches.data(), switches.size());
}

}  // namespace

std::unique_lock<std::recursive_mutex> lockHookTable() { return std::unique_lock<std::recursive_mutex>(engineLock); }

bool hookEngineInitialised() { return engine.initialised; }

Hook* findHook(const void* target) {
  for (Hook& hook : engine.hooks)
    if (hook.target == target) return &hook;
  return nullptr;
}

Hook* findHookByTrampoline(const void* trampoline) {
  for (Hook& hook : engine.hooks)
    if (hook.trampoline == trampoline) return &hook;
  return nullptr;
}

HookStatus createHook(void* target, void* replacement, Hook*& created) {
  if (!engine.initialised) return HookStatus::NotInitialised;
  if (!target || !replacement) return HookStatus::BadArgument;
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
    trampolineFree(slot);
    return HookStatus::CannotRelocate;
  }
  std::memcpy(slot, hook.relocation.code, hook.relocation.size);
  hook.target = code;
  hook.replacement = replacement;
  hook.trampoline = slot;
  std::memcpy(hook.original, code, hookJumpSize);
  engine.hooks.push_back(hook);
  created = &engine.hooks.back();
  return HookStatus::Ok;
}

void removeHook(void* target) {
  for (size_t i = 0; i < engine.hooks.size(); ++i)
    if (engine.hooks[i].target == target && !engine.hooks[i].enabled) {
      if (!engine.hooks[i].everEnabled) trampolineFree(engine.hooks[i].trampoline);
      engine.hooks.erase(engine.hooks.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

namespace {

// A held thread inside the bytes that a jump will overwrite (past their first byte) would have to
// be moved into the trampoline by writing its registers. Such a thread is nearly always passing
// through: it is let go for a moment, up to this many times, so that the jumps go in without a
// write to any thread's registers; only a thread that stays there (held by someone else) is moved.
constexpr int passThroughTries = 20;

struct JumpSite {
  uintptr_t target;
  bool threadInside;
};

uintptr_t noteThreadInside(uintptr_t ip, void* context) {
  JumpSite& site = *static_cast<JumpSite*>(context);
  if (ip > site.target && ip < site.target + hookJumpSize) site.threadInside = true;
  return ip;  // unchanged: nothing is written
}

// Runs while the threads are held: allocates nothing.
bool aThreadInsideAJumpToWrite(const HookSwitch* switches, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Hook* hook = findHook(switches[i].target);
    if (!hook || !switches[i].enable || hook->enabled) continue;
    JumpSite site{address(hook->target), false};
    osMoveFrozenThreads(noteThreadInside, &site);
    if (site.threadInside) return true;
  }
  return false;
}

}  // namespace

HookStatus switchHooks(const HookSwitch* switches, size_t count) {
  if (count == 0) return HookStatus::Ok;
  HookStatus status = HookStatus::Ok;
  // From here to the thaw nothing may allocate: a held thread may own the heap's lock. A jump
  // written under a thread that still runs could be executed half-written.
  if (osFreezeOtherThreads() < 0) return HookStatus::ThreadsNotHeld;
  for (int tries = 1; tries < passThroughTries && aThreadInsideAJumpToWrite(switches, count); ++tries) {
    osThawThreads();
    osPause();
    if (osFreezeOtherThreads() < 0) return HookStatus::ThreadsNotHeld;
  }
  for (size_t i = 0; i < count && status == HookStatus::Ok; ++i) {
    Hook* hook = findHook(switches[i].target);
    if (!hook) {
      status = HookStatus::NotCreated;
    } else if (hook->enabled != switches[i].enable) {
      if (switches[i].enable) {
        // E9 rel32: jmp replacement
        uint8_t jump[hookJumpSize] = {0xE9};
        const uint32_t displacement = address(hook->replacement) - (address(hook->target) + hookJumpSize);
        std::memcpy(jump + 1, &displacement, 4);
        osMoveFrozenThreads(moveIntoTrampoline, hook);
        if (osWriteCode(hook->target, jump, hookJumpSize))
          hook->enabled = hook->everEnabled = true;
        else
          status = HookStatus::MemoryProtect;
      } else {
        osMoveFrozenThreads(moveOutOfTrampoline, hook);
        if (osWriteCode(hook->target, hook->original, hookJumpSize))
          hook->enabled = false;
        else
          status = HookStatus::MemoryProtect;
      }
    }
  }
  osThawThreads();
  return status;
}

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
  }
  return "unknown";
}

HookStatus hookInitialise() {
  auto lock = lockHookTable();
  engine.initialised = true;
  return HookStatus::Ok;
}

HookStatus hookCreate(void* target, void* replacement, void** trampoline) {
  if (!trampoline) return HookStatus::BadArgument;
  auto lock = lockHookTable();
  Hook* created = nullptr;
  const HookStatus status = createHook(target, replacement, created);
  if (status == HookStatus::Ok) *trampoline = created->trampoline;
  return status;
}

HookStatus hookEnable(void* target) {
  auto lock = lockHookTable();
  if (!engine.initialised) return HookStatus::NotInitialised;
  const Hook* hook = findHook(target);
  if (!hook || hook->detached) return HookStatus::NotCreated;
  const HookSwitch change{target, true};
  return switchHooks(&change, 1);
}

HookStatus hookEnableAll() {
  auto lock = lockHookTable();
  if (!engine.initialised) return HookStatus::NotInitialised;
  return switchAll(true);
}

HookStatus hookDisableAll() {
  auto lock = lockHookTable();
  if (!engine.initialised) return HookStatus::NotInitialised;
  return switchAll(false);
}

HookStatus hookUninitialise() {
  auto lock = lockHookTable();
  if (!engine.initialised) return HookStatus::NotInitialised;
  // Detached hooks are disabled already; every other one goes back to the original bytes.
  const HookStatus status = switchAll(false);
  if (status != HookStatus::Ok) return status;  // keep the hooks whose jump is still written
  engine.hooks.clear();                         // their trampolines stay where they are (trampoline_memory.h)
  engine.initialised = false;
  return HookStatus::Ok;
}
