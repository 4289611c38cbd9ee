// Recording: the game's presses and releases become Inputs stamped with the frame counter.
#include "core/bot_state.h"
#include "core/handlers.h"
#include "host/game_functions.h"

namespace {

// The user's press or release: kept from the game during playback when so chosen, recorded in
// Record mode. The game always gets 0 as the button.
bool userInputBlocked() { return bot.mode == BotMode::Playback && bot.ignoreUserInput; }

void recordUserInput(bool pressed, bool playerFlag) {
  if (bot.mode != BotMode::Record) return;
  recordInput(pressed, playerFlag);
  bot.held[playerFlag] = pressed;
}

}  // namespace

int DAVA_THISCALL onPressButton(LevelLayer* layer, int, bool playerFlag) {
  if (userInputBlocked()) return 1;
  recordUserInput(true, playerFlag);
  return gamePressButton(layer, 0, playerFlag);
}

int DAVA_THISCALL onLiftButton(LevelLayer* layer, int, bool playerFlag) {
  if (userInputBlocked()) return 1;
  recordUserInput(false, playerFlag);
  return gameLiftButton(layer, 0, playerFlag);
}

// The game releases every button (a death): the recording closes each held button with a
// release at this frame. During playback the bot's view follows the game too, so that the next
// press of the replay after a restart is not taken for one the bot still holds.
int DAVA_THISCALL onInterruptButtons(void* object, int value) {
  if (bot.levelActive && (bot.mode == BotMode::Record || bot.mode == BotMode::Playback)) {
    for (const bool playerFlag : {true, false}) {
      if (!bot.held[playerFlag]) continue;
      if (bot.mode == BotMode::Record) recordInput(false, playerFlag);
      bot.held[playerFlag] = false;
    }
  }
  return gameInterruptButtons(object, value);
}
