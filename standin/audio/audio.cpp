// fmod.dll of the stand-in game: the part of FMOD's low-level API the game uses, modelled as the
// real library behaves. A system makes sounds from files (or from memory); a stream (createStream,
// or createSound with FMOD_CREATESTREAM) reads its file as it plays, any other sound is loaded
// whole; playSound gives the sound a channel, which plays at once or, paused, from the
// setPaused(false) that follows; setPosition moves a channel in milliseconds or in samples of the
// sound's rate; stop ends a channel, whose handle is then invalid. Channels also have a volume
// the game sets and a pitch, the rate they play at. The member functions are in standard-call
// form: the receiver and the arguments on the stack, the callee pops them.
//
// What the library really did is its witness for the tests: each start of a channel (the sound's
// file, and where in it), each move of a playing one and each stop is kept for the game to take
// (audioTakeEvent) and write into its trace.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <new>
#include <string>

#include "platform/calling.h"
#include "standin/audio/audio_api.h"

namespace {

// The values of FMOD_RESULT, FMOD_MODE and FMOD_TIMEUNIT this model uses.
enum FmodResult : int {
  fmodOk = 0,
  fmodErrFileNotFound = 18,
  fmodErrFormat = 19,
  fmodErrInvalidHandle = 30,
  fmodErrInvalidParam = 31,
  fmodErrInvalidPosition = 32,
};
constexpr unsigned modeCreateStream = 0x80;
constexpr unsigned modeOpenUser = 0x400;
constexpr unsigned modeOpenMemory = 0x800;
constexpr unsigned modeOpenMemoryPoint = 0x10000000;
constexpr unsigned unitMs = 1;
constexpr unsigned unitPcm = 2;

std::deque<std::string> events;  // what the library did, oldest first, until the game takes it
std::string takenEvent;          // the event audioTakeEvent handed out last

// UTF-8 of a path in the ANSI code page, for the events.
std::string utf8OfAnsi(const char* text) {
  wchar_t wide[MAX_PATH];
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH);
  char utf8[MAX_PATH * 4];
  if (length <= 0 || WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr) <= 0) return "?";
  return utf8;
}

std::string milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ms);
  return text;
}

uint32_t le32(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

struct AudioSystem {
  int sounds = 0;  // made so far
};

struct AudioSound {
  std::string name;  // the file as the game named it (ANSI); empty for one from memory
  bool stream = false;
  uint32_t rate = 0;    // samples per second
  uint32_t frames = 0;  // its length in samples
};

struct AudioChannel {
  float volume = 1.0f;          // 0 silent to 1 full
  float pitch = 1.0f;           // playback-rate multiplier: 2 plays twice as fast
  AudioSound* sound = nullptr;  // none for a channel the game made itself (audioCreateChannel)
  bool paused = false;
  bool started = false;   // has played since playSound
  bool stopped = false;   // its handle is no longer valid
  double positionMs = 0;  // where it starts or was last moved to
};

namespace {

// The format's header of a WAV file (the format the model reads): its rate and its length.
FmodResult readWave(const char* name, AudioSound& sound) {
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fmodErrFileNotFound;
  unsigned char header[4096];
  DWORD got = 0;
  const BOOL read = ReadFile(file, header, sizeof header, &got, nullptr);
  CloseHandle(file);
  if (!read || got < 12 || std::string(reinterpret_cast<char*>(header), 4) != "RIFF" ||
      std::string(reinterpret_cast<char*>(header) + 8, 4) != "WAVE")
    return fmodErrFormat;
  uint32_t blockAlign = 0;
  for (DWORD at = 12; at + 8 <= got;) {
    const std::string id(reinterpret_cast<char*>(header) + at, 4);
    const uint32_t size = le32(header + at + 4);
    if (id == "fmt " && at + 8 + 16 <= got) {
      sound.rate = le32(header + at + 12);
      blockAlign = header[at + 20] | header[at + 21] << 8;
    } else if (id == "data" && blockAlign) {
      sound.frames = size / blockAlign;
      return sound.rate ? fmodOk : fmodErrFormat;
    }
    at += 8 + size + (size & 1);
  }
  return fmodErrFormat;
}

FmodResult createSound(AudioSystem* system, const char* nameOrData, unsigned mode, bool stream, AudioSound** out) {
  if (!system || !out) return fmodErrInvalidParam;
  *out = nullptr;
  auto* sound = new (std::nothrow) AudioSound;
  if (!sound) return fmodErrInvalidParam;
  sound->stream = stream || (mode & modeCreateStream);
  FmodResult result = fmodOk;
  if (mode & (modeOpenUser | modeOpenMemory | modeOpenMemoryPoint)) {
    sound->rate = 44100;  // the model's data from memory or callbacks is never read
  } else if (!nameOrData) {
    result = fmodErrInvalidParam;
  } else {
    sound->name = nameOrData;
    result = readWave(nameOrData, *sound);
  }
  if (result != fmodOk) {
    delete sound;
    return result;
  }
  ++system->sounds;
  *out = sound;
  return fmodOk;
}

void start(AudioChannel* channel) {
  channel->started = true;
  events.push_back("start " +
                   (channel->sound->name.empty() ? std::string("(memory)") : utf8OfAnsi(channel->sound->name.c_str())) +
                   " from " + milliseconds(channel->positionMs) + " ms");
}

}  // namespace

extern "C" {

int DAVA_STDCALL systemCreateSound(AudioSystem* system, const char* nameOrData, unsigned mode, void*,
                                   AudioSound** sound) {
  return createSound(system, nameOrData, mode, false, sound);
}

int DAVA_STDCALL systemCreateStream(AudioSystem* system, const char* nameOrData, unsigned mode, void*,
                                    AudioSound** sound) {
  return createSound(system, nameOrData, mode, true, sound);
}

int DAVA_STDCALL systemPlaySound(AudioSystem* system, AudioSound* sound, void*, bool paused, AudioChannel** out) {
  if (!system || !sound) return fmodErrInvalidParam;
  auto* channel = new (std::nothrow) AudioChannel;
  if (!channel) return fmodErrInvalidParam;
  channel->sound = sound;
  channel->paused = paused;
  if (!paused) start(channel);
  if (out) *out = channel;
  return fmodOk;
}

int DAVA_STDCALL channelSetPosition(AudioChannel* channel, unsigned position, unsigned unit) {
  if (!channel || channel->stopped || !channel->sound) return fmodErrInvalidHandle;
  double ms = 0;
  if (unit == unitMs) {
    ms = position;
  } else if (unit == unitPcm) {
    ms = 1000.0 * position / channel->sound->rate;
  } else {
    return fmodErrFormat;  // the other units are for tracker music and CD audio
  }
  const uint32_t frames = channel->sound->frames;
  if (frames && ms > 1000.0 * frames / channel->sound->rate) return fmodErrInvalidPosition;
  channel->positionMs = ms;
  if (channel->started) events.push_back("move to " + milliseconds(ms) + " ms");
  return fmodOk;
}

int DAVA_STDCALL channelSetPaused(AudioChannel* channel, bool paused) {
  if (!channel || channel->stopped) return fmodErrInvalidHandle;
  channel->paused = paused;
  if (!paused && !channel->started && channel->sound) start(channel);
  return fmodOk;
}

int DAVA_STDCALL channelStop(AudioChannel* channel) {
  if (!channel || channel->stopped) return fmodErrInvalidHandle;
  channel->stopped = true;
  if (channel->started) events.push_back("stop");
  return fmodOk;
}

int DAVA_STDCALL channelSetVolume(AudioChannel* channel, float volume) {
  if (!channel || channel->stopped) return channel ? fmodErrInvalidHandle : fmodErrInvalidParam;
  channel->volume = volume;
  return fmodOk;
}

int DAVA_STDCALL channelSetPitch(AudioChannel* channel, float pitch) {
  if (!channel || channel->stopped) return channel ? fmodErrInvalidHandle : fmodErrInvalidParam;
  channel->pitch = pitch;
  return fmodOk;
}

}  // extern "C"

// The system, sounds and channels live as long as the process, as the game's music and effect
// channels do (a stopped channel keeps its memory, so that a stale handle is only invalid).
AudioSystem* audioCreateSystem() { return new (std::nothrow) AudioSystem; }
AudioChannel* audioCreateChannel() { return new (std::nothrow) AudioChannel; }
float audioChannelPitch(const AudioChannel* channel) { return channel ? channel->pitch : 0.0f; }
float audioChannelVolume(const AudioChannel* channel) { return channel ? channel->volume : 0.0f; }

const char* audioTakeEvent() {
  if (events.empty()) return nullptr;
  takenEvent = events.front();
  events.pop_front();
  return takenEvent.c_str();
}
