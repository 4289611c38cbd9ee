#pragma once
// The hooks on the audio library's functions that make, play and place sounds. Each hands the
// game's call on unchanged (the same arguments, the same result) and, when it succeeded, tells
// the music observer (time/music_observer.h) and the render's muting (time/render_mute.h).
#include <string>

#include "host/audio_exports.h"

struct MusicHooksState {
  bool installed = false;  // installMusicHooks has run; false at load
  // Trampolines to the audio library's functions; none until hooked.
  CreateSoundFn realCreateSound = nullptr;
  CreateSoundFn realCreateStream = nullptr;
  PlaySoundFn realPlaySound = nullptr;
  SetPositionFn realSetPosition = nullptr;
  SetPausedFn realSetPaused = nullptr;
  ChannelFn realStop = nullptr;
  std::string missing;  // the functions that could not be hooked, named; empty when all were
};

extern MusicHooksState musicHooks;

// Looks the functions up in the loaded fmod.dll (never loading it) and creates their disabled
// hooks. Runs once; names on the console each function it could not hook, and without fmod.dll
// says that no music can be known.
void installMusicHooks();

// At every drawn frame: mutes the game for a render armed since the last, and gives its volumes
// back after one; a new render learns at once when the music cannot be known at all.
void followRenderAudio();

int DAVA_STDCALL observingCreateSound(void* system, const char* nameOrData, unsigned mode, void* exinfo, void** sound);
int DAVA_STDCALL observingCreateStream(void* system, const char* nameOrData, unsigned mode, void* exinfo, void** sound);
int DAVA_STDCALL observingPlaySound(void* system, void* sound, void* group, bool paused, void** channel);
int DAVA_STDCALL observingSetPosition(void* channel, unsigned position, unsigned unit);
int DAVA_STDCALL observingSetPaused(void* channel, bool paused);
int DAVA_STDCALL observingStop(void* channel);
