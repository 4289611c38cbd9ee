/*
 * Puts the song's starts on the video's clock and writes the mix as text for the encoder: its
 * input arguments and a filter graph that refers to those inputs by number. songPieces yields the
 * pieces an AudioMix holds; audioInputs and audioFilter then read the same mix. Both test for the
 * clicks and the song in the same way, because the graph's numbers must follow the order of the -i
 * arguments.
 */
#include "render/audio_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/command_line.h"

namespace {

std::string number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

}  // namespace

std::vector<SongPiece> songPieces(const std::vector<SongStart>& starts, double levelRate, long long firstFrame,
                                  double videoSeconds) {
  std::vector<SongPiece> pieces;
  for (size_t i = 0; i < starts.size(); ++i) {
    // With firstFrame 480 at 240 frames per second, a start at frame 0 gives -2 s: its piece then
    // begins at 0, 2 s further into the file.
    double at = static_cast<double>(starts[i].atLevelFrame - firstFrame) / levelRate;
    const double until =
        i + 1 < starts.size()
            ? std::min(static_cast<double>(starts[i + 1].atLevelFrame - firstFrame) / levelRate, videoSeconds)
            : videoSeconds;
    double from = starts[i].fromSeconds;
    if (at < 0) {
      from -= at;
      at = 0;
    }
    // Drops a start that was over before the first frame, one that shares its frame with the next,
    // and one at or past the video's end.
    if (until > at) pieces.push_back(SongPiece{at, from, until - at});
  }
  return pieces;
}

std::string audioInputs(const AudioMix& mix) {
  std::string inputs;
  if (!mix.clicksPath.empty()) inputs += "-i " + quotedArgument(mix.clicksPath);
  if (!mix.songPath.empty() && !mix.song.empty())
    inputs += (inputs.empty() ? "-i " : " -i ") + quotedArgument(mix.songPath);
  return inputs;
}

std::string audioFilter(const AudioMix& mix) {
  // Every input as stereo at the mix's rate, so that the sum is stereo whatever the files are.
  // Appended piece by piece: GCC's optimiser takes a literal joined to a temporary for an
  // overlapping copy (-Wrestrict).
  std::string format = "aresample=";
  format += std::to_string(mixRate);
  format += ",aformat=channel_layouts=stereo";
  std::string graph, mixed;
  int input = 1;
  int count = 0;
  if (!mix.clicksPath.empty()) {
    graph += "[1:a]" + format + ",atrim=start=" + number(mix.clicksFromSeconds) +
             ",asetpts=PTS-STARTPTS,volume=" + number(mix.clicksVolume) + "[clicks];";
    mixed += "[clicks]";
    ++count;
    input = 2;
  }
  if (!mix.songPath.empty() && !mix.song.empty()) {
    // Each piece is cut from its own copy of the song and delayed, in samples, to its place.
    graph += '[';
    graph += std::to_string(input);
    graph += ":a]" + format + ",asplit=" + std::to_string(mix.song.size());
    for (size_t i = 0; i < mix.song.size(); ++i) graph += "[song" + std::to_string(i) + "]";
    graph += ";";
    for (size_t i = 0; i < mix.song.size(); ++i) {
      const SongPiece& piece = mix.song[i];
      // 1.5 s becomes 72000 samples. The S suffix makes adelay count samples, which fits because
      // the song was resampled to mixRate first.
      const long long delay = std::llround(piece.atSeconds * mixRate);
      const std::string label = "[piece" + std::to_string(i) + "]";
      graph += "[song" + std::to_string(i) + "]atrim=start=" + number(piece.fromSeconds) +
               ":duration=" + number(piece.lengthSeconds) + ",asetpts=PTS-STARTPTS,adelay=" + std::to_string(delay) +
               "S:all=1,volume=" + number(mix.songVolume) + label + ";";
      mixed += label;
      ++count;
    }
  }
  // normalize=0 keeps amix from scaling the inputs down by their number. apad never ends by
  // itself, so the atrim after it stops the audio.
  graph += mixed + "amix=inputs=" + std::to_string(count) +
           ":duration=longest:normalize=0,apad,atrim=end=" + number(mix.videoSeconds);
  if (mix.fadeOutSeconds > 0) {
    // A 5 s fade on a 3 s video is shortened to 3 s, so its start does not fall below 0.
    const double length = std::min(mix.fadeOutSeconds, mix.videoSeconds);
    graph += ",afade=t=out:st=" + number(mix.videoSeconds - length) + ":d=" + number(length);
  }
  return graph + "[audio]";
}
