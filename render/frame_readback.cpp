/*
 * Reads frames back through a ring of pixel buffer objects, so that the copy started by
 * readbackIssue can run while the game goes on drawing. readbackCollect later maps the buffers in
 * the order they were issued and flips their rows. The two counters, `issued` and `collected`,
 * choose the buffer on each side. loadReadbackGl must succeed before readbackStart, and
 * readbackStart before any read.
 */
#include "render/frame_readback.h"

#include <cstring>

namespace {

constexpr unsigned glPackRowLength = 0x0D02;
constexpr unsigned glPackSkipRows = 0x0D03;
constexpr unsigned glPackSkipPixels = 0x0D04;
constexpr unsigned glPackAlignment = 0x0D05;
constexpr unsigned glReadBufferMode = 0x0C02;
constexpr unsigned glBack = 0x0405;
constexpr unsigned glBgra = 0x80E1;
constexpr unsigned glUnsignedByte = 0x1401;
constexpr unsigned glPixelPackBuffer = 0x88EB;
constexpr unsigned glPixelPackBufferBinding = 0x88ED;
constexpr unsigned glStreamRead = 0x88E1;
constexpr unsigned glReadOnly = 0x88B8;
constexpr unsigned glReadFramebuffer = 0x8CA8;
constexpr unsigned glReadFramebufferBinding = 0x8CAA;

// Writes the entry even when the lookup finds nothing, so a missing function leaves a null pointer
// and not an old value.
template <typename Fn>
bool find(Fn& entry, void* (*lookup)(const char*), const char* name) {
  entry = reinterpret_cast<Fn>(lookup(name));
  return entry != nullptr;
}

// The pack state and bindings a read changes, taken before and put back after.
struct PackState {
  int packBuffer = 0;
  int readFramebuffer = 0;
  int readBufferMode = 0;
  int alignment = 4;
  int rowLength = 0;
  int skipRows = 0;
  int skipPixels = 0;
};

PackState savePackState(const ReadbackGl& gl) {
  PackState state;
  gl.getIntegerv(glPixelPackBufferBinding, &state.packBuffer);
  // Without glBindFramebuffer the saved framebuffer stays 0, and readbackIssue leaves the binding
  // alone.
  if (gl.bindFramebuffer) gl.getIntegerv(glReadFramebufferBinding, &state.readFramebuffer);
  gl.getIntegerv(glReadBufferMode, &state.readBufferMode);
  gl.getIntegerv(glPackAlignment, &state.alignment);
  gl.getIntegerv(glPackRowLength, &state.rowLength);
  gl.getIntegerv(glPackSkipRows, &state.skipRows);
  gl.getIntegerv(glPackSkipPixels, &state.skipPixels);
  return state;
}

void restorePackState(const ReadbackGl& gl, const PackState& state) {
  gl.pixelStorei(glPackAlignment, state.alignment);
  gl.pixelStorei(glPackRowLength, state.rowLength);
  gl.pixelStorei(glPackSkipRows, state.skipRows);
  gl.pixelStorei(glPackSkipPixels, state.skipPixels);
  // A pack buffer left bound would make the game's own glReadPixels take its memory pointer for an
  // offset into that buffer.
  gl.bindBuffer(glPixelPackBuffer, static_cast<unsigned>(state.packBuffer));
}

}  // namespace

bool loadReadbackGl(ReadbackGl& gl, void* (*lookup)(const char* name)) {
  // The single & runs every lookup even after one has failed, so all the pointers are set either
  // way; && would stop at the first missing one.
  const bool found = find(gl.getIntegerv, lookup, "glGetIntegerv") & find(gl.pixelStorei, lookup, "glPixelStorei") &
                     find(gl.readBuffer, lookup, "glReadBuffer") & find(gl.readPixels, lookup, "glReadPixels") &
                     find(gl.genBuffers, lookup, "glGenBuffers") & find(gl.deleteBuffers, lookup, "glDeleteBuffers") &
                     find(gl.bindBuffer, lookup, "glBindBuffer") & find(gl.bufferData, lookup, "glBufferData") &
                     find(gl.mapBuffer, lookup, "glMapBuffer") & find(gl.unmapBuffer, lookup, "glUnmapBuffer");
  // Kept out of the result because the readback also works without it.
  find(gl.bindFramebuffer, lookup, "glBindFramebuffer");
  return found;
}

bool readbackStart(FrameReadback& readback, const ReadbackGl& gl, int width, int height) {
  // Sets both counters to 0 and forgets any earlier buffer names without deleting them, so a
  // running readback must be stopped first.
  readback = FrameReadback{};
  readback.gl = gl;
  readback.width = width;
  readback.height = height;
  int previous = 0;
  gl.getIntegerv(glPixelPackBufferBinding, &previous);
  gl.genBuffers(readbackBuffers, readback.buffers);
  bool made = true;
  for (unsigned buffer : readback.buffers) {
    made = made && buffer != 0;
    if (!buffer) continue;
    gl.bindBuffer(glPixelPackBuffer, buffer);
    // Four bytes per pixel: 1920 x 1080 takes 8294400 bytes. The cast comes first so that the
    // product is computed in ptrdiff_t and not in int.
    gl.bufferData(glPixelPackBuffer, static_cast<ptrdiff_t>(width) * height * 4, nullptr, glStreamRead);
  }
  gl.bindBuffer(glPixelPackBuffer, static_cast<unsigned>(previous));
  if (!made) readbackStop(readback);
  return made;
}

void readbackIssue(FrameReadback& readback) {
  const ReadbackGl& gl = readback.gl;
  const PackState state = savePackState(gl);
  // The window's own back buffer, whatever framebuffer the game left bound for reading.
  if (gl.bindFramebuffer && state.readFramebuffer != 0) gl.bindFramebuffer(glReadFramebuffer, 0);
  gl.readBuffer(glBack);
  // These four settings pack the rows without gaps or offsets, which readbackCollect relies on
  // when it takes a row as width * 4 bytes.
  gl.pixelStorei(glPackAlignment, 4);
  gl.pixelStorei(glPackRowLength, 0);
  gl.pixelStorei(glPackSkipRows, 0);
  gl.pixelStorei(glPackSkipPixels, 0);
  // Reads 0, 1, 2 and 3 go to buffers 0, 1, 2 and 0 again. With three reads pending, one must be
  // collected before the next is issued, or the oldest frame is overwritten.
  gl.bindBuffer(glPixelPackBuffer, readback.buffers[readback.issued % readbackBuffers]);
  // With a pack buffer bound, the last argument is an offset into it, so nullptr means its first
  // byte.
  gl.readPixels(0, 0, readback.width, readback.height, glBgra, glUnsignedByte, nullptr);
  gl.readBuffer(static_cast<unsigned>(state.readBufferMode));
  if (gl.bindFramebuffer && state.readFramebuffer != 0)
    gl.bindFramebuffer(glReadFramebuffer, static_cast<unsigned>(state.readFramebuffer));
  restorePackState(gl, state);
  ++readback.issued;
}

// Needs a pending read. Mapping waits for the GPU if the copy into this buffer has not finished
// yet.
bool readbackCollect(FrameReadback& readback, uint8_t* out) {
  const ReadbackGl& gl = readback.gl;
  int previous = 0;
  gl.getIntegerv(glPixelPackBufferBinding, &previous);
  gl.bindBuffer(glPixelPackBuffer, readback.buffers[readback.collected % readbackBuffers]);
  const auto* pixels = static_cast<const uint8_t*>(gl.mapBuffer(glPixelPackBuffer, glReadOnly));
  if (pixels) {
    // OpenGL's rows run bottom up; the video's top down.
    const size_t row = static_cast<size_t>(readback.width) * 4;
    // At height 1080, output row 0 comes from buffer row 1079 and output row 1079 from buffer row
    // 0.
    for (int y = 0; y < readback.height; ++y)
      std::memcpy(out + row * static_cast<size_t>(y), pixels + row * static_cast<size_t>(readback.height - 1 - y), row);
    gl.unmapBuffer(glPixelPackBuffer);
  }
  gl.bindBuffer(glPixelPackBuffer, static_cast<unsigned>(previous));
  // Counts a frame that could not be mapped too, so that the next call moves on to the next buffer
  // in step with `issued`. That frame is lost, and `out` is left untouched.
  ++readback.collected;
  return pixels != nullptr;
}

void readbackStop(FrameReadback& readback) {
  // Calling this twice does no harm: the names are 0 after the first call, and glDeleteBuffers
  // ignores zeros. The pointer is null if no entry points were ever loaded.
  if (readback.gl.deleteBuffers) readback.gl.deleteBuffers(readbackBuffers, readback.buffers);
  // The entry points are carried over the reset, which clears the names, the size and the
  // counters.
  const ReadbackGl gl = readback.gl;
  readback = FrameReadback{};
  readback.gl = gl;
}
