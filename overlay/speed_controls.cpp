/*
 * Carries the numbers typed into the shared overlay state to the frame step, the clocks and the
 * audio.
 */
#include "overlay/speed_controls.h"

#include <cmath>

#include "core/frame_interval.h"
#include "overlay/overlay_state.h"
#include "time/audio_speed.h"
#include "time/clock_speed.h"

namespace {

bool positiveFinite(float value) { return value > 0.0f && std::isfinite(value); }

}  // namespace

void applyFrameRate() { applyFrameStep(rateStep(overlay.fpsInput), "Apply FPS"); }

void applySpeed() {
  // NaN fails the comparison too, so a refused entry leaves appliedSpeed as it was.
  if (!positiveFinite(overlay.speedInput)) return;
  overlay.appliedSpeed = overlay.speedInput;
  applyClockSpeed(overlay.appliedSpeed);
  applyAudioSpeed(overlay.appliedSpeed);
}
