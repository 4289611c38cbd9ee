#pragma once
// The OS seam for memory: blocks that must outlive the library (the game may go on reading them
// after the library is unloaded, so they come from the process's heap and are never freed), and
// advice on large blocks about to be filled. One implementation per platform:
// os_memory_win32.cpp (HeapAlloc on the process heap) and os_memory_posix.cpp.
#include <cstddef>

// Zero-filled memory for the rest of the process's life, or nullptr.
void* osAllocatePermanent(size_t size);

// Advice on a block just allocated and about to be written whole (the millions of inputs of a
// replay being read): on Linux the system is asked for huge pages there, so that filling it
// costs one page fault per 2 MiB instead of one per 4 KiB, most of a load's time otherwise.
// Nothing on Windows, whose large pages need a privilege that a player's account lacks. Never
// fails; the block works the same either way.
void osAdviseFreshBlock(void* data, size_t size);
