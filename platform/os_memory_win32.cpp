#include <windows.h>

#include "platform/os_memory.h"

// The process heap belongs to the process, not to this library: the block stays valid after
// the library is unloaded.
void* osAllocatePermanent(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }

void osAdviseFreshBlock(void*, size_t) {}
