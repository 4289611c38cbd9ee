#pragma once
// The trampoline hooking engine: a 5-byte jump at a target leads to a replacement, and a
// trampoline (the target's first instructions, relocated, then a jump back) still reaches the
// target's own code. Hooks are created disabled and enabled later, one or all at once.
#include <cstdint>
#include <type_traits>

enum class HookStatus : int {
  Ok = 0,
  NotInitialised,  // hookInitialise has not run
  AlreadyCreated,  // a hook on this target exists already, or its 5 bytes overlap another's
  NotCreated,      // no hook on this target
  CannotRelocate,  // the target's first instructions cannot be moved (too short, unknown, ...)
  NoMemory,        // no executable memory within reach of the target
  MemoryProtect,   // the target's bytes could not be made writable
  BadArgument,     // a null target, replacement or trampoline place, or a target not in code
  ThreadsNotHeld,  // another thread could not be held still, so no code was written
};

// What went wrong, in a few words for a console line.
const char* hookStatusText(HookStatus status);

// May be called again; it only marks the engine ready.
HookStatus hookInitialise();
// Makes a disabled hook and stores the trampoline in *trampoline. On failure *trampoline is
// left untouched (empty) and the target is not changed.
HookStatus hookCreate(void* target, void* replacement, void** trampoline);
// The same with the replacement and the trampoline place as the hooked function's pointer type
// Fn, so that a replacement of another signature or calling convention does not compile.
template <typename Fn>
HookStatus hookCreateTyped(void* target, std::type_identity_t<Fn> replacement, Fn* trampoline) {
  static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>,
                "Fn is a function pointer type");
  return hookCreate(target, reinterpret_cast<void*>(replacement), reinterpret_cast<void**>(trampoline));
}
// Enabling and disabling hold every other thread of the process while the jumps are written,
// and move a held thread that stopped inside the overwritten bytes (or, disabling, inside the
// trampoline) to the matching instruction; never onto the target's first byte or away from it,
// so that a call held while its hook is switched runs the replacement once or not at all
// (relocation.h). Hooks a clock transaction detached stay out of both.
HookStatus hookEnable(void* target);
HookStatus hookEnableAll();
HookStatus hookDisableAll();
// Disables every hook and forgets them; the engine can be initialised again. The trampolines
// stay in place for the life of the process: a thread may still return into one.
HookStatus hookUninitialise();
