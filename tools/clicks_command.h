#pragma once
// dava-replay clicks REPLAY CLICKPACK OUT: the replay's presses and releases rendered with a
// clickpack into a WAV or FLAC click track (the renderer is dava_clicks).
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "clicks/click_track.h"

struct ClicksArguments {
  std::string replay, pack, output;
  double frameRate = 0;  // 0: the replay's own
  double volumeVariationPercent = 10, pitchVariationPercent = 0, panPercent = 0;
  bool floatSamples = false, noNoise = false, quiet = false;
  ClickTrackOptions options;
};

// Adds the subcommand to `app`, parsing into `arguments`.
CLI::App* addClicksCommand(CLI::App& app, ClicksArguments& arguments);

// Renders; the summary line goes to `out`, and a progress bar to `err` when that is the process's
// standard error on a terminal. Throws std::runtime_error with the reason on failure, having
// written nothing.
void runClicksCommand(const ClicksArguments& arguments, std::ostream& out, std::ostream& err);
