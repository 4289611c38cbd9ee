#pragma once
// Calling conventions of the game's 32-bit x86 code, spelled the same for GCC on Linux and mingw.
//   thiscall: receiver in ECX, other arguments on the stack, the callee pops them
//   stdcall:  every argument on the stack, the callee pops them (WINAPI)
#define DAVA_THISCALL __attribute__((thiscall))
#define DAVA_STDCALL __attribute__((stdcall))
