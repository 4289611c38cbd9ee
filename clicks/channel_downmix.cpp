/*
 * Turns a channel count or a list of speaker positions into left and right gains for mixing down
 * to stereo. defaultChannelLayout supplies positions for a file that names none, and its result
 * can go straight into downmixGains, which looks them up through gainsOf. The result has one entry
 * per channel, in channel order, and nothing is kept between calls but two constant tables.
 */
#include "clicks/channel_downmix.h"

#include <sndfile.h>

#include <algorithm>

namespace {

// The square root of one half, which halves the power. Applied twice it gives the 0.5 of the back
// centre.
constexpr float minus3dB = 0.70710678f;

StereoGains gainsOf(int position) {
  switch (position) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: return {1, 0};
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: return {0, 1};
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT: return {minus3dB, 0};
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT: return {0, minus3dB};
    // A back centre is a surround on both sides: -3 dB into each surround, -3 dB again from there.
    case SF_CHANNEL_MAP_REAR_CENTER:
    case SF_CHANNEL_MAP_TOP_REAR_CENTER: return {0.5f, 0.5f};
    case SF_CHANNEL_MAP_LFE: return {0, 0};
    // Ambisonic B-format: only W, the omnidirectional part, plays; X, Y and Z are its directions.
    case SF_CHANNEL_MAP_AMBISONIC_B_X:
    case SF_CHANNEL_MAP_AMBISONIC_B_Y:
    case SF_CHANNEL_MAP_AMBISONIC_B_Z: return {0, 0};
    default: return {minus3dB, minus3dB};  // mono, centres, W, and positions not known
  }
}

}  // namespace

std::vector<int> defaultChannelLayout(int channels, bool vorbisOrder) {
  constexpr int L = SF_CHANNEL_MAP_FRONT_LEFT, R = SF_CHANNEL_MAP_FRONT_RIGHT, C = SF_CHANNEL_MAP_FRONT_CENTER,
                LFE = SF_CHANNEL_MAP_LFE, BL = SF_CHANNEL_MAP_REAR_LEFT, BR = SF_CHANNEL_MAP_REAR_RIGHT,
                BC = SF_CHANNEL_MAP_REAR_CENTER, SL = SF_CHANNEL_MAP_SIDE_LEFT, SR = SF_CHANNEL_MAP_SIDE_RIGHT;
  // Row n is for n + 1 channels, and an entry's place in its row is the channel's place in the
  // file, so reordering a row would send sound to the wrong side.
  static const std::vector<int> wavOrder[] = {{SF_CHANNEL_MAP_MONO},
                                              {L, R},
                                              {L, R, C},
                                              {L, R, BL, BR},
                                              {L, R, C, BL, BR},
                                              {L, R, C, LFE, BL, BR},
                                              {L, R, C, LFE, BC, SL, SR},
                                              {L, R, C, LFE, BL, BR, SL, SR}};
  // With 6 channels the centre is second and the LFE last here, but third and fourth in wavOrder.
  static const std::vector<int> vorbis[] = {{SF_CHANNEL_MAP_MONO},
                                            {L, R},
                                            {L, C, R},
                                            {L, R, BL, BR},
                                            {L, C, R, BL, BR},
                                            {L, C, R, BL, BR, LFE},
                                            {L, C, R, SL, SR, BC, LFE},
                                            {L, C, R, SL, SR, BL, BR, LFE}};
  if (channels < 1) return {};
  // The tables stop at 8 rows. For 10 channels, downmixGains turns these unknown positions into
  // 0.1 per side each.
  if (channels > 8) return std::vector<int>(static_cast<size_t>(channels), SF_CHANNEL_MAP_INVALID);
  return (vorbisOrder ? vorbis : wavOrder)[channels - 1];
}

std::vector<StereoGains> downmixGains(const std::vector<int>& layout) {
  // Has to come before the lookup, since gainsOf would play a mono file at -3 dB.
  if (layout.size() == 1) return {{1, 1}};
  // One known position is enough to send the whole layout through gainsOf. An empty layout gives
  // no gains, and the division below is not reached.
  const bool anyKnown =
      std::any_of(layout.begin(), layout.end(), [](int position) { return position != SF_CHANNEL_MAP_INVALID; });
  std::vector<StereoGains> gains;
  gains.reserve(layout.size());
  for (int position : layout) {
    if (anyKnown)
      gains.push_back(gainsOf(position));
    else
      gains.push_back({1.0f / static_cast<float>(layout.size()), 1.0f / static_cast<float>(layout.size())});
  }
  return gains;
}
