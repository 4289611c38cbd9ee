#pragma once
// Slots of executable memory for trampolines, cut from pages allocated near their targets.
// Pages are never given back, not even when the library unloads: a moved call that the
// relocation keeps as it is (an indirect `call [mem]` or `call reg`) returns into its
// trampoline whenever its callee returns, which may be long after the hook is gone, and a place
// that was given a trampoline may be read and called at any time. A slot is handed out again
// only when its hook could not be made, before the trampoline was given to anyone.
#include <cstddef>
#include <cstdint>

constexpr size_t trampolineSlotSize = 64;  // holds the longest relocation (relocatedCodeMax)

// A free slot within rel32 reach of target, or nullptr when no memory could be had.
uint8_t* trampolineAllocate(const void* target);
// Makes the slot of a trampoline that was never given to anyone available again.
void trampolineFree(uint8_t* slot);
