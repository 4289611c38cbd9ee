#pragma once
// The OS seam for memory that must outlive the library: the game may go on reading it after
// the library is unloaded, so it comes from the process's heap and is never freed. One
// implementation per platform: os_memory_win32.cpp (HeapAlloc on the process heap) and
// os_memory_posix.cpp.
#include <cstddef>

// Zero-filled memory for the rest of the process's life, or nullptr.
void* osAllocatePermanent(size_t size);
