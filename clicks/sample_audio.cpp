#include "clicks/sample_audio.h"

#include <sndfile.h>
#include <soxr.h>

#include <cctype>
#include <cmath>
#include <cstdint>

#include "clicks/channel_downmix.h"
#include "clicks/mpeg_audio.h"
#include "clicks/sound_file.h"

namespace {

// Samples are short sounds and a noise loop; anything longer than this is a mistake, and would
// only eat the memory of the process that renders (possibly the game).
constexpr int64_t maxSampleValues = int64_t{1} << 26;  // 64 Mi floats: 11 minutes of 48 kHz stereo

std::vector<float> stereoOf(const DecodedAudio& audio) {
  const size_t channels = static_cast<size_t>(audio.channels), frames = audio.samples.size() / channels;
  const std::vector<StereoGains> gains = downmixGains(
      audio.channelLayout.size() == channels ? audio.channelLayout : defaultChannelLayout(audio.channels, false));
  std::vector<float> stereo(frames * 2);
  for (size_t frame = 0; frame < frames; ++frame) {
    const float* in = &audio.samples[frame * channels];
    float left = 0, right = 0;
    for (size_t c = 0; c < channels; ++c) {
      left += in[c] * gains[c].left;
      right += in[c] * gains[c].right;
    }
    stereo[2 * frame] = left;
    stereo[2 * frame + 1] = right;
  }
  return stereo;
}

bool endsWithMp3(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".mp3";
}

// The file's channel positions: its own map where it has one, else its format's order.
std::vector<int> channelLayoutOf(SNDFILE* file, const SF_INFO& info) {
  std::vector<int> layout(static_cast<size_t>(info.channels));
  if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, layout.data(), static_cast<int>(layout.size() * sizeof(int))) ==
      SF_TRUE)
    return layout;
  return defaultChannelLayout(info.channels, (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG);
}

// Reads what libsndfile opened, in pieces until the file ends: the frame count in a header is a
// claim.
bool readSound(SoundFile& sound, const SF_INFO& info, DecodedAudio& audio, std::string& reason) {
  if (info.channels <= 0 || info.samplerate <= 0) {
    reason = "no channels or no sample rate";
    return false;
  }
  if (info.frames > maxSampleValues / info.channels) {
    reason = "too long for a sample (" + std::to_string(info.frames / info.samplerate) + " s)";
    return false;
  }
  audio.channels = info.channels;
  audio.sampleRate = info.samplerate;
  audio.channelLayout = channelLayoutOf(sound.sound, info);
  audio.samples.clear();
  const sf_count_t chunkFrames = 1 << 14;
  std::vector<float> chunk(static_cast<size_t>(chunkFrames) * static_cast<size_t>(info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_float(sound.sound, chunk.data(), chunkFrames);
    if (got <= 0) break;
    audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    if (static_cast<int64_t>(audio.samples.size()) > maxSampleValues) {
      reason = "too long for a sample";
      return false;
    }
  }
  if (sf_error(sound.sound) != SF_ERR_NO_ERROR) {
    reason = std::string("corrupt sample: ") + sf_strerror(sound.sound);
    return false;
  }
  return true;
}

// Decodes the open file into `audio`. `unreadable`: libsndfile took the file for no format it
// reads, or for a damaged file of one.
bool decodeFile(SoundFile& sound, const std::string& path, DecodedAudio& audio, std::string& reason, bool& unreadable) {
  unreadable = false;
  if (looksLikeMpegAudio(sound.file)) return decodeMpegAudio(sound.file, maxSampleValues, audio, reason);
  SF_INFO info{};
  if (openSound(sound, SFM_READ, info, reason)) return readSound(sound, info, audio, reason);
  unreadable = true;
  if (sf_error(nullptr) != SF_ERR_UNRECOGNISED_FORMAT) return false;
  // MPEG streams may start with junk before the first frame, which the decoder skips.
  std::string mpegReason;
  if (endsWithMp3(path) && decodeMpegAudio(sound.file, maxSampleValues, audio, mpegReason)) return true;
  reason = "its contents are in no audio format this build reads";
  return false;
}

}  // namespace

std::string readableAudioFormats() {
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  std::string list;
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || !info.extension) continue;
    // libsndfile names the Ogg container and MPEG audio by extensions that few files use.
    std::string extension = info.extension;
    if (extension == "oga") extension = "ogg";
    if (extension == "m1a") extension = "mp3";
    if (list.find(extension + ",") != std::string::npos) continue;
    list += extension + ", ";
  }
  return list.empty() ? "none" : list.substr(0, list.size() - 2);
}

bool readAudioFile(const std::string& path, DecodedAudio& audio, std::string& error) {
  SoundFile sound;
  std::string reason;
  bool unreadable = false;
  bool read = openFileForSound(path, false, sound, reason) && decodeFile(sound, path, audio, reason, unreadable);
  std::string closing;
  closeSoundFile(sound, closing);
  if (read && audio.samples.empty()) {
    read = false;
    reason = "the sample holds no audio";
  }
  for (size_t i = 0; read && i < audio.samples.size(); ++i)
    if (!std::isfinite(audio.samples[i])) {
      read = false;
      reason = "corrupt sample: values that are not numbers";
    }
  if (!read) {
    error = path + ": not a readable sample (" + reason + ")";
    if (unreadable) error += "; this build reads " + readableAudioFormats();
  }
  return read;
}

bool toStereoSound(const DecodedAudio& audio, int outputRate, double pitch, StereoSound& sound, std::string& error) {
  std::vector<float> stereo = stereoOf(audio);
  const double inputRate = audio.sampleRate * pitch;
  if (inputRate == outputRate) {
    sound = std::move(stereo);
    return true;
  }
  const size_t inFrames = stereo.size() / 2;
  const size_t outCapacity =
      static_cast<size_t>(std::ceil(static_cast<double>(inFrames) * outputRate / inputRate)) + 16;
  sound.assign(outCapacity * 2, 0.0f);
  size_t inDone = 0, outDone = 0;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // One thread: the renderer may run inside the game, and it keeps to one core.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  const soxr_error_t failed = soxr_oneshot(inputRate, outputRate, 2, stereo.data(), inFrames, &inDone, sound.data(),
                                           outCapacity, &outDone, &io, &quality, &runtime);
  if (failed) {
    error = std::string("cannot resample: ") + failed;
    return false;
  }
  sound.resize(outDone * 2);
  if (sound.empty()) {
    error = "the sample is too short to resample";
    return false;
  }
  return true;
}
