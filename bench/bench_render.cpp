// The cost of rendering a video on the game's thread, per captured frame at 1280x720, against the
// same frame without capture. The frame is drawn by Mesa's off-screen OpenGL (OSMesa, in main
// memory, as llvmpipe draws the game under Wine); the capture is the real frame path
// (renderCaptureFrame): the read into a pixel buffer object, the copy out of the one read two
// frames earlier into the frame queue, with the writer thread feeding an encoder that discards
// (cat > /dev/null), so a frame also waits whenever the queue is full. Goal: at most 2 ms added
// per captured frame, an eighth of a frame at 60 fps. For comparison, a plain synchronous
// glReadPixels into memory of the same frame.
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "render/render_capture.h"
#include "render/render_session.h"

namespace {

constexpr int width = 1280;
constexpr int height = 720;

struct OffScreen {
  OSMesaContext context = nullptr;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(width) * height * 4);
};

OffScreen screen;

bool makeContext() {
  screen.context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
  if (!screen.context || !OSMesaMakeCurrent(screen.context, screen.pixels.data(), GL_UNSIGNED_BYTE, width, height))
    return false;
  glViewport(0, 0, width, height);
  return true;
}

// A game-like frame: the background and a few hundred quads of the level, then the flush a
// buffer swap would do.
void drawFrame(int frame) {
  glClearColor(0.1f, 0.15f, 0.4f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glBegin(GL_QUADS);
  for (int i = 0; i < 300; ++i) {
    const float x = static_cast<float>((i * 37 + frame * 3) % width), y = static_cast<float>((i * 53) % height);
    glColor3f(static_cast<float>(i % 7) / 7.0f, static_cast<float>(i % 5) / 5.0f, 0.5f);
    glVertex2f(x, y);
    glVertex2f(x + 40, y);
    glVertex2f(x + 40, y + 40);
    glVertex2f(x, y + 40);
  }
  glEnd();
}

void finishFrame() { glFinish(); }

int frameNumber = 0;

void frameWithoutCapture(benchmark::State& state) {
  for (auto _ : state) {
    drawFrame(++frameNumber);
    finishFrame();
  }
}

void frameWithCapture(benchmark::State& state) {
  const uint64_t before = render.captured;
  for (auto _ : state) {
    drawFrame(++frameNumber);
    renderCaptureFrame(nullptr);
    finishFrame();
  }
  if (render.phase != RenderPhase::Running) state.SkipWithError(("the render stopped: " + renderMessage()).c_str());
  state.counters["captured"] = static_cast<double>(render.captured - before);
}

void frameWithSynchronousRead(benchmark::State& state) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
  for (auto _ : state) {
    drawFrame(++frameNumber);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, frame.data());
    finishFrame();
    benchmark::DoNotOptimize(frame.data());
  }
}

// A render of a 60 fps level to a 60 fps video: every drawn frame is kept.
bool startRender() {
  // Read as a Windows program reads its command line, by no shell: the shell is named.
  std::strncpy(render.settings.encoderCommand, "sh -c \"cat > /dev/null && : > \\\"{output}\\\"\"",
               sizeof render.settings.encoderCommand - 1);
  renderSetEnabled(true);
  renderLevelEntered(true, 1.0f / 60.0f, "bench");
  drawFrame(0);
  renderCaptureFrame(nullptr);
  return render.phase == RenderPhase::Running;
}

void endRender() {
  renderLevelLeft();
  renderCaptureFrame(nullptr);
  for (int i = 0; i < 2000 && render.writerRunning; ++i) usleep(5000);
}

}  // namespace

BENCHMARK(frameWithoutCapture)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(frameWithCapture)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(frameWithSynchronousRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);

int main(int argc, char** argv) {
  char folder[] = "/tmp/dava-bench-render-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) {
    std::printf("cannot make a folder for the render's files\n");
    return 1;
  }
  if (!makeContext()) {
    std::printf("no off-screen OpenGL context\n");
    return 1;
  }
  if (!startRender()) {
    std::printf("the render did not start: %s\n", renderMessage().c_str());
    return 1;
  }
  MedianReporter reporter;
  runInterleaved(argc, argv, reporter);
  const uint64_t written = render.queue.written;
  endRender();
  std::filesystem::remove_all(folder);

  const double plain = medianNanoseconds(reporter, "frameWithoutCapture") / 1e6;
  const double captured = medianNanoseconds(reporter, "frameWithCapture") / 1e6;
  const double synchronous = medianNanoseconds(reporter, "frameWithSynchronousRead") / 1e6;
  std::printf(
      "a 1280x720 frame: %.3f ms without capture, %.3f ms with capture (%llu frames written to the encoder), "
      "%.3f ms with a synchronous glReadPixels\n",
      plain, captured, static_cast<unsigned long long>(written), synchronous);
  reportFigure("capture at 1280x720: added per captured frame", captured - plain, " ms", Goal::AtMost, 2);
  return 0;
}
