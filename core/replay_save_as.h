#pragma once
// Saving the current Replay under a name the player types (the Inputs window's "Save as"): the
// usual save (a temporary file, then the replace), and never over a file the player has not
// confirmed to replace.
#include <string>

enum class SaveAsOutcome {
  Saved,   // written; the Replay now has that name
  Failed,  // refused or not written (the console and the status line say why); the name stays
  Exists,  // a file of that name is there and `replace` was not set: nothing done, nothing said
};

// Gives the current Replay the name and saves it; on any failure the Replay keeps its old name.
SaveAsOutcome saveReplayAs(const std::string& name, bool replace);

// A name for the edited copy that no file has yet: "<name> edited", then "<name> edited 2", ...
std::string unusedEditedName(const std::string& name);
