#include "host/host_code.h"

#include <cstring>

#include "platform/os_code.h"

namespace {
uintptr_t baseOverride = 0;  // set only by test programs; 0: the game module's base
}

uintptr_t hostBase() { return baseOverride ? baseOverride : osMainModuleBase(); }

void overrideHostBase(uintptr_t base) { baseOverride = base; }

bool hostCodeEquals(uint32_t offset, const uint8_t* expected, size_t size) {
  const uintptr_t base = hostBase();
  return base && std::memcmp(reinterpret_cast<const void*>(base + offset), expected, size) == 0;
}

bool writeHostCode(uint32_t offset, const uint8_t* bytes, size_t size) {
  const uintptr_t base = hostBase();
  return base && osWriteCode(reinterpret_cast<void*>(base + offset), bytes, size);
}
