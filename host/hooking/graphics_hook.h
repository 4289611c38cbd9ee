#pragma once
// Finds the process's graphics API and hooks entries of its method table. For OpenGL the table
// holds the 337 functions of opengl32.dll by name; index 336 is wglSwapBuffers.

constexpr int renderTypeAuto = 7;
constexpr int swapBuffersIndex = 336;

// 0 on success, and also when no graphics library is loaded (a later bind then does nothing).
int graphicsHookInit(int renderType);
// Creates a hook on the table's entry and enables it.
int graphicsHookBind(int index, void** original, void* replacement);
// Releases the table; the hooks themselves go with hookDisableAll / hookUninitialise.
void graphicsHookShutdown();
