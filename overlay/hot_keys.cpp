#include "overlay/hot_keys.h"

#include "core/bot_state.h"
#include "core/take_over.h"
#include "host/game_functions.h"
#include "overlay/overlay_state.h"
#include "platform/console_line.h"

namespace {
constexpr int shiftKey = 16;       // shows and hides the overlay
constexpr int stepKey = 67;        // C: one frame step while frame advance is on
constexpr int takeOverKey = 0x77;  // F8, which the game does not use: Take Over during a playback
}  // namespace

bool DAVA_THISCALL keyboardDispatchHook(void* dispatcher, int key, bool down) {
  consoleLine("%d", key);
  if (down && key == shiftKey)
    overlay.visible = !overlay.visible;
  else if (down && key == stepKey)
    bot.stepRequested = true;
  else if (down && key == takeOverKey && bot.mode == BotMode::Playback && bot.levelActive)
    takeOverNow();  // a held key repeats; the repeats find Record and do nothing
  // A key the overlay holds does not reach the game; the engine is told it was not handled.
  if (!overlay.keyboardPassThrough) return false;
  return gameDispatchKeyboard(dispatcher, key, down);
}
