#include <cstdlib>

#include "platform/os_memory.h"

void* osAllocatePermanent(size_t size) { return std::calloc(1, size); }
