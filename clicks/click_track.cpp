/*
 * Renders a replay's actions and a clickpack into an audio file, with an optional waveform
 * picture, and puts the outcome into words. renderClickTrack checks the options, loads the pack
 * and plans the placements before it opens an output. It then mixes, limits and writes block by
 * block, feeding the same limited blocks to the picture. Both outputs are put in place only after
 * the audio and the picture have been completely written, so a failure or a stop before then
 * abandons them. The summary filled on the way is what the two describe functions read.
 */
#include "clicks/click_track.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "clicks/click_plan.h"
#include "clicks/peak_limiter.h"
#include "clicks/track_mixer.h"
#include "clicks/waveform_png.h"
#include "platform/utf8_paths.h"

namespace {

// Frames per pass of the render loop. It bounds the memory for mixing whatever the track's length,
// and sets how often progress is reported and a stop is noticed.
constexpr size_t blockFrames = 1 << 16;

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf.
std::string number(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Cuts to whole milliseconds instead of rounding: 3000000 frames at 48000 Hz are 62500 ms, shown
// as 1:02.500. The hours appear only when there are some.
std::string lengthText(int64_t frames, int sampleRate) {
  const int64_t millis = frames * 1000 / sampleRate;
  const int64_t hours = millis / 3600000, minutes = millis / 60000 % 60, seconds = millis / 1000 % 60;
  char text[64];
  if (hours > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds),
                  static_cast<long long>(millis % 1000));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(minutes),
                  static_cast<long long>(seconds), static_cast<long long>(millis % 1000));
  return text;
}

// Counts of 1, 0, 5 and 2 with the noun "click" give "8 clicks (1 micro, 0 soft, 5 normal, 2
// hard)". The array is indexed by the value of ClickKind, so its order has to follow the enum's.
std::string kindCounts(const size_t (&placed)[clickKindCount], const char* noun) {
  size_t total = 0;
  for (size_t count : placed) total += count;
  std::string text = std::to_string(total) + " " + noun + (total == 1 ? "" : "s") + " (";
  for (int kind = 0; kind < clickKindCount; ++kind)
    text += (kind ? ", " : "") + std::to_string(placed[kind]) + " " + clickKindName(ClickKind(kind));
  return text + ")";
}

bool endsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  // tolower is undefined for negative values other than EOF, which a plain char of a UTF-8 path
  // can hold, hence the cast to unsigned char.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

// Stops at the first rule broken and leaves its message in error. The planning and mixing that
// follow rely on these ranges and do not check them again.
bool optionsAreValid(const std::vector<ClickAction>& actions, double frameRate, const std::string& outPath,
                     const ClickTrackOptions& options, std::string& error) {
  const auto fail = [&](const std::string& message) {
    error = message;
    return false;
  };
  // The frame rate is a divisor for gaps and onsets, so zero, infinity and NaN have to be refused
  // here.
  if (!std::isfinite(frameRate) || frameRate <= 0)
    return fail("the replay has no usable frame rate (" + number(frameRate, "%g") + " fps)");
  if (options.sampleRate != 44100 && options.sampleRate != 48000)
    return fail("the sample rate is 44100 or 48000 Hz, not " + std::to_string(options.sampleRate));
  if (!thresholdsAreValid(options.thresholds))
    return fail("the thresholds must satisfy 0 <= micro <= soft <= hard (ms)");
  if (!std::isfinite(options.offsetMs) || std::fabs(options.offsetMs) > 3600e3)
    return fail("the offset must be within an hour");
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // The range checks below do the same.
  if (!(options.volumeVariation >= 0 && options.volumeVariation <= 1))
    return fail("the volume variation is between 0 and 1");
  if (!(options.pitchVariation >= 0 && options.pitchVariation <= 0.5))
    return fail("the pitch variation is between 0 and 0.5");
  if (!(options.pan >= 0 && options.pan <= 1)) return fail("the pan is between 0 and 1");
  if (!(options.volume >= 0 && options.volume <= 16) || !(options.noiseVolume >= 0 && options.noiseVolume <= 16))
    return fail("volumes are between 0 and 16");
  if (!options.waveformPath.empty() && !endsWithPng(options.waveformPath))
    return fail(options.waveformPath + ": the waveform is written as .png");
  // This check fills error itself, so it does not go through fail.
  if (!checkTrackPath(outPath, options.encoding, error)) return false;
  if (actions.empty()) return fail("the replay has no inputs: there is nothing to render");
  // planClickTrack indexes its two-element arrays and the pack's choices by player, so a higher
  // number would read and write past their ends.
  for (const ClickAction& action : actions)
    if (action.player > 1)
      return fail("an action names player " + std::to_string(action.player + 1) + "; there are two");
  return true;
}

// Refuses an output that is one of the files the render reads, by whatever name: writing it would
// replace a sample of the pack, or the replay.
bool outputIsNoInput(const std::string& output, const ClickPack& pack, const std::vector<std::string>& readFiles,
                     std::string& error) {
  const std::filesystem::path out = pathOfUtf8(output);
  std::error_code failed;
  // An output that does not exist yet cannot be one of the files read.
  if (!std::filesystem::exists(out, failed)) return true;
  // Compares the files themselves and not the spelling of their paths, so a relative path, a link
  // or another letter case of the same file is recognised.
  const auto same = [&](const std::string& input) {
    return std::filesystem::equivalent(out, pathOfUtf8(input), failed);
  };
  for (const std::string& input : readFiles)
    if (same(input)) {
      error = output + ": refused: it is the same file as the replay " + input;
      return false;
    }
  // Gathers pointers to the pack's samples, the noise included, so that one loop covers them all.
  // They stay valid because the pack is const and outlives this call.
  std::vector<const PackSample*> samples;
  for (const PackFolder& folder : pack.folders)
    for (const PackSample& sample : folder.samples) samples.push_back(&sample);
  if (pack.noise) samples.push_back(&*pack.noise);
  for (const PackSample* sample : samples)
    if (same(sample->path)) {
      error = output + ": refused: it is the same file as the clickpack's sample " + sample->path;
      return false;
    }
  return true;
}

}  // namespace

std::string describeClickTrack(const ClickTrackSummary& s) {
  std::string text = "placed " + kindCounts(s.placed[0], "click") + " and " + kindCounts(s.placed[1], "release") +
                     "; " + lengthText(s.frames, s.sampleRate) + " of " + std::to_string(s.sampleRate) + " Hz " +
                     (s.encoding == TrackEncoding::Float32 ? "float" : "16-bit") + (s.flac ? " FLAC" : " WAV") +
                     (s.noise ? " with noise" : "");
  // A gain of 1 means the limiter never stepped in. A lowest gain of 0.5 is printed as -6.0 dB.
  if (s.lowestGain < 1) text += "; limiter down to " + number(20 * std::log10(s.lowestGain), "%.1f") + " dB at most";
  for (const std::string& note : s.notes) text += "; " + note;
  return text;
}

// Gives an empty string when nothing was dropped. The frames are the lowest and highest dropped,
// and inputs between them may have been placed.
std::string describeDroppedActions(const ClickTrackSummary& s) {
  if (s.dropped == 0) return "";
  const std::string frames =
      s.dropped == 1 ? "frame " + std::to_string(s.droppedFrames[0])
                     : "frames " + std::to_string(s.droppedFrames[0]) + " to " + std::to_string(s.droppedFrames[1]);
  return "dropped " + std::to_string(s.dropped) +
         (s.dropped == 1 ? " input whose sound would end" : " inputs whose sounds would end") +
         " before the track starts (" + frames + ")";
}

// Returns false with the reason in error. The order matters: whatever can be refused from the
// options, the pack or the plan is refused before an output is opened.
bool renderClickTrack(const std::vector<ClickAction>& actions, double frameRate, const std::string& packPath,
                      const std::string& outPath, const ClickTrackOptions& options, ClickTrackSummary& summary,
                      std::string& error) {
  // planClickTrack only adds to the counts, so a summary used for an earlier render has to start
  // again from zero.
  summary = ClickTrackSummary{};
  if (!optionsAreValid(actions, frameRate, outPath, options, error)) return false;
  ClickPack pack;
  if (!loadClickPack(packPath, {options.sampleRate, options.pitchVariation, 9}, pack, error)) return false;
  // Sets error as well as answering, so it is asked only where a true result ends the render at
  // once.
  const auto stopped = [&] {
    if (!options.stop || !options.stop()) return false;
    error = outPath + ": stopped before the end: nothing written";
    return true;
  };
  if (stopped()) return false;
  // Needs the loaded pack, whose sample paths are among those compared.
  if (!outputIsNoInput(outPath, pack, options.readFiles, error)) return false;
  if (!options.waveformPath.empty() && !outputIsNoInput(options.waveformPath, pack, options.readFiles, error))
    return false;

  TrackMix mix;
  std::vector<WaveformMark> marks;
  const int64_t lastOnset = planClickTrack(actions, frameRate, pack, options, mix, marks, summary);
  // With a noise volume of 0 the mix gets no noise at all, and the summary does not mention any.
  // The pointer leads into pack, which lives until the function returns.
  if (pack.noise && options.noiseVolume > 0) {
    mix.noise = &pack.noise->pitches.front();
    mix.noiseVolume = static_cast<float>(options.noiseVolume);
  }
  // The marks tell whether anything was placed. lastOnset cannot, because a sound cut at the start
  // has a negative onset too. As actions is not empty, no marks means that all were dropped and
  // droppedFrames is filled.
  if (marks.empty()) {
    const std::string frames = "(frames " + std::to_string(summary.droppedFrames[0]) + " to " +
                               std::to_string(summary.droppedFrames[1]) + "): there is nothing to render";
    error = options.offsetMs == 0 ? "the replay's inputs are all before the track's start at frame 0 " + frames
                                  : "the replay's inputs all sound before the track's start with the offset of " +
                                        number(options.offsetMs, "%g") + " ms " + frames;
    return false;
  }
  // lastOnset is passed beside the mix because a silent release has an onset but no placement.
  const int64_t end = trackEndFrame(mix, lastOnset);
  summary.frames = end;
  summary.sampleRate = options.sampleRate;
  summary.encoding = options.encoding;
  summary.flac = isFlacPath(outPath);
  summary.noise = mix.noise != nullptr;
  // Assigns the whole list, so it has to come before the note about cut sounds is appended.
  summary.notes = pack.notes;
  if (summary.cut > 0)
    summary.notes.push_back(std::to_string(summary.cut) + (summary.cut == 1
                                                               ? " sound starts before the track and is cut short"
                                                               : " sounds start before the track and are cut short"));
  // Checked before the waveform is made and the files are opened, so one absurd frame number does
  // not cost a huge render. The actions may be unsorted, which is why the message searches for the
  // highest frame. A track of exactly maxSeconds passes.
  if (static_cast<double>(end) / options.sampleRate > options.maxSeconds) {
    error = "the track would be " + lengthText(end, options.sampleRate) + " long (the last input at frame " +
            std::to_string(
                std::max_element(actions.begin(), actions.end(), [](auto& a, auto& b) { return a.frame < b.frame; })
                    ->frame) +
            " at " + number(frameRate, "%g") + " fps); more than " + number(options.maxSeconds / 3600, "%g") +
            " hours is refused as a broken replay";
    return false;
  }

  Waveform waveform;
  const bool drawWaveform = !options.waveformPath.empty();
  if (drawWaveform) waveform = makeWaveform(end, options.sampleRate);
  TrackFile track;
  if (!openTrackFile(outPath, options.sampleRate, options.encoding, end, track, error, options.processRunning))
    return false;
  OsReplacement* picture = nullptr;  // the waveform's replace, begun with the track's
  OsReplaceFailure failure;
  if (drawWaveform) {
    // Begun before the mixing, so a picture that cannot be written fails now and not after the
    // whole track is rendered. The track is already open at this point and has to be abandoned.
    picture = osBeginReplace(options.waveformPath.c_str(), osTrackStyle, failure, options.processRunning);
    if (!picture) {
      error = options.waveformPath + ": cannot write: " + failure.reason;
      abandonTrackFile(track);
      return false;
    }
  }
  // For failures once both outputs are begun. It leaves error alone, so the message must be set
  // before the call.
  const auto giveUp = [&] {
    abandonTrackFile(track);
    osAbandonReplace(picture);
    return false;
  };
  PeakLimiter limiter = makePeakLimiter(options.sampleRate);
  // Two floats per frame, with room after the block for the frames the limiter looks ahead at.
  std::vector<float> block(2 * (blockFrames + limiter.lookahead));
  for (int64_t start = 0; start < end; start += static_cast<int64_t>(blockFrames)) {
    // The last block may be shorter: 100000 frames are rendered as 65536 and then 34464.
    const size_t count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(blockFrames), end - start));
    // The frames past count are mixed only for the limiter to see coming peaks. They are mixed
    // afresh as the start of the next block, and only count frames are written.
    mixBlock(mix, start, count + limiter.lookahead, block.data());
    // The limiter is kept across blocks, so they have to be processed in order and each exactly
    // once.
    limitBlock(limiter, block.data(), count);
    if (drawWaveform) addToWaveform(waveform, block.data(), count);
    // stopped is asked only after a successful write, so it cannot replace the message of a failed
    // one.
    if (!writeTrackFrames(track, block.data(), count, error) || stopped()) return giveUp();
    if (options.progress)
      options.progress(static_cast<double>(start + static_cast<int64_t>(count)) / static_cast<double>(end));
  }
  summary.lowestGain = limiter.lowestGain;
  if (!closeTrackFile(track, error)) return giveUp();

  if (drawWaveform) {
    // Moves the marks away, so nothing after this may read them.
    waveform.marks = std::move(marks);
    const std::vector<uint8_t> png = waveformPng(waveform);
    if (png.empty()) {
      error = options.waveformPath + ": out of memory for the picture";
      return giveUp();
    }
    if (!osWriteReplacement(picture, png.data(), png.size(), failure) || !osCloseReplacement(picture, failure)) {
      error = options.waveformPath + ": cannot write: " + failure.reason;
      return giveUp();
    }
  }
  // The last chance to stop. From here on the outputs are put in place.
  if (stopped()) return giveUp();
  // The track goes first, and the picture is finished only once the track is in place. A failure
  // here abandons the picture, so no new picture appears without its track.
  if (!placeTrackFile(track, error)) {
    osAbandonReplace(picture);
    return false;
  }
  if (picture && !osFinishReplace(picture, failure)) {
    error = options.waveformPath + ": cannot write: " + failure.reason;
    return false;
  }
  return true;
}
