// The stand-in game: the level of level/ behind the game's code at the game's offsets, run by
// its engine (libcocos2d.dll) with its audio library (fmod.dll), driven by a play script and
// observed through a trace file. A level may have a song (the script's `song`): a stream made
// from its file when the level is entered and played at every attempt from the level's offset.
//
//   standin.exe [--script FILE] [--trace FILE] [--load DLL] [--max-seconds S]
//
// --load loads a library at start, as a mod loader would; without it the bot is injected into
// the running game (dava-inject.exe). Exit codes: 0 after quit, 2 image check failed, 3 no
// window or OpenGL, 4 bad play script or options, 5 the time limit passed, 6 --load failed.
#include <windows.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "level/level.h"
#include "level/level_objects.h"
#include "platform/calling.h"
#include "standin/audio/audio_api.h"
#include "standin/engine/engine_api.h"
#include "standin/game_image.h"
#include "standin/play_script.h"
#include "standin/trace_file.h"

namespace {

// The window's size: 960 x 600 (the overlay's three windows reach x = 910 and y = 535), or the
// --window option's, for the render's measurements at a video's size.
int windowWidth = 960;
int windowHeight = 600;
constexpr int jumpKey = VK_SPACE;  // the game's own jump key
constexpr int buttonCode = 1;      // the button value the game passes to pressButton

using ChannelFloatFn = int(DAVA_STDCALL*)(AudioChannel* channel, float value);
using CreateStreamFn = int(DAVA_STDCALL*)(AudioSystem* system, const char* name, unsigned mode, void* exinfo,
                                          AudioSound** sound);
using PlaySoundFn = int(DAVA_STDCALL*)(AudioSystem* system, AudioSound* sound, void* group, bool paused,
                                       AudioChannel** channel);
using SetPositionFn = int(DAVA_STDCALL*)(AudioChannel* channel, unsigned position, unsigned unit);
using SetPausedFn = int(DAVA_STDCALL*)(AudioChannel* channel, bool paused);
using ChannelFn = int(DAVA_STDCALL*)(AudioChannel* channel);

constexpr unsigned songMode = 0x1 | 0x8;  // FMOD_LOOP_OFF | FMOD_2D, as a level's song is made
constexpr unsigned timeUnitMs = 1;        // FMOD_TIMEUNIT_MS
constexpr float songVolume = 0.7f;        // the player's music volume, set once per attempt

struct Options {
  std::string scriptPath;   // none: the game idles until closed
  std::string tracePath;    // none: no trace
  std::string loadPath;     // a library to load at start
  double maxSeconds = 120;  // wall-time limit of the whole run
};

struct Game {
  Options options;
  TraceFile trace;
  std::vector<ScriptAction> script;
  size_t nextAction = 0;   // the action running or due
  int framesLeft = -1;     // of a `frames` wait; -1 when none has begun
  double waitUntil = 0;    // wall time that a `wait-seconds` wait ends at
  bool waitBegun = false;  // the current wait's start has been taken
  bool quitting = false;
  bool reportedHooked = false;  // `hooked` event written

  LevelLayer layer{};
  Player playerOne{};
  Player playerTwo{};
  std::map<std::string, std::unique_ptr<LevelInfo>> levels;  // by name, made on first entry
  bool inLevel = false;                                      // between enter and leave
  bool reportedFinish = false;                               // `finish` event written for this level
  int32_t deathEffects = 0;                                  // death effects of both players reported so far

  AudioChannel* music = nullptr;
  AudioChannel* effects = nullptr;
  ChannelFloatFn setVolume = nullptr;  // ChannelControl::setVolume, found by its decorated name
  // The level's song, played through the library's functions found by their decorated names.
  AudioSystem* audio = nullptr;
  CreateStreamFn createStream = nullptr;
  PlaySoundFn playSound = nullptr;
  SetPositionFn setPosition = nullptr;
  SetPausedFn setPaused = nullptr;  // without it the song plays at once and is then moved
  ChannelFn stop = nullptr;
  std::string songFile;                 // UTF-8, of the levels entered from now on; empty: no song
  int songOffsetMs = 0;                 // where in the file an attempt's song starts
  AudioSound* levelSong = nullptr;      // the stream of the level being played
  AudioChannel* songChannel = nullptr;  // the current attempt's song
  float tracedSongVolume = -1;          // the song channel's volume as last traced
  long long levelDraws = 0;             // frames drawn since the level was entered
  HMODULE bot = nullptr;                // the library loaded with --load
  double startWall = 0;                 // wall clock at start
};

Game game;

double wallSeconds() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<double>(ticks) / 1e7;  // 100 ns units
}

LevelInfo* levelNamed(const std::string& name) {
  auto& slot = game.levels[name];
  if (!slot) {
    slot = std::make_unique<LevelInfo>();
    setStandardLayout(slot.get());
    setLevelName(slot.get(), name.c_str());
  }
  return slot.get();
}

void pressOrRelease(bool press, bool playerOne) {
  if (!game.inLevel) return;
  if (press) {
    codePressButton(&game.layer, buttonCode, playerOne);
  } else {
    codeLiftButton(&game.layer, buttonCode, playerOne);
  }
}

// The song's file in the ANSI code page, as the game hands paths to the audio library; false
// when a letter of it has no place in that code page.
bool ansiPath(const std::string& utf8, std::string& ansi) {
  wchar_t wide[MAX_PATH];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, wide, MAX_PATH) <= 0) return false;
  char narrow[MAX_PATH * 2];
  BOOL lossy = FALSE;
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, narrow, sizeof narrow, nullptr, &lossy) <= 0 || lossy)
    return false;
  ansi = narrow;
  return true;
}

void stopSong() {
  if (game.songChannel && game.stop) game.stop(game.songChannel);
  game.songChannel = nullptr;
  game.tracedSongVolume = -1;
}

// An attempt's song: played paused, moved to the level's offset, given the player's volume and
// started, as the game starts its music at each attempt.
void playAttemptSong() {
  if (!game.levelSong || !game.playSound) return;
  stopSong();
  const bool paused = game.setPaused != nullptr;
  AudioChannel* channel = nullptr;
  if (const int result = game.playSound(game.audio, game.levelSong, nullptr, paused, &channel); result != 0) {
    traceEvent(game.trace, "error playSound: FMOD error " + std::to_string(result));
    return;
  }
  game.songChannel = channel;
  if (game.songOffsetMs > 0 && game.setPosition)
    game.setPosition(channel, static_cast<unsigned>(game.songOffsetMs), timeUnitMs);
  if (game.setVolume) game.setVolume(channel, songVolume);
  if (paused) game.setPaused(channel, false);
}

void openLevelSong() {
  game.levelSong = nullptr;
  if (game.songFile.empty()) return;
  std::string ansi;
  if (!ansiPath(game.songFile, ansi)) {
    traceEvent(game.trace,
               "error the song " + game.songFile + " has letters outside code page " + std::to_string(GetACP()));
    return;
  }
  if (!game.createStream) return;
  if (const int result = game.createStream(game.audio, ansi.c_str(), songMode, nullptr, &game.levelSong); result != 0) {
    game.levelSong = nullptr;
    traceEvent(game.trace, "error createStream " + game.songFile + ": FMOD error " + std::to_string(result));
    return;
  }
  playAttemptSong();
}

void leaveLevel() {
  if (!game.inLevel) return;
  codeLeaveLevel(&game.layer);
  codeStopLevel(&game.layer);
  stopSong();
  game.levelSong = nullptr;
  game.inLevel = false;
  traceEvent(game.trace, "leave");
}

void requestUnload() {
  HMODULE bot = game.bot ? game.bot : GetModuleHandleA("dava.dll");
  auto unload =
      bot ? reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(GetProcAddress(bot, "davaUnload")))
          : nullptr;
  if (!unload) {
    traceEvent(game.trace, "unload unavailable");
    return;
  }
  HANDLE thread = CreateThread(nullptr, 0, unload, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);
  game.bot = nullptr;  // the reference of --load is the one the bot's unload gives back
  traceEvent(game.trace, thread ? "unload requested" : "unload failed");
}

bool waitHolds(const ScriptAction& action) {
  switch (action.command) {
    case ScriptCommand::Frames:
      if (game.framesLeft < 0) game.framesLeft = action.number;
      if (game.framesLeft == 0) {
        game.framesLeft = -1;
        return false;
      }
      --game.framesLeft;
      return true;
    case ScriptCommand::WaitFile: return GetFileAttributesA(action.text.c_str()) == INVALID_FILE_ATTRIBUTES;
    case ScriptCommand::WaitHooked: return !gameCodeHooked();
    case ScriptCommand::WaitAttempt: return !game.inLevel || game.layer.attempt < action.number;
    case ScriptCommand::WaitFrame: return !game.inLevel || game.layer.frameInAttempt < action.number;
    case ScriptCommand::WaitFinish: return !game.inLevel || !game.layer.completed;
    case ScriptCommand::WaitSeconds:
      if (!game.waitBegun) {
        game.waitUntil = wallSeconds() + action.seconds;
        game.waitBegun = true;
      }
      if (wallSeconds() < game.waitUntil) return true;
      game.waitBegun = false;
      return false;
    case ScriptCommand::WaitUnloaded: return GetModuleHandleA("dava.dll") != nullptr;
    default: return false;
  }
}

void perform(const ScriptAction& action) {
  switch (action.command) {
    case ScriptCommand::Enter:
      leaveLevel();
      codeOpenLevel(&game.layer, levelNamed(action.text));
      game.inLevel = true;
      game.reportedFinish = false;
      game.levelDraws = 0;
      traceEvent(game.trace, "enter " + action.text);
      openLevelSong();
      break;
    case ScriptCommand::Song:
      game.songFile = action.number < 0 ? std::string() : action.text;
      game.songOffsetMs = action.number < 0 ? 0 : action.number;
      break;
    case ScriptCommand::Practice:
      if (game.inLevel) codeSetPracticeMode(&game.layer, action.number != 0);
      break;
    case ScriptCommand::Press:
    case ScriptCommand::Release: pressOrRelease(action.command == ScriptCommand::Press, action.playerOne); break;
    case ScriptCommand::Checkpoint:
      if (game.inLevel) codePlaceCheckpoint(&game.layer);
      break;
    case ScriptCommand::Drop:
      if (game.inLevel) codeDropCheckpoint(&game.layer);
      break;
    case ScriptCommand::Restart:
      if (game.inLevel) {
        codeRestartAttempt(&game.layer);
        playAttemptSong();
      }
      break;
    case ScriptCommand::Leave: leaveLevel(); break;
    case ScriptCommand::Key:
      PostMessageA(engineWindow(), WM_KEYDOWN, static_cast<WPARAM>(action.number), 1);
      PostMessageA(engineWindow(), WM_KEYUP, static_cast<WPARAM>(action.number), 0xC0000001);
      break;
    case ScriptCommand::Stall: Sleep(static_cast<DWORD>(action.number)); break;
    case ScriptCommand::Mark: traceEvent(game.trace, "mark " + action.text); break;
    case ScriptCommand::Unload: requestUnload(); break;
    case ScriptCommand::Module:
      traceEvent(game.trace, std::string(GetModuleHandleA("dava.dll") ? "module present" : "module absent") +
                                 (gameCodeHooked() ? " hooked" : " unhooked"));
      break;
    case ScriptCommand::Code: {
      const std::string changes = codeChanges();
      traceEvent(game.trace, "code " + (changes.empty() ? std::string("unchanged") : changes));
      break;
    }
    case ScriptCommand::Quit:
      game.quitting = true;
      traceEvent(game.trace, "quit");
      engineQuit(0);
      break;
    default: break;
  }
}

// Between frames: the script's due actions, up to the first wait that holds.
void beforeFrame(void*) {
  if (!game.reportedHooked && gameCodeHooked()) {
    game.reportedHooked = true;
    traceEvent(game.trace, "hooked");
  }
  if (wallSeconds() - game.startWall > game.options.maxSeconds) {
    traceEvent(game.trace, "time limit");
    engineQuit(5);
    return;
  }
  while (!game.quitting && game.nextAction < game.script.size()) {
    const ScriptAction& action = game.script[game.nextAction];
    if (isWait(action.command)) {
      if (waitHolds(action)) return;
    } else {
      perform(action);
    }
    ++game.nextAction;
  }
}

// The scheduled update: one level step per scheduler step.
void update(void*, float step) {
  if (game.inLevel) codeStepFrame(&game.layer, step);
}

// After the step: the game sets its channels' volumes every frame (the music fades with the
// player's height), and the frame goes into the trace.
void afterFrame(void*) {
  while (const char* event = audioTakeEvent())
    traceEvent(game.trace, std::string("music ") + event + " at frame " + std::to_string(game.levelDraws));
  if (game.songChannel) {
    const float volume = audioChannelVolume(game.songChannel);
    if (volume != game.tracedSongVolume) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", volume);
      traceEvent(game.trace, std::string("song volume ") + text);
      game.tracedSongVolume = volume;
    }
  }
  if (!game.inLevel) return;
  if (game.setVolume) {
    const float height = game.playerOne.yPosition / levelCeiling;
    game.setVolume(game.music, 0.8f - 0.2f * height);
    game.setVolume(game.effects, 0.6f);
  }
  const int32_t effects = game.playerOne.deathEffects + game.playerTwo.deathEffects;
  if (effects != game.deathEffects) {
    game.deathEffects = effects;
    traceEvent(game.trace, "death effect");
  }
  if (game.layer.completed && !game.reportedFinish) {
    game.reportedFinish = true;
    traceEvent(game.trace, "finish");
  }
  traceRow(game.trace, &game.layer, audioChannelPitch(game.music), audioChannelPitch(game.effects), engineClock(),
           wallSeconds() - game.startWall);
}

void quad(float x, float y, float width, float height) {
  glVertex2f(x, y);
  glVertex2f(x + width, y);
  glVertex2f(x + width, y + height);
  glVertex2f(x, y + height);
}

// Along the window's bottom edge, player one's x as the 32 bits of its float, the highest bit
// at the left: a cell of stateCellWidth() x stateStripHeight pixels, white for 1 and black for 0.
// A picture of the game (a rendered video's frame) thus says exactly which frame it shows.
constexpr int stateStripHeight = 24;
int stateCellWidth() { return windowWidth / 32; }

void drawStateStrip() {
  uint32_t bits = 0;
  std::memcpy(&bits, &game.playerOne.xPosition, sizeof bits);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, windowWidth, 0.0, windowHeight, -1.0, 1.0);
  glBegin(GL_QUADS);
  for (int bit = 0; bit < 32; ++bit) {
    const float level = (bits >> (31 - bit)) & 1u ? 1.0f : 0.0f;
    glColor3f(level, level, level);
    quad(static_cast<float>(bit * stateCellWidth()), 0.0f, stateCellWidth(), stateStripHeight);
  }
  glEnd();
}

// The level seen from player one: the floor, the ceiling, the spikes, both players and the
// state strip.
void draw(void*) {
  if (!game.inLevel || !game.layer.level) return;
  ++game.levelDraws;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const float left = game.playerOne.xPosition - 470.0f;  // the players show between the overlay windows
  glOrtho(left, left + windowWidth, -150.0, windowHeight - 150.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_QUADS);
  glColor3f(0.25f, 0.25f, 0.35f);
  quad(left, -20.0f, windowWidth, 20.0f);
  quad(left, levelCeiling, windowWidth, 20.0f);
  glColor3f(0.85f, 0.2f, 0.2f);
  const LevelInfo* level = game.layer.level;
  for (int i = 0; i < level->spikeCount && i < maxLevelSpikes; ++i) {
    const LevelSpike& spike = level->spikes[i];
    quad(spike.start, spike.onCeiling ? levelCeiling - spike.height : 0.0f, spike.end - spike.start, spike.height);
  }
  glColor3f(0.95f, 0.85f, 0.2f);
  quad(game.playerOne.xPosition - 15.0f, game.playerOne.yPosition, 30.0f, 30.0f);
  glColor3f(0.3f, 0.8f, 0.95f);
  quad(game.playerTwo.xPosition - 15.0f, game.playerTwo.yPosition - 30.0f, 30.0f, 30.0f);
  glEnd();
  drawStateStrip();
}

void touch(void*, bool down) {
  traceEvent(game.trace, down ? "touch down" : "touch up");
  pressOrRelease(down, true);
}

bool key(void*, int code, bool down) {
  traceEvent(game.trace, "key " + std::to_string(code) + (down ? " down" : " up"));
  if (code == jumpKey) pressOrRelease(down, true);
  return true;
}

bool readFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (option == "--script") {
      options.scriptPath = value;
    } else if (option == "--trace") {
      options.tracePath = value;
    } else if (option == "--load") {
      options.loadPath = value;
    } else if (option == "--window") {
      if (std::sscanf(value.c_str(), "%dx%d", &windowWidth, &windowHeight) != 2 || windowWidth < 64 ||
          windowHeight < 64)
        return false;
    } else if (option == "--max-seconds") {
      options.maxSeconds = std::atof(value.c_str());
      if (!(options.maxSeconds > 0)) return false;
    } else {
      return false;
    }
  }
  return true;
}

int fail(int code, const std::string& message) {
  std::fprintf(stderr, "standin: %s\n", message.c_str());
  traceEvent(game.trace, "error " + message);
  closeTrace(game.trace);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  game.startWall = wallSeconds();
  if (!parseOptions(argc, argv, game.options)) {
    return fail(4, "usage: standin.exe [--script FILE] [--trace FILE] [--load DLL] [--max-seconds S] [--window WxH]");
  }
  if (!game.options.tracePath.empty() && !openTrace(game.trace, game.options.tracePath.c_str())) {
    return fail(4, "cannot write the trace " + game.options.tracePath);
  }
  if (!game.options.scriptPath.empty()) {
    std::string text, error;
    if (!readFile(game.options.scriptPath, text)) return fail(4, "cannot read " + game.options.scriptPath);
    if (!parsePlayScript(text, game.script, error)) return fail(4, error);
  }
  if (const std::string problem = checkGameImage(); !problem.empty()) return fail(2, problem);
  keepCodeAtStart();
  routeLevelCallsThroughImage();
  attachPlayers(&game.layer, &game.playerOne, &game.playerTwo);

  game.music = audioCreateChannel();
  game.effects = audioCreateChannel();
  HMODULE fmod = GetModuleHandleA("fmod.dll");
  const auto find = [fmod](const char* name) { return reinterpret_cast<void*>(GetProcAddress(fmod, name)); };
  game.setVolume = reinterpret_cast<ChannelFloatFn>(find(channelSetVolumeExport));
  game.audio = audioCreateSystem();
  game.createStream = reinterpret_cast<CreateStreamFn>(find(systemCreateStreamExport));
  game.playSound = reinterpret_cast<PlaySoundFn>(find(systemPlaySoundExport));
  game.setPosition = reinterpret_cast<SetPositionFn>(find(channelSetPositionExport));
  game.setPaused = reinterpret_cast<SetPausedFn>(find(channelSetPausedExport));
  game.stop = reinterpret_cast<ChannelFn>(find(channelStopExport));

  if (!engineOpenWindow("Standin Game", windowWidth, windowHeight)) return fail(3, "no window or OpenGL");
  if (!game.options.loadPath.empty()) {
    game.bot = LoadLibraryA(game.options.loadPath.c_str());
    if (!game.bot) return fail(6, "cannot load " + game.options.loadPath);
    traceEvent(game.trace, "loaded " + game.options.loadPath);
  }

  const EngineDelegates delegates{nullptr, beforeFrame, update, afterFrame, draw, touch, key};
  const int code = engineRun(&delegates);
  leaveLevel();
  for (auto& [name, level] : game.levels) releaseLevelName(level.get());
  releaseLevelLayer(&game.layer);
  traceEvent(game.trace, "exit " + std::to_string(code));
  closeTrace(game.trace);
  return code;
}
