// fmod.dll of the stand-in game: channels with a volume the game sets and a pitch, the rate at
// which a channel plays. ChannelControl::setVolume and setPitch are member functions in
// standard-call form: the channel and the float both on the stack, the callee pops them.
#include <new>

#include "platform/calling.h"
#include "standin/audio/audio_api.h"

struct AudioChannel {
  float volume = 1.0f;  // 0 silent to 1 full
  float pitch = 1.0f;   // playback-rate multiplier: 2 plays twice as fast
};

enum FmodResult : int { fmodOk = 0, fmodErrInvalidParam = 31 };

extern "C" {

int DAVA_STDCALL channelSetVolume(AudioChannel* channel, float volume) {
  if (!channel) return fmodErrInvalidParam;
  channel->volume = volume;
  return fmodOk;
}

int DAVA_STDCALL channelSetPitch(AudioChannel* channel, float pitch) {
  if (!channel) return fmodErrInvalidParam;
  channel->pitch = pitch;
  return fmodOk;
}

}  // extern "C"

// Channels live as long as the process, as the game's music and effect channels do.
AudioChannel* audioCreateChannel() { return new (std::nothrow) AudioChannel; }
float audioChannelPitch(const AudioChannel* channel) { return channel ? channel->pitch : 0.0f; }
