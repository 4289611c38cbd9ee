#pragma once
// Reading one sample file and bringing it to the track's form: stereo, interleaved floats at the
// output rate, resampled by libsoxr. MPEG audio is decoded by libmpg123, everything else by
// libsndfile. Errors are returned as a message that names the file.
#include <string>
#include <vector>

// Stereo frames, interleaved left/right, at the track's rate.
using StereoSound = std::vector<float>;

struct DecodedAudio {
  std::vector<float> samples;  // interleaved, `channels` per frame, full scale +-1
  int channels = 0;
  int sampleRate = 0;
  std::vector<int> channelLayout;  // a position (libsndfile's SF_CHANNEL_MAP_) per channel
};

// Reads the whole file. A file that cannot be opened, is not audio of a format this build reads,
// or holds none fails with a message naming the file and why (and, for a file of another format,
// the formats this build reads).
bool readAudioFile(const std::string& path, DecodedAudio& audio, std::string& error);

// The audio as stereo at `outputRate`, played `pitch` times faster (1 = as recorded; 1.05 is a
// little higher and shorter), downmixed by its channel layout (clicks/channel_downmix.h).
bool toStereoSound(const DecodedAudio& audio, int outputRate, double pitch, StereoSound& sound, std::string& error);

// The file extensions that this build reads, "wav, aiff, flac, ogg, mp3, ...", for messages.
std::string readableAudioFormats();
