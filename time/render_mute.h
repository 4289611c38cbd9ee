#pragma once
// The game's own audio is silent while a render is armed or running (its sounds would only slow
// the level and are not in the video) and sounds again after: every channel's volume the game
// asked for is kept, the channels play at volume 0 meanwhile, and each gets its volume back.
#include <vector>

struct AskedVolume {
  void* channel;  // FMOD's Channel*, never dereferenced
  float volume;   // the game's latest setVolume, or 1 (FMOD's own) for a channel only played
};

struct RenderMuteState {
  bool muted = false;              // the channels are held at 0; false at load
  std::vector<AskedVolume> asked;  // the channels the game played or set, the latest last
};

extern RenderMuteState renderMute;

// The volume to give the channel for the game's setVolume(channel, asked): asked, or 0 while
// muted. Keeps asked either way.
float volumeForGame(void* channel, float asked);
// The game played a new channel (at FMOD's volume 1), which is muted at once while a render runs.
void channelPlayed(void* channel);
// The game stopped a channel: its handle may soon be another's.
void channelStopped(void* channel);
// Mutes when a render has been armed and gives the volumes back when it has ended; true when it
// has just muted for a new render. Run at every drawn frame and before the game plays a sound.
bool followRenderMute();
