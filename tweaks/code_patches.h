#pragma once
// Three switches that change the game's own code: Fast Respawn, Disable Death Effect and
// Practice Music.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/game_functions.h"
#include "host/patch_table.h"
#include "platform/calling.h"

struct TweakState {
  bool fastRespawn = false;         // the "Fast Respawn" switch; false at load
  float* respawnCell = nullptr;     // the float the game reads once redirected; made once, never freed; none at load
  bool respawnRedirected = false;   // the game's operand points at respawnCell; false at load
  CodePatch respawnPatch{};         // the game's instruction and the redirected one, while redirected; none at load
  bool fastRespawnApplied = false;  // respawnCell holds 0.0; false at load
  bool disableDeathEffect = false;  // the "Disable Death Effect" switch; false at load
  std::atomic<bool> deathEffectSuppressed{false};  // read by deathEffectHook on any thread; false at load
  bool practiceMusic = false;                      // the "Practice Music" switch; false at load
  bool practiceMusicPatched = false;               // the four no-operation patches are in place; false at load
};

extern TweakState tweaks;

// Points the game's respawn operand at respawnCell (made with 1.0), once, provided the game's
// instruction stands there (else one console line, and nothing is written).
void redirectRespawnValue();
// Replace the four conditional jumps by no-operations, and write them back. Each checks that
// every site holds the bytes it expects first and writes nothing otherwise (another game build).
void applyPracticeMusicPatch();
void revertPracticeMusicPatch();

// For the library's unload: the game's own bytes back at every site these switches wrote
// (Practice Music's jumps, the respawn operand), where the bot's bytes still stand.
void revertCodePatches();

// The actions of the overlay's switches, run after the click has flipped the switch's bool.
void fastRespawnClicked();
void disableDeathEffectClicked();
void practiceMusicClicked();

// Replaces the game's death effect, gameDeathEffect (a row of the hook table, created after the
// overlay).
int DAVA_THISCALL deathEffectHook(void* object);
