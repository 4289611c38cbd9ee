/*
 * Sorts the gap between two actions into a click kind by three ascending limits, which
 * thresholdsAreValid checks beforehand.
 */
#include "clicks/click_kinds.h"

#include <cmath>

bool thresholdsAreValid(const ClickThresholds& t) {
  return std::isfinite(t.microMs) && std::isfinite(t.softMs) && std::isfinite(t.hardMs) && t.microMs >= 0 &&
         t.microMs <= t.softMs && t.softMs <= t.hardMs;
}

// Gaps equal to a limit go to the heavier side, except at hardMs: with the defaults 20 is soft, 60
// and 500 are normal.
ClickKind clickKindForGap(double gapMs, const ClickThresholds& t) {
  if (gapMs < t.microMs) return ClickKind::Micro;
  if (gapMs < t.softMs) return ClickKind::Soft;
  if (gapMs > t.hardMs) return ClickKind::Hard;
  return ClickKind::Normal;
}

const char* clickKindName(ClickKind kind) {
  switch (kind) {
    case ClickKind::Micro: return "micro";
    case ClickKind::Soft: return "soft";
    case ClickKind::Normal: return "normal";
    case ClickKind::Hard: return "hard";
  }
  return "?";
}
