/*
 * Defines the pointers through which the game's and engine's own functions are reached. Each
 * starts null, so it has to be filled before a call goes through it.
 */
#include "host/game_functions.h"

OpenLevelFn realOpenLevel = nullptr;
ButtonFn realPressButton = nullptr;
ButtonFn realLiftButton = nullptr;
ObjectFn realStopLevel = nullptr;
StepFrameFn realStepFrame = nullptr;
LayerFn realFinishLevel = nullptr;
PracticeModeFn realSetPracticeMode = nullptr;
LayerFn realPlaceCheckpoint = nullptr;
LayerFn realDropCheckpoint = nullptr;
LayerFn realLeaveLevel = nullptr;
InterruptFn realInterruptButtons = nullptr;
LayerFn realRestartAttempt = nullptr;
KeyboardDispatchFn realDispatchKeyboard = nullptr;
SchedulerUpdateFn realSchedulerUpdate = nullptr;
