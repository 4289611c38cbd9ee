#include "tweaks/code_patches.h"

#include <cstring>

#include "host/host_code.h"
#include "host/patch_table.h"
#include "platform/os_memory.h"

TweakState tweaks;

namespace {

constexpr const char* practiceMusicName = "Practice Music";
constexpr const char* fastRespawnName = "Fast Respawn";

// Writes one side of every Practice Music patch, provided every site holds the other side.
// A write that fails puts back the sites already written, so the game's code is never left
// half patched. True when all four were written.
bool switchPracticeMusic(bool toPatched) {
  auto expected = [&](const CodePatch& patch) { return toPatched ? patch.original : patch.patched; };
  for (const CodePatch& patch : practiceMusicPatches)
    if (!checkHostCode(practiceMusicName, patch.offset, expected(patch), patch.size)) return false;
  for (int i = 0; i < practiceMusicPatchCount; ++i) {
    const CodePatch& patch = practiceMusicPatches[i];
    if (toPatched ? applyCodePatch(practiceMusicName, patch) : revertCodePatch(practiceMusicName, patch)) continue;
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
  // The game's instruction as it stands, its operand kept to be written back; the new operand
  // is the cell's absolute address, little-endian as the x86 reads it.
  CodePatch patch{respawnLoadOffset, respawnLoadSize, {}, {}};
  if (!checkHostCode(fastRespawnName, respawnLoadOffset, respawnLoadOpcode, sizeof respawnLoadOpcode)) return;
  readHostCode(patch.offset, patch.original, patch.size);
  const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tweaks.respawnCell));
  std::memcpy(patch.patched, respawnLoadOpcode, sizeof respawnLoadOpcode);
  std::memcpy(patch.patched + sizeof respawnLoadOpcode, &address, sizeof address);
  if (!applyCodePatch(fastRespawnName, patch)) return;
  tweaks.respawnPatch = patch;
  tweaks.respawnRedirected = true;
}

void revertCodePatches() {
  revertPracticeMusicPatch();
  if (tweaks.respawnRedirected && revertCodePatch(fastRespawnName, tweaks.respawnPatch)) {
    tweaks.respawnRedirected = false;
    tweaks.fastRespawnApplied = false;
  }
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

void disableDeathEffectClicked() {
  tweaks.deathEffectSuppressed.store(tweaks.disableDeathEffect, std::memory_order_relaxed);
}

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
  return gameDeathEffect(object);
}
