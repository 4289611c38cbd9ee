#pragma once
// The game's audio library as the bot sees it: the module, the decorated names of the functions
// the bot calls or hooks, and their types. Every one is a member function in standard-call form:
// the receiver (system, sound or channel) is the first stack argument and the callee pops the
// arguments; the result is an FMOD_RESULT, 0 for success.
#include "platform/calling.h"

constexpr const char* fmodModule = "fmod.dll";
// FMOD_RESULT FMOD::ChannelControl::setPitch(float) / setVolume(float).
constexpr const char* fmodSetPitchExport = "?setPitch@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@M@Z";
constexpr const char* fmodSetVolumeExport = "?setVolume@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@M@Z";
using ChannelFloatFn = int(DAVA_STDCALL*)(void* channel, float value);

// FMOD_RESULT FMOD::System::createSound / createStream(const char* name_or_data, FMOD_MODE mode,
// FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound).
constexpr const char* fmodCreateSoundExport =
    "?createSound@System@FMOD@@QAG?AW4FMOD_RESULT@@PBDIPAUFMOD_CREATESOUNDEXINFO@@PAPAVSound@2@@Z";
constexpr const char* fmodCreateStreamExport =
    "?createStream@System@FMOD@@QAG?AW4FMOD_RESULT@@PBDIPAUFMOD_CREATESOUNDEXINFO@@PAPAVSound@2@@Z";
using CreateSoundFn = int(DAVA_STDCALL*)(void* system, const char* nameOrData, unsigned mode, void* exinfo,
                                         void** sound);
// FMOD_RESULT FMOD::System::playSound(Sound* sound, ChannelGroup* group, bool paused, Channel** channel).
constexpr const char* fmodPlaySoundExport =
    "?playSound@System@FMOD@@QAG?AW4FMOD_RESULT@@PAVSound@2@PAVChannelGroup@2@_NPAPAVChannel@2@@Z";
using PlaySoundFn = int(DAVA_STDCALL*)(void* system, void* sound, void* group, bool paused, void** channel);
// FMOD_RESULT FMOD::Channel::setPosition(unsigned int position, FMOD_TIMEUNIT unit).
constexpr const char* fmodSetPositionExport = "?setPosition@Channel@FMOD@@QAG?AW4FMOD_RESULT@@II@Z";
using SetPositionFn = int(DAVA_STDCALL*)(void* channel, unsigned position, unsigned unit);
// FMOD_RESULT FMOD::ChannelControl::setPaused(bool paused).
constexpr const char* fmodSetPausedExport = "?setPaused@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@_N@Z";
using SetPausedFn = int(DAVA_STDCALL*)(void* channel, bool paused);
// FMOD_RESULT FMOD::ChannelControl::stop().
constexpr const char* fmodStopExport = "?stop@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@XZ";
using ChannelFn = int(DAVA_STDCALL*)(void* channel);

// Bits of FMOD_MODE and values of FMOD_TIMEUNIT that tell what a sound is and where it plays.
constexpr unsigned fmodCreateStream = 0x80;           // createSound streams, as createStream does
constexpr unsigned fmodOpenUser = 0x400;              // the sound's data comes from callbacks, no name
constexpr unsigned fmodOpenMemory = 0x800;            // name_or_data points at the file's bytes in memory
constexpr unsigned fmodOpenMemoryPoint = 0x10000000;  // the same, without a copy
constexpr unsigned fmodTimeUnitMs = 1;
constexpr unsigned fmodTimeUnitPcm = 2;
