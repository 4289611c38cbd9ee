/*
 * Plans single edits of the current Replay's input list, carries them out and takes them back. An
 * edit becomes a series of ListChange steps that are first tried on a copy, where the repeats it
 * causes and their mend are worked out; then the steps run on the Replay itself and shift
 * bot.nextInput along. The steps are kept with the count and fingerprint of the list they left,
 * and undo runs them backwards only while both still match. Each step's index is a place in the
 * list as the steps before it left it, so their order must be kept.
 */
#include "core/input_edits.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>
#include <optional>

#include "core/bot_state.h"
#include "core/status_line.h"

InputEditHistory inputEdits;

namespace {

std::string described(const Input& input) {
  char text[96];
  std::snprintf(text, sizeof text, "frame %ld, %s of player %d", static_cast<long>(input.frame),
                input.pressed ? "press" : "release", playerNumber(input.playerFlag));
  return text;
}

std::string describedAt(size_t index, const Input& input) {
  return "input " + std::to_string(index) + " (" + described(input) + ")";
}

// For each input of `player`, whether it repeats what that player's button already is.
std::vector<char> repeatsOf(const std::vector<Input>& inputs, bool player) {
  std::vector<char> repeats(inputs.size(), 0);
  // The button starts up, so press, press, release, release gives 0, 1, 0, 1; inputs of the other
  // player keep 0.
  bool down = false;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].playerFlag != player) continue;
    repeats[i] = inputs[i].pressed == down;
    down = inputs[i].pressed;
  }
  return repeats;
}

void applyChange(std::vector<Input>& inputs, const ListChange& change, bool forward) {
  // Run backward, an insert becomes an erase and an erase becomes an insert, which is why `input`
  // is stored for both kinds.
  if (change.putIn == forward) {
    inputs.insert(inputs.begin() + static_cast<std::ptrdiff_t>(change.index), change.input);
  } else {
    inputs.erase(inputs.begin() + static_cast<std::ptrdiff_t>(change.index));
  }
}

// An input put in at nextInput whose frame playback has passed would hold playback there.
bool countsAsPlayed(const Input& input) {
  // An input at exactly the current frame is not counted, so it stays the next one to play.
  return bot.levelActive && bot.mode == BotMode::Playback && input.frame < bot.frameCounter;
}

// The change on the current Replay, keeping nextInput on the same next input and the Replay's
// known ordered run no longer than the untouched part. The room was reserved before.
void changeCurrent(Replay& replay, const ListChange& change, bool forward) {
  applyChange(replay.inputs, change, forward);
  if (change.putIn == forward) {
    // With nextInput at 5, an insert at 3 makes it 6. An insert at 5 leaves it at 5, so the new
    // input is the next one, unless its frame has passed. Taking out the input at 5 also leaves 5,
    // which then names the one that followed.
    if (change.index < bot.nextInput || (change.index == bot.nextInput && countsAsPlayed(change.input)))
      ++bot.nextInput;
  } else if (change.index < bot.nextInput) {
    --bot.nextInput;
  }
  replay.framesInOrder = std::min(replay.framesInOrder, change.index);
}

// The edit's own changes and the place of the input it puts in (none for a delete), or a refusal.
struct EditChanges {
  std::vector<ListChange> changes;
  std::optional<size_t> placed;     // where the input put in or moved lies in the edited list
  std::optional<size_t> takenFrom;  // where the input deleted or moved lay before
};

std::string refusalOf(const Replay* replay, const InputEdit& edit) {
  // The order of the tests matters: the null and range tests come before the move test reads
  // inputs[edit.index].
  if (!replay) return "there is no replay";
  if (replay->positionMode)
    return "this replay is timed by player one's x position, not by frames; its frames are known once it has been "
           "played through";
  const size_t count = replay->inputs.size();
  if (edit.kind != EditKind::Insert && edit.index >= count)
    return "there is no input " + std::to_string(edit.index) + " (the replay has " + std::to_string(count) +
           (count == 1 ? " input)" : " inputs)");
  if (edit.kind != EditKind::Delete && edit.frame < 0)
    return "frame " + std::to_string(edit.frame) + " is before the level's first frame, 0";
  if (edit.kind == EditKind::Move && replay->inputs[edit.index].frame == edit.frame)
    return "input " + std::to_string(edit.index) + " is at frame " + std::to_string(edit.frame) + " already";
  return "";
}

EditChanges changesOf(const std::vector<Input>& inputs, const InputEdit& edit, std::string& what) {
  // edit.index is used unchecked from here on, so refusalOf must have passed the edit first.
  EditChanges made;
  switch (edit.kind) {
    case EditKind::Insert: {
      const Input input = makeInput(edit.frame, edit.pressed, edit.playerFlag);
      made.placed = placeForFrame(inputs, edit.frame);
      made.changes.push_back({true, *made.placed, input});
      what = std::string("put in a ") + (edit.pressed ? "press" : "release") + " of player " +
             std::to_string(playerNumber(edit.playerFlag)) + " at frame " + std::to_string(edit.frame) + " (input " +
             std::to_string(*made.placed) + ")";
      break;
    }
    case EditKind::Delete:
      made.takenFrom = edit.index;
      made.changes.push_back({false, edit.index, inputs[edit.index]});
      what = "deleted " + describedAt(edit.index, inputs[edit.index]);
      break;
    case EditKind::Move: {
      const Input before = inputs[edit.index];
      Input moved = before;
      moved.frame = edit.frame;
      // The place is looked for in a copy without the input, because the insert runs after the
      // erase and needs an index in that shorter list. With frames 10, 20, 30 and input 0 moved to
      // 25, the copy holds 20, 30, the place is 1 and the result is 20, 25, 30.
      std::vector<Input> rest(inputs);
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(edit.index));
      made.takenFrom = edit.index;
      made.placed = placeForFrame(rest, edit.frame);
      made.changes.push_back({false, edit.index, before});
      made.changes.push_back({true, *made.placed, moved});
      what = "moved " + describedAt(edit.index, before) + " to frame " + std::to_string(edit.frame) + " (input " +
             std::to_string(*made.placed) + ")";
      break;
    }
  }
  return made;
}

// Where an input of the edited list was before the edit; none for the one put in by an insert.
std::optional<size_t> placeBefore(const EditChanges& made, size_t index, bool moved) {
  if (made.placed && index == *made.placed) return moved ? made.takenFrom : std::nullopt;
  // The steps are reversed, last one first: the insert is discounted, then the erased place is
  // counted again. For input 0 of frames 10, 20, 30 moved to 25, takenFrom is 0 and placed is 1,
  // so edited index 2 goes to 1 and back to 2, where frame 30 was.
  size_t before = index;
  if (made.placed && index > *made.placed) --before;
  if (made.takenFrom && before >= *made.takenFrom) ++before;
  return before;
}

}  // namespace

size_t placeForFrame(const std::vector<Input>& inputs, int32_t frame) {
  // Inputs of the same frame are passed over, so a new one lands behind them: frame 8 in 5, 8, 8,
  // 12 gets place 3. With no later frame the result is the list's size, an append. In a list out
  // of order the first later frame still decides.
  const auto later =
      std::find_if(inputs.begin(), inputs.end(), [frame](const Input& input) { return input.frame > frame; });
  return static_cast<size_t>(later - inputs.begin());
}

uint64_t inputFingerprint(const std::vector<Input>& inputs) {
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) {
      // The bytes are taken by shifting, lowest first, so the result does not depend on the
      // machine's byte order.
      hash ^= (value >> (8 * byte)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  for (const Input& input : inputs) {
    mix(static_cast<uint32_t>(input.frame));
    mix(bitsOfFloat(input.xPosition));
    // Both flags share one word, press in bit 0 and player in bit 1, so a release with the player
    // flag true mixes in 2.
    mix((input.pressed ? 1u : 0u) | (input.playerFlag ? 2u : 0u));
  }
  return hash;
}

namespace {

// The plan; copies of the list it works on can run out of memory (std::bad_alloc).
EditPlan planOf(const InputEdit& edit) {
  EditPlan plan;
  const Replay* replay = bot.currentReplay.get();
  plan.refusal = refusalOf(replay, edit);
  // Past this return the replay is not null and, for a delete or a move, edit.index is in range.
  if (!plan.refusal.empty()) return plan;
  const std::vector<Input>& inputs = replay->inputs;
  EditChanges made = changesOf(inputs, edit, plan.what);
  plan.changes = made.changes;

  std::vector<Input> edited(inputs);
  for (const ListChange& change : plan.changes) applyChange(edited, change, true);
  // No edit changes an input's player, so only this player's alternation can be upset.
  const bool player = edit.kind == EditKind::Insert ? edit.playerFlag : inputs[edit.index].playerFlag;
  const std::vector<char> repeatedBefore = repeatsOf(inputs, player);
  const bool moved = edit.kind == EditKind::Move;
  // A repeat is the edit's when the input is new or did not repeat before.
  const auto madeByEdit = [&](size_t index) {
    const std::optional<size_t> before = placeBefore(made, index, moved);
    return !before || !repeatedBefore[*before];
  };
  const std::vector<char> repeatedAfter = repeatsOf(edited, player);
  for (size_t i = 0; i < edited.size(); ++i) {
    if (!repeatedAfter[i] || !madeByEdit(i)) continue;
    // These indexes belong to the list after the edit but before the mend.
    plan.repeats.push_back(i);
    if (!plan.repeatText.empty()) plan.repeatText += "; ";
    plan.repeatText += describedAt(i, edited[i]) +
                       (edited[i].pressed ? " would be a second press" : " would be a second release") + " in a row";
  }
  if (plan.repeats.empty()) return plan;

  // The mend, walking the player's inputs with the button as the mend leaves it.
  bool down = false;
  std::ptrdiff_t shift = 0;  // places the mend has added (+) or taken (-) before the input
  for (size_t i = 0; i < edited.size(); ++i) {
    const Input& input = edited[i];
    if (input.playerFlag != player) continue;
    // Mend steps run one after another, so each index must allow for the earlier ones: after one
    // partner was put in, input i lies at i + 1.
    const size_t place = static_cast<size_t>(static_cast<std::ptrdiff_t>(i) + shift);
    // A repeat that was there before the edit passes through here too and is kept.
    if (input.pressed != down || !madeByEdit(i)) {
      down = input.pressed;
      continue;
    }
    if (!plan.mendText.empty()) plan.mendText += "; ";
    if (made.placed && i == *made.placed) {
      const Input partner = makeInput(input.frame, !input.pressed, input.playerFlag);
      plan.mend.push_back({true, place, partner});
      plan.mendText += std::string("a ") + (partner.pressed ? "press" : "release") + " of player " +
                       std::to_string(playerNumber(player)) + " put in before it at frame " +
                       std::to_string(input.frame);
      ++shift;
      down = input.pressed;
    } else {
      plan.mend.push_back({false, place, input});
      plan.mendText += describedAt(i, input) + " removed";
      --shift;
    }
  }
  return plan;
}

}  // namespace

EditPlan planInputEdit(const InputEdit& edit) {
  try {
    return planOf(edit);
  } catch (const std::bad_alloc&) {
    EditPlan refused;
    refused.refusal = "there is no memory for the edit";
    return refused;
  }
}

bool makeInputEdit(const InputEdit& edit, bool mend) {
  try {
    EditPlan plan = planInputEdit(edit);
    if (!plan.refusal.empty()) {
      sayFailed("Inputs: not changed: %s", plan.refusal.c_str());
      return false;
    }
    if (!plan.repeats.empty() && !mend) {
      sayFailed("Inputs: not changed (%s): %s", plan.what.c_str(), plan.repeatText.c_str());
      return false;
    }
    // The plan was not refused, so there is a current Replay.
    Replay& replay = *bot.currentReplay;
    InputEditHistory::Entry entry{std::move(plan.changes), plan.what, &replay, 0, 0};
    // The mend goes last because its indexes refer to the list with the edit's own changes already
    // made.
    if (mend) entry.changes.insert(entry.changes.end(), plan.mend.begin(), plan.mend.end());
    // Everything that could run out of memory comes before the first change.
    const size_t putIn = static_cast<size_t>(
        std::count_if(entry.changes.begin(), entry.changes.end(), [](const ListChange& c) { return c.putIn; }));
    // The number of inserts bounds how far the list can grow in whatever order inserts and erases
    // come, so no step below has to reallocate it midway.
    replay.inputs.reserve(replay.inputs.size() + putIn);
    inputEdits.entries.reserve(inputEdits.entries.size() + 1);
    for (const ListChange& change : entry.changes) changeCurrent(replay, change, true);
    // Taken after the mend as well, since undo compares them with the whole list this entry left.
    entry.count = replay.inputs.size();
    entry.fingerprint = inputFingerprint(replay.inputs);
    // At the limit the oldest entry makes way.
    if (inputEdits.entries.size() == inputUndoLevels) inputEdits.entries.erase(inputEdits.entries.begin());
    inputEdits.entries.push_back(std::move(entry));
    if (plan.repeats.empty()) {
      sayDone("Inputs: %s", plan.what.c_str());
    } else {
      sayDone("Inputs: %s; mended: %s", plan.what.c_str(), plan.mendText.c_str());
    }
    return true;
  } catch (const std::bad_alloc&) {
    sayFailed("Inputs: not changed: there is no memory for the edit");
    return false;
  }
}

size_t undoableInputEdits() {
  if (inputEdits.entries.empty() || !bot.currentReplay) return 0;
  // Testing the newest entry is enough here: an older one describes a list that comes back only
  // when the newer ones are undone.
  const InputEditHistory::Entry& newest = inputEdits.entries.back();
  const bool same = newest.replay == bot.currentReplay.get() && newest.count == bot.currentReplay->inputs.size();
  return same ? inputEdits.entries.size() : 0;
}

bool undoInputEdit() {
  if (inputEdits.entries.empty()) {
    sayFailed("Inputs: nothing to undo");
    return false;
  }
  const InputEditHistory::Entry& newest = inputEdits.entries.back();
  Replay* replay = bot.currentReplay.get();
  if (!replay || newest.replay != replay || newest.count != replay->inputs.size() ||
      newest.fingerprint != inputFingerprint(replay->inputs)) {
    // Older entries go too, because their indexes build on the list that the newest one left.
    inputEdits.entries.clear();
    sayFailed("Inputs: nothing undone: the replay has changed since the last edit (recorded, cut or imported)");
    return false;
  }
  try {
    // Reserving before the first step means that a failure leaves both list and history whole, and
    // undo can be tried again.
    replay->inputs.reserve(replay->inputs.size() + newest.changes.size());
  } catch (const std::bad_alloc&) {
    sayFailed("Inputs: nothing undone: there is no memory for it");
    return false;
  }
  // Last step first: for a move, the input is taken out of its new place, then put back at its old
  // one.
  for (auto change = newest.changes.rbegin(); change != newest.changes.rend(); ++change)
    changeCurrent(*replay, *change, false);
  // `newest` refers into the vector, so its text must be used before pop_back destroys it.
  sayDone("Inputs: undone: %s", newest.what.c_str());
  inputEdits.entries.pop_back();
  return true;
}
