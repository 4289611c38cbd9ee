// The level's music and the render's muting against a fake fmod.dll of this test program whose
// exports are hooked for real: the game's calls reach the bot only through the audio library's
// functions, each call must arrive unchanged with its result handed back, and what the render
// learns (render/level_song.h) must be what a sequence of the game's calls means.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hooking/hook_engine.h"
#include "platform/os_code.h"
#include "render/level_song.h"
#include "render/render_session.h"
#include "time/audio_speed.h"
#include "time/music_hooks.h"
#include "time/music_observer.h"
#include "time/render_mute.h"

namespace {

// What one create call was given, kept so that a test can compare it with what the game passed.
struct FakeSound {
  std::string name;
  unsigned mode = 0;
};
// The state the game's calls left on one channel. Tests read it directly to see what got through
// the hooks.
struct FakeChannel {
  float volume = 1.0f;
  bool paused = false;
  unsigned position = 0;
  unsigned unit = 0;
};
// Slots are handed out in rotation and reused: the fifth sound has index 4 % 4 = 0 and overwrites
// the first. A test must be done with a sound or channel before four more are made.
FakeSound sounds[4];
int soundsMade = 0;
FakeChannel channels[4];
int channelsMade = 0;
// The value stays in force until a test sets it again, so after one assignment all following calls
// return it.
int nextResult = 0;              // what the next call of the fake library returns
std::vector<std::string> calls;  // what reached the fake library, in order

// Its address stands for the audio system; the create body makes a sound for no other system
// pointer.
int fakeSystem = 0;

}  // namespace

// The audio library's functions. Each export begins with a hookable prologue (8B FF 55 8B EC,
// then pop ebp and a jump to its body), as a real one would.
extern "C" {
// The body behind both create exports. The call is logged before the result is decided, so a
// failed call shows in `calls` too, and on failure *sound is not written, which lets a test check
// that the caller's output stays as it was.
int DAVA_STDCALL fakeCreateBody(void* system, const char* name, unsigned mode, void*, void** sound) {
  calls.push_back(std::string("create ") + (name ? name : "(none)") + " " + std::to_string(mode));
  if (system != &fakeSystem || nextResult != 0) return nextResult;
  FakeSound& made = sounds[soundsMade++ % 4];
  made = FakeSound{name ? name : "", mode};
  *sound = &made;
  return 0;
}
// Logs whether the play began paused, then hands out a channel slot. On failure neither a slot is
// used nor *channel written.
int DAVA_STDCALL fakePlaySoundBody(void*, void* sound, void*, bool paused, void** channel) {
  calls.push_back(std::string("play ") + (paused ? "paused" : "playing"));
  if (nextResult != 0 || !sound) return nextResult;
  FakeChannel& made = channels[channelsMade++ % 4];
  // The whole slot is overwritten because it may have served an earlier play; the new channel
  // starts at full volume and position 0.
  made = FakeChannel{1.0f, paused, 0, 0};
  *channel = &made;
  return 0;
}
// The values are stored even when nextResult is an error, so a test can see that the arguments
// arrived although the call failed.
int DAVA_STDCALL fakeSetPositionBody(void* channel, unsigned position, unsigned unit) {
  calls.push_back("position " + std::to_string(position) + " " + std::to_string(unit));
  static_cast<FakeChannel*>(channel)->position = position;
  static_cast<FakeChannel*>(channel)->unit = unit;
  return nextResult;
}
int DAVA_STDCALL fakeSetPausedBody(void* channel, bool paused) {
  calls.push_back(paused ? "pause" : "unpause");
  static_cast<FakeChannel*>(channel)->paused = paused;
  return nextResult;
}
// The channel's state is left alone; a test sees the stop through `calls` and through what the
// observer makes of it.
int DAVA_STDCALL fakeStopBody(void*) {
  calls.push_back("stop");
  return nextResult;
}
// Volume calls are not logged, so those made for muting cannot disturb a comparison of `calls`;
// tests read the channel's volume instead.
int DAVA_STDCALL fakeSetVolumeBody(void* channel, float volume) {
  static_cast<FakeChannel*>(channel)->volume = volume;
  return nextResult;
}
// The definitions are the assembly labels below. These declarations give them their types, and
// extern "C" keeps their names unmangled so that the linker matches the two.
int DAVA_STDCALL fakeCreateSound(void*, const char*, unsigned, void*, void**);
int DAVA_STDCALL fakeCreateStream(void*, const char*, unsigned, void*, void**);
int DAVA_STDCALL fakePlaySound(void*, void*, void*, bool, void**);
int DAVA_STDCALL fakeSetPosition(void*, unsigned, unsigned);
int DAVA_STDCALL fakeSetPaused(void*, bool);
int DAVA_STDCALL fakeStop(void*);
int DAVA_STDCALL fakeSetVolume(void*, float);
}
// The first five bytes are three whole instructions (2 + 1 + 2 bytes), so a five-byte jump can
// replace them without splitting one. The pop undoes the push, so the body finds the return
// address and arguments where the caller put them.
#define HOOKABLE_EXPORT(name, body)            \
  ".globl " name                               \
  "\n"                                         \
  ".type " name ", @function\n" name           \
  ":\n"                                        \
  ".byte 0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D\n" \
  "jmp " body "\n"
// createSound and createStream share a body but need entry points of their own, as each is looked
// up and patched separately.
asm(".text\n" HOOKABLE_EXPORT("fakeCreateSound", "fakeCreateBody") HOOKABLE_EXPORT("fakeCreateStream", "fakeCreateBody")
        HOOKABLE_EXPORT("fakePlaySound", "fakePlaySoundBody") HOOKABLE_EXPORT("fakeSetPosition", "fakeSetPositionBody")
            HOOKABLE_EXPORT("fakeSetPaused", "fakeSetPausedBody") HOOKABLE_EXPORT("fakeStop", "fakeStopBody")
                HOOKABLE_EXPORT("fakeSetVolume", "fakeSetVolumeBody"));

namespace {

// The game calls through these, as it calls through the addresses it looked up.
CreateSoundFn volatile gameCreateSound = fakeCreateSound;
// Volatile makes each call load the pointer and go through the export's entry point, which is
// where a hook takes effect.
CreateSoundFn volatile gameCreateStream = fakeCreateStream;
PlaySoundFn volatile gamePlaySound = fakePlaySound;
SetPositionFn volatile gameSetPosition = fakeSetPosition;
SetPausedFn volatile gameSetPaused = fakeSetPaused;
ChannelFn volatile gameStop = fakeStop;
ChannelFloatFn volatile gameSetVolume = fakeSetVolume;

namespace fs = std::filesystem;

// A WAV header of `rate` Hz, 16-bit mono, and a few samples: enough for its rate to be read.
fs::path writeWav(const std::string& name, uint32_t rate) {
  // The file goes to the system's temporary directory under a fixed name, and the caller has to
  // remove it.
  const fs::path path = fs::temp_directory_path() / name;
  std::ofstream file(path, std::ios::binary);
  // Writes the low byte first, as RIFF requires, whatever the host's byte order: 22050 is 0x5622
  // and goes out as 22 56 00 00.
  const auto le32 = [&file](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.put(static_cast<char>(v >> (8 * i)));
  };
  const auto le16 = [&file](uint16_t v) {
    file.put(static_cast<char>(v));
    file.put(static_cast<char>(v >> 8));
  };
  const uint32_t samples = 16;
  file.write("RIFF", 4);
  // The RIFF size counts all that follows this field: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of
  // the data chunk's header and the samples. With 16 samples of 2 bytes that is 36 + 32 = 68.
  le32(36 + samples * 2);
  file.write("WAVEfmt ", 8);
  // The fmt chunk's length, then format 1 (PCM) and one channel. The fields must keep this order,
  // since a reader finds the rate by its place in the chunk.
  le32(16);
  le16(1);
  le16(1);
  le32(rate);
  // Bytes per second: one channel of 2-byte samples, so 22050 Hz gives 44100.
  le32(rate * 2);
  le16(2);
  le16(16);
  file.write("data", 4);
  le32(samples * 2);
  // A ramp from 0 to 15000, which stays within a signed 16-bit sample.
  for (uint32_t i = 0; i < samples; ++i) le16(static_cast<uint16_t>(i * 1000));
  return path;
}

}  // namespace

// Found by argument-dependent look-up, beside SongStart.
bool operator==(const SongStart& a, const SongStart& b) {
  // The seconds are compared without a tolerance, so expected values should be exact in binary, as
  // 12.5 or 2.5 are. The operator has to stay outside the unnamed namespace: the vector comparison
  // inside the standard library would not find it there.
  return a.atLevelFrame == b.atLevelFrame && a.fromSeconds == b.fromSeconds;
}
// GoogleTest calls this to print a start when a comparison fails; without it the message would
// show raw bytes.
void PrintTo(const SongStart& start, std::ostream* out) {
  *out << "{frame " << start.atLevelFrame << ", " << start.fromSeconds << " s}";
}

namespace {

// Sets the process-wide audio, observer and render state back before each test. Loading the fake
// library is left to the test, because some tests need it without an export or not loaded at all.
class GameAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    // Starting both counters at 0 makes the first sound of a test sounds[0] and its first channel
    // channels[0], which tests compare addresses against.
    soundsMade = channelsMade = 0;
    nextResult = 0;
    // Without a registered module the look-up of fmod.dll fails, which is the starting point of
    // the test that runs without the library.
    osClearModules();
    hookInitialise();
    // The hook state lives in globals that outlast a test, so it is cleared here to let the
    // installers start from nothing.
    audioSpeed.audioHookInstalled = false;
    audioSpeed.realSetVolume = nullptr;
    audioSpeed.fmodSetPitch = nullptr;
    audioSpeed.lastChannel = nullptr;
    musicHooks = MusicHooksState{};
    musicObserver = MusicObserverState{};
    renderMute = RenderMuteState{};
    levelSong = LevelSong{};
    render.phase = RenderPhase::Idle;
    render.levelFrame = 0;
  }
  // The render state is shared by the whole test program, so the phase does not stay armed after
  // the test.
  void TearDown() override {
    render.phase = RenderPhase::Idle;
    hookUninitialise();
    osClearModules();
  }

  // fmod.dll as the game loads it, with every export but `without`; start-up hooks it.
  void loadFmodAndStart(const char* without = nullptr) {
    // The variable's address is the handle under which the exports are registered; it must outlive
    // this call because the module stays registered.
    static int fmodHandle;
    osRegisterModule("fmod.dll", &fmodHandle);
    const std::pair<const char*, void*> exports[] = {
        {fmodCreateSoundExport, reinterpret_cast<void*>(fakeCreateSound)},
        {fmodCreateStreamExport, reinterpret_cast<void*>(fakeCreateStream)},
        {fmodPlaySoundExport, reinterpret_cast<void*>(fakePlaySound)},
        {fmodSetPositionExport, reinterpret_cast<void*>(fakeSetPosition)},
        {fmodSetPausedExport, reinterpret_cast<void*>(fakeSetPaused)},
        {fmodStopExport, reinterpret_cast<void*>(fakeStop)},
        {fmodSetVolumeExport, reinterpret_cast<void*>(fakeSetVolume)},
    };
    // A null `without` registers all seven exports; otherwise the one whose name matches is left
    // out, and looking it up fails.
    for (const auto& [name, address] : exports)
      if (!without || std::string(name) != without) osRegisterSymbol(&fmodHandle, name, address);
    // Both installers need the module registered above, and hookEnableAll comes after them because
    // it can enable only hooks that exist. A failed ASSERT leaves this helper, not the test that
    // called it.
    installAudioHook();
    installMusicHooks();
    ASSERT_EQ(hookEnableAll(), HookStatus::Ok);
  }

  // A level entered for a render: the render clears what it knew and arms.
  static void renderArmed() {
    // musicObserver is deliberately not reset here: a song that was already playing stays known,
    // and its later moves can still be told. Clearing levelSong drops the starts and the reason of
    // the render before.
    levelSong = LevelSong{};
    render.levelFrame = 0;
    render.phase = RenderPhase::Armed;
  }
};

// One call of the game, or the level moving on to a drawn frame.
struct Step {
  // A row is replayed in order by the sequence test. Pause, Unpause and Stop act on the channel of
  // the latest play, so a row needs a play before them.
  enum Kind { Stream, Sound, Play, PlayPaused, Position, Unpause, Pause, Stop, Frame } kind;
  std::string name;     // Stream, Sound: the file; Frame: unused
  unsigned number = 0;  // Stream, Sound: the mode; Position: the position; Frame: the drawn frame
  unsigned unit = 1;    // Position: the time unit
  // For Position the same index picks the channel of an earlier play instead, in order from 0,
  // with -1 for the latest channel.
  int sound = -1;       // Play: which sound made before (in order, from 0); -1 the latest
};

// One row of the sequence test: the calls to replay and the levelSong expected afterwards. An
// empty path with no starts and no reason means the calls held no start of music.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
  std::string path;  // what the render then knows
  std::vector<SongStart> starts;
  std::string unknownWhy;  // a part of the reason, when it cannot know
};

// Replays each row through the hooked exports and compares what levelSong then holds. The hooks
// stay installed across the rows, while the observer's and the render's knowledge starts afresh
// for each.
TEST_F(GameAudio, EachSequenceOfTheGamesCallsTellsTheRenderWhatItMeans) {
  // A real file is needed here because a position in samples becomes seconds only through the
  // file's rate: 44100 samples at 22050 Hz are 2.0 s.
  const std::string pcmSong = writeWav("dava-music-22050.wav", 22050).string();
  const std::string notAudio = (fs::temp_directory_path() / "dava-music-text.ogg").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before a row
  // has the file's rate looked up.
  std::ofstream(notAudio) << "not a sound";
  // A start carries the frame at which the song begins to sound, not the frame of a paused play.
  // In the second row the play and the position 12500 ms come at frame 0 and the unpause at frame
  // 2, so the start is frame 2 from 12.5 s. A position set while the song plays adds a start of
  // its own: 30000 ms at frame 40 gives {40, 30.0}.
  const Sequence sequences[] = {
      {"a stream played at once",
       {{Step::Frame, "", 3}, {Step::Stream, "song.mp3", 0}, {Step::Play, ""}},
       "song.mp3",
       {{3, 0.0}},
       ""},
      {"a paused play, a position in ms, then the start",
       {{Step::Stream, "song.mp3", 0x2},
        {Step::PlayPaused, ""},
        {Step::Position, "", 12500, 1},
        {Step::Frame, "", 2},
        {Step::Unpause, ""}},
       "song.mp3",
       {{2, 12.5}},
       ""},
      {"createSound with the stream flag is the music too",
       {{Step::Sound, "song.ogg", 0x80 | 0x2}, {Step::Play, ""}},
       "song.ogg",
       {{0, 0.0}},
       ""},
      {"a sound effect is not the music",
       {{Step::Sound, "explode.ogg", 0}, {Step::Play, ""}, {Step::Position, "", 500, 1}},
       "",
       {},
       ""},
      {"an effect played after the music leaves it alone",
       {{Step::Stream, "song.mp3", 0},
        {Step::Play, ""},
        {Step::Sound, "explode.ogg", 0},
        {Step::Play, ""},
        {Step::Frame, "", 9},
        {Step::Position, "", 500, 1}},
       "song.mp3",
       {{0, 0.0}},
       ""},
      {"a stream from memory cannot be known",
       {{Step::Stream, "\x49\x44\x33", 0x800}, {Step::Play, ""}},
       "",
       {},
       "from memory"},
      {"a stream from the game's callbacks cannot be known",
       {{Step::Sound, "", 0x80 | 0x400}, {Step::Play, ""}},
       "",
       {},
       "callbacks"},
      {"a position in samples of a file whose rate is read",
       {{Step::Stream, pcmSong, 0}, {Step::PlayPaused, ""}, {Step::Position, "", 44100, 2}, {Step::Unpause, ""}},
       pcmSong,
       {{0, 2.0}},
       ""},
      {"a position in samples of a file that is no audio",
       {{Step::Stream, notAudio, 0}, {Step::PlayPaused, ""}, {Step::Position, "", 44100, 2}, {Step::Unpause, ""}},
       "",
       {},
       "sample rate"},
      {"a position in another time unit",
       {{Step::Stream, "song.mp3", 0}, {Step::PlayPaused, ""}, {Step::Position, "", 7, 4}, {Step::Unpause, ""}},
       "",
       {},
       "time unit 4"},
      {"a move while it plays",
       {{Step::Stream, "song.mp3", 0}, {Step::Play, ""}, {Step::Frame, "", 40}, {Step::Position, "", 30000, 1}},
       "song.mp3",
       {{0, 0.0}, {40, 30.0}},
       ""},
      {"a second song replaces the first",
       {{Step::Stream, "menu.mp3", 0},
        {Step::Play, ""},
        {Step::Frame, "", 5},
        {Step::Stream, "level.mp3", 0},
        {Step::PlayPaused, ""},
        {Step::Position, "", 1000, 1},
        {Step::Unpause, ""}},
       "level.mp3",
       {{5, 1.0}},
       ""},
      {"the same song played again (a restart) adds a start",
       {{Step::Stream, "song.mp3", 0},
        {Step::PlayPaused, ""},
        {Step::Position, "", 2500, 1},
        {Step::Unpause, ""},
        {Step::Frame, "", 90},
        {Step::Stream, "song.mp3", 0},
        {Step::PlayPaused, ""},
        {Step::Position, "", 2500, 1},
        {Step::Unpause, ""}},
       "song.mp3",
       {{0, 2.5}, {90, 2.5}},
       ""},
      {"the first song's channel says nothing once the second plays",
       {{Step::Stream, "menu.mp3", 0},
        {Step::Play, ""},
        {Step::Stream, "level.mp3", 0},
        {Step::Play, ""},
        {Step::Frame, "", 8},
        {Step::Position, "", 4000, 1, 0}},
       "level.mp3",
       {{0, 0.0}},
       ""},
      {"a stopped channel says nothing more",
       {{Step::Stream, "song.mp3", 0},
        {Step::PlayPaused, ""},
        {Step::Stop, ""},
        {Step::Position, "", 9000, 1},
        {Step::Unpause, ""}},
       "",
       {},
       ""},
      {"a pause and resume is no new start",
       {{Step::Stream, "song.mp3", 0}, {Step::Play, ""}, {Step::Frame, "", 6}, {Step::Pause, ""}, {Step::Unpause, ""}},
       "song.mp3",
       {{0, 0.0}},
       ""},
  };
  loadFmodAndStart();
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // The fake library reuses its slots across rows, so a sound or channel may have the address of
    // one from an earlier row. Knowledge kept from that row would be applied to the wrong object.
    musicObserver = MusicObserverState{};
    renderArmed();
    // Sounds and channels are kept in the order they were made, so that a step can name an older
    // one by its index.
    std::vector<void*> made;
    void* channel = nullptr;
    std::vector<void*> played;
    for (const Step& step : sequence.steps) {
      switch (step.kind) {
        case Step::Stream:
        case Step::Sound: {
          void* sound = nullptr;
          // The same name and mode go through either export, so a row can tell a stream made by
          // createStream from one made by createSound with the stream flag.
          const CreateSoundFn create = step.kind == Step::Stream ? gameCreateStream : gameCreateSound;
          ASSERT_EQ(create(&fakeSystem, step.name.c_str(), step.number, nullptr, &sound), 0);
          made.push_back(sound);
          break;
        }
        case Step::Play:
        case Step::PlayPaused:
          // A negative index takes the latest sound, so a row must create one first: back() on an
          // empty vector is undefined.
          ASSERT_EQ(gamePlaySound(&fakeSystem, step.sound < 0 ? made.back() : made[step.sound], nullptr,
                                  step.kind == Step::PlayPaused, &channel),
                    0);
          played.push_back(channel);
          break;
        case Step::Position:
          // The row about the first song's channel uses index 0 here to move a channel that is no
          // longer the latest.
          ASSERT_EQ(gameSetPosition(step.sound < 0 ? channel : played[step.sound], step.number, step.unit), 0);
          break;
        case Step::Unpause: ASSERT_EQ(gameSetPaused(channel, false), 0); break;
        case Step::Pause: ASSERT_EQ(gameSetPaused(channel, true), 0); break;
        case Step::Stop: ASSERT_EQ(gameStop(channel), 0); break;
        // No call is made; moving the level frame on changes the frame that later calls are
        // recorded at.
        case Step::Frame: render.levelFrame = step.number; break;
      }
    }
    EXPECT_EQ(levelSong.path, sequence.path);
    EXPECT_EQ(levelSong.starts, sequence.starts);
    // The empty reason is compared as a whole because find("") succeeds on any string and would
    // let an unexpected reason pass.
    if (sequence.unknownWhy.empty()) {
      EXPECT_EQ(levelSong.unknownWhy, "");
    } else {
      EXPECT_NE(levelSong.unknownWhy.find(sequence.unknownWhy), std::string::npos) << levelSong.unknownWhy;
    }
  }
  fs::remove(pcmSong);
  fs::remove(notAudio);
}

// Checks the hooks as plain pass-through: first with calls that succeed, then with a library that
// fails each call, comparing arguments, results, outputs and the order of arrival.
TEST_F(GameAudio, EveryCallReachesTheLibraryUnchangedWithItsResult) {
  loadFmodAndStart();
  renderArmed();
  void* sound = nullptr;
  // The mode mixes several bits, so a hook that dropped or added one would show. It appears in
  // `calls` in decimal: 0x4082 is 16514.
  ASSERT_EQ(gameCreateStream(&fakeSystem, "song.mp3", 0x4082, nullptr, &sound), 0);
  EXPECT_EQ(sound, &sounds[0]);
  EXPECT_EQ(sounds[0].name, "song.mp3");
  EXPECT_EQ(sounds[0].mode, 0x4082u);
  void* channel = nullptr;
  ASSERT_EQ(gamePlaySound(&fakeSystem, sound, nullptr, true, &channel), 0);
  EXPECT_EQ(channel, &channels[0]);
  EXPECT_TRUE(channels[0].paused);
  nextResult = 30;  // FMOD_ERR_INVALID_HANDLE: handed back, and nothing learnt from it
  EXPECT_EQ(gameSetPosition(channel, 2500, 1), 30);
  EXPECT_EQ(gameSetPaused(channel, false), 30);
  EXPECT_EQ(gameStop(channel), 30);
  // A recognisable address rather than null, so that a hook which cleared or replaced the output
  // would be noticed.
  void* failed = &fakeSystem;
  EXPECT_EQ(gameCreateStream(&fakeSystem, "other.mp3", 0, nullptr, &failed), 30);
  EXPECT_EQ(failed, &fakeSystem) << "a failed call's output is left as the library left it";
  // The full list is compared, so an extra logged call, a lost one or a changed order fails as
  // well.
  EXPECT_EQ(calls, (std::vector<std::string>{"create song.mp3 16514", "play paused", "position 2500 1", "unpause",
                                             "stop", "create other.mp3 0"}));
  // The fake stored the position although it returned 30, which shows that the argument arrived.
  EXPECT_EQ(channels[0].position, 2500u);
  // The unpause would have been the start of this paused song, but it returned an error, so no
  // start may be recorded.
  EXPECT_TRUE(levelSong.starts.empty()) << "a start that failed is no start";
}

// Plays a song while the phase is Idle, then arms a render and moves the same channel. The move
// can be reported only if the observer went on following the song before the render began.
TEST_F(GameAudio, OutsideARenderNothingIsReportedButTheMusicIsFollowed) {
  loadFmodAndStart();
  void* sound = nullptr;
  void* channel = nullptr;
  gameCreateStream(&fakeSystem, "song.mp3", 0, nullptr, &sound);
  gamePlaySound(&fakeSystem, sound, nullptr, false, &channel);
  EXPECT_EQ(levelSong.path, "");
  renderArmed();  // a render armed while that song plays on: a move of it is news to the render
  render.levelFrame = 12;
  testing::internal::CaptureStdout();
  // 1500 ms on the channel played before the render was armed; the console shows it as 1.500 s.
  gameSetPosition(channel, 1500, 1);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(levelSong.path.empty()) << "a move is no start: the render knows no file yet";
  EXPECT_NE(console.find("moved to 1.500 s at frame 12"), std::string::npos) << console;
}

// Checks the console line as a whole, with a path that holds a space, an apostrophe and accented
// bytes, which must come out unchanged.
TEST_F(GameAudio, TheStartIsSaidOnTheConsoleWithFilePositionAndFrame) {
  loadFmodAndStart();
  renderArmed();
  render.levelFrame = 7;
  void* sound = nullptr;
  void* channel = nullptr;
  gameCreateStream(&fakeSystem, "Songs/chanson d'été.mp3", 0, nullptr, &sound);
  gamePlaySound(&fakeSystem, sound, nullptr, true, &channel);
  gameSetPosition(channel, 61250, 1);
  // Capturing begins after the paused play and the position, so the line has to come from the
  // unpause, the moment the song starts.
  testing::internal::CaptureStdout();
  gameSetPaused(channel, false);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Render: the level's music: Songs/chanson d'été.mp3 from 61.250 s at frame 7\n"),
            std::string::npos)
      << console;
}

// Leaves out one export and checks that start-up names it and that two renders in a row get the
// reason.
TEST_F(GameAudio, AMissingExportIsNamedAndEveryRenderLearnsWhy) {
  testing::internal::CaptureStdout();
  loadFmodAndStart(fmodSetPausedExport);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find(fmodSetPausedExport), std::string::npos) << console;
  EXPECT_EQ(console.find(fmodPlaySoundExport), std::string::npos) << "only the missing one is named: " << console;
  // renderArmed clears levelSong, so the second round passes only if followRenderAudio supplies
  // the reason again for a new render. The variable's underscore keeps it from hiding the global
  // `render`.
  for (int render_ = 0; render_ < 2; ++render_) {
    renderArmed();
    followRenderAudio();
    EXPECT_NE(levelSong.unknownWhy.find(fmodSetPausedExport), std::string::npos) << levelSong.unknownWhy;
    // A start seen could be one of several, the others unseen: it tells the render nothing.
    void* sound = nullptr;
    void* channel = nullptr;
    gameCreateStream(&fakeSystem, "song.mp3", 0, nullptr, &sound);
    gamePlaySound(&fakeSystem, sound, nullptr, false, &channel);
    gameSetPosition(channel, 2500, 1);
    EXPECT_EQ(levelSong.path, "");
    EXPECT_TRUE(levelSong.starts.empty());
    EXPECT_NE(levelSong.unknownWhy, "");
    // Following the phase to Done lets the render's end be seen, so the next round counts as a new
    // render.
    render.phase = RenderPhase::Done;
    followRenderAudio();
  }
}

// Runs the installers with no module registered: they must report it and leave the real pointers
// null, and a render armed later must still get the reason.
TEST_F(GameAudio, WithoutTheLibraryNothingIsHookedAndARenderLearnsWhy) {
  testing::internal::CaptureStdout();
  installAudioHook();
  installMusicHooks();
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("fmod.dll is not loaded"), std::string::npos) << console;
  EXPECT_EQ(musicHooks.realPlaySound, nullptr);
  renderArmed();
  followRenderAudio();
  EXPECT_NE(levelSong.unknownWhy.find("fmod.dll"), std::string::npos) << levelSong.unknownWhy;
}

// Follows three channels through a render: one whose volume was set before, one played but not
// set, and one played while the render is on. They take slots 0, 1 and 2 of the fake, so none
// overwrites another.
TEST_F(GameAudio, ARenderSilencesTheGameAndGivesItsVolumesBack) {
  loadFmodAndStart();
  void* song = nullptr;
  void* effect = nullptr;
  void *songChannel = nullptr, *effectChannel = nullptr, *lateChannel = nullptr;
  gameCreateStream(&fakeSystem, "song.mp3", 0, nullptr, &song);
  gameCreateSound(&fakeSystem, "click.ogg", 0, nullptr, &effect);
  gamePlaySound(&fakeSystem, song, nullptr, false, &songChannel);
  gamePlaySound(&fakeSystem, effect, nullptr, false, &effectChannel);
  gameSetVolume(songChannel, 0.7f);
  // These point at the library's side of the hook, so they show the volume that really reached the
  // channel and not the one the game asked for.
  auto* songVolume = &static_cast<FakeChannel*>(songChannel)->volume;
  auto* effectVolume = &static_cast<FakeChannel*>(effectChannel)->volume;
  EXPECT_EQ(*songVolume, 0.7f);

  renderArmed();
  followRenderAudio();
  EXPECT_EQ(*songVolume, 0.0f);
  EXPECT_EQ(*effectVolume, 0.0f) << "a channel only played, never set, is silenced too";
  // The request has to be remembered while the channel stays at 0: the 0.5 asked for here, not the
  // earlier 0.7, is what must come back.
  gameSetVolume(songChannel, 0.5f);  // the game changes its mind during the render
  EXPECT_EQ(*songVolume, 0.0f);
  gamePlaySound(&fakeSystem, effect, nullptr, false, &lateChannel);
  EXPECT_EQ(static_cast<FakeChannel*>(lateChannel)->volume, 0.0f) << "a sound played during the render";
  // Going from Armed to Running is still the same render, so following it must not give the
  // volumes back.
  render.phase = RenderPhase::Running;
  followRenderAudio();
  EXPECT_EQ(*songVolume, 0.0f);

  // The volumes return as soon as the phase is Finishing, before Done. The two channels the game
  // set no volume on get 1.0, the volume a new channel starts with.
  render.phase = RenderPhase::Finishing;
  followRenderAudio();
  EXPECT_EQ(*songVolume, 0.5f) << "the volume the game asked for last";
  EXPECT_EQ(*effectVolume, 1.0f);
  EXPECT_EQ(static_cast<FakeChannel*>(lateChannel)->volume, 1.0f);
  gameSetVolume(songChannel, 0.25f);
  EXPECT_EQ(*songVolume, 0.25f) << "after the render the game's volumes go through as they are";
}

// A failed render does not pass through Finishing here, so Failed must end the muting by itself;
// otherwise the game would stay silent. The 0.9 set before the render has to come back.
TEST_F(GameAudio, ARenderThatFailsGivesTheVolumesBackToo) {
  loadFmodAndStart();
  void* song = nullptr;
  void* channel = nullptr;
  gameCreateStream(&fakeSystem, "song.mp3", 0, nullptr, &song);
  gamePlaySound(&fakeSystem, song, nullptr, false, &channel);
  gameSetVolume(channel, 0.9f);
  renderArmed();
  followRenderAudio();
  ASSERT_EQ(static_cast<FakeChannel*>(channel)->volume, 0.0f);
  render.phase = RenderPhase::Failed;
  followRenderAudio();
  EXPECT_EQ(static_cast<FakeChannel*>(channel)->volume, 0.9f);
}

}  // namespace
