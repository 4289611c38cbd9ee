/*
 * Compares the loaded game with what the hook tables and code patches expect, and reports the
 * first mismatch as text. checkGameBuild takes the hooked offsets first: problemAt works out how
 * many bytes can be read there and functionStartProblem judges them. Then checkPatch compares the
 * bytes at each patch site. Addresses are tested as executable before they are read, and nothing
 * is written.
 */
#include "startup/build_check.h"

#include <cstdio>
#include <initializer_list>

#include "hooking/relocation.h"
#include "host/host_code.h"
#include "host/patch_table.h"
#include "platform/os_code.h"
#include "startup/hook_table.h"

namespace {

constexpr size_t lookBehind = 5;  // jmp rel32 is the longest end of a function checked for
constexpr size_t pageBytes = 4096;

// Padding, or the last instruction of a function: a return, or a jump (a tail call).
bool endsAFunctionOrPads(const uint8_t* code, size_t before) {
  // `before` limits how far back the tests may look, so each longer pattern first asks whether its
  // bytes may be read.
  if (before < 1) return false;
  const uint8_t last = code[-1];
  if (last == 0xCC || last == 0x90 || last == 0xC3) return true;  // int3, nop, ret
  if (before >= 2 && code[-2] == 0xEB) return true;               // jmp rel8
  if (before >= 3 && code[-3] == 0xC2) return true;               // ret imm16
  // The opcode is followed by a four-byte displacement, which puts it five bytes back.
  return before >= 5 && code[-5] == 0xE9;                         // jmp rel32
}

std::string describe(const char* name, uint32_t offset, const char* why) {
  char line[200];
  std::snprintf(line, sizeof line, "%s at offset 0x%X: %s", name, static_cast<unsigned>(offset), why);
  return line;
}

// The readable bytes around base + offset, as the hook engine would see them.
const char* problemAt(uintptr_t base, uint32_t offset) {
  const auto* code = reinterpret_cast<const uint8_t*>(base + offset);
  if (!osIsExecutable(code - lookBehind, lookBehind + hookJumpSize)) return "not in the game's code";
  size_t after = relocatedCodeMax;
  // When the full length is not executable, reading stops at the end of code's own page, which the
  // test above has covered. With code at page offset 0xFF8, that leaves 4096 - 4088 = 8 bytes.
  if (!osIsExecutable(code, after)) after = pageBytes - reinterpret_cast<uintptr_t>(code) % pageBytes;
  return functionStartProblem(code, lookBehind, after);
}

std::string checkPatch(const char* name, uint32_t offset, const uint8_t* bytes, size_t size) {
  const auto* code = reinterpret_cast<const uint8_t*>(hostBase() + offset);
  // This test must come first, since the comparison reads the bytes.
  if (!osIsExecutable(code, size)) return describe(name, offset, "not in the game's code");
  if (!hostCodeEquals(offset, bytes, size)) return describe(name, offset, "other bytes than this bot's game has");
  return {};
}

}  // namespace

const char* functionStartProblem(const uint8_t* code, size_t before, size_t after) {
  if (!endsAFunctionOrPads(code, before)) return "the bytes before it are code, not padding or the end of a function";
  if (after < 1 || code[0] == 0xCC || code[0] == 0x90) return "it is padding, not a function";
  Relocation relocation;
  const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code));
  // A trial run: only the status matters here, and the Relocation is thrown away.
  if (relocatePrologue(code, after, address, address, relocation) != RelocationStatus::Ok)
    return "its first instructions cannot be moved";
  return nullptr;
}

std::string checkGameBuild() {
  const uintptr_t base = hostBase();
  // Without a base, the offsets would be read as absolute addresses.
  if (!base) return "no game module";
  for (const std::span<const HookRow> table : {gameHooks(), afterOverlayHooks()})
    for (const HookRow& row : table) {
      const GamePlace& place = *row.place;
      if (place.exportName) continue;
      if (const char* why = problemAt(base, place.offset)) return describe(place.name, place.offset, why);
    }
  // These sites share one name in the message; the offset tells them apart.
  for (const CodePatch& patch : practiceMusicPatches)
    if (auto problem = checkPatch("Practice Music's jump", patch.offset, patch.original, patch.size); !problem.empty())
      return problem;
  if (auto problem = checkPatch("the step clamp", stepClampPatch.offset, stepClampPatch.original, stepClampPatch.size);
      !problem.empty())
    return problem;
  return checkPatch("the respawn delay's load", respawnLoadOffset, respawnLoadOpcode, sizeof respawnLoadOpcode);
}
