#pragma once
// Slots of executable memory for trampolines, cut from pages allocated near their targets.
#include <cstddef>
#include <cstdint>

constexpr size_t trampolineSlotSize = 64;  // holds the longest relocation (relocatedCodeMax)

// A free slot within rel32 reach of target, or nullptr when no memory could be had.
uint8_t* trampolineAllocate(const void* target);
void trampolineFree(uint8_t* slot);
// Gives every page back; all slots become invalid.
void trampolineReleaseAll();
