// Recording: the game's presses and releases become Inputs stamped with the frame counter.
#include "core/bot_state.h"
#include "core/handlers.h"
#include "core/live_player.h"
#include "core/take_over.h"
#include "host/game_functions.h"

namespace {

// The user's press or release: kept from the game during playback when so chosen (but for a
// player recorded live), recorded in Record mode and for the live player. The game always gets 0
// as the button.
bool userInputBlocked(bool playerFlag) {
  return bot.mode == BotMode::Playback && bot.ignoreUserInput && !isLivePlayer(playerFlag);
}

void recordUserInput(bool pressed, bool playerFlag) {
  if (recordLiveInput(pressed, playerFlag) || bot.mode != BotMode::Record) return;
  recordInput(pressed, playerFlag);
  bot.held[playerFlag] = pressed;
}

}  // namespace

int DAVA_THISCALL onPressButton(LevelLayer* layer, int, bool playerFlag) {
  takeOverOnPress(playerFlag);
  noteUserButton(true, playerFlag);
  if (userInputBlocked(playerFlag)) return 1;
  recordUserInput(true, playerFlag);
  return gamePressButton(layer, 0, playerFlag);
}

int DAVA_THISCALL onLiftButton(LevelLayer* layer, int, bool playerFlag) {
  noteUserButton(false, playerFlag);
  if (userInputBlocked(playerFlag)) return 1;
  recordUserInput(false, playerFlag);
  return gameLiftButton(layer, 0, playerFlag);
}

// The game releases every button (a death): the recording closes each held button with a
// release at this frame (and so does a live player's). During playback the bot's view follows the
// game too, so that the next press of the replay after a restart is not taken for one the bot
// still holds.
int DAVA_THISCALL onInterruptButtons(void* object, int value) {
  noteButtonsReleased();
  if (bot.levelActive && (bot.mode == BotMode::Record || bot.mode == BotMode::Playback)) {
    for (const bool playerFlag : {true, false}) {
      if (!bot.held[playerFlag]) continue;
      if (bot.mode == BotMode::Record) recordInput(false, playerFlag);
      recordLiveInput(false, playerFlag);
      bot.held[playerFlag] = false;
    }
  }
  return gameInterruptButtons(object, value);
}
