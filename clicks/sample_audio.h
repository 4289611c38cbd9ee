#pragma once
// Reading one sample file through libsndfile and bringing it to the track's form: stereo,
// interleaved floats at the output rate, resampled by libsoxr. Errors are returned as a message
// that names the file.
#include <string>
#include <vector>

// Stereo frames, interleaved left/right, at the track's rate.
using StereoSound = std::vector<float>;

struct DecodedAudio {
  std::vector<float> samples;  // interleaved, `channels` per frame, full scale +-1
  int channels = 0;
  int sampleRate = 0;
};

// Reads the whole file. An unreadable or empty file fails with a message naming the file and the
// formats this build of libsndfile reads.
bool readAudioFile(const std::string& path, DecodedAudio& audio, std::string& error);

// The audio as stereo at `outputRate`, played `pitch` times faster (1 = as recorded; 1.05 is a
// little higher and shorter). One channel goes to both sides; of more than two, the even ones are
// averaged to the left and the odd ones to the right.
bool toStereoSound(const DecodedAudio& audio, int outputRate, double pitch, StereoSound& sound, std::string& error);

// The file extensions that this build reads, "wav, aiff, flac, ogg, mp3, ...", for messages.
std::string readableAudioFormats();
