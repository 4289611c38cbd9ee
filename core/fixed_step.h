#pragma once
// The fixed time step that recording and playback impose on every frame, and the engine's frame
// interval that level entry takes and the end of a level puts back.
#include "platform/calling.h"

// The current Replay's speed * frameInterval, rounded to single precision; 0 without a Replay.
float fixedStep();

// True while a level runs with a current Replay in Record mode, or in Playback mode with
// accurate playback, and its fixed step is a positive finite number (a step of 0, a negative
// or a non-finite one would freeze or break the game, so it is never imposed).
bool stepLocked();

// True when fixedStep() may be handed to the engine as its frame interval.
bool fixedStepUsable();

// Replaces CCScheduler::update.
void DAVA_THISCALL onSchedulerUpdate(void* scheduler, float step);

// Puts the engine's animation interval back from intervalToRestore (and, with alsoDeltaTime,
// the delta time). Does nothing while no interval was ever taken (intervalToRestore 0.0).
void restoreFrameRate(bool alsoDeltaTime);
