#pragma once
// The game's functions that the bot hooks or calls, with their exact types. Game functions are
// member functions (thiscall); each returns an int-sized value that handlers pass through.
//
// realX holds the trampoline that reaches the game's own X once the hook is created; it stays
// null while X is not hooked (another build of the game). The gameX wrappers are how the bot
// calls the game: with an empty trampoline the call is skipped and 0 returned, never made
// through a null pointer.
#include "host/host_objects.h"
#include "platform/calling.h"

using OpenLevelFn = int(DAVA_THISCALL*)(LevelLayer* layer, LevelInfo* level);
using ButtonFn = int(DAVA_THISCALL*)(LevelLayer* layer, int button, bool playerFlag);
using ObjectFn = int(DAVA_THISCALL*)(void* object);
using LayerFn = int(DAVA_THISCALL*)(LevelLayer* layer);
using StepFrameFn = void(DAVA_THISCALL*)(LevelLayer* layer, float step);
using PracticeModeFn = int(DAVA_THISCALL*)(void* object, bool on);
using InterruptFn = int(DAVA_THISCALL*)(void* object, int value);
using KeyboardDispatchFn = bool(DAVA_THISCALL*)(void* dispatcher, int key, bool down);
using SchedulerUpdateFn = void(DAVA_THISCALL*)(void* scheduler, float step);
using DeathEffectFn = int(DAVA_THISCALL*)(void* object);  // its trampoline is the tweaks' (tweaks.realDeathEffect)

extern OpenLevelFn realOpenLevel;
extern ButtonFn realPressButton;
extern ButtonFn realLiftButton;
extern ObjectFn realStopLevel;
extern StepFrameFn realStepFrame;
extern LayerFn realFinishLevel;
extern PracticeModeFn realSetPracticeMode;
extern LayerFn realPlaceCheckpoint;
extern LayerFn realDropCheckpoint;
extern LayerFn realLeaveLevel;
extern InterruptFn realInterruptButtons;
extern LayerFn realRestartAttempt;
extern KeyboardDispatchFn realDispatchKeyboard;
extern SchedulerUpdateFn realSchedulerUpdate;

inline int gameOpenLevel(LevelLayer* layer, LevelInfo* level) {
  return realOpenLevel ? realOpenLevel(layer, level) : 0;
}
inline int gamePressButton(LevelLayer* layer, int button, bool playerFlag) {
  return realPressButton ? realPressButton(layer, button, playerFlag) : 0;
}
inline int gameLiftButton(LevelLayer* layer, int button, bool playerFlag) {
  return realLiftButton ? realLiftButton(layer, button, playerFlag) : 0;
}
inline int gameStopLevel(void* object) { return realStopLevel ? realStopLevel(object) : 0; }
inline void gameStepFrame(LevelLayer* layer, float step) {
  if (realStepFrame) realStepFrame(layer, step);
}
inline int gameFinishLevel(LevelLayer* layer) { return realFinishLevel ? realFinishLevel(layer) : 0; }
inline int gameSetPracticeMode(void* object, bool on) {
  return realSetPracticeMode ? realSetPracticeMode(object, on) : 0;
}
inline int gamePlaceCheckpoint(LevelLayer* layer) { return realPlaceCheckpoint ? realPlaceCheckpoint(layer) : 0; }
inline int gameDropCheckpoint(LevelLayer* layer) { return realDropCheckpoint ? realDropCheckpoint(layer) : 0; }
inline int gameLeaveLevel(LevelLayer* layer) { return realLeaveLevel ? realLeaveLevel(layer) : 0; }
inline int gameInterruptButtons(void* object, int value) {
  return realInterruptButtons ? realInterruptButtons(object, value) : 0;
}
inline int gameRestartAttempt(LevelLayer* layer) { return realRestartAttempt ? realRestartAttempt(layer) : 0; }
inline bool gameDispatchKeyboard(void* dispatcher, int key, bool down) {
  return realDispatchKeyboard ? realDispatchKeyboard(dispatcher, key, down) : false;
}
inline void gameSchedulerUpdate(void* scheduler, float step) {
  if (realSchedulerUpdate) realSchedulerUpdate(scheduler, step);
}
