#include "render/render_session.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "clicks/input_actions.h"
#include "platform/os_child_process.h"
#include "platform/os_files.h"
#include "platform/utf8_paths.h"
#include "render/encoder_command.h"
#include "render/frame_ratio.h"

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
  // Through std::cout, which start-up makes hand a console UTF-16, so that names in any script
  // show as they are; one write of the whole line, which the stream's lock keeps from mixing
  // with another thread's line.
  const std::string line = "Render: " + text + "\n";
  std::cout.clear();
  std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cout.flush();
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
  if (firstToFail) say("failed: " + reason);
  render.phase = RenderPhase::Failed;
  render.writerRunning = false;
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

// The writer's last steps with a clickpack: the click track of the inputs played, then the mux
// command from the encoder's video and the track into render.paths.muxed.
bool addClickTrack(std::string& error) {
  ClickTrackSummary summary;
  const double levelRate = static_cast<double>(render.settings.outputRate) * render.ratio;
  if (!renderClickTrack(render.played, levelRate, render.clickpack, render.paths.clicks, ClickTrackOptions{}, summary,
                        error)) {
    error = "cannot write the click track " + render.paths.clicks + ": " + error;
    osRemoveFile(render.paths.partial.c_str());
    return false;
  }
  EncoderValues values;
  values.output = render.paths.muxed;
  values.video = render.paths.partial;
  values.clicks = render.paths.clicks;
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.6f",
                static_cast<double>(render.queue.written.load()) / render.settings.outputRate);
  values.duration = duration;
  {
    std::lock_guard<std::mutex> hold(render.encoderLock);
    render.encoder = startCommand(render.settings.muxCommand, values, error);
  }
  bool ok = render.encoder != nullptr;
  if (!ok) error = "mux: " + error;
  int exitCode = 0;
  if (ok && !osFinishChild(render.encoder, render.finishLimitMs, exitCode, error)) {
    error = withLogLine("mux: " + error);
    ok = false;
  }
  if (ok && exitCode != 0) {
    error = withLogLine("the mux command exited with code " + std::to_string(exitCode));
    ok = false;
  }
  releaseEncoder();
  osRemoveFile(render.paths.exitCode.c_str());
  if (!ok) {
    osRemoveFile(render.paths.muxed.c_str());
    return false;
  }
  return true;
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
  std::string finished = render.paths.partial;
  const bool withClicks = !render.clickpack.empty() && !render.played.empty();
  if (withClicks) {
    if (!addClickTrack(error)) return failFromWriter(error);
    osRemoveFile(render.paths.partial.c_str());
    finished = render.paths.muxed;
  }
  if (std::string why; !osMoveOver(finished.c_str(), render.paths.video.c_str(), why)) {
    say("failed: cannot move the video to " + render.paths.video + ": " + why);
    render.phase = RenderPhase::Failed;
  } else {
    say("wrote " + render.paths.video + ": " + std::to_string(render.queue.written.load()) + " frames" +
        paceOfRender() +
        (withClicks                 ? ", with the click track " + render.paths.clicks
         : render.clickpack.empty() ? ""
                                    : ", without a click track: no input was played"));
    render.phase = RenderPhase::Done;
  }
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

std::string renderStartProblem(bool playback, bool haveReplay, float fixedStep) {
  if (!haveReplay) return "needs a replay to play back";
  const FrameRatio ratio = frameRatio(fixedStep, render.settings.outputRate);
  if (!ratio.problem.empty()) return "cannot start: " + ratio.problem;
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
  const FrameRatio ratio = frameRatio(fixedStep, render.settings.outputRate);
  if (!ratio.problem.empty()) return renderFail("cannot start: " + ratio.problem);
  const auto paths = renderPaths(render.settings.outputName, replayName);
  if (!paths) return renderFail("the output name is not one plain file name");
  const std::string clickpack = render.settings.clickpack;
  if (!clickpack.empty()) {
    // Read now, so that a pack that cannot be used fails the render before the level is played.
    ClickPack pack;
    std::string error;
    if (!loadClickPack(clickpack, ClickPackOptions{}, pack, error)) return renderFail("the clickpack: " + error);
  }
  render.clickpack = clickpack;
  render.played.clear();
  render.ratio = ratio.ratio;
  render.paths = *paths;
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
  render.played = clickActionsOf(inputs, count);
}

void renderExpectLevelFrames(long long levelFrames) {
  if (render.phase == RenderPhase::Armed) render.expectedFrames = videoFramesOf(levelFrames, render.ratio);
}

void renderLevelFinished() {
  const RenderPhase phase = render.phase;
  if (phase == RenderPhase::Armed || phase == RenderPhase::Running) render.endAfterFrame = true;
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

bool renderKeepsFrame() { return keepsFrame(render.levelFrame++, render.ratio); }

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
