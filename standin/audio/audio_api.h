#pragma once
// What the stand-in game asks of its audio library, fmod.dll, beside ChannelControl::setVolume
// and setPitch (exported under their decorated names only): making a channel and reading the
// pitch it plays at. Plain C functions, exported undecorated.

#define AUDIO_API extern "C"  // exported by the .def file

struct AudioChannel;

AUDIO_API AudioChannel* audioCreateChannel();
AUDIO_API float audioChannelPitch(const AudioChannel* channel);

// The decorated exports, as the game looks them up.
constexpr const char* channelSetVolumeExport = "?setVolume@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@M@Z";
constexpr const char* channelSetPitchExport = "?setPitch@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@M@Z";
