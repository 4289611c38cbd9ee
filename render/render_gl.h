#pragma once
// The render's OpenGL seam, one implementation per platform (render_gl_win32.cpp,
// render_gl_posix.cpp): the frame path's access to the game's picture. The encoder's process and
// the render's files go through platform/ (os_child_process.h, os_files.h, os_replace.h).

// The size of the drawable behind a device context (its window's client area), and OpenGL entry
// points by name (core and extension functions alike). False / nullptr when there is none.
bool renderDrawableSize(void* deviceContext, int& width, int& height);
void* renderGlFunction(const char* name);
