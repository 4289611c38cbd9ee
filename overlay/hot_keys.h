#pragma once
// The engine's keyboard dispatch: echoes every key code, Shift shows and hides the overlay, C
// requests one frame step, F8 takes over a running playback, and keys reach the game only while
// the overlay lets them.
#include "platform/calling.h"

bool DAVA_THISCALL keyboardDispatchHook(void* dispatcher, int key, bool down);
