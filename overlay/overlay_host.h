#pragma once
// The overlay host: the replacement for wglSwapBuffers that sets the UI up on its first call,
// draws the windows over the game's frame while visible and then presents the frame.
#include "platform/calling.h"

// Same type and calling convention as wglSwapBuffers (BOOL WINAPI (HDC)); returns what
// overlay.realSwapBuffers returned, or 0 (FALSE) when there is no real function to call.
int DAVA_STDCALL overlaySwapBuffers(void* deviceContext);
