// Take Over and the live player against the scripted fake game: what the switch keeps, drops,
// releases and records; the first press; the mended replay's name; one player live over the
// other's playback through presses, deaths, restarts and completion.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/handlers.h"
#include "core/live_player.h"
#include "core/mended_name.h"
#include "core/replay_operations.h"
#include "core/status_line.h"
#include "core/take_over.h"
#include "files/replay_files.h"
#include "tests/core/fake_game.h"
#include "tests/support/named_rows.h"

namespace {

// Inputs from the words of describeInputs(): "0P1 3R2".
std::vector<Input> inputsOf(const std::string& words) {
  std::vector<Input> inputs;
  std::istringstream in(words);
  std::string word;
  while (in >> word) {
    const size_t action = word.find_first_of("PR");
    inputs.push_back(makeInput(std::stoi(word.substr(0, action)), word[action] == 'P', word[action + 1] == '1'));
  }
  return inputs;
}

void touchReplayFile(const std::string& name) {
  std::filesystem::create_directories("replays");
  std::ofstream("replays/" + name + ".qfr") << "x";
}

// A level in playback at `frame`, with the first `played` inputs of the replay played.
void playingAt(int32_t frame, uint32_t played) {
  bot.mode = BotMode::Playback;
  bot.levelActive = true;
  bot.currentLayer = &game.layer;
  bot.frameCounter = frame;
  bot.nextInput = played;
}

struct SwitchRow {
  const char* what;
  const char* replay;     // the replay's inputs
  uint32_t played;        // nextInput at the switch (frame 10)
  bool heldOne, heldTwo;  // the playback's view of the buttons
  bool userOne, userTwo;  // the player's own buttons
  bool ignoreUserInput;
  const char* kept;       // describeInputs() after the switch
  const char* gameCalls;  // what reached the game, space-separated
};
const SwitchRow switchRows[] = {
    {"nothing held: the played inputs are kept, the later ones dropped", "0P1 3R1 10P1 12R1", 2, false, false, false,
     false, true, "0P1 3R1", ""},
    {"inputs due at the frame and not yet played are dropped", "4P1 10R1 10P2", 1, true, false, false, false, true,
     "4P1 10R1", "lift 0 1"},
    {"an input at the frame a restart already played is kept", "0R1 0R2 10P2 20R2", 3, false, true, false, false, true,
     "0R1 0R2 10P2 10R2", "lift 0 0"},
    {"a button the playback holds and the player does not is released and the release recorded", "5P1 5P2 30R1 30R2", 2,
     true, true, false, false, true, "5P1 5P2 10R1 10R2", "lift 0 1 lift 0 0"},
    {"a button the player holds too stays held, nothing recorded", "5P1 30R1", 1, true, false, true, false, true, "5P1",
     ""},
    {"a button the player holds that the game was kept from is pressed and recorded", "5P1 8R1", 2, false, false, false,
     true, true, "5P1 8R1 10P2", "press 0 0"},
    {"with the player's input reaching the game, a held button is recorded but not pressed again", "5P1 8R1", 2, false,
     false, false, true, false, "5P1 8R1 10P2", ""},
    {"an empty replay: only the buttons' state", "", 0, false, false, true, false, true, "10P1", "press 0 1"},
};
using TakeOverSwitch = RowsOn<FakeGameTest, SwitchRow>;

TEST_P(TakeOverSwitch, Row) {
  const SwitchRow& row = GetParam();
  useReplay(inputsOf(row.replay)).name = "run";
  playingAt(10, row.played);
  bot.ignoreUserInput = row.ignoreUserInput;
  bot.held[true] = row.heldOne;
  bot.held[false] = row.heldTwo;
  takeOver.userHeld[true] = row.userOne;
  takeOver.userHeld[false] = row.userTwo;
  const float step = bot.currentReplay->frameInterval;

  ASSERT_TRUE(takeOverNow());
  EXPECT_EQ(bot.mode, BotMode::Record);
  EXPECT_EQ(describeInputs(), row.kept);
  std::string calls;
  for (const std::string& call : game.calls) calls += (calls.empty() ? "" : " ") + call;
  EXPECT_EQ(calls, row.gameCalls);
  EXPECT_EQ(bot.held[true], row.userOne);
  EXPECT_EQ(bot.held[false], row.userTwo);
  // No restart, the same frame and the same fixed step.
  EXPECT_EQ(bot.frameCounter, 10);
  EXPECT_TRUE(bot.levelActive);
  EXPECT_EQ(bot.currentReplay->frameInterval, step);
  EXPECT_EQ(bot.currentReplay->name, "run mended");
}
INSTANTIATE_TEST_SUITE_P(TakeOver, TakeOverSwitch, testing::ValuesIn(switchRows), RowName());

using TakeOver = FakeGameTest;

TEST_F(TakeOver, IsRefusedOutsideARunningPlaybackWithTheReason) {
  useReplay(inputsOf("0P1 5R1"));
  for (const BotMode mode : {BotMode::Disabled, BotMode::Record}) {
    playingAt(3, 1);
    bot.mode = mode;
    statusLine = StatusLine{};
    EXPECT_FALSE(takeOverNow());
    EXPECT_EQ(bot.mode, mode);
    EXPECT_TRUE(statusLine.failed);
    EXPECT_EQ(statusLine.text, "Take Over: only while a replay plays in a running level");
  }
  playingAt(3, 1);
  bot.levelActive = false;
  EXPECT_FALSE(takeOverNow());
  EXPECT_EQ(bot.mode, BotMode::Playback);
  EXPECT_EQ(describeInputs(), "0P1 5R1");
}

TEST_F(TakeOver, APositionReplayKeepsThePlayedInputsWithTheirFramesAndBecomesAFrameReplay) {
  Replay& replay = useReplay({makeInput(7, true, true, 50.0f), makeInput(0, false, true, 80.0f)}, true);
  playingAt(12, 1);
  bot.held[true] = true;
  ASSERT_TRUE(takeOverNow());
  EXPECT_FALSE(replay.positionMode);
  EXPECT_EQ(describeInputs(), "7P1 12R1");
}

TEST_F(TakeOver, SaysWhereTheMendedReplayWillGo) {
  useReplay(inputsOf("0P1 5R1 9P1")).name = "Stereo";
  playingAt(6, 2);
  statusLine = StatusLine{};
  ASSERT_TRUE(takeOverNow());
  EXPECT_FALSE(statusLine.failed);
  EXPECT_EQ(statusLine.text,
            "Take Over at frame 6: recording from here, 2 inputs kept; saved as \"Stereo mended\" when completed");
}

struct FirstPressRow {
  const char* what;
  bool option;
  BotMode mode;
  bool heldOne;   // the playback holds player one
  bool pressOne;  // the player presses player one's button (else player two's)
  BotMode modeAfter;
  const char* inputs;  // describeInputs() after the press
  const char* gameCalls;
};
const FirstPressRow firstPressRows[] = {
    {"off: the press is kept from the game, the playback goes on", false, BotMode::Playback, false, true,
     BotMode::Playback, "0P1 4R1", ""},
    {"on: the press takes over and is the first input recorded", true, BotMode::Playback, false, true, BotMode::Record,
     "0P1 4R1 6P1", "press 0 1"},
    {"on, the playback holding that button: released, then pressed, both at the frame", true, BotMode::Playback, true,
     true, BotMode::Record, "0P1 4R1 6R1 6P1", "lift 0 1 press 0 1"},
    {"on, the other player's button: the held one released, the press recorded", true, BotMode::Playback, true, false,
     BotMode::Record, "0P1 4R1 6R1 6P2", "lift 0 1 press 0 0"},
    {"on, while recording already: an ordinary recorded press", true, BotMode::Record, false, true, BotMode::Record,
     "0P1 4R1 6P1", "press 0 1"},
};
using TakeOverOnFirstPress = RowsOn<FakeGameTest, FirstPressRow>;

TEST_P(TakeOverOnFirstPress, Row) {
  const FirstPressRow& row = GetParam();
  useReplay(inputsOf("0P1 4R1"));
  playingAt(6, 2);
  bot.mode = row.mode;
  bot.held[true] = row.heldOne;
  takeOver.onFirstPress = row.option;
  onPressButton(&game.layer, 3, row.pressOne);
  EXPECT_EQ(bot.mode, row.modeAfter);
  EXPECT_EQ(describeInputs(), row.inputs);
  std::string calls;
  for (const std::string& call : game.calls) calls += (calls.empty() ? "" : " ") + call;
  EXPECT_EQ(calls, row.gameCalls);
}
INSTANTIATE_TEST_SUITE_P(TakeOver, TakeOverOnFirstPress, testing::ValuesIn(firstPressRows), RowName());

TEST_F(TakeOver, ThePlayersButtonsFollowTheirPressesAndTheGamesInterruptions) {
  useReplay(inputsOf("0P1 2P2"));
  playingAt(4, 2);
  bot.held[true] = bot.held[false] = true;
  onPressButton(&game.layer, 0, true);  // kept from the game
  onPressButton(&game.layer, 0, false);
  onLiftButton(&game.layer, 0, false);
  EXPECT_TRUE(takeOver.userHeld[true]);
  EXPECT_FALSE(takeOver.userHeld[false]);
  onInterruptButtons(&game.layer, 0);  // a death: the game lets go of every button
  EXPECT_FALSE(takeOver.userHeld[true]);
  onPressButton(&game.layer, 0, false);
  ASSERT_TRUE(takeOverNow());
  EXPECT_EQ(describeInputs(), "0P1 2P2 4P2");  // the interruption released both; player two pressed again

  onOpenLevel(&game.layer, &game.info);  // a level starts with the buttons up
  EXPECT_FALSE(takeOver.userHeld[false]);
}

TEST_F(TakeOver, AfterTheSwitchDeathsAndRestartsAreHandledAsInRecord) {
  useReplay(inputsOf("0P1 3R1 8P2 20R2"));
  playingAt(10, 3);
  bot.held[false] = true;
  takeOver.userHeld[false] = true;
  ASSERT_TRUE(takeOverNow());
  onInterruptButtons(&game.layer, 0);
  EXPECT_EQ(describeInputs(), "0P1 3R1 8P2 10R2");
  bot.checkpoints.push_back({PlayerSnapshot{}, PlayerSnapshot{}, 9});
  bot.practiceMode = true;
  onRestartAttempt(&game.layer);  // back to the checkpoint at 9: cut there, the buttons stated
  EXPECT_EQ(describeInputs(), "0P1 3R1 8P2 9R1 9R2");
}

struct MendedNameRow {
  const char* what;
  const char* name;
  const char* existing;  // replay files there, separated by '|'
  const char* saved;     // the name chosen
};
const MendedNameRow mendedNameRows[] = {
    {"a replay gets the word", "run", "", "run mended"},
    {"a number when that file exists", "run", "run|run mended", "run mended 2"},
    {"the next number free", "run", "run mended|run mended 2|run mended 3", "run mended 4"},
    {"a gap is used", "run", "run mended|run mended 3", "run mended 2"},
    {"a mended replay mended again does not pile up the word", "run mended", "run mended", "run mended 2"},
    {"a numbered mended replay counts on from its base", "run mended 2", "run mended|run mended 2", "run mended 3"},
    {"a number that is part of the name stays", "level 2", "", "level 2 mended"},
    {"a 1 or a 0-led number is part of the name", "run mended 1", "", "run mended 1 mended"},
    {"names in any script", "ジオメトリ Ёж café 🎮", "ジオメトリ Ёж café 🎮 mended", "ジオメトリ Ёж café 🎮 mended 2"},
};
using MendedName = RowsOn<FakeGameTest, MendedNameRow>;

TEST_P(MendedName, Row) {
  const MendedNameRow& row = GetParam();
  std::istringstream existing(row.existing);
  for (std::string file; std::getline(existing, file, '|');) touchReplayFile(file);
  EXPECT_EQ(freeMendedName(mendedBaseName(row.name)), row.saved);
}
INSTANTIATE_TEST_SUITE_P(TakeOver, MendedName, testing::ValuesIn(mendedNameRows), RowName());

TEST_F(TakeOver, TheSaveNeverReplacesTheImportedReplayUnlessThePlayerNamesItSo) {
  touchReplayFile("run");
  touchReplayFile("run mended");
  useReplay(inputsOf("0P1 3R1 9P1"));
  bot.currentReplay->name = "run";
  playingAt(5, 2);
  ASSERT_TRUE(takeOverNow());
  EXPECT_EQ(bot.currentReplay->name, "run mended");
  saveReplay();  // a manual save picks the free name...
  EXPECT_EQ(bot.currentReplay->name, "run mended 2");
  EXPECT_EQ(statusLine.text, "saved replays\\run mended 2.qfr: 2 inputs");
  saveReplay();  // ...and later saves go to the same file
  EXPECT_EQ(bot.currentReplay->name, "run mended 2");
  EXPECT_FALSE(std::filesystem::exists("replays/run mended 3.qfr"));
  EXPECT_EQ(std::filesystem::file_size("replays/run.qfr"), 1u);

  // Renamed by the player, even to the imported name: the player's name is kept.
  useReplay(inputsOf("0P1 3R1 9P1"));
  bot.currentReplay->name = "run";
  playingAt(5, 2);
  ASSERT_TRUE(takeOverNow());
  overrideReplayName("run");
  saveReplay();
  EXPECT_EQ(std::filesystem::file_size("replays/run.qfr"), 8u + 2 * 6);
}

TEST_F(TakeOver, ACompletedTakeOverIsSavedAsTheMendedReplay) {
  touchReplayFile("Fake");
  useReplay(inputsOf("0P1 3R1 9P1 12R1"));
  bot.currentReplay->name = "Fake";
  playingAt(5, 2);
  ASSERT_TRUE(takeOverNow());
  onPressButton(&game.layer, 0, false);
  onFinishLevel(&game.layer);
  EXPECT_EQ(bot.mode, BotMode::Disabled);
  auto saved = loadFrameReplay("Fake mended");
  ASSERT_TRUE(saved);
  bot.currentReplay = std::move(saved);
  EXPECT_EQ(describeInputs(), "0P1 3R1 5P2");
  EXPECT_EQ(std::filesystem::file_size("replays/Fake.qfr"), 1u);
}

using LivePlayer = FakeGameTest;

// Player two live over player one's playback, from level entry.
void enterWithPlayerTwoLive(const char* replay) {
  useReplay(inputsOf(replay)).name = "Fake";
  livePlayer.choice = LiveChoice::PlayerTwo;
  bot.mode = BotMode::Playback;
  onOpenLevel(&game.layer, &game.info);
  game.calls.clear();
}

TEST_F(LivePlayer, ThePlayedPlayerComesFromTheReplayAndTheLivePlayerFromThePresses) {
  enterWithPlayerTwoLive("0P1 0P2 1R1 1R2");
  EXPECT_EQ(onPressButton(&game.layer, 0, false), 12);  // reaches the game, ignore-user-input or not
  EXPECT_EQ(onPressButton(&game.layer, 0, true), 1);    // player one is the replay's
  onStepFrame(&game.layer, 1.0f / 60.0f);               // frame 0: only player one's press is played
  onStepFrame(&game.layer, 1.0f / 60.0f);
  onLiftButton(&game.layer, 0, false);
  EXPECT_EQ(game.calls, (std::vector<std::string>{"press 0 0", "press 0 1", "step", "lift 0 1", "step", "lift 0 0"}));
  EXPECT_EQ(describeInputs(), "0P1 0P2 1R1 1R2");  // the replay itself is untouched while the level runs
  onFinishLevel(&game.layer);
  EXPECT_EQ(describeInputs(), "0P1 0P2 1R1 2R2");  // by frame; at one frame the played player first
  EXPECT_EQ(bot.currentReplay->name, "Fake mended");
  EXPECT_TRUE(std::filesystem::exists("replays/Fake mended.qfr"));
  EXPECT_EQ(bot.mode, BotMode::Disabled);
}

TEST_F(LivePlayer, RestartsCutTheLivePlayerOnlyAndDeathsReleaseIt) {
  enterWithPlayerTwoLive("0P1 5R1 40P1 45R1");
  bot.frameCounter = 20;
  onPressButton(&game.layer, 0, false);
  bot.frameCounter = 30;
  onInterruptButtons(&game.layer, 0);  // a death: the live press is released there
  EXPECT_FALSE(bot.held[false]);
  bot.checkpoints.push_back({PlayerSnapshot{}, PlayerSnapshot{}, 25});
  bot.practiceMode = true;
  // The playback drops its checkpoints in every frame step; one placed since the last step
  // stays for this restart.
  onRestartAttempt(&game.layer);
  EXPECT_EQ(bot.frameCounter, 25);
  bot.frameCounter = 60;
  onFinishLevel(&game.layer);
  // Player one's inputs all kept; player two's cut at 25 (the release at 30 gone) and stated there.
  EXPECT_EQ(describeInputs(), "0P1 5R1 20P2 25R2 40P1 45R1");
}

TEST_F(LivePlayer, TakeOverKeepsBothPlayersUpToTheFrameAndRecordsBothFromThere) {
  enterWithPlayerTwoLive("0P1 0P2 5R1 6R2 30P1 35R1");
  bot.nextInput = 4;  // the playback has reached frame 10
  bot.frameCounter = 10;
  onPressButton(&game.layer, 0, false);
  ASSERT_TRUE(takeOverNow());
  EXPECT_EQ(describeInputs(), "0P1 5R1 10P2");
  onPressButton(&game.layer, 0, true);  // player one's own press, recorded now
  bot.frameCounter = 12;
  onLiftButton(&game.layer, 0, false);
  onFinishLevel(&game.layer);
  EXPECT_EQ(describeInputs(), "0P1 5R1 10P2 10P1 12R2");
  EXPECT_TRUE(std::filesystem::exists("replays/Fake mended.qfr"));
}

TEST_F(LivePlayer, LeavingTheLevelKeepsTheReplayAsItWasAndTheNextLevelStartsAfresh) {
  enterWithPlayerTwoLive("0P1 3R1");
  onPressButton(&game.layer, 0, false);
  onLeaveLevel(&game.layer);
  EXPECT_EQ(describeInputs(), "0P1 3R1");
  livePlayer.choice = LiveChoice::None;
  onOpenLevel(&game.layer, &game.info);
  EXPECT_EQ(onPressButton(&game.layer, 0, false), 1);  // both from the replay again
  EXPECT_FALSE(livePlayer.running);
}

TEST(MergeByFrame, KeepsEachListsOrderAndPutsTheFirstListFirstAtAFrame) {
  const std::vector<Input> first = {makeInput(0, true, true), makeInput(9, false, true), makeInput(4, true, true)};
  const std::vector<Input> second = {makeInput(0, true, false), makeInput(5, false, false)};
  std::string frames;
  for (const Input& input : mergeByFrame(first, second))
    frames += std::to_string(input.frame) + (input.playerFlag ? "a " : "b ");
  EXPECT_EQ(frames, "0a 0b 5b 9a 4a ");
  EXPECT_TRUE(mergeByFrame({}, {}).empty());
}

}  // namespace
