#pragma once
// Asynchronous readback of the game's back buffer through a ring of OpenGL pixel buffer
// objects: a frame's glReadPixels goes into a buffer object and returns at once, and its bytes
// are mapped only `lag` kept frames later, when the GPU has long finished the copy. The
// functions run on the thread whose OpenGL context draws the game, with that context current,
// and put back every piece of OpenGL state they change.
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#define DAVA_GLAPI __attribute__((stdcall))
#else
#define DAVA_GLAPI
#endif

// The OpenGL entry points the readback uses (1.1 and 1.5; glBindFramebuffer of 3.0 may be absent).
struct ReadbackGl {
  void(DAVA_GLAPI* getIntegerv)(unsigned pname, int* values);
  void(DAVA_GLAPI* pixelStorei)(unsigned pname, int value);
  void(DAVA_GLAPI* readBuffer)(unsigned mode);
  void(DAVA_GLAPI* readPixels)(int x, int y, int width, int height, unsigned format, unsigned type, void* data);
  void(DAVA_GLAPI* genBuffers)(int count, unsigned* buffers);
  void(DAVA_GLAPI* deleteBuffers)(int count, const unsigned* buffers);
  void(DAVA_GLAPI* bindBuffer)(unsigned target, unsigned buffer);
  void(DAVA_GLAPI* bufferData)(unsigned target, ptrdiff_t size, const void* data, unsigned usage);
  void*(DAVA_GLAPI* mapBuffer)(unsigned target, unsigned access);
  unsigned char(DAVA_GLAPI* unmapBuffer)(unsigned target);
  void(DAVA_GLAPI* bindFramebuffer)(unsigned target, unsigned framebuffer);  // may be null
};

// Finds the entry points by name; false when one that is needed is missing.
bool loadReadbackGl(ReadbackGl& gl, void* (*lookup)(const char* name));

constexpr int readbackBuffers = 3;  // kept frames in flight at most, the one just read included

struct FrameReadback {
  ReadbackGl gl{};
  unsigned buffers[readbackBuffers] = {};
  int width = 0;
  int height = 0;
  int lag = 2;             // kept frames between a read and its collection
  uint64_t issued = 0;     // reads started
  uint64_t collected = 0;  // reads copied out
};

// Makes the buffer objects for frames of width x height; false when OpenGL refused.
bool readbackStart(FrameReadback& readback, const ReadbackGl& gl, int width, int height);
// Starts the read of the back buffer's frame into the next buffer object.
void readbackIssue(FrameReadback& readback);
// Reads started and not yet collected.
inline int readbackPending(const FrameReadback& readback) {
  return static_cast<int>(readback.issued - readback.collected);
}
// Copies the oldest pending frame into `out` (width * height * 4 bytes, BGRA, top row first);
// false when its buffer could not be mapped.
bool readbackCollect(FrameReadback& readback, uint8_t* out);
// Deletes the buffer objects; pending frames are dropped.
void readbackStop(FrameReadback& readback);
