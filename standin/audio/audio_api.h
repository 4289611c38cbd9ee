#pragma once
// What the stand-in game asks of its audio library, fmod.dll. FMOD's member functions are
// exported under their decorated names only and looked up by them (the names below); the
// library's own plain C functions, exported undecorated, make the system and the game's own
// channels, read a channel's pitch and volume, and hand over what the library did.

#define AUDIO_API extern "C"  // exported by the .def file

struct AudioSystem;
struct AudioSound;
struct AudioChannel;

AUDIO_API AudioSystem* audioCreateSystem();
AUDIO_API AudioChannel* audioCreateChannel();
AUDIO_API float audioChannelPitch(const AudioChannel* channel);
AUDIO_API float audioChannelVolume(const AudioChannel* channel);
// The oldest thing the library did that the game has not taken yet, or nullptr:
//   "start FILE from MS ms"   a channel began to play its sound's file (UTF-8) at MS
//   "move to MS ms"           a playing channel was moved
//   "stop"                    a channel that had played was stopped
// Valid until the next call.
AUDIO_API const char* audioTakeEvent();

// The decorated exports, as the game looks them up.
constexpr const char* channelSetVolumeExport = "?setVolume@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@M@Z";
constexpr const char* channelSetPitchExport = "?setPitch@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@M@Z";
constexpr const char* systemCreateSoundExport =
    "?createSound@System@FMOD@@QAG?AW4FMOD_RESULT@@PBDIPAUFMOD_CREATESOUNDEXINFO@@PAPAVSound@2@@Z";
constexpr const char* systemCreateStreamExport =
    "?createStream@System@FMOD@@QAG?AW4FMOD_RESULT@@PBDIPAUFMOD_CREATESOUNDEXINFO@@PAPAVSound@2@@Z";
constexpr const char* systemPlaySoundExport =
    "?playSound@System@FMOD@@QAG?AW4FMOD_RESULT@@PAVSound@2@PAVChannelGroup@2@_NPAPAVChannel@2@@Z";
constexpr const char* channelSetPositionExport = "?setPosition@Channel@FMOD@@QAG?AW4FMOD_RESULT@@II@Z";
constexpr const char* channelSetPausedExport = "?setPaused@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@_N@Z";
constexpr const char* channelStopExport = "?stop@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@XZ";
