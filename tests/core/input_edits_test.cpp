// The Inputs window's edits of the current Replay: where an input goes, the repeats an edit makes
// and their mend, refusals, nextInput during playback and recording, and undo.
#include "core/input_edits.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/handlers.h"
#include "core/status_line.h"
#include "tests/core/fake_game.h"
#include "tests/support/named_rows.h"

namespace {

// "10P1 20R2": frame, P(ress) or R(elease), player (1: playerFlag true), as describeInputs writes.
std::vector<Input> inputsOf(const std::string& words) {
  // Each word is split at its first P or R. "10P1" gives action 2, so the frame 10 is read from
  // the text before it, the letter sets pressed and the digit after it the player flag. Words must
  // have this shape, since nothing here checks it; an empty string gives an empty list.
  std::vector<Input> inputs;
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    const size_t action = word.find_first_of("PR");
    inputs.push_back(makeInput(std::stoi(word.substr(0, action)), word[action] == 'P', word[action + 1] == '1'));
  }
  return inputs;
}

// The edit history and the status line are globals that outlive a test, so SetUp starts both
// afresh. Without that, the undo counts and message checks would depend on the tests run before.
class InputEdits : public FakeGameTest {
 protected:
  void SetUp() override {
    FakeGameTest::SetUp();
    inputEdits = InputEditHistory{};
    statusLine = StatusLine{};
  }
  void TearDown() override {
    inputEdits = InputEditHistory{};
    FakeGameTest::TearDown();
  }
};

// Fields an edit kind has no use for get fixed fillers. A move says pressed false, yet move(2, 25)
// on 30P1 gives 25P1: a moved input keeps its own action.
InputEdit insert(int32_t frame, bool pressed, int player) { return {EditKind::Insert, 0, frame, pressed, player == 1}; }
InputEdit remove(size_t index) { return {EditKind::Delete, index, 0, false, true}; }
InputEdit move(size_t index, int32_t frame) { return {EditKind::Move, index, frame, false, true}; }

// One edit tried twice on the same list, without and with the mend. When plain is "refused" the
// plan must also list repeats; otherwise plain and mended are the same list, as there is nothing
// to mend.
struct EditRow {
  const char* what;
  const char* before;
  InputEdit edit;
  const char* plain;   // the list after the edit without its mend; "refused" when it makes repeats
  const char* mended;  // the list after the edit with its mend
};
// A repeat is a second press or release in a row by one player, whose button counts as up at the
// start. If the edited input is itself the repeat, the opposite action goes in before it at its
// frame: 10P1 30P1 50R1 becomes 10P1 30R1 30P1 50R1. If another input becomes the repeat, that one
// is taken out: moving 20R1 to 35 gives 10P1 30P1 35R1 40R1, where 30P1 and then 40R1 go. Repeats
// that were there before the edit are left alone.
const EditRow editRows[] = {
    {"a press into an empty replay", "", insert(30, true, 1), "30P1", "30P1"},
    {"a press goes after the inputs of its frame and before later ones", "10P1 30R1 30P2 40R2", insert(30, true, 1),
     "10P1 30R1 30P2 30P1 40R2", "10P1 30R1 30P2 30P1 40R2"},
    {"a press at frame 0 before everything", "5P1 9R1", insert(0, true, 2), "0P2 5P1 9R1", "0P2 5P1 9R1"},
    {"a press inside a hold is mended with a release before it", "10P1 50R1", insert(30, true, 1), "refused",
     "10P1 30R1 30P1 50R1"},
    {"a release inside a hold ends it there", "10P1 50R1", insert(30, false, 1), "refused", "10P1 30R1"},
    {"a press before a press starts the hold there", "10P1 20R1 50P1 60R1", insert(30, true, 1), "refused",
     "10P1 20R1 30P1 60R1"},
    {"a release while up is mended with a press before it", "10P1 20R1", insert(30, false, 1), "refused",
     "10P1 20R1 30P1 30R1"},
    {"a press of player two leaves player one's inputs alone", "10P1 15P2 20R1 25R2", insert(17, true, 2), "refused",
     "10P1 15P2 17R2 17P2 20R1 25R2"},
    {"a recording's own repeats are not the edit's", "0R1 0R2 10P1 20R1", insert(15, true, 2), "0R1 0R2 10P1 15P2 20R1",
     "0R1 0R2 10P1 15P2 20R1"},
    {"a repeat that stays a repeat is not the edit's", "0R1 5R1 10P1 20R1", remove(0), "5R1 10P1 20R1",
     "5R1 10P1 20R1"},
    {"deleting a press takes its release with it", "10P1 20R1 30P1 40R1", remove(2), "refused", "10P1 20R1"},
    {"deleting a release joins the two holds", "10P1 20R1 30P1 40R1", remove(1), "refused", "10P1 40R1"},
    {"deleting a player's only input is fine", "10P1 20R1 30P2", remove(2), "10P1 20R1", "10P1 20R1"},
    {"moving a press within its gap", "10P1 20R1 30P1 40R1", move(2, 25), "10P1 20R1 25P1 40R1", "10P1 20R1 25P1 40R1"},
    {"moving a release over the next hold swallows it", "10P1 20R1 30P1 40R1", move(1, 35), "refused", "10P1 35R1"},
    {"a press moved past its release takes the release out", "10P1 20R1 20P2 30R2", move(0, 20), "refused",
     "20P2 20P1 30R2"},
};
using AnEdit = RowsOn<InputEdits, EditRow>;

TEST_P(AnEdit, GivesItsListPlainAndMended) {
  const EditRow& row = GetParam();
  for (const bool mend : {false, true}) {
    SCOPED_TRACE(mend ? "mended" : "plain");
    // Both passes need a new replay and an empty history, because a successful edit changes the
    // list and adds an undo entry.
    useReplay(inputsOf(row.before));
    inputEdits = InputEditHistory{};
    const std::string expected = mend ? row.mended : row.plain;
    const bool refused = expected == "refused";
    const EditPlan plan = planInputEdit(row.edit);
    // A refusal is for edits that can't be made at all. Repeats are reported apart from it, so it
    // stays empty even in the rows that say refused.
    EXPECT_EQ(plan.refusal, "");
    EXPECT_EQ(plan.repeats.empty(), std::string(row.plain) != "refused") << plan.repeatText;
    EXPECT_EQ(makeInputEdit(row.edit, mend), !refused);
    EXPECT_EQ(describeInputs(), refused ? std::string(row.before) : expected);
    EXPECT_EQ(statusLine.failed, refused) << statusLine.text;
    EXPECT_EQ(inputEdits.entries.size(), refused ? 0u : 1u);
  }
}
INSTANTIATE_TEST_SUITE_P(InputEdits, AnEdit, testing::ValuesIn(editRows), RowName());

TEST_F(InputEdits, TheRepeatsAndTheMendAreSaidInWords) {
  useReplay(inputsOf("10P1 50R1"));
  EditPlan plan = planInputEdit(insert(30, false, 1));
  EXPECT_EQ(plan.what, "put in a release of player 1 at frame 30 (input 1)");
  // Indexes count in the list after the edit: in 10P1 30R1 50R1 the new release is input 1 and the
  // repeat, the release at 50, is input 2.
  EXPECT_EQ(plan.repeats, std::vector<size_t>{2});
  EXPECT_EQ(plan.repeatText, "input 2 (frame 50, release of player 1) would be a second release in a row");
  EXPECT_EQ(plan.mendText, "input 2 (frame 50, release of player 1) removed");
  // Here the new press is itself the repeat, as the button has been down since frame 10, so this
  // mend adds an input where the one before removed one.
  plan = planInputEdit(insert(30, true, 1));
  EXPECT_EQ(plan.mendText, "a release of player 1 put in before it at frame 30");
  EXPECT_FALSE(makeInputEdit(insert(30, true, 1), false));
  EXPECT_EQ(statusLine.text,
            "Inputs: not changed (put in a press of player 1 at frame 30 (input 1)): input 1 (frame 30, press of "
            "player 1) would be a second press in a row");
  EXPECT_TRUE(makeInputEdit(insert(30, true, 1), true));
  EXPECT_EQ(statusLine.text,
            "Inputs: put in a press of player 1 at frame 30 (input 1); mended: a release of player 1 put in before it "
            "at frame 30");
}

struct RefusalRow {
  const char* what;
  bool replay;
  bool positionMode;
  InputEdit edit;
  const char* refusal;
};
// Edits that fail with or without the mend. The replay has inputs 0 and 1, so index 2 is the first
// past the end. A move to the frame an input already has is refused too, instead of becoming an
// edit that changes nothing.
const RefusalRow refusalRows[] = {
    {"without a replay", false, false, insert(3, true, 1), "there is no replay"},
    {"a position replay", true, true, insert(3, true, 1),
     "this replay is timed by player one's x position, not by frames; its frames are known once it has been played "
     "through"},
    {"a delete past the end", true, false, remove(2), "there is no input 2 (the replay has 2 inputs)"},
    {"a move past the end", true, false, move(7, 3), "there is no input 7 (the replay has 2 inputs)"},
    {"a press before frame 0", true, false, insert(-1, true, 1), "frame -1 is before the level's first frame, 0"},
    {"a move before frame 0", true, false, move(0, -5), "frame -5 is before the level's first frame, 0"},
    {"a move to the frame it has", true, false, move(1, 20), "input 1 is at frame 20 already"},
};
using AnEditRefused = RowsOn<InputEdits, RefusalRow>;

TEST_P(AnEditRefused, SaysWhyAndChangesNothing) {
  const RefusalRow& row = GetParam();
  if (row.replay) useReplay(inputsOf("10P1 20R1"), row.positionMode);
  EXPECT_EQ(planInputEdit(row.edit).refusal, row.refusal);
  for (const bool mend : {false, true}) EXPECT_FALSE(makeInputEdit(row.edit, mend));
  EXPECT_EQ(statusLine.text, std::string("Inputs: not changed: ") + row.refusal);
  EXPECT_TRUE(statusLine.failed);
  EXPECT_EQ(describeInputs(), row.replay ? "10P1 20R1" : "none");
  EXPECT_TRUE(inputEdits.entries.empty());
}
INSTANTIATE_TEST_SUITE_P(InputEdits, AnEditRefused, testing::ValuesIn(refusalRows), RowName());

// nextInput stays on the same next input; an input put in among the played ones counts as played.
struct PlaybackRow {
  const char* what;
  InputEdit edit;
  const char* after;
  uint32_t nextInput;  // before: 2 (10P1 20R1 played), frame counter 30
};
// With nextInput at 2, a press inserted at 25 or 15 goes before 40P1 and shifts it to index 3,
// while one at 30, the current frame, is still to come and becomes index 2 itself. Deleting 10P1
// also takes 20R1, so two played inputs go and nextInput drops to 0. Moving 20R1 to 45 takes it
// out of the played ones; the mend removes 40P1 and 50R1, and nextInput is 1, the moved release.
const PlaybackRow playbackRows[] = {
    {"a press at the current frame plays next", insert(30, true, 2), "10P1 20R1 30P2 40P1 50R1", 2},
    {"a press at a passed frame counts as played", insert(25, true, 2), "10P1 20R1 25P2 40P1 50R1", 3},
    {"a press among the played counts as played", insert(15, true, 2), "10P1 15P2 20R1 40P1 50R1", 3},
    {"a press after the next stays ahead", insert(45, true, 2), "10P1 20R1 40P1 45P2 50R1", 2},
    {"deleting a played press takes its played release", remove(0), "40P1 50R1", 0},
    {"deleting the next press takes its release", remove(2), "10P1 20R1", 2},
    {"moving a played release ahead swallows the next hold", move(1, 45), "10P1 45R1", 1},
    {"moving the next input back to a passed frame", move(2, 25), "10P1 20R1 25P1 50R1", 3},
};
using AnEditDuringPlayback = RowsOn<InputEdits, PlaybackRow>;

TEST_P(AnEditDuringPlayback, KeepsTheNextInput) {
  const PlaybackRow& row = GetParam();
  useReplay(inputsOf("10P1 20R1 40P1 50R1"));
  bot.mode = BotMode::Playback;
  bot.levelActive = true;
  bot.frameCounter = 30;
  bot.nextInput = 2;
  ASSERT_TRUE(makeInputEdit(row.edit, true));
  EXPECT_EQ(describeInputs(), row.after);
  EXPECT_EQ(bot.nextInput, row.nextInput);
  ASSERT_TRUE(undoInputEdit());
  EXPECT_EQ(describeInputs(), "10P1 20R1 40P1 50R1");
  // Undo puts back the play position along with the list, also where the edit had moved it to 0, 1
  // or 3.
  EXPECT_EQ(bot.nextInput, 2u);
}
INSTANTIATE_TEST_SUITE_P(InputEdits, AnEditDuringPlayback, testing::ValuesIn(playbackRows), RowName());

// Held with frame advance at frame N, a press put in at N is played by the frame step that begins
// at N, before the game advances, as a press recorded at N would be.
TEST_F(InputEdits, APressPutInDuringPlaybackPlaysAtItsFrame) {
  useReplay(inputsOf("0R1"));
  bot.mode = BotMode::Playback;
  onOpenLevel(&game.layer, &game.info);
  for (int i = 0; i < 5; ++i) onStepFrame(&game.layer, 0.01f);
  ASSERT_EQ(bot.frameCounter, 5);
  bot.frameAdvance = true;
  onStepFrame(&game.layer, 0.01f);  // held: nothing moves
  ASSERT_EQ(bot.frameCounter, 5);
  ASSERT_TRUE(makeInputEdit(insert(bot.frameCounter, true, 1), false));
  game.calls.clear();
  // One requested step lets a single frame through while frame advance holds the level, so the
  // counter goes from 5 to 6.
  bot.stepRequested = true;
  onStepFrame(&game.layer, 0.01f);
  ASSERT_GE(game.calls.size(), 2u);
  EXPECT_EQ(game.calls[0], "press 0 1");  // before the game's step
  EXPECT_EQ(game.calls[1].rfind("step", 0), 0u) << game.calls[1];
  EXPECT_TRUE(bot.held[true]);
  EXPECT_EQ(bot.frameCounter, 6);
}

// While recording, an input put in at the current frame goes where a recorded one would, and the
// recording goes on appending after it; undo then finds the list changed and forgets.
TEST_F(InputEdits, DuringRecordingTheRecordingGoesOnAndUndoForgetsAStaleHistory) {
  bot.mode = BotMode::Record;
  onOpenLevel(&game.layer, &game.info);
  onPressButton(&game.layer, 0, true);
  for (int i = 0; i < 4; ++i) onStepFrame(&game.layer, 0.01f);
  // Four steps have brought the counter to 4. The press of player two at 4 goes after 0P1, and the
  // lift recorded at the same frame is then appended behind it, which gives 0P1 4P2 4R1.
  ASSERT_TRUE(makeInputEdit(insert(bot.frameCounter, true, 2), false));
  EXPECT_EQ(undoableInputEdits(), 1u);
  onLiftButton(&game.layer, 0, true);
  EXPECT_EQ(describeInputs(), "0P1 4P2 4R1");
  EXPECT_EQ(undoableInputEdits(), 0u);
  // The failed undo also drops the stale entries, so a later undo can't apply them to a list they
  // weren't made on.
  EXPECT_FALSE(undoInputEdit());
  EXPECT_EQ(statusLine.text,
            "Inputs: nothing undone: the replay has changed since the last edit (recorded, cut or imported)");
  EXPECT_TRUE(inputEdits.entries.empty());
  EXPECT_EQ(describeInputs(), "0P1 4P2 4R1");
}

TEST_F(InputEdits, UndoTakesBackEachEditNewestFirst) {
  useReplay(inputsOf("10P1 20R1 30P1 40R1"));
  const std::vector<std::pair<InputEdit, const char*>> edits = {
      {insert(50, true, 2), "10P1 20R1 30P1 40R1 50P2"},
      {remove(1), "10P1 40R1 50P2"},  // mended: the press at 30 goes too
      {move(0, 12), "12P1 40R1 50P2"},
  };
  for (const auto& [edit, after] : edits) {
    ASSERT_TRUE(makeInputEdit(edit, true));
    EXPECT_EQ(describeInputs(), after);
  }
  EXPECT_EQ(undoableInputEdits(), 3u);
  // The condition tests i before lowering it, so the body sees 2, 1, 0 and the unsigned index
  // doesn't wrap inside it. Undoing edit i must give the list that edit i - 1 left, or the
  // starting list when i is 0.
  for (size_t i = edits.size(); i-- > 0;) {
    ASSERT_TRUE(undoInputEdit());
    EXPECT_EQ(describeInputs(), i == 0 ? "10P1 20R1 30P1 40R1" : edits[i - 1].second);
  }
  EXPECT_FALSE(undoInputEdit());
  EXPECT_EQ(statusLine.text, "Inputs: nothing to undo");
}

TEST_F(InputEdits, UndoKeepsTheNewestHundredEdits) {
  useReplay(inputsOf(""));
  // The bound is inclusive, so one more edit is made than undo keeps. Frames rise and presses
  // alternate with releases, starting with a press at 0, so no edit makes a repeat and the mend
  // can stay off.
  for (int32_t frame = 0; frame <= static_cast<int32_t>(inputUndoLevels); ++frame)
    ASSERT_TRUE(makeInputEdit(insert(frame, frame % 2 == 0, 1), false));
  EXPECT_EQ(undoableInputEdits(), inputUndoLevels);
  while (undoInputEdit()) {
  }
  EXPECT_EQ(describeInputs(), "0P1");  // the oldest edit is beyond undo
}

// A restart's cut followed by its two state inputs can leave as many inputs as before: the
// fingerprint tells.
TEST_F(InputEdits, UndoRefusesAListOfTheSameLengthThatChanged) {
  Replay& replay = useReplay(inputsOf("0R1 0R2 10P1"));
  // This edit makes four inputs. The cut at 10 then leaves 0R1 0R2, and the two pushed releases
  // make it four again with other contents.
  ASSERT_TRUE(makeInputEdit(insert(20, false, 1), false));
  truncateInputs(replay, 10);
  replay.inputs.push_back(makeInput(10, false, true));
  replay.inputs.push_back(makeInput(10, false, false));
  ASSERT_EQ(undoableInputEdits(), 1u);  // judged by the count alone
  EXPECT_FALSE(undoInputEdit());
  EXPECT_EQ(describeInputs(), "0R1 0R2 10R1 10R2");
}

TEST_F(InputEdits, UndoOfAnotherReplaysEditIsRefused) {
  useReplay(inputsOf("10P1"));
  ASSERT_TRUE(makeInputEdit(insert(20, false, 1), false));
  useReplay(inputsOf("10P1 20R1"));  // an import
  // The new replay holds the same two inputs as the edited one, so neither count nor contents can
  // tell them apart; the history must know which replay it belongs to.
  EXPECT_EQ(undoableInputEdits(), 0u);
  EXPECT_FALSE(undoInputEdit());
  EXPECT_EQ(describeInputs(), "10P1 20R1");
}

}  // namespace
