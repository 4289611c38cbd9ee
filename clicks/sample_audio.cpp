#include "clicks/sample_audio.h"

#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Samples are short sounds and a noise loop; anything longer than this is a mistake, and would
// only eat the memory of the process that renders (possibly the game).
constexpr int64_t maxSampleValues = int64_t{1} << 26;  // 64 Mi floats: 11 minutes of 48 kHz stereo

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

std::vector<float> stereoOf(const DecodedAudio& audio) {
  const size_t frames = audio.samples.size() / static_cast<size_t>(audio.channels);
  std::vector<float> stereo(frames * 2);
  const int channels = audio.channels;
  const int leftCount = (channels + 1) / 2, rightCount = channels / 2;
  for (size_t frame = 0; frame < frames; ++frame) {
    const float* in = &audio.samples[frame * static_cast<size_t>(channels)];
    if (channels == 1) {
      stereo[2 * frame] = stereo[2 * frame + 1] = in[0];
      continue;
    }
    float left = 0, right = 0;
    for (int c = 0; c < channels; c += 2) left += in[c];
    for (int c = 1; c < channels; c += 2) right += in[c];
    stereo[2 * frame] = left / static_cast<float>(leftCount);
    stereo[2 * frame + 1] = right / static_cast<float>(rightCount);
  }
  return stereo;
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
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) {
    error = path + ": not a readable sample (" + sf_strerror(nullptr) + "); this build reads " + readableAudioFormats();
    return false;
  }
  if (info.channels <= 0 || info.samplerate <= 0) {
    error = path + ": not a readable sample (no channels or no sample rate)";
    return false;
  }
  if (info.frames > maxSampleValues / info.channels) {
    error = path + ": too long for a sample (" + std::to_string(info.frames / info.samplerate) + " s)";
    return false;
  }
  // The frame count in a header is a claim: read in pieces until the file ends.
  audio.channels = info.channels;
  audio.sampleRate = info.samplerate;
  audio.samples.clear();
  const sf_count_t chunkFrames = 1 << 14;
  std::vector<float> chunk(static_cast<size_t>(chunkFrames) * static_cast<size_t>(info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), chunk.data(), chunkFrames);
    if (got <= 0) break;
    audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    if (static_cast<int64_t>(audio.samples.size()) > maxSampleValues) {
      error = path + ": too long for a sample";
      return false;
    }
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    error = path + ": corrupt sample (" + sf_strerror(file.get()) + ")";
    return false;
  }
  if (audio.samples.empty()) {
    error = path + ": the sample holds no audio";
    return false;
  }
  for (float& value : audio.samples)
    if (!std::isfinite(value)) {
      error = path + ": corrupt sample (values that are not numbers)";
      return false;
    }
  return true;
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
