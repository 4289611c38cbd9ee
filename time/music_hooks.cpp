/*
 * Stands between the game and six functions of its audio library: each replacement passes the call
 * to the real function through its trampoline and, on result 0, tells the music observer. Playing
 * and stopping also go to the render's muting. Installation gathers what could not be hooked in
 * musicHooks.missing and turns it into musicObserver.unfollowable, which keeps the observer from
 * reporting starts and moves it may have seen only in part.
 */
#include "time/music_hooks.h"

#include "hooking/hook_engine.h"
#include "host/console_line.h"
#include "platform/os_code.h"
#include "time/music_observer.h"
#include "time/render_mute.h"

MusicHooksState musicHooks;

namespace {

// What a hook returns in the one case it cannot call the game's function (its trampoline is not
// there): FMOD_ERR_BADCOMMAND, a failure, so that the game uses no sound or channel it returns.
constexpr int noCall = 1;

// The status starts as a failure, so a null `fmod` or an export that is not found falls through to
// the missing list without a hook being tried. Only an export that was found gets its status in
// brackets: one not found and one refused read as "first, second (status)".
template <typename Fn>
void hookExport(void* fmod, const char* name, Fn replacement, Fn* real) {
  void* target = fmod ? osFindSymbol(fmod, name) : nullptr;
  HookStatus status = HookStatus::BadArgument;
  if (target) status = hookCreateTyped<Fn>(target, replacement, real);
  if (status == HookStatus::Ok) return;
  if (!musicHooks.missing.empty()) musicHooks.missing += ", ";
  musicHooks.missing += name;
  if (target) musicHooks.missing += std::string(" (") + hookStatusText(status) + ")";
}

}  // namespace

// The one place the audio library's music functions are hooked.
void installMusicHooks() {
  if (musicHooks.installed) return;
  // Set before the lookups, so a failed run counts too: a later call returns at once, even when
  // the library was not loaded the first time.
  musicHooks.installed = true;
  void* fmod = osFindModule(fmodModule);
  hookExport<CreateSoundFn>(fmod, fmodCreateSoundExport, observingCreateSound, &musicHooks.realCreateSound);
  hookExport<CreateSoundFn>(fmod, fmodCreateStreamExport, observingCreateStream, &musicHooks.realCreateStream);
  hookExport<PlaySoundFn>(fmod, fmodPlaySoundExport, observingPlaySound, &musicHooks.realPlaySound);
  hookExport<SetPositionFn>(fmod, fmodSetPositionExport, observingSetPosition, &musicHooks.realSetPosition);
  hookExport<SetPausedFn>(fmod, fmodSetPausedExport, observingSetPaused, &musicHooks.realSetPaused);
  hookExport<ChannelFn>(fmod, fmodStopExport, observingStop, &musicHooks.realStop);
  if (!fmod) {
    // Without the module each hookExport has added its name, so the whole list is replaced by the
    // one reason behind it.
    musicHooks.missing = std::string("no ") + fmodModule + " is loaded";
    musicObserver.unfollowable = "the game's audio library " + std::string(fmodModule) + " is not loaded";
    consoleLine("the game's audio library %s is not loaded: a render cannot know the level's music", fmodModule);
  } else if (!musicHooks.missing.empty()) {
    // One missing hook is enough to give up on every start and move, since the others cannot show
    // what passed through it.
    musicObserver.unfollowable = "the audio library cannot be followed (" + musicHooks.missing + ")";
    consoleLine("the audio library %s cannot be followed through %s: a render cannot know the level's music",
                fmodModule, musicHooks.missing.c_str());
  }
}

void followRenderAudio() {
  if (followRenderMute()) observeRenderArmed();
}

int DAVA_STDCALL observingCreateSound(void* system, const char* nameOrData, unsigned mode, void* exinfo, void** sound) {
  if (!musicHooks.realCreateSound) return noCall;
  const int result = musicHooks.realCreateSound(system, nameOrData, mode, exinfo, sound);
  // The handle is read only after success. `false` does not rule out a stream: the observer still
  // looks for the stream flag in `mode`.
  if (result == 0 && sound && *sound) observeSoundCreated(*sound, nameOrData, mode, false);
  return result;
}

int DAVA_STDCALL observingCreateStream(void* system, const char* nameOrData, unsigned mode, void* exinfo,
                                       void** sound) {
  if (!musicHooks.realCreateStream) return noCall;
  const int result = musicHooks.realCreateStream(system, nameOrData, mode, exinfo, sound);
  if (result == 0 && sound && *sound) observeSoundCreated(*sound, nameOrData, mode, true);
  return result;
}

int DAVA_STDCALL observingPlaySound(void* system, void* sound, void* group, bool paused, void** channel) {
  if (!musicHooks.realPlaySound) return noCall;
  followRenderAudio();  // a render armed since the last frame is muted before this sound plays
  const int result = musicHooks.realPlaySound(system, sound, group, paused, channel);
  if (result == 0 && channel && *channel) {
    channelPlayed(*channel);
    // `paused` decides whether this play is already the start or the start waits for
    // observingSetPaused.
    observeSoundPlayed(sound, *channel, paused);
  }
  return result;
}

int DAVA_STDCALL observingSetPosition(void* channel, unsigned position, unsigned unit) {
  if (!musicHooks.realSetPosition) return noCall;
  const int result = musicHooks.realSetPosition(channel, position, unit);
  // A position the library refused leaves the channel where it was, so it is not passed on.
  if (result == 0) observeChannelPosition(channel, position, unit);
  return result;
}

int DAVA_STDCALL observingSetPaused(void* channel, bool paused) {
  if (!musicHooks.realSetPaused) return noCall;
  const int result = musicHooks.realSetPaused(channel, paused);
  if (result == 0) observeChannelPaused(channel, paused);
  return result;
}

int DAVA_STDCALL observingStop(void* channel) {
  if (!musicHooks.realStop) return noCall;
  const int result = musicHooks.realStop(channel);
  if (result == 0) {
    observeChannelStopped(channel);
    channelStopped(channel);
  }
  return result;
}
