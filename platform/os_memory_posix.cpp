#include <cstdlib>

#include "host/os_memory.h"

void* osAllocatePermanent(size_t size) { return std::calloc(1, size); }
