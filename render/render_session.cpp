#include "render/render_session.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "render/encoder_command.h"
#include "render/frame_ratio.h"
#include "render/render_platform.h"

RenderSession render;

namespace {

constexpr const char* encoderName =
#ifdef _WIN32
    "ffmpeg.exe";
#else
    "ffmpeg";
#endif

struct DefaultCommand {
  DefaultCommand() {
    std::strncpy(render.settings.encoderCommand, defaultEncoderCommand, sizeof render.settings.encoderCommand - 1);
  }
} defaultCommand;

void say(const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(render.messageLock);
    render.message = text;
  }
  std::printf("Render: %s\n", text.c_str());
  std::fflush(stdout);
}

std::string withLogLine(const std::string& reason) {
  const std::string line = renderLastLogLine(render.paths.log.c_str());
  return line.empty() ? reason : reason + " (" + line + ")";
}

// The game's thread may interrupt the encoder while the writer lets it go.
void releaseEncoder() {
  std::lock_guard<std::mutex> hold(render.encoderLock);
  encoderRelease(render.encoder);
  render.encoder = nullptr;
}

// The writer's failure: the encoder goes, and so does what it wrote. When the game's side failed
// the render first, it has said why.
void failFromWriter(const std::string& reason) {
  const bool firstToFail = !frameQueueFailed(render.queue);
  frameQueueFail(render.queue);
  releaseEncoder();
  renderRemoveFile(render.paths.partial.c_str());
  renderRemoveFile(render.paths.exitCode.c_str());
  if (firstToFail) say("failed: " + reason);
  render.phase = RenderPhase::Failed;
  render.writerRunning = false;
}

void writeFrames() {
  std::string error;
  while (const uint8_t* frame = frameQueueNextFrame(render.queue)) {
    if (!encoderWrite(render.encoder, frame, render.queue.frameBytes, error)) return failFromWriter(withLogLine(error));
    frameQueueFrameWritten(render.queue);
  }
  if (frameQueueFailed(render.queue)) return failFromWriter("");
  int exitCode = 0;
  if (!encoderFinish(render.encoder, render.finishLimitMs, exitCode, error)) return failFromWriter(withLogLine(error));
  if (exitCode != 0) return failFromWriter(withLogLine("the encoder exited with code " + std::to_string(exitCode)));
  releaseEncoder();
  renderRemoveFile(render.paths.exitCode.c_str());
  if (!renderMoveOver(render.paths.partial.c_str(), render.paths.video.c_str())) {
    renderRemoveFile(render.paths.partial.c_str());
    say("failed: cannot move the video to " + render.paths.video);
    render.phase = RenderPhase::Failed;
  } else {
    say("wrote " + render.paths.video + ": " + std::to_string(render.queue.written.load()) + " frames");
    render.phase = RenderPhase::Done;
  }
  frameQueueRelease(render.queue);
  render.writerRunning = false;  // the writer's last touch of the session
}

bool startEncoder() {
  const std::string command = render.settings.encoderCommand;
  if (command.find_first_not_of(" \t") == std::string::npos) {
    renderFail("the encoder command is empty");
    return false;
  }
  EncoderValues values;
  if (usesEncoderPlaceholder(command)) {
    values.encoder = locateEncoder(encoderName);
    if (values.encoder.empty()) {
      renderFail(std::string(encoderName) + " was not found beside the game or on the PATH");
      return false;
    }
  }
  values.inputWidth = render.width;
  values.inputHeight = render.height;
  values.width = render.settings.width > 0 ? render.settings.width : render.width;
  values.height = render.settings.height > 0 ? render.settings.height : render.height;
  values.rate = render.settings.outputRate;
  values.output = render.paths.partial;
  EncoderLaunch launch;
  std::string error;
  if (!expandEncoderCommand(command, values, launch.commandLine, error)) {
    renderFail(error);
    return false;
  }
  launch.logPath = render.paths.log;
  launch.exitCodePath = render.paths.exitCode;
  renderRemoveFile(render.paths.partial.c_str());
  renderRemoveFile(render.paths.exitCode.c_str());
  render.encoder = encoderStart(launch, error);
  if (!render.encoder) {
    renderFail("cannot start the encoder: " + error);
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
  render.ratio = ratio.ratio;
  render.paths = *paths;
  render.replayName = replayName;
  render.levelFrame = 0;
  render.endAfterFrame = false;
  render.endNow = false;
  render.captured = 0;
  render.inFlight = 0;
  render.phase = RenderPhase::Armed;
  say("waiting for the level's first frame");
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
    render.endNow = true;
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
  if (!renderEnsureFolder("replays") || !renderEnsureFolder(rendersFolder)) {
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
  say("rendering to " + render.paths.video);
  return true;
}

bool renderKeepsFrame() { return keepsFrame(render.levelFrame++, render.ratio); }

uint8_t* renderFrameSlot() {
  SlotWait outcome = SlotWait::Ready;
  uint8_t* slot = frameQueueFreeSlot(render.queue, std::chrono::milliseconds(render.stallLimitMs), outcome);
  if (outcome == SlotWait::Stalled) {
    frameQueueFail(render.queue);
    {
      std::lock_guard<std::mutex> hold(render.encoderLock);
      if (render.encoder) encoderInterrupt(render.encoder);
    }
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

std::string renderMessage() {
  std::lock_guard<std::mutex> hold(render.messageLock);
  return render.message;
}
