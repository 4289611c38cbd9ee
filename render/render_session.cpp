#include "render/render_session.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/command_line.h"
#include "platform/console_line.h"
#include "platform/os_child_process.h"
#include "platform/os_files.h"
#include "platform/utf8_paths.h"
#include "render/audio_mix.h"
#include "render/click_tool.h"
#include "render/encoder_command.h"
#include "render/frame_ratio.h"
#include "render/level_song.h"

RenderSession render;

namespace {

constexpr const char* encoderName =
#ifdef _WIN32
    "ffmpeg.exe";
#else
    "ffmpeg";
#endif

struct DefaultCommands {
  DefaultCommands() {
    std::strncpy(render.settings.encoderCommand, defaultEncoderCommand, sizeof render.settings.encoderCommand - 1);
    std::strncpy(render.settings.muxCommand, defaultMuxCommand, sizeof render.settings.muxCommand - 1);
  }
} defaultCommands;

void say(const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(render.messageLock);
    render.message = text;
  }
  consoleLine("Render: %s", text.c_str());
}

// The encoder's last message (its log's last line that is not empty), or empty.
std::string lastLogLine(const std::string& path) {
  std::ifstream log(pathOfUtf8(path));
  std::string line, last;
  while (std::getline(log, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) last = line;
  }
  return last;
}

bool fileThere(const std::string& path) { return std::ifstream(pathOfUtf8(path)).good(); }

std::string withLogLine(const std::string& reason) {
  const std::string line = lastLogLine(render.paths.log);
  return line.empty() ? reason : reason + " (" + line + ")";
}

// The game's thread may interrupt the encoder while the writer lets it go.
void releaseEncoder() {
  std::lock_guard<std::mutex> hold(render.encoderLock);
  osReleaseChild(render.encoder);
  render.encoder = nullptr;
}

// The writer's failure: the encoder goes, and so does what it wrote. When the game's side failed
// the render first, it has said why.
void failFromWriter(const std::string& reason) {
  const bool firstToFail = !frameQueueFailed(render.queue);
  frameQueueFail(render.queue);
  releaseEncoder();
  osRemoveFile(render.paths.partial.c_str());
  osRemoveFile(render.paths.muxed.c_str());
  osRemoveFile(render.paths.exitCode.c_str());
  osRemoveFile(render.paths.inputs.c_str());
  if (firstToFail) say("failed: " + reason);
  render.phase = RenderPhase::Failed;
  render.writerRunning = false;
}

// The program an encoder command runs: the encoder found when it names {encoder}, else its first
// word; empty when {encoder} is not found.
std::string programOf(const std::string& command) {
  return usesEncoderPlaceholder(command) ? osFindProgram(encoderName) : commandProgram(command).program;
}

// Runs a program to its end with its messages in the render's log, as the writer's current child
// (so that a failure elsewhere ends it); false and the reason, with the log's last line, when it
// cannot be started, does not end in time or exits with an error.
bool runToEnd(const OsChildLaunch& launch, std::string& error) {
  osRemoveFile(render.paths.exitCode.c_str());
  {
    std::lock_guard<std::mutex> hold(render.encoderLock);
    render.encoder = osStartChild(launch, error);
  }
  bool ok = render.encoder != nullptr;
  if (!ok) error = "cannot start " + launch.name + ": " + error;
  int exitCode = 0;
  if (ok && !osFinishChild(render.encoder, render.finishLimitMs, exitCode, error)) {
    error = withLogLine(error);
    ok = false;
  }
  if (ok && exitCode != 0) {
    error = withLogLine(launch.name + " exited with code " + std::to_string(exitCode));
    ok = false;
  }
  releaseEncoder();
  osRemoveFile(render.paths.exitCode.c_str());
  return ok;
}

// Starts an encoder command (the encoder's or the mux's) with these values, its messages going to
// the render's log; the process, or nullptr and the reason.
OsChildProcess* startCommand(const std::string& command, EncoderValues values, std::string& error) {
  if (command.find_first_not_of(" \t") == std::string::npos) {
    error = "the command is empty";
    return nullptr;
  }
  if (usesEncoderPlaceholder(command)) {
    values.encoder = osFindProgram(encoderName);
    if (values.encoder.empty()) {
      error = std::string(encoderName) + " was not found beside the game or on the PATH";
      return nullptr;
    }
  }
  OsChildLaunch launch;
  launch.name = "the encoder";
  if (!expandEncoderCommand(command, values, launch.commandLine, error)) return nullptr;
  launch.logPath = render.paths.log;
  launch.exitStatusPath = render.paths.exitCode;
  osRemoveFile(values.output.c_str());
  osRemoveFile(render.paths.exitCode.c_str());
  OsChildProcess* process = osStartChild(launch, error);
  if (!process) error = "cannot start the encoder: " + error;
  return process;
}

int levelRate() { return render.settings.outputRate * render.ratio; }

// The click track of the inputs played, by dava-replay beside the bot; the temporary replay it
// reads never stays.
bool makeClickTrack(std::string& error) {
  if (!writePlayedInputs(render.paths.inputs, render.played, levelRate(), error)) return false;
  OsChildLaunch launch;
  launch.name = "dava-replay clicks";
  launch.commandLine =
      clickToolCommand(render.clickTool, render.paths.inputs, render.clickpack, render.paths.clicks, levelRate());
  launch.logPath = render.paths.log;
  launch.exitStatusPath = render.paths.exitCode;
  const bool ok = runToEnd(launch, error);
  osRemoveFile(render.paths.inputs.c_str());
  if (!ok) error = "no click track: " + error;
  return ok;
}

// The song's part of the mix, or why the video goes without it.
bool chooseSong(const std::string& program, double videoSeconds, AudioMix& mix, std::string& why) {
  const LevelSong& song = render.song;
  if (song.path.empty()) {
    why = song.unknownWhy.empty() ? "the game played no music in the level" : song.unknownWhy;
    return false;
  }
  if (std::string(render.settings.muxCommand).find("{audio_inputs}") == std::string::npos) {
    why = "the mux command has no {audio_inputs}";
    return false;
  }
  if (!fileThere(song.path)) {
    why = "its file " + song.path + " cannot be opened";
    return false;
  }
  mix.song = songPieces(song.starts, levelRate(), render.firstFrame, videoSeconds);
  if (mix.song.empty()) {
    why = "it began after the video's last frame";
    return false;
  }
  mix.songPath = osPathForProgram(program, song.path);
  mix.songVolume = render.settings.songVolume / 100.0;
  return true;
}

// The mux command from the encoder's video and the mix into render.paths.muxed.
bool mux(const AudioMix& mix, std::string& error) {
  EncoderValues values;
  values.output = render.paths.muxed;
  values.video = render.paths.partial;
  values.clicks = mix.clicksPath.empty() ? std::string() : render.paths.clicks;
  values.duration = std::to_string(mix.videoSeconds);
  values.audioInputs = audioInputs(mix);
  values.audioFilter = audioFilter(mix);
  const std::string& command = render.settings.muxCommand;
  OsChildLaunch launch;
  launch.name = "the mux command";
  launch.logPath = render.paths.log;
  launch.exitStatusPath = render.paths.exitCode;
  bool ok = command.find_first_not_of(" \t") != std::string::npos;
  if (!ok) error = "the command is empty";
  if (ok && usesEncoderPlaceholder(command)) {
    values.encoder = osFindProgram(encoderName);
    ok = !values.encoder.empty();
    if (!ok) error = std::string(encoderName) + " was not found beside the game or on the PATH";
  }
  ok = ok && expandEncoderCommand(command, values, launch.commandLine, error);
  if (!ok) error = "mux: " + error;
  osRemoveFile(render.paths.muxed.c_str());
  ok = ok && runToEnd(launch, error);
  if (!ok) osRemoveFile(render.paths.muxed.c_str());
  return ok;
}

// The video's audio, once the encoder's video is complete: the click track and the song muxed in.
// The file to move into place, or empty and the reason. `said` tells what audio the video has.
std::string addAudio(std::string& said, std::string& error) {
  const double videoSeconds = static_cast<double>(render.queue.written.load()) / render.settings.outputRate;
  AudioMix mix;
  mix.videoSeconds = videoSeconds;
  mix.fadeOutSeconds = render.settings.fadeOutSeconds;
  const bool withClicks = !render.clickpack.empty() && !render.played.empty();
  if (withClicks) {
    if (!makeClickTrack(error)) return "";
    mix.clicksPath = render.paths.clicks;
    mix.clicksFromSeconds = static_cast<double>(render.firstFrame) / levelRate();
    mix.clicksVolume = render.settings.clicksVolume / 100.0;
  }
  std::string noSongWhy;
  bool withSong =
      !render.settings.noSong && chooseSong(programOf(render.settings.muxCommand), videoSeconds, mix, noSongWhy);
  if (withClicks || withSong) {
    bool muxed = mux(mix, error);
    if (!muxed && withSong) {
      // The encoder may not read the song's file: the clicks alone, and the reason.
      noSongWhy = "the mux command could not use " + render.song.path + ": " + error;
      withSong = false;
      mix.songPath.clear();
      mix.song.clear();
      muxed = !withClicks || mux(mix, error);
    }
    if (!muxed) return "";
  }
  said.clear();
  if (withClicks)
    said = ", with the click track " + render.paths.clicks;
  else if (!render.clickpack.empty())
    said = ", without a click track: no input was played";
  if (withSong)
    said += ", with the song " + render.song.path;
  else if (!render.settings.noSong)
    said += ", without the song: " + noSongWhy;
  if (!withClicks && !withSong) return render.paths.partial;
  osRemoveFile(render.paths.partial.c_str());
  return render.paths.muxed;
}

// " in 4.2 s, 2.4x real time (readback 0.3 s, waiting for the encoder 1.9 s)": how long the render
// took from its first frame, against the length of its video, and what of it the game's thread
// did not spend drawing.
std::string paceOfRender() {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - render.startedAt).count();
  const RenderProgress progress = renderProgress(render.queue.written, 0, seconds, render.settings.outputRate);
  char text[160];
  std::snprintf(text, sizeof text, " in %.1f s, %.1fx real time (readback %.1f s, waiting for the encoder %.1f s)",
                seconds, progress.speed, render.readSeconds, render.waitedSeconds);
  return text;
}

void writeFrames() {
  std::string error;
  while (const uint8_t* frame = frameQueueNextFrame(render.queue)) {
    if (!osWriteToChild(render.encoder, frame, render.queue.frameBytes, error))
      return failFromWriter(withLogLine(error));
    frameQueueFrameWritten(render.queue);
  }
  if (frameQueueFailed(render.queue)) return failFromWriter("");
  int exitCode = 0;
  if (!osFinishChild(render.encoder, render.finishLimitMs, exitCode, error)) return failFromWriter(withLogLine(error));
  if (exitCode != 0) return failFromWriter(withLogLine("the encoder exited with code " + std::to_string(exitCode)));
  releaseEncoder();
  osRemoveFile(render.paths.exitCode.c_str());
  std::string audio;
  const std::string finished = addAudio(audio, error);
  if (finished.empty()) return failFromWriter(error);
  if (std::string why; !osMoveOver(finished.c_str(), render.paths.video.c_str(), why)) {
    osRemoveFile(finished.c_str());
    say("failed: cannot move the video to " + render.paths.video + ": " + why);
    render.phase = RenderPhase::Failed;
  } else {
    say("wrote " + render.paths.video + ": " + std::to_string(render.queue.written.load()) + " frames" +
        paceOfRender() + audio + render.cutNote);
    render.phase = RenderPhase::Done;
  }
  osRemoveFile(render.paths.partial.c_str());
  frameQueueRelease(render.queue);
  render.writerRunning = false;  // the writer's last touch of the session
}

// The writer stops at its next step, or at once when it waits on the encoder's input.
void stopWriter() {
  frameQueueFail(render.queue);
  std::lock_guard<std::mutex> hold(render.encoderLock);
  if (render.encoder) osInterruptChild(render.encoder);
}

bool startEncoder() {
  EncoderValues values;
  values.inputWidth = render.width;
  values.inputHeight = render.height;
  values.width = render.settings.width > 0 ? render.settings.width : render.width;
  values.height = render.settings.height > 0 ? render.settings.height : render.height;
  values.rate = render.settings.outputRate;
  values.output = render.paths.partial;
  std::string error;
  render.encoder = startCommand(render.settings.encoderCommand, values, error);
  if (!render.encoder) {
    renderFail(error == "the command is empty" ? "the encoder command is empty" : error);
    return false;
  }
  return true;
}

}  // namespace

namespace {

// Why the frame range cannot be rendered, or empty.
std::string rangeProblem() {
  const RenderSettings& settings = render.settings;
  if (settings.fromFrame < 0 || settings.toFrame < 0) return "the frames of the part are counted from 0";
  if (settings.toFrame > 0 && settings.toFrame < settings.fromFrame)
    return "To frame " + std::to_string(settings.toFrame) + " comes before From frame " +
           std::to_string(settings.fromFrame);
  return "";
}

}  // namespace

std::string renderStartProblem(bool playback, bool haveReplay, float fixedStep) {
  if (!haveReplay) return "needs a replay to play back";
  const FrameRatio ratio = frameRatio(fixedStep, render.settings.outputRate);
  if (!ratio.problem.empty()) return "cannot start: " + ratio.problem;
  if (const std::string problem = rangeProblem(); !problem.empty()) return "cannot start: " + problem;
  if (!playback) return "starts when a level is entered in Playback";
  return "";
}

void renderLevelEntered(bool playback, float fixedStep, const std::string& replayName) {
  const RenderPhase phase = render.phase;
  if (!render.settings.enabled || !playback) return;
  if (phase == RenderPhase::Armed || phase == RenderPhase::Running || phase == RenderPhase::Finishing ||
      render.writerRunning) {
    say("the previous render has not ended: this level is not rendered");
    return;
  }
  levelSong = LevelSong{};
  const FrameRatio ratio = frameRatio(fixedStep, render.settings.outputRate);
  if (!ratio.problem.empty()) return renderFail("cannot start: " + ratio.problem);
  const auto paths = renderPaths(render.settings.outputName, replayName);
  if (!paths) return renderFail("the output name is not one plain file name");
  if (const std::string problem = rangeProblem(); !problem.empty()) return renderFail("cannot start: " + problem);
  const std::string clickpack = render.settings.clickpack;
  std::string clickTool;
  if (!clickpack.empty()) {
    // Looked at now, so that a click track that cannot be made fails the render before the level
    // is played; the tool reads the pack's samples at the end.
    if (!osIsFolder(clickpack.c_str())) return renderFail("the clickpack: there is no folder " + clickpack);
    const std::string folder = render.toolFolder.empty() ? osThisModuleFolder() : render.toolFolder;
    clickTool = folder + clickToolName;
    if (!fileThere(clickTool))
      return renderFail(std::string("the click track is made by ") + clickToolName +
                        ", which is not beside the bot: no file " + clickTool);
  }
  render.clickpack = clickpack;
  render.clickTool = clickTool;
  render.firstFrame = render.settings.fromFrame;
  render.lastFrame = render.settings.toFrame > 0 ? render.settings.toFrame : -1;
  render.endedBy.clear();
  render.cutNote.clear();
  render.song = LevelSong{};
  render.played.clear();
  render.ratio = ratio.ratio;
  render.paths = *paths;
  osRemoveFile(render.paths.inputs.c_str());  // left by a game that ended while dava-replay ran
  render.replayName = replayName;
  render.levelFrame = 0;
  render.endAfterFrame = false;
  render.endNow = false;
  render.captured = 0;
  render.inFlight = 0;
  render.expectedFrames = 0;
  render.phase = RenderPhase::Armed;
  say("waiting for the level's first frame");
}

void renderInputsPlayed(const Input* inputs, size_t count) {
  const RenderPhase phase = render.phase;
  if (phase != RenderPhase::Armed && phase != RenderPhase::Running) return;
  render.played.assign(inputs, inputs + count);
}

void renderSetInputsSource(InputsPlayedSource source) { render.inputsSource = source; }

void renderExpectLevelFrames(long long levelFrames) {
  if (render.phase == RenderPhase::Armed) render.expectedFrames = videoFramesOf(levelFrames, render.ratio);
}

void renderLevelFinished() {
  const RenderPhase phase = render.phase;
  if (phase == RenderPhase::Armed || phase == RenderPhase::Running) {
    render.endAfterFrame = true;
    render.endedBy = "the level ended";
  }
}

void renderLevelLeft() {
  if (render.phase == RenderPhase::Armed) {
    render.phase = RenderPhase::Idle;
    say("the level was left before its first frame: nothing rendered");
  } else if (render.phase == RenderPhase::Running) {
    // A video of part of the level is not the one asked for: the render fails, and what the
    // encoder wrote goes, so an earlier video of the name stays as it was.
    const RenderProgress progress = renderCurrentProgress();
    stopWriter();
    renderFail("the level was left after " + std::to_string(render.queue.captured + render.inFlight) + " frames" +
               (progress.expected ? " of " + std::to_string(progress.expected) : std::string()) +
               ": the video was not finished and nothing was written under " + render.paths.video);
  }
}

void renderSetEnabled(bool on) {
  render.settings.enabled = on;
  if (on) return;
  if (render.phase == RenderPhase::Armed) {
    render.phase = RenderPhase::Idle;
    say("switched off before the first frame: nothing rendered");
  } else if (render.phase == RenderPhase::Running) {
    render.endNow = true;
    render.endedBy = "Render was switched off";
  }
}

bool renderOpen(int width, int height) {
  if (render.phase != RenderPhase::Armed) return render.phase == RenderPhase::Running;
  if (width <= 0 || height <= 0) {
    renderFail("the game's picture has no size");
    return false;
  }
  render.width = width;
  render.height = height;
  if (!osEnsureDirectory("replays") || !osEnsureDirectory(rendersFolder)) {
    renderFail(std::string("cannot make the folder ") + rendersFolder);
    return false;
  }
  if (!frameQueueStart(render.queue, queueSlots, static_cast<size_t>(width) * static_cast<size_t>(height) * 4)) {
    renderFail("not enough memory for the frame queue");
    return false;
  }
  if (!startEncoder()) {
    frameQueueRelease(render.queue);
    return false;
  }
  render.phase = RenderPhase::Running;
  render.startedAt = std::chrono::steady_clock::now();
  render.readSeconds = 0.0;
  render.waitedSeconds = 0.0;
  render.writerRunning = true;
  try {
    // Detached: it ends by itself once the file is complete or the render failed, and clears
    // writerRunning as its last step; a process that exits meanwhile takes it along.
    std::thread(writeFrames).detach();
  } catch (const std::system_error&) {
    render.writerRunning = false;
    releaseEncoder();
    frameQueueRelease(render.queue);
    renderFail("cannot start the writer thread");
    return false;
  }
  say("rendering to " + render.paths.video + ": " +
      (render.expectedFrames ? "about " + std::to_string(render.expectedFrames) + " frames" : "frames") + " of " +
      std::to_string(render.settings.width > 0 ? render.settings.width : width) + "x" +
      std::to_string(render.settings.height > 0 ? render.settings.height : height) + " at " +
      std::to_string(render.settings.outputRate) + " fps, " +
      (render.settings.realTime ? "in real time" : "as fast as the game draws"));
  return true;
}

bool renderKeepsFrame() {
  const long long frame = render.levelFrame++;
  if (frame == render.lastFrame) render.endAfterFrame = true;  // the part's last frame
  return frame >= render.firstFrame && keepsFrame(frame - render.firstFrame, render.ratio);
}

uint8_t* renderFrameSlot() {
  SlotWait outcome = SlotWait::Ready;
  const auto start = std::chrono::steady_clock::now();
  uint8_t* slot = frameQueueFreeSlot(render.queue, std::chrono::milliseconds(render.stallLimitMs), outcome);
  render.waitedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (outcome == SlotWait::Stalled) {
    stopWriter();
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g s", render.stallLimitMs / 1000.0);
    renderFail(std::string("the encoder took no frame for ") + limit);
  }
  return slot;
}

void renderFramePublished() { frameQueuePublish(render.queue); }

void renderClose() {
  if (render.phase != RenderPhase::Running) return;
  if (render.inputsSource && render.endedBy.empty()) render.inputsSource();  // the part ended first
  render.song = levelSong;
  // The frames ended at the level's last drawn frame, or before it when the level was left.
  const long long last = render.levelFrame - 1;
  const std::string at = render.endedBy + " at frame " + std::to_string(last < 0 ? 0 : last);
  if (render.queue.captured == 0 && render.firstFrame > 0) {
    stopWriter();
    renderFail(at + ", before From frame " + std::to_string(render.firstFrame) + ": nothing rendered");
    return;
  }
  if (render.endedBy == "the level ended" && render.lastFrame >= 0 && last < render.lastFrame)
    render.cutNote = " (" + at + ", before To frame " + std::to_string(render.lastFrame) + ": the video ends there)";
  else if (!render.endedBy.empty() && render.endedBy != "the level ended")
    render.cutNote = " (" + at + ": the video ends there)";
  render.phase = RenderPhase::Finishing;
  frameQueueClose(render.queue);
}

void renderFail(const std::string& reason) {
  render.phase = RenderPhase::Failed;
  say("failed: " + reason);
}

void renderAbandon(const std::string& reason) {
  const RenderPhase phase = render.phase;
  if (phase == RenderPhase::Armed) {
    render.phase = RenderPhase::Idle;
    say(reason + " before the level's first frame: nothing rendered");
    return;
  }
  if (phase != RenderPhase::Running) return;
  stopWriter();
  renderFail(reason);
}

bool renderWantsFastPace() {
  const RenderPhase phase = render.phase;
  return !render.settings.realTime && (phase == RenderPhase::Armed || phase == RenderPhase::Running);
}

RenderProgress renderCurrentProgress() {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - render.startedAt).count();
  return renderProgress(render.queue.written, render.expectedFrames, seconds, render.settings.outputRate);
}

std::string renderMessage() {
  std::lock_guard<std::mutex> hold(render.messageLock);
  return render.message;
}
