#pragma once
// The operations through which the bot's current Replay meets its files: the manual save,
// import by name, renaming, and the automatic save when a level is completed.
#include <cstddef>

// Writes the current Replay to its ".qfr" file; clears its positionMode first. A save that
// fails prints one console line that says why; the previous file stays as it was. True when it
// was written.
bool saveReplay();

// Import by name. A name that ends in one of the known extensions (.qfr, .dava, .gdr2, .gdr,
// .gdr.json, in any case) means that file alone; any other name is looked for with each of them
// appended, in that order. A frame replay is named without its extension, any other keeps the
// whole name typed, so that a save writes the frame file it came from or a new one of its name.
// Nothing found gives the "Replay file not found" box.
void importReplay(const char* name);

// Renames the current Replay to `text`; without a current Replay nothing changes.
void overrideReplayName(const char* text);
// The same from a text field of `size` bytes (such as the overlay's override field), which is
// emptied after the rename; without a current Replay neither changes.
void overrideReplayName(char* field, size_t size);
template <size_t size>
void overrideReplayName(char (&field)[size]) {
  overrideReplayName(field, size);
}

// Run first by onFinishLevel: saves a finished recording or a played position replay.
void saveOnLevelComplete();
