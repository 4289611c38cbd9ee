#pragma once
// The bot's one hook facility: a 5-byte jump at a target leads to a replacement, and a
// trampoline (the target's first instructions, relocated, then a jump back) still reaches the
// target's own code. Every hook is made here, with one status type: the game's and the engine's
// functions (startup/hook_table.h), the clocks, FMOD's setVolume and wglSwapBuffers
// (graphics_hook.h). Hooks are created disabled and switched later: one, a batch, or all.
//
// A trampoline stays valid for the life of the process, the hook enabled, disabled or forgotten
// (trampoline_memory.h): the place it was stored in may be read and called at any time and
// always runs the target's own code, never the replacement.
#include <cstddef>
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
  ThreadNotMoved,  // a held thread inside the bytes a jump would overwrite could not be moved
                   // out of them, so that jump was not written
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

// Switching holds every other thread of the process while the jumps or the targets' own bytes
// are written, and moves a held thread that stopped inside the overwritten bytes (or, disabling,
// inside the trampoline) to the matching instruction; never onto the target's first byte or
// away from it, so that a call held while its hook is switched runs the replacement once or not
// at all (relocation.h).
struct HookSwitch {
  void* target;  // a created hook's target
  bool enable;   // write the jump (true) or the target's own bytes (false)
};
// A batch: every switch is written while the other threads are held once, so no thread runs
// with some of them written. All of them or none: when one cannot be written, those written
// before it are put back. Hooks already in the wanted state are left alone.
HookStatus hookSwitch(const HookSwitch* switches, size_t count);
HookStatus hookEnable(void* target);
// Every created hook, as one batch.
HookStatus hookEnableAll();
HookStatus hookDisableAll();
// Disables every hook and forgets them; the engine can be initialised again. The trampolines
// stay in place for the life of the process: a thread may still return into one.
HookStatus hookUninitialise();
