/*
 * Remembers the volume last asked for on a channel in renderMute.asked and drives the real
 * setVolume from that list. volumeForGame and channelPlayed record a volume and give 0 in its
 * place while muted. followRenderMute compares the render's phase with the muted flag and, on a
 * change, pushes 0 or the kept volumes to the whole list.
 */
#include "time/render_mute.h"

#include <algorithm>

#include "host/console_line.h"
#include "render/render_session.h"
#include "time/audio_speed.h"

RenderMuteState renderMute;

namespace {

// More channels than the game plays at once: the oldest ones are long over.
constexpr size_t keptChannels = 256;

bool renderWantsSilence() {
  const RenderPhase phase = render.phase;
  return phase == RenderPhase::Armed || phase == RenderPhase::Running;
}

// The channel's entry, moved last; a new one (at `volume`) when it has none.
AskedVolume& entryOf(void* channel, float volume) {
  auto& asked = renderMute.asked;
  auto found =
      std::find_if(asked.begin(), asked.end(), [channel](const AskedVolume& a) { return a.channel == channel; });
  if (found != asked.end()) {
    std::rotate(found, found + 1, asked.end());
    return asked.back();
  }
  // Entries are in order of last use, so a 257th channel pushes out the one untouched for longest.
  if (asked.size() == keptChannels) asked.erase(asked.begin());
  asked.push_back({channel, volume});
  return asked.back();
}

void setEveryChannel(bool silent) {
  const ChannelFloatFn setVolume = audioSpeed.realSetVolume;
  if (!setVolume) return;
  for (const AskedVolume& channel : renderMute.asked) setVolume(channel.channel, silent ? 0.0f : channel.volume);
}

}  // namespace

float volumeForGame(void* channel, float asked) {
  // entryOf uses its volume argument for a new entry alone, so an existing one is updated here.
  entryOf(channel, asked).volume = asked;
  return renderMute.muted ? 0.0f : asked;
}

void channelPlayed(void* channel) {
  entryOf(channel, 1.0f).volume = 1.0f;
  if (renderMute.muted && audioSpeed.realSetVolume) audioSpeed.realSetVolume(channel, 0.0f);
}

void channelStopped(void* channel) {
  auto& asked = renderMute.asked;
  asked.erase(
      std::remove_if(asked.begin(), asked.end(), [channel](const AskedVolume& a) { return a.channel == channel; }),
      asked.end());
}

bool followRenderMute() {
  const bool silence = renderWantsSilence();
  if (silence == renderMute.muted) return false;
  // Set even when setVolume is not hooked, so the message below comes once a render, not at every
  // call.
  renderMute.muted = silence;
  if (silence && !audioSpeed.realSetVolume)
    consoleLine("Render: the game's audio cannot be muted: the audio library's setVolume is not hooked");
  setEveryChannel(silence);
  return silence;
}
