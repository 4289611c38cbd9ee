// The render's OpenGL seam natively: the frame path draws into whatever OpenGL library the
// program links (the benchmark's off-screen one): its functions come from the process, and the
// drawable is the viewport.
#include <dlfcn.h>

#include "render/render_gl.h"

void* renderGlFunction(const char* name) { return dlsym(RTLD_DEFAULT, name); }

bool renderDrawableSize(void*, int& width, int& height) {
  using GetIntegerv = void (*)(unsigned, int*);
  const auto getIntegerv = reinterpret_cast<GetIntegerv>(renderGlFunction("glGetIntegerv"));
  if (!getIntegerv) return false;
  int viewport[4] = {};
  getIntegerv(0x0BA2, viewport);  // GL_VIEWPORT
  width = viewport[2];
  height = viewport[3];
  return width > 0 && height > 0;
}
