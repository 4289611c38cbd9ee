#pragma once
// The hook engine's table, for the clock transactions that build on it. Every function here
// expects the caller to hold the lock from lockHookTable().
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "hooking/hook_engine.h"
#include "hooking/relocation.h"

struct Hook {
  uint8_t* target;                 // the hooked function's first byte
  void* replacement;               // where the jump at the target leads
  uint8_t* trampoline;             // the relocated prologue, then the jump back
  Relocation relocation;           // what was moved, and where each instruction went
  uint8_t original[hookJumpSize];  // the target's bytes under the jump
  bool enabled;                    // the jump is written; false when created
  bool everEnabled;                // the jump was written at some time: a thread may be
                                   // in the trampoline or return into it from a call
  bool detached;                   // a transaction took it away: kept disabled, so the
                                   // trampoline that callers may still hold stays valid
};

struct HookSwitch {
  void* target;  // a created hook's target
  bool enable;   // write the jump (true) or the original bytes (false)
};

std::unique_lock<std::recursive_mutex> lockHookTable();
bool hookEngineInitialised();
Hook* findHook(const void* target);
Hook* findHookByTrampoline(const void* trampoline);
// Creates a disabled hook without storing its trampoline anywhere.
HookStatus createHook(void* target, void* replacement, Hook*& created);
// Takes a disabled hook out of the table; its trampoline's slot is freed if the hook was never
// enabled (else the slot stays taken for the life of the process).
void removeHook(void* target);
// Writes all switches while the other threads are held once; hooks already in the wanted
// state are left alone. Stops at the first write that fails.
HookStatus switchHooks(const HookSwitch* switches, size_t count);
