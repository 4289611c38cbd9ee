/*
 * Reads, compares and rewrites bytes of the game's code at offsets from hostBase. Applying and
 * reverting a patch are one routine, switchCodePatch, run in opposite directions; it compares
 * first and writes last. With no base, the helpers report failure before any address is formed.
 */
#include "host/host_code.h"

#include <cstring>

#include "platform/console_line.h"
#include "platform/os_code.h"

namespace {
uintptr_t baseOverride = 0;  // set only by test programs; 0: the game module's base

// The wanted bytes are looked for first, so that repeating a switch succeeds without a write.
// Applying stepClampPatch: EB 2E at the site returns true at once, 74 2E is overwritten, and
// anything else is reported and left alone.
bool switchCodePatch(const char* what, const CodePatch& patch, bool toPatched) {
  const uint8_t* expected = toPatched ? patch.original : patch.patched;
  const uint8_t* wanted = toPatched ? patch.patched : patch.original;
  if (hostCodeEquals(patch.offset, wanted, patch.size)) return true;
  if (!checkHostCode(what, patch.offset, expected, patch.size)) return false;
  if (writeHostCode(patch.offset, wanted, patch.size)) return true;
  consoleLine("Dava: %s failed: the game's code at offset 0x%X could not be written", what,
              static_cast<unsigned>(patch.offset));
  return false;
}

}  // namespace

uintptr_t hostBase() { return baseOverride ? baseOverride : osMainModuleBase(); }

void overrideHostBase(uintptr_t base) { baseOverride = base; }

bool hostCodeEquals(uint32_t offset, const uint8_t* expected, size_t size) {
  const uintptr_t base = hostBase();
  return base && std::memcmp(reinterpret_cast<const void*>(base + offset), expected, size) == 0;
}

// Without a base, `bytes` keeps its former content, so the result must be checked before using it.
bool readHostCode(uint32_t offset, uint8_t* bytes, size_t size) {
  const uintptr_t base = hostBase();
  if (base) std::memcpy(bytes, reinterpret_cast<const void*>(base + offset), size);
  return base != 0;
}

bool checkHostCode(const char* what, uint32_t offset, const uint8_t* expected, size_t size) {
  if (!hostBase()) {
    consoleLine("Dava: %s failed: there is no game image", what);
    return false;
  }
  if (hostCodeEquals(offset, expected, size)) return true;
  consoleLine("Dava: %s left alone: the game's code at offset 0x%X is not what this bot was made for", what,
              static_cast<unsigned>(offset));
  return false;
}

bool writeHostCode(uint32_t offset, const uint8_t* bytes, size_t size) {
  const uintptr_t base = hostBase();
  return base && osWriteCode(reinterpret_cast<void*>(base + offset), bytes, size);
}

bool applyCodePatch(const char* what, const CodePatch& patch) { return switchCodePatch(what, patch, true); }

bool revertCodePatch(const char* what, const CodePatch& patch) { return switchCodePatch(what, patch, false); }
