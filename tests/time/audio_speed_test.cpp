// The audio speed against a fake fmod.dll of this test program whose setVolume is hooked for
// real: channels reach the bot only through the game's volume changes, and the pitch follows
// the applied speed while the switch is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hooking/hook_engine.h"
#include "platform/os_code.h"
#include "time/audio_speed.h"

namespace {

struct ChannelCall {
  std::string what;  // "pitch" or "volume"
  void* channel;
  float value;
  bool operator==(const ChannelCall&) const = default;
};
std::vector<ChannelCall> channelCalls;

}  // namespace

// FMOD's two member functions in standard-call form. setVolume begins with a hookable
// prologue (8B FF 55 8B EC, then pop ebp and a jump to its body), as a real export would.
extern "C" {
int DAVA_STDCALL fakeSetPitch(void* channel, float pitch) {
  channelCalls.push_back({"pitch", channel, pitch});
  return 0;
}
int DAVA_STDCALL fakeSetVolumeBody(void* channel, float volume) {
  channelCalls.push_back({"volume", channel, volume});
  return 7;  // an FMOD_RESULT the hook must hand back
}
int DAVA_STDCALL fakeSetVolume(void* channel, float volume);
}
asm(".text\n"
    ".globl fakeSetVolume\n"
    ".type fakeSetVolume, @function\n"
    "fakeSetVolume:\n"
    ".byte 0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D\n"
    "jmp fakeSetVolumeBody\n");

namespace {

ChannelFloatFn volatile gameSetVolume = fakeSetVolume;

int channelA = 0, channelB = 0;

class AudioSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    channelCalls.clear();
    osClearModules();
    hookInitialise();
    audioSpeed.audioSpeedEnabled = false;
    audioSpeed.audioHookInstalled = false;
    audioSpeed.fmodSetPitch = nullptr;
    audioSpeed.realSetVolume = nullptr;
    audioSpeed.lastChannel = nullptr;
    audioSpeed.audioPitch = 0.0f;
  }
  void TearDown() override {
    hookUninitialise();
    osClearModules();
  }

  // fmod.dll as the game loads it; start-up then installs the hook and enables all hooks.
  void loadFmodAndStart(bool withSetPitch = true) {
    static int fmodHandle;
    osRegisterModule("fmod.dll", &fmodHandle);
    if (withSetPitch) osRegisterSymbol(&fmodHandle, fmodSetPitchExport, reinterpret_cast<void*>(fakeSetPitch));
    osRegisterSymbol(&fmodHandle, fmodSetVolumeExport, reinterpret_cast<void*>(fakeSetVolume));
    installAudioHook();
    ASSERT_EQ(hookEnableAll(), HookStatus::Ok);
  }

  // The game sets a channel's volume: the call goes through the hooked export.
  int gameSetsVolume(void* channel, float volume) { return gameSetVolume(channel, volume); }
};

TEST_F(AudioSpeed, InstallFindsBothExportsAndStartsAtPitchOne) {
  loadFmodAndStart();
  EXPECT_TRUE(audioSpeed.audioHookInstalled);
  EXPECT_EQ(audioSpeed.fmodSetPitch, fakeSetPitch);
  EXPECT_NE(audioSpeed.realSetVolume, nullptr);
  EXPECT_EQ(audioSpeed.audioPitch, 1.0f);
  // At pitch 1.0 the hook only records the channel and forwards the call.
  EXPECT_EQ(gameSetsVolume(&channelA, 0.5f), 7);
  EXPECT_EQ(audioSpeed.lastChannel, &channelA);
  EXPECT_EQ(channelCalls, (std::vector<ChannelCall>{{"volume", &channelA, 0.5f}}));
}

TEST_F(AudioSpeed, BeforeAnyChannelIsSeenNothingChanges) {
  loadFmodAndStart();
  audioSpeed.audioSpeedEnabled = true;
  applyAudioSpeed(1.5f);
  switchAudioSpeed(1.5f);
  EXPECT_EQ(audioSpeed.audioPitch, 1.0f);
  EXPECT_TRUE(channelCalls.empty());
}

TEST_F(AudioSpeed, WithTheSwitchOnTheLastChannelAndEveryLaterOneGetTheSpeed) {
  loadFmodAndStart();
  gameSetsVolume(&channelA, 1.0f);
  channelCalls.clear();
  audioSpeed.audioSpeedEnabled = true;
  applyAudioSpeed(1.5f);
  EXPECT_EQ(audioSpeed.audioPitch, 1.5f);
  EXPECT_EQ(channelCalls, (std::vector<ChannelCall>{{"pitch", &channelA, 1.5f}}));
  channelCalls.clear();
  EXPECT_EQ(gameSetsVolume(&channelB, 0.25f), 7);
  EXPECT_EQ(channelCalls, (std::vector<ChannelCall>{{"pitch", &channelB, 1.5f}, {"volume", &channelB, 0.25f}}))
      << "the pitch comes just before the volume";
  EXPECT_EQ(audioSpeed.lastChannel, &channelB);
}

TEST_F(AudioSpeed, SwitchingOffSetsTheLastChannelBackToOne) {
  loadFmodAndStart();
  gameSetsVolume(&channelA, 1.0f);
  audioSpeed.audioSpeedEnabled = true;
  applyAudioSpeed(1.5f);
  channelCalls.clear();
  audioSpeed.audioSpeedEnabled = false;
  switchAudioSpeed(1.5f);
  EXPECT_EQ(audioSpeed.audioPitch, 1.0f);
  EXPECT_EQ(channelCalls, (std::vector<ChannelCall>{{"pitch", &channelA, 1.0f}}));
  channelCalls.clear();
  gameSetsVolume(&channelB, 0.5f);
  EXPECT_EQ(channelCalls, (std::vector<ChannelCall>{{"volume", &channelB, 0.5f}})) << "no more setPitch";
}

TEST_F(AudioSpeed, ASpeedAppliedWithTheSwitchOffWaitsForTheSwitch) {
  loadFmodAndStart();
  gameSetsVolume(&channelA, 1.0f);
  channelCalls.clear();
  applyAudioSpeed(2.0f);
  EXPECT_EQ(audioSpeed.audioPitch, 1.0f);
  EXPECT_TRUE(channelCalls.empty());
  audioSpeed.audioSpeedEnabled = true;
  switchAudioSpeed(2.0f);
  EXPECT_EQ(audioSpeed.audioPitch, 2.0f);
  EXPECT_EQ(channelCalls, (std::vector<ChannelCall>{{"pitch", &channelA, 2.0f}}));
}

TEST_F(AudioSpeed, ApplyingOneWithTheSwitchOnEndsThePitching) {
  loadFmodAndStart();
  gameSetsVolume(&channelA, 1.0f);
  audioSpeed.audioSpeedEnabled = true;
  applyAudioSpeed(0.5f);
  applyAudioSpeed(1.0f);
  channelCalls.clear();
  gameSetsVolume(&channelB, 0.5f);
  EXPECT_EQ(channelCalls, (std::vector<ChannelCall>{{"volume", &channelB, 0.5f}}));
}

TEST_F(AudioSpeed, WithoutFmodItStaysInertAndNeverRetries) {
  audioSpeed.audioSpeedEnabled = true;
  installAudioHook();
  EXPECT_TRUE(audioSpeed.audioHookInstalled);
  EXPECT_EQ(audioSpeed.fmodSetPitch, nullptr);
  EXPECT_EQ(audioSpeed.realSetVolume, nullptr);
  applyAudioSpeed(1.5f);
  switchAudioSpeed(1.5f);
  EXPECT_EQ(audioSpeed.audioPitch, 1.0f);
  // Loaded later: the install is not repeated, so no channel is ever seen.
  static int fmodHandle;
  osRegisterModule("fmod.dll", &fmodHandle);
  osRegisterSymbol(&fmodHandle, fmodSetVolumeExport, reinterpret_cast<void*>(fakeSetVolume));
  applyAudioSpeed(1.5f);
  EXPECT_EQ(audioSpeed.realSetVolume, nullptr);
  EXPECT_EQ(gameSetsVolume(&channelA, 0.5f), 7) << "the unhooked export runs as ever";
  EXPECT_EQ(audioSpeed.lastChannel, nullptr);
}

// With fmod.dll loaded, whatever keeps the audio speed from working is named on the console.
TEST_F(AudioSpeed, AMissingFunctionOrAHookThatCannotBeMadeIsNamed) {
  static int fmodHandle;
  static uint8_t notCode[16];
  struct Case {
    const char* what;
    bool setPitch;                   // fmod.dll exports setPitch
    void* setVolume;                 // what it exports as setVolume, or nothing
    bool hooked;                     // setVolume is hooked
    std::vector<std::string> named;  // what each console line names, in order
  };
  const std::string notHooked =
      std::string(fmodSetVolumeExport) + " of fmod.dll could not be hooked (no function there)";
  const Case cases[] = {
      {"both there", true, reinterpret_cast<void*>(fakeSetVolume), true, {}},
      {"no setPitch", false, reinterpret_cast<void*>(fakeSetVolume), true, {fmodSetPitchExport}},
      {"no setVolume", true, nullptr, false, {notHooked}},
      {"setVolume not in code", true, notCode, false, {notHooked}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    osRegisterModule("fmod.dll", &fmodHandle);
    if (c.setPitch) osRegisterSymbol(&fmodHandle, fmodSetPitchExport, reinterpret_cast<void*>(fakeSetPitch));
    if (c.setVolume) osRegisterSymbol(&fmodHandle, fmodSetVolumeExport, c.setVolume);
    ::testing::internal::CaptureStdout();
    installAudioHook();
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), static_cast<long>(c.named.size())) << console;
    for (const std::string& named : c.named) EXPECT_NE(console.find(named), std::string::npos) << console;
    EXPECT_EQ(audioSpeed.realSetVolume != nullptr, c.hooked);
  }
}

TEST_F(AudioSpeed, WithoutTheSetPitchExportChannelsAreSeenButNeverPitched) {
  loadFmodAndStart(false);
  EXPECT_EQ(audioSpeed.fmodSetPitch, nullptr);
  gameSetsVolume(&channelA, 1.0f);
  audioSpeed.audioSpeedEnabled = true;
  applyAudioSpeed(1.5f);
  EXPECT_EQ(gameSetsVolume(&channelB, 0.5f), 7);
  EXPECT_EQ(channelCalls, (std::vector<ChannelCall>{{"volume", &channelA, 1.0f}, {"volume", &channelB, 0.5f}}));
}

}  // namespace
