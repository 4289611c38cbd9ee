#pragma once
// The game's audio library as the bot sees it: the module, the decorated names of the two
// channel functions the bot calls or hooks, and their type.
#include "platform/calling.h"

constexpr const char* fmodModule = "fmod.dll";
// FMOD_RESULT FMOD::ChannelControl::setPitch(float) / setVolume(float): member functions in
// standard-call form, the channel and the float both on the stack; the result is an FMOD_RESULT.
constexpr const char* fmodSetPitchExport = "?setPitch@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@M@Z";
constexpr const char* fmodSetVolumeExport = "?setVolume@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@M@Z";
using ChannelFloatFn = int(DAVA_STDCALL*)(void* channel, float value);
