#pragma once
// The fixed time step that recording and playback impose on every frame.
#include "host/calling.h"

// The current Replay's speed * frameInterval, in single precision; 0 without a Replay.
float fixedStep();

// True while a level runs in Record mode, or in Playback mode with accurate playback.
bool stepLocked();

// Replaces CCScheduler::update.
void DAVA_THISCALL onSchedulerUpdate(void* scheduler, float step);

// Puts the engine's animation interval back (and, at completion, the delta time).
void restoreFrameRate(bool alsoDeltaTime);
