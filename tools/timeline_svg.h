#pragma once
// `plot`: a picture of a replay with one timeline row per player showing when the button is
// held, under an axis of frame numbers (x positions for a position replay), and a legend.
#include <string>
#include <vector>

#include "replay/replay.h"

// One stretch of time during which a player's button is held, in frames (or x positions).
struct HeldSpan {
  double from;  // the press
  double to;    // the release, or the replay's last time when the button is never released
  bool open;    // never released
  bool operator==(const HeldSpan&) const = default;
};

// The held stretches of the player that `playerFlag` selects, in time order. Inputs are taken
// in time order (a stable sort of a copy; the replay itself is not reordered); a press while
// held and a release while not held change nothing, as they change nothing in the game.
std::vector<HeldSpan> heldSpans(const Replay& replay, bool playerFlag);

// The length of the time axis in pixels: the replay's frames at a pixel each (x positions at a
// pixel per 4 units), from 600 to 4000. The picture is that plus the labels' margins.
double timelinePlotWidth(const Replay& replay);

// The whole SVG document. Stretches closer than a pixel are drawn as one, so a replay of a
// million inputs still makes a picture of a few hundred shapes.
std::string timelineSvg(const Replay& replay, const std::string& title);
