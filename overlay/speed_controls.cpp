#include "overlay/speed_controls.h"

#include <cmath>

#include "host/engine.h"
#include "overlay/overlay_state.h"
#include "time/audio_speed.h"
#include "time/clock_speed.h"

namespace {

bool positiveFinite(float value) { return value > 0.0f && std::isfinite(value); }

}  // namespace

void applyFrameRate() {
  if (!positiveFinite(overlay.fpsInput)) return;
  const float interval = 1.0f / overlay.fpsInput;  // infinite for the tiniest rates
  if (!positiveFinite(interval)) return;
  engineSetAnimationInterval(static_cast<double>(interval));
}

void applySpeed() {
  if (!positiveFinite(overlay.speedInput)) return;
  overlay.appliedSpeed = overlay.speedInput;
  applyClockSpeed(overlay.appliedSpeed);
  applyAudioSpeed(overlay.appliedSpeed);
}
