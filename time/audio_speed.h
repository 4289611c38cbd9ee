#pragma once
// The audio speed: while switched on, the game's FMOD channels play at the applied speed.
#include "host/calling.h"

// FMOD::ChannelControl::setVolume / setPitch: member functions in standard-call form, the
// channel and the float both on the stack; the result is an FMOD_RESULT.
using ChannelFloatFn = int(DAVA_STDCALL*)(void* channel, float value);

void installAudioHook();
int DAVA_STDCALL pitchingSetVolume(void* channel, float volume);
void applyAudioSpeed(float appliedSpeed);
void switchAudioSpeed(float appliedSpeed);
