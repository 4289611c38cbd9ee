#pragma once
// Bringing a sample of any channel layout to the track's stereo by the usual downmix (ITU-R
// BS.775): front left and right as they are, the centre at -3 dB into both sides, each surround at
// -3 dB into its own side, the low-frequency channel left out. The sum is not scaled down: the
// track's limiter catches what goes over.
#include <vector>

struct StereoGains {
  float left, right;  // of one channel, into each side of the track
};

// The positions (libsndfile's SF_CHANNEL_MAP_ values) of a file's channels when it names none:
// the order its format defines for that many, WAV's and FLAC's (front left, front right, centre,
// LFE, back left, back right, side left, side right) or, for Ogg Vorbis and Opus, Vorbis's (front
// left, centre, front right, ...). Past 8 channels no order is defined: every one is unknown.
std::vector<int> defaultChannelLayout(int channels, bool vorbisOrder);

// The gains of each channel of `layout` (SF_CHANNEL_MAP_ values). One channel plays in full on
// both sides. A channel of unknown position counts as a centre; when no position at all is known,
// every channel has an equal share of both sides.
std::vector<StereoGains> downmixGains(const std::vector<int>& layout);
