#include "hooking/trampoline_memory.h"

#include <vector>

#include "hooking/relocation.h"
#include "platform/os_code.h"

namespace {

constexpr size_t pageBytes = 4096;
constexpr size_t slotsPerPage = pageBytes / trampolineSlotSize;  // 64: one bit each
static_assert(slotsPerPage == 64);
static_assert(trampolineSlotSize >= relocatedCodeMax);

struct TrampolinePage {
  uint8_t* base;       // from osAllocateExecutableNear
  uint64_t usedSlots;  // bit i: slot i holds a trampoline
};

std::vector<TrampolinePage> pages;  // every page allocated so far, kept for the process; none at load

uint8_t* takeSlot(TrampolinePage& page) {
  for (size_t i = 0; i < slotsPerPage; ++i)
    if (!(page.usedSlots & (uint64_t{1} << i))) {
      page.usedSlots |= uint64_t{1} << i;
      return page.base + i * trampolineSlotSize;
    }
  return nullptr;
}

}  // namespace

// In a 32-bit process a rel32 jump reaches every address, so any page with room will do; new
// pages are still asked for near the target.
uint8_t* trampolineAllocate(const void* target) {
  for (TrampolinePage& page : pages)
    if (page.usedSlots != ~uint64_t{0}) return takeSlot(page);
  void* block = osAllocateExecutableNear(target, pageBytes);
  if (!block) return nullptr;
  pages.push_back({static_cast<uint8_t*>(block), 0});
  return takeSlot(pages.back());
}

void trampolineFree(uint8_t* slot) {
  for (TrampolinePage& page : pages)
    if (slot >= page.base && slot < page.base + pageBytes) {
      page.usedSlots &= ~(uint64_t{1} << ((slot - page.base) / trampolineSlotSize));
      return;
    }
}
