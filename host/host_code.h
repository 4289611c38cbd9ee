#pragma once
// Where the game's code is: hostBase, the module base of the game executable, from which every
// patch offset counts. A test program that stands in for the game under Wine points it at a
// buffer of its own, since its own image is not the game's; the library never does.
//
// Every write into the game's code goes through applyCodePatch and revertCodePatch: a site is
// written only where the bytes the bot expects stand, so code of another game build is never
// overwritten, and what is written can be put back byte for byte.
#include <cstddef>
#include <cstdint>

#include "host/patch_table.h"

uintptr_t hostBase();
// Test programs only: patches go to `base` + offset from now on; 0 goes back to the module base.
void overrideHostBase(uintptr_t base);
// True when the `size` bytes at hostBase + offset equal `expected`.
bool hostCodeEquals(uint32_t offset, const uint8_t* expected, size_t size);
// Copies `size` bytes of the game's code at hostBase + offset; false without a game image.
bool readHostCode(uint32_t offset, uint8_t* bytes, size_t size);
// hostCodeEquals, and when the bytes differ (or there is no game image) one console line that
// names `what` and the offset.
bool checkHostCode(const char* what, uint32_t offset, const uint8_t* expected, size_t size);
// Overwrites game code at hostBase + offset: make writable, copy, restore the protection.
// False when there is no game image or the bytes could not be written. Unchecked: for
// applyCodePatch and revertCodePatch, and for putting back a group of patches half written.
bool writeHostCode(uint32_t offset, const uint8_t* bytes, size_t size);

// Writes patch.patched where the site holds patch.original; true then, and also when it holds
// patch.patched already (nothing is written). Otherwise, and when the write fails, nothing is
// changed, one console line names `what` and why, and the result is false.
bool applyCodePatch(const char* what, const CodePatch& patch);
// The same the other way: patch.original back where patch.patched stands.
bool revertCodePatch(const char* what, const CodePatch& patch);
