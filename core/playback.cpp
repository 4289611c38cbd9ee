/*
 * Feeds the current replay's inputs to the game as their times come. After a restart seekPlayback
 * moves bot.nextInput past the inputs already over, and playDueInputs goes on from there. bot.held
 * filters out presses and releases that would change nothing.
 */
#include "core/playback.h"

#include <algorithm>

#include "core/bot_state.h"
#include "core/live_player.h"
#include "host/game_functions.h"

void applyInput(LevelLayer* layer, const Input& input) {
  const bool playerFlag = input.playerFlag;
  if (bot.held[playerFlag] == input.pressed) return;
  bot.held[playerFlag] = input.pressed;
  if (input.pressed) {
    gamePressButton(layer, 0, playerFlag);
  } else {
    gameLiftButton(layer, 0, playerFlag);
  }
}

// Only the Input at nextInput is looked at: with nothing due the frame step costs one compare.
void playDueInputs(LevelLayer* layer, bool stamp) {
  Replay* replay = bot.currentReplay.get();
  if (!replay || bot.nextInput >= replay->inputs.size()) return;
  const float now = currentTime();
  while (bot.nextInput < replay->inputs.size()) {
    Input& input = replay->inputs[bot.nextInput];
    // The test is equality, so an input already past stops the loop just as a future one does.
    if (!(replayTime(input) == now)) break;
    if (stamp && replay->positionMode) {
      input.frame = bot.frameCounter;
      replay->framesInOrder = std::min(replay->framesInOrder, bot.nextInput);
    }
    if (!isLivePlayer(input.playerFlag)) applyInput(layer, input);  // the live player plays themself
    ++bot.nextInput;
  }
}

void seekPlayback() {
  bot.nextInput = 0;
  const Replay* replay = bot.currentReplay.get();
  if (!replay || replay->inputs.empty()) return;
  const float now = currentTime();
  while (now > replayTime(replay->inputs[bot.nextInput])) {
    // Running off the end leaves nextInput at the size, which playDueInputs reads as nothing left.
    if (++bot.nextInput >= replay->inputs.size()) return;
  }
  playDueInputs(bot.currentLayer, false);
}
