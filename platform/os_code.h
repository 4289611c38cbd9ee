#pragma once
// The OS seam for code: protection, writes into code, executable memory near a target, module
// and symbol look-up, and the threads of the process. One implementation per platform:
// os_code_win32.cpp (VirtualProtect, VirtualAlloc, GetModuleHandleA, ...) and
// os_code_posix.cpp (mprotect, mmap, and a registry of fake modules for the native tests).
#include <cstddef>
#include <cstdint>

// Makes [address, address + size) writable and executable, copies the bytes, restores the
// previous protection and flushes the instruction cache. False when it could not write.
bool osWriteCode(void* address, const void* bytes, size_t size);

// True when every byte of [address, address + size) is mapped executable memory.
bool osIsExecutable(const void* address, size_t size);

// Executable memory within ±2 GB of target (for rel32 jumps both ways), or nullptr.
void* osAllocateExecutableNear(const void* target, size_t size);
void osFreeExecutable(void* block, size_t size);

// The base of the game executable (GetModuleHandleA with no name). Natively: the base set by
// osSetMainModuleBase, an image of game code that a test owns.
uintptr_t osMainModuleBase();
// A loaded module by name, never loading it (GetModuleHandleA), or nullptr.
void* osFindModule(const char* name);
// An exported symbol of a module (GetProcAddress), or nullptr.
void* osFindSymbol(void* module, const char* name);

// Holds every other thread of the process still until osThawThreads, and returns how many are
// held; -1 when a thread that still runs could not be held in time, and then none is held (no
// osThawThreads needed). Between the two calls the caller must not allocate memory or take a
// lock that a held thread might own. One freeze at a time (the hook engine's lock sees to it).
int osFreezeOtherThreads();

// Lets the other threads run for about a millisecond.
void osPause();
// For every held thread: its instruction pointer becomes move(ip, context). False when a held
// thread's instruction pointer could not be read, or a move it needed could not be written (that
// thread is where it was; a thread that has ended meanwhile needs nothing).
bool osMoveFrozenThreads(uintptr_t (*move)(uintptr_t ip, void* context), void* context);
void osThawThreads();

#ifndef _WIN32
// Native test doubles: the game image's base, and fake modules with named symbols.
void osSetMainModuleBase(uintptr_t base);
void osRegisterModule(const char* name, void* handle);
void osRegisterSymbol(void* handle, const char* name, void* address);
void osClearModules();
// From now on (true) a held thread's instruction pointer cannot be written, as when Windows'
// SetThreadContext fails.
void osFailThreadMoves(bool fail);
#endif
