#pragma once
// A render: the level played back in Playback, every kept frame captured and handed to the
// encoder, the video complete when the level ends. The game's thread drives it (level entry,
// the level's end, the Render switch, the captured frames); a writer thread of its own feeds the
// encoder and finishes the file.
//
//   Idle --level entered in Playback, Render on--> Armed --first frame--> Running
//   Running --level finished (after its frame) / left / switched off--> Finishing --> Done
//
// With a clickpack chosen, the writer then has `dava-replay clicks` (render/click_tool.h) render
// the inputs played in the level into a click track beside the video, at the level's frame rate,
// so that input frame f sounds at f / rate seconds, where level frame f shows in the video. The
// mux command then puts the track and the level's song (render/level_song.h: its file, from the
// positions the game played it from, at the drawn frames it did) into the video as its audio,
// both cut to the rendered frames (render/audio_mix.h). A song that is not known or that the
// encoder cannot read leaves the video with the clicks alone, and the outcome says why.
//   any step that fails --> Failed (said on the console and in the Render section)
//
// A part of the level: the frames from "From frame" to "To frame" (both included), counted as the
// replay's inputs count them, from 0 at the level's first drawn frame: an input of frame f shows
// first in frame f, and frame "From" is the video's frame 0.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "render/frame_queue.h"
#include "render/level_song.h"
#include "render/render_paths.h"
#include "render/render_progress.h"
#include "replay/replay.h"

struct OsChildProcess;

// Hands the inputs played so far to renderInputsPlayed; the render calls it on the game's thread
// when its frames end before the level does (at the part's last frame).
using InputsPlayedSource = void (*)();

// What the Render section edits.
struct RenderSettings {
  bool enabled = false;      // the "Render" switch; off at load
  char outputName[64] = {};  // file name in replays/renders; empty: the replay's name
  int outputRate = 60;       // video frames per second
  int width = 0;             // the video's size; 0: the captured size (the game window's)
  int height = 0;
  char encoderCommand[512] = {};  // with placeholders (render/encoder_command.h); the default at load
  char clickpack[128] = {};       // folder of click sounds for the click track; empty: no click track
  char muxCommand[512] = {};      // puts the click track and the song into the video; the default at load
  int fromFrame = 0;              // the first level frame rendered
  int toFrame = 0;                // the last level frame rendered; 0: the level's end
  bool noSong = false;            // leaves the level's song out of the video
  int songVolume = 100;           // percent
  int clicksVolume = 100;         // percent
  float fadeOutSeconds = 0.0f;    // the audio fades out over the video's last seconds; 0: no fade
  bool realTime = false;          // hold the game to the replay's frame rate while rendering
};

enum class RenderPhase : int {
  Idle,       // nothing rendered yet, or the last render was switched off before it began
  Armed,      // a level was entered with Render on; starts at the next drawn frame
  Running,    // frames are captured
  Finishing,  // the last frame is queued; the writer finishes the encoder and the file
  Done,       // the file is complete
  Failed,     // the reason is in `message`
};

struct RenderSession {
  RenderSettings settings;
  std::atomic<RenderPhase> phase{RenderPhase::Idle};
  // Fixed when the level is entered:
  int ratio = 0;  // drawn frames per video frame
  RenderPaths paths;
  std::string clickpack;  // the section's, when the level was entered; empty: no click track
  std::string clickTool;  // dava-replay's path, when there is a clickpack
  std::string replayName;
  long long firstFrame = 0;  // the rendered part: from this level frame
  long long lastFrame = -1;  // to this one; -1: the level's end
  // Where dava-replay is looked for; empty: beside the bot's own module (dava.dll).
  std::string toolFolder;
  // The game's thread only:
  long long levelFrame = 0;    // drawn frames of the level so far
  bool endAfterFrame = false;  // the level finished: this drawn frame is its last
  bool endNow = false;         // the level was left or Render switched off: capture no more
  std::string endedBy;         // what ended the level's frames before the part's end, when something did
  int width = 0;               // the captured frames' size
  int height = 0;
  std::vector<Input> played;  // the level's inputs played so far; the writer's once Finishing
  InputsPlayedSource inputsSource = nullptr;
  LevelSong song;                                   // the level's music, taken when the frames end; the writer's then
  std::string cutNote;                              // how the video ends short of the part asked for; the writer's then
  uint64_t expectedFrames = 0;                      // video frames the replay is expected to give; 0: not known
  std::chrono::steady_clock::time_point startedAt;  // the first frame's capture
  // Where the game's thread spent the render's time besides drawing: reading frames back from
  // OpenGL, and waiting on a full queue for the encoder. The writer reads them once Finishing.
  double readSeconds = 0.0;
  double waitedSeconds = 0.0;
  std::atomic<uint64_t> captured{0};  // frames read back from the game
  std::atomic<uint64_t> inFlight{0};  // read back, not yet in the queue (a frame or two behind)
  // Shared with the writer:
  FrameQueue queue;
  OsChildProcess* encoder = nullptr;       // the writer's from the start of the render to its end
  std::mutex encoderLock;                  // held to let the encoder go, and to interrupt it
  std::atomic<bool> writerRunning{false};  // the writer thread runs; a new render waits for its end
  // How long the game waits on a full queue while the encoder takes nothing, and how long the
  // writer waits for the encoder to finish once its input is closed.
  int stallLimitMs = 10000;
  int finishLimitMs = 120000;
  std::mutex messageLock;
  std::string message;  // the last outcome or failure; guarded by messageLock
};

extern RenderSession render;

constexpr size_t queueSlots = 8;

// The level's events, from the bot's handlers.
void renderLevelEntered(bool playback, float fixedStep, const std::string& replayName);
// The inputs played in the level so far (in a position replay only these have their frames), for
// the click track; handed over before the level ends or Render is switched off.
void renderInputsPlayed(const Input* inputs, size_t count);
// How many drawn frames the level is expected to last (the replay's last input's frame and the
// one it is played in; 0: not known), for the progress, after renderLevelEntered.
void renderExpectLevelFrames(long long levelFrames);
void renderLevelFinished();
void renderSetInputsSource(InputsPlayedSource source);
void renderLevelLeft();
// The Render switch.
void renderSetEnabled(bool on);

// Why a render could not start at the next level entry, for the line under the switch; empty
// when it could (a frame range whose end comes before its start cannot).
std::string renderStartProblem(bool playback, bool haveReplay, float fixedStep);

// The frame path, on the game's thread at each drawn frame (render/render_capture.h).
// Armed -> Running: starts the encoder for frames of width x height. False on failure.
bool renderOpen(int width, int height);
// True when this drawn frame is kept (every ratio-th from the level's first).
bool renderKeepsFrame();
// A slot of the queue to fill with one frame, waiting while the queue is full; nullptr once
// the render has failed (also when the encoder stalled, which fails it).
uint8_t* renderFrameSlot();
void renderFramePublished();
// No more frames: the writer finishes the file. Running -> Finishing.
void renderClose();
// Fails the render from the game's thread with the reason.
void renderFail(const std::string& reason);
// Ends an armed or running render from any thread, when the bot is taken out of the game and no
// frame will come: the writer lets the encoder go, removes what it wrote and ends. A render
// already finishing is left to finish.
void renderAbandon(const std::string& reason);

// True while a render is armed or running and asks that the game run as fast as it can draw,
// captures and encodes, not at wall-clock pace.
bool renderWantsFastPace();
// The progress of a running or finishing render, on the game's thread.
RenderProgress renderCurrentProgress();

// The last outcome or failure, for the section.
std::string renderMessage();
