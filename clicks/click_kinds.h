#pragma once
// The kinds of click a clickpack can hold, and which one an action gets from the time since the
// same player's previous press or release: quick follow-ups sound lighter, the first action
// after a long pause heavier.
#include <cstdint>

enum class ClickKind : uint8_t { Micro, Soft, Normal, Hard };
constexpr int clickKindCount = 4;

// Gaps in milliseconds: below microMs a micro click, below softMs a soft one, above hardMs a hard
// one, else a normal one. Valid when 0 <= microMs <= softMs <= hardMs.
struct ClickThresholds {
  double microMs = 20;
  double softMs = 60;
  double hardMs = 500;
};

bool thresholdsAreValid(const ClickThresholds& thresholds);

// The kind for a gap of `gapMs` (infinite for a player's first action, which counts as after a
// long pause).
ClickKind clickKindForGap(double gapMs, const ClickThresholds& thresholds);

// "micro", "soft", "normal", "hard".
const char* clickKindName(ClickKind kind);
