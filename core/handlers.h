#pragma once
// The bot's replacements for the game's level functions. Each has exactly the type of the
// game function it replaces (host/game_functions.h), does the bot's work and calls the game's
// own function through its trampoline.
#include "host/host_objects.h"
#include "platform/calling.h"

int DAVA_THISCALL onOpenLevel(LevelLayer* layer, LevelInfo* level);
int DAVA_THISCALL onPressButton(LevelLayer* layer, int button, bool playerFlag);
int DAVA_THISCALL onLiftButton(LevelLayer* layer, int button, bool playerFlag);
int DAVA_THISCALL onStopLevel(void* object);
void DAVA_THISCALL onStepFrame(LevelLayer* layer, float step);
int DAVA_THISCALL onFinishLevel(LevelLayer* layer);
int DAVA_THISCALL onSetPracticeMode(void* object, bool on);
int DAVA_THISCALL onPlaceCheckpoint(LevelLayer* layer);
int DAVA_THISCALL onDropCheckpoint(LevelLayer* layer);
int DAVA_THISCALL onLeaveLevel(LevelLayer* layer);
int DAVA_THISCALL onInterruptButtons(void* object, int value);
int DAVA_THISCALL onRestartAttempt(LevelLayer* layer);
