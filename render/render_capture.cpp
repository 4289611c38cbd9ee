/*
 * Called at each buffer swap. An armed render first sets up the readback and opens the session;
 * after that every kept frame has a read issued, and reads beyond the allowed lag are copied into
 * queue slots for the writer. When the render ends, the lag allowed drops to zero, so the last
 * reads are drained before the session closes. The readback state persists between calls.
 */
#include "render/render_capture.h"

#include <chrono>

#include "render/frame_readback.h"
#include "render/render_gl.h"
#include "render/render_session.h"

namespace {

struct CaptureState {
  FrameReadback readback;  // the buffer objects while a render runs
  bool reading = false;    // readbackStart succeeded and readbackStop is still due
};

CaptureState capture;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// May be called when no readback is running, so each failure path can use it. Frames still in
// flight are dropped.
void stopReading() {
  if (capture.reading) readbackStop(capture.readback);
  capture.reading = false;
  render.inFlight = 0;
}

bool startReading(void* deviceContext) {
  int width = 0;
  int height = 0;
  if (!renderDrawableSize(deviceContext, width, height)) {
    renderFail("the game's window has no size");
    return false;
  }
  ReadbackGl gl{};
  if (!loadReadbackGl(gl, renderGlFunction)) {
    renderFail("OpenGL has no pixel buffer objects here");
    return false;
  }
  if (!readbackStart(capture.readback, gl, width, height)) {
    renderFail("OpenGL refused the pixel buffer objects");
    return false;
  }
  // Set before renderOpen, because stopReading frees the buffers only when this is true.
  capture.reading = true;
  if (!renderOpen(width, height)) {
    stopReading();
    return false;
  }
  return true;
}

// Moves read frames into the queue until at most `keep` are still in flight. False once the
// render has failed.
bool collectFrames(int keep) {
  // With a keep of 2 and 3 reads pending, one frame is collected; a keep of 0 empties them.
  while (readbackPending(capture.readback) > keep) {
    uint8_t* slot = renderFrameSlot();
    if (!slot) return false;
    const auto start = std::chrono::steady_clock::now();
    const bool collected = readbackCollect(capture.readback, slot);
    render.readSeconds += secondsSince(start);
    if (!collected) {
      renderFail("OpenGL could not map a read frame");
      return false;
    }
    renderFramePublished();
    render.inFlight = static_cast<uint64_t>(readbackPending(capture.readback));
  }
  return true;
}

}  // namespace

void renderCaptureFrame(void* deviceContext) {
  const RenderPhase phase = render.phase;
  if (phase != RenderPhase::Armed && phase != RenderPhase::Running) {
    if (capture.reading) stopReading();  // failed meanwhile (by the writer)
    return;
  }
  if (phase == RenderPhase::Armed && !startReading(deviceContext)) return;
  // renderKeepsFrame also advances the level's frame count and may set endAfterFrame, so it runs
  // once per swap and before `ending` is worked out.
  if (!render.endNow && renderKeepsFrame()) {
    const auto start = std::chrono::steady_clock::now();
    readbackIssue(capture.readback);
    render.readSeconds += secondsSince(start);
    ++render.captured;
    render.inFlight = static_cast<uint64_t>(readbackPending(capture.readback));
  }
  const bool ending = render.endNow || render.endAfterFrame;
  if (!collectFrames(ending ? 0 : capture.readback.lag)) {
    stopReading();
    return;
  }
  if (ending) {
    stopReading();
    renderClose();
  }
}
