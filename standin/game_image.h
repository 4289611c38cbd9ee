#pragma once
// The game executable's code at the game's offsets (game_code.S), as the stand-in calls it.
#include <cstdint>
#include <string>

#include "level/level_objects.h"
#include "platform/calling.h"

extern "C" {
int DAVA_THISCALL codeOpenLevel(LevelLayer* layer, LevelInfo* level);
int DAVA_THISCALL codePressButton(LevelLayer* layer, int button, bool playerFlag);
int DAVA_THISCALL codeLiftButton(LevelLayer* layer, int button, bool playerFlag);
int DAVA_THISCALL codeStopLevel(void* object);
void DAVA_THISCALL codeStepFrame(LevelLayer* layer, float step);
int DAVA_THISCALL codeFinishLevel(LevelLayer* layer);
int DAVA_THISCALL codeSetPracticeMode(void* layer, bool on);
int DAVA_THISCALL codePlaceCheckpoint(LevelLayer* layer);
int DAVA_THISCALL codeDropCheckpoint(LevelLayer* layer);
int DAVA_THISCALL codeLeaveLevel(LevelLayer* layer);
int DAVA_THISCALL codeInterruptButtons(void* layer, int value);
int DAVA_THISCALL codeRestartAttempt(LevelLayer* layer);
int DAVA_THISCALL codeDeathEffect(void* player);
float codeRespawnDelay();
int codeMusicTrack(bool practice);
}

// Checks that every function and patch site sits at its offset from the image's base (moved by
// GAME_CODE_SHIFT in the stand-in of another build), that int3 padding precedes every function,
// and that the patch sites hold the game's own bytes. Empty when all is in place, else what is wrong.
std::string checkGameImage();

// Keeps a copy of the game's code (all of game_code.S) as it is now; codeChanges compares the
// code with it: empty when every byte is the same, else where the first difference is.
void keepCodeAtStart();
std::string codeChanges();

// Points the level's calls of its own hookable functions and its two decisions at the image's
// code, so that hooks on that code see them.
void routeLevelCallsThroughImage();

// True when the bot's hooks are in place: the first byte of pressButton and of stepFrame is a
// jump (E9) instead of the game's prologue.
bool gameCodeHooked();
