#pragma once
// The audio speed: while switched on, the game's FMOD channels play at the applied speed.
#include <atomic>

#include "host/audio_exports.h"
#include "platform/calling.h"

struct AudioSpeedState {
  bool audioSpeedEnabled = false;          // the "Speedhack Audio" switch; false at load
  bool audioHookInstalled = false;         // installAudioHook has run; false at load
  ChannelFloatFn fmodSetPitch = nullptr;   // ChannelControl::setPitch of fmod.dll; none at load
  ChannelFloatFn realSetVolume = nullptr;  // trampoline of ChannelControl::setVolume; none at load
  std::atomic<void*> lastChannel{
      nullptr};  // the channel whose volume was set last (FMOD's; never dereferenced); none at load
  std::atomic<float> audioPitch{0.0f};  // the pitch every channel gets; 1.0 once the hook is installed; 0 at load
};

extern AudioSpeedState audioSpeed;

// Looks the two FMOD functions up in the loaded fmod.dll (never loading it) and creates the
// disabled hook on setVolume. Runs once; without fmod.dll or its exports it stays inert, and
// with fmod.dll loaded a function it lacks or a hook that cannot be made is named on the console.
void installAudioHook();
// The hook on setVolume: the pitch first while it is not 1, then the volume (0 while a render
// runs: time/render_mute.h).
int DAVA_STDCALL pitchingSetVolume(void* channel, float volume);
void applyAudioSpeed(float appliedSpeed);
void switchAudioSpeed(float appliedSpeed);
