/*
 * Carries speed changes over to FMOD sound by hooking the volume call, which reveals channels as
 * the game uses them. The hook remembers the channel and applies the stored pitch before passing
 * the volume on. Speed and switch changes install the hook if needed, then repitch the remembered
 * channel at once; channel and pitch are shared through relaxed atomics.
 */
#include "time/audio_speed.h"

#include "hooking/hook_engine.h"
#include "host/console_line.h"
#include "platform/os_code.h"
#include "time/render_mute.h"

AudioSpeedState audioSpeed;

namespace {

// Gives the last channel seen a new pitch; nothing while no channel has been seen.
void pitchLastChannel(float pitch) {
  void* channel = audioSpeed.lastChannel.load(std::memory_order_relaxed);
  if (!channel) return;
  // Stored as well as applied, so channels whose volume is set later get the same pitch.
  audioSpeed.audioPitch.store(pitch, std::memory_order_relaxed);
  if (audioSpeed.fmodSetPitch) audioSpeed.fmodSetPitch(channel, pitch);
}

}  // namespace

void installAudioHook() {
  if (audioSpeed.audioHookInstalled) return;
  if (void* fmod = osFindModule(fmodModule)) {
    audioSpeed.fmodSetPitch = reinterpret_cast<ChannelFloatFn>(osFindSymbol(fmod, fmodSetPitchExport));
    if (!audioSpeed.fmodSetPitch)
      consoleLine("Speedhack Audio unavailable: %s has no %s", fmodModule, fmodSetPitchExport);
    void* setVolume = osFindSymbol(fmod, fmodSetVolumeExport);
    // A missing export becomes BadArgument, so the one message below covers both failures.
    const HookStatus status =
        setVolume ? hookCreateTyped<ChannelFloatFn>(setVolume, pitchingSetVolume, &audioSpeed.realSetVolume)
                  : HookStatus::BadArgument;
    if (status != HookStatus::Ok)
      consoleLine("Speedhack Audio unavailable: %s of %s could not be hooked (%s)", fmodSetVolumeExport, fmodModule,
                  hookStatusText(status));
  }
  audioSpeed.audioPitch.store(1.0f, std::memory_order_relaxed);
  // Set even when the module or an export was not found, so the lookup is not retried.
  audioSpeed.audioHookInstalled = true;
}

int DAVA_STDCALL pitchingSetVolume(void* channel, float volume) {
  audioSpeed.lastChannel.store(channel, std::memory_order_relaxed);
  const float pitch = audioSpeed.audioPitch.load(std::memory_order_relaxed);
  ChannelFloatFn setPitch = audioSpeed.fmodSetPitch;
  if (pitch != 1.0f && setPitch) setPitch(channel, pitch);
  const float heard = volumeForGame(channel, volume);  // silent while a render runs
  return audioSpeed.realSetVolume ? audioSpeed.realSetVolume(channel, heard) : 0;
}

void applyAudioSpeed(float appliedSpeed) {
  if (!audioSpeed.audioSpeedEnabled) return;
  installAudioHook();
  pitchLastChannel(appliedSpeed);
}

void switchAudioSpeed(float appliedSpeed) {
  installAudioHook();
  // Switching off must push 1.0, because applyAudioSpeed does nothing once the switch is off.
  pitchLastChannel(audioSpeed.audioSpeedEnabled ? appliedSpeed : 1.0f);
}
