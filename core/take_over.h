#pragma once
// Take Over: a playback becomes a recording at the present frame while the level runs, without
// a restart, a pause or a lost frame. The inputs played so far are kept, the rest are dropped,
// and from there on the player's own presses are recorded exactly as in Record mode (deaths,
// restarts and checkpoints included). The mended replay is saved under "<name> mended" (with a
// number when that file exists), never over the replay it came from unless the player renames
// it so.
#include <string>

#include "replay/replay.h"

struct TakeOverState {
  bool onFirstPress = false;          // "Take over on my first press"
  bool userHeld[2] = {false, false};  // the player's own button, by playerFlag, as the game would
                                      // have it had it seen every press: the last press or release
                                      // of the player, released by the game's interruptions
};

extern TakeOverState takeOver;

// Switches a running playback to recording at the present frame. Refused, with the reason on the
// console and the status line, outside a playback of a running level. The hot key and the bot
// window's button call it.
bool takeOverNow();

// The player's press or release as the hooks see it, before anything else looks at it; keeps
// userHeld. The game's interruption of its buttons, and a level's entry, release both.
void noteUserButton(bool pressed, bool playerFlag);
void noteButtonsReleased();

// A press of the player during a playback: with "Take over on my first press" it takes over at
// this frame before the press is handled, so that the press is the first input recorded.
void takeOverOnPress(bool playerFlag);
