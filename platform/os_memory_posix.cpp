#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "platform/os_memory.h"

void* osAllocatePermanent(size_t size) { return std::calloc(1, size); }

void osAdviseFreshBlock(void* data, size_t size) {
#ifdef MADV_HUGEPAGE
  // madvise takes whole pages: the pages lying wholly inside the block. Below a huge page there
  // is nothing to gain. A system without transparent huge pages refuses, which changes nothing.
  constexpr uintptr_t page = 4096, hugePage = uintptr_t{2} << 20;
  if (size < hugePage) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data, (void)size;
#endif
}
