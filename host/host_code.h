#pragma once
// Where the game's code is: hostBase, the module base of the game executable, from which every
// patch offset counts. A test program that stands in for the game under Wine points it at a
// buffer of its own, since its own image is not the game's; the library never does.
#include <cstddef>
#include <cstdint>

uintptr_t hostBase();
// Test programs only: patches go to `base` + offset from now on; 0 goes back to the module base.
void overrideHostBase(uintptr_t base);
// True when the `size` bytes at hostBase + offset equal `expected`.
bool hostCodeEquals(uint32_t offset, const uint8_t* expected, size_t size);
// Overwrites game code at hostBase + offset: make writable, copy, restore the protection.
// False when there is no game image or the bytes could not be written.
bool writeHostCode(uint32_t offset, const uint8_t* bytes, size_t size);
