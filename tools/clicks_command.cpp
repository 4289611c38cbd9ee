/*
 * Turns a replay into a click track from the command line. addClicksCommand binds the options to a
 * ClicksArguments, and once those are parsed runClicksCommand loads the replay, takes its press
 * and release actions, settles the frame rate and hands all of it to renderClickTrack. Progress
 * and interrupts reach the renderer as callbacks in the options. Failures leave as exceptions,
 * while warnings go to err and the summary to out.
 */
#include "tools/clicks_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "clicks/input_actions.h"
#include "platform/os_process.h"
#include "tools/file_io.h"
#include "tools/replay_document.h"

namespace {

constexpr const char* clickpackLayout =
    "Clickpack: a folder with player1/ and player2/ (or neither: the folder itself serves both\n"
    "players), each holding some of clicks/, releases/, softclicks/, softreleases/, hardclicks/,\n"
    "hardreleases/, microclicks/, microreleases/: folders of samples (WAV, FLAC, OGG, MP3, ...).\n"
    "A missing kind plays clicks/ or releases/. A folder of just samples gives clicks for both\n"
    "players and no releases. An optional noise.wav (or whitenoise.wav) at the top loops under the\n"
    "clicks. The kind follows the time since the same player's previous press or release: below\n"
    "--micro a micro click, below --soft a soft one, above --hard a hard one, else a normal one.\n"
    "Each sound starts at round(frame / fps x rate) + offset; a limiter keeps the sum from clipping.";

// The replay's frames per second. A GDR file states its frame rate as a number of its own, which
// is what its frames count by (59.94 stays 59.94; its single-precision step would be off by 7
// samples after an hour), unless the file keeps the exact header of a .qfr. A .qfr holds its step
// as a float, 1/240 rounded, and 1 / step misses 240 by a little that grows into whole samples
// over an hour; so when a whole rate has exactly this float step, that is the rate the replay was
// made at.
double framesPerSecond(const ReplayDocument& document) {
  if (isGdr(document.format) && !document.exactHeader) return document.gdr.frameRate;
  const Replay& replay = document.replay;
  const float step = replay.speed * replay.frameInterval;
  const double rate = 1.0 / static_cast<double>(step);
  // A step of 1/240 as a float inverts to nearly 240, rounds to 240, and 1/240 as a float is the
  // same step again, so 240 is returned. A step of 1/59.94 rounds to 60, whose step differs, so
  // the unrounded rate stays. The range keeps a zero, negative or NaN step away from the rounding.
  if (std::isfinite(rate) && rate >= 1 && rate < 1e6 && static_cast<float>(1.0 / std::round(rate)) == step)
    return std::round(rate);
  return rate;
}

std::vector<ClickAction> actionsOf(const ReplayDocument& document) {
  const Replay& replay = document.replay;
  // One input with a frame other than 0 is enough for a position replay to count as played. With
  // no inputs, or with all of them at frame 0, it is refused.
  const bool framesKnown = !replay.positionMode || std::any_of(replay.inputs.begin(), replay.inputs.end(),
                                                               [](const Input& input) { return input.frame != 0; });
  if (!framesKnown)
    throw std::runtime_error(document.path +
                             ": a position replay (inputs timed by x position) has no frames to place "
                             "clicks at until the bot has played it");
  return clickActionsOf(replay.inputs.data(), replay.inputs.size());
}

bool standardErrorIsTerminal(const std::ostream& err) {
#ifdef _WIN32
  // The address is compared first: another stream, such as a string stream, is not what the
  // descriptor stands for, even if the process has a terminal.
  return &err == &std::cerr && _isatty(_fileno(stderr)) != 0;
#else
  return &err == &std::cerr && isatty(STDERR_FILENO) != 0;
#endif
}

// A bar on one line of the terminal, redrawn when the whole percentage changes.
struct ProgressBar {
  std::ostream& err;
  // No percentage equals -1, so 0% is drawn too, and clear can tell whether a bar was ever drawn.
  int shown = -1;
  void operator()(double done) {
    const int percent = static_cast<int>(done * 100);
    if (percent == shown) return;
    shown = percent;
    // At 50% this gives 15 of the 30 places. The share done has to stay within 0 to 1, or one of
    // the two string lengths below would be negative.
    const int filled = percent * 30 / 100;
    err << "\rrendering [" << std::string(filled, '#') << std::string(30 - filled, '.') << "] " << percent << "%"
        << std::flush;
  }
  void clear() {
    // The longest bar line is 47 characters (11 before the bar, 30 in it, 6 after it at 100%), so
    // 50 spaces cover it.
    if (shown >= 0) err << "\r" << std::string(50, ' ') << "\r" << std::flush;
  }
};

// While the track is written, Ctrl-C and requests to end the process stop the render between two
// blocks, and it removes its temporary files, instead of ending the process with them left behind.
struct InterruptsCaught {
  // Tied to a scope, so that the catching also ends when the render throws.
  InterruptsCaught() { osCatchInterrupts(); }
  ~InterruptsCaught() { osReleaseInterrupts(); }
};

}  // namespace

// The options keep references into `a`, which must therefore outlive the parsing. The defaults
// shown in the help are the values `a` holds during this call.
CLI::App* addClicksCommand(CLI::App& app, ClicksArguments& a) {
  CLI::App* clicks = app.add_subcommand(
      "clicks", "Renders the replay's presses and releases with a clickpack to a WAV or FLAC click track");
  clicks->add_option("REPLAY", a.replay, "replay file (any format this tool reads)")->required();
  clicks->add_option("CLICKPACK", a.pack, "clickpack folder")->required();
  clicks->add_option("OUT", a.output, "track to write: .wav or .flac")->required();
  // The check refuses 0, which leaves 0 free to mean that no rate was given.
  clicks->add_option("--fps", a.frameRate, "frames per second to place the inputs by (default: the replay's)")
      ->check(CLI::PositiveNumber);
  clicks->add_option("--offset", a.options.offsetMs, "shifts the whole track by this many ms (negative: earlier)")
      ->capture_default_str();
  clicks->add_option("--rate", a.options.sampleRate, "sample rate of the track")
      ->check(CLI::IsMember({44100, 48000}))
      ->capture_default_str();
  clicks->add_flag("--float", a.floatSamples, "32-bit float samples (WAV only) instead of 16-bit");
  clicks->add_option("--seed", a.options.seed, "seed of the random choices; the same seed gives the same file")
      ->capture_default_str();
  clicks->add_option("--micro", a.options.thresholds.microMs, "ms below which a micro click plays")
      ->capture_default_str();
  clicks->add_option("--soft", a.options.thresholds.softMs, "ms below which a soft click plays")->capture_default_str();
  clicks->add_option("--hard", a.options.thresholds.hardMs, "ms above which a hard click plays")->capture_default_str();
  clicks->add_option("--volume", a.options.volume, "volume of the clicks")
      ->check(CLI::Range(0.0, 16.0))
      ->capture_default_str();
  // The percentages stay in fields of their own and are turned into the renderer's fractions by
  // runClicksCommand.
  clicks->add_option("--volume-variation", a.volumeVariationPercent, "random volume variation in percent, downwards")
      ->check(CLI::Range(0.0, 100.0))
      ->capture_default_str();
  clicks->add_option("--pitch-variation", a.pitchVariationPercent, "random pitch variation in percent, either way")
      ->check(CLI::Range(0.0, 50.0))
      ->capture_default_str();
  clicks->add_option("--pan", a.panPercent, "pans player one left and player two right, in percent")
      ->check(CLI::Range(0.0, 100.0))
      ->capture_default_str();
  clicks->add_option("--noise-volume", a.options.noiseVolume, "volume of the pack's noise loop")
      ->check(CLI::Range(0.0, 16.0))
      ->capture_default_str();
  clicks->add_flag("--no-noise", a.noNoise, "leaves the pack's noise loop out");
  clicks->add_option("--waveform", a.options.waveformPath, "also draws the track with the inputs marked into this PNG");
  clicks->add_flag("-q,--quiet", a.quiet, "no progress bar and no summary line");
  clicks->footer(clickpackLayout);
  return clicks;
}

void runClicksCommand(const ClicksArguments& a, std::ostream& out, std::ostream& err) {
  const ReplayDocument document = loadReplayDocument(a.replay);
  const std::vector<ClickAction> actions = actionsOf(document);
  const double frameRate = a.frameRate > 0 ? a.frameRate : framesPerSecond(document);
  // With --fps given the assumed rate is not used, so there is nothing to warn about.
  if (a.frameRate == 0 && isGdr(document.format) && document.gdr.frameRateAssumed)
    err << "dava-replay: warning: " << a.replay << ": the file gives no framerate: " << frameRate
        << " fps assumed (--fps sets the rate)\n";

  ClickTrackOptions options = a.options;
  if (a.replay != standardStream) options.readFiles = {a.replay};
  options.encoding = a.floatSamples ? TrackEncoding::Float32 : TrackEncoding::Pcm16;
  // The default of 10 percent becomes 0.1 here; whatever the caller put into these fields of
  // options is replaced.
  options.volumeVariation = a.volumeVariationPercent / 100;
  options.pitchVariation = a.pitchVariationPercent / 100;
  options.pan = a.panPercent / 100;
  if (a.noNoise) options.noiseVolume = 0;
  ProgressBar bar{err};
  // Without a terminal, or with --quiet, the callback stays unset. It refers to bar, which has to
  // live until renderClickTrack returns.
  if (!a.quiet && standardErrorIsTerminal(err)) options.progress = [&bar](double done) { bar(done); };

  // osInterruptRequested gives null until an interrupt has come, and then the text that the error
  // message below quotes.
  options.stop = [] { return osInterruptRequested() != nullptr; };

  ClickTrackSummary summary;
  std::string error;
  bool rendered;
  const char* interrupted;
  {
    const InterruptsCaught caught;
    rendered = renderClickTrack(actions, frameRate, a.pack, a.output, options, summary, error);
    // Asked inside the scope, before the destructor of caught releases the interrupts.
    interrupted = osInterruptRequested();
  }
  // Comes before any message, so that no text is printed onto the remains of the bar.
  bar.clear();
  // An interrupt that comes too late to stop the render leaves rendered true, and the finished
  // track is reported as usual.
  if (!rendered && interrupted) error = a.output + ": interrupted (" + interrupted + "): nothing was written";
  if (!rendered) {
    // Messages about the replay as a whole name it.
    if (error.rfind("the replay", 0) == 0) error = a.replay + ": " + error;
    throw std::runtime_error(error);
  }
  const std::string dropped = describeDroppedActions(summary);
  // Dropped actions are told even with --quiet, which silences the bar and the summary alone.
  if (!dropped.empty()) err << "dava-replay: warning: " << a.output << ": " << dropped << '\n';
  if (!a.quiet) out << "dava-replay: " << a.output << ": " << describeClickTrack(summary) << '\n';
}
