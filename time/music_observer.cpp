/*
 * Follows the level's music through the game's audio calls and reports its starts and moves to the
 * render. Creation puts a stream on a short list; playing one copies it into musicObserver.music
 * and makes its channel the followed one; pause, position and stop calls then count only for that
 * channel. A sound must therefore be seen at creation, or its playing is taken for an effect. The
 * state is kept up to date outside renders too, while reports go out only when one is armed or
 * running.
 */
#include "time/music_observer.h"

#include <algorithm>
#include <cstdio>

#include "clicks/sound_file_rate.h"
#include "host/audio_exports.h"
#include "host/console_line.h"
#include "platform/narrow_text.h"
#include "render/level_song.h"
#include "render/render_session.h"

MusicObserverState musicObserver;

namespace {

// Streams are made a few at a time (the menu's loop, the level's song); older ones are gone.
constexpr size_t keptStreams = 8;

bool rendering() {
  const RenderPhase phase = render.phase;
  return phase == RenderPhase::Armed || phase == RenderPhase::Running;
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

void sayUnknown(const std::string& why) {
  if (!rendering()) return;
  renderMusicUnknown(why);
  consoleLine("Render: the level's music cannot be known: %s", why.c_str());
}

// `started` is set ahead of the checks, so music that began outside a render is not reported as a
// start when it is resumed during one. An unfollowable library ends here without a message, as
// observeRenderArmed gives that reason.
void start(double seconds) {
  musicObserver.started = true;
  if (!rendering() || !musicObserver.unfollowable.empty()) return;
  if (!musicObserver.music.notAFile.empty()) return sayUnknown(musicObserver.music.notAFile);
  renderMusicStarted(musicObserver.music.path, seconds);
  consoleLine("Render: the level's music: %s from %s s at frame %s", musicObserver.music.path.c_str(),
              secondsText(seconds).c_str(), std::to_string(render.levelFrame).c_str());
}

std::vector<StreamSound>::iterator streamOf(void* sound) {
  return std::find_if(musicObserver.streams.begin(), musicObserver.streams.end(),
                      [sound](const StreamSound& stream) { return stream.sound == sound; });
}

// The position in seconds of the file, or false with the reason it cannot be had.
bool positionSeconds(unsigned position, unsigned unit, double& seconds, std::string& why) {
  StreamSound& music = musicObserver.music;
  // Milliseconds need no sample rate, so this works for streams that are not files: 1500 gives 1.5
  // s.
  if (unit == fmodTimeUnitMs) {
    seconds = position / 1000.0;
    return true;
  }
  if (unit != fmodTimeUnitPcm) {
    why = "the game set its position in FMOD time unit " + std::to_string(unit) +
          ", which is not milliseconds or samples";
    return false;
  }
  if (!music.notAFile.empty()) {
    why = music.notAFile;
    return false;
  }
  if (music.sampleRate <= 0) {
    std::string reason;
    if (!soundFileRate(music.path, music.sampleRate, reason)) {
      // Back to 0, so that a later position tries the file again instead of dividing by a leftover
      // value.
      music.sampleRate = 0;
      why = "the game set its position in samples, and the sample rate of " + music.path + " cannot be read (" +
            reason + ")";
      return false;
    }
    const auto kept = streamOf(music.sound);  // read once for every later position
    // `music` is a copy, so the listed stream needs the rate as well, or its next playing would
    // copy a 0 and read the file again. The stream may have left the list by now.
    if (kept != musicObserver.streams.end()) kept->sampleRate = music.sampleRate;
  }
  // The cast keeps the fraction: 66150 samples at 44100 per second give 1.5 s, where integer
  // division would give 1.
  seconds = static_cast<double>(position) / music.sampleRate;
  return true;
}

}  // namespace

void observeSoundCreated(void* sound, const char* nameOrData, unsigned mode, bool streamCall) {
  // A sound made at a freed one's address is another sound.
  if (const auto old = streamOf(sound); old != musicObserver.streams.end()) musicObserver.streams.erase(old);
  if (!streamCall && !(mode & fmodCreateStream)) return;  // an effect, loaded whole
  StreamSound stream;
  stream.sound = sound;
  // The modes are tested before the name, because for these streams `nameOrData` need not be text
  // and must not be read as such.
  if (mode & fmodOpenUser) {
    stream.notAFile = "the game streams its music from its own callbacks, not from a file";
  } else if (mode & (fmodOpenMemory | fmodOpenMemoryPoint)) {
    stream.notAFile = "the game streams its music from memory, not from a file";
  } else if (!nameOrData || !*nameOrData) {
    stream.notAFile = "the game streams its music from a file without a name";
  } else if (!utf8OfNarrow(nameOrData, stream.path)) {
    stream.notAFile = "the name of the music's file is not text of the system's code page";
  }
  // Drops the oldest at the front. Music already playing is not lost by this, since
  // musicObserver.music holds its own copy.
  if (musicObserver.streams.size() == keptStreams) musicObserver.streams.erase(musicObserver.streams.begin());
  musicObserver.streams.push_back(std::move(stream));
}

void observeSoundPlayed(void* sound, void* channel, bool paused) {
  const auto stream = streamOf(sound);
  if (stream == musicObserver.streams.end()) {
    // An effect, perhaps on the handle the music's channel had before it ended.
    if (channel == musicObserver.channel) musicObserver.channel = nullptr;
    return;
  }
  musicObserver.channel = channel;
  musicObserver.music = *stream;
  musicObserver.started = false;
  musicObserver.fromSeconds = 0.0;
  if (!paused) start(0.0);
}

void observeChannelPaused(void* channel, bool paused) {
  // A null channel in the state means that no music is followed, so a null argument must not match
  // it.
  if (!channel || channel != musicObserver.channel) return;
  // A pause and its resume later leave the music where it was; only the first start is news.
  if (!paused && !musicObserver.started) start(musicObserver.fromSeconds);
}

void observeChannelPosition(void* channel, unsigned position, unsigned unit) {
  if (!channel || channel != musicObserver.channel) return;
  double seconds = 0.0;
  std::string why;
  if (!positionSeconds(position, unit, seconds, why)) {
    musicObserver.channel = nullptr;  // where it plays from now on is unknown
    return sayUnknown(why);
  }
  if (!musicObserver.started) {
    // The last position before the start wins: played paused, set to 12000 ms and then resumed,
    // the music is reported as starting from 12.000 s.
    musicObserver.fromSeconds = seconds;
    return;
  }
  if (!rendering() || !musicObserver.music.notAFile.empty() || !musicObserver.unfollowable.empty()) return;
  renderMusicMoved(seconds);
  consoleLine("Render: the level's music moved to %s s at frame %s", secondsText(seconds).c_str(),
              std::to_string(render.levelFrame).c_str());
}

void observeChannelStopped(void* channel) {
  if (channel && channel == musicObserver.channel) musicObserver.channel = nullptr;
}

void observeRenderArmed() {
  if (!musicObserver.unfollowable.empty()) sayUnknown(musicObserver.unfollowable);
}
