/*
 * Switches between the fast render interval and the usual pace; the interval in force is itself
 * the state, so a frame that needs no change sets nothing.
 */
#include "core/render_pace.h"

#include "core/bot_state.h"
#include "core/fixed_step.h"
#include "core/frame_interval.h"
#include "render/render_session.h"

namespace {

bool paceIsFast() { return frameInterval() == fastRenderInterval; }

void paceAsPlayback() {
  if (bot.mode == BotMode::Playback && bot.levelActive && fixedStepUsable())
    applyFrameStep(fixedStep(), "Render");
  else
    restoreFrameRate(false);
}

}  // namespace

void paceRender() {
  const bool wanted = renderWantsFastPace() && bot.mode == BotMode::Playback && stepLocked();
  if (wanted == paceIsFast()) return;
  if (wanted)
    setFrameInterval(fastRenderInterval, "Render");
  else
    paceAsPlayback();
}

void endRenderPace() {
  // Any other interval was not set for a render and stays.
  if (paceIsFast()) paceAsPlayback();
}
