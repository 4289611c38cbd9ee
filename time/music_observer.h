#pragma once
// Which of the sounds the game plays is the level's music, and where in its file it plays, from
// the game's calls into its audio library (time/music_hooks.h hands them over once each call has
// succeeded). The music is a stream made from a file: createStream, or createSound with the
// stream flag; sounds made without streaming are effects and never the music. Its channel starts
// when playSound plays it unpaused, or at the setPaused(false) that follows a paused playSound;
// a position set before the start is where it starts. While a render is armed or running, each
// start and move goes to the render (render/level_song.h) with one console line, and so does the
// reason when the music cannot be known (a stream that is not a file, a position in a unit that
// cannot be turned into seconds).
#include <string>
#include <vector>

struct StreamSound {
  void* sound = nullptr;  // FMOD's Sound*, never dereferenced
  std::string path;       // the file, UTF-8; empty when it is not one
  std::string notAFile;   // why the stream cannot be used (from memory, ...); empty for a file
  int sampleRate = 0;     // read from the file at its first position in samples; 0 until then
};

struct MusicObserverState {
  std::vector<StreamSound> streams;  // the streams created, the latest last; a few at most
  // The channel that plays the latest stream played; none at load.
  void* channel = nullptr;
  StreamSound music;         // the stream it plays
  bool started = false;      // playing (not still paused since playSound)
  double fromSeconds = 0.0;  // where it starts, set while it is paused
  // Why no start or move seen can be trusted (a function of the library that is not followed,
  // such as the setPaused that may start the music unseen); empty when every one is followed.
  std::string unfollowable;
};

extern MusicObserverState musicObserver;

// createStream (`streamCall`) or createSound made `sound` of `nameOrData` with `mode`.
void observeSoundCreated(void* sound, const char* nameOrData, unsigned mode, bool streamCall);
void observeSoundPlayed(void* sound, void* channel, bool paused);
void observeChannelPaused(void* channel, bool paused);
void observeChannelPosition(void* channel, unsigned position, unsigned unit);
void observeChannelStopped(void* channel);
// A render has just been armed: when the music cannot be followed at all, it learns why.
void observeRenderArmed();
