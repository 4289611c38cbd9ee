#pragma once
// What the bot window's three mode buttons do when clicked (also when already active).

// Disabled; puts the interval to restore back on the director unless it is still 0.
void selectDisabledMode();
// Record; during a level makes the Replay if there is none and cuts it at the frame counter.
void selectRecordMode();
// Playback; makes a "No Replay Loaded" Replay if there is none and, during a level, imposes
// the Replay's frame interval; the director's interval becomes the interval to restore.
void selectPlaybackMode();
