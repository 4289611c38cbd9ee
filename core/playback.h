#pragma once
// Playback: the bot presses and releases the buttons itself from the current Replay.
#include "host/host_objects.h"
#include "replay/replay.h"

// Presses or releases one button through the game's own functions, only where the bot's view
// of that button differs.
void applyInput(LevelLayer* layer, const Input& input);

// Plays every Input from nextInput on whose time equals the present time. With `stamp` set, a
// position-mode Input takes the frame counter as its frame.
void playDueInputs(LevelLayer* layer, bool stamp);

// After a restart: skips the Inputs timed before the present time and plays those due now.
void seekPlayback();
