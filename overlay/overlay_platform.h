#pragma once
// The platform half of the overlay host, one implementation per platform:
// overlay_platform_win32.cpp (window subclassing, OpenGL context, the Win32 and OpenGL 2 back
// ends) and overlay_platform_native.cpp (a headless UI context for the tests and benchmarks).

// The first-call set-up on the game's device context, ending with setupOverlayStyle. False when
// a back end could not be set up: the overlay then never begins a frame.
bool overlayPlatformSetUp(void* deviceContext);
// Before a visible frame: the overlay's context current, the back ends' new frame, the real
// frame time. Returns the context to put back afterwards.
void* overlayPlatformBeginFrame(void* deviceContext);
// After a visible frame: renders the library's draw data and puts the game's context back.
void overlayPlatformEndFrame(void* deviceContext, void* previousContext);
