#pragma once
// Three switches that change the game's own code: Fast Respawn, Disable Death Effect and
// Practice Music.
#include <cstddef>
#include <cstdint>

#include "host/calling.h"

// Overwrites game code at hostBase + offset: make writable, copy, restore the protection.
void writeHostCode(uint32_t offset, const uint8_t* bytes, size_t size);
void redirectRespawnValue();
void applyPracticeMusicPatch();
void revertPracticeMusicPatch();

// The actions of the overlay's switches, run after the click has flipped the switch's bool.
void fastRespawnClicked();
void disableDeathEffectClicked();
void practiceMusicClicked();

using DeathEffectFn = int(DAVA_THISCALL*)(void* object);
int DAVA_THISCALL deathEffectHook(void* object);
