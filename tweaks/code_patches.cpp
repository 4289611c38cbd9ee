#include "tweaks/code_patches.h"

#include <cstring>

#include "platform/os_memory.h"
#include "host/host_code.h"
#include "host/patch_table.h"

TweakState tweaks;

namespace {

// Writes one side of every Practice Music patch, provided every site holds the other side.
// A write that fails puts back the sites already written, so the game's code is never left
// half patched. True when all four were written.
bool switchPracticeMusic(bool toPatched) {
  auto expected = [&](const CodePatch& patch) { return toPatched ? patch.original : patch.patched; };
  auto wanted = [&](const CodePatch& patch) { return toPatched ? patch.patched : patch.original; };
  for (const CodePatch& patch : practiceMusicPatches)
    if (!hostCodeEquals(patch.offset, expected(patch), patch.size)) return false;
  for (int i = 0; i < practiceMusicPatchCount; ++i) {
    const CodePatch& patch = practiceMusicPatches[i];
    if (writeHostCode(patch.offset, wanted(patch), patch.size)) continue;
    for (int j = 0; j < i; ++j)
      writeHostCode(practiceMusicPatches[j].offset, expected(practiceMusicPatches[j]), practiceMusicPatches[j].size);
    return false;
  }
  return true;
}

}  // namespace

void redirectRespawnValue() {
  if (tweaks.respawnRedirected) return;
  if (!tweaks.respawnCell) {
    tweaks.respawnCell = static_cast<float*>(osAllocatePermanent(sizeof(float)));
    if (!tweaks.respawnCell) return;
    *tweaks.respawnCell = 1.0f;
  }
  // The operand is the cell's absolute address, little-endian as the x86 reads it.
  const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tweaks.respawnCell));
  uint8_t operand[respawnOperandSize];
  std::memcpy(operand, &address, sizeof operand);
  tweaks.respawnRedirected = writeHostCode(respawnOperandOffset, operand, sizeof operand);
}

void fastRespawnClicked() {
  if (tweaks.fastRespawn) {
    if (tweaks.fastRespawnApplied) return;
    redirectRespawnValue();
    if (!tweaks.respawnRedirected) return;  // no cell or no write: the game would not see it
    *tweaks.respawnCell = 0.0f;
    tweaks.fastRespawnApplied = true;
  } else {
    if (!tweaks.fastRespawnApplied) return;
    tweaks.fastRespawnApplied = false;
    *tweaks.respawnCell = 1.0f;
  }
}

void disableDeathEffectClicked() { tweaks.deathEffectSuppressed.store(tweaks.disableDeathEffect, std::memory_order_relaxed); }

void applyPracticeMusicPatch() {
  if (tweaks.practiceMusicPatched) return;
  if (switchPracticeMusic(true)) tweaks.practiceMusicPatched = true;
}

void revertPracticeMusicPatch() {
  if (!tweaks.practiceMusicPatched) return;
  if (switchPracticeMusic(false)) tweaks.practiceMusicPatched = false;
}

void practiceMusicClicked() {
  if (tweaks.practiceMusic)
    applyPracticeMusicPatch();
  else
    revertPracticeMusicPatch();
}

int DAVA_THISCALL deathEffectHook(void* object) {
  if (tweaks.deathEffectSuppressed.load(std::memory_order_relaxed)) return 1;
  return tweaks.realDeathEffect ? tweaks.realDeathEffect(object) : 0;
}
