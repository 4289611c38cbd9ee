#pragma once
// Where the game's hooked functions are, for the one game build the bot knows: an offset from
// the game module's base here, or a decorated export of libcocos2d.dll in host/engine_exports.h.
// Each is stated once; the hook table (startup/hook_table.cpp) joins them to their handlers.
// The functions' types are in host/game_functions.h.
#include <cstdint>

#include "host/engine_exports.h"  // the hooked exports: keyboardDispatchExport, schedulerUpdateExport

constexpr uint32_t openLevelOffset = 0x1FB780;
constexpr uint32_t pressButtonOffset = 0x111500;
constexpr uint32_t liftButtonOffset = 0x111660;
constexpr uint32_t stopLevelOffset = 0x1907B0;
constexpr uint32_t stepFrameOffset = 0x2029C0;
constexpr uint32_t finishLevelOffset = 0x1FD3D0;
constexpr uint32_t setPracticeModeOffset = 0x20D0D0;
constexpr uint32_t placeCheckpointOffset = 0x20B050;
constexpr uint32_t dropCheckpointOffset = 0x20B830;
constexpr uint32_t leaveLevelOffset = 0x20D810;
constexpr uint32_t interruptButtonsOffset = 0x20D3C0;
constexpr uint32_t restartAttemptOffset = 0x20BF00;
// The game function that plays the death effect; hooked after the overlay.
constexpr uint32_t deathEffectOffset = 0x1EFBE0;
