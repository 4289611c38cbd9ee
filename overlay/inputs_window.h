#pragma once
// The "Inputs" window: the current Replay's inputs, one row each, and the edits of
// core/input_edits.h on them. Main thread only, inside the overlay frame.
#include <cstddef>
#include <cstdint>

#include "core/input_edits.h"

struct InputsWindowState {
  bool open = false;                       // shown; the bot window's "Inputs" button and the close box flip it
  long selected = -1;                      // the selected row, or -1
  int gotoFrame = 0;                       // "##goto": the frame to jump to
  int moveFrame = 0;                       // "##frame": the frame for the selected input
  long scrollTo = -1;                      // a row to bring into view in the next frame, or -1
  bool pending = false;                    // an edit that makes repeats waits for Mend or Refuse
  InputEdit pendingEdit;                   // that edit
  EditPlan pendingPlan;                    // and its plan, as shown
  const void* pendingReplay = nullptr;     // the Replay it was planned on
  uint64_t pendingFingerprint = 0;         // and inputFingerprint of its inputs then
  size_t pendingCount = 0;                 // and their number
  char saveName[64] = {};                  // "##saveName": the name to save under
  bool confirmReplace = false;             // the file of saveName is there: Replace or Keep it
  const void* nameSuggestedFor = nullptr;  // the Replay whose edited name saveName was filled with
};

extern InputsWindowState inputsWindow;

// Shows the window (with a name to save under suggested for this Replay), or hides it.
void toggleInputsWindow();
