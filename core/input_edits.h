#pragma once
// Edits of the current Replay's inputs, one at a time, as the overlay's Inputs window asks for
// them: put in a press or a release, delete an input, move one to another frame; and undo. They
// run on the game's main thread inside the overlay frame, also while a level is recorded or
// played: inputs before nextInput count as played, so an edit there moves nextInput with them,
// and an input put in at nextInput whose frame playback has passed counts as played too (it
// would otherwise hold playback up until the next restart).
//
// A player's presses and releases alternate: an input that states what that player's button
// already is (a second press while it is down, a release while it is up, counting from up) is a
// repeat. Recordings hold harmless repeats of their own (a restart states both buttons, a
// release of a button that is up), so only the repeats an edit makes count: such an edit is
// refused unless it is made with its mend, which puts a partner before the edited input when it
// is the one that repeats (a release before a second press: the button is pressed again) and
// removes any other input the edit leaves repeating (a release after a release put in earlier:
// the hold ends at the new one).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"

enum class EditKind { Insert, Delete, Move };

struct InputEdit {
  EditKind kind = EditKind::Insert;
  size_t index = 0;        // Delete, Move: the input's place in the list (0 is the first)
  int32_t frame = 0;       // Insert, Move: the frame it goes to
  bool pressed = true;     // Insert: a press, or a release
  bool playerFlag = true;  // Insert: the game's player flag (true: player one)
};

// One change of the list: `input` put in at `index`, or the input at `index` (`input`) taken out.
struct ListChange {
  bool putIn;
  size_t index;
  Input input;
};

// What an edit comes to, worked out before anything changes.
struct EditPlan {
  std::string refusal;              // why it cannot be made at all; empty when it can
  std::vector<ListChange> changes;  // the edit itself, in order
  std::vector<ListChange> mend;     // what restores the alternation, after the edit's changes
  std::vector<size_t> repeats;      // the places (in the edited list) of the repeats the edit makes
  std::string what;                 // the edit in words: "put in a press of player 1 at frame 30"
  std::string repeatText;           // the repeats in words; empty when there are none
  std::string mendText;             // the mend in words
};

// The plan of an edit of the current Replay; refused without one, for a position replay (timed
// by x, not by frame), a place past the end, a frame before 0, a move to the frame it has, or
// when there is no memory to work it out.
EditPlan planInputEdit(const InputEdit& edit);

// Makes the edit, with its mend when `mend` is set. Refused (nothing changes) when the plan is,
// or when the edit makes repeats and `mend` is not set. Every outcome is said on the console
// and the bot window's status line. True when the list changed.
bool makeInputEdit(const InputEdit& edit, bool mend);

// Up to this many edits can be undone, newest first.
constexpr size_t inputUndoLevels = 100;

// The edits that can be undone, newest last. Each belongs to the list it left: its Replay and a
// fingerprint of its inputs. Anything else that changes the list since (a recorded input, a
// restart's cut, an import) makes the history stale: undo then forgets it and says so.
struct InputEditHistory {
  struct Entry {
    std::vector<ListChange> changes;  // as made, edit and mend
    std::string what;                 // what the edit was, for the undo's line
    const Replay* replay;             // the Replay it was made on
    size_t count;                     // the number of inputs it left
    uint64_t fingerprint;             // inputFingerprint of the list it left
  };
  std::vector<Entry> entries;
};

extern InputEditHistory inputEdits;

// Undoes the newest edit; false (said why) when there is none or the list changed since.
bool undoInputEdit();
// How many edits undo can take back now (0 when the newest does not belong to the current list,
// judged by its Replay and count; undo itself checks the whole fingerprint).
size_t undoableInputEdits();

// A fingerprint of the inputs' frames, x positions, actions and players (FNV-1a).
uint64_t inputFingerprint(const std::vector<Input>& inputs);

// Player number as the window and the console show it: 1 for the flag true, 2 for false.
inline int playerNumber(bool playerFlag) { return playerFlag ? 1 : 2; }

// The place an input of that frame goes to: before the first input of a later frame.
size_t placeForFrame(const std::vector<Input>& inputs, int32_t frame);
