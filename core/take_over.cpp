#include "core/take_over.h"

#include <algorithm>

#include "core/bot_state.h"
#include "core/live_player.h"
#include "core/mended_name.h"
#include "core/status_line.h"
#include "host/game_functions.h"

TakeOverState takeOver;

namespace {

// Each player's button becomes what the player holds, at this frame and recorded there: a button
// the playback holds and the player does not is released; one the player holds that the game was
// kept from (Ignore user input) is pressed. With the player's input reaching the game, the game
// already has the player's presses: only the recording states them.
void handButtonsToPlayer(bool gameSawPlayer) {
  for (const bool playerFlag : {true, false}) {
    const bool wanted = takeOver.userHeld[playerFlag];
    if (bot.held[playerFlag] == wanted) continue;
    bot.held[playerFlag] = wanted;
    recordInput(wanted, playerFlag);
    if (wanted && !gameSawPlayer) gamePressButton(bot.currentLayer, 0, playerFlag);
    if (!wanted) gameLiftButton(bot.currentLayer, 0, playerFlag);
  }
}

}  // namespace

bool takeOverNow() {
  if (bot.mode != BotMode::Playback || !bot.levelActive || !bot.currentReplay || !bot.currentLayer) {
    sayFailed("Take Over: only while a replay plays in a running level");
    return false;
  }
  Replay& replay = *bot.currentReplay;
  const bool gameSawPlayer = !bot.ignoreUserInput;
  if (!keepLiveAndPlayedInputs(replay)) {
    replay.inputs.resize(std::min<size_t>(bot.nextInput, replay.inputs.size()));
    replay.framesInOrder = std::min(replay.framesInOrder, replay.inputs.size());
  }
  replay.positionMode = false;  // the inputs played carry their frames
  bot.mode = BotMode::Record;
  handButtonsToPlayer(gameSawPlayer);

  replay.name = mendedBaseName(replay.name);
  markMended(replay);
  sayDone("Take Over at frame %ld: recording from here, %lu inputs kept; saved as \"%s\" when completed",
          static_cast<long>(bot.frameCounter), static_cast<unsigned long>(replay.inputs.size()), replay.name.c_str());
  return true;
}

void noteUserButton(bool pressed, bool playerFlag) { takeOver.userHeld[playerFlag] = pressed; }

void noteButtonsReleased() { takeOver.userHeld[0] = takeOver.userHeld[1] = false; }

void takeOverOnPress(bool playerFlag) {
  if (!takeOver.onFirstPress || bot.mode != BotMode::Playback || !bot.levelActive) return;
  if (isLivePlayer(playerFlag)) return;  // the live player's presses are recorded anyway
  takeOverNow();
}
